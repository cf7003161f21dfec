/*
 * Exercises company sign-up from start to finish against the development server that TestEnv
 * starts. Some tests drive RegistroController alone and watch its signals with spies; others type
 * and click through RegistroPage as a user would. A run passes through three requests (company
 * check, registration, sign-in), and a fault set on one path shows what the user is told and how
 * many requests went out. The settings store, the recorded dialogs, the theme flags and the
 * request time-out are shared by the whole process, so init() and cleanup() put the last three
 * back around each test. Spies and faults have to be in place before registrar() is called.
 */
#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "app/start/registro_controller.h"
#include "app/start/registro_page.h"
#include "common/display_flags.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/api.h"
#include "support/login_screen.h"
#include "support/server_log.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/icon_button.h"
#include "theme/spinner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using registro::Formulario;

namespace {

// The paths in the order a registration calls them. The request counts in the data tables rest on
// that order: a failure at the first leaves 1 request in the log, at the second 2, at the third 3.
const QString kVerificar = QStringLiteral("/verificar_empresa.php");
const QString kRegister = QStringLiteral("/register.php");
const QString kInitSes = QStringLiteral("/initses.php");

// Values are positional, and since all of them are strings, two swapped lines would still compile.
// The blanks around the company name are deliberate: registersAndSignsIn() expects them gone from
// the request bodies.
Formulario nuevoRestaurante() {
    return {QStringLiteral(" La Fonda de María "),
            QStringLiteral("901234567"),
            QStringLiteral("604 555 0199"),
            QStringLiteral("Calle 10 # 43-12, Medellín"),
            QStringLiteral("contacto@lafonda.com.co"),
            QStringLiteral("1037654321"),
            QStringLiteral("lafonda.com.co"),
            QStringLiteral("Ana María Pérez"),
            QStringLiteral("aperez"),
            QStringLiteral("Bandeja#Paisa9")};
}

// One key left behind is enough to return true, so a half-written session counts as stored as well
// as a complete one.
bool sessionStored() {
    auto &store = SettingsStore::instance();
    for (const char *key : {"session_token", "usuario_id", "rol_id", "restaurante_id"})
        if (store.contains(QLatin1String(key)))
            return true;
    return false;
}

// Keeps the order in which the notices were raised and skips dialogs of other kinds, so an empty
// list means no notice, not that no dialog was opened.
QList<QString> noticeTexts() {
    QList<QString> out;
    for (const dialogs::Request &r : dialogs::requests())
        if (r.kind == dialogs::Request::Notice)
            out << r.text;
    return out;
}

using support::answering;
using support::dropped;

// Types the form into the screen's fields.
void typeForm(RegistroPage &page, const Formulario &f) {
    // Pairs each widget name with its form value. The names are the lookup keys for
    // support::named, so renaming a field on the page means renaming it here too.
    const QList<QPair<const char *, QString>> fields{{"restauranteNombreInput", f.restauranteNombre},
                                                     {"nitInput", f.nit},
                                                     {"telefonoInput", f.telefono},
                                                     {"direccionInput", f.direccion},
                                                     {"correoInput", f.correo},
                                                     {"documentoIdentidadInput", f.documentoIdentidad},
                                                     {"sitioWebInput", f.sitioWeb},
                                                     {"adminNombreInput", f.adminNombre},
                                                     {"usernameInput", f.username},
                                                     {"passwordInput", f.password}};
    for (const auto &[name, text] : fields) {
        auto *edit = support::named<QLineEdit>(&page, QLatin1String(name));
        // QVERIFY returns from this helper only. With a field missing the test is marked as
        // failed, but the caller carries on with the form filled up to that point.
        QVERIFY(edit);
        // Typing adds to what the field holds, so it is emptied first.
        edit->clear();
        // QTest types Latin-1 keys only; accented texts go in as a paste would.
        bool ascii = true;
        // One character from 128 upwards sends the whole text through insert(): "aperez" is typed
        // key by key, while "Calle 10 # 43-12, Medellín" goes in at once because of its í.
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
}

} // namespace

// Lets a Fault travel through the "fault" column and QFETCH. The macro has to stand at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(DevServer::Fault)

class TestRegistro : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once before the first test, and init() and cleanup() around
    // every test function and every data row. A slot ending in _data fills the table for the slot
    // of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void registersAndSignsIn();
    void failingStep_data();
    void failingStep();
    void timeout_data();
    void timeout();
    void invalidFormSendsNothing();
    void secondPressDoesNothing();
    void screenGoneMidway();
    void fromTheLoginScreen();
    void screenNotice();
    void render_data();
    void render();
};

