/*
 * Exercises the login controller and the login screen against an in-process test server, checking
 * the texts shown, the requests sent and what ends up in the settings store. Controller tests call
 * login() directly and wait on its signals, while screen tests type and click on real widgets and
 * read the notices that the dialogs' test mode records. The settings store, the dark-look flags
 * and the recorded dialogs are shared by the whole process, so init() clears part of that state
 * and individual tests put their own starting values in place first. A TestEnv comes before the
 * controller or screen in the tests that need one, and scripted answers are registered before the
 * sign-in starts.
 */
#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/start/login.h"
#include "app/start/login_logo.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "common/display_flags.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/api.h"
#include "support/login_screen.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/dialogs.h"
#include "theme/icon_button.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Expected when the server answers with an error status and no readable message; %1 takes the HTTP
// status, so 401 gives "No se pudo iniciar sesion. Codigo 401."
const QString kSinCodigo = QStringLiteral("No se pudo iniciar sesion. Codigo %1.");
const QString kNoExiste =
    QStringLiteral("Usuario no encontrado. Tienes que registrarte, presiona el botón en la "
                   "parte superior derecha para realizar tu registro");

// Answers the login exchange with `status` and `body` on the account service and the local server.
void scriptLogin(DevServer &server, int status, const QByteArray &body) {
    // One route covers both services, so the scripted answer is the same whichever of the two the
    // client asks. The handler copies status and body because it runs after this function has
    // returned.
    server.route("POST", QString(api::kInitSes), DevServer::Services(DevServer::Account | DevServer::Local),
                 [status, body](const DevServer::Request &) {
                     return DevServer::Reply{status, body};
                 });
}

// True as soon as one of the four keys exists, so a negated check also rules out a half-written
// session.
bool sessionStored() {
    auto &store = SettingsStore::instance();
    return store.contains(QStringLiteral("session_token")) || store.contains(QStringLiteral("usuario_id")) ||
           store.contains(QStringLiteral("rol_id")) || store.contains(QStringLiteral("restaurante_id"));
}

// Keeps the order in which the notices were requested and skips other kinds of dialog, so a test
// can compare the whole list and catch an extra notice.
QList<QString> noticeTexts() {
    QList<QString> out;
    for (const dialogs::Request &r : dialogs::requests())
        if (r.kind == dialogs::Request::Notice)
            out << r.text;
    return out;
}

// Searches all descendants and needs both the object name and the type to match. A miss returns
// null after a warning that names the widget; callers that dereference the result at once rely on
// it being there.
template <typename T> T *find(QWidget *root, const char *name) {
    T *w = root->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget named %s", name);
    return w;
}

} // namespace

// Qt Test runs initTestCase() once, then init() before each test function and again before each
// data row. A slot ending in _data fills the table for the slot of the same name without that
// ending, so the two must be renamed together.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void loginOutcomes_data();
    void loginOutcomes();
    void blankUserSendsNothing();
    void unreachableServer();
    void hugeServerTextIsCut();
    void safeMapFromBody_data();
    void safeMapFromBody();
    void themeToggleStoresAndSetsTheFlag();
    void windowStartsInTheStoredLook();
    void instalarAndroid();
    void screenSignsInByTyping();
    void screenShowsRefusalInTheNotice();
    void keyboardOnlySignIn_data();
    void keyboardOnlySignIn();
    void screenLooks();
    void layouts_data();
    void layouts();
    void render_data();
    void render();
};

void TestLogin::initTestCase() {
    // Set once for the run; no test here turns motion back on.
    motion::setEnabled(false);
    dialogs::setTestMode(true);
}

// Without this reset, notices recorded by one test or data row would still be in the list that
// noticeTexts() reads in the next. Only the login's own flag goes back to light here; ThemeState
// is left as it was.
void TestLogin::init() {
    dialogs::clearTestState();
    dialogs::setTestMode(true);
    loginDarkMode().set(false);
}

