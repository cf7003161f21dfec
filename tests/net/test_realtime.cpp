#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
// A websocket server of the test's own on loopback, to send the client any frame at all.
struct FrameServer {
    QWebSocketServer server{QStringLiteral("prueba"), QWebSocketServer::NonSecureMode};
    // Guarded pointers, because a socket may be deleted while a test still looks at it; its entry
    // then reads as null.
    QList<QPointer<QWebSocket>> peers;
    QList<QUrl> requested;

    FrameServer() {
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (server.hasPendingConnections()) {
                QWebSocket *ws = server.nextPendingConnection();
                ws->setParent(&server); // not owned by the server otherwise
                requested << ws->requestUrl();
                peers << ws;
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    // Null both before the first connection and after the latest socket has been deleted, so tests
    // wait for it before use.
    QWebSocket *last() const { return peers.isEmpty() ? nullptr : peers.last().data(); }
};

// Completes the websocket handshake, then reads what the client sends and never answers again,
// without closing: the far end of a connection that went half-open when the internet dropped.
struct SilentServer {
    QTcpServer tcp;
    struct Peer {
        QPointer<QTcpSocket> socket;
        QByteArray received; // after the handshake
        bool upgraded = false;
    };
    std::vector<std::unique_ptr<Peer>> peers;

    SilentServer() {
        QVERIFY(tcp.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
            while (QTcpSocket *s = tcp.nextPendingConnection()) {
                auto peer = std::make_unique<Peer>();
                peer->socket = s;
                Peer *p = peer.get();
                peers.push_back(std::move(peer));
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, p] { onData(s, p); });
            }
        });
    }
    static void onData(QTcpSocket *s, Peer *p) {
        p->received += s->readAll();
        if (p->upgraded)
            return;
        const qsizetype end = p->received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray key;
        for (const QByteArray &line : p->received.left(end).split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(18).trimmed();
        const QByteArray accept =
            QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                     QCryptographicHash::Sha1)
                .toBase64();
        s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " +
                 accept + "\r\n\r\n");
        p->received.remove(0, end + 4);
        p->upgraded = true;
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(tcp.serverPort())); }
};

qint64 idOf(const QJsonObject &event) {
    return event.value(QStringLiteral("id")).toInteger();
}
} // namespace

class TestRealtime : public QObject {
    Q_OBJECT
private slots:
    void eventsUri_data();
    void eventsUri();
    void noTokenStaysIdle();
    void highestIdKeptAndBadFramesDropped();
    void reconnectPausesDoubleUpToThirtyTwo();
    void disposeWhileOpeningClosesTheNewSocket();
    void deletedWhileOpeningClosesTheNewSocket();
    void handshakeThatNeverCompletesTimesOut();
    void droppedConnectionReplaysFromLastId();
    void closedInTheSameInstantAsTheHandshakeReconnects();
    void silentServerIsGivenUp();
    void answeringServerStaysConnected();
    void muteServerReplaysEachEventOnce_data();
    void muteServerReplaysEachEventOnce();
    void quietSocketIsToldOncePerSilence();
};

void TestRealtime::eventsUri_data() {
    QTest::addColumn<bool>("localEnabled");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("business");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("expected");
    QTest::newRow("local server remembered")
        << true << "http://192.168.1.20:5000"
        << "https://negocio.example"
        << "abc"
        << "ws://192.168.1.20:5000/ws/events?session_token=abc&last_id=0";
    QTest::newRow("local disabled: business over wss")
        << false << "http://192.168.1.20:5000"
        << "https://negocio.example"
        << "abc"
        << "wss://negocio.example/ws/events?session_token=abc&last_id=0";
    QTest::newRow("local enabled, nothing remembered")
        << true << ""
        << "https://negocio.example:8443/api"
        << "abc"
        << "wss://negocio.example:8443/ws/events?session_token=abc&last_id=0";
    QTest::newRow("blank remembered") << true << "   "
                                      << "http://127.0.0.2:8080"
                                      << "abc"
                                      << "ws://127.0.0.2:8080/ws/events?session_token=abc&last_id=0";
    QTest::newRow("token encoded")
        << false << ""
        << "https://negocio.example"
        << "a+b/c=d&e f"
        << "wss://negocio.example/ws/events?session_token=a%2Bb%2Fc%3Dd%26e%20f&last_id=0";
}

