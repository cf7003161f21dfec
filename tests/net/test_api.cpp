/*
 * Checks the api functions at three levels: building addresses and bodies and reading replies as
 * plain values, storing sessions and menus in the settings store, and sending requests to a
 * DevServer. Table-driven tests take their rows from the matching _data slot, while the others
 * spell out one scenario step by step. A test that touches the settings or the network creates its
 * own TestEnv before doing so, because api and SettingsStore work on process-wide state. Coroutine
 * calls go through run(), which turns them into ordinary blocking calls.
 */
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "net/secure_http.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {
// Blocks until the coroutine has finished, but waitFor keeps an event loop turning meanwhile, so
// network replies and timers are still handled. The task is moved because a QCoro::Task cannot be
// copied.
template <typename T> T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// Text that does not parse, or whose top level is not an array, gives an empty array here instead
// of an error. A typo in a literal therefore shows up later as a wrong entry count.
QJsonArray arrayOf(const char *json) {
    return QJsonDocument::fromJson(json).array();
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not run as a test itself: it fills the table, and the slot without the suffix then runs once
// per row.
class TestApi : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void queryFieldsAreEncoded();
    void orderedBodies_data();
    void orderedBodies();
    void replyText_data();
    void replyText();
    void loginReplies_data();
    void loginReplies();
    void loginAgainstServer();
    void loginRefusedAndUnknown();
    void loginUnreachable();
    void sessionStoredInOrder();
    void mesasOfTwoTextsAreKeyedLabelledAndCached();
    void mesasReaders();
    void platosReaderAndCache();
    void empresaReadingRule();
    void empresaFromServer();
};

// Each row gives a base, a path relative to it and the complete address expected from api::join.
// Bases come with and without a final slash or a path of their own, since an installation may be
// configured either way.
void TestApi::addresses_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "http://127.0.0.1:8080" << QString(api::kInitSes)
                           << "http://127.0.0.1:8080/initses.php";
    // The slash at the end of the base must not be doubled: the result has a single one before
    // verificar_sesion.php.
    QTest::newRow("trailing slash") << "https://cuenta.example/" << QString(api::kVerificarSesion)
                                    << "https://cuenta.example/verificar_sesion.php";
    QTest::newRow("base with a path")
        << "https://negocio.example/api" << QString(api::kMesas) << "https://negocio.example/api/mesas";
    QTest::newRow("fixed query") << "https://cuenta.example" << QString(api::kSiigoConfig)
                                 << "https://cuenta.example/siigo.php?action=config";
    // The path built here already carries its query. join has to keep the question mark as the
    // separator; if it treated the whole text as a path, the mark would be encoded as %3F and the
    // resource would not be found.
    QTest::newRow("notifications") << "https://cuenta.example" << api::adminNotifications(12)
                                   << "https://cuenta.example/online_api.php?resource=admin_notifications"
                                      "&restaurante_id=12&unseen=1&limit=10";
    QTest::newRow("notifications seen")
        << "https://cuenta.example" << api::adminNotificationsSeen(3)
        << "https://cuenta.example/online_api.php?resource=admin_notifications_seen"
           "&restaurante_id=3";
    QTest::newRow("sync mesas")
        << "https://cuenta.example" << api::syncMesas(7)
        << "https://cuenta.example/online_api.php?resource=sync_mesas&restaurante_id=7";
    QTest::newRow("claim") << "http://127.0.0.3:5000" << api::printJobClaim(QStringLiteral("41"))
                           << "http://127.0.0.3:5000/print_jobs/41/claim";
    // A slash inside an id has to become %2F. Left as it is, a/b would add a path segment, and the
    // address would read print_jobs/a/b/authorize.
    QTest::newRow("authorize, odd id")
        << "http://127.0.0.3:5000" << api::printJobAuthorize(QStringLiteral("a/b"))
        << "http://127.0.0.3:5000/print_jobs/a%2Fb/authorize";
    QTest::newRow("done") << "http://h" << api::printJobDone(QStringLiteral("9"))
                          << "http://h/print_jobs/9/done";
    QTest::newRow("release") << "http://h" << api::printJobRelease(QStringLiteral("9"))
                             << "http://h/print_jobs/9/release";
    QTest::newRow("venta delete") << "http://h" << api::ventaCuentaDelete(QStringLiteral("5"))
                                  << "http://h/ventas_cuentas/5/delete";
    QTest::newRow("venta update") << "http://h" << api::ventaCuentaUpdate(QStringLiteral("5"))
                                  << "http://h/ventas_cuentas/5/update";
}

