/*
 * Exercises printer discovery against made-up data: the PowerShell listing is parsed, ports are
 * classified, subnets are chosen and probed, and both sources are merged into one sorted list.
 * Table-driven tests cover the pure functions. The scan tests run the real scan coroutine with
 * their own addresses and probe passed in through ScanOptions, and block on it with
 * QCoro::waitFor. The scan switch and the discovery sources are shared state outside the test
 * object, so a test sets what it needs before scanning and cleanup() resets both afterwards.
 */
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "loopback_listener.h"
#include "printing/printer_service_io.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QTest>

#include <map>
#include <memory>

using namespace printer_service_io;
using namespace std::chrono_literals;

// QTest's data tables hold values by meta-type, which addColumn and QFETCH rely on for this list.
// The macro specialises a Qt template, so it has to stay at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(QList<OrvanePrinter>)

namespace {

// A file that cannot be opened gives empty bytes instead of an error. The rows using fixtures all
// expect at least one printer, so a missing file or an unset ORVANE_SOURCE_DIR shows up as a size
// mismatch.
QByteArray fixture(const QString &name) {
    QFile f(qEnvironmentVariable("ORVANE_SOURCE_DIR") + QStringLiteral("/tests/printing/fixtures/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OrvanePrinter installed(const QString &name, const QString &kind, const std::optional<QString> &port,
                        bool isDefault) {
    return OrvanePrinter{name, name, kind, port, isDefault};
}

void enableScans(bool on) {
    // Copy, change, write back: the other installation settings keep their values.
    InstallationSettings s = InstallationSettings::current();
    s.subnetScans = on;
    InstallationSettings::setCurrent(s);
}

// Probes that only record what they were asked: nothing is sent anywhere.
struct ProbeLog {
    // Order in which the probes began, which need not be the order in which they finished.
    QStringList started;
    int inFlight = 0;
    // Highest value inFlight has reached; it never goes down during a scan.
    int maxInFlight = 0;
    QSet<QString> answering;
};

// The log is shared, so the test can still read it after the options and their probe are gone.
ScanOptions recordingScan(std::shared_ptr<ProbeLog> log, const QStringList &addresses) {
    ScanOptions o;
    o.interfaceAddresses = [addresses] { return addresses; };
    // Parameters are taken by value so that they live in the coroutine frame across the
    // suspension. The captured log lives in the lambda object instead, which must outlive its
    // running probes.
    o.probe = [log](QString address, quint16 port, std::chrono::milliseconds timeout) -> QCoro::Task<bool> {
        Q_UNUSED(port);
        Q_UNUSED(timeout);
        log->started.append(address);
        // The increment comes first so that the peak includes this probe: with 47 already waiting,
        // it records 48.
        log->maxInFlight = std::max(log->maxInFlight, ++log->inFlight);
        // Suspending here is what lets probes overlap. Without it each would run to its end as
        // soon as it was called, and maxInFlight would stay at 1.
        co_await QCoro::sleepFor(1ms);
        --log->inFlight;
        co_return log->answering.contains(address);
    };
    return o;
}

} // namespace

// QTest runs the private slots in declaration order; a slot ending in _data fills the table for
// the test it is named after, which then runs once per row.
class TestPrinterServiceIo : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void powerShellCommand();
    void powerShellOutput_data();
    void powerShellOutput();
    void kindForPort_data();
    void kindForPort();
    void scanPrefixes_data();
    void scanPrefixes();
    void scanProbesTwoPrefixesInBatches();
    void scanOff();
    void scanFindsLoopbackListeners();
    void scanListsInOrderOfSuccess();
    void mergeAndSort();
    void discoverUsesSources();
    void preferredPrinter();

private:
    TestEnv env;
};

// Runs after each test function and each data row, also when one fails, so fake sources or enabled
// scans cannot leak into the next.
void TestPrinterServiceIo::cleanup() {
    resetSources();
    enableScans(false);
}

void TestPrinterServiceIo::powerShellCommand() {
    const QStringList args = powerShellArguments();
    // -Command has to be the last switch, since PowerShell takes what follows it as the script.
    QCOMPARE(args.mid(0, 4), (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
    QCOMPARE(args.size(), 5);
    QCOMPARE(
        args.at(4).split(QLatin1Char('\n')),
        (QStringList{"[Console]::OutputEncoding = [System.Text.Encoding]::UTF8",
                     "$default = (Get-CimInstance Win32_Printer | Where-Object { $_.Default -eq $true } | "
                     "Select-Object -First 1 -ExpandProperty Name)",
                     "Get-Printer | Select-Object Name,PortName,Type,PrinterStatus,"
                     "@{Name='IsDefault';Expression={$_.Name -eq $default}} | ConvertTo-Json -Compress",
                     ""}));
}

void TestPrinterServiceIo::powerShellOutput_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<OrvanePrinter>>("expected");

    // ConvertTo-Json writes a single printer as a bare object, not as a list of one, so the parser
    // has to take both shapes.
    QTest::newRow("one object (fixture)")
        << fixture(QStringLiteral("powershell_one.json"))
        << QList<OrvanePrinter>{installed("EPSON TM-T20III Receipt", "USB", QStringLiteral("USB001"), true)};
    QTest::newRow("a list with a byte-order mark (fixture)")
        << fixture(QStringLiteral("powershell_list.json"))
        << QList<OrvanePrinter>{
               installed("Microsoft Print to PDF", "Windows", QStringLiteral("PORTPROMPT:"), false),
               installed("Cocina", "Red", QStringLiteral("IP_192.168.1.20"), false),
               installed("Barra", "Red", QStringLiteral("192.168.1.21"), false),
               installed("Fax", "Windows", QStringLiteral("SHRFAX:"), false)};
    QTest::newRow("names with accents, UTF-8 (fixture)")
        << fixture(QStringLiteral("powershell_accents.json"))
        << QList<OrvanePrinter>{
               installed(QStringLiteral("Cocina Pequeña"), "Red", QStringLiteral("IP_192.168.1.30"), true),
               installed(QStringLiteral("Caja Recepción Ñandú"), "USB", QStringLiteral("USB001"), false),
               installed(QStringLiteral("Barra Café – Terraza"), "Windows", QStringLiteral("TCPMON:"),
                         false)};
    // A blank port becomes no port, and the kind falls back to Windows. The text "True" is not a
    // JSON boolean, so it does not make the printer the default; neither does null.
    QTest::newRow("names and ports trimmed, no port, text default")
        << QByteArray(
               R"([{"Name":"  Caja  ","PortName":"  ","IsDefault":"True"},{"Name":"B","IsDefault":null}])")
        << QList<OrvanePrinter>{installed("Caja", "Windows", std::nullopt, false),
                                installed("B", "Windows", std::nullopt, false)};
    // One bad entry does not spoil the list: of the six, the first five are dropped and "Ok" is
    // kept.
    QTest::newRow("entries without a name or not objects skipped")
        << QByteArray(R"([1,"x",null,{"PortName":"USB001"},{"Name":"  "},{"Name":"Ok","PortName":"USB002"}])")
        << QList<OrvanePrinter>{installed("Ok", "USB", QStringLiteral("USB002"), false)};
    QTest::newRow("empty") << QByteArray() << QList<OrvanePrinter>{};
    QTest::newRow("blank") << QByteArray(" \r\n ") << QList<OrvanePrinter>{};
    QTest::newRow("garbage") << QByteArray("Get-Printer : The term is not recognized")
                             << QList<OrvanePrinter>{};
    // Valid JSON, but neither an object nor a list, so it counts as no printers.
    QTest::newRow("a number") << QByteArray("42") << QList<OrvanePrinter>{};
    QTest::newRow("truncated") << QByteArray(R"([{"Name":"A","PortName":"USB)") << QList<OrvanePrinter>{};
}

void TestPrinterServiceIo::powerShellOutput() {
    QFETCH(QByteArray, output);
    QFETCH(QList<OrvanePrinter>, expected);
    const QList<OrvanePrinter> actual = parseWindowsPrinterJson(output);
    // Checked first because a failed QCOMPARE leaves the function, which keeps the loop's index
    // within the expected list.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).id, expected.at(i).id);
        QCOMPARE(actual.at(i).displayName, expected.at(i).displayName);
        QCOMPARE(actual.at(i).kind, expected.at(i).kind);
        QCOMPARE(actual.at(i).port, expected.at(i).port);
        QCOMPARE(actual.at(i).isDefault, expected.at(i).isDefault);
    }
}

// USB text gives USB; an "ip" marker, or four dotted number groups anywhere in the text, gives
// Red; what is left, the empty port included, gives Windows.
void TestPrinterServiceIo::kindForPort_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("kind");
    QTest::newRow("USB001") << "USB001"
                            << "USB";
    QTest::newRow("usb uri") << "usb://EPSON/TM-T20"
                             << "USB";
    QTest::newRow("IP_192.168.1.20") << "IP_192.168.1.20"
                                     << "Red";
    QTest::newRow("ip word") << "WSD-ip-port"
                             << "Red";
    QTest::newRow("192.168.1.20") << "192.168.1.20"
                                  << "Red";
    QTest::newRow("address inside") << "socket://10.1.2.3:9100"
                                    << "Red";
    QTest::newRow("PORTPROMPT:") << "PORTPROMPT:"
                                 << "Windows";
    QTest::newRow("three groups only") << "1.2.3"
                                       << "Windows";
    QTest::newRow("empty") << ""
                           << "Windows";
}

