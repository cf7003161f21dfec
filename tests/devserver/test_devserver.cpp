/*
 * Drives a running DevServer from the client's side, over HTTP, raw TCP and web sockets, and
 * checks both what comes back and what the server holds afterwards: its data, print jobs, events
 * and request log. HTTP tests go through exchange(), which blocks until the reply is finished and
 * returns a plain Answer, so each test reads as a straight sequence. That sequence matters,
 * because orders, decreases, faults and events change what later checks see. Faults are set by
 * service and path before the request they should hit. The test class has no fields, so each test
 * builds the server it needs for itself.
 */
#include "support/server_log.h"
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

// The development server on its own: what the client's tests rely on it to do.
namespace {

// Copied out of a finished reply, so it stays usable after the reply object is gone. When no HTTP
// answer arrived, as with a refused connection, status is 0 and only `error` tells what happened.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // A body that is not JSON, or is a list, gives an empty object. Lookups then yield default
    // values, so a wrong body ends as a failed comparison and not as a crash.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // An error body that is an object also reads as an empty list here, so a test that expects an
    // empty list has to check the status as well.
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

// Blocks the caller while an event loop keeps turning, which lets a server in the same thread work
// on the request. The manager comes from the caller, so one test can send its requests through a
// single manager.
Answer exchange(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url,
                const QByteArray &body = {}, const QString &token = {}) {
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // An empty token leaves the header out altogether instead of sending a bare "Bearer ". The 401
    // checks rely on this to make a request without a session.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Bounds the wait in milliseconds. A server that never answers makes Qt abort the reply, which
    // then finishes with an error, so the test fails on its comparison instead of hanging.
    req.setTransferTimeout(3000);
    // Takes the verb as bytes, so GET and POST share one path through this function; GET callers
    // leave the body empty.
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    // The caller of the manager has to dispose of the reply. This comes after the last read, and
    // the deletion itself waits for the event loop.
    reply->deleteLater();
    return a;
}

QByteArray obj(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sets the status alone and leaves the other fields at their defaults, so a test states only what
// differs.
DevServer::Fault faultOf(int status = 0) {
    DevServer::Fault f;
    f.status = status;
    return f;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in turn. A slot whose name
// ends in _data is not a test itself: it fills the table for the slot of the same name, which then
// runs once per row.
class TestDevServer : public QObject {
    Q_OBJECT
private slots:
    // Puts the account service and the local server through the same login, session check and
    // restaurant lookup. The token comes from the service under test in that pass, so each one has
    // to honour the sessions it hands out.
    void accountPaths() {
        TestEnv env;
        DevServer &server = env.startServer();
        QNetworkAccessManager nam;
        for (DevServer::Service svc : {DevServer::Account, DevServer::Local}) {
            const QUrl login = server.url(svc, QStringLiteral("/initses.php"));
            Answer a = exchange(nam, "POST", login, obj({{"username", "admin"}, {"password", "admin123"}}));
            QCOMPARE(a.status, 200);
            QCOMPARE(a.json().value("status").toString(), QStringLiteral("ok"));
            const QString token = a.json().value("session_token").toString();
            QVERIFY(!token.isEmpty());
            QCOMPARE(a.json().value("rol_id").toInt(), 1);
            // Refused logins are told apart by the status word in the body: an unknown user gives
            // "no_existe", a known user with a wrong password gives "error".
            QCOMPARE(exchange(nam, "POST", login, obj({{"username", "nadie"}, {"password", "x"}}))
                         .json()
                         .value("status")
                         .toString(),
                     QStringLiteral("no_existe"));
            QCOMPARE(exchange(nam, "POST", login, obj({{"username", "admin"}, {"password", "mala"}}))
                         .json()
                         .value("status")
                         .toString(),
                     QStringLiteral("error"));

            const QUrl check = server.url(svc, QStringLiteral("/verificar_sesion.php"));
            a = exchange(nam, "POST", check, obj({{"session_token", token}}));
            QCOMPARE(a.json().value("status").toString(), QStringLiteral("ok"));
            QVERIFY(a.json().value("usuario_id").toInt() > 0);
            // A token that was never issued is answered with the same word a client would read as
            // a session that has run out.
            QCOMPARE(exchange(nam, "POST", check, obj({{"session_token", "otro"}}))
                         .json()
                         .value("status")
                         .toString(),
                     QStringLiteral("expirada"));

            const QUrl info = server.url(svc, QStringLiteral("/restaurante_info.php"));
            // The same address is asked without and then with the token, so the session is the
            // only difference between 401 and 200.
            QCOMPARE(exchange(nam, "GET", info).status, 401);
            a = exchange(nam, "GET", info, {}, token);
            QCOMPARE(a.status, 200);
            QVERIFY(!a.json().value("nombre").toString().isEmpty());
        }
        // The business service does not serve account paths.
        QCOMPARE(exchange(nam, "POST", server.url(DevServer::Business, QStringLiteral("/initses.php")), "{}")
                     .status,
                 404);
    }

    // Covers separate ways for a body to be unusable: text that does not parse, valid JSON that is
    // not an object, an object without the password, and no body at all. The values in a row must
    // follow the order of the columns.
    void malformedJsonIs400_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("login, not JSON") << "/initses.php" << QByteArray("{username:");
        QTest::newRow("login, a list") << "/initses.php" << QByteArray("[1,2]");
        QTest::newRow("login, field missing") << "/initses.php" << QByteArray("{\"username\":\"admin\"}");
        QTest::newRow("check, empty") << "/verificar_sesion.php" << QByteArray();
    }
    void malformedJsonIs400() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        TestEnv env;
        DevServer &server = env.startServer();
        QNetworkAccessManager nam;
        const Answer a = exchange(nam, "POST", server.url(DevServer::Account, path), body);
        QCOMPARE(a.status, 400);
        // The default of true matters: if "ok" were missing, toBool(true) would give true and the
        // comparison would fail, so the field has to be present and false.
        QCOMPARE(a.json().value("ok").toBool(true), false);
        QVERIFY(!a.json().value("error").toString().isEmpty());
    }

    // Orders are taken once per request_id; a decrease takes one unit; the table's order lists it.
    void ordersHaveState() {
        // One order for two units is followed from taking it to its last unit, so each step below
        // depends on the counts left by the one before.
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("mesero"));
        QNetworkAccessManager nam;
        const QJsonObject item{{"nombre", "Jugo de lulo"}, {"precio", 7000.0}, {"cantidad", 2}};
        // The body is built once and sent twice unchanged. The repeated request_id is what marks
        // the second sending as the same order.
        const QByteArray order = obj({{"request_id", "r-1"},
                                      {"titular", "Ana"},
                                      {"mesa", "Mesa 3"},
                                      {"comentario", ""},
                                      {"items", QJsonArray{item}}});
        // Taken before the order so that the check below counts only the jobs this order adds,
        // whatever the list already held.
        const int jobsBefore = int(server.data().printJobs.size());
        QCOMPARE(
            exchange(nam, "POST", server.url(DevServer::Business, "/realizar_pedido"), order, token).status,
            200);
        // The repeat goes through the other service and still counts as known, so both must share
        // the record of request ids. It is answered 200, yet the table keeps 2 units, not 4, and
        // only one print job is added.
        const Answer again =
            exchange(nam, "POST", server.url(DevServer::Local, "/realizar_pedido"), order, token);
        QCOMPARE(again.status, 200);
        QCOMPARE(server.data().unidades("Mesa 3", "Jugo de lulo"), 2);
        QCOMPARE(int(server.data().printJobs.size()), jobsBefore + 1);
        // The kitchen's comanda carries the whole print payload of the order.
        const QJsonObject job = server.data().printJobs.last().toObject();
        QCOMPARE(job.value("destino").toString(), QStringLiteral("cocina"));
        const QJsonObject payload = job.value("payload").toObject();
        QCOMPARE(payload.value("tipo").toString(), QStringLiteral("comanda"));
        QCOMPARE(payload.value("mesa").toString(), QStringLiteral("Mesa 3"));
        QCOMPARE(payload.value("titular").toString(), QStringLiteral("Ana"));
        // fromString() gives an invalid date when the text does not match the pattern, so this
        // checks the format without knowing the time.
        QVERIFY(QDateTime::fromString(payload.value("fecha").toString(), "yyyy-MM-dd HH:mm:ss").isValid());
        QVERIFY(!payload.value("mesero").toString().isEmpty());
        // The order was sent with an empty comment, so only the presence of the key can be
        // checked.
        QVERIFY(payload.contains("comentario"));
        const QJsonObject comandaItem = payload.value("items").toArray().first().toObject();
        QCOMPARE(comandaItem.value("nombre").toString(), QStringLiteral("Jugo de lulo"));
        // The item was sent without a category, so the server must have added it to the payload
        // itself.
        QCOMPARE(comandaItem.value("categoria").toString(), QStringLiteral("Bebidas"));

        Answer lines = exchange(nam, "POST", server.url(DevServer::Business, "/pedidos_mesa"),
                                obj({{"mesa", "Mesa 3"}}), token);
        // Also guards the first() below: a failed QCOMPARE leaves the test function, so an empty
        // list is never read.
        QCOMPARE(lines.array().size(), 1);
        const QJsonObject line = lines.array().first().toObject();
        QCOMPARE(line.value("plato").toString(), QStringLiteral("Jugo de lulo"));
        QCOMPARE(line.value("cantidad").toInt(), 2);
        // The line total is price times quantity: 7000 x 2 = 14000.
        QCOMPARE(line.value("total_precio").toDouble(), 14000.0);
        QCOMPARE(line.value("titulares").toString(), QStringLiteral("Ana"));

        // Carries no quantity, since a decrease is always one unit. Sent three times, it takes the
        // table from 2 to 1, then to 0, and then finds nothing left and gets 404.
        const QByteArray dec = obj({{"mesa", "Mesa 3"}, {"nombre", "Jugo de lulo"}});
        QCOMPARE(
            exchange(nam, "POST", server.url(DevServer::Business, "/disminuir_pedido"), dec, token).status,
            200);
        QCOMPARE(server.data().unidades("Mesa 3", "Jugo de lulo"), 1);
        QCOMPARE(
            exchange(nam, "POST", server.url(DevServer::Business, "/disminuir_pedido"), dec, token).status,
            200);
        QCOMPARE(
            exchange(nam, "POST", server.url(DevServer::Business, "/disminuir_pedido"), dec, token).status,
            404);
        lines = exchange(nam, "POST", server.url(DevServer::Business, "/pedidos_mesa"),
                         obj({{"mesa", "Mesa 3"}}), token);
        // Tells a table with no orders, which is a normal answer with an empty list, from an error
        // whose body would also read as empty.
        QCOMPARE(lines.status, 200);
        QVERIFY(lines.array().isEmpty());

        // Unusable orders.
        const QUrl take = server.url(DevServer::Business, "/realizar_pedido");
        // This body holds the request_id already accepted above. Without a session it is still
        // refused, so being a known repeat does not get an order past the session check.
        QCOMPARE(exchange(nam, "POST", take, order).status, 401);
        // Each unusable order below has a request_id of its own, so none can be answered as a
        // repeat. An unknown table gives 404; an order with no items, or with a quantity that is a
        // word, gives 400.
        QCOMPARE(exchange(nam, "POST", take,
                          obj({{"request_id", "r-2"}, {"mesa", "Mesa 99"}, {"items", QJsonArray{item}}}),
                          token)
                     .status,
                 404);
        QCOMPARE(exchange(nam, "POST", take,
                          obj({{"request_id", "r-3"}, {"mesa", "Mesa 3"}, {"items", QJsonArray{}}}), token)
                     .status,
                 400);
        QCOMPARE(exchange(nam, "POST", take,
                          obj({{"request_id", "r-4"},
                               {"mesa", "Mesa 3"},
                               {"items", QJsonArray{QJsonObject{{"nombre", "x"}, {"cantidad", "dos"}}}}}),
                          token)
                     .status,
                 400);
    }

