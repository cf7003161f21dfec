/*
 * Builds the list of printers a station can choose from and looks up the one stored for a purpose.
 * Discovery awaits the spooler's listing first and then, when asked, a network scan; the two lists
 * are joined by printer id and sorted. The scan turns interface addresses into private prefixes,
 * probes their hosts in batches and makes a printer entry of each host that accepts. Both halves
 * take their data from one process-wide set of replaceable functions, which a discovery copies
 * before its first wait. Input that cannot be read gives fewer printers or none, not an error.
 */
#include "printing/printer_service_io.h"

#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "printing/tcp_connect.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace printer_service_io {

QString printerPreferenceKey(const QString &purpose) {
    return QStringLiteral("orvane_printer_") + purpose;
}

std::optional<QString> preferredPrinterFor(const QString &purpose) {
    const QString stored = SettingsStore::instance().getString(printerPreferenceKey(purpose));
    if (stored.trimmed().isEmpty())
        return std::nullopt;
    return stored;
}

QString kindForPort(const QString &port) {
    static const QRegularExpression ipv4(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+"));
    const QString lower = port.toLower();
    if (lower.contains(QLatin1String("usb")))
        return QStringLiteral("USB");
    if (lower.contains(QLatin1String("ip")) || ipv4.match(port).hasMatch())
        return QStringLiteral("Red");
    return QStringLiteral("Windows");
}

OrvanePrinter installedPrinter(const QString &name, const QString &port, bool isDefault) {
    OrvanePrinter p;
    p.id = name;
    p.displayName = name;
    p.kind = kindForPort(port);
    if (!port.isEmpty())
        p.port = port;
    p.isDefault = isDefault;
    return p;
}

namespace {

// Gives the field as text whatever scalar type the JSON used, so a printer whose name arrives as
// the number 12 still reads "12". A missing field, null, list or object gives empty text, which
// makes the caller skip an entry without a name.
QString fieldText(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

QList<OrvanePrinter> parseWindowsPrinterJson(const QByteArray &output) {
    QByteArray text = output.trimmed();
    // trimmed() does not remove the mark, and the JSON parser would fail on it. Its three bytes
    // are cut off, then the text is trimmed again for white space that stood behind them.
    if (text.startsWith("\xEF\xBB\xBF")) // a UTF-8 byte-order mark, when the console writes one
        text = text.mid(3).trimmed();
    if (text.isEmpty())
        return {};
    // The command makes PowerShell write UTF-8. A byte that is not UTF-8 all the same spoils only
    // its own name (shown as a replacement character), not the whole listing.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    // ConvertTo-Json writes a bare object, not a list of one, when a single printer comes down the
    // pipeline, so that object is wrapped here and both shapes share the loop below.
    QJsonArray list;
    if (doc.isArray())
        list = doc.array();
    else if (doc.isObject())
        list.append(doc.object());
    QList<OrvanePrinter> printers;
    for (const QJsonValue value : std::as_const(list)) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QString name = fieldText(object, QStringLiteral("Name")).trimmed();
        if (name.isEmpty())
            continue;
        const QString port = fieldText(object, QStringLiteral("PortName")).trimmed();
        const QJsonValue isDefault = object.value(QStringLiteral("IsDefault"));
        printers.append(installedPrinter(name, port, isDefault.isBool() && isDefault.toBool()));
    }
    return printers;
}

// Get-Printer does not tell which printer is the default, so the script first takes that name from
// Win32_Printer and compares each row with it. With no default printer the comparison is false for
// each row and no printer is marked.
QStringList powerShellArguments() {
    // Windows PowerShell writes redirected output in the console's OEM code page unless told
    // otherwise, which would turn "Cocina Pequeña" into a name the spooler does not know.
    const QString command =
        QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
                       "$default = (Get-CimInstance Win32_Printer | Where-Object { $_.Default -eq $true } | "
                       "Select-Object -First 1 -ExpandProperty Name)\n"
                       "Get-Printer | Select-Object Name,PortName,Type,PrinterStatus,"
                       "@{Name='IsDefault';Expression={$_.Name -eq $default}} | ConvertTo-Json -Compress\n");
    // -Command has to stay the last switch, because PowerShell takes everything after it as the
    // text of the command.
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"), command};
}

OrvanePrinter networkPrinter(const QString &address) {
    OrvanePrinter p;
    p.id = QStringLiteral("tcp://") + address + QStringLiteral(":9100");
    p.displayName = QStringLiteral("Impresora red ") + address;
    p.kind = QStringLiteral("Red");
    p.port = address + QStringLiteral(":9100");
    p.isDefault = false;
    return p;
}

namespace {

bool isPrivatePrefix(int a, int b) {
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

} // namespace

QStringList scanPrefixes(const QStringList &addresses, int max) {
    QStringList prefixes;
    for (const QString &address : addresses) {
        const QStringList parts = address.split(QLatin1Char('.'));
        if (parts.size() != 4)
            continue;
        bool ok = false;
        const int last = parts.at(3).toInt(&ok);
        // Within a /24, 0 is the network itself and 255 its broadcast address, so neither belongs
        // to a host.
        if (!ok || last < 1 || last > 254)
            continue;
        int octets[3] = {};
        bool numeric = true;
        for (int i = 0; i < 3 && numeric; ++i) {
            octets[i] = parts.at(i).toInt(&numeric);
            numeric = numeric && octets[i] >= 0 && octets[i] <= 255;
        }
        if (!numeric || !isPrivatePrefix(octets[0], octets[1]))
            continue;
        const QString prefix = QStringLiteral("%1.%2.%3").arg(octets[0]).arg(octets[1]).arg(octets[2]);
        if (!prefixes.contains(prefix))
            prefixes.append(prefix);
    }
    // A negative max becomes 0 and gives an empty list; passed on as -1, mid() would return every
    // prefix.
    return prefixes.mid(0, std::max(0, max));
}

// The index maps each id to its position in the merged list. It holds only until the sort moves
// the entries, and is not used after that.
QList<OrvanePrinter> mergePrinters(const QList<OrvanePrinter> &installed,
                                   const QList<OrvanePrinter> &scanned) {
    QList<OrvanePrinter> merged;
    QHash<QString, qsizetype> index;
    for (const OrvanePrinter &p : installed) {
        const auto it = index.constFind(p.id);
        if (it != index.cend()) {
            // Replacing in place keeps the position of the first entry, which the stable sort
            // preserves among entries that compare equal.
            merged[*it] = p;
        } else {
            index.insert(p.id, merged.size());
            merged.append(p);
        }
    }
    for (const OrvanePrinter &p : scanned) {
        if (!index.contains(p.id)) {
            index.insert(p.id, merged.size());
            merged.append(p);
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const OrvanePrinter &a, const OrvanePrinter &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        // Kinds compare as plain text, so "Red" comes before "USB" and "USB" before "Windows".
        if (const int k = a.kind.compare(b.kind); k != 0)
            return k < 0;
        return a.displayName.toLower().compare(b.displayName.toLower()) < 0;
    });
    return merged;
}

QStringList machineInterfaceAddresses() {
    QStringList addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack) ||
            !iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            addresses.append(ip.toString());
        }
    }
    return addresses;
}

