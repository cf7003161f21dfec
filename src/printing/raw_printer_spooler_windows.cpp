// The spooler on Windows: one RAW document through winspool. Every handle is closed and every
// native buffer freed (std::wstring / std::vector) on each path that acquired it.
#include "printing/raw_printer_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace raw_printer {

namespace {

class WinSpooler final : public Spooler {
public:
    QString _obtenerImpresoraPredeterminada(QString *error) override {
        DWORD size = 0;
        GetDefaultPrinterW(nullptr, &size); // learns the size, in characters, terminator included
        if (size == 0) {
            *error = _errorSinPredeterminada();
            return {};
        }
        std::vector<wchar_t> name(size + 1, L'\0');
        if (!GetDefaultPrinterW(name.data(), &size) || name.front() == L'\0') {
            *error = _errorSinPredeterminada();
            return {};
        }
        return QString::fromWCharArray(name.data());
    }

    QString printRaw(const QByteArray &bytes, const QString &documentName, const QString &printer) override {
        std::wstring name = printer.toStdWString();
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            return _errorAbrir(printer);

        std::wstring docName = documentName.toStdWString();
        std::wstring dataType = L"RAW";
        DOC_INFO_1W info{};
        info.pDocName = docName.data();
        info.pOutputFile = nullptr;
        info.pDatatype = dataType.data();
        if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            ClosePrinter(handle);
            return _errorIniciarDocumento();
        }
        StartPagePrinter(handle);

        std::vector<BYTE> buffer(bytes.cbegin(), bytes.cend());
        DWORD written = 0;
        const BOOL ok = WritePrinter(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &written);

        EndPagePrinter(handle);
        EndDocPrinter(handle);
        ClosePrinter(handle);

        if (!ok || written != static_cast<DWORD>(buffer.size()))
            return _errorEscribir();
        return {};
    }
};

} // namespace

std::unique_ptr<Spooler> _platformSpooler() { return std::make_unique<WinSpooler>(); }

} // namespace raw_printer