    // The event socket on the business service, the local server and a lone scanned server.
    void websocket() {
        // The same subscription is made three times with a last_id, to check that each server
        // first replays what the client missed and then goes on with live events.
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        // Derived from the server's own local address, so the two servers stay on neighbouring
        // loopback addresses without sharing one.
        QHostAddress lone(server.options().localAddress.toIPv4Address() + 6); // 127.x.y.9
        DevServer scanned(DevServer::localOnly(lone));
        QVERIFY(scanned.start());
        // Sessions belong to one server, so the second server needs a token of its own.
        const QString scannedToken = scanned.createSession(1);
        // The id returned here serves as last_id for every case. The scanned server gets two
        // events as well, so that its list also reaches past this id.
        const qint64 first = server.emitEvent(QStringLiteral("tables.updated"));
        server.emitEvent(QStringLiteral("orders.updated"));
        scanned.emitEvent(QStringLiteral("tables.updated"));
        scanned.emitEvent(QStringLiteral("menu.updated"));

        // Points at servers owned by the enclosing test, which outlive the loop.
        struct Case {
            DevServer *s;
            DevServer::Service svc;
            QString token;
        };
        for (const Case &c :
             {Case{&server, DevServer::Business, token}, Case{&server, DevServer::Local, token},
              Case{&scanned, DevServer::Local, scannedToken}}) {
            QUrl url = c.s->baseUrl(c.svc);
            url.setScheme(QStringLiteral("ws"));
            url.setPath(QStringLiteral("/ws/events"));
            url.setQuery(QStringLiteral("session_token=%1&last_id=%2").arg(c.token).arg(first));
            QWebSocket ws;
            // The spy is attached before open(), so the first message cannot slip by unrecorded.
            QSignalSpy messages(&ws, &QWebSocket::textMessageReceived);
            ws.open(url);
            // "connected", then every event after `first`, oldest first, then live ones.
            const int replayed = int(c.s->events().size()) - int(first);
            // Ids are taken to count up from 1 without gaps, so the list size minus last_id is the
            // number of missed events. If `first` is 1, the business pass expects 1 replayed
            // event; the local pass expects 2, because the pass before it added one to the same
            // server.
            QTRY_COMPARE(messages.size(), 1 + replayed);
            QCOMPARE(QJsonDocument::fromJson(messages.at(0).at(0).toString().toUtf8())
                         .object()
                         .value("type")
                         .toString(),
                     QStringLiteral("connected"));
            // Message 0 is the greeting, so replayed event i sits at index i and must have the id
            // first + i. That checks order and gaps together.
            for (int i = 1; i <= replayed; ++i)
                QCOMPARE(QJsonDocument::fromJson(messages.at(i).at(0).toString().toUtf8())
                             .object()
                             .value("id")
                             .toInteger(),
                         first + i);
            // Sent only after the replay has been checked in full, so the one further message can
            // only be the live event.
            c.s->emitEvent(QStringLiteral("print_jobs.updated"));
            QTRY_COMPARE(messages.size(), 2 + replayed);

            // With an unknown token the socket still opens far enough to deliver a message, and
            // that message is the refusal. A client therefore has to read it from the text and not
            // from a failed connection.
            url.setQuery(QStringLiteral("session_token=desconocido&last_id=0"));
            QWebSocket bad;
            QSignalSpy badMessages(&bad, &QWebSocket::textMessageReceived);
            bad.open(url);
            QTRY_COMPARE(badMessages.size(), 1);
            QCOMPARE(badMessages.first().first().toString(), QStringLiteral("{\"type\":\"auth.error\"}"));
        }
    }