void TestRealtime::eventsUri() {
    QFETCH(bool, localEnabled);
    QFETCH(QString, remembered);
    QFETCH(QString, business);
    QFETCH(QString, token);
    QFETCH(QString, expected);
    TestEnv env;
    auto &store = SettingsStore::instance();
    store.setBool(QLatin1String(secure_http::kLocalApiEnabled), localEnabled);
    if (!remembered.isNull())
        store.setString(QLatin1String(secure_http::kActiveApiBaseUrl), remembered);
    OrvaneRealtimeClient client(QUrl(business), {});
    // Compared fully encoded, since the default text form of a QUrl may show some escapes decoded
    // and hide a difference.
    QCOMPARE(client.eventsUri(token).toString(QUrl::FullyEncoded), expected);
}

void TestRealtime::noTokenStaysIdle() {
    TestEnv env;
    FrameServer server;
    QSignalSpy accepted(&server.server, &QWebSocketServer::newConnection);
    OrvaneRealtimeClient client(server.base(), {});
    QSignalSpy reconnects(&client, &OrvaneRealtimeClient::reconnectScheduled);
    // Without a token connect() returns at once and plans no retry, so the caller has to call it
    // again after signing in.
    client.connect();
    QVERIFY(!client.isConnecting());
    QVERIFY(!client.reconnectPending());
    QCOMPARE(reconnects.size(), 0);

    // With a token the same client connects: the idle state was only for want of one.
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    client.connect();
    QVERIFY(client.isConnecting());
    QTRY_VERIFY(client.isOpen());
    QTRY_COMPARE(accepted.size(), 1);
}

void TestRealtime::highestIdKeptAndBadFramesDropped() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    FrameServer server;
    QList<QJsonObject> handled;
    OrvaneRealtimeClient client(server.base(), [&handled](const QJsonObject &e) { handled << e; });
    client.connect();
    QTRY_VERIFY(client.isOpen());
    QTRY_VERIFY(server.last());
    QWebSocket *peer = server.last();

    peer->sendTextMessage(QStringLiteral(R"({"id":7,"type":"orders.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":5,"type":"menu.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":"9","type":"tables.updated","mesa":"Barra"})"));
    // Dropped before the handler, whatever their ids say.
    peer->sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
    peer->sendTextMessage(QStringLiteral(R"({"type":"connected","id":3})"));
    peer->sendTextMessage(QStringLiteral(R"({"type":"auth.error"})"));
    // Not events at all.
    peer->sendBinaryMessage(QByteArray(R"({"id":50,"type":"orders.updated"})"));
    peer->sendTextMessage(QStringLiteral("no es json"));
    peer->sendTextMessage(QStringLiteral(R"([{"id":60,"type":"orders.updated"}])"));
    peer->sendTextMessage(QStringLiteral(R"("orders.updated")"));
    peer->sendTextMessage(QString());
    // Ids that are no integer leave the last id alone; the events still reach the handler.
    peer->sendTextMessage(QStringLiteral(R"({"id":1e300,"type":"sales.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":"99999999999999999999999","type":"sales.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":12.5,"type":"sales.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":"12abc","type":"sales.updated"})"));
    peer->sendTextMessage(QStringLiteral(R"({"id":{"n":12},"type":"sales.updated"})"));
    // No "type": an event of the empty type, handed on.
    peer->sendTextMessage(QStringLiteral(R"({"id":8})"));
    peer->sendTextMessage(QStringLiteral(R"({"type":"fin"})"));

    QTRY_VERIFY(!handled.isEmpty() &&
                handled.last().value(QStringLiteral("type")).toString() == QLatin1String("fin"));
    QStringList types;
    for (const QJsonObject &e : handled)
        types << e.value(QStringLiteral("type")).toString();
    QCOMPARE(types,
             (QStringList{"orders.updated", "menu.updated", "tables.updated", "sales.updated",
                          "sales.updated", "sales.updated", "sales.updated", "sales.updated", "", "fin"}));
    QCOMPARE(handled.at(2).value(QStringLiteral("mesa")).toString(), QStringLiteral("Barra"));
    QCOMPARE(client.lastEventId(), qint64(9));
    QVERIFY(client.isOpen()); // auth.error does not close the socket
}