// Nothing here turns motion back on, so it stays off for the entire run, and tests may look at a
// screen right after a click.
void TestRegistro::initTestCase() {
    motion::setEnabled(false);
    // The application theme, as the frame applies it, for every screen drawn here.
    OrvaneVisuals::followThemeState();
    // init() sets this again, because it clears the dialog state before each test.
    dialogs::setTestMode(true);
    // The user-relied default, before any test shortens it.
    QCOMPARE(registro::detail::requestTimeout(), 30000ms);
}

// Tests count dialogs from zero, as screenNotice() does with its expected single request, so
// earlier records must go first. Both theme flags return to light because the dark rows of
// render() leave ThemeState dark.
void TestRegistro::init() {
    dialogs::clearTestState();
    dialogs::setTestMode(true);
    loginDarkMode().set(false);
    ThemeState::current().setDark(false);
}

// Runs after a failed test too, so the 300 ms or 1500 ms set by a test can't leak into the next
// one, where a slow answer would then look like a time-out.
void TestRegistro::cleanup() {
    registro::detail::setRequestTimeout(30000ms);
}

// The path without faults: one full registration with every request and stored value checked, then
// a second attempt with the same company that must stop at the first request.
void TestRegistro::registersAndSignsIn() {
    TestEnv env;
    DevServer &server = env.startServer();
    RegistroController c;
    // The spies are attached before registrar() because it already emits during the call: the busy
    // state changes before it returns.
    QSignalSpy messages(&c, &RegistroController::message);
    QSignalSpy entered(&c, &RegistroController::sesionIniciada);
    QSignalSpy busy(&c, &RegistroController::busyChanged);
    c.registrar(nuevoRestaurante());
    // Checked before the event loop runs again, so no answer can have arrived yet.
    QVERIFY(c.isBusy());
    // Waits for either outcome. If the registration fails, the wait ends with the message and the
    // next line reports it, instead of the test sitting out the whole time-out.
    QTRY_COMPARE(entered.size() + messages.size(), 1);
    QCOMPARE(messages.size(), 0);
    QVERIFY(!c.isBusy());
    // One change into the busy state and one out of it. A third would mean the button flickers
    // between requests.
    QCOMPARE(busy.size(), 2);

    // The three requests, once each, in order, with the trimmed fields and no bearer token.
    const QList<DevServer::Request> all = server.requests();
    // Size first: the at() calls below need three entries.
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).path, kVerificar);
    QCOMPARE(all.at(1).path, kRegister);
    QCOMPARE(all.at(2).path, kInitSes);
    // Compared byte for byte, so key order matters as much as the values. The check carries only
    // what identifies the company; telephone, address, administrator and password wait for the
    // registration.
    QCOMPARE(
        all.at(0).body,
        QByteArray(
            R"({"restaurante_nombre":"La Fonda de María","nit":"901234567","documento_identidad":"1037654321",)"
            R"("correo":"contacto@lafonda.com.co","sitio_web":"lafonda.com.co"})"));
    QCOMPARE(
        all.at(1).body,
        QByteArray(R"({"restaurante_nombre":"La Fonda de María","nit":"901234567","telefono":"604 555 0199",)"
                   R"("direccion":"Calle 10 # 43-12, Medellín","correo":"contacto@lafonda.com.co",)"
                   R"("documento_identidad":"1037654321","sitio_web":"lafonda.com.co",)"
                   R"("admin_nombre":"Ana María Pérez","username":"aperez","password":"Bandeja#Paisa9"})"));
    // The sign-in reuses the credentials just registered, so the user doesn't type them a second
    // time.
    QCOMPARE(all.at(2).body, QByteArray(R"({"username":"aperez","password":"Bandeja#Paisa9"})"));
    // No session exists until the third answer, so none of the three may carry an Authorization
    // header.
    for (const DevServer::Request &r : all) {
        QCOMPARE(r.service, DevServer::Account);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(r.header("Authorization").isEmpty());
    }

    // The new administrator's session is stored and handed on.
    const DemoAccount *admin = server.data().account(QStringLiteral("aperez"));
    // The lines below dereference this pointer, so a missing account has to end the test here.
    QVERIFY(admin);
    QCOMPARE(admin->rolId, 1);
    // The signal carries the user id first and the role id second.
    QCOMPARE(entered.first().at(0).toLongLong(), qint64(admin->id));
    QCOMPARE(entered.first().at(1).toLongLong(), qint64(1));
    auto &store = SettingsStore::instance();
    // Asks the server whose token was stored. Getting the same account pointer back proves the
    // token belongs to the new administrator, not merely that some text was saved.
    QCOMPARE(server.accountForToken(store.getString(QStringLiteral("session_token"))), admin);
    QCOMPARE(store.getInt(QStringLiteral("usuario_id")), qint64(admin->id));
    QCOMPARE(store.getInt(QStringLiteral("rol_id")), qint64(1));
    QCOMPARE(store.getInt(QStringLiteral("restaurante_id")), qint64(admin->restauranteId));
    // The new company must have received a restaurant id of its own instead of landing in
    // restaurant 1.
    QVERIFY(admin->restauranteId != 1);

    // The same company a second time is turned away by the check; nothing else is sent.
    server.clearLog();
    // User name and company name differ from the first attempt while the NIT stays the same, so
    // the refusal can't come from either of those two.
    Formulario again = nuevoRestaurante();
    again.username = QStringLiteral("otroadmin");
    again.restauranteNombre = QStringLiteral("Otra Fonda Distinta");
    c.registrar(again);
    // The spy was still empty after the first registration, so this one message belongs to the
    // second call.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(),
             QStringLiteral("Ya existe una empresa registrada con ese NIT"));
    // The log was cleared before the call, so the single entry is the company check.
    QCOMPARE(server.requests().size(), 1);
}

// Each row breaks one path and leaves the others alone. "requests" follows from the path: 1 for
// the check, 2 for the registration, 3 for the sign-in. A row whose message is just "Error: " is
// compared as a prefix by failingStep().
void TestRegistro::failingStep_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<DevServer::Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests"); // how many of the three were sent

    // All three ids are non-zero, which leaves the empty token as the only reason to refuse this
    // answer.
    const QByteArray noToken =
        R"({"status":"ok","usuario_id":9,"rol_id":1,"restaurante_id":4,"session_token":""})";
    // The body claims "ok", but the HTTP status decides first.
    QTest::newRow("check 500") << kVerificar << answering(500, R"({"status":"ok"})")
                               << "No se pudo verificar la información de la empresa." << 1;
    QTest::newRow("check refused with message")
        << kVerificar
        << answering(200, R"({"status":"existe","message":"Ya existe una empresa registrada con ese NIT"})")
        << "Ya existe una empresa registrada con ese NIT" << 1;
    // With no message from the server, a fixed text for the step takes its place.
    QTest::newRow("check refused without message")
        << kVerificar << answering(200, R"({"status":"no"})") << "No se pudo verificar la empresa." << 1;
    QTest::newRow("check not json") << kVerificar << answering(200, "<html>hola</html>")
                                    << "Error: La respuesta del servidor no es un objeto JSON." << 1;
    // Valid JSON, yet refused: the answer has to be an object, and an array around a good object
    // gets the same text as plain HTML.
    QTest::newRow("check json array") << kVerificar << answering(200, R"([{"status":"ok"}])")
                                      << "Error: La respuesta del servidor no es un objeto JSON." << 1;
    // An empty body isn't JSON either, but the user sees the registration text, so the status is
    // looked at before the body is read.
    QTest::newRow("register 500") << kRegister << answering(500, "") << "No se pudo completar el registro."
                                  << 2;
    QTest::newRow("register 409") << kRegister << answering(409, R"({"status":"ok"})")
                                  << "No se pudo completar el registro." << 2;
    // 201 counts as success at the HTTP level. That is why the message from the body is shown and
    // not the text for a failed status.
    QTest::newRow("register refused with message")
        << kRegister << answering(201, R"({"status":"existe","message":"El usuario ya está en uso"})")
        << "El usuario ya está en uso" << 2;
    // A message made of one blank counts as none. The fallback ends without a period, while the
    // text for a bad status has one, so the rows tell the two branches apart.
    QTest::newRow("register refused without message")
        << kRegister << answering(200, R"({"status":"error","message":" "})")
        << "No se pudo completar el registro" << 2;
    // A JSON null must lead to the fallback text as well, not to an empty notice.
    QTest::newRow("register refused with a null message")
        << kRegister << answering(200, R"({"status":"error","message":null})")
        << "No se pudo completar el registro" << 2;
    QTest::newRow("check refused with a null message")
        << kVerificar << answering(200, R"({"status":"no","message":null})")
        << "No se pudo verificar la empresa." << 1;
    // The account exists by now, so the text says that the registration went through and only the
    // sign-in failed.
    QTest::newRow("sign-in 500") << kInitSes << answering(500, "<h1>Error</h1>")
                                 << QStringLiteral(
                                        "Registro creado, pero no se pudo iniciar sesión automáticamente.")
                                 << 3;
    QTest::newRow("sign-in refused with message")
        << kInitSes << answering(200, R"({"status":"pendiente","message":"Cuenta pendiente de activación"})")
        << "Cuenta pendiente de activación" << 3;
    QTest::newRow("sign-in refused without message")
        << kInitSes << answering(200, R"({"status":"no_existe"})")
        << QStringLiteral("No se pudo iniciar sesión.") << 3;
    QTest::newRow("sign-in without token") << kInitSes << answering(200, noToken)
                                           << "Registro creado, pero la sesion devuelta no es valida." << 3;
    // The status is "ok", so the null message plays no part; the null token is treated like the
    // empty one above.
    QTest::newRow("sign-in with a null token and message")
        << kInitSes
        << answering(
               200,
               R"({"status":"ok","usuario_id":9,"rol_id":1,"restaurante_id":4,"session_token":null,"message":null})")
        << "Registro creado, pero la sesion devuelta no es valida." << 3;
    QTest::newRow("sign-in refused with a null message")
        << kInitSes << answering(200, R"({"status":"pendiente","message":null})")
        << QStringLiteral("No se pudo iniciar sesión.") << 3;
    // The token is present here, so the refusal comes from the user id, which is 0 under the key
    // "id" with no "usuario_id" beside it.
    QTest::newRow("sign-in with a zero id")
        << kInitSes
        << answering(200, R"({"status":"ok","id":0,"rol_id":1,"restaurante_id":4,"session_token":"t"})")
        << "Registro creado, pero la sesion devuelta no es valida." << 3;
    // The rest of the text describes the network error and can vary, so only the prefix is fixed
    // here.
    QTest::newRow("register connection dropped") << kRegister << dropped() << "Error: " << 2;
}

// Each step's failure ends the sign-up with its own message; nothing is stored and later steps are
// never asked.
void TestRegistro::failingStep() {
    QFETCH(QString, path);
    QFETCH(DevServer::Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, requests);
    TestEnv env;
    DevServer &server = env.startServer();
    // Only this path misbehaves. For a sign-in row the check and the registration really succeed
    // first, which is what brings the count to 3.
    server.setFault(DevServer::Account, path, fault);
    RegistroController c;
    QSignalSpy messages(&c, &RegistroController::message);
    QSignalSpy entered(&c, &RegistroController::sesionIniciada);
    c.registrar(nuevoRestaurante());
    QTRY_COMPARE(messages.size(), 1);
    const QString text = messages.first().at(0).toString();
    // For the prefix row something must follow "Error: ", so a bare prefix with no reason fails
    // too.
    if (message == QLatin1String("Error: "))
        QVERIFY2(text.startsWith(message) && text.size() > message.size(), qPrintable(text));
    else
        QCOMPARE(text, message);
    // A failure gives a message and no sesionIniciada; the two outcomes exclude each other.
    QCOMPARE(entered.size(), 0);
    QVERIFY(!c.isBusy());
    QVERIFY(!sessionStored());
    // Shows that the run stopped at the broken step: a check that fails with 500 leaves 1 entry,
    // so neither the registration nor the sign-in was sent.
    QCOMPARE(server.requests().size(), requests);
}

// One row per request, since each has to be covered by the time limit. The count is again the
// position of the silent path.
void TestRegistro::timeout_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("requests");
    QTest::newRow("company check") << kVerificar << 1;
    QTest::newRow("registration") << kRegister << 2;
    QTest::newRow("sign-in") << kInitSes << 3;
}