// Rows cover refusals by status, refusals by body, unreadable bodies and incomplete sessions, then
// one success. The usuario and rol columns are read only when notice is empty, so the zeros in the
// refusal rows are fillers.
void TestLogin::loginOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice"); // empty: no notice, the session is stored
    QTest::addColumn<qint64>("usuario");
    QTest::addColumn<qint64>("rol");

    // The body holds no message to show, so the text falls back to the one carrying the status
    // code.
    QTest::newRow("401, not json") << 401 << QByteArray("<h1>Unauthorized</h1>") << kSinCodigo.arg(401)
                                   << qint64(0) << qint64(0);
    QTest::newRow("403 with message") << 403 << QByteArray(R"({"message":"Cuenta suspendida"})")
                                      << QStringLiteral("Cuenta suspendida") << qint64(0) << qint64(0);
    // The server's own message "x" must not appear: this status has a fixed text that takes
    // precedence.
    QTest::newRow("no_existe") << 200 << QByteArray(R"({"status":"no_existe","message":"x"})") << kNoExiste
                               << qint64(0) << qint64(0);
    QTest::newRow("refused with message")
        << 200 << QByteArray(R"({"status":"error","message":"Contraseña incorrecta"})")
        << QStringLiteral("Contraseña incorrecta") << qint64(0) << qint64(0);
    // With status 200 and no message the fallback carries no code, unlike the 401 row.
    QTest::newRow("refused without message")
        << 200 << QByteArray(R"({"status":"bloqueado"})") << QStringLiteral("No se pudo iniciar sesión.")
        << qint64(0) << qint64(0);
    // The element inside says "ok", but a top-level array counts as an empty answer and is
    // refused.
    QTest::newRow("json array") << 200 << QByteArray(R"([{"status":"ok","usuario_id":1}])")
                                << QStringLiteral("No se pudo iniciar sesión.") << qint64(0) << qint64(0);
    QTest::newRow("10 MB of text") << 200 << QByteArray(10 * 1024 * 1024, 'x')
                                   << QStringLiteral("No se pudo iniciar sesión.") << qint64(0) << qint64(0);
    // An "ok" status is not enough for a session: here the ids are fine and only the token is
    // empty. The next row does the reverse, with a token present and a role of 0.
    QTest::newRow("empty token")
        << 200
        << QByteArray(R"({"status":"ok","usuario_id":3,"rol_id":3,"restaurante_id":1,"session_token":""})")
        << QStringLiteral("El servidor no devolvio una sesion valida.") << qint64(0) << qint64(0);
    QTest::newRow("zero role")
        << 200
        << QByteArray(R"({"status":"ok","usuario_id":3,"rol_id":0,"restaurante_id":1,"session_token":"t"})")
        << QStringLiteral("El servidor no devolvio una sesion valida.") << qint64(0) << qint64(0);
    // The user id arrives under "id" instead of "usuario_id", and the role as the text "2", which
    // must be stored and reported as the number 2.
    QTest::newRow("id and role as text")
        << 200
        << QByteArray(R"({"status":"ok","id":4,"rol_id":"2","restaurante_id":9,"session_token":"tok-4"})")
        << QString() << qint64(4) << qint64(2);
}

