#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/lan_discovery_io.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/testenv.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
namespace ld = lan_discovery_io;
namespace sh = secure_http;
namespace shd = secure_http::detail;

namespace {

// Answers every connection with canned bytes once the request head has arrived; an empty answer
// keeps the connection open and silent.
class HealthFixture : public QObject {
public:
    // Port 0 lets the system pick a free port, which target() reads back. The handlers are lambdas
    // and the class adds no signals or slots of its own, so it needs no Q_OBJECT.
    explicit HealthFixture(const QHostAddress &address) {
        QVERIFY(m_server.listen(address, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // drained until it returns null.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // The socket is also the context object, so its handler goes away with it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request head may arrive in pieces, so bytes are collected until the blank
                    // line shows up. The buffer is shared by all connections of the fixture and is
                    // not cleared between them; use one fixture per probe, as the tests here do.
                    m_received += s->readAll();
                    if (!m_received.contains("\r\n\r\n") || m_answer.isEmpty())
                        return;
                    s->write(m_answer);
                    // disconnectFromHost() lets pending writes go out before it closes, so the
                    // full answer is delivered. The close also marks the end of a body sent
                    // without a length.
                    if (m_close)
                        s->disconnectFromHost();
                });
            }
        });
    }
    // Takes effect for heads that arrive afterwards, so it is called before the probe starts. With
    // `close` false the socket stays open after the bytes, which imitates a host that stops
    // halfway.
    void answer(const QByteArray &bytes, bool close = true) {
        m_answer = bytes;
        m_close = close;
    }
    ld::ProbeTarget target() const { return {m_server.serverAddress().toString(), m_server.serverPort()}; }
    QByteArray received() const { return m_received; }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_received;
    bool m_close = true;
};

// A loopback address of this test run's own.
QHostAddress loopback(int last) {
    // Statics, drawn once per process: loopback(100) must give the same address when a test binds
    // the server and again when it maps a host to it. The upper bounds are exclusive, so a=42 and
    // b=7 give 127.42.7.100.
    static const quint32 a = QRandomGenerator::global()->bounded(10u, 250u);
    static const quint32 b = QRandomGenerator::global()->bounded(1u, 250u);
    return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(a).arg(b).arg(last));
}

ld::Limits fastProbeLimits() {
    // Shortens the four waits only. `batchSize` keeps its default, and serverInFirstBatch() counts
    // on that being 24.
    ld::Limits l;
    l.connect = 200ms;
    l.request = 200ms;
    l.head = 200ms;
    l.body = 200ms;
    return l;
}

// Discovery options that never leave loopback: every probed host goes to `map` or to nothing,
// and each probe is logged.
struct Recorded {
    // Hosts in the order the lookup was asked for them, including those that lead nowhere. Held
    // through a shared_ptr because the option lambdas write to it while the test keeps reading it.
    QStringList probed;
    int interfaceCalls = 0;
};

ld::Options recordedOptions(std::shared_ptr<Recorded> rec, QStringList fixed, QList<QHostAddress> interfaces,
                            QHash<QString, ld::ProbeTarget> map) {
    ld::Options o;
    o.fixedHostNames = std::move(fixed);
    // On by default here, so a test about the switch has to turn it off itself after this call.
    o.subnetScans = true;
    o.interfaces = [rec, interfaces] {
        ++rec->interfaceCalls;
        return interfaces;
    };
    o.target = [rec, map](const QString &host) {
        rec->probed << host;
        return map.value(host); // unmapped: an empty host, nothing is contacted
    };
    o.limits = fastProbeLimits();
    return o;
}

QList<QHostAddress> addresses(const QStringList &texts) {
    QList<QHostAddress> out;
    for (const QString &t : texts)
        out << QHostAddress(t);
    return out;
}

SettingsStore &store() {
    return SettingsStore::instance();
}

} // namespace