void TestApi::addresses() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // FullyEncoded makes the comparison see the escapes that go over the wire; a decoded form
    // could hide a difference such as %2F against a plain slash.
    QCOMPARE(api::join(QUrl(base), path).toString(QUrl::FullyEncoded), expected);
}

void TestApi::queryFieldsAreEncoded() {
    TestEnv env;
    InstallationSettings s = TestEnv::installationFor(nullptr);
    s.businessBase = QUrl(QStringLiteral("https://negocio.example"));
    s.accountBase = QUrl(QStringLiteral("https://cuenta.example"));
    s.productSite = QUrl(QStringLiteral("https://producto.example/"));
    s.qrService = QUrl(QStringLiteral("https://qr.example"));
    // business, account, androidDownload and qrImage take their base from the current settings, so
    // the settings must be in place before the first of these calls. The four bases differ, which
    // makes a mix-up between them visible in the host name.
    InstallationSettings::setCurrent(s);

    QUrlQuery q;
    q.addQueryItem(QStringLiteral("destino"), QStringLiteral("caja"));
    // The value holds characters that would change the meaning of a query: + becomes %2B, &
    // becomes %26, = becomes %3D, the space becomes %20 and é becomes its two UTF-8 bytes, %C3%A9.
    // The plus matters most, because QUrlQuery leaves it as it stands and form decoding reads it
    // as a space.
    q.addQueryItem(QStringLiteral("desde"), QStringLiteral("a+b&c=d é"));
    QCOMPARE(api::business(api::kPrintJobs, q).toString(QUrl::FullyEncoded),
             QStringLiteral("https://negocio.example/print_jobs?destino=caja&desde=a%2Bb%26c%3Dd%20%C3%A9"));
    QCOMPARE(api::account(api::kRestauranteInfo).toString(QUrl::FullyEncoded),
             QStringLiteral("https://cuenta.example/restaurante_info.php"));
    QCOMPARE(api::androidDownload().toString(QUrl::FullyEncoded),
             QStringLiteral("https://producto.example/downloads/Orvane-Android.apk"));
    // The payment text is data for the QR code and must arrive as one value: the bar turns into
    // %7C and the ampersand into %26, otherwise the part from the ampersand on would be read as
    // another query field.
    QCOMPARE(api::qrImage(QStringLiteral("PAGO|1&2")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://qr.example/v1/create-qr-code/?size=260x260&data=PAGO%7C1%262"));
}

// Bodies are compared byte for byte, so the order of the fields counts. QJsonObject sorts its keys
// and would put password before username, which is why these bodies cannot simply be built from
// one.
void TestApi::orderedBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // Both fields lose the white space at their ends, tabs included, and the password is no
    // exception. The space inside "clave 1" is part of the password and stays.
    QTest::newRow("login, trimmed") << api::loginBody(QStringLiteral("  mesero "),
                                                      QStringLiteral("\tclave 1 "))
                                    << QByteArray(R"({"username":"mesero","password":"clave 1"})");
    QTest::newRow("login, escaped") << api::loginBody(QStringLiteral("a\"b\\"), QStringLiteral("ñ"))
                                    << QByteArray(R"({"username":"a\"b\\","password":"ñ"})");
    QTest::newRow("decrease") << api::disminuirPedidoBody(QStringLiteral("Mesa 2"), QStringLiteral("Ajiaco"))
                              << QByteArray(R"({"mesa":"Mesa 2","nombre":"Ajiaco"})");
    // The keys z, a, m are in neither rising nor falling order, so sorting of either kind would
    // fail the row. A default QJsonValue is written as null, and the whole number 1 gets no
    // decimals.
    QTest::newRow("values of every kind") << api::orderedJson({{QStringLiteral("z"), 1},
                                                               {QStringLiteral("a"), QJsonValue()},
                                                               {QStringLiteral("m"), QJsonArray{true, 2.5}}})
                                          << QByteArray(R"({"z":1,"a":null,"m":[true,2.5]})");
}