// A service that takes the connection and never answers gives the button back with the error.
void TestRegistro::timeout() {
    QFETCH(QString, path);
    QFETCH(int, requests);
    TestEnv env;
    DevServer &server = env.startServer();
    server.setFault(DevServer::Account, path, support::blackHole());
    // Must be set before registrar(). With the default of 30000 ms the wait below would give up
    // long before the time-out came.
    registro::detail::setRequestTimeout(300ms);
    RegistroController c;
    QSignalSpy messages(&c, &RegistroController::message);
    c.registrar(nuevoRestaurante());
    // Ten seconds leave a slow machine ample room over the 300 ms limit; the wait ends as soon as
    // the message arrives.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Error: El servidor no respondió a tiempo."));
    QVERIFY(!c.isBusy());
    QVERIFY(!sessionStored());
    QCOMPARE(server.requests().size(), requests);
}

// The form is checked inside registrar(), before any request, so the message is there when the
// call returns and the busy state is never entered.
void TestRegistro::invalidFormSendsNothing() {
    TestEnv env;
    DevServer &server = env.startServer();
    RegistroController c;
    QSignalSpy messages(&c, &RegistroController::message);
    QSignalSpy busy(&c, &RegistroController::busyChanged);
    Formulario f = nuevoRestaurante();
    // Four digits and nothing else: the text about digits also covers a NIT of the wrong length.
    f.nit = QStringLiteral("9012");
    c.registrar(f);
    QCOMPARE(messages.size(), 1); // at once
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("El NIT debe contener solo números"));
    QCOMPARE(busy.size(), 0);
    // Lets the event loop run, so that a request sent by mistake would have time to reach the
    // server's log.
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
}

