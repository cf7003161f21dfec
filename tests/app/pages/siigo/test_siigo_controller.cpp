// The Siigo link's controller, headless, against the development server on loopback: loading the
// stored configuration and reading its answers, saving (the exact body, the partner default, the
// key kept or replaced), the three tests and their log lines, the log's length, and the access key
// kept out of every status, log line, settings file and diagnostic line.

#include "app/pages/siigo/siigo_controller.h"
#include "common/installation_settings.h"
#include "support/page_fixture.h"

#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace siigo;

namespace {

// Filled by capture() and read by theKeyIsNeverWrittenAnywhere(), which clears it first so that
// lines from earlier tests do not count.
QStringList g_diagnostics;
QMutex g_diagnosticsLock;

// Qt may call a message handler from whichever thread logs, so the append is done under the lock.
// It must not log through Qt itself, and it passes nothing on, so messages stay off the console
// while it is installed.
void capture(QtMsgType, const QMessageLogContext &, const QString &text) {
    const QMutexLocker lock(&g_diagnosticsLock);
    g_diagnostics << text;
}

// Each test builds its own, so the requests counted and the answers forced belong to that test
// alone. The controller is a member of the derived struct and is therefore destroyed before the
// PageFixture base that owns the context it was built from.
struct Siigo : support::PageFixture {
    std::unique_ptr<SiigoController> c;

    Siigo() : PageFixture(QStringLiteral("admin")) {
        // Only the Siigo address is changed; the other settings are copied back as they were. It
        // is set before the controller exists, and the exact body in
        // saveSendsTheFieldsAndForgetsTheKey() expects it as base_url.
        InstallationSettings installation = InstallationSettings::current();
        installation.siigoApiBase = QUrl(QStringLiteral("https://api.siigo.example"));
        InstallationSettings::setCurrent(installation);
        c = std::make_unique<SiigoController>(context);
    }
    // Runs an event loop until the task ends, so network replies are delivered while the test
    // appears to block.
    void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    // Loads, saves and tests share one path and differ by HTTP method: GET loads, PUT saves and
    // POST runs a test. Filtering by method therefore picks out one kind of request.
    QList<DevServer::Request> log(const QByteArray &method) const {
        return support::requests(server, DevServer::Account, QStringLiteral("/siigo.php"), method);
    }
    // Forces one reply for a single method, so other requests to the same path still get the
    // server's normal answer. The fault stays in place for later requests until it is cleared.
    void answer(const QByteArray &method, int status, const QByteArray &body) {
        server.setFault(DevServer::Account, QStringLiteral("/siigo.php"),
                        support::answering(status, body, method));
    }
    // Closes the connection without an HTTP status. This leads the controller to its error texts,
    // where answer() leads it to the texts for a refused request.
    void drop(const QByteArray &method) {
        DevServer::Fault f;
        f.drop = true;
        f.method = method;
        server.setFault(DevServer::Account, QStringLiteral("/siigo.php"), f);
    }
};

} // namespace

// Qt Test pairs a slot with its table by name: loadAnswers_data() supplies the rows and
// loadAnswers() runs once for each. Renaming one of a pair without the other breaks the link.
class TestSiigoController : public QObject {
    Q_OBJECT
private slots:
    void startsUnchecked();
    void loadReadsTheStoredConfiguration();
    void loadAnswers_data();
    void loadAnswers();
    void aFailedLoadIsLogged();
    void aSecondLoadWaitsForTheFirst();
    void saveSendsTheFieldsAndForgetsTheKey();
    void saveWithEmptyFieldsKeepsTheStoredKey();
    void aRefusedSaveKeepsTheKey_data();
    void aRefusedSaveKeepsTheKey();
    void aFailedSaveIsLogged();
    void theThreeTestsAgainstTheServer();
    void testLines_data();
    void testLines();
    void fifteenTestsKeepTwelveShowTen();
    void theKeyIsNeverWrittenAnywhere();
};

// Nothing is started here, so these are the values straight after construction. The partner
// already has its default before any answer arrives.
void TestSiigoController::startsUnchecked() {
    Siigo s;
    QCOMPARE(s.c->estado(), QStringLiteral("Sin comprobar"));
    QCOMPARE(s.c->partner(), QStringLiteral("Orvane"));
    QVERIFY(!s.c->configurado());
    QVERIFY(s.c->log().isEmpty());
    // The order matters as well as the paths, because other tests pick entries by index: 0 for
    // document types, 1 for customers, 2 for products.
    QCOMPARE(pruebas().size(), 3);
    QCOMPARE(pruebas().at(0).path, QStringLiteral("/v1/document-types?type=FV"));
    QCOMPARE(pruebas().at(1).path, QStringLiteral("/v1/customers?page=1&page_size=5"));
    QCOMPARE(pruebas().at(2).path, QStringLiteral("/v1/products?page=1&page_size=5"));
}