void TestApi::orderedBodies() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
    // Guards the expected texts themselves: a body that matches its row but is not valid JSON, for
    // example through a wrong escape, still fails.
    QVERIFY(QJsonDocument::fromJson(body).isObject());
}

// The rows fix the order of choice: message, then error, then the caller's own text. A blank or
// null message counts as absent, so the blank one with error "Falla" gives "Falla". Replies that
// are not a JSON object end at the caller's text as well.
void TestApi::replyText_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("message first") << QByteArray(R"({"message":"Listo","error":"x"})") << "Listo";
    QTest::newRow("error next") << QByteArray(R"({"ok":false,"error":"Sin stock"})") << "Sin stock";
    QTest::newRow("blank message") << QByteArray(R"({"message":"  ","error":"Falla"})") << "Falla";
    QTest::newRow("null message") << QByteArray(R"({"message":null})") << "Texto propio";
    QTest::newRow("nothing") << QByteArray(R"({"ok":true})") << "Texto propio";
    QTest::newRow("not an object") << QByteArray(R"(["message"])") << "Texto propio";
    QTest::newRow("not json") << QByteArray("<html>") << "Texto propio";
}

void TestApi::replyText() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(api::replyText(api::replyObject(body), QStringLiteral("Texto propio")), expected);
}