void TestLogin::loginOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    QFETCH(qint64, usuario);
    QFETCH(qint64, rol);
    TestEnv env;
    DevServer &server = env.startServer();
    scriptLogin(server, status, body);

    InitSesionController c;
    QSignalSpy messages(&c, &InitSesionController::message);
    QSignalSpy entered(&c, &InitSesionController::sesionIniciada);
    // Watching starts before login(), so the list of changed keys holds the session writes in the
    // order they happen.
    QSignalSpy changed(&SettingsStore::instance(), &SettingsStore::changed);
    c.login(QStringLiteral(" usuario "), QStringLiteral("clave"));
    // Exactly one of the two signals is expected, so waiting on the sum ends the wait for a
    // refusal and a success alike.
    QTRY_COMPARE(messages.size() + entered.size(), 1);
    QCOMPARE(c.loginsRunning(), 0);
    // Compared byte for byte, so key order and the compact form count. The user name was passed as
    // " usuario " and must be sent without its outer spaces.
    QCOMPARE(server.requests(DevServer::Account, QString(api::kInitSes)).first().body,
             QByteArray(R"({"username":"usuario","password":"clave"})"));

    if (!notice.isEmpty()) {
        QCOMPARE(messages.first().at(0).toString(), notice);
        QCOMPARE(entered.size(), 0);
        QVERIFY(!sessionStored());
        return;
    }
    QCOMPARE(entered.first().at(0).toLongLong(), usuario);
    QCOMPARE(entered.first().at(1).toLongLong(), rol);
    auto &store = SettingsStore::instance();
    // The token "tok-4" and the restaurant 9 are written out here rather than taken from the
    // table, so another success row must use the same values or add columns for them.
    QCOMPARE(store.getString(QStringLiteral("session_token")), QStringLiteral("tok-4"));
    QCOMPARE(store.getInt(QStringLiteral("usuario_id")), usuario);
    QCOMPARE(store.getInt(QStringLiteral("rol_id")), rol);
    QCOMPARE(store.getInt(QStringLiteral("restaurante_id")), qint64(9));
    QStringList order;
    for (const auto &args : changed)
        order << args.at(0).toString();
    // Fixes both the order and the number of writes: the token goes first, the restaurant last,
    // and each key is announced once.
    QCOMPARE(order, (QStringList{"session_token", "usuario_id", "rol_id", "restaurante_id"}));
}

void TestLogin::blankUserSendsNothing() {
    TestEnv env;
    DevServer &server = env.startServer();
    InitSesionController c;
    QSignalSpy messages(&c, &InitSesionController::message);
    // Spaces and a tab count as an empty user name, and below, two spaces count as an empty
    // password. The counts are read right after each call, without running the event loop, so the
    // message has to be emitted inside login().
    c.login(QStringLiteral("   \t"), QStringLiteral("mesero123"));
    QCOMPARE(messages.size(), 1); // at once: nothing is sent
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Ingresa usuario y contrasena."));
    c.login(QStringLiteral("mesero"), QStringLiteral("  "));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(c.loginsRunning(), 0);
    QVERIFY(server.requests().isEmpty());
}

void TestLogin::unreachableServer() {
    TestEnv env; // account service and local server addresses where nothing listens
    InitSesionController c;
    QSignalSpy messages(&c, &InitSesionController::message);
    c.login(QStringLiteral("mesero"), QStringLiteral("mesero123"));
    // A failed connection can take longer to be reported than the default wait of QTRY_COMPARE
    // allows, hence the 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 30000);
    const QString text = messages.first().at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("No se pudo conectar con el servidor: ")), qPrintable(text));
    // Something must follow the fixed prefix, so that the user also sees a reason.
    QVERIFY(text.size() > QStringLiteral("No se pudo conectar con el servidor: ").size());
    QVERIFY(!sessionStored());
}

void TestLogin::hugeServerTextIsCut() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString huge(5 * 1024 * 1024, QLatin1Char('m'));
    // Status 403 with a message takes the path that shows the server's own text, which is the one
    // that needs a limit.
    scriptLogin(server, 403, QJsonDocument(QJsonObject{{QStringLiteral("message"), huge}}).toJson());
    InitSesionController c;
    QSignalSpy messages(&c, &InitSesionController::message);
    c.login(QStringLiteral("mesero"), QStringLiteral("x"));
    QTRY_COMPARE(messages.size(), 1);
    const QString text = messages.first().at(0).toString();
    // The limit counts the kept characters, and the ellipsis adds one more. The next check makes
    // sure the cut is at the end, with the last kept "m" directly before the ellipsis.
    QCOMPARE(text.size(), InitSesionController::kMaxShownText + 1);
    QVERIFY(text.endsWith(QStringLiteral("m…")));
}

