// Installed printers from Windows PowerShell (Get-Printer, with the default printer marked). The
// process itself runs through win_process (win_process_windows.cpp), which the test suite runs
// under wine; here only the strings are converted and the listing read.
#include "printing/blocking_call.h"
#include "printing/printer_service_io.h"
#include "printing/win_process.h"

namespace printer_service_io {

QCoro::Task<QList<OrvanePrinter>> installedWindowsPrinters() {
    std::vector<std::wstring> arguments;
    for (const QString &argument : powerShellArguments())
        arguments.push_back(argument.toStdWString());
    QCoro::Task<win_process::Result> listing =
        blocking_call::run<win_process::Result>([arguments = std::move(arguments)] {
            return win_process::run(win_process::systemPowerShell(), arguments, kPowerShellTimeout);
        });
    const win_process::Result result = co_await listing;
    if (result.status != win_process::Status::Finished || result.exitCode != 0)
        co_return {};
    co_return parseWindowsPrinterJson(QByteArray::fromStdString(result.output));
}

} // namespace printer_service_io