void TestRealtime::reconnectPausesDoubleUpToThirtyTwo() {
    TestEnv env; // the business base points at a port where nothing listens
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    OrvaneRealtimeClient client(InstallationSettings::current().businessBase, {});
    // Scales the pauses from seconds to milliseconds; the doubling and the cap stay the same.
    client.setPauseUnit(1ms);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_VERIFY_WITH_TIMEOUT(scheduled.size() >= 8, 20000);
    client.dispose();
    // Counted after dispose(), so the check at the end covers what an attempt still in progress
    // might add.
    const int seen = scheduled.size();

    QList<int> attempts;
    QList<qint64> pauses;
    for (int i = 0; i < 8; ++i) {
        attempts << scheduled.at(i).at(0).toInt();
        pauses << scheduled.at(i).at(1).toLongLong();
    }
    // The attempt counter itself stops at 6, and the pause follows from it: 2^(6-1) = 32 units
    // from the sixth failure on.
    QCOMPARE(attempts, (QList<int>{1, 2, 3, 4, 5, 6, 6, 6}));
    QCOMPARE(pauses, (QList<qint64>{1, 2, 4, 8, 16, 32, 32, 32}));

    // Disposed: nothing pending, and an attempt still under way ends without scheduling another.
    QVERIFY(!client.reconnectPending());
    QTRY_VERIFY(!client.isConnecting());
    QCOMPARE(scheduled.size(), seen);
    QVERIFY(!client.reconnectPending());
}

void TestRealtime::disposeWhileOpeningClosesTheNewSocket() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    FrameServer server;
    QList<QJsonObject> handled;
    OrvaneRealtimeClient client(server.base(), [&handled](const QJsonObject &e) { handled << e; });
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    client.connect();
    QVERIFY(client.isConnecting());
    // Called before the event loop has run again, so the handshake cannot have finished and the
    // socket exists only as an attempt in progress.
    client.dispose();

    // The server sees the socket open and then closed by the client.
    QTRY_VERIFY(server.last());
    QPointer<QWebSocket> peer = server.last();
    // A null pointer counts as closed too: the server side may already have deleted the socket.
    QTRY_VERIFY(!peer || peer->state() == QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!client.isConnecting());
    QVERIFY(!client.isOpen());
    // The handshake may still complete on the wire, but a disposed client neither reports it as
    // opened nor treats the close as a failure to retry.
    QCOMPARE(opened.size(), 0);
    QCOMPARE(scheduled.size(), 0);
    QVERIFY(!client.reconnectPending());
    client.connect(); // disposed for good
    QVERIFY(!client.isConnecting());
}

void TestRealtime::deletedWhileOpeningClosesTheNewSocket() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    FrameServer server;
    int handled = 0;
    // The handler refers to a local that outlives the client, so a call made after the deletion
    // would be counted.
    auto *client = new OrvaneRealtimeClient(server.base(), [&handled](const QJsonObject &) { ++handled; });
    client->connect();
    delete client; // the owner went away while the handshake runs

    QTRY_VERIFY(server.last());
    QPointer<QWebSocket> peer = server.last();
    if (peer)
        peer->sendTextMessage(QStringLiteral(R"({"id":1,"type":"orders.updated"})"));
    QTRY_VERIFY(!peer || peer->state() == QAbstractSocket::UnconnectedState);
    QCOMPARE(handled, 0);
}

void TestRealtime::handshakeThatNeverCompletesTimesOut() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    // Accepts the connection and never answers the upgrade.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    OrvaneRealtimeClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())), {});
    client.setConnectTimeout(50ms);
    // With pauses of an hour the planned retry cannot start during the test, so exactly one
    // failure is recorded and reconnectPending() stays true.
    client.setPauseUnit(1h); // one attempt is enough here
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_COMPARE(scheduled.size(), 1);
    QVERIFY(!client.isConnecting());
    QVERIFY(!client.isOpen());
    QVERIFY(client.reconnectPending());
    QCOMPARE(scheduled.at(0).at(0).toInt(), 1);
}