void TestPrinterServiceIo::kindForPort() {
    QFETCH(QString, port);
    QFETCH(QString, kind);
    // Qualified because the test slot of the same name hides the namespace function inside this
    // class.
    QCOMPARE(printer_service_io::kindForPort(port), kind);
}

void TestPrinterServiceIo::scanPrefixes_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("prefixes");
    // At most two prefixes are taken, in the order of the addresses, so 172.16.5 is left out.
    QTest::newRow("first two only") << QStringList{"192.168.1.7", "10.0.0.3", "172.16.5.9"}
                                    << QStringList{"192.168.1", "10.0.0"};
    // Rejected addresses do not use up the limit of two: the third address still gives its prefix.
    QTest::newRow(".0 and .255 give none")
        << QStringList{"192.168.1.0", "192.168.2.255", "10.9.9.254"} << QStringList{"10.9.9"};
    // A repeated prefix does not take the second place either, so 172.31.0 is still reached.
    QTest::newRow("each prefix once")
        << QStringList{"10.0.0.3", "10.0.0.4", "172.31.0.1"} << QStringList{"10.0.0", "172.31.0"};
    // 172.15 and 172.32 lie just outside the private block 172.16 to 172.31, and 192.169 just past
    // 192.168.
    QTest::newRow("public prefixes never scanned")
        << QStringList{"8.8.8.8", "100.64.1.1", "172.32.0.5", "172.15.0.5", "192.169.0.1", "192.168.5.5"}
        << QStringList{"192.168.5"};
    QTest::newRow("malformed") << QStringList{"", "10.0.0", "10.0.0.1.2", "10.0.0.x", "fe80::1", "10.a.0.1"}
                               << QStringList{};
}