void TestSiigoController::loadReadsTheStoredConfiguration() {
    Siigo s;
    // The spy is attached before setClave(), so the single signal expected below also shows that
    // setting the key emits none; the one signal comes from the load.
    QSignalSpy fields(s.c.get(), &SiigoController::camposCambiados);
    s.c->setClave(QStringLiteral("a-medio-escribir"));
    // activated() returns with the request still running, which lets the busy flag and text be
    // checked before the event loop delivers the answer.
    s.c->activated();
    QVERIFY(s.c->cargando());
    QCOMPARE(s.c->estado(), QStringLiteral("Cargando configuracion..."));
    QTRY_VERIFY(!s.c->cargando());
    const auto gets = s.log("GET");
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().query.queryItemValue(QStringLiteral("action")), QStringLiteral("config"));
    QCOMPARE(s.c->estado(), QStringLiteral("Configurado y activo"));
    QVERIFY(s.c->configurado());
    QCOMPARE(s.c->usuario(), QStringLiteral("contabilidad@dorvaluneta.example"));
    QCOMPARE(s.c->partner(), QStringLiteral("Orvane"));
    // The half-typed key set above is gone: a successful load clears it.
    QVERIFY(!s.c->hayClave());
    QCOMPARE(fields.size(), 1);
    // A load that gets an answer leaves the log alone; only a failed connection writes to it, as
    // aFailedLoadIsLogged() shows.
    QVERIFY(s.c->log().isEmpty());
}

// The rows fix two rules. Flags count only as JSON booleans, so the text "true" reads as false,
// and a missing partner_id leaves the default partner in place.
void TestSiigoController::loadAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<bool>("configurado");
    QTest::addColumn<QString>("partner");
    // The partner is taken even when the answer does not count as configured, hence "P1" beside
    // "Sin configurar".
    QTest::newRow("configured as text")
        << 200 << QByteArray(R"({"configured":"true","activo":true,"partner_id":"P1"})") << "Sin configurar"
        << false << "P1";
    QTest::newRow("inactive") << 200 << QByteArray(R"({"configured":true,"activo":false,"username":"u"})")
                              << "Configurado, pero inactivo" << true << "Orvane";
    QTest::newRow("active as text") << 200 << QByteArray(R"({"configured":true,"activo":"true"})")
                                    << "Configurado, pero inactivo" << true << "Orvane";
    QTest::newRow("not configured") << 200 << QByteArray(R"({"configured":false})") << "Sin configurar"
                                    << false << "Orvane";
    // With status 200, a body that is not JSON behaves like an empty configuration and gives no
    // error text.
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "Sin configurar" << false << "Orvane";
    // For a refused load, message wins over error, then error is used, then a fixed text. Here
    // both are present, so "Sin permiso" is shown and "e" is ignored. A refused save follows a
    // different rule.
    QTest::newRow("refused with message") << 403 << QByteArray(R"({"message":"Sin permiso","error":"e"})")
                                          << "Sin permiso" << false << "Orvane";
    QTest::newRow("refused with error")
        << 500 << QByteArray(R"({"error":"Base caida"})") << "Base caida" << false << "Orvane";
    QTest::newRow("refused plainly") << 502 << QByteArray("Bad gateway") << "No se pudo cargar Siigo" << false
                                     << "Orvane";
}

void TestSiigoController::loadAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, estado);
    QFETCH(bool, configurado);
    QFETCH(QString, partner);
    Siigo s;
    s.answer("GET", status, body);
    s.wait(s.c->cargarSiigoConfig());
    QCOMPARE(s.c->estado(), estado);
    QCOMPARE(s.c->configurado(), configurado);
    QCOMPARE(s.c->partner(), partner);
    QVERIFY(!s.c->cargando());
    QVERIFY(s.c->log().isEmpty());
}