// Only a top-level object yields entries. An array around an object, a bare value, an object
// broken off after its colon and an empty body all give an empty map, so callers can look up keys
// without checking the parse first.
void TestLogin::safeMapFromBody_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("keys");
    QTest::newRow("object") << QByteArray(R"({"status":"ok","id":4})") << 2;
    QTest::newRow("array") << QByteArray(R"([{"status":"ok"}])") << 0;
    QTest::newRow("text") << QByteArray(R"("ok")") << 0;
    QTest::newRow("number") << QByteArray("42") << 0;
    QTest::newRow("broken") << QByteArray(R"({"status":)") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestLogin::safeMapFromBody() {
    QFETCH(QByteArray, body);
    QFETCH(int, keys);
    QCOMPARE(InitSesionController::safeMapFromBody(body).size(), keys);
}

void TestLogin::themeToggleStoresAndSetsTheFlag() {
    TestEnv env;
    auto &store = SettingsStore::instance();
    InitSesionController c;
    c.loadTheme();
    QVERIFY(!c.isDark());
    // Loading with nothing stored gives the light look but must not write that default to the
    // store.
    QVERIFY(!store.contains(QStringLiteral("modo_oscuro")));

    QSignalSpy dark(&c, &InitSesionController::darkChanged);
    QSignalSpy flag(&loginDarkMode(), &ObservableBool::changed);
    c.toggleTheme();
    QVERIFY(c.isDark());
    QVERIFY(loginDarkMode().value());
    // One toggle gives one signal from the controller and one from the shared flag; a second would
    // mean that the two set each other off.
    QCOMPARE(dark.size(), 1);
    QCOMPARE(flag.size(), 1);
    QCOMPARE(store.getBool(QStringLiteral("modo_oscuro")), true);

    // A new screen starts in the stored look.
    loginDarkMode().set(false);
    // The shared flag has just been put back to light, so a dark result here can only come from
    // the stored value.
    InitSesionController next;
    next.loadTheme();
    QVERIFY(next.isDark());
    QVERIFY(loginDarkMode().value());
    next.toggleTheme();
    // The fallback passed is true, so a missing key would fail the check: false must really have
    // been written.
    QCOMPARE(store.getBool(QStringLiteral("modo_oscuro"), true), false);
    QVERIFY(!loginDarkMode().value());
}

// Read before the first screen, the stored dark look is the window's from its first frame: the
// login does not change the look again (which fades the window from the light one).
void TestLogin::windowStartsInTheStoredLook() {
    TestEnv env;
    // The store says dark while both in-memory flags are set to light below, so the dark look seen
    // later must come from loadStoredLook(). That call has to precede the frame, whose first
    // painting already uses the look.
    SettingsStore::instance().setBool(QLatin1String(ThemeState::kModoOscuro), true);
    loginDarkMode().set(false);
    ThemeState::current().setDark(false);
    QVERIFY(InitSesionController::loadStoredLook());
    AppFrame frame;
    QVERIFY(ThemeState::current().dark());
    frame.resize(1280, 800);
    frame.show();
    // Counting starts once the frame is shown, so a look change caused by installing or opening
    // the login would be caught.
    QSignalSpy changing(&ThemeState::current(), &ThemeState::aboutToChange);
    InitSesion::install();
    Navigator::goToLogin();
    QVERIFY(qobject_cast<InitSesion *>(Navigator::current()));
    QCOMPARE(changing.size(), 0);
    QVERIFY(ThemeState::current().dark());
    // Puts the shared look back to light for the tests that follow, since init() resets only the
    // login flag and not ThemeState.
    loginDarkMode().set(false);
    ThemeState::current().setDark(false);
}

void TestLogin::instalarAndroid() {
    TestEnv env;
    InstallationSettings s = TestEnv::installationFor(nullptr);
    s.productSite = QUrl(QStringLiteral("https://producto.example"));
    InstallationSettings::setCurrent(s);
    InitSesionController c;
    QSignalSpy messages(&c, &InitSesionController::message);
    QList<QUrl> opened;
    // Stands in for the system's opener, so no browser starts; its return value tells the
    // controller whether opening worked.
    c.setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QVERIFY(c.instalarAndroid());
    // The download path is joined to the configured product site, and the opener is called once.
    // Success stays silent, as the empty message list below shows.
    QCOMPARE(opened,
             (QList<QUrl>{QUrl(QStringLiteral("https://producto.example/downloads/Orvane-Android.apk"))}));
    QCOMPARE(messages.size(), 0);

    // A refusing opener must both make the method return false and give the user a message.
    c.setUrlOpener([](const QUrl &) { return false; });
    QVERIFY(!c.instalarAndroid());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("No se pudo abrir la descarga de Android."));
}

