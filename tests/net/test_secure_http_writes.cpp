/*
 * Drives the retrying HTTP client against a test server and checks when a request may be sent
 * again. A typical case builds a TestEnv, starts the DevServer, signs in, sets a fault, then sends
 * through sh::post or sh::get while QCoro::waitFor runs the event loop until the result is there.
 * The outcome is judged from up to three sides: the returned Result, the server's log of requests
 * per service, and the units left on a table. Retry limits, installation settings and the settings
 * store are global state, so settings must be in place before the request goes out, and init() and
 * cleanup() frame each case.
 */
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
namespace sh = secure_http;
namespace shd = secure_http::detail;

// Writes that a server may already have applied are never sent twice; orders (de-duplicated by
// request_id) and every other method keep the full retry rules.
namespace {

const QString kMesa = QStringLiteral("Mesa 1");
const QString kPlato = QStringLiteral("Bandeja paisa"); // two units in the demo order of Mesa 1

// Carries no request id, so nothing in the body tells a repeat from a second, intended decrease.
// That is why the tests count units: from 2, one application leaves 1.
QByteArray decreaseBody() {
    return QJsonDocument(QJsonObject{{QStringLiteral("mesa"), kMesa}, {QStringLiteral("nombre"), kPlato}})
        .toJson(QJsonDocument::Compact);
}

// The caller picks the request id, the one field that marks two deliveries as the same order. The
// quantity is 3, so an order applied once shows 3 units and one applied twice would show 6.
QByteArray orderBody(const QString &requestId) {
    const QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Jugo de lulo")},
                           {QStringLiteral("precio"), 7000.0},
                           {QStringLiteral("cantidad"), 3}};
    return QJsonDocument(QJsonObject{{QStringLiteral("request_id"), requestId},
                                     {QStringLiteral("titular"), QStringLiteral("Familia Rojas")},
                                     {QStringLiteral("mesa"), QStringLiteral("Mesa 2")},
                                     {QStringLiteral("comentario"), QString()},
                                     {QStringLiteral("items"), QJsonArray{item}}})
        .toJson(QJsonDocument::Compact);
}

// The defaults describe a lasting fault: with `times` at -1 it also meets the retries, while 1
// spends it on the first request and lets the second through. Status 0 goes with `applyThenDrop`,
// where the connection closes without a response.
DevServer::Fault fault(int status, bool applyThenDrop = false, int times = -1) {
    DevServer::Fault f;
    f.status = status;
    f.applyThenDrop = applyThenDrop;
    f.times = times;
    return f;
}

// How the cloud fails in the sign-in cases.
enum class CloudFault { Status502, NeverAnswers, Down };

// The current installation with the account service's base carrying `path`.
void accountBaseWithPath(const QString &path) {
    // Works on a copy of the current settings and puts the whole copy back, so the other bases
    // keep their values. Call it before building a URL with api::account().
    InstallationSettings s = InstallationSettings::current();
    // Replaces the path only; scheme, host and port still point to the running server. With "/api"
    // the login goes to "/api" followed by its usual path.
    s.accountBase.setPath(path);
    InstallationSettings::setCurrent(s);
}

// A body large enough to fill the loopback socket buffers of a peer that reads nothing.
QByteArray paddedDecreaseBody() {
    // The filler is 12 * 1024 * 1024 = 12,582,912 characters of one byte each. The mesa and nombre
    // fields stay valid, so a server that does read the body still applies a normal decrease.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("mesa"), kMesa},
                           {QStringLiteral("nombre"), kPlato},
                           {QStringLiteral("relleno"), QString(12 * 1024 * 1024, QLatin1Char('x'))}})
        .toJson(QJsonDocument::Compact);
}

// Sums the two services a business write can land on, so a resend shows up whether it went to the
// same server or moved on to the local one. Checking one log alone would miss the other case.
int count(DevServer &server, const QString &path) {
    return int(server.requests(DevServer::Business, path).size() +
               server.requests(DevServer::Local, path).size());
}

} // namespace

// Lets QTest carry the enum in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(CloudFault)

