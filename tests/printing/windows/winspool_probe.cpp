// Cross-compiled with mingw-w64 and run under wine by the test suite: exercises the winspool code
// on a Windows without printers.
#include "printing/winspool_raw.h"

#include <cstdio>

static const char *text(winspool_raw::Outcome o) {
    switch (o) {
    case winspool_raw::Outcome::Ok:
        return "ok";
    case winspool_raw::Outcome::NoDefaultPrinter:
        return "no-default-printer";
    case winspool_raw::Outcome::OpenFailed:
        return "open-failed";
    case winspool_raw::Outcome::StartDocFailed:
        return "start-doc-failed";
    case winspool_raw::Outcome::WriteFailed:
        return "write-failed";
    }
    return "?";
}

int main() {
    std::wstring name;
    // `name` goes on to outcomeMessage whatever the outcome, so it may still be empty there.
    const winspool_raw::Outcome found = winspool_raw::defaultPrinter(&name);
    std::printf("default: %s\n", text(found));
    std::printf("default message: %s\n", winspool_raw::outcomeMessage(found, name).c_str());
    // Ten bytes, the last one zero: the length has to come from the vector, as a zero byte cannot
    // mark the end.
    const std::vector<unsigned char> bytes{0x1B, 0x40, 'h', 'o', 'l', 'a', 0x0A, 0x1D, 0x56, 0x00};
    const std::wstring printer = L"Impresora Peque\u00f1a que no existe";
    const winspool_raw::Outcome printed = winspool_raw::printRaw(bytes, L"Orvane prueba", printer);
    std::printf("print: %s\n", text(printed));
    std::printf("print message: %s\n", winspool_raw::outcomeMessage(printed, printer).c_str());
    // The status is zero whatever the outcomes were; only the four printed lines tell them.
    return 0;
}