void TestLogin::screenSignsInByTyping() {
    TestEnv env;
    DevServer &server = env.startServer();
    support::LoginScreen login;
    QVERIFY(login.exposed);
    InitSesion *screen = login.screen;
    QVERIFY(screen);
    QSignalSpy entered(screen, &InitSesion::sesionIniciada);
    // A listener that also moves on (as start-up may wire it) must not give a second role check.
    connect(screen, &InitSesion::sesionIniciada, screen,
            [](qint64 u, qint64 r) { Navigator::goToRoleCheck(int(u), int(r)); });
    // Collects the user and role of each role check that becomes current. The frame's signal is
    // used because the login screen itself is replaced on success.
    QList<QPair<int, int>> roleChecks;
    connect(&login.frame, &AppFrame::currentChanged, this, [&roleChecks](QWidget *w) {
        if (auto *check = qobject_cast<MenuHome *>(w))
            roleChecks << qMakePair(check->controller()->usuarioId(), check->controller()->rolId());
    });

    auto *usuario = find<QLineEdit>(screen, "usuarioInput");
    auto *password = find<QLineEdit>(screen, "passwordInput");
    auto *boton = find<QPushButton>(screen, "loginButton");
    QVERIFY(usuario && password && boton);
    QTest::keyClicks(usuario, QStringLiteral("mesero"));
    QTest::keyClicks(password, QStringLiteral("mesero123"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // "mesero123" has nine characters, so nine U+2022 bullets must show and none of the text.
    QCOMPARE(password->displayText(), QString(9, QChar(0x2022)));
    QTest::mouseClick(boton, Qt::LeftButton);
    QVERIFY(boton->isEnabled()); // stays enabled while the sign-in runs

    QTRY_COMPARE(entered.size(), 1);
    // The expected ids come from the server's own demo account, so the test keeps working if that
    // data is renumbered.
    const DemoAccount *mesero = server.data().account(QStringLiteral("mesero"));
    QCOMPARE(entered.first().at(0).toLongLong(), qint64(mesero->id));
    QCOMPARE(entered.first().at(1).toLongLong(), qint64(mesero->rolId));
    // The stored token must be one that the server recognises, not just some non-empty text.
    QVERIFY(server.accountForToken(SettingsStore::instance().getString(QStringLiteral("session_token"))));
    QVERIFY(noticeTexts().isEmpty());
    // The login screen gave way to the role check for that user.
    QTRY_COMPARE(roleChecks, (QList<QPair<int, int>>{qMakePair(mesero->id, mesero->rolId)}));
    QTRY_VERIFY(!qobject_cast<InitSesion *>(Navigator::current()));
}

void TestLogin::screenShowsRefusalInTheNotice() {
    TestEnv env;
    DevServer &server = env.startServer();
    scriptLogin(server, 200, R"({"status":"error","message":"Contraseña incorrecta"})");
    InitSesion screen;
    screen.resize(420, 860);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    // Blanks only: the notice at once, nothing sent.
    QTest::keyClicks(find<QLineEdit>(&screen, "usuarioInput"), QStringLiteral("   "));
    QTest::keyClicks(find<QLineEdit>(&screen, "passwordInput"), QStringLiteral("clave"));
    QTest::mouseClick(find<QPushButton>(&screen, "loginButton"), Qt::LeftButton);
    QCOMPARE(noticeTexts(), (QList<QString>{QStringLiteral("Ingresa usuario y contrasena.")}));
    QVERIFY(server.requests().isEmpty());

    // Removes the blanks typed before, so the name becomes exactly "mesero". The password is not
    // typed again: "clave" has to survive the first refusal, or the blank-field notice would come
    // up a second time.
    find<QLineEdit>(&screen, "usuarioInput")->setText(QString());
    QTest::keyClicks(find<QLineEdit>(&screen, "usuarioInput"), QStringLiteral("mesero"));
    QTest::keyClick(find<QLineEdit>(&screen, "passwordInput"), Qt::Key_Return);
    // The notice from the blank attempt is still in the list, so the server's refusal is the
    // second entry.
    QTRY_COMPARE(noticeTexts().size(), 2);
    const dialogs::Request &r = dialogs::requests().last();
    QCOMPARE(r.title, QStringLiteral("Aviso"));
    QCOMPARE(r.text, QStringLiteral("Contraseña incorrecta"));
    QCOMPARE(r.buttons, (QList<QString>{QStringLiteral("OK")}));
    QVERIFY(!sessionStored());
}

void TestLogin::keyboardOnlySignIn_data() {
    QTest::addColumn<bool>("enterInUserField");
    QTest::addColumn<bool>("cardAfterFirstFrame");
    QTest::newRow("Enter in the password") << false << false;
    QTest::newRow("Enter in the user name") << true << false;
    QTest::newRow("card built after the first frame, as at start-up") << false << true;
}

// Typing goes to the user name as soon as the screen shows (or, at start-up, as soon as its card
// follows the first frame); Tab reaches the password; Enter in either field signs in. No mouse.
void TestLogin::keyboardOnlySignIn() {
    QFETCH(bool, enterInUserField);
    QFETCH(bool, cardAfterFirstFrame);
    TestEnv env;
    env.startServer();
    // Has to be called before the screen is constructed, as the check after the constructor
    // expects the card to be missing in this mode and present otherwise.
    if (cardAfterFirstFrame)
        InitSesion::showCardAfterFirstFrame();
    InitSesion screen;
    QCOMPARE(screen.findChild<QWidget *>(QStringLiteral("loginCard")) == nullptr, cardAfterFirstFrame);
    screen.resize(1280, 800);
    screen.show();
    // Waits for the window to be active, not merely exposed, because keyboard focus depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    // In the delayed case the card appears only once events have run, so the field is polled for.
    // Widget pointers are taken after this point.
    QTRY_VERIFY(find<QLineEdit>(&screen, "usuarioInput"));
    QVERIFY(find<QWidget>(&screen, "loginCard")->isVisible());
    QSignalSpy entered(&screen, &InitSesion::sesionIniciada);
    auto *usuario = find<QLineEdit>(&screen, "usuarioInput");
    auto *password = find<QLineEdit>(&screen, "passwordInput");
    QCOMPARE(QApplication::focusWidget(), usuario);
    // Keys go to whichever widget has the focus rather than to a named field, so a wrong starting
    // focus or tab order makes the test fail.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mesero"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mesero123"));
    QCOMPARE(password->displayText(), QString(9, QChar(0x2022)));
    if (enterInUserField) {
        // Shift+Tab goes back from the password, so Return is pressed in the user name with both
        // fields filled.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), usuario);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 10000);
    // Neither Tab nor Return may leave a character behind, and signing in does not clear the
    // fields.
    QCOMPARE(usuario->text(), QStringLiteral("mesero"));
    QCOMPARE(password->text(), QStringLiteral("mesero123"));
}

void TestLogin::screenLooks() {
    TestEnv env;
    InitSesion screen;
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *tema = find<IconButton>(&screen, "temaButton");
    QVERIFY(tema);
    // The tooltip names the look that a click leads to, not the current one: "Modo oscuro" while
    // light, "Modo claro" after the switch.
    QCOMPARE(tema->toolTip(), QStringLiteral("Modo oscuro"));
    QCOMPARE(find<IconButton>(&screen, "servidorLocalButton")->toolTip(), QStringLiteral("Servidor local"));
    QCOMPARE(find<IconButton>(&screen, "registroButton")->toolTip(), QStringLiteral("Registrate ahora"));
    QCOMPARE(find<IconButton>(&screen, "registroButton")->sizeHint(), QSize(49, 49));
    // Icon-only buttons are named by their action.
    QCOMPARE(tema->accessibleName(), QStringLiteral("Modo oscuro"));
    QCOMPARE(find<IconButton>(&screen, "servidorLocalButton")->accessibleName(),
             QStringLiteral("Servidor local"));
    QCOMPARE(find<IconButton>(&screen, "registroButton")->accessibleName(),
             QStringLiteral("Registrate ahora"));
    QCOMPARE(find<QLineEdit>(&screen, "usuarioInput")->placeholderText(),
             QStringLiteral("Ingresa tu usuario"));
    QCOMPARE(find<QLineEdit>(&screen, "passwordInput")->placeholderText(),
             QStringLiteral("Ingresa tu contraseña"));
    QCOMPARE(find<QPushButton>(&screen, "loginButton")->text(), QStringLiteral("¡Todo listo!"));
    QCOMPARE(find<QPushButton>(&screen, "instalarAndroidButton")->text(), QStringLiteral("Instalar Android"));
    auto *surface = screen.findChild<AeroSurface *>();
    QVERIFY(surface);
    QVERIFY(!ThemeState::current().dark());

    QTest::mouseClick(tema, Qt::LeftButton);
    QCOMPARE(tema->toolTip(), QStringLiteral("Modo claro"));
    QCOMPARE(tema->accessibleName(), QStringLiteral("Modo claro"));
    QVERIFY(ThemeState::current().dark());
    QVERIFY(loginDarkMode().value());
    QCOMPARE(SettingsStore::instance().getBool(QStringLiteral("modo_oscuro")), true);

    // The local-server and sign-up actions open what is plugged in.
    QList<QWidget *> opened;
    // These actions are static, so they apply to all login screens. Both lambdas refer to the
    // local list, so they are removed again below before it goes out of scope; that also sets up
    // the case with nothing plugged in.
    InitSesion::setServidorLocalAction([&opened](QWidget *from) { opened << from; });
    InitSesion::setRegistroAction([&opened](QWidget *from) { opened << from; });
    QTest::mouseClick(find<IconButton>(&screen, "servidorLocalButton"), Qt::LeftButton);
    QTest::mouseClick(find<IconButton>(&screen, "registroButton"), Qt::LeftButton);
    InitSesion::setServidorLocalAction({});
    InitSesion::setRegistroAction({});
    // Each action receives the screen itself, not the button that was clicked.
    QCOMPARE(opened, (QList<QWidget *>{&screen, &screen}));

    // Without one, a placeholder dialog.
    QTest::mouseClick(find<IconButton>(&screen, "servidorLocalButton"), Qt::LeftButton);
    QTRY_VERIFY(screen.findChild<QDialog *>(QStringLiteral("servidorLocalDialog")));
    screen.findChild<QDialog *>(QStringLiteral("servidorLocalDialog"))->reject();

    // Instalar Android with a refusing opener: its notice.
    screen.controller()->setUrlOpener([](const QUrl &) { return false; });
    QTest::mouseClick(find<QPushButton>(&screen, "instalarAndroidButton"), Qt::LeftButton);
    QCOMPARE(noticeTexts(), (QList<QString>{QStringLiteral("No se pudo abrir la descarga de Android.")}));
}

// The layout changes from column to row between 599 and 600. In a column the card is 340 wide
// unless the window less 32 on each side is narrower: 420 - 64 = 356 keeps 340, while 360 - 64
// gives 296. At 600 the card shares the width with the logo and shrinks to 280.
void TestLogin::layouts_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("row");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("1280") << 1280 << true << 340;
    QTest::newRow("600") << 600 << true << 280;
    QTest::newRow("599") << 599 << false << 340;
    QTest::newRow("420") << 420 << false << 340;
    QTest::newRow("360") << 360 << false << 296;
}

void TestLogin::layouts() {
    QFETCH(int, width);
    QFETCH(bool, row);
    QFETCH(int, cardWidth);
    TestEnv env;
    InitSesion screen;
    screen.resize(width, 900);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.isRowLayout(), row);
    auto *card = find<QWidget>(&screen, "loginCard");
    auto *logo = find<LoginLogo>(&screen, "loginLogo");
    QVERIFY(card && logo);
    QCOMPARE(card->width(), cardWidth);
    // Decoded when painted, at the width laid out.
    QTRY_VERIFY(!logo->pixmap().isNull());
    // Compared in logical pixels, because on a scaled display the pixmap holds more real pixels
    // than the label is wide.
    QCOMPARE(logo->pixmap().deviceIndependentSize().width(), qreal(logo->width()));
    // Both rectangles are mapped to the screen's coordinates, as positions relative to different
    // parents could not be compared.
    const QRect c(card->mapTo(&screen, QPoint()), card->size());
    const QRect l(logo->mapTo(&screen, QPoint()), logo->size());
    QVERIFY(!c.intersects(l));
    if (row) {
        // QRect::right() is the last column inside the rectangle, so the gap needs the extra -1: a
        // logo ending at 299 and a card starting at 334 are 334 - 299 - 1 = 34 apart.
        QCOMPARE(c.left() - l.right() - 1, 34);
        QVERIFY(c.right() <= width - 32);
    } else {
        QVERIFY(l.bottom() < c.top());
        // The logo takes 80% of the width, rounded down: 336 at 420, 479 at 599 and 288 at 360.
        // The limit of width - 64 would be the smaller value only below 320.
        QCOMPARE(l.width(), qMin(int(0.8 * width), width - 64));
    }
    QVERIFY(l.left() >= 32);
}

// The two sizes give one picture of the row layout and one of the column layout, each in both
// looks.
void TestLogin::render_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("dark");
    QTest::newRow("1280 light") << 1280 << 800 << false;
    QTest::newRow("1280 dark") << 1280 << 800 << true;
    QTest::newRow("420 light") << 420 << 860 << false;
    QTest::newRow("420 dark") << 420 << 860 << true;
}

