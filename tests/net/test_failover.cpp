// The access layer when the internet link goes silent (the cloud accepts and never answers) and
// the restaurant's local server is up: requests that may be repeated reach the local server after
// the hedge delay instead of the cloud's time-outs, other writes keep to one server at a time, the
// realtime client follows the server that answered, and nothing carrying a secret goes to a host
// nobody chose.
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "net/lan_discovery_io.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
namespace sh = secure_http;
namespace shd = secure_http::detail;

namespace {

SettingsStore &store() {
    return SettingsStore::instance();
}

// An attempt time-out far beyond the hedge delay: an answer that comes before it can only have
// come from the parallel attempt.
constexpr auto kAttemptTimeout = 20000ms;
constexpr auto kHedgeDelay = 200ms;

void hedgeLimits() {
    shd::Limits l;
    l.attemptTimeout = kAttemptTimeout;
    l.retryPause = 20ms;
    l.hedgeDelay = kHedgeDelay;
    shd::setLimits(l);
}

using support::blackHole;

// The cloud holds the request and applies it after `ms`, also when the client has gone by then.
DevServer::Fault lateApply(int ms) {
    DevServer::Fault f;
    f.delayMs = ms;
    f.applyEvenIfGone = true;
    return f;
}

// The cloud was the server answering and goes silent in the way `fault` says.
void cloudGoesSilent(DevServer &server, const DevServer::Fault &fault) {
    store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                      server.baseUrl(DevServer::Business).toString());
    server.setFault(DevServer::Business, QStringLiteral("*"), fault);
}

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray orderBody(const QString &requestId) {
    const QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Jugo de lulo")},
                           {QStringLiteral("precio"), 7000.0},
                           {QStringLiteral("cantidad"), 3}};
    QJsonObject body{{QStringLiteral("titular"), QStringLiteral("Familia Rojas")},
                     {QStringLiteral("mesa"), QStringLiteral("Mesa 2")},
                     {QStringLiteral("comentario"), QString()},
                     {QStringLiteral("items"), QJsonArray{item}}};
    if (!requestId.isEmpty())
        body.insert(QStringLiteral("request_id"), requestId);
    return json(body);
}

// A loopback address of this test run's own, for a host that only a scan would find.
QHostAddress strangerAddress() {
    static const quint32 a = QRandomGenerator::global()->bounded(10u, 250u);
    static const quint32 b = QRandomGenerator::global()->bounded(1u, 250u);
    return QHostAddress(QStringLiteral("127.%1.%2.77").arg(a).arg(b));
}

// Discovery that would find `stranger` under a fixed name and on the subnet 10.44.0.0/24 (.100),
// never leaving loopback.
void discoveryFinding(const DevServer &stranger) {
    lan_discovery_io::Options o;
    const QString host = stranger.options().localAddress.toString();
    o.fixedHostNames = QStringList{host};
    o.subnetScans = true;
    o.interfaces = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("10.44.0.7"))}; };
    o.target = [host](const QString &probed) {
        if (probed == host || probed == QLatin1String("10.44.0.100"))
            return lan_discovery_io::ProbeTarget{host, 5000};
        return lan_discovery_io::ProbeTarget{};
    };
    lan_discovery_io::setOptions(o);
}

enum class Send { Get, Post, Put };

sh::Result run(Send how, const QUrl &url, const QByteArray &body) {
    switch (how) {
    case Send::Get:
        return QCoro::waitFor(sh::get(url));
    case Send::Put:
        return QCoro::waitFor(sh::put(url, body, api::jsonHeaders()));
    case Send::Post:
        break;
    }
    return QCoro::waitFor(sh::post(url, body, api::jsonHeaders()));
}

} // namespace

Q_DECLARE_METATYPE(Send)

