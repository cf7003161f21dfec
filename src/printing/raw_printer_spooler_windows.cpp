// The spooler on Windows: one RAW document through winspool. Everything but the conversion of
// strings lives in winspool_raw_windows.cpp, which the test suite runs under wine.
#include "printing/raw_printer.h"
#include "printing/winspool_raw.h"

namespace raw_printer {

namespace {

class WinSpooler final : public Spooler {
public:
    QString obtenerImpresoraPredeterminada(QString *error) override {
        std::wstring name;
        const winspool_raw::Outcome outcome = winspool_raw::defaultPrinter(&name);
        if (outcome != winspool_raw::Outcome::Ok) {
            *error = QString::fromStdString(winspool_raw::outcomeMessage(outcome, name));
            return {};
        }
        return QString::fromStdWString(name);
    }

    QString printRaw(const QByteArray &bytes, const QString &documentName, const QString &printer) override {
        const std::vector<unsigned char> data(bytes.cbegin(), bytes.cend());
        const std::wstring name = printer.toStdWString();
        const winspool_raw::Outcome outcome = winspool_raw::printRaw(data, documentName.toStdWString(), name);
        return QString::fromStdString(winspool_raw::outcomeMessage(outcome, name));
    }
};

} // namespace

std::unique_ptr<Spooler> platformSpooler() {
    return std::make_unique<WinSpooler>();
}

} // namespace raw_printer