class TestSecureHttpWrites : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row, so a row starts from the
    // short retry limits whatever the row before it changed.
    void init() { TestEnv::shortRetries(); }
    // Puts default-constructed limits back. QTest calls this even when a QCOMPARE has left the
    // test early, so a changed time-out or attempt count does not leak into the next case.
    void cleanup() { shd::setLimits({}); }

    // The account service lives under a path (https://c.example/api), the business service at the
    // root of its host.
    void replayable_data() {
        // The rows show two rules: GET, PUT and DELETE may be repeated on the paths tried here,
        // while a POST may be repeated only if its path, taken relative to a known base, is on a
        // fixed list.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("replayable");
        QTest::newRow("GET") << QByteArray("GET") << "https://n.example/mesas" << true;
        QTest::newRow("PUT") << QByteArray("PUT") << "https://n.example/platos/1" << true;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "https://n.example/platos/1" << true;
        QTest::newRow("order") << QByteArray("POST") << "https://n.example/realizar_pedido" << true;
        QTest::newRow("order on the local server")
            << QByteArray("POST") << "http://10.0.0.5:5000/realizar_pedido" << true;
        QTest::newRow("decrease") << QByteArray("POST") << "https://n.example/disminuir_pedido" << false;
        // The last segment is that of an order, but the path as a whole is not, so a comparison by
        // ending alone would wrongly pass here.
        QTest::newRow("order path below another")
            << QByteArray("POST") << "https://n.example/x/realizar_pedido" << false;
        QTest::newRow("login") << QByteArray("POST") << "https://c.example/api/initses.php" << true;
        QTest::newRow("session check")
            << QByteArray("POST") << "https://c.example/api/verificar_sesion.php" << true;
        QTest::newRow("forecast") << QByteArray("POST") << "https://c.example/api/ai_sales_forecast.php"
                                  << true;
        // The query plays no part in the match: "/pedidos_mesa?mesa=1" is judged as
        // "/pedidos_mesa".
        QTest::newRow("table orders")
            << QByteArray("POST") << "https://n.example/pedidos_mesa?mesa=1" << true;
        QTest::newRow("holder orders") << QByteArray("POST") << "https://n.example/pedidos_titular" << true;
        QTest::newRow("tables by holder")
            << QByteArray("POST") << "https://n.example/buscar_mesas_por_titular" << true;
        // The same login without the "/api" prefix: the local server has these endpoints at its
        // root, so the account base's path must not be demanded there.
        QTest::newRow("login on the local server")
            << QByteArray("POST") << "http://10.0.0.5:5000/initses.php" << true;
        QTest::newRow("password change")
            << QByteArray("POST") << "https://c.example/api/cambiar_password.php" << false;
        QTest::newRow("login below another path")
            << QByteArray("POST") << "https://c.example/api/x/initses.php" << false;
        // "/api" belongs to the account base only. Stripping it from a business URL as well would
        // turn this row into a listed path.
        QTest::newRow("business path the base lacks")
            << QByteArray("POST") << "https://n.example/api/pedidos_mesa" << false;
        // Guards against matching by prefix: a listed path followed by a further segment is a
        // different endpoint.
        QTest::newRow("longer path") << QByteArray("POST") << "https://n.example/pedidos_mesa/borrar"
                                     << false;
        QTest::newRow("ai chat") << QByteArray("POST") << "https://c.example/api/ai_chat.php" << false;
    }
    void replayable() {
        TestEnv env;
        // Has to come before isReplayable(), whose answer depends on the configured bases and not
        // on the URL alone.
        TestEnv::exampleBases();
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(bool, replayable);
        QCOMPARE(shd::isReplayable(method, QUrl(url)), replayable);
    }

    // Login and the start-up check only read: with the cloud failing in any way, both reach the
    // restaurant's local server, also when the account service's base carries a path.
    void signInReachesTheLocalServer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<CloudFault>("fault");
        QTest::addColumn<QString>("basePath");
        const QString login = QString::fromLatin1(api::kInitSes);
        const QString check = QString::fromLatin1(api::kVerificarSesion);
        QTest::newRow("login, cloud 502") << login << CloudFault::Status502 << "";
        QTest::newRow("login, cloud never answers") << login << CloudFault::NeverAnswers << "";
        QTest::newRow("login, cloud down") << login << CloudFault::Down << "";
        QTest::newRow("check, cloud 502") << check << CloudFault::Status502 << "";
        QTest::newRow("check, cloud never answers") << check << CloudFault::NeverAnswers << "";
        QTest::newRow("check, cloud down") << check << CloudFault::Down << "";
        // These two rows repeat earlier faults with a base path, which must be present on the
        // cloud request and gone again on the local one.
        QTest::newRow("login, cloud 502, base with a path") << login << CloudFault::Status502 << "/api";
        QTest::newRow("check, cloud never answers, base with a path")
            << check << CloudFault::NeverAnswers << "/api";
    }
    void signInReachesTheLocalServer() {
        QFETCH(QString, path);
        QFETCH(CloudFault, fault);
        QFETCH(QString, basePath);
        TestEnv env;
        DevServer &server = env.startServer();
        // Done before the fault is set, so the fault cannot disturb it. The token goes into the
        // body of the session check; the login rows send credentials instead.
        const QString token = env.signIn(QStringLiteral("admin"));
        // Bounds the never-answering rows: each attempt there ends only when this time-out fires.
        TestEnv::setAttemptTimeout(300ms);
        accountBaseWithPath(basePath);
        // A service that is down refuses the connection and so logs no request, whereas the other
        // two faults accept the request first. The last check of this test depends on that
        // difference.
        if (fault == CloudFault::Down) {
            server.setDown(DevServer::Account, true);
        } else {
            DevServer::Fault f;
            f.status = fault == CloudFault::Status502 ? 502 : 0;
            f.blackHole = fault == CloudFault::NeverAnswers;
            // The wildcard makes the fault hold with and without a base path, since the request
            // path is "/api..." in some rows.
            server.setFault(DevServer::Account, QStringLiteral("*"), f);
        }
        const QByteArray body = path == QLatin1String(api::kInitSes)
                                    ? api::loginBody(QStringLiteral("admin"), QStringLiteral("admin123"))
                                    : QJsonDocument(QJsonObject{{QStringLiteral("session_token"), token}})
                                          .toJson(QJsonDocument::Compact);

        const sh::Result r = QCoro::waitFor(sh::post(api::account(path), body, api::jsonHeaders()));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(QJsonDocument::fromJson(r.body()).object().value(QStringLiteral("status")).toString(),
                 QStringLiteral("ok"));
        // The account and local services are told apart by address, so the host of the final URL
        // shows who answered.
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        // The local URL carries the bare path: a request that began under "/api" must lose that
        // prefix when it moves on.
        QCOMPARE(r.response.url.path(), path);
        QCOMPARE(server.requests(DevServer::Local, path).size(), 1);
        // Two attempts are made on the cloud before the local server is asked.
        if (fault != CloudFault::Down)
            QCOMPARE(server.requests(DevServer::Account, basePath + path).size(), 2);
    }

    // Walks through the statuses from 100 to 599, so a code that slips into either set by mistake
    // fails as surely as a missing one.
    void statusSets() {
        const QList<int> retryable{408, 429, 500, 502, 503, 504, 520, 521, 522, 523, 524, 525, 526, 530};
        // A subset of the list above. The five codes left out, 500, 502, 504, 520 and 524, are
        // worth a retry for a read but leave open whether a write took effect;
        // mayBeAppliedStatusIsReturned covers them.
        const QList<int> notApplied{408, 429, 503, 521, 522, 523, 525, 526, 530};
        for (int s = 100; s < 600; ++s) {
            QCOMPARE(shd::isRetryableStatus(s), retryable.contains(s));
            QCOMPARE(shd::isNotAppliedStatus(s), notApplied.contains(s));
        }
    }

    // The server applies the decrease and drops the connection: the caller hears of a failure and
    // the table holds exactly one unit fewer; nobody else is asked.
    void decreaseAppliedThenDroppedIsNotResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Pins the starting point. From 2 units, a final 1 means applied once and 0 would mean
        // applied twice, so the check at the end proves nothing if the demo data differ.
        QCOMPARE(server.data().unidades(kMesa, kPlato), 2);
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(0, true));
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // The text ties the failure to the dropped connection, so a time-out or a refused
        // connection cannot pass for it.
        QVERIFY2(r.error.contains(QLatin1String("closed")), qPrintable(r.error));
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
        QCOMPARE(count(server, QStringLiteral("/disminuir_pedido")), 1);
    }

    // The same fault on an order: resent under the same request_id until a server answers, and
    // the order exists once.
    void orderAppliedThenDroppedIsResentOnce() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("mesero"));
        // The fault stays on for the business service, so no attempt there gets an answer although
        // the order is applied. Only the move to the local server can bring the 200.
        server.setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), fault(0, true));
        const QString id = QStringLiteral("3-1700000000000000-42");
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/realizar_pedido")), orderBody(id)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        // The services share one set of data. With at least two deliveries of 3 units, a server
        // that did not recognise the id would hold 6 or more.
        QCOMPARE(server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Jugo de lulo")), 3);
        const auto sent = server.requests(DevServer::Business, QStringLiteral("/realizar_pedido")) +
                          server.requests(DevServer::Local, QStringLiteral("/realizar_pedido"));
        QVERIFY(sent.size() >= 2);
        // A fresh id on a retry would defeat the de-duplication, so each copy in both logs must
        // carry the original one.
        for (const auto &req : sent)
            QCOMPARE(req.json().value(QStringLiteral("request_id")).toString(), id);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/realizar_pedido")).size(), 1);
    }

    // Refused connections never reached a server: the decrease goes on to the local server.
    void refusedDecreaseIsResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        server.setDown(DevServer::Business, true);
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        // The unit came off through the local server, and the shared data show it.
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/disminuir_pedido")).size(), 1);
    }

    void notAppliedStatusIsResent_data() {
        QTest::addColumn<int>("status");
        // The same nine codes as `notApplied` in statusSets(); keep the two lists in step.
        for (int s : {408, 429, 503, 521, 522, 523, 525, 526, 530})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void notAppliedStatusIsResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QFETCH(int, status);
        // One faulty answer only: the first request gets the status and changes nothing, the
        // second reaches the same server and is applied. Hence two requests, yet 2 units become 1
        // and not 0.
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(status, false, 1));
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/disminuir_pedido")).size(), 2);
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
    }

    void mayBeAppliedStatusIsReturned_data() {
        QTest::addColumn<int>("status");
        // The codes that are retryable but not in the not-applied set. For a write that is not
        // replayable they end the exchange.
        for (int s : {500, 502, 504, 520, 524})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void mayBeAppliedStatusIsReturned() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QFETCH(int, status);
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(status));
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        // `ok` says that a response arrived, not that its status is a good one: here it is true
        // with a 500 or a 504. Callers have to look at status() as well.
        QVERIFY(r.ok);
        QCOMPARE(r.status(), status);
        QCOMPARE(count(server, QStringLiteral("/disminuir_pedido")), 1);
        // A server that answered with such an error must not be stored as the active base, from
        // which later requests take a candidate.
        QVERIFY(!SettingsStore::instance().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
    }

    // Orders keep the full rules: a 502 moves on to the next candidate.
    void orderAfter502GoesOn() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("mesero"));
        server.setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), fault(502));
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/realizar_pedido")),
                                    orderBody(QStringLiteral("x-1"))));
        QCOMPARE(r.status(), 200);
        // Two attempts on the first candidate, then one on the local server, against the single
        // request a decrease gets after the same 502.
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/realizar_pedido")).size(), 2);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/realizar_pedido")).size(), 1);
    }

    // Sent and never answered: the server may be applying it, so the caller hears at once.
    void blackHoledDecreaseFailsAtOnce() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        TestEnv::setAttemptTimeout(300ms);
        // The body is small and leaves at once, so the time-out strikes after sending. In
        // postTimedOutBeforeSendingIsResent it strikes before, and there the write may go on.
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), support::blackHole());
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        // No response came at all, so unlike the 502 case `ok` is false.
        QVERIFY(!r.ok);
        QCOMPARE(count(server, QStringLiteral("/disminuir_pedido")), 1);
    }

    // A read keeps the full rules: two attempts on the dropping server, then the local one.
    void getAppliedThenDroppedIsRetried() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        server.setFault(DevServer::Business, QStringLiteral("/mesas"), fault(0, true));
        const sh::Result r =
            QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        // Reading twice does no harm, so the drop that ends a decrease after one request costs a
        // read only a second attempt and a change of server.
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/mesas")).size(), 2);
    }

    // A fault scoped to one method leaves the others alone.
    void faultPerMethod() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        DevServer::Fault f = fault(502);
        // Together with the "*" path this leaves the method as the only thing that decides whether
        // the fault applies.
        f.method = "POST";
        server.setFault(DevServer::Business, QStringLiteral("*"), f);
        QCOMPARE(QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas")))).status(),
                 200);
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        // The 502 comes back as it is, since the decrease may not be repeated and the local server
        // is not tried.
        QCOMPARE(r.status(), 502);
        // A plain status fault answers in place of the handler, so both units are still there;
        // only `applyThenDrop` changes data before failing.
        QCOMPARE(server.data().unidades(kMesa, kPlato), 2);
    }

    // The cloud accepts the connection and reads nothing, so the request never leaves this side
    // before the time-out: the decrease certainly did not arrive and goes on to the local server.
    void postTimedOutBeforeSendingIsResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QTcpServer stuck;
        // Port 0 lets the system pick a free one, which is read back below to build the base URL.
        QVERIFY(stuck.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        stuck.pauseAccepting(); // the kernel still completes connections and buffers what it can
        // Makes the stuck listener the business base. This has to precede api::business(), which
        // builds the request URL from the current settings.
        InstallationSettings s = InstallationSettings::current();
        s.businessBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(stuck.serverPort()));
        InstallationSettings::setCurrent(s);
        // The local server needs a moment to take the large body in (slower under sanitizers).
        TestEnv::setAttemptTimeout(4000ms);

        // Only a body too big for the socket buffers keeps the request unfinished. The short one
        // would vanish into them and count as sent, and the write could then not be repeated.
        const sh::Result r =
            QCoro::waitFor(sh::post(api::business(api::kDisminuirPedido), paddedDecreaseBody()));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
    }

    // A server name that cannot be resolved never received anything: the next candidate gets the
    // write. The name is longer than DNS allows, so the resolver refuses it without any query.
    void unresolvableHostIsSkipped() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // 63 characters is the longest label DNS permits. Four of them, four dots and "invalid"
        // make 4 * 63 + 4 + 7 = 263 characters, above the limit of 253 for a whole name.
        const QString label(63, QLatin1Char('a'));
        const QString host =
            QStringList{label, label, label, label, QStringLiteral("invalid")}.join(QLatin1Char('.'));
        // The bad host comes in through the stored active base, while the request itself names the
        // working business server.
        SettingsStore::instance().setString(QString::fromLatin1(sh::kActiveApiBaseUrl),
                                            QStringLiteral("http://%1:5000").arg(host));
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        // One request and one unit fewer: the failed lookup neither ended the write nor led to a
        // second delivery.
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/disminuir_pedido")).size(), 1);
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);

        // Alone, the name failure is what the caller hears.
        SettingsStore::instance().setBool(QString::fromLatin1(sh::kLocalApiEnabled), false);
        // Records LAN discovery as having just run. With the local server switched off as well, no
        // other candidate is left to replace the name error with a result of its own.
        SettingsStore::instance().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun),
                                         QDateTime::currentMSecsSinceEpoch());
        const sh::Result alone =
            QCoro::waitFor(sh::get(QUrl(QStringLiteral("http://%1:5000/mesas").arg(host))));
        QVERIFY(!alone.ok);
        QVERIFY2(alone.error.contains(QLatin1String("not found"), Qt::CaseInsensitive),
                 qPrintable(alone.error));
    }

    // Nothing received and no error recorded: the caller gets "Request failed".
    void nothingAtAllGivesRequestFailed_data() {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("replyObject");
        // With 0 attempts the send operation is not called, so its `replyObject` value makes no
        // difference in this row.
        QTest::newRow("no attempt made") << 0 << true;
        // The send operation is called but hands back a null pointer, so there is no reply from
        // which to read an error.
        QTest::newRow("no reply object") << 2 << false;
    }
    void nothingAtAllGivesRequestFailed() {
        QFETCH(int, attempts);
        QFETCH(bool, replyObject);
        TestEnv env;
        SettingsStore::instance().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun),
                                         QDateTime::currentMSecsSinceEpoch());
        // Starts from the limits now in force and changes one field, which keeps the short waits
        // set by init(). cleanup() undoes the change.
        shd::Limits l = shd::limits();
        l.attemptsPerCandidate = attempts;
        shd::setLimits(l);
        int sent = 0;
        // Captures the counter by reference, which holds because waitFor() below does not return
        // before the retries are over.
        const shd::SendOperation send = [&sent, replyObject](const QUrl &url) -> QNetworkReply * {
            ++sent;
            return replyObject ? sh::network().get(QNetworkRequest(url)) : nullptr;
        };
        // Goes to the retry loop directly, since sh::get() gives no way to supply a send operation
        // that returns null.
        const sh::Result r =
            QCoro::waitFor(shd::sendWithRetry(QUrl(QStringLiteral("http://127.0.0.4:9/mesas")), send, true));
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("Request failed"));
        // With a single candidate, calls equal attempts: 0 stays 0, and 2 gives 2, so a null reply
        // uses up an attempt without ending the loop.
        QCOMPARE(sent, attempts);
    }
};

// Creates a QCoreApplication, which the network classes need for their event loop, without
// requiring a display. The .moc include below is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestSecureHttpWrites)
#include "test_secure_http_writes.moc"