// While a registration runs the button shows the ring and "Registrando...", is disabled, and a
// second press (button, Enter, or the controller itself) sends nothing more.
void TestRegistro::secondPressDoesNothing() {
    TestEnv env;
    DevServer &server = env.startServer();
    server.setFault(DevServer::Account, kVerificar, support::blackHole());
    // Long enough for the checks, the capture and the 100 ms wait below to finish while the
    // request is still open, and short enough not to hold up the run.
    registro::detail::setRequestTimeout(1500ms);
    RegistroPage page;
    page.resize(1280, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    typeForm(page, nuevoRestaurante());
    auto *boton = support::named<QPushButton>(&page, QStringLiteral("registrarButton"));
    auto *spinner = support::named<Spinner>(&page, QStringLiteral("registrarSpinner"));
    QVERIFY(boton && spinner);
    QCOMPARE(boton->text(), QStringLiteral("Registrar"));
    QVERIFY(!spinner->isVisible());

    QTest::mouseClick(boton, Qt::LeftButton);
    // The request has arrived but gets no answer, so the screen stays busy for the checks that
    // follow.
    QTRY_COMPARE(server.requests().size(), 1);
    QVERIFY(page.controller()->isBusy());
    QVERIFY(!boton->isEnabled());
    QCOMPARE(boton->text(), QStringLiteral("Registrando..."));
    QVERIFY(spinner->isVisible());
    // A widget's geometry is relative to its parent, so this compares correctly with the spinner
    // as a child of the button.
    QVERIFY(boton->rect().contains(spinner->geometry()));
    // Qt moves the focus on when the focused widget is disabled. It must not land on the back
    // arrow, where the next key press could leave the screen.
    QVERIFY(!support::named<IconButton>(&page, QStringLiteral("registroBack"))->hasFocus());
    support::render(&page, QStringLiteral("registro_ocupado"));

    // Three ways in, one after the other: the disabled button, Enter in the last field, and a
    // direct call that passes by the page altogether.
    QTest::mouseClick(boton, Qt::LeftButton);
    QTest::keyClick(support::named<QLineEdit>(&page, QStringLiteral("passwordInput")), Qt::Key_Return);
    page.controller()->registrar(nuevoRestaurante());
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), 1);
    // The extra presses are ignored silently, and the time-out hasn't fired yet either.
    QVERIFY(noticeTexts().isEmpty());

    // The time-out ends it: the error, and the button back.
    QTRY_COMPARE_WITH_TIMEOUT(noticeTexts().size(), 1, 10000);
    QCOMPARE(noticeTexts().first(), QStringLiteral("Error: El servidor no respondió a tiempo."));
    QVERIFY(boton->isEnabled());
    QCOMPARE(boton->text(), QStringLiteral("Registrar"));
    QVERIFY(!spinner->isVisible());
    // Still one: none of the earlier presses was queued and sent once the button came back.
    QCOMPARE(server.requests().size(), 1);
}