void TestPrinterServiceIo::scanPrefixes() {
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, prefixes);
    QCOMPARE(printer_service_io::scanPrefixes(addresses), prefixes);
}

void TestPrinterServiceIo::scanProbesTwoPrefixesInBatches() {
    enableScans(true);
    auto log = std::make_shared<ProbeLog>();
    // One answering host per prefix; .254 is the last host of its range, so it also shows that the
    // upper end is probed.
    log->answering = {QStringLiteral("192.168.1.30"), QStringLiteral("10.0.0.254")};
    const QList<OrvanePrinter> found =
        QCoro::waitFor(scanRawNetworkPrinters(recordingScan(log, {"192.168.1.7", "10.0.0.3", "172.16.5.9"})));

    QStringList expected;
    for (const char *prefix : {"192.168.1.", "10.0.0."})
        for (int host = 1; host <= 254; ++host)
            expected.append(QLatin1String(prefix) + QString::number(host));
    // Two prefixes of 254 hosts make 508 probes. Each is logged before it first suspends, so the
    // log shows the order in which the scan asked.
    QCOMPARE(log->started, expected); // the machine's own address included
    // An exact match: a higher peak would mean the limit is not kept, a lower one that batches are
    // not filled.
    QCOMPARE(log->maxInFlight, 48);
    // Back at zero, so the scan did not return while probes were still running.
    QCOMPARE(log->inFlight, 0);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0), (OrvanePrinter{"tcp://192.168.1.30:9100", "Impresora red 192.168.1.30", "Red",
                                         QStringLiteral("192.168.1.30:9100"), false}));
    QCOMPARE(found.at(1).id, QStringLiteral("tcp://10.0.0.254:9100"));
}