// The HTTP status is judged first, then the status field of the body, then the session fields.
// Rows that do not end in Ok expect user and role 0, so a rejected reply must not leave half a
// session behind.
void TestApi::loginReplies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("usuario");
    QTest::addColumn<qint64>("rol");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok")
        << 200
        << QByteArray(R"({"status":"ok","usuario_id":3,"rol_id":3,"restaurante_id":1,"session_token":"t"})")
        << int(api::LoginResult::Ok) << qint64(3) << qint64(3) << "";
    // Numbers may arrive as text, so "2" is read as role 2. The user comes from id here because
    // usuario_id is absent; the next row shows that usuario_id is preferred when both are present.
    QTest::newRow("id and role as text")
        << 200 << QByteArray(R"({"status":"ok","id":4,"rol_id":"2","restaurante_id":9,"session_token":"t"})")
        << int(api::LoginResult::Ok) << qint64(4) << qint64(2) << "";
    QTest::newRow("usuario_id wins over id")
        << 200
        << QByteArray(
               R"({"status":"ok","usuario_id":"6","id":4,"rol_id":1,"restaurante_id":9,"session_token":"t"})")
        << int(api::LoginResult::Ok) << qint64(6) << qint64(1) << "";
    // A status of ok is not enough for a session. An empty token, a fractional role such as 2.5 or
    // an absent restaurant each turn the reply into SesionInvalida, and even the valid usuario_id
    // 3 is then not handed out.
    QTest::newRow("empty token")
        << 200
        << QByteArray(R"({"status":"ok","usuario_id":3,"rol_id":3,"restaurante_id":1,"session_token":""})")
        << int(api::LoginResult::SesionInvalida) << qint64(0) << qint64(0) << "";
    QTest::newRow("real role")
        << 200
        << QByteArray(R"({"status":"ok","usuario_id":3,"rol_id":2.5,"restaurante_id":1,"session_token":"t"})")
        << int(api::LoginResult::SesionInvalida) << qint64(0) << qint64(0) << "";
    QTest::newRow("no restaurant") << 200
                                   << QByteArray(
                                          R"({"status":"ok","usuario_id":3,"rol_id":3,"session_token":"t"})")
                                   << int(api::LoginResult::SesionInvalida) << qint64(0) << qint64(0) << "";
    QTest::newRow("no_existe") << 200 << QByteArray(R"({"status":"no_existe","message":"x"})")
                               << int(api::LoginResult::NoExiste) << qint64(0) << qint64(0) << "x";
    QTest::newRow("refused with message")
        << 200 << QByteArray(R"({"status":"error","message":"Clave mala"})")
        << int(api::LoginResult::Rechazado) << qint64(0) << qint64(0) << "Clave mala";
    QTest::newRow("refused without message")
        << 200 << QByteArray(R"({"status":"bloqueado"})") << int(api::LoginResult::Rechazado) << qint64(0)
        << qint64(0) << "";
    // The object inside the array is not unpacked: the body has no status of its own, so the reply
    // counts as Rechazado and not as Ok or SesionInvalida.
    QTest::newRow("array body") << 200 << QByteArray(R"([{"status":"ok"}])")
                                << int(api::LoginResult::Rechazado) << qint64(0) << qint64(0) << "";
    // With a status other than 200 the body no longer decides the kind, so text that is not JSON
    // does no harm. A message in the body is still passed on, as the next row shows.
    QTest::newRow("401 not json") << 401 << QByteArray("Unauthorized") << int(api::LoginResult::OtroCodigo)
                                  << qint64(0) << qint64(0) << "";
    QTest::newRow("500 with message")
        << 500 << QByteArray(R"({"message":"Mantenimiento"})") << int(api::LoginResult::OtroCodigo)
        << qint64(0) << qint64(0) << "Mantenimiento";
}

void TestApi::loginReplies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(qint64, usuario);
    QFETCH(qint64, rol);
    QFETCH(QString, message);
    const api::LoginResult r = api::leerLogin(status, body);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.status, status);
    QCOMPARE(r.sesion.usuarioId, usuario);
    QCOMPARE(r.sesion.rolId, rol);
    QCOMPARE(r.message, message);
}

void TestApi::loginAgainstServer() {
    TestEnv env;
    DevServer &server = env.startServer();
    const api::LoginResult r =
        run(api::iniciarSesion(QStringLiteral(" mesero "), QStringLiteral("mesero123")));
    QVERIFY2(r.kind == api::LoginResult::Ok,
             qPrintable(QStringLiteral("%1 %2").arg(r.status).arg(r.message)));
    QCOMPARE(r.sesion.usuarioId, qint64(3));
    QCOMPARE(r.sesion.rolId, qint64(3));
    QCOMPARE(r.sesion.restauranteId, qint64(1));
    // Asking the server which account the token belongs to proves that the token is the one it
    // issued, which a check for non-empty text would not.
    QVERIFY(server.accountForToken(r.sesion.token));

    // The log is narrowed to one service and one path. The count must be checked before first() is
    // used, and a count of 1 also shows that the login was not sent twice. The body confirms that
    // the spaces around the user name were removed before sending.
    const auto sent = server.requests(DevServer::Account, QString(api::kInitSes));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body, QByteArray(R"({"username":"mesero","password":"mesero123"})"));
    QVERIFY(sent.first().header("Content-Type").startsWith("application/json"));
}

