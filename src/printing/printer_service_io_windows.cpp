// Installed printers from Windows PowerShell (Get-Printer, with the default printer marked).
#include "printing/printer_service_io.h"

#include <QCoroProcess>
#include <QProcess>

namespace printer_service_io {

QCoro::Task<QList<OrvanePrinter>> installedWindowsPrinters() {
    QProcess process;
    process.setProgram(QStringLiteral("powershell.exe"));
    process.setArguments(powerShellArguments());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    auto io = qCoro(process);
    const auto deadline = std::chrono::steady_clock::now() + kPowerShellTimeout;
    if (!co_await io.start(QIODevice::ReadOnly, kPowerShellTimeout)) {
        process.kill();
        co_return {};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !co_await io.waitForFinished(left)) {
        process.kill();
        co_await io.waitForFinished(std::chrono::milliseconds(1000));
        co_return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return {};
    co_return parseWindowsPrinterJson(process.readAllStandardOutput());
}

} // namespace printer_service_io
