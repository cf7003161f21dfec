// The spooler on Windows: one RAW document through winspool (winspool_raw_windows.cpp).
#include "printing/raw_printer_windows.h"
#include "printing/winspool_raw.h"

namespace raw_printer {

namespace {

class WinSpooler final : public Spooler {
public:
    QString obtenerImpresoraPredeterminada(QString *error) override {
        std::wstring name;
        if (winspool_raw::defaultPrinter(&name) != winspool_raw::Outcome::Ok) {
            *error = errorSinPredeterminada();
            return {};
        }
        return QString::fromStdWString(name);
    }

    QString printRaw(const QByteArray &bytes, const QString &documentName, const QString &printer) override {
        const std::vector<unsigned char> data(bytes.cbegin(), bytes.cend());
        switch (winspool_raw::printRaw(data, documentName.toStdWString(), printer.toStdWString())) {
        case winspool_raw::Outcome::Ok:
            return {};
        case winspool_raw::Outcome::NoDefaultPrinter:
            return errorSinPredeterminada();
        case winspool_raw::Outcome::OpenFailed:
            return errorAbrir(printer);
        case winspool_raw::Outcome::StartDocFailed:
            return errorIniciarDocumento();
        case winspool_raw::Outcome::WriteFailed:
            break;
        }
        return errorEscribir();
    }
};

} // namespace

std::unique_ptr<Spooler> platformSpooler() { return std::make_unique<WinSpooler>(); }

} // namespace raw_printer