class TestLanDiscovery : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // Runs after each test function and each data row. It also drops scanners whose lambdas
        // captured a finished test's locals by reference, as the one in throttle() does, before
        // another test could call them.
        ld::resetOptions();
        shd::setLimits({});
        shd::resetScanner();
    }

    void isPrivateIpv4_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("10/8") << "10.0.0.5" << true;
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.1" << true;
        QTest::newRow("192.168") << "192.168.1.20" << true;
        // The 172 block spans second parts 16 to 31, so 15 and 32 are the nearest values outside
        // it; 192.169 plays the same role for 192.168.
        QTest::newRow("172.32") << "172.32.0.1" << false;
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("192.169") << "192.169.0.1" << false;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("host name") << "orvane-server.local" << false;
        QTest::newRow("IPv6") << "fe80::1" << false;
        QTest::newRow("three parts") << "10.0.0" << false;
        QTest::newRow("five parts") << "10.0.0.1.2" << false;
        QTest::newRow("non-numeric part") << "10.a.0.1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPrivateIpv4() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(ld::isPrivateIpv4(text), expected);
    }

    void prefixesAreTakenOnce() {
        const QStringList p = ld::privatePrefixes(addresses(
            {"192.168.1.7", "8.8.8.8", "192.168.1.9", "10.0.0.5", "127.0.0.1", "172.20.1.1", "::1"}));
        QCOMPARE(p, (QStringList{"192.168.1", "10.0.0", "172.20.1"}));
    }

    void candidateOrder() {
        const QStringList c = ld::prefixCandidates(QStringLiteral("10.1.2"));
        // Seven likely hosts come first, then .2 to .254, which is 253 more. The list itself keeps
        // repeats: six of the seven (all but .1) occur again in the run, so 260 entries hold 254
        // distinct hosts. Skipping repeats is left to the scan.
        QCOMPARE(c.size(), 7 + 253);
        QStringList first{"10.1.2.1",  "10.1.2.2",   "10.1.2.10", "10.1.2.20",
                          "10.1.2.50", "10.1.2.100", "10.1.2.200"};
        for (int i = 2; i <= 18; ++i)
            first << QStringLiteral("10.1.2.%1").arg(i);
        QCOMPARE(c.mid(0, 24), first);
        QCOMPARE(c.last(), QStringLiteral("10.1.2.254"));
        QCOMPARE(QSet<QString>(c.begin(), c.end()).size(), 254);
    }

    // A server at .100 answers in the first batch: the scan returns then, and .19 is never probed.
    void serverInFirstBatch() {
        TestEnv env;
        DevServer scanned(DevServer::localOnly(loopback(100)));
        QVERIFY(scanned.start());
        auto rec = std::make_shared<Recorded>();
        const ld::Options o =
            recordedOptions(rec, {QStringLiteral("orvane-server.local"), QStringLiteral("orvane-server")},
                            addresses({"192.168.77.7"}),
                            {{QStringLiteral("192.168.77.100"), {loopback(100).toString(), 5000}}});
        const QStringList found = QCoro::waitFor(ld::discoverLocalApiBaseUrls(o));
        QCOMPARE(found, QStringList{QStringLiteral("http://192.168.77.100:5000")});
        // The first batch: .1 .2 .10 .20 .50 .100 .200 and .2 to .18, repeats skipped.
        QCOMPARE(rec->probed.size(), 2 + 22);
        QVERIFY(rec->probed.contains(QStringLiteral("192.168.77.18")));
        QVERIFY(!rec->probed.contains(QStringLiteral("192.168.77.19")));
        QVERIFY(rec->probed.contains(QStringLiteral("192.168.77.200")));
        QCOMPARE(scanned.requests(DevServer::Local, QStringLiteral("/health")).size(), 1);
    }

    // Two addresses in one /24: the prefix is scanned once and every host probed once.
    void prefixScannedOnce() {
        auto rec = std::make_shared<Recorded>();
        const ld::Options o = recordedOptions(rec, {}, addresses({"192.168.1.7", "192.168.1.9"}), {});
        QVERIFY(QCoro::waitFor(ld::discoverLocalApiBaseUrls(o)).isEmpty());
        // Nothing is mapped, so no answer ends the scan early and it walks all 260 candidates; the
        // six repeats are dropped, even those that fall in a later batch, such as .20.
        QCOMPARE(rec->probed.size(), 254);
        QCOMPARE(QSet<QString>(rec->probed.begin(), rec->probed.end()).size(), 254);
        QCOMPARE(rec->probed.count(QStringLiteral("192.168.1.2")), 1);
    }

    // A fixed name answering ends the scan before any interface is read.
    void fixedNameAnswers() {
        TestEnv env;
        DevServer named(DevServer::localOnly(loopback(3)));
        QVERIFY(named.start());
        auto rec = std::make_shared<Recorded>();
        const ld::Options o = recordedOptions(
            rec,
            {QStringLiteral("orvane-server.local"), QStringLiteral("orvane-server"),
             QStringLiteral("otro.local")},
            addresses({"192.168.1.7"}), {{QStringLiteral("orvane-server"), {loopback(3).toString(), 5000}}});
        QCOMPARE(QCoro::waitFor(ld::discoverLocalApiBaseUrls(o)),
                 QStringList{QStringLiteral("http://orvane-server:5000")});
        QCOMPARE(rec->interfaceCalls, 0);
        // All three names are looked up although the second one answers: the fixed names are
        // probed together, not one after another until a hit.
        QCOMPARE(rec->probed.size(), 3);
    }

    void subnetScansOff() {
        auto rec = std::make_shared<Recorded>();
        ld::Options o = recordedOptions(rec, {QStringLiteral("a.local")}, addresses({"10.0.0.5"}), {});
        o.subnetScans = false;
        QVERIFY(QCoro::waitFor(ld::discoverLocalApiBaseUrls(o)).isEmpty());
        QCOMPARE(rec->interfaceCalls, 0);
        QCOMPARE(rec->probed, QStringList{QStringLiteral("a.local")});
    }

    void healthAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("found");
        QTest::newRow("OK") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK") << true;
        QTest::newRow("OK with blanks")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n  OK\r\n") << true;
        // No length and no chunking: the body runs until the fixture closes the connection.
        QTest::newRow("OK until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nOK") << true;
        // Two one-byte chunks, "O" and "K", have to be joined before the body is compared.
        QTest::newRow("OK chunked")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nO\r\n1\r\nK\r\n0\r\n\r\n")
            << true;
        QTest::newRow("lower case") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << false;
        // This row and the next two carry a body of OK, so only the status can turn them down.
        QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 2\r\n\r\nOK") << false;
        QTest::newRow("500 OK") << QByteArray("HTTP/1.1 500 Error\r\nContent-Length: 2\r\n\r\nOK") << false;
        QTest::newRow("301 OK") << QByteArray("HTTP/1.1 301 Moved\r\nContent-Length: 2\r\n\r\nOK") << false;
        QTest::newRow("JSON") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"ok\": true}\r\n")
                              << false;
        QTest::newRow("empty") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << false;
        QTest::newRow("huge") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n") +
                                     QByteArray(200000, 'O')
                              << false;
        // Nine bytes are announced and two arrive before the close. What did arrive reads OK, yet
        // a body cut short does not count.
        QTest::newRow("short body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nOK") << false;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false;
        QTest::newRow("bad length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nOK") << false;
        QTest::newRow("bad chunk") << QByteArray(
                                          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nOK\r\n")
                                   << false;
    }
    void healthAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, found);
        HealthFixture fixture(loopback(7));
        fixture.answer(answer);
        const bool ok =
            QCoro::waitFor(ld::probe(QStringLiteral("10.9.9.9"), fixture.target(), fastProbeLimits()));
        QCOMPARE(ok, found);
        // Checked for every row, so a false result is known to come from the answer and not from a
        // connection that failed.
        QVERIFY(fixture.received().startsWith("GET /health HTTP/1.1\r\n"));
    }

    // A host that accepts and never answers, or trickles, is given up at its limits.
    void silentHostGivesUp() {
        HealthFixture fixture(loopback(8));
        // The head promises two bytes and one is sent with the socket left open, so the body can
        // neither complete nor end. The second fixture gets no answer at all, so there the head is
        // what never comes.
        fixture.answer(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nO"), false);
        QVERIFY(!QCoro::waitFor(ld::probe(QStringLiteral("10.9.9.8"), fixture.target(), fastProbeLimits())));
        HealthFixture silent(loopback(9));
        QVERIFY(!QCoro::waitFor(ld::probe(QStringLiteral("10.9.9.7"), silent.target(), fastProbeLimits())));
    }

    void refusedHost() {
        QVERIFY(!QCoro::waitFor(
            ld::probe(QStringLiteral("10.9.9.6"), {loopback(10).toString(), 9}, fastProbeLimits())));
        // An empty target is what recordedOptions() returns for unmapped hosts; it has to count as
        // not found.
        QVERIFY(!QCoro::waitFor(ld::probe(QStringLiteral("10.9.9.6"), {}, fastProbeLimits())));
    }

    // Forced scans always run; unforced ones at most once per throttle period, stamped before
    // the scan starts.
    void throttle() {
        TestEnv env;
        int runs = 0;
        qint64 stampSeen = -1;
        shd::setScanner([&]() -> QCoro::Task<QStringList> {
            ++runs;
            stampSeen = store().getInt(QString::fromLatin1(sh::kLanDiscoveryLastRun));
            co_return QStringList{QStringLiteral("10.0.0.5:5000/")};
        });
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(QCoro::waitFor(sh::discoverAvailableLocalApiBaseUrls()),
                 QStringList{QStringLiteral("http://10.0.0.5:5000")});
        QCOMPARE(QCoro::waitFor(sh::discoverAvailableLocalApiBaseUrls()).size(), 1);
        QCOMPARE(runs, 2);
        QVERIFY(stampSeen >= before);
        // Found is not chosen: nothing is remembered until the administrator saves a server.
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));

        // Clearing the stamp lets the first unforced scan run (run 3). That run stamps again, so
        // the next call falls inside the throttle period and gets an empty list, not the earlier
        // result.
        store().remove(QString::fromLatin1(sh::kLanDiscoveryLastRun));
        QCOMPARE(QCoro::waitFor(shd::discoveredLocalBases()).size(), 1);
        QCOMPARE(QCoro::waitFor(shd::discoveredLocalBases()), QStringList());
        QCOMPARE(runs, 3);

        shd::Limits l;
        // With a period of zero the fresh stamp no longer holds anything back, so the unforced
        // call scans again (run 4).
        l.scanThrottle = 0ms;
        shd::setLimits(l);
        QCOMPARE(QCoro::waitFor(shd::discoveredLocalBases()).size(), 1);
        QCOMPARE(runs, 4);
    }

    // A scan that outlives its limit yields nothing and remembers nothing.
    void scanTimeout() {
        TestEnv env;
        shd::Limits l;
        l.scanTimeout = 50ms;
        shd::setLimits(l);
        shd::setScanner([]() -> QCoro::Task<QStringList> {
            co_await QCoro::sleepFor(400ms);
            co_return QStringList{QStringLiteral("http://10.0.0.5:5000")};
        });
        // Forced, so the empty result comes from the 50 ms limit and not from the throttle.
        QCOMPARE(QCoro::waitFor(shd::discoveredLocalBases(true)), QStringList());
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
        // The late result is discarded without harm.
        QCoro::waitFor(QCoro::sleepFor(500ms));
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
    }

    // Forced scans (the administrator's search) probe the private subnets whatever the
    // installation's switch says; scans nobody asked for follow it.
    void askedForSearchScansSubnets_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("subnetProbed");
        QTest::newRow("administrator's search") << true << true;
        QTest::newRow("unasked scan") << false << false;
    }
    void askedForSearchScansSubnets() {
        QFETCH(bool, force);
        QFETCH(bool, subnetProbed);
        TestEnv env;
        auto rec = std::make_shared<Recorded>();
        ld::Options o =
            recordedOptions(rec, {QStringLiteral("orvane-server.local")}, addresses({"10.3.3.7"}), {});
        o.subnetScans = false; // as the shipped installation file says
        // No scanner is injected here, so the real one runs and picks up these options.
        ld::setOptions(o);
        // A stamp of 0 lies far in the past, so the throttle cannot stop the unforced row.
        store().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun), 0);
        QVERIFY(QCoro::waitFor(shd::discoveredLocalBases(force)).isEmpty());
        QCOMPARE(rec->probed.contains(QStringLiteral("10.3.3.1")), subnetProbed);
        // Expected in both rows: it shows that the unasked scan did run and left out only the
        // subnet.
        QCOMPARE(rec->probed.contains(QStringLiteral("orvane-server.local")), true);
    }

    // Local API disabled and the cloud down: only the requested address is tried; no scan runs
    // and the configured local server is not asked.
    void disabledLocalApiTriesOnlyTheCloud() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Stores a working local address but switches it off, so the server could answer if it
        // were asked. The empty request log below therefore shows that the switch was respected.
        sh::saveLocalApiSettings(server.baseUrl(DevServer::Local).toString(), false);
        server.setDown(DevServer::Business, true);
        const sh::Result r =
            QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QVERIFY(!r.ok);
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
    }
};

// Sockets, timers and coroutines need an event loop but no window system, so a core application is
// enough. The .moc include follows because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLanDiscovery)
#include "test_lan_discovery.moc"