void TestPrinterServiceIo::scanOff() {
    enableScans(false);
    auto log = std::make_shared<ProbeLog>();
    // This host would answer if asked, so the empty result comes from the switch and not from a
    // silent network.
    log->answering = {QStringLiteral("192.168.1.30")};
    QVERIFY(QCoro::waitFor(scanRawNetworkPrinters(recordingScan(log, {"192.168.1.7"}))).isEmpty());
    QVERIFY(log->started.isEmpty());
}

// Real connection attempts, each invented private address mapped to a loopback listener (or to a
// closed loopback port): the scan's sockets never leave 127.0.0.0/8.
void TestPrinterServiceIo::scanFindsLoopbackListeners() {
    enableScans(true);
    LoopbackListener a;
    LoopbackListener b;
    quint16 closedPort = 0;
    {
        // Opened only to obtain a port number; once the block ends the listener is gone and
        // connections to that port are refused.
        LoopbackListener gone;
        closedPort = gone.port();
    }
    const std::map<QString, quint16> listeners{{QStringLiteral("172.20.4.9"), a.port()},
                                               {QStringLiteral("172.20.4.200"), b.port()}};
    auto attempts = std::make_shared<QStringList>();
    ScanOptions o;
    o.interfaceAddresses = [] { return QStringList{"172.20.4.17"}; };
    o.probeTimeout = 10s; // generous: a slow run (sanitizers, valgrind) must not lose a listener
    o.probe = [listeners, closedPort, attempts](QString address, quint16 port,
                                                std::chrono::milliseconds timeout) -> QCoro::Task<bool> {
        // A scan asking for another port would log no attempts and find nothing, so the counts
        // below also pin the port.
        if (port != 9100)
            co_return false;
        const auto it = listeners.find(address);
        attempts->append(address);
        // The 252 addresses not in the map go to the closed port, where loopback refuses at once,
        // so they do not sit out the ten-second limit.
        QCoro::Task<bool> probe =
            probeTcp(QStringLiteral("127.0.0.1"), it != listeners.end() ? it->second : closedPort, timeout);
        co_return co_await probe;
    };
    const QList<OrvanePrinter> found = QCoro::waitFor(scanRawNetworkPrinters(o));
    QCOMPARE(attempts->size(), 254);
    QStringList ids;
    for (const OrvanePrinter &p : found)
        ids.append(p.id);
    // Real connections finish in no fixed order, so the ids are sorted. As text, ".200" comes
    // before ".9".
    ids.sort();
    QCOMPARE(ids, (QStringList{"tcp://172.20.4.200:9100", "tcp://172.20.4.9:9100"}));
    // Retried because the listener may handle an accepted connection only after the scan has
    // returned.
    QTRY_COMPARE(a.connections(), 1);
    QTRY_COMPARE(b.connections(), 1);
}

void TestPrinterServiceIo::scanListsInOrderOfSuccess() {
    enableScans(true);
    auto twentyDone = std::make_shared<bool>(false);
    ScanOptions o;
    o.interfaceAddresses = [] { return QStringList{"192.168.50.2"}; };
    o.probe = [twentyDone](QString address, quint16, std::chrono::milliseconds) -> QCoro::Task<bool> {
        // Both hosts must be in flight together or this wait would never end; .10 and .20 fall
        // within the first 48 probes.
        if (address == QLatin1String("192.168.50.10")) {
            // Answers only after .20 has answered, though it was asked first.
            while (!*twentyDone)
                co_await QCoro::sleepFor(1ms);
            co_return true;
        }
        if (address == QLatin1String("192.168.50.20")) {
            co_await QCoro::sleepFor(1ms);
            *twentyDone = true;
            co_return true;
        }
        co_return false;
    };
    const QList<OrvanePrinter> found = QCoro::waitFor(scanRawNetworkPrinters(o));
    QCOMPARE(found.size(), 2);
    // Listing by address or by order of asking would put .10 first.
    QCOMPARE(found.at(0).id, QStringLiteral("tcp://192.168.50.20:9100"));
    QCOMPARE(found.at(1).id, QStringLiteral("tcp://192.168.50.10:9100"));
}