// The screen closed while a request is out: the answer finds nobody and nothing is stored.
void TestRegistro::screenGoneMidway() {
    TestEnv env;
    DevServer &server = env.startServer();
    // Only the delay is set. The 200 ms hold the registration open long enough to delete the
    // controller in between.
    DevServer::Fault slow;
    slow.delayMs = 200;
    server.setFault(DevServer::Account, kRegister, slow);
    // Created with new so that it can be destroyed in the middle of the request.
    auto *c = new RegistroController;
    c->registrar(nuevoRestaurante());
    // Two requests mean that the check has passed and the registration is waiting for its delayed
    // answer.
    QTRY_COMPARE(server.requests().size(), 2);
    delete c;
    // Twice the delay, so the late answer has had its time to arrive before the log is read.
    QTest::qWait(400);
    QCOMPARE(server.requests().size(), 2); // no sign-in after the screen went
    QVERIFY(!sessionStored());
}

// The login's add-person button opens the screen over it; back returns; a registration ends on the
// home shell with the login gone.
void TestRegistro::fromTheLoginScreen() {
    TestEnv env;
    DevServer &server = env.startServer();
    support::LoginScreen start;
    QVERIFY(start.exposed);
    InitSesion *login = start.screen;
    QVERIFY(login);

    QTest::mouseClick(support::named<IconButton>(login, QStringLiteral("registroButton")), Qt::LeftButton);
    // The cast gives null if any other screen is on top, which the next line catches.
    auto *page = qobject_cast<RegistroPage *>(Navigator::current());
    QVERIFY(page);
    // The login stays on the stack under the new screen, so there is something to go back to.
    QCOMPARE(start.frame.depth(), 2);
    QTest::mouseClick(support::named<IconButton>(page, QStringLiteral("registroBack")), Qt::LeftButton);
    QTRY_COMPARE(Navigator::current(), login);
    QCOMPARE(start.frame.depth(), 1);

    QTest::mouseClick(support::named<IconButton>(login, QStringLiteral("registroButton")), Qt::LeftButton);
    // Fetched again, because the earlier pointer belongs to the screen that was left with the back
    // arrow.
    page = qobject_cast<RegistroPage *>(Navigator::current());
    QVERIFY(page);
    QSignalSpy entered(page, &RegistroPage::sesionIniciada);
    typeForm(*page, nuevoRestaurante());
    // One dot (U+2022) for each of the 14 characters of "Bandeja#Paisa9", which also shows that
    // the field took the whole password.
    QCOMPARE(support::named<QLineEdit>(page, QStringLiteral("passwordInput"))->displayText(),
             QString(14, QChar(0x2022)));
    // Enter in the last field registers.
    QTest::keyClick(support::named<QLineEdit>(page, QStringLiteral("passwordInput")), Qt::Key_Return);
    QTRY_COMPARE(entered.size(), 1);
    const DemoAccount *admin = server.data().account(QStringLiteral("aperez"));
    QVERIFY(admin);
    // Role check, then the home shell (its stand-in here), on a stack of its own.
    QTRY_COMPARE(Navigator::current()->objectName(), QStringLiteral("homePlaceholder"));
    // A depth of 1 means that neither the login nor the sign-up lies underneath, so going back
    // can't reach them.
    QCOMPARE(start.frame.depth(), 1);
    QVERIFY(noticeTexts().isEmpty());
}