// A known user with a wrong password and an unknown user must stay two different results, since a
// caller can react to each in its own way. The refusal must also bring a text that can be shown.
void TestApi::loginRefusedAndUnknown() {
    TestEnv env;
    env.startServer();
    const api::LoginResult wrong = run(api::iniciarSesion(QStringLiteral("mesero"), QStringLiteral("otra")));
    QCOMPARE(int(wrong.kind), int(api::LoginResult::Rechazado));
    QVERIFY(!wrong.message.isEmpty());
    const api::LoginResult unknown = run(api::iniciarSesion(QStringLiteral("nadie"), QStringLiteral("x")));
    QCOMPARE(int(unknown.kind), int(api::LoginResult::NoExiste));
}

void TestApi::loginUnreachable() {
    TestEnv env; // installation settings point at ports where nothing listens
    const api::LoginResult r = run(api::iniciarSesion(QStringLiteral("mesero"), QStringLiteral("x")));
    QCOMPARE(int(r.kind), int(api::LoginResult::SinConexion));
    QVERIFY(!r.message.isEmpty());
}

// The store reports each written key through changed, with the key as first argument, so the spy
// has to exist before guardarSesion runs. Listeners see the token first and the restaurant last;
// code reacting to session_token therefore cannot yet count on the new ids.
void TestApi::sessionStoredInOrder() {
    TestEnv env;
    auto &store = SettingsStore::instance();
    QSignalSpy changed(&store, &SettingsStore::changed);
    api::guardarSesion({QStringLiteral("tok"), 4, 2, 9});
    QStringList keys;
    for (const auto &args : changed)
        keys << args.at(0).toString();
    QCOMPARE(keys, (QStringList{"session_token", "usuario_id", "rol_id", "restaurante_id"}));
    QCOMPARE(store.getString(QStringLiteral("session_token")), QStringLiteral("tok"));
    QCOMPARE(store.getInt(QStringLiteral("usuario_id")), qint64(4));
    QCOMPARE(store.getInt(QStringLiteral("rol_id")), qint64(2));
    QCOMPARE(store.getInt(QStringLiteral("restaurante_id")), qint64(9));
}

void TestApi::mesasOfTwoTextsAreKeyedLabelledAndCached() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("caja"));
    // The same reply is set for the business and the local service, so the result does not depend
    // on which of the two answers.
    server.route(
        "GET", QStringLiteral("/mesas"), DevServer::Services(DevServer::Business | DevServer::Local),
        [](const DevServer::Request &) {
            return DevServer::Reply::json(QJsonArray{QStringLiteral("Mesa 1"), QStringLiteral("Terraza")});
        });
    const secure_http::Result r = run(secure_http::get(api::business(api::kMesas)));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.status(), 200);
    const QJsonValue reply = QJsonDocument::fromJson(r.body()).array();

    const QList<api::Mesa> mesas = api::leerMesas(reply);
    QCOMPARE(mesas.size(), 2);
    QCOMPARE(mesas.at(0).id, QStringLiteral("Mesa 1"));
    QCOMPARE(mesas.at(0).nombre, QStringLiteral("Mesa 1"));
    QCOMPARE(mesas.at(1).id, QStringLiteral("Terraza"));
    QCOMPARE(mesas.at(1).nombre, QStringLiteral("Terraza"));
    QCOMPARE(api::leerNombresMesas(reply), std::optional<QStringList>(QStringList{"Mesa 1", "Terraza"}));

    // Checked after the request and both readers have run: neither fetching nor reading fills the
    // cache, so the caller has to save the list itself.
    QVERIFY(api::leerCacheMesas().isEmpty());
    api::guardarCacheMesas(reply.toArray());
    QCOMPARE(api::leerCacheMesas(), (QStringList{"Mesa 1", "Terraza"}));
    // The cache lives in the settings file, not only in memory.
    QSettings file(env.settingsPath(), QSettings::IniFormat);
    QVERIFY(file.contains(QStringLiteral("cache_mesas")));
}