void TestLogin::render() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, dark);
    TestEnv env;
    // The look is set in the store, in ThemeState and in the visuals before the screen exists, so
    // that they agree from its first painting.
    SettingsStore::instance().setBool(QStringLiteral("modo_oscuro"), dark);
    ThemeState::current().setDark(dark);
    OrvaneVisuals::followThemeState();
    InitSesion screen;
    screen.resize(width, height);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.controller()->isDark(), dark);
    QTRY_VERIFY(
        !find<LoginLogo>(&screen, "loginLogo")->pixmap().isNull()); // decoded off the interface thread
    const QImage image = screen.grab().toImage();
    // grab() gives device pixels while the sampled points below are logical ones, so these checks
    // count on a pixel ratio of 1.
    QCOMPARE(image.size(), QSize(width, height));

    // The main button is filled with the accent; the page corner is the page's own colour.
    auto *boton = find<QPushButton>(&screen, "loginButton");
    // Samples 12 pixels in from the left edge at half height, away from the button's corners and
    // its centred text.
    const QPoint inButton = boton->mapTo(&screen, QPoint(12, boton->height() / 2));
    QCOMPARE(image.pixelColor(inButton).name(), OrvaneVisuals::mint().name());
    const QColor corner = image.pixelColor(2, height - 3);
    // Lightness runs from 0 to 255, so this tells only a dark page from a light one and does not
    // tie the test to an exact colour.
    QCOMPARE(corner.lightness() < 128, dark);

    // Pictures are written only when this variable names a directory, for example
    // login_420_oscuro.png for the dark 420 row. A failed save then fails the test.
    const QString dir = qEnvironmentVariable("ORVANE_RENDER_DIR");
    if (!dir.isEmpty())
        QVERIFY(image.save(
            QDir(dir).filePath(QStringLiteral("login_%1_%2.png")
                                   .arg(width)
                                   .arg(dark ? QStringLiteral("oscuro") : QStringLiteral("claro")))));
}

// Creates the application object that widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in a source file rather than in a header.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