void TestRegistro::screenNotice() {
    TestEnv env;
    DevServer &server = env.startServer();
    RegistroPage page;
    page.resize(420, 860);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Formulario f = nuevoRestaurante();
    // Refused by the company name rule because the placeholder word comes twice.
    f.restauranteNombre = QStringLiteral("Prueba Prueba SAS");
    typeForm(page, f);
    QTest::mouseClick(support::named<QPushButton>(&page, QStringLiteral("registrarButton")), Qt::LeftButton);
    // No waiting: the rule fails during the click, so the dialog is already recorded.
    QCOMPARE(dialogs::requests().size(), 1);
    const dialogs::Request &r = dialogs::requests().first();
    QCOMPARE(r.title, QStringLiteral("Aviso"));
    QCOMPARE(r.text, QStringLiteral("Ingresa un nombre real de empresa, sin pruebas ni relleno"));
    QCOMPARE(r.buttons, (QList<QString>{QStringLiteral("OK")}));
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(page.formulario().restauranteNombre, QStringLiteral("Prueba Prueba SAS")); // kept for correcting
}

// A cardWidth of 0 means the width isn't checked. In the narrow rows the card follows the window
// and only its margins are tested.
void TestRegistro::render_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("1280 light") << 1280 << 800 << false << 430;
    QTest::newRow("1280 dark") << 1280 << 800 << true << 430;
    QTest::newRow("420 light") << 420 << 860 << false << 0;
    QTest::newRow("420 dark") << 420 << 860 << true << 0;
}