// Of five entries three become tables: a text serves as both id and name, the number 7 becomes the
// id "7", and an object without an id is kept with an empty one. The null and the nested array are
// dropped.
void TestApi::mesasReaders() {
    const QJsonArray mixed =
        arrayOf(R"(["Barra", {"id": 7, "nombre": "Patio"}, {"nombre": "Sin id"}, null, [1]])");
    const QList<api::Mesa> mesas = api::leerMesas(mixed);
    QCOMPARE(mesas.size(), 3);
    QCOMPARE(mesas.at(0).id, QStringLiteral("Barra"));
    QCOMPARE(mesas.at(1).id, QStringLiteral("7"));
    QCOMPARE(mesas.at(1).nombre, QStringLiteral("Patio"));
    QCOMPARE(mesas.at(2).id, QString());
    // Unlike leerMesas, the reader of names accepts the list as a whole or not at all. One entry
    // that is not text gives no value, and so does an object wrapped around the list, which a
    // caller can tell apart from an empty list.
    QVERIFY(!api::leerNombresMesas(mixed));
    QVERIFY(!api::leerNombresMesas(QJsonObject{{QStringLiteral("mesas"), QJsonArray{}}}));
    QVERIFY(api::leerMesas(QJsonValue(QStringLiteral("Mesa 1"))).isEmpty());

    // Object entries are cached in their generic text form.
    TestEnv env;
    // The object is stored as compact JSON without the spaces of the source, so a cached name may
    // be such a text instead of a plain label.
    api::guardarCacheMesas(arrayOf(R"(["Barra", {"id": 7, "nombre": "Patio"}])"));
    QCOMPARE(api::leerCacheMesas(), (QStringList{"Barra", R"({"id":7,"nombre":"Patio"})"}));
}

void TestApi::platosReaderAndCache() {
    TestEnv env;
    const QJsonArray reply =
        arrayOf(R"([{"id": 1, "nombre": "Ajiaco", "precio": 28000, "categoria": "Sopas", "disponible": true},
                                         {"id": "2", "nombre": "Limonada", "precio": "6500.5", "disponible": false},
                                         {"nombre": "Raro", "precio": true},
                                         "no es un plato"])");
    // The last entry is not an object and is skipped, leaving three. Id and price are also read
    // from text, "2" and "6500.5"; a price of true falls back to 0, and a dish that does not
    // mention disponible counts as available.
    const QList<api::Plato> platos = api::leerPlatos(reply);
    QCOMPARE(platos.size(), 3);
    QCOMPARE(platos.at(0).nombre, QStringLiteral("Ajiaco"));
    QCOMPARE(platos.at(0).precio, 28000.0);
    QCOMPARE(platos.at(0).categoria, QStringLiteral("Sopas"));
    QCOMPARE(platos.at(1).id, qint64(2));
    QCOMPARE(platos.at(1).precio, 6500.5);
    QVERIFY(!platos.at(1).disponible);
    QCOMPARE(platos.at(2).precio, 0.0);
    QVERIFY(platos.at(2).disponible);

    QVERIFY(!api::leerCachePlatos());
    api::guardarCachePlatos(reply);
    QCOMPARE(api::leerCachePlatos(), std::optional<QJsonArray>(reply));
    // The same menu again leaves the settings file alone; a changed one is written.
    QSignalSpy written(&SettingsStore::instance(), &SettingsStore::changed);
    api::guardarCachePlatos(reply);
    // The spy was created after the first save, so it counts from zero. Saving an equal menu must
    // not send changed, which would otherwise wake every listener for nothing.
    QCOMPARE(written.size(), 0);
    const QJsonArray changed = arrayOf(R"([{"id": 1, "nombre": "Ajiaco", "precio": 29000}])");
    api::guardarCachePlatos(changed);
    QCOMPARE(written.size(), 1);
    QCOMPARE(api::leerCachePlatos(), std::optional<QJsonArray>(changed));
    // Written straight to the store, because guardarCachePlatos takes an array and could not
    // produce this content. Valid JSON of the wrong shape and the cut-off text below both read as
    // no cache, not as an empty menu.
    SettingsStore::instance().setString(QStringLiteral("cache_platos_json"),
                                        QStringLiteral(R"({"no":"lista"})"));
    QVERIFY(!api::leerCachePlatos());
    SettingsStore::instance().setString(QStringLiteral("cache_platos_json"), QStringLiteral("[1, 2"));
    QVERIFY(!api::leerCachePlatos());
}