void TestSiigoController::aFailedLoadIsLogged() {
    Siigo s;
    s.drop("GET");
    // Typed before the load so that the check below can show a failed load does not overwrite the
    // field.
    s.c->setUsuario(QStringLiteral("escrito"));
    s.wait(s.c->cargarSiigoConfig());
    QCOMPARE(s.c->estado(), QStringLiteral("Error cargando Siigo"));
    QCOMPARE(s.c->log().size(), 1);
    QVERIFY2(s.c->log().first().startsWith(QStringLiteral("Config: error ")), qPrintable(s.c->log().first()));
    // Asks only that some reason follows the prefix, since the wording of a network error is not
    // fixed.
    QVERIFY(s.c->log().first().size() > QStringLiteral("Config: error ").size());
    QCOMPARE(s.c->usuario(), QStringLiteral("escrito"));
    QVERIFY(!s.c->cargando());
}

void TestSiigoController::aSecondLoadWaitsForTheFirst() {
    Siigo s;
    DevServer::Fault slow;
    // The delay keeps the first GET unanswered while the second load is asked for.
    slow.delayMs = 300;
    slow.method = "GET";
    s.server.setFault(DevServer::Account, QStringLiteral("/siigo.php"), slow);
    // A QCoro task starts running when it is called, so the first request is already under way
    // before the next line asks for another load.
    auto first = s.c->cargarSiigoConfig();
    s.wait(s.c->cargarSiigoConfig());
    // The first task must also finish before the fixture goes, or it would resume on a destroyed
    // controller.
    QCoro::waitFor(std::move(first));
    // One GET for two calls: the second sent no request of its own.
    QCOMPARE(s.log("GET").size(), 1);
}

void TestSiigoController::saveSendsTheFieldsAndForgetsTheKey() {
    Siigo s;
    QSignalSpy fields(s.c.get(), &SiigoController::camposCambiados);
    // The spaces are deliberate. User and key must be sent trimmed, and a partner made only of
    // blanks must become the default.
    s.c->setUsuario(QStringLiteral("  nuevo@dorvaluneta.example "));
    s.c->setPartner(QStringLiteral("   "));
    s.c->setClave(QStringLiteral(" K3y-Siigo-2026 "));
    // The task is kept in a variable so that the busy state can be checked between its start and
    // its end.
    auto task = s.c->guardarSiigoConfig();
    QVERIFY(s.c->guardando());
    QCOMPARE(s.c->estado(), QStringLiteral("Guardando configuracion..."));
    s.wait(std::move(task));
    const auto puts = s.log("PUT");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().query.queryItemValue(QStringLiteral("action")), QStringLiteral("config"));
    QCOMPARE(puts.first().header("Content-Type"), QByteArray("application/json"));
    // Compared byte for byte, so the order of the keys counts too. A QJsonObject would sort them
    // by name, with access_key first, and the comparison would fail.
    const QByteArray expected =
        "{\"username\":\"nuevo@dorvaluneta.example\",\"access_key\":\"K3y-Siigo-2026\","
        "\"partner_id\":\"Orvane\",\"base_url\":\"https://api.siigo.example\",\"activo\":true}";
    QCOMPARE(puts.first().body, expected);
    QCOMPARE(s.c->estado(), QStringLiteral("Configuracion Siigo guardada"));
    QVERIFY(s.c->configurado());
    QVERIFY(!s.c->guardando());
    QVERIFY(!s.c->hayClave());
    // The save signals once, when it empties the key. The three setters above were also watched
    // and add nothing.
    QCOMPARE(fields.size(), 1);
    QCOMPARE(s.c->log(), QStringList{QStringLiteral("Guardar config: HTTP 200")});
    // The service keeps the new user and never answers the key back.
    s.wait(s.c->cargarSiigoConfig());
    QCOMPARE(s.c->usuario(), QStringLiteral("nuevo@dorvaluneta.example"));
    QVERIFY(!s.server.requests().last().body.contains("K3y"));
}

void TestSiigoController::saveWithEmptyFieldsKeepsTheStoredKey() {
    Siigo s;
    s.wait(s.c->cargarSiigoConfig());
    // Emptied after the load, because the load fills the partner in. The save must put the default
    // back.
    s.c->setPartner(QString());
    s.wait(s.c->guardarSiigoConfig());
    const QJsonObject sent = s.log("PUT").first().json();
    // The key must be present as an empty string. If it were left out, value() would give an
    // undefined QJsonValue and the comparison would fail.
    QCOMPARE(sent.value(QStringLiteral("access_key")), QJsonValue(QString()));
    QCOMPARE(sent.value(QStringLiteral("partner_id")), QJsonValue(QStringLiteral("Orvane")));
    QCOMPARE(s.c->estado(), QStringLiteral("Configuracion Siigo guardada"));
    // The stored key still answers Siigo.
    s.wait(s.c->probarSiigo(QStringLiteral("Clientes"), pruebas().at(1).path));
    // The newest line comes first, so first() is the result and not the "Probando" line written
    // before it.
    QCOMPARE(s.c->log().first(), QStringLiteral("Clientes: HTTP 200 / Siigo 200 - 1 resultados"));
}