void TestRegistro::render() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, dark);
    QFETCH(int, cardWidth);
    TestEnv env;
    // Theme first, page second, so the page is built with the row's colours.
    ThemeState::current().setDark(dark);
    OrvaneVisuals::followThemeState();
    RegistroPage page;
    page.resize(width, height);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The pointer away from the back arrow, so no hover is drawn.
    QTest::mouseMove(&page, QPoint(4, height / 2));
    QTest::qWait(50);

    auto *card = support::named<QWidget>(&page, QStringLiteral("registroCard"));
    auto *boton = support::named<QPushButton>(&page, QStringLiteral("registrarButton"));
    QVERIFY(card && boton);
    if (cardWidth)
        QCOMPARE(card->width(), cardWidth);
    // Narrow: 16 on each side, so the long hints keep most of their words; nothing cut on the right.
    const int margin = width < 480 ? 16 : 32;
    // Mapped into page coordinates, as the card may sit inside other widgets. QRect::right() is
    // left + width - 1: at a width of 420 a card of 388 starting at 16 ends at 403, and the limit
    // of 420 - 16 + 1 = 405 lets it reach 404.
    const QRect c(card->mapTo(&page, QPoint()), card->size());
    QVERIFY2(c.left() >= margin && c.right() < width - margin + 1,
             qPrintable(QStringLiteral("%1..%2").arg(c.left()).arg(c.right())));

    // The password is masked with the theme's dot, as on the login.
    auto *clave = support::named<QLineEdit>(&page, QStringLiteral("passwordInput"));
    QVERIFY(clave);
    clave->setText(QStringLiteral("abc"));
    QCOMPARE(clave->displayText(), QString(3, QChar(0x2022)));
    // Emptied again so that the capture shows the untouched form with its hints.
    clave->clear();

    const QImage image =
        support::render(&page, QStringLiteral("registro_%1_%2").arg(width).arg(dark ? "oscuro" : "claro"));
    // The picture is measured in device pixels, so the logical size is scaled by its ratio: at a
    // ratio of 2, 420 x 860 becomes 840 x 1720.
    QCOMPARE(image.size(), QSize(width, height) * image.devicePixelRatio());
    // A point near the bottom left corner, outside the card's margin, so it shows the page
    // background. Below half lightness counts as dark.
    const QColor corner = image.pixelColor(2, image.height() - 3);
    QCOMPARE(corner.lightness() < 128, dark);

    // The button, scrolled into view, is filled with the accent.
    auto *scroll = support::named<QScrollArea>(&page, QStringLiteral("registroScroll"));
    // On a low window the button can lie below the visible part, and grab() would then not show
    // it.
    scroll->ensureWidgetVisible(boton);
    QTest::qWait(20);
    const QImage shown = page.grab().toImage();
    // Twelve pixels in from the left and halfway down: inside the fill, away from the outline and
    // the corners.
    const QPoint inButton = boton->mapTo(&page, QPoint(12, boton->height() / 2));
    // name() gives the colour as #rrggbb, so the comparison ignores alpha.
    QCOMPARE(shown.pixelColor(inButton).name(), OrvaneVisuals::mint().name());
    support::render(&page, QStringLiteral("registro_%1_%2_boton").arg(width).arg(dark ? "oscuro" : "claro"));
}

// Widgets need a QApplication, which this macro creates. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRegistro)
#include "test_registro.moc"
