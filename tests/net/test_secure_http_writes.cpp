#include "common/settings_store.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;
namespace sh = secure_http;
namespace shd = secure_http::detail;

// Writes that a server may already have applied are never sent twice; orders (de-duplicated by
// request_id) and every other method keep the full retry rules.
namespace {

const QString kMesa = QStringLiteral("Mesa 1");
const QString kPlato = QStringLiteral("Bandeja paisa"); // two units in the demo order of Mesa 1

QByteArray decreaseBody() {
    return QJsonDocument(QJsonObject{{QStringLiteral("mesa"), kMesa}, {QStringLiteral("nombre"), kPlato}})
        .toJson(QJsonDocument::Compact);
}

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

DevServer::Fault fault(int status, bool applyThenDrop = false, int times = -1) {
    DevServer::Fault f;
    f.status = status;
    f.applyThenDrop = applyThenDrop;
    f.times = times;
    return f;
}

int count(DevServer &server, const QString &path) {
    return int(server.requests(DevServer::Business, path).size() + server.requests(DevServer::Local, path).size());
}

} // namespace

class TestSecureHttpWrites : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::shortRetries(); }
    void cleanup() { shd::setLimits({}); }

    void replayable_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("replayable");
        QTest::newRow("GET") << QByteArray("GET") << "https://n.example/mesas" << true;
        QTest::newRow("PUT") << QByteArray("PUT") << "https://n.example/platos/1" << true;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "https://n.example/platos/1" << true;
        QTest::newRow("order") << QByteArray("POST") << "https://n.example/realizar_pedido" << true;
        QTest::newRow("order on the local server") << QByteArray("POST") << "http://10.0.0.5:5000/realizar_pedido" << true;
        QTest::newRow("decrease") << QByteArray("POST") << "https://n.example/disminuir_pedido" << false;
        QTest::newRow("order path below another") << QByteArray("POST") << "https://n.example/x/realizar_pedido" << false;
        QTest::newRow("login") << QByteArray("POST") << "https://c.example/initses.php" << false;
    }
    void replayable() {
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(bool, replayable);
        QCOMPARE(shd::_isReplayable(method, QUrl(url)), replayable);
    }

    void statusSets() {
        const QList<int> retryable{408, 429, 500, 502, 503, 504, 520, 521, 522, 523, 524, 525, 526, 530};
        const QList<int> notApplied{408, 429, 503, 521, 522, 523, 525, 526, 530};
        for (int s = 100; s < 600; ++s) {
            QCOMPARE(shd::_isRetryableStatus(s), retryable.contains(s));
            QCOMPARE(shd::_isNotAppliedStatus(s), notApplied.contains(s));
        }
    }

    // The server applies the decrease and drops the connection: the caller hears of a failure and
    // the table holds exactly one unit fewer; nobody else is asked.
    void decreaseAppliedThenDroppedIsNotResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QCOMPARE(server.data().unidades(kMesa, kPlato), 2);
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(0, true));
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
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
        server.setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), fault(0, true));
        const QString id = QStringLiteral("3-1700000000000000-42");
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/realizar_pedido")), orderBody(id)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Jugo de lulo")), 3);
        const auto sent = server.requests(DevServer::Business, QStringLiteral("/realizar_pedido")) +
                          server.requests(DevServer::Local, QStringLiteral("/realizar_pedido"));
        QVERIFY(sent.size() >= 2);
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
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/disminuir_pedido")).size(), 1);
    }

    void notAppliedStatusIsResent_data() {
        QTest::addColumn<int>("status");
        for (int s : {408, 429, 503, 521, 522, 523, 525, 526, 530})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void notAppliedStatusIsResent() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QFETCH(int, status);
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(status, false, 1));
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/disminuir_pedido")).size(), 2);
        QCOMPARE(server.data().unidades(kMesa, kPlato), 1);
    }

    void mayBeAppliedStatusIsReturned_data() {
        QTest::addColumn<int>("status");
        for (int s : {500, 502, 504, 520, 524})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void mayBeAppliedStatusIsReturned() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QFETCH(int, status);
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), fault(status));
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY(r.ok);
        QCOMPARE(r.status(), status);
        QCOMPARE(count(server, QStringLiteral("/disminuir_pedido")), 1);
        QVERIFY(!SettingsStore::instance().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
    }

    // Orders keep the full rules: a 502 moves on to the next candidate.
    void orderAfter502GoesOn() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("mesero"));
        server.setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), fault(502));
        const sh::Result r = QCoro::waitFor(
            sh::post(server.url(DevServer::Business, QStringLiteral("/realizar_pedido")), orderBody(QStringLiteral("x-1"))));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/realizar_pedido")).size(), 2);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/realizar_pedido")).size(), 1);
    }

    // Sent and never answered: the server may be applying it, so the caller hears at once.
    void blackHoledDecreaseFailsAtOnce() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        shd::Limits l = shd::limits();
        l.attemptTimeout = 300ms;
        shd::setLimits(l);
        DevServer::Fault hole;
        hole.blackHole = true;
        server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), hole);
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/disminuir_pedido")), decreaseBody()));
        QVERIFY(!r.ok);
        QCOMPARE(count(server, QStringLiteral("/disminuir_pedido")), 1);
    }

    // A read keeps the full rules: two attempts on the dropping server, then the local one.
    void getAppliedThenDroppedIsRetried() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        server.setFault(DevServer::Business, QStringLiteral("/mesas"), fault(0, true));
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/mesas")).size(), 2);
    }

    // A fault scoped to one method leaves the others alone.
    void faultPerMethod() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        DevServer::Fault f = fault(502);
        f.method = "POST";
        server.setFault(DevServer::Business, QStringLiteral("*"), f);
        QCOMPARE(QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas")))).status(), 200);
        const sh::Result r =
            QCoro::waitFor(sh::post(server.url(DevServer::Business, QStringLiteral("/pedidos_mesa")),
                                    QByteArray("{\"mesa\":\"Mesa 1\"}")));
        QCOMPARE(r.status(), 502);
    }
};

QTEST_GUILESS_MAIN(TestSecureHttpWrites)
#include "test_secure_http_writes.moc"