// A refused save shows only the error field. A body with just a message gets the fixed text,
// unlike a refused load.
void TestSiigoController::aRefusedSaveKeepsTheKey_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("estado");
    QTest::newRow("error") << 400 << QByteArray(R"({"error":"Credenciales incompletas","message":"m"})")
                           << "Credenciales incompletas";
    QTest::newRow("message only") << 400 << QByteArray(R"({"message":"m"})") << "No se pudo guardar Siigo";
    QTest::newRow("not json") << 500 << QByteArray("oops") << "No se pudo guardar Siigo";
    // Success depends on the status code: 201 with a body that says ok still counts as refused.
    QTest::newRow("201 is no success")
        << 201 << QByteArray(R"({"status":"ok"})") << "No se pudo guardar Siigo";
}

void TestSiigoController::aRefusedSaveKeepsTheKey() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, estado);
    Siigo s;
    QSignalSpy fields(s.c.get(), &SiigoController::camposCambiados);
    s.answer("PUT", status, body);
    s.c->setUsuario(QStringLiteral("u"));
    s.c->setClave(QStringLiteral("clave-escrita"));
    s.wait(s.c->guardarSiigoConfig());
    QCOMPARE(s.c->estado(), estado);
    // No load ran, so this was false from the start, and a refused save must not turn it on.
    QVERIFY(!s.c->configurado());
    QVERIFY(s.c->hayClave());
    // The key is kept, so no field changed and nothing is signalled. A signal here could make a
    // view rewrite what the user is typing.
    QCOMPARE(fields.size(), 0);
    QCOMPARE(s.c->log(), QStringList{QStringLiteral("Guardar config: HTTP %1").arg(status)});
}

void TestSiigoController::aFailedSaveIsLogged() {
    Siigo s;
    s.drop("PUT");
    s.c->setClave(QStringLiteral("clave-escrita"));
    s.wait(s.c->guardarSiigoConfig());
    QCOMPARE(s.c->estado(), QStringLiteral("Error guardando Siigo"));
    // A dropped connection has no status to report, so the line carries an error where a refused
    // save carries "HTTP 400".
    QVERIFY(s.c->log().first().startsWith(QStringLiteral("Guardar config: error ")));
    QVERIFY(s.c->hayClave());
    QVERIFY(!s.c->guardando());
}

void TestSiigoController::theThreeTestsAgainstTheServer() {
    Siigo s;
    for (const Prueba &p : pruebas())
        s.wait(s.c->probarSiigo(p.label, p.path));
    const auto posts = s.log("POST");
    QCOMPARE(posts.size(), 3);
    QCOMPARE(posts.at(2).query.queryItemValue(QStringLiteral("action")), QStringLiteral("request"));
    // The request meant for Siigo travels inside the POST: its method and path are data in the
    // body, and the service makes the call.
    QCOMPARE(posts.at(2).body, QByteArray(R"({"method":"GET","path":"/v1/products?page=1&page_size=5"})"));
    // Each test writes two lines, one at the start and one with the result, and new lines go on
    // top. Three tests give six lines, to be read from the bottom up.
    QCOMPARE(
        s.c->log(),
        (QStringList{"Productos: HTTP 200 / Siigo 200 - 5 resultados", "Probando Productos...",
                     "Clientes: HTTP 200 / Siigo 200 - 1 resultados", "Probando Clientes...",
                     "Tipos factura: HTTP 200 / Siigo 200 - 1 resultados", "Probando Tipos factura..."}));
}

// A line holds the service's HTTP status, then Siigo's own status_code or "-" if there is none,
// then a detail after " - " when the answer has one. In that detail, error wins over message.
void TestSiigoController::testLines_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    QTest::newRow("no status_code") << 200 << QByteArray("{}") << "Productos: HTTP 200 / Siigo -";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "Productos: HTTP 200 / Siigo -";
    QTest::newRow("Siigo refused") << 200
                                   << QByteArray(
                                          R"({"status_code":401,"error":"Token vencido","message":"m"})")
                                   << "Productos: HTTP 200 / Siigo 401 - Token vencido";
    // Unlike the flags of the configuration, a status_code sent as text is accepted.
    QTest::newRow("code as text, message") << 200 << QByteArray(R"({"status_code":"200","message":"ok"})")
                                           << "Productos: HTTP 200 / Siigo 200 - ok";
    // The first dash stands for the missing Siigo code and the second separates the detail.
    QTest::newRow("service refused") << 409 << QByteArray(R"({"error":"Siigo no esta configurado"})")
                                     << "Productos: HTTP 409 / Siigo - - Siigo no esta configurado";
}

