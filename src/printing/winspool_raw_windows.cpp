/*
 * Talks to winspool and turns each result into an Outcome, which outcomeMessage then maps to the
 * shared failure texts. Printing follows the order winspool expects: open, start document, start
 * page, write, then the same steps closed in reverse. No state is kept between calls.
 */
#include "printing/winspool_raw.h"

#include "printing/spooler_messages.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winspool.h>

namespace winspool_raw {

Outcome defaultPrinter(std::wstring *name) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size); // learns the size, in characters, terminator included
    if (size == 0)
        return Outcome::NoDefaultPrinter;
    // Zero-filled with one character to spare, so the name is terminated whatever the call writes
    // within `size`.
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (!GetDefaultPrinterW(buffer.data(), &size) || buffer.front() == L'\0')
        return Outcome::NoDefaultPrinter;
    *name = buffer.data();
    return Outcome::Ok;
}

Outcome printRaw(const std::vector<unsigned char> &bytes, const std::wstring &documentName,
                 const std::wstring &printer) {
    // The winspool calls take non-const strings, hence the local copies here and below.
    std::wstring name = printer;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return Outcome::OpenFailed;

    std::wstring docName = documentName;
    std::wstring dataType = L"RAW";
    DOC_INFO_1W info{};
    info.pDocName = docName.data();
    info.pOutputFile = nullptr;
    info.pDatatype = dataType.data();
    // Returns the job number, so zero is the failure. Only the printer handle is open at this
    // point.
    if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
        ClosePrinter(handle);
        return Outcome::StartDocFailed;
    }
    StartPagePrinter(handle);

    std::vector<BYTE> buffer(bytes.begin(), bytes.end());
    DWORD written = 0;
    const BOOL ok = WritePrinter(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &written);

    // Run after a failed write too, so the document and the handle are closed before the result is
    // judged.
    EndPagePrinter(handle);
    EndDocPrinter(handle);
    ClosePrinter(handle);
    // A short write fails even when the call succeeds: 100 of 120 bytes gives WriteFailed.
    return ok && written == static_cast<DWORD>(buffer.size()) ? Outcome::Ok : Outcome::WriteFailed;
}

namespace {

std::string utf8(const std::wstring &text) {
    if (text.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted:
    // "ñ" gives 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

} // namespace

std::string outcomeMessage(Outcome outcome, const std::wstring &printer) {
    switch (outcome) {
    case Outcome::Ok:
        return {};
    case Outcome::NoDefaultPrinter:
        return spooler_messages::kSinPredeterminada;
    case Outcome::OpenFailed:
        return spooler_messages::kAbrirPrefijo + utf8(printer);
    case Outcome::StartDocFailed:
        return spooler_messages::kIniciarDocumento;
    case Outcome::WriteFailed:
        // Leaves the switch for the final return, which also gives any other value a text.
        break;
    }
    return spooler_messages::kEscribir;
}

} // namespace winspool_raw