QCoro::Task<bool> probeTcp(QString address, quint16 port, std::chrono::milliseconds timeout) {
    // QHostAddress reads only literal addresses. A host name gives a null address and the probe
    // ends here, without a DNS lookup.
    const QHostAddress host(address);
    if (host.isNull())
        co_return false;
    QTcpSocket socket;
    QCoro::Task<bool> connecting = tcp_connect::connectWithin(socket, host.toString(), port, timeout);
    const bool connected = co_await connecting;
    // Runs after success and failure alike; abort() drops the connection at once instead of
    // closing it gradually.
    socket.abort();
    co_return connected;
}

DiscoverySources defaultSources() {
    DiscoverySources s;
    s.installed = [] { return installedWindowsPrinters(); };
    s.scan.interfaceAddresses = [] { return machineInterfaceAddresses(); };
    s.scan.probe = [](QString address, quint16 port, std::chrono::milliseconds timeout) {
        return probeTcp(std::move(address), port, timeout);
    };
    return s;
}

namespace {

// Built on first use, so it does not depend on the initialisation order of other statics.
// sources() hands out a reference to this object, so a later setSources() shows through it.
DiscoverySources &current() {
    static DiscoverySources sources = defaultSources();
    return sources;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// shared list is appended to without a lock, so the probes of a scan must all resume on one
// thread.
QCoro::Task<> probeOne(ProbeFn probe, QString address, quint16 port, std::chrono::milliseconds timeout,
                       std::shared_ptr<QList<OrvanePrinter>> found) {
    QCoro::Task<bool> attempt = probe(address, port, timeout);
    if (co_await attempt)
        found->append(networkPrinter(address));
}

} // namespace

const DiscoverySources &sources() {
    return current();
}
void setSources(const DiscoverySources &sources) {
    current() = sources;
}
void resetSources() {
    current() = defaultSources();
}

QCoro::Task<QList<OrvanePrinter>> scanRawNetworkPrinters() {
    return scanRawNetworkPrinters(sources().scan);
}

QCoro::Task<QList<OrvanePrinter>> scanRawNetworkPrinters(ScanOptions options) {
    if (!InstallationSettings::current().subnetScans || !options.interfaceAddresses || !options.probe)
        co_return {};
    const QStringList prefixes = scanPrefixes(options.interfaceAddresses(), options.maxPrefixes);
    auto found = std::make_shared<QList<OrvanePrinter>>();
    // At least 1: a batch size of 0 would never equal the count of running probes, and all 254
    // would start together.
    const std::size_t batch = static_cast<std::size_t>(std::max(1, options.batchSize));
    for (const QString &prefix : prefixes) {
        std::vector<QCoro::Task<>> running;
        // With batches of 48, 254 hosts make five full batches and a rest of 14, awaited after the
        // loop. If each probe keeps to its 180 ms, a prefix takes about 1.1 s at worst.
        for (int host = 1; host <= 254; ++host) {
            // Tasks start at once; the batch is awaited whole before the next one starts.
            running.push_back(probeOne(options.probe, prefix + QLatin1Char('.') + QString::number(host),
                                       options.port, options.probeTimeout, found));
            if (running.size() == batch) {
                // The probes already run side by side, so awaiting them in turn takes only as long
                // as the slowest one.
                for (QCoro::Task<> &t : running)
                    co_await t;
                running.clear();
            }
        }
        for (QCoro::Task<> &t : running)
            co_await t;
    }
    co_return *found;
}

QCoro::Task<QList<OrvanePrinter>> discoverOrvanePrinters(bool includeNetwork) {
    // Copies: a test may swap the sources while this runs.
    const DiscoverySources s = sources(); // NOLINT(performance-unnecessary-copy-initialization)
    QList<OrvanePrinter> installed;
    if (s.installed) {
        QCoro::Task<QList<OrvanePrinter>> listing = s.installed();
        installed = co_await listing;
    }
    QList<OrvanePrinter> scanned;
    if (includeNetwork) {
        QCoro::Task<QList<OrvanePrinter>> scan = scanRawNetworkPrinters(s.scan);
        scanned = co_await scan;
    }
    // Also needed without a scan: the merge removes repeated ids and sorts the installed printers.
    co_return mergePrinters(installed, scanned);
}

} // namespace printer_service_io
