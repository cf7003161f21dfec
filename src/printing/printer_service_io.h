#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// One printer a station can print to.
struct OrvanePrinter {
    QString id;                  // the printer target: spooler name, or "tcp://" + address + ":9100"
    QString displayName;         // spooler name, or "Impresora red " + address
    QString kind;                // "USB", "Red" or "Windows"
    std::optional<QString> port; // spooler port (device), or address + ":9100"
    bool isDefault = false;      // the spooler's default printer

    friend bool operator==(const OrvanePrinter &, const OrvanePrinter &) = default;
};

// Finding printers (installed in the spooler, and raw printers on port 9100 of the local network)
// and the printer chosen per purpose ("caja", "cocina").
namespace printer_service_io {

// Settings key of the printer chosen for `purpose`: "orvane_printer_" + purpose. Absent means the
// default printer.
QString printerPreferenceKey(const QString &purpose);

// The stored target when it is present and not blank (returned as stored), else nothing.
std::optional<QString> preferredPrinterFor(const QString &purpose);

// "USB" when the port mentions usb, "Red" when it mentions ip or holds an IPv4 address, else
// "Windows" (case-insensitive for the words).
QString kindForPort(const QString &port);

// Reads the PowerShell printer listing (UTF-8, with or without a byte-order mark; one object or a
// list of objects with Name, PortName, IsDefault). Anything unreadable gives an empty list;
// entries without a name are skipped.
QList<OrvanePrinter> parseWindowsPrinterJson(const QByteArray &output);

// The arguments of "powershell.exe" that list the installed printers as JSON in UTF-8, the default
// one marked (three command lines, each ending with a line feed).
QStringList powerShellArguments();

// One installed printer from the spooler's name, port and default flag (an empty port is none).
OrvanePrinter installedPrinter(const QString &name, const QString &port, bool isDefault);

// The printer found by a successful probe of `address`.
OrvanePrinter networkPrinter(const QString &address);

// The /24 prefixes ("192.168.1") to scan for `addresses`, in order, each once, at most `max`.
// Only private prefixes (10/8, 172.16/12, 192.168/16) are ever scanned: a public address on an
// interface must never turn the station into a scanner of someone else's network.
QStringList scanPrefixes(const QStringList &addresses, int max = 2);

// Installed printers by id (a later one replaces an earlier one), plus the scanned ones whose id is
// new, sorted: default first, then kind, then display name ignoring case.
QList<OrvanePrinter> mergePrinters(const QList<OrvanePrinter> &installed,
                                   const QList<OrvanePrinter> &scanned);

// A TCP connect probe: true when `address`:`port` accepts within `timeout` (then closed at once).
using ProbeFn =
    std::function<QCoro::Task<bool>(QString address, quint16 port, std::chrono::milliseconds timeout)>;

struct ScanOptions {
    // The IPv4 addresses of the station's interfaces (loopback and link-local left out).
    std::function<QStringList()> interfaceAddresses;
    ProbeFn probe;
    quint16 port = 9100;
    std::chrono::milliseconds probeTimeout{180};
    int batchSize = 48;
    int maxPrefixes = 2;
};

// Where discovery looks. Production reads the spooler, the real interfaces and real sockets;
// tests replace any part with setSources().
struct DiscoverySources {
    std::function<QCoro::Task<QList<OrvanePrinter>>()> installed;
    ScanOptions scan;
};

DiscoverySources defaultSources();
const DiscoverySources &sources();
void setSources(const DiscoverySources &sources);
void resetSources();

// The real pieces behind defaultSources().
QStringList machineInterfaceAddresses();
QCoro::Task<bool> probeTcp(QString address, quint16 port, std::chrono::milliseconds timeout);

// The spooler's printers (PowerShell on Windows, the CUPS server elsewhere). Never fails: any
// failure or time-out gives an empty list.
QCoro::Task<QList<OrvanePrinter>> installedWindowsPrinters();
inline constexpr std::chrono::milliseconds kPowerShellTimeout{6000};

// Raw printers on port 9100 of the first private /24 networks, hosts 1..254, in the order their
// probes succeed. Nothing at all when the installation switches subnet scans off. Never fails.
QCoro::Task<QList<OrvanePrinter>> scanRawNetworkPrinters();
QCoro::Task<QList<OrvanePrinter>> scanRawNetworkPrinters(ScanOptions options);

// Installed printers, plus the network's when `includeNetwork`, merged and sorted.
QCoro::Task<QList<OrvanePrinter>> discoverOrvanePrinters(bool includeNetwork);

} // namespace printer_service_io
