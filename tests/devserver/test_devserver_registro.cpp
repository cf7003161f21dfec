/*
 * Drives the server over real HTTP and then looks into server.data() to see what was stored. Each
 * test starts its own server through a fresh TestEnv, so no registration carries over from one
 * test to the next. The request bodies build on each other: empresa() gives the company fields,
 * alta() adds those of the administrator, and ingreso() signs in with the password that alta()
 * set. post() blocks until the answer or the timeout, so the steps run strictly in the order
 * written.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's sign-up paths: the company check, the registration, and the sign-in of
// the new administrator, with the NITs that make a step fail.
namespace {

// The json is empty when the body is absent, is not JSON or is not an object; reading a key from
// it then gives an empty string or 0.
struct Answer {
    int status = 0; // 0: no answer within the wait
    QJsonObject json;
};

// Sends the body as a JSON POST and waits in place. waitFor() runs an event loop meanwhile, so
// other work on this thread goes on while the test waits.
Answer post(DevServer &server, const QString &path, const QJsonObject &body, int waitMs = 3000) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(DevServer::Account, path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // When the time runs out, Qt aborts the reply and it finishes without an HTTP status, so a
    // silent server ends the wait instead of hanging the test.
    req.setTransferTimeout(waitMs);
    QNetworkReply *reply = nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    // The status attribute is an invalid variant when no answer came, and toInt() turns that into
    // the 0 the data rows expect.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// The web site is blank but present; missingFieldIs400 depends on that to tell an absent field
// from an empty one.
QJsonObject empresa(const QString &nit, const QString &nombre = QStringLiteral("Arepas Doña Rosa")) {
    return {{"restaurante_nombre", nombre},
            {"nit", nit},
            {"documento_identidad", "43123456"},
            {"correo", "rosa@arepas.com.co"},
            {"sitio_web", ""}};
}

// Keeps the default restaurant name, so two registrations in one test differ just in NIT and user
// name; registersAndSignsIn expects both to get 201.
QJsonObject alta(const QString &nit, const QString &username) {
    QJsonObject o = empresa(nit);
    o.insert("telefono", "604 444 1234");
    o.insert("direccion", "Carrera 70 # 1-20");
    o.insert("admin_nombre", "Rosa Elena Gómez");
    o.insert("username", username);
    o.insert("password", "Arepa#Queso24");
    return o;
}

// The password must stay equal to the one in alta(), or every sign-in after a registration fails.
QJsonObject ingreso(const QString &username) {
    return {{"username", username}, {"password", "Arepa#Queso24"}};
}

} // namespace

class TestDevServerRegistro : public QObject {
    Q_OBJECT
private slots:
    void registersAndSignsIn();
    void duplicatesAreRefused();
    void missingFieldIs400();
    void failingNits_data();
    void failingNits();
};

void TestDevServerRegistro::registersAndSignsIn() {
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer check = post(server, "/verificar_empresa.php", empresa("811222333"));
    QCOMPARE(check.status, 200);
    QCOMPARE(check.json.value("status").toString(), QStringLiteral("ok"));

    // The check before this did not reserve the NIT: the same one can still be registered.
    const Answer reg = post(server, "/register.php", alta("811222333", "rgomez"));
    QCOMPARE(reg.status, 201);
    QCOMPARE(reg.json.value("status").toString(), QStringLiteral("ok"));
    const DemoAccount *admin = server.data().account(QStringLiteral("rgomez"));
    QVERIFY(admin);
    QCOMPARE(admin->rolId, 1);
    QCOMPARE(admin->nombre, QStringLiteral("Rosa Elena Gómez"));
    // The ids in the answer must be those of the stored account, not merely some number.
    QCOMPARE(reg.json.value("usuario_id").toInt(), admin->id);
    QCOMPARE(reg.json.value("restaurante_id").toInt(), admin->restauranteId);
    QVERIFY(admin->restauranteId != 1); // a restaurant of its own

    const Answer in = post(server, "/initses.php", ingreso("rgomez"));
    QCOMPARE(in.status, 200);
    QCOMPARE(in.json.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(in.json.value("rol_id").toInt(), 1);
    // Compares addresses: the token has to lead to the very record found above, not to an equal
    // copy.
    QCOMPARE(server.accountForToken(in.json.value("session_token").toString()), admin);

    // A second restaurant gets another id.
    QCOMPARE(post(server, "/register.php", alta("811222334", "lmarin")).status, 201);
    QVERIFY(server.data().account(QStringLiteral("lmarin"))->restauranteId != admin->restauranteId);
}

void TestDevServerRegistro::duplicatesAreRefused() {
    TestEnv env;
    DevServer &server = env.startServer();
    // The demo restaurant's NIT and name are taken.
    Answer a = post(server, "/verificar_empresa.php", empresa("900123456"));
    QCOMPARE(a.json.value("status").toString(), QStringLiteral("existe"));
    QCOMPARE(a.json.value("message").toString(),
             QStringLiteral("Ya existe una empresa registrada con ese NIT"));
    // This NIT is free, so the message can come only from the name.
    a = post(server, "/verificar_empresa.php", empresa("811222333", "dorva luneta sampir"));
    QCOMPARE(a.json.value("message").toString(), QStringLiteral("Ya existe un restaurante con ese nombre"));
    // A user name in use.
    a = post(server, "/register.php", alta("811222333", "mesero"));
    // A taken user name is answered with 200, not with an error code, so a caller has to read
    // "status" in the body. The 201 further down for the same NIT shows that this refused attempt
    // did not use it up.
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value("status").toString(), QStringLiteral("existe"));
    QCOMPARE(a.json.value("message").toString(), QStringLiteral("El usuario ya está en uso"));
    // Once registered, the NIT is taken.
    QCOMPARE(post(server, "/register.php", alta("811222333", "rgomez")).status, 201);
    // The name is new here, which leaves the NIT as the one reason for "existe".
    a = post(server, "/verificar_empresa.php", empresa("811222333", "Otra Cosa"));
    QCOMPARE(a.json.value("status").toString(), QStringLiteral("existe"));
}

void TestDevServerRegistro::missingFieldIs400() {
    TestEnv env;
    DevServer &server = env.startServer();
    QJsonObject body = alta("811222333", "rgomez");
    body.remove("sitio_web");
    QCOMPARE(post(server, "/register.php", body).status, 400);
    // The refusal must come before anything is stored, so no account may exist afterwards.
    QVERIFY(!server.data().account(QStringLiteral("rgomez")));
}

// Each row gives a NIT and the status expected at each of the three steps; "created" tells whether
// the account must exist after the registration step.
void TestDevServerRegistro::failingNits_data() {
    QTest::addColumn<QString>("nit");
    QTest::addColumn<int>("checkStatus");
    QTest::addColumn<int>("registerStatus"); // 0: never answers
    QTest::addColumn<int>("signInStatus");   // 0: never answers
    QTest::addColumn<bool>("created");
    // A failed check does not block what follows: the same NIT still registers with 201 and signs
    // in with 200.
    QTest::newRow("check 500") << "900000001" << 500 << 201 << 200 << true;
    QTest::newRow("registration 500") << "900000002" << 200 << 500 << 200 << false;
    QTest::newRow("sign-in 500") << "900000003" << 200 << 201 << 500 << true;
    // Silence at registration also means that no account was made, unlike the silent sign-in
    // below, which comes after the account exists.
    QTest::newRow("registration silent") << "900000004" << 200 << 0 << 200 << false;
    QTest::newRow("sign-in silent") << "900000005" << 200 << 201 << 0 << true;
}

// The misbehaviour a NIT asks for hits its step once; the next sign-in works again.
void TestDevServerRegistro::failingNits() {
    QFETCH(QString, nit);
    QFETCH(int, checkStatus);
    QFETCH(int, registerStatus);
    QFETCH(int, signInStatus);
    QFETCH(bool, created);
    TestEnv env;
    DevServer &server = env.startServer();
    QCOMPARE(post(server, "/verificar_empresa.php", empresa(nit)).status, checkStatus);
    // The short wait of 500 ms keeps the silent rows quick; they end with status 0.
    QCOMPARE(post(server, "/register.php", alta(nit, "rgomez"), 500).status, registerStatus);
    QCOMPARE(bool(server.data().account(QStringLiteral("rgomez"))), created);
    // Without an account there is nobody to sign in, so the sign-in status in the two rows with
    // created = false is not compared.
    if (!created)
        return;
    QCOMPARE(post(server, "/initses.php", ingreso("rgomez"), 500).status, signInStatus);
    QCOMPARE(post(server, "/initses.php", ingreso("rgomez")).status, 200);
}

// Supplies main() and the application object that the network classes need. The .moc include after
// it is required because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDevServerRegistro)
#include "test_devserver_registro.moc"