void TestSiigoController::testLines() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    Siigo s;
    s.answer("POST", status, body);
    s.wait(s.c->probarSiigo(QStringLiteral("Productos"), pruebas().at(2).path));
    QCOMPARE(s.c->log(), (QStringList{line, QStringLiteral("Probando Productos...")}));
}

void TestSiigoController::fifteenTestsKeepTwelveShowTen() {
    Siigo s;
    // The first of the fifteen tests fails on purpose, to show that a dropped request also ends in
    // a result line. The fault must then be cleared, or the other fourteen would fail as well.
    s.drop("POST");
    s.wait(s.c->probarSiigo(QStringLiteral("Clientes"), pruebas().at(1).path));
    QVERIFY(s.c->log().first().startsWith(QStringLiteral("Clientes: error ")));
    s.server.clearFaults();
    for (int i = 1; i < 15; ++i)
        s.wait(s.c->probarSiigo(QStringLiteral("Prueba %1").arg(i), pruebas().at(0).path));
    // Fifteen tests write 30 lines and the log keeps the newest 12. At two lines a test, that
    // leaves tests 14 down to 9, so the oldest line kept is the start of "Prueba 9".
    QCOMPARE(s.c->log().size(), 12);
    QCOMPARE(s.c->logVisible().size(), 10);
    QCOMPARE(s.c->log().first(), QStringLiteral("Prueba 14: HTTP 200 / Siigo 200 - 1 resultados"));
    QCOMPARE(s.c->log().last(), QStringLiteral("Probando Prueba 9..."));
    // The visible part is the newest ten of the twelve, in the same order.
    QCOMPARE(s.c->logVisible(), s.c->log().mid(0, 10));
}

void TestSiigoController::theKeyIsNeverWrittenAnywhere() {
    const QString key = QStringLiteral("Zx9-clave-secreta-Siigo");
    g_diagnostics.clear();
    // Installed before the fixture is built and removed after the inner block ends, so messages
    // from construction and destruction are captured too.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        Siigo s;
        // A service that echoes the key in its refusal.
        s.answer("PUT", 400,
                 QByteArray(R"({"error":"Clave )") + key.toUtf8() + QByteArray(R"( rechazada"})"));
        s.c->setUsuario(QStringLiteral("u"));
        s.c->setClave(key);
        s.wait(s.c->guardarSiigoConfig());
        // The key is masked within the server's text and the words around it stay: "Clave <key>
        // rechazada" becomes "Clave •••• rechazada".
        QCOMPARE(s.c->estado(), QStringLiteral("Clave •••• rechazada"));
        QVERIFY(s.c->hayClave());
        // The refused save kept the key, so the next save sends it again without it being typed
        // anew, and this time it succeeds.
        s.server.clearFaults();
        s.wait(s.c->guardarSiigoConfig());
        QCOMPARE(s.c->estado(), QStringLiteral("Configuracion Siigo guardada"));
        QVERIFY(!s.c->hayClave());
        s.wait(s.c->probarSiigo(QStringLiteral("Productos"), pruebas().at(2).path));
        s.wait(s.c->cargarSiigoConfig());
        // Two saves and one test give four lines, well under the limit of twelve, so no line has
        // been dropped before the check.
        QStringList shown = s.c->log();
        shown << s.c->estado();
        for (const QString &line : std::as_const(shown))
            QVERIFY2(!line.contains(key), qPrintable(line));
        QFile settings(s.env.settingsPath());
        if (settings.open(QIODevice::ReadOnly))
            QVERIFY(!settings.readAll().contains(key.toUtf8()));
    }
    // The earlier handler goes back before the list is read, so capture() no longer adds to it
    // during the loop.
    qInstallMessageHandler(previous);
    for (const QString &line : std::as_const(g_diagnostics))
        QVERIFY2(!line.contains(key), qPrintable(line));
}

// The controller needs an event loop but no widgets, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestSiigoController)
#include "test_siigo_controller.moc"