void TestRealtime::droppedConnectionReplaysFromLastId() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    // With the local API off the client uses the business address, the one taken down below.
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);

    QList<qint64> ids;
    OrvaneRealtimeClient client(InstallationSettings::current().businessBase,
                                [&ids](const QJsonObject &e) { ids << idOf(e); });
    client.setPauseUnit(5ms);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    client.connect();
    QTRY_COMPARE(opened.size(), 1);
    QTRY_COMPARE(server.openSockets(), 1);

    server.emitEvent(QStringLiteral("orders.updated"));
    server.emitEvent(QStringLiteral("tables.updated"));
    QTRY_COMPARE(ids, (QList<qint64>{1, 2}));

    // The server drops the connection; what happens meanwhile must arrive after the reconnect.
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    // Closes the open socket and turns new ones away, so attempts keep failing until the server is
    // brought back.
    server.setDown(DevServer::Business, true);
    QTRY_VERIFY(scheduled.size() >= 1);
    // Events 3 and 4 arise while no client is connected. They can reach the handler only through
    // the replay after the reconnect.
    server.emitEvent(QStringLiteral("sales.updated"));
    server.emitEvent(QStringLiteral("print_jobs.updated"));
    server.setDown(DevServer::Business, false);
    QTRY_COMPARE(opened.size(), 2);
    QTRY_COMPARE(ids, (QList<qint64>{1, 2, 3, 4}));
    // A successful connection sets the counter back, so the next failure starts again with the
    // shortest pause.
    QCOMPARE(client.reconnectAttempts(), 0);

    server.emitEvent(QStringLiteral("menu.updated"));
    QTRY_COMPARE(ids, (QList<qint64>{1, 2, 3, 4, 5}));
    QCOMPARE(client.lastEventId(), qint64(5));

    // The reconnect asked for what came after event 2.
    QList<DevServer::Request> sockets;
    for (const DevServer::Request &r : server.requests())
        if (r.method == "WEBSOCKET")
            sockets << r;
    QVERIFY(sockets.size() >= 2);
    QCOMPARE(sockets.first().query.queryItemValue(QStringLiteral("last_id")), QStringLiteral("0"));
    // Events 1 and 2 had been handled, so the client asks for what follows 2 and receives 3 and 4
    // without seeing the earlier ones again.
    QCOMPARE(sockets.last().query.queryItemValue(QStringLiteral("last_id")), QStringLiteral("2"));
}

// The server closes the socket in the very instant it completes the handshake: the client must
// not keep the dead socket; it counts as a failed attempt and the next one gets through.
void TestRealtime::closedInTheSameInstantAsTheHandshakeReconnects() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    FrameServer server;
    // Connected after the FrameServer's own handler, and slots run in the order they were
    // connected, so peers already holds the new socket. Only the first connection is closed; the
    // second is left open.
    QObject::connect(&server.server, &QWebSocketServer::newConnection, &server.server, [&server] {
        if (server.peers.size() == 1)
            server.last()->close();
    });
    OrvaneRealtimeClient client(server.base(), {});
    client.setPauseUnit(5ms);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_COMPARE(scheduled.size(), 1);
    QCOMPARE(scheduled.at(0).at(0).toInt(), 1);
    QTRY_COMPARE(server.peers.size(), qsizetype(2));
    QTRY_VERIFY(client.isOpen());
    // The close counted as attempt 1, and the connection that held cleared it.
    QCOMPARE(client.reconnectAttempts(), 0);
}

// The cloud's socket goes silent without closing: the client pings, gives the connection up after
// the silence limit and opens a new one (a move to another server the access layer found
// answering comes at once: test_failover).
void TestRealtime::silentServerIsGivenUp() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    auto &store = SettingsStore::instance();
    SilentServer cloud;
    store.setString(QLatin1String(secure_http::kActiveApiBaseUrl), cloud.base().toString());

    OrvaneRealtimeClient client(InstallationSettings::current().businessBase, {});
    client.setPingInterval(50ms);
    client.setDeadAfter(400ms);
    client.setPauseUnit(10ms);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(cloud.peers.size(), size_t(1));

    // A ping: FIN + opcode 9, masked, no payload.
    QTRY_VERIFY(cloud.peers.front()->received.contains(QByteArray("\x89\x80", 2)));
    QTRY_COMPARE(scheduled.size(), 1);
    QCOMPARE(scheduled.at(0).at(0).toInt(), 1);
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(cloud.peers.size(), size_t(2));
    QCOMPARE(server.openSockets(), 0);
}

// Pongs and frames keep a connection alive well past the silence limit.
void TestRealtime::answeringServerStaysConnected() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("session_token"), QStringLiteral("t"));
    FrameServer server; // Qt answers every ping with a pong
    OrvaneRealtimeClient client(server.base(), {});
    client.setPingInterval(40ms);
    client.setDeadAfter(250ms);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    client.connect();
    QTRY_COMPARE(opened.size(), 1);
    // Four times the silence limit of 250 ms. Since no events are sent, it is the pongs that keep
    // resetting the silence clock.
    QTest::qWait(1000);
    QVERIFY(client.isOpen());
    QCOMPARE(scheduled.size(), 0);
    QCOMPARE(server.peers.size(), qsizetype(1));
}

void TestRealtime::muteServerReplaysEachEventOnce_data() {
    QTest::addColumn<int>("deadAfterMs");
    QTest::addColumn<bool>("givenUp");
    // Silent past the limit: the client drops the socket and the replay brings what was held.
    QTest::newRow("silent past the limit") << 300 << true;
    // The path clears first: the same socket delivers the held events and nothing is replayed.
    QTest::newRow("resumes in time") << 20000 << false;
}