class TestFailover : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { shd::setLimits({}); }

    void hedgeable_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hedgeable");
        const QByteArray withId = orderBody(QStringLiteral("3-1-1"));
        QTest::newRow("GET") << QByteArray("GET") << "https://n.example/mesas" << QByteArray() << true;
        QTest::newRow("table orders")
            << QByteArray("POST") << "https://n.example/pedidos_mesa" << QByteArray("{}") << true;
        QTest::newRow("login") << QByteArray("POST") << "https://c.example/api/initses.php"
                               << QByteArray("{}") << true;
        QTest::newRow("order with its request id")
            << QByteArray("POST") << "https://n.example/realizar_pedido" << withId << true;
        QTest::newRow("order without a request id")
            << QByteArray("POST") << "https://n.example/realizar_pedido" << orderBody(QString()) << false;
        QTest::newRow("order with a blank request id")
            << QByteArray("POST") << "https://n.example/realizar_pedido"
            << QByteArray("{\"request_id\":\" \"}") << false;
        QTest::newRow("claim") << QByteArray("POST") << "https://n.example/print_jobs/4/claim" << QByteArray()
                               << false;
        QTest::newRow("claim naming a request id")
            << QByteArray("POST") << "https://n.example/print_jobs/4/claim" << withId << false;
        QTest::newRow("done") << QByteArray("POST") << "https://n.example/print_jobs/4/done" << QByteArray()
                              << false;
        QTest::newRow("close an account")
            << QByteArray("POST") << "https://n.example/cerrar_cuenta" << QByteArray("{}") << false;
        QTest::newRow("bill") << QByteArray("POST") << "https://n.example/generar_ticket_caja"
                              << QByteArray("{}") << false;
        QTest::newRow("PUT") << QByteArray("PUT") << "https://n.example/platos/1" << QByteArray("{}")
                             << false;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "https://n.example/platos/1" << QByteArray()
                                << false;
    }
    void hedgeable() {
        TestEnv env;
        TestEnv::exampleBases();
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(QByteArray, body);
        QFETCH(bool, hedgeable);
        QCOMPARE(shd::isHedgeable(method, QUrl(url), body), hedgeable);
    }

    // The cloud was answering (it is the remembered server) and goes silent: a read, a read-only
    // POST and an order reach the local server long before the cloud's attempt could time out,
    // the cloud is asked once, and the local server is remembered. The order is stored once,
    // also when the cloud applies its copy late.
    void silentCloudRepeatableRequests_data() {
        QTest::addColumn<Send>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cloudAppliesAfterMs"); // 0: the cloud never answers at all
        QTest::newRow("GET /mesas") << Send::Get << "/mesas" << QByteArray() << 0;
        QTest::newRow("read-only POST /pedidos_mesa")
            << Send::Post << "/pedidos_mesa" << json({{QStringLiteral("mesa"), QStringLiteral("Mesa 1")}})
            << 0;
        QTest::newRow("order, cloud silent")
            << Send::Post << "/realizar_pedido" << orderBody(QStringLiteral("3-17-1")) << 0;
        QTest::newRow("order, cloud applies it late")
            << Send::Post << "/realizar_pedido" << orderBody(QStringLiteral("3-17-2")) << 600;
    }
    void silentCloudRepeatableRequests() {
        QFETCH(Send, how);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, cloudAppliesAfterMs);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("mesero"));
        hedgeLimits();
        cloudGoesSilent(server, cloudAppliesAfterMs ? lateApply(cloudAppliesAfterMs) : blackHole());

        QElapsedTimer clock;
        clock.start();
        const sh::Result r = run(how, server.url(DevServer::Business, path), body);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(r.ok, qPrintable(r.error + QString::number(r.status())));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        // Not a speed figure: without the parallel attempt nothing could answer before the cloud's
        // attempt had timed out.
        QVERIFY2(elapsed < qint64(kAttemptTimeout.count()) / 2, qPrintable(QString::number(elapsed)));
        QCOMPARE(server.requests(DevServer::Business, path).size(), 1);
        QCOMPARE(server.requests(DevServer::Local, path).size(), 1);
        const auto local = server.requests(DevServer::Local, path).first();
        QVERIFY2(local.atMs - server.requests(DevServer::Business, path).first().atMs >=
                     kHedgeDelay.count() - 20,
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(local.atMs)
                                .arg(server.requests(DevServer::Business, path).first().atMs)));
        QCOMPARE(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)),
                 server.baseUrl(DevServer::Local).toString());

        if (path == QLatin1String("/realizar_pedido")) {
            QTest::qWait(cloudAppliesAfterMs + 200);
            QCOMPARE(server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Jugo de lulo")), 3);
        }
    }

    // Writes that may not be repeated never run in parallel: with the cloud silent they wait for
    // it alone and reach no other server; an order without its request id keeps the one-by-one
    // order (both cloud attempts before the local server).
    void silentCloudOtherWrites_data() {
        QTest::addColumn<Send>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cloudAttempts");
        QTest::addColumn<int>("localAttempts");
        QTest::newRow("claim") << Send::Post << "/print_jobs/1/claim" << QByteArray() << 1 << 0;
        QTest::newRow("done") << Send::Post << "/print_jobs/1/done" << QByteArray() << 1 << 0;
        QTest::newRow("bill") << Send::Post << "/generar_ticket_caja"
                              << json({{QStringLiteral("mesa"), QStringLiteral("Mesa 1")}}) << 1 << 0;
        QTest::newRow("close an account")
            << Send::Post << "/cerrar_cuenta" << json({{QStringLiteral("mesa"), QStringLiteral("Mesa 1")}})
            << 1 << 0;
        QTest::newRow("order without a request id")
            << Send::Post << "/realizar_pedido" << orderBody(QString()) << 2 << 1;
        QTest::newRow("PUT") << Send::Put << "/analytics/ia_config" << QByteArray("{}") << 2 << 1;
    }
    void silentCloudOtherWrites() {
        QFETCH(Send, how);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, cloudAttempts);
        QFETCH(int, localAttempts);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        shd::Limits l;
        l.attemptTimeout = 600ms; // several hedge delays
        l.retryPause = 20ms;
        l.hedgeDelay = 100ms;
        shd::setLimits(l);
        cloudGoesSilent(server, blackHole());
        const sh::Result r = run(how, server.url(DevServer::Business, path), body);
        QVERIFY2(int(server.requests(DevServer::Business, path).size()) == cloudAttempts,
                 qPrintable(r.error));
        QCOMPARE(int(server.requests(DevServer::Local, path).size()), localAttempts);
        if (localAttempts > 0) {
            const auto cloud = server.requests(DevServer::Business, path);
            QVERIFY(server.requests(DevServer::Local, path).first().atMs >= cloud.last().atMs + 500);
        }
    }

    // The realtime client on the cloud: the cloud's socket goes mute and its HTTP silent; as soon
    // as a request is answered by the local server, the client moves there and hears the next
    // event, long before its dead-connection limit.
    void realtimeFollowsTheAnsweringServer() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        hedgeLimits();
        store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                          server.baseUrl(DevServer::Business).toString());
        QList<QJsonObject> heard;
        OrvaneRealtimeClient client(server.baseUrl(DevServer::Business),
                                    [&heard](const QJsonObject &e) { heard << e; });
        client.connect();
        QTRY_VERIFY(client.isOpen());
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/ws/events")).size(), 1);
        QCOMPARE(client.deadAfter(), 45000ms);

        server.setMuted(DevServer::Business, true);
        server.setFault(DevServer::Business, QStringLiteral("*"), blackHole());
        const qint64 missed = server.emitEvent(QStringLiteral("orders.updated"));
        QVERIFY(QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas")))).ok);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(DevServer::Local, QStringLiteral("/ws/events")).size(), 1,
                                  5000);
        QTRY_VERIFY(client.isOpen());
        // Resumed from where the cloud's socket left off: the event held on the mute socket comes
        // from the local server.
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 5000);
        QCOMPARE(heard.first().value(QStringLiteral("id")).toInteger(), missed);
        server.emitEvent(QStringLiteral("print_jobs.updated"));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 5000);
        QCOMPARE(client.reconnectAttempts(), 0);

        // Answers from the same server again change nothing.
        QVERIFY(QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas")))).ok);
        QTest::qWait(100);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/ws/events")).size(), 1);

        // LAN mode off: back to the business service at once.
        server.clearFaults();
        sh::saveLocalApiSettings(server.baseUrl(DevServer::Local).toString(), false);
        server.setMuted(DevServer::Business, false);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(DevServer::Business, QStringLiteral("/ws/events")).size(),
                                  2, 5000);
        QTRY_VERIFY(client.isOpen());
        client.dispose();
    }

    // A move while the socket to the silent cloud is still opening does not wait for that
    // attempt's time-out.
    void realtimeMovesWhileOpening() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QTcpServer silent; // accepts and never completes a handshake
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                          QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        OrvaneRealtimeClient client(server.baseUrl(DevServer::Business), [](const QJsonObject &) {});
        client.setConnectTimeout(20000ms);
        client.connect();
        QVERIFY(client.isConnecting());
        QTRY_VERIFY(silent.hasPendingConnections());
        store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                          server.baseUrl(DevServer::Local).toString());
        QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), 5000);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/ws/events")).size(), 1);
        QVERIFY(!client.isConnecting());
        client.dispose();
        // The overtaken attempt ends when its connection does.
        delete silent.nextPendingConnection();
        silent.close();
        QTest::qWait(100);
    }

    // With the account service down and the scan throttle long passed, an account write goes to
    // the account service alone and fails: not to the local server that answered last, not to a
    // host a scan would find. Nothing is scanned.
    void accountWritesReachNoOtherHost_data() {
        QTest::addColumn<Send>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("password change")
            << Send::Post << QString::fromLatin1(api::kCambiarPassword)
            << json({{QStringLiteral("password_actual"), QStringLiteral("admin123")},
                     {QStringLiteral("password_nueva"), QStringLiteral("nueva-clave-9")}});
        QTest::newRow("staff account")
            << Send::Post << "/registrar_mesero.php"
            << json({{QStringLiteral("password"), QStringLiteral("clave-mesero")}});
        QTest::newRow("accounting keys")
            << Send::Put << "/siigo.php?action=config"
            << json({{QStringLiteral("access_key"), QStringLiteral("clave-siigo")}});
        QTest::newRow("sign-up") << Send::Post << "/register.php"
                                 << json({{QStringLiteral("password"), QStringLiteral("clave-registro")}});
    }
    void accountWritesReachNoOtherHost() {
        QFETCH(Send, how);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        TestEnv env;
        TestEnv::shortRetries();
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        DevServer stranger(DevServer::localOnly(strangerAddress()));
        QVERIFY(stranger.start());
        discoveryFinding(stranger);
        server.setDown(DevServer::Account, true);
        store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                          server.baseUrl(DevServer::Local).toString());
        store().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun), 0);

        QUrl url = server.baseUrl(DevServer::Account);
        const QUrl relative(path);
        url.setPath(relative.path());
        url.setQuery(relative.query());
        const sh::Result r = run(how, url, body);
        QVERIFY(!r.ok);
        QTest::qWait(50);
        QCOMPARE(server.requests(DevServer::Local, relative.path()).size(), 0);
        QCOMPARE(server.requests(DevServer::Business, relative.path()).size(), 0);
        QCOMPARE(stranger.requests().size(), 0);
        // The next one, too, now that a first one has failed.
        (void)run(how, url, body);
        QCOMPARE(stranger.requests().size(), 0);
        QCOMPARE(server.requests(DevServer::Local, relative.path()).size(), 0);
    }

    // Both services on one host, the account service under its own path: its writes still stay
    // with it, and the business paths still have their local substitutes.
    void sharedHostKeepsAccountWritesHome_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("candidates");
        QTest::newRow("password change") << "https://api.example.com/cuentas/cambiar_password.php" << 1;
        QTest::newRow("login") << "https://api.example.com/cuentas/initses.php" << 3;
        QTest::newRow("business tables") << "https://api.example.com/mesas" << 3;
    }
    void sharedHostKeepsAccountWritesHome() {
        QFETCH(QString, address);
        QFETCH(int, candidates);
        TestEnv env;
        InstallationSettings s = TestEnv::installationFor(nullptr);
        s.accountBase = QUrl(QStringLiteral("https://api.example.com/cuentas"));
        s.businessBase = QUrl(QStringLiteral("https://api.example.com"));
        s.localHostName = QStringLiteral("orvane-server.local");
        InstallationSettings::setCurrent(s);
        const QList<QUrl> list = shd::candidateUris(QUrl(address));
        QCOMPARE(int(list.size()), candidates);
        QCOMPARE(list.first(), QUrl(address));
        for (const QUrl &u : list.mid(1))
            QVERIFY2(u.host().startsWith(QLatin1String("orvane-server")), qPrintable(u.toString()));
    }

    // A host that only a scan found gets nothing: not from a failing request, not after the
    // administrator's search found it. Once saved as the local server it is used.
    void scannedHostGetsNothingUntilChosen() {
        TestEnv env;
        TestEnv::shortRetries();
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        DevServer stranger(DevServer::localOnly(strangerAddress()));
        QVERIFY(stranger.start());
        stranger.data().mesas = QStringList{QStringLiteral("Mesa LAN")};
        store().setString(QStringLiteral("session_token"),
                          stranger.createSession(server.data().account(QStringLiteral("admin"))->id));
        discoveryFinding(stranger);
        server.setDown(DevServer::Business, true);
        server.setDown(DevServer::Local, true);
        store().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun), 0);
        const QUrl mesas = server.url(DevServer::Business, QStringLiteral("/mesas"));

        QVERIFY(!QCoro::waitFor(sh::get(mesas)).ok);
        QCOMPARE(stranger.requests().size(), 0);

        const QStringList found = QCoro::waitFor(sh::discoverAvailableLocalApiBaseUrls());
        const QString base = stranger.baseUrl(DevServer::Local).toString();
        QCOMPARE(found, QStringList{base});
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
        stranger.clearLog();
        QVERIFY(!QCoro::waitFor(sh::get(mesas)).ok);
        QCOMPARE(stranger.requests().size(), 0);

        sh::saveLocalApiSettings(found.first(), true);
        const sh::Result r = QCoro::waitFor(sh::get(mesas));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.body(), QByteArray("[\"Mesa LAN\"]"));
        QCOMPARE(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)), base);
    }
};

QTEST_GUILESS_MAIN(TestFailover)
#include "test_failover.moc"
