/*
 * Exercises staff management and the Siigo link through HTTP, with sessions taken straight from
 * createSession() instead of a sign-in. send() takes the token, the verb and the path with its
 * query, and returns the status with the raw body; staff() builds a complete account body that a
 * test then spoils or trims at one point. Results are checked twice where it matters, in the
 * answer and in server.data(). Each test, and each data row, has its own server, so the counts
 * start from the same demo data.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's staff accounts and Siigo link on the account service: who may use them,
// the checks a real service makes (taken user names, bad input), created accounts signing in, the
// access key stored but never answered back, and the forwarded test requests.
namespace {

// Keeps the raw bytes so that a test can search the whole text as well as parse it. json() is
// empty when the body is an array, and array() is empty when it is an object, so the caller has to
// know which one the path answers.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

Answer send(DevServer &server, const QString &token, const QByteArray &method, const QString &pathAndQuery,
            const QJsonObject &body = {}) {
    QNetworkAccessManager nam;
    // Path and query are set apart: "/siigo.php?action=config" becomes the path "/siigo.php" and
    // the query "action=config". Without a '?' the query part is empty.
    QUrl url = server.url(DevServer::Account, pathAndQuery.section(u'?', 0, 0));
    url.setQuery(pathAndQuery.section(u'?', 1));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // An empty token leaves the header out altogether, which is how the tests act as a caller who
    // is not signed in.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    // A GET drops the body argument; any other verb sends it, and the default body goes out as
    // "{}".
    const QByteArray data =
        method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Takes the verb as bytes, so one helper serves GET, POST and PUT.
    QNetworkReply *reply = nam.sendCustomRequest(req, method, data);
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    // With no answer within three seconds the status is 0, which matches none of the expected
    // codes.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

// The role is a QJsonValue so that a test can send it as the number 3 or as the text "4". The
// defaults are meant to be accepted, so a refusal points at the one value a test has changed.
QJsonObject staff(const QString &user, const QJsonValue &rol = 3,
                  const QString &doc = QStringLiteral("123")) {
    return {{QStringLiteral("nombre"), QStringLiteral("Laura Gómez")},
            {QStringLiteral("documento_identidad"), doc},
            {QStringLiteral("username"), user},
            {QStringLiteral("password"), QStringLiteral("clave1")},
            {QStringLiteral("rol_id"), rol}};
}

} // namespace

// Session 1 is the administrator's and session 2 the cashier's. The slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestDevServerStaffSiigo : public QObject {
    Q_OBJECT
private slots:
    void onlyAnAdministratorManagesStaff();
    void listHoldsTheRestaurantsStaff();
    void createdAccountsSignIn();
    void badStaffInputIsRefused_data();
    void badStaffInputIsRefused();
    void updateKeepsThePasswordUnlessGiven();
    void deleteUnknownIsNotFound();
    void siigoConfigNeverAnswersTheKey();
    void siigoRequests();
};

// No token gives 401, while a valid session with the wrong role gives 403, for reading, for
// writing and for the Siigo settings alike.
void TestDevServerStaffSiigo::onlyAnAdministratorManagesStaff() {
    TestEnv env;
    DevServer &server = env.startServer();
    QCOMPARE(send(server, {}, "GET", QStringLiteral("/meseros.php")).status, 401);
    const QString caja = server.createSession(2);
    QCOMPARE(send(server, caja, "GET", QStringLiteral("/meseros.php")).status, 403);
    QCOMPARE(send(server, caja, "POST", QStringLiteral("/registrar_mesero.php"), staff(QStringLiteral("x")))
                 .status,
             403);
    QCOMPARE(send(server, caja, "GET", QStringLiteral("/siigo.php?action=config")).status, 403);
}

void TestDevServerStaffSiigo::listHoldsTheRestaurantsStaff() {
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = send(server, server.createSession(1), "GET", QStringLiteral("/meseros.php"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.array().size(), 7);
    // Compares the whole object, so an extra key, such as a password, would fail here too.
    QCOMPARE(a.array().at(0).toObject(), (QJsonObject{{"id", 2},
                                                      {"nombre", "Carlos Caja"},
                                                      {"documento_identidad", "2020"},
                                                      {"username", "caja"},
                                                      {"rol_id", 2},
                                                      {"estado", "activo"}}));
    // Role 1 is the administrator, who must not appear in the staff list.
    for (const QJsonValue &e : a.array())
        QVERIFY(e.toObject().value(QStringLiteral("rol_id")).toInt() != 1);
}

void TestDevServerStaffSiigo::createdAccountsSignIn() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString admin = server.createSession(1);
    // Sends the role as text, which the server has to accept and turn into a number.
    const Answer created = send(server, admin, "POST", QStringLiteral("/registrar_mesero.php"),
                                staff(QStringLiteral("laura.gomez"), QStringLiteral("4")));
    QCOMPARE(created.status, 201);
    QCOMPARE(created.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    const Answer login = send(server, {}, "POST", QStringLiteral("/initses.php"),
                              {{"username", "laura.gomez"}, {"password", "clave1"}});
    QCOMPARE(login.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    // toInt() gives 0 for a JSON string, so this passes only if the role "4" comes back as the
    // number 4.
    QCOMPARE(login.json().value(QStringLiteral("rol_id")).toInt(), 4);
    // The seven demo accounts plus the new one.
    QCOMPARE(send(server, admin, "GET", QStringLiteral("/meseros.php")).array().size(), 8);
}

void TestDevServerStaffSiigo::badStaffInputIsRefused_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    // Differs from the demo user "mesero" just in its capital letter, so names have to be matched
    // without regard to case. A clash gives 409, the malformed values below give 400.
    QTest::newRow("taken user name") << staff(QStringLiteral("Mesero")) << 409;
    QTest::newRow("user with a space") << staff(QStringLiteral("laura gomez")) << 400;
    QTest::newRow("user of 300 characters") << staff(QString(300, u'a')) << 400;
    QTest::newRow("document with a dot")
        << staff(QStringLiteral("laura"), 3, QStringLiteral("12.345")) << 400;
    // An administrator cannot be made through the staff path, even by an administrator.
    QTest::newRow("administrator role") << staff(QStringLiteral("laura"), 1) << 400;
    // The key is present and the text is not empty, so a plain test for emptiness would let it
    // through.
    QJsonObject blank = staff(QStringLiteral("laura"));
    blank.insert(QStringLiteral("password"), QStringLiteral("   "));
    QTest::newRow("password of blanks") << blank << 400;
}

void TestDevServerStaffSiigo::badStaffInputIsRefused() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    TestEnv env;
    DevServer &server = env.startServer();
    // Taken before the request, so that a refused account that was stored all the same shows up as
    // a changed count.
    const qsizetype before = server.data().accounts.size();
    const Answer a =
        send(server, server.createSession(1), "POST", QStringLiteral("/registrar_mesero.php"), body);
    QCOMPARE(a.status, status);
    // The staff paths explain a refusal under "message", whereas the Siigo path uses "error".
    QVERIFY(!a.json().value(QStringLiteral("message")).toString().isEmpty());
    QCOMPARE(server.data().accounts.size(), before);
}

// The same body is changed step by step and sent again, so each step also carries the values set
// before it.
void TestDevServerStaffSiigo::updateKeepsThePasswordUnlessGiven() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString admin = server.createSession(1);
    // Account 3 keeps its own user name here, which must not count as taken.
    QJsonObject change = staff(QStringLiteral("mesero"));
    // The key is absent, not blank; the stored password must then survive while the other fields
    // change.
    change.remove(QStringLiteral("password"));
    change.insert(QStringLiteral("id"), 3);
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/actualizar_mesero.php"), change).status, 200);
    QCOMPARE(server.data().account(3)->password, QStringLiteral("mesero123"));
    QCOMPARE(server.data().account(3)->nombre, QStringLiteral("Laura Gómez"));
    change.insert(QStringLiteral("password"), QStringLiteral("otra9"));
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/actualizar_mesero.php"), change).status, 200);
    QCOMPARE(server.data().account(3)->password, QStringLiteral("otra9"));
    // This name belongs to another account, so the clash check has to cover updates as well as new
    // accounts.
    change.insert(QStringLiteral("username"), QStringLiteral("cocina"));
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/actualizar_mesero.php"), change).status, 409);
    // The administrator's own account is not staff.
    change.insert(QStringLiteral("id"), 1);
    // A free name, since "cocina" left in the body would be a second reason to refuse; the 404
    // then comes from the id.
    change.insert(QStringLiteral("username"), QStringLiteral("jefe"));
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/actualizar_mesero.php"), change).status, 404);
}

void TestDevServerStaffSiigo::deleteUnknownIsNotFound() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString admin = server.createSession(1);
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/eliminar_mesero.php"), {{"id", 99}}).status, 404);
    // The id is sent as text, which must find the account just as a number would.
    QCOMPARE(send(server, admin, "POST", QStringLiteral("/eliminar_mesero.php"), {{"id", "4"}}).status, 200);
    QVERIFY(!server.data().account(4));
}

void TestDevServerStaffSiigo::siigoConfigNeverAnswersTheKey() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString admin = server.createSession(1);
    // The blank partner id is accepted, and the later GET shows that a default has taken its
    // place.
    const QJsonObject config{{"username", "u@x.co"},
                             {"access_key", "Secreta-1"},
                             {"partner_id", ""},
                             {"base_url", "https://api.siigo.example"},
                             {"activo", true}};
    QCOMPARE(send(server, admin, "PUT", QStringLiteral("/siigo.php?action=config"), config).status, 200);
    const Answer got = send(server, admin, "GET", QStringLiteral("/siigo.php?action=config"));
    QCOMPARE(got.status, 200);
    // Compared as a JSON value, so it must be a real true and not 1 or "true".
    QCOMPARE(got.json().value(QStringLiteral("configured")), QJsonValue(true));
    QCOMPARE(got.json().value(QStringLiteral("username")).toString(), QStringLiteral("u@x.co"));
    QCOMPARE(got.json().value(QStringLiteral("partner_id")).toString(), QStringLiteral("Orvane"));
    // Searches the raw answer, which finds the key under whatever name it might be sent; the next
    // check rules out even an empty access_key field.
    QVERIFY(!got.body.contains("Secreta-1"));
    QVERIFY(!got.json().contains(QStringLiteral("access_key")));
    // Everything else stays valid, so the 400 can come only from the blank user name.
    QJsonObject noUser = config;
    noUser.insert(QStringLiteral("username"), QString());
    const Answer refused = send(server, admin, "PUT", QStringLiteral("/siigo.php?action=config"), noUser);
    QCOMPARE(refused.status, 400);
    QVERIFY(!refused.json().value(QStringLiteral("error")).toString().isEmpty());
}

void TestDevServerStaffSiigo::siigoRequests() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString admin = server.createSession(1);
    // The outer request is always a POST to the server; "method" and "path" in the body describe
    // the request to be forwarded.
    const auto request = [&](const QString &path, const QString &method = QStringLiteral("GET")) {
        return send(server, admin, "POST", QStringLiteral("/siigo.php?action=request"),
                    {{"method", method}, {"path", path}});
    };
    // Works before this test has saved any settings, so the demo data must start with a usable
    // link.
    const Answer products = request(QStringLiteral("/v1/products?page=1&page_size=5"));
    QCOMPARE(products.status, 200);
    // Two statuses are in play: the HTTP status tells whether the server took the request, and
    // status_code is the one reported for the forwarded call.
    QCOMPARE(products.json().value(QStringLiteral("status_code")).toInt(), 200);
    QCOMPARE(request(QStringLiteral("/v1/otra")).json().value(QStringLiteral("status_code")).toInt(), 404);
    // A forwarded method other than GET is turned down by the server itself, so the error is the
    // HTTP status and not a status_code.
    QCOMPARE(request(QStringLiteral("/v1/products"), QStringLiteral("POST")).status, 400);
    // Saving does not test the credentials: this key is stored with 200, and the failure appears
    // as status_code 401 on the next forwarded request.
    const QJsonObject bad{{"username", "u"},
                          {"access_key", "clave-invalida"},
                          {"partner_id", "P"},
                          {"base_url", "b"},
                          {"activo", true}};
    QCOMPARE(send(server, admin, "PUT", QStringLiteral("/siigo.php?action=config"), bad).status, 200);
    const Answer refused = request(QStringLiteral("/v1/customers?page=1&page_size=5"));
    QCOMPARE(refused.json().value(QStringLiteral("status_code")).toInt(), 401);
    QVERIFY(!refused.json().value(QStringLiteral("error")).toString().isEmpty());
    // Still holds the bad key, yet the answer is now an HTTP 409: a link that is switched off is
    // refused by the server itself.
    QJsonObject off = bad;
    off.insert(QStringLiteral("activo"), false);
    QCOMPARE(send(server, admin, "PUT", QStringLiteral("/siigo.php?action=config"), off).status, 200);
    QCOMPARE(request(QStringLiteral("/v1/products")).status, 409);
}

// Uses a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestDevServerStaffSiigo)
#include "test_devserver_staff_siigo.moc"