    void statusFaultsAndTimes() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        QNetworkAccessManager nam;
        const QUrl mesas = server.url(DevServer::Business, "/mesas");
        DevServer::Fault f = faultOf(503);
        f.body = "{\"ocupado\":true}";
        // The fault covers two requests. The first call below checks its status, the second its
        // body, and the third is back to the normal 200.
        f.times = 2;
        server.setFault(DevServer::Business, "/mesas", f);
        QCOMPARE(exchange(nam, "GET", mesas, {}, token).status, 503);
        QCOMPARE(exchange(nam, "GET", mesas, {}, token).body, QByteArray("{\"ocupado\":true}"));
        QCOMPARE(exchange(nam, "GET", mesas, {}, token).status, 200);

        // Per method: a POST fault leaves GET alone; a wildcard reaches every path of the server.
        DevServer::Fault post = faultOf(500);
        // Limits the fault to one verb, so the wildcard set next leaves the GET on /mesas
        // untouched.
        post.method = "POST";
        server.setFault(DevServer::Business, "*", post);
        QCOMPARE(exchange(nam, "GET", mesas, {}, token).status, 200);
        QCOMPARE(exchange(nam, "POST", server.url(DevServer::Business, "/pedidos_mesa"),
                          "{\"mesa\":\"Mesa 1\"}", token)
                     .status,
                 500);
        // The same POST is sent before and after this call, so the change from 500 to 200 shows
        // that the fault caused the error.
        server.clearFaults();
        QCOMPARE(exchange(nam, "POST", server.url(DevServer::Business, "/pedidos_mesa"),
                          "{\"mesa\":\"Mesa 1\"}", token)
                     .status,
                 200);
        // Sent without a token: an unknown path is answered 404 and not 401.
        QCOMPARE(exchange(nam, "GET", server.url(DevServer::Local, "/no_existe")).status, 404);
    }

    // Each fault is judged from two sides: what the client receives, and whether the units on the
    // table changed. A client sees the same empty close in both drop cases, so only the server's
    // data tells them apart.
    void connectionFaults() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        QNetworkAccessManager nam;
        const QByteArray dec = obj({{"mesa", "Mesa 1"}, {"nombre", "Bandeja paisa"}});
        const QUrl decrease = server.url(DevServer::Business, "/disminuir_pedido");

        // Raw exchanges: QNetworkAccessManager would quietly resend after the drop.
        auto raw = [&](const QByteArray &body) {
            QTcpSocket socket;
            socket.connectToHost(server.options().businessAddress,
                                 server.baseUrl(DevServer::Business).port());
            // Written while the socket may still be connecting; QTcpSocket keeps the bytes and
            // sends them once it is connected. Content-Length is the size in bytes, so the server
            // knows where the body ends.
            socket.write("POST /disminuir_pedido HTTP/1.1\r\nHost: x\r\nContent-Type: "
                         "application/json\r\nAuthorization: Bearer " +
                         token.toUtf8() + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n\r\n" + body);
            QByteArray got;
            // The condition is run again and again while events are processed, so it both collects
            // the bytes that arrive and notices the close.
            const bool closed = QTest::qWaitFor(
                [&] {
                    got += socket.readAll();
                    return socket.state() == QAbstractSocket::UnconnectedState;
                },
                3000);
            // The marker text keeps a connection that never closed apart from one closed without a
            // byte, which gives an empty array. The last readAll() picks up bytes that came in
            // with the close.
            return closed ? got + socket.readAll() : QByteArray("still open");
        };
        DevServer::Fault drop;
        drop.drop = true;
        server.setFault(DevServer::Business, "/disminuir_pedido", drop);
        QCOMPARE(raw(dec), QByteArray());
        QCOMPARE(server.data().unidades("Mesa 1", "Bandeja paisa"), 2); // handler not run

        DevServer::Fault applied;
        applied.applyThenDrop = true;
        // Takes the place of the plain drop on the same path. The client again gets nothing, but
        // the units fall from 2 to 1, which is the case where resending blindly would take a
        // second unit.
        server.setFault(DevServer::Business, "/disminuir_pedido", applied);
        QCOMPARE(raw(dec), QByteArray());
        QCOMPARE(server.data().unidades("Mesa 1", "Bandeja paisa"), 1); // applied
        server.clearFaults();

        // Down: connections refused; up again: answered.
        server.setDown(DevServer::Business, true);
        QVERIFY(server.isDown(DevServer::Business));
        // Compares the network error, since a refused connection has no HTTP status to compare.
        QCOMPARE(exchange(nam, "GET", server.url(DevServer::Business, "/mesas"), {}, token).error,
                 QNetworkReply::ConnectionRefusedError);
        server.setDown(DevServer::Business, false);
        QCOMPARE(exchange(nam, "GET", server.url(DevServer::Business, "/mesas"), {}, token).status, 200);
    }

    // A black hole accepts and stays silent; a trickle keeps sending one byte at a time.
    void silentAndTrickling() {
        TestEnv env;
        DevServer &server = env.startServer();
        // Replaced further down by the trickle on the same path; the first socket has sent its
        // request by then.
        server.setFault(DevServer::Local, "/health", support::blackHole());
        const QByteArray get = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
        QTcpSocket silent;
        silent.connectToHost(server.options().localAddress, 5000);
        QVERIFY(silent.waitForConnected(2000));
        silent.write(get);
        // Turns the event loop until the server has logged the request, so the checks on the quiet
        // connection begin only after the request has arrived.
        QTRY_COMPARE(server.requests(DevServer::Local, "/health").size(), 1);
        QVERIFY(!silent.waitForReadyRead(300));
        QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);

        DevServer::Fault trickle;
        trickle.trickleMs = 10;
        server.setFault(DevServer::Local, "/health", trickle);
        QTcpSocket slow;
        slow.connectToHost(server.options().localAddress, 5000);
        QVERIFY(slow.waitForConnected(2000));
        slow.write(get);
        QByteArray got;
        // The condition may be evaluated many times, so it appends to `got` instead of overwriting
        // it. The head can then arrive in pieces of any size.
        QTRY_VERIFY((got += slow.readAll()).contains("\r\n\r\n"));
        const qsizetype afterHead = got.size();
        // The normal body of this path is the two bytes "OK". Asking for at least 4 bytes beyond
        // what had arrived with the head shows that the trickle goes on past it.
        QTRY_VERIFY((got += slow.readAll()).size() > afterHead + 3);
        QVERIFY(got.startsWith("HTTP/1.1 200"));
    }

    void delayedAnswer() {
        TestEnv env;
        DevServer &server = env.startServer();
        DevServer::Fault slow;
        // Far below the 3000 ms limit in exchange(), so the answer arrives late but is still the
        // complete normal one.
        slow.delayMs = 100;
        server.setFault(DevServer::Local, "/health", slow);
        QNetworkAccessManager nam;
        const Answer a = exchange(nam, "GET", server.url(DevServer::Local, "/health"));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("OK"));
        const auto log = server.requests(DevServer::Local, "/health");
        // A delayed request must appear once in the log, not once on arrival and again when
        // answered.
        QCOMPARE(log.size(), 1);
    }

    void onlyLoopback() {
        DevServer::Options o = DevServer::testOptions();
        // Only this option is changed from the test defaults, so the refusal can be put down to
        // the address, which lies outside the loopback range.
        o.localAddress = QHostAddress(QStringLiteral("192.168.1.20"));
        DevServer s(o);
        QString error;
        QVERIFY(!s.start(&error));
        // Checks the reason as well as the failure, so a start that failed for another cause, such
        // as a port in use, would not pass.
        QVERIFY(error.contains(QLatin1String("loopback")));
    }
};

// Runs on a core application without a GUI, which is enough for sockets and an event loop.
QTEST_GUILESS_MAIN(TestDevServer)
#include "test_devserver.moc"
