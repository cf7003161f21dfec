// The PowerShell printer listing as read on Windows (the reader itself is portable).
#include "fuzz_support.h"

#include "printing/printer_service_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<OrvanePrinter> printers =
        printer_service_io::parseWindowsPrinterJson(fuzz::bytes(data, size));
    for (const OrvanePrinter &printer : printers)
        FUZZ_CHECK(!printer.id.isEmpty());
    return 0;
}