void TestPrinterServiceIo::mergeAndSort() {
    const QList<OrvanePrinter> installedList{
        installed("zeta", "Windows", std::nullopt, false),
        installed("Caja", "USB", QStringLiteral("USB001"), false),
        installed("alfa", "Windows", std::nullopt, false),
        installed("Caja", "USB", QStringLiteral("USB002"), false), // replaces the first Caja
        installed("Pred", "Windows", std::nullopt, true),
        installed("tcp://192.168.1.5:9100", "Red", QStringLiteral("x"), false),
    };
    const QList<OrvanePrinter> scanned{networkPrinter(QStringLiteral("192.168.1.9")),
                                       networkPrinter(QStringLiteral("192.168.1.5"))}; // already installed
    const QList<OrvanePrinter> merged = mergePrinters(installedList, scanned);
    QStringList order;
    for (const OrvanePrinter &p : merged)
        order.append(p.displayName);
    // The default printer comes first, then the kinds in the order Red, USB, Windows, and names
    // within a kind: alfa before zeta.
    QCOMPARE(order, (QStringList{"Pred", "Impresora red 192.168.1.9", "tcp://192.168.1.5:9100", "Caja",
                                 "alfa", "zeta"}));
    QCOMPARE(merged.at(3).port, std::optional<QString>(QStringLiteral("USB002")));
    QCOMPARE(merged.at(2).port, std::optional<QString>(QStringLiteral("x")));
}

void TestPrinterServiceIo::discoverUsesSources() {
    enableScans(true);
    auto log = std::make_shared<ProbeLog>();
    log->answering = {QStringLiteral("10.1.1.40")};
    DiscoverySources s;
    s.installed = []() -> QCoro::Task<QList<OrvanePrinter>> {
        co_return QList<OrvanePrinter>{installed("Barra", "USB", QStringLiteral("USB001"), false)};
    };
    s.scan = recordingScan(log, {"10.1.1.2"});
    // Replaces the installed list and the scan options together; cleanup() undoes it.
    setSources(s);

    QList<OrvanePrinter> local = QCoro::waitFor(discoverOrvanePrinters(false));
    QCOMPARE(local.size(), 1);
    // Scans are enabled here, so it is the false argument alone that kept the probes from
    // starting.
    QVERIFY(log->started.isEmpty());

    QList<OrvanePrinter> all = QCoro::waitFor(discoverOrvanePrinters(true));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).id, QStringLiteral("tcp://10.1.1.40:9100")); // "Red" sorts before "USB"
    QCOMPARE(all.at(1).id, QStringLiteral("Barra"));
}

void TestPrinterServiceIo::preferredPrinter() {
    auto &store = SettingsStore::instance();
    QCOMPARE(printerPreferenceKey(QStringLiteral("caja")), QStringLiteral("orvane_printer_caja"));
    // Expects a store with no value yet for this key, so it has to run before the setString calls.
    QCOMPARE(preferredPrinterFor(QStringLiteral("caja")), std::nullopt);
    store.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral("   "));
    // A stored value of blanks counts as no preference.
    QCOMPARE(preferredPrinterFor(QStringLiteral("caja")), std::nullopt);
    store.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral(" tcp://192.168.1.50:9100 "));
    // A value that is not blank comes back as stored, outer spaces included; callers must not
    // expect it trimmed.
    QCOMPARE(preferredPrinterFor(QStringLiteral("caja")),
             std::optional<QString>(QStringLiteral(" tcp://192.168.1.50:9100 ")));
    // Preferences are kept per name, so the value for "caja" does not show up here.
    QCOMPARE(preferredPrinterFor(QStringLiteral("cocina")), std::nullopt);
}

// Creates a QCoreApplication, whose event loop the timers and sockets need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestPrinterServiceIo)
#include "test_printer_service_io.moc"