// The reply is laid over the values already in the struct. A field replaces its value if it holds
// more than white space, and is trimmed first: the blank nombre, the empty sitio_web and the
// absent correo keep the defaults, while " 300 123 4567 " loses its outer spaces.
void TestApi::empresaReadingRule() {
    const api::EmpresaInfo defaults{QStringLiteral("Mi negocio"), QStringLiteral("a@b.example"),
                                    QStringLiteral("www.prueba.example"), QStringLiteral("601 000 0000")};
    api::EmpresaInfo info = defaults;
    QVERIFY(api::aplicarEmpresaInfo(
        200, R"({"nombre": "   ", "telefono": " 300 123 4567 ", "sitio_web": ""})", &info));
    QCOMPARE(info.nombre, defaults.nombre);
    QCOMPARE(info.correo, defaults.correo);
    QCOMPARE(info.sitioWeb, defaults.sitioWeb);
    QCOMPARE(info.telefono, QStringLiteral("300 123 4567"));

    api::EmpresaInfo cocina = defaults;
    // With false as last argument the phone number in the reply is ignored although it is not
    // blank, while the name is still taken. The earlier call leaves the argument out and does take
    // the phone, so the default is true.
    QVERIFY(api::aplicarEmpresaInfo(200, R"({"nombre": "Nuevo", "telefono": "1"})", &cocina, false));
    QCOMPARE(cocina.nombre, QStringLiteral("Nuevo"));
    QCOMPARE(cocina.telefono, defaults.telefono);

    // A wrong status, a body that is not an object and a body that is not JSON each return false
    // and leave the name alone. The bodies are spelled out as QByteArray so that the three pairs
    // have one type; otherwise the braced list could not be deduced.
    for (const auto &[status, body] :
         {std::pair{500, QByteArray(R"({"nombre":"X"})")}, std::pair{200, QByteArray(R"(["nombre"])")},
          std::pair{200, QByteArray("nombre=X")}}) {
        api::EmpresaInfo unchanged = defaults;
        QVERIFY(!api::aplicarEmpresaInfo(status, body, &unchanged));
        QCOMPARE(unchanged.nombre, defaults.nombre);
    }
}

void TestApi::empresaFromServer() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("caja"));
    const api::EmpresaInfo defaults{QStringLiteral("Mi negocio"), {}, {}, QStringLiteral("601 000 0000")};
    const api::EmpresaInfo info = run(api::cargarEmpresaInfo(defaults));
    QCOMPARE(info.nombre, server.data().restaurante.value(QStringLiteral("nombre")).toString());
    QCOMPARE(info.telefono, server.data().restaurante.value(QStringLiteral("telefono")).toString());

    DevServer::Fault fault;
    fault.status = 503;
    // The body would be readable as company data, so the status 503 alone has to cause the
    // rejection. If it were ignored, the name would come out as "Caido".
    fault.body = R"({"nombre":"Caido"})";
    server.setFault(DevServer::Account, QString(api::kRestauranteInfo), fault);
    // The local service gets the same fault, so that neither of the two can supply the real name
    // and the second load has to end with the defaults it was given.
    server.setFault(DevServer::Local, QString(api::kRestauranteInfo), fault);
    const api::EmpresaInfo kept = run(api::cargarEmpresaInfo(defaults));
    QCOMPARE(kept.nombre, defaults.nombre);
    QCOMPARE(kept.telefono, defaults.telefono);
}

// Starts the tests with a QCoreApplication, which provides the event loop for the requests without
// needing a display. The moc include has to follow because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