// The server holds the socket open and says nothing, pings unanswered, while events go on. Every
// event must reach the handler exactly once, whether the client gives the socket up or the server
// comes back on it.
void TestRealtime::muteServerReplaysEachEventOnce() {
    QFETCH(int, deadAfterMs);
    QFETCH(bool, givenUp);
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);

    QList<qint64> ids;
    OrvaneRealtimeClient client(InstallationSettings::current().businessBase,
                                [&ids](const QJsonObject &e) { ids << idOf(e); });
    client.setPingInterval(40ms);
    client.setDeadAfter(std::chrono::milliseconds(deadAfterMs));
    client.setPauseUnit(10ms);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_COMPARE(opened.size(), 1);
    QTRY_COMPARE(server.openSockets(), 1);
    server.emitEvent(QStringLiteral("orders.updated"));
    QTRY_COMPARE(ids, (QList<qint64>{1}));

    // Applies to the socket that is already open: events 2 and 3 are issued but held back from it.
    server.setMuted(DevServer::Business, true);
    server.emitEvent(QStringLiteral("orders.updated"));
    server.emitEvent(QStringLiteral("tables.updated"));
    if (givenUp) {
        // The server is still muted here, yet a new socket opens and brings 2 and 3. They come
        // from the replay, since the client asked for what follows event 1.
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(scheduled.size(), 1);
        QTRY_COMPARE(ids, (QList<qint64>{1, 2, 3}));
    } else {
        // Far below the limit of 20000 ms, so the client must keep the socket and the held events
        // must not have arrived.
        QTest::qWait(300);
        QCOMPARE(ids, (QList<qint64>{1}));
    }
    // From here the held events can flow again. If the client gave the socket up, 2 and 3 were
    // already replayed and must not be handled a second time.
    server.setMuted(DevServer::Business, false);
    server.emitEvent(QStringLiteral("sales.updated"));
    QTRY_COMPARE(ids, (QList<qint64>{1, 2, 3, 4}));
    // One socket left means that the abandoned one is really closed and not merely ignored.
    QTRY_COMPARE(server.openSockets(), 1);
    QTest::qWait(200); // nothing more may come, from either socket
    QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4}));
    // Two openings when the socket was given up, one when it resumed; this shows that the two rows
    // took different paths to the same list of ids.
    QCOMPARE(opened.size(), givenUp ? 2 : 1);
    QVERIFY(client.isOpen());
}

// The server holds the socket open and stops answering: the client says so within a ping and the
// quiet limit, once however many pings go unanswered, and again only after a new silence. Neither
// the socket nor the reconnect series is touched.
void TestRealtime::quietSocketIsToldOncePerSilence() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);

    OrvaneRealtimeClient client(InstallationSettings::current().businessBase, {});
    constexpr auto kPing = 100ms;
    constexpr auto kQuiet = 300ms;
    client.setPingInterval(kPing);
    client.setQuietAfter(kQuiet);
    QSignalSpy opened(&client, &OrvaneRealtimeClient::opened);
    QSignalSpy quiet(&client, &OrvaneRealtimeClient::quiet);
    QSignalSpy scheduled(&client, &OrvaneRealtimeClient::reconnectScheduled);
    client.connect();
    QTRY_COMPARE(opened.size(), 1);
    // An answering server (its pongs) is never quiet, whatever the limit is against the pings.
    QTest::qWait(1000);
    QCOMPARE(quiet.size(), 0);

    for (int spell = 1; spell <= 2; ++spell) {
        QElapsedTimer clock;
        clock.start();
        server.setMuted(DevServer::Business, true);
        QTRY_COMPARE_WITH_TIMEOUT(quiet.size(), spell, 5000);
        const qint64 tookMs = clock.elapsed();
        QVERIFY2(tookMs <= (kPing + kQuiet + 400ms).count(), qPrintable(QString::number(tookMs)));
        QTest::qWait(1000); // ten more pings unanswered
        QCOMPARE(quiet.size(), spell);
        server.setMuted(DevServer::Business, false);
        QTest::qWait(500); // heard again: the silence is over
        QCOMPARE(quiet.size(), spell);
    }
    QVERIFY(client.isOpen());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(scheduled.size(), 0);
}

QTEST_GUILESS_MAIN(TestRealtime)
#include "test_realtime.moc"
