/*
 * Runs the start-up session check against a development server and looks at which screen follows
 * and what the settings store still holds. Most gate cases seed the store as a station in use, set
 * the server's answer, show an AppFrame and place an AuthGate in it through Navigator, which works
 * on that frame. The gate then leads to login, to home or to the welcome page. Navigator's stack,
 * the role check and the frame's theme are also tested without a gate. Factories, toast history
 * and the dark flag are process-wide, so init resets them before each test.
 */
#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/start/navigator.h"
#include "common/display_flags.h"
#include "common/settings_store.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/server_log.h"
#include "support/testenv.h"
#include "theme/app_theme.h"
#include "theme/elided_label.h"
#include "theme/toast.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
namespace sh = secure_http;
namespace shd = secure_http::detail;

namespace {

SettingsStore &store() {
    return SettingsStore::instance();
}

const QString kPrinter = QStringLiteral("orvane_printer_caja");
const QString kDark = QStringLiteral("modo_oscuro");
const QString kOutbox = QStringLiteral("pedidos_por_enviar_1");
constexpr auto kOutboxOrder = R"([{"request_id":"pedido-1","mesa":"Mesa 2","titular":"Ana"}])";

// A station in use: a session, a printer choice, local-server settings and the dark look.
void seedStation(const QString &token) {
    // The token is a parameter so that a case can seed a valid one, one the server does not
    // accept, or an empty one.
    store().setString(QStringLiteral("session_token"), token);
    store().setInt(QStringLiteral("usuario_id"), 1);
    store().setInt(QStringLiteral("rol_id"), 1);
    store().setInt(QStringLiteral("restaurante_id"), 1);
    store().setString(kPrinter, QStringLiteral("EPSON TM-T20"));
    sh::saveLocalApiSettings(QStringLiteral("10.0.0.7:5000"), true);
    store().setBool(kDark, true);
    store().setString(kOutbox, QString::fromLatin1(kOutboxOrder));
}

// Orders a waiter took while no server answered: never lost with a session, whatever the check says.
bool outboxKept() {
    return store().getString(kOutbox) == QLatin1String(kOutboxOrder);
}

// Presence of the key is tested, not its value, so a key left behind with an empty text or a zero
// still counts as a session that is not gone.
bool sessionGone() {
    for (const char *k : {"session_token", "usuario_id", "rol_id", "restaurante_id"})
        if (store().contains(QLatin1String(k)))
            return false;
    return true;
}

bool stationKept() {
    return store().getString(kPrinter) == QLatin1String("EPSON TM-T20") &&
           store().getString(QString::fromLatin1(sh::kLocalApiBaseUrl)) ==
               QLatin1String("http://10.0.0.7:5000") &&
           store().contains(QString::fromLatin1(sh::kLocalApiEnabled)) && store().getBool(kDark);
}

// The outbox is left out on purpose of the name: startupCheck asks for it separately through
// outboxKept, since it has to survive even when this returns true.
bool storeEmpty() {
    return !store().contains(kPrinter) && !store().contains(kDark) &&
           !store().contains(QString::fromLatin1(sh::kLocalApiBaseUrl)) && sessionGone();
}

// Replaces the account service's session check.
void answerCheck(DevServer &server, int status, const QByteArray &body) {
    // The route is replaced on both services that can answer the check. The handler captures
    // status and body by value because it runs long after this function has returned.
    server.route("POST", QStringLiteral("/verificar_sesion.php"),
                 DevServer::Services(DevServer::Account | DevServer::Local),
                 [status, body](const DevServer::Request &) {
                     return DevServer::Reply{status, body};
                 });
}

// Tests hold this through a shared_ptr that the home factory captures too, because the factory
// stays installed in Navigator after the test body ends.
struct HomeCall {
    int userId = 0;
    int roleId = 0;
    int calls = 0;
};

// Lets a stalled credential load finish when the test says so.
class StoreRelease : public QObject {
    Q_OBJECT
signals:
    void released();
};

} // namespace

class TestGate : public QObject {
    Q_OBJECT
private slots:
    void init() {
        TestEnv::shortRetries();
        Navigator::setLoginFactory({});
        Navigator::setHomeFactory({});
        OrvaneToast::clearHistory();
        loginDarkMode().set(false);
    }
    // Request limits are process-wide too; the default set goes back so that a shortened timeout
    // does not reach the next test.
    void cleanup() { shd::setLimits({}); }

    // What the station keeps after the start-up check, for each way the check can end.
    void startupCheck_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("kept"); // "all", "station" (session record gone) or "nothing"
        using O = AuthGateController::Outcome;
        // CheckFailed means no usable verdict came: the session record is dropped, while printer,
        // local-server address and dark look stay.
        QTest::newRow("every server down") << "down" << int(O::CheckFailed) << "station";
        QTest::newRow("500") << "500" << int(O::CheckFailed) << "station";
        QTest::newRow("503") << "503" << int(O::CheckFailed) << "station";
        QTest::newRow("404") << "404" << int(O::CheckFailed) << "station";
        QTest::newRow("200 not JSON") << "html" << int(O::CheckFailed) << "station";
        QTest::newRow("200 empty") << "empty" << int(O::CheckFailed) << "station";
        // The list holds an object with status ok, but only an object at the top level is a
        // verdict, so this is a failed check and not an admission.
        QTest::newRow("200 JSON list") << "list" << int(O::CheckFailed) << "station";
        QTest::newRow("200 huge garbage") << "huge" << int(O::CheckFailed) << "station";
        // A refusal is a real verdict and clears the station's settings along with the session.
        // Only the outbox is expected to remain.
        QTest::newRow("session expired") << "expired" << int(O::Refused) << "nothing";
        // A JSON object without a status is read as a refusal, unlike the unreadable bodies above,
        // even though its three ids are valid.
        QTest::newRow("status missing") << "nostatus" << int(O::Refused) << "nothing";
        QTest::newRow("401") << "401" << int(O::Refused) << "nothing";
        // Here the status code decides alone: the body is plain text, which with a 200 would have
        // been a failed check.
        QTest::newRow("403 not JSON") << "403" << int(O::Refused) << "nothing";
        // The session is accepted but its ids cannot be used, so the user goes to login with
        // everything stored left as it was.
        QTest::newRow("ok, rol_id 0") << "rol0" << int(O::MissingId) << "all";
        // Reals are not rounded or cut: 12.5 does not become user 12.
        QTest::newRow("ok, ids as reals") << "reals" << int(O::MissingId) << "all";
        // 99999999999 is above 2147483647, the largest 32-bit int, and must be turned down rather
        // than wrapped into some other user's id.
        QTest::newRow("ok, id beyond an int") << "bigid" << int(O::MissingId) << "all";
        QTest::newRow("ok, ids wrong shape") << "shape" << int(O::MissingId) << "all";
    }
    void startupCheck() {
        QFETCH(QString, scenario);
        QFETCH(int, outcome);
        QFETCH(QString, kept);
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        // For "expired" no fault is set further down: the server itself refuses the token it does
        // not know.
        seedStation(scenario == QLatin1String("expired") ? QStringLiteral("caducado") : token);

        // Both services get the fault, otherwise a good answer from the second one would hide the
        // failure of the first.
        auto fault = [&](int status, const QByteArray &body) {
            for (DevServer::Service s : {DevServer::Account, DevServer::Local})
                server.setFault(s, QStringLiteral("/verificar_sesion.php"), support::answering(status, body));
        };
        if (scenario == QLatin1String("down")) {
            server.setDown(DevServer::Account, true);
            server.setDown(DevServer::Business, true);
            server.setDown(DevServer::Local, true);
        } else if (scenario.size() == 3 && scenario.at(0).isDigit()) {
            // Scenario names of three characters starting with a digit are the status code itself,
            // so "503" becomes 503.
            fault(scenario.toInt(),
                  scenario == QLatin1String("403") ? "Forbidden" : "{\"status\":\"error\"}");
        } else if (scenario == QLatin1String("html")) {
            fault(200, "<html><body>Mantenimiento</body></html>");
        } else if (scenario == QLatin1String("empty")) {
            fault(200, "");
        } else if (scenario == QLatin1String("list")) {
            fault(200, "[{\"status\":\"ok\"}]");
        } else if (scenario == QLatin1String("huge")) {
            // Four MiB of opening braces are both large and endlessly nested, so the body is never
            // valid JSON and must end as a failed check without a crash.
            fault(200, QByteArray(4 * 1024 * 1024, '{'));
        } else if (scenario == QLatin1String("nostatus")) {
            answerCheck(server, 200, "{\"usuario_id\":1,\"rol_id\":1,\"restaurante_id\":1}");
        } else if (scenario == QLatin1String("rol0")) {
            answerCheck(server, 200,
                        "{\"status\":\"ok\",\"usuario_id\":5,\"rol_id\":0,\"restaurante_id\":2}");
        } else if (scenario == QLatin1String("reals")) {
            answerCheck(server, 200,
                        "{\"status\":\"ok\",\"usuario_id\":12.5,\"rol_id\":1.5,\"restaurante_id\":2}");
        } else if (scenario == QLatin1String("bigid")) {
            answerCheck(server, 200,
                        "{\"status\":\"ok\",\"usuario_id\":99999999999,\"rol_id\":1,\"restaurante_id\":2}");
        } else if (scenario == QLatin1String("shape")) {
            answerCheck(server, 200,
                        "{\"status\":\"ok\",\"usuario_id\":[1],\"rol_id\":{},\"restaurante_id\":true}");
        }

        AppFrame frame;
        frame.show();
        auto *gate = new AuthGate;
        Navigator::replace(gate);
        // The controller goes with the gate: its decision is taken when it is announced.
        int decided = -1;
        AuthGateController *controller = gate->controller();
        // Connecting after replace is early enough because the stored token makes the gate wait
        // for the server. Without a token it would decide during replace, as
        // noTokenGoesToLoginUntouched shows.
        connect(controller, &AuthGateController::irLogin, this,
                [&decided, controller] { decided = int(controller->outcome()); });
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.current() && frame.current()->objectName() == QLatin1String("loginPlaceholder"), 15000);
        // Login took the gate's place instead of being stacked on it, so there is no way back to
        // the gate.
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(decided, outcome);
        if (kept == QLatin1String("all")) {
            QCOMPARE(store().getString(QStringLiteral("session_token")), token);
            // Still the seeded 1: in the "rol0" case the reply names user 5, and no part of an
            // unusable reply may be stored.
            QCOMPARE(store().getInt(QStringLiteral("usuario_id")), 1);
            QVERIFY(stationKept());
        } else if (kept == QLatin1String("station")) {
            QVERIFY(sessionGone());
            QVERIFY(stationKept());
        } else {
            QVERIFY(storeEmpty());
        }
        QVERIFY(outboxKept());
    }

    // The gate is on screen with its progress at once; the session check waits for the credential
    // store's load behind it.
    void gateShowsWhileTheStoreLoads() {
        TestEnv env;
        DevServer &server = env.startServer();
        seedStation(env.signIn(QStringLiteral("admin")));
        Navigator::setHomeFactory([](int, int) {
            auto *home = new QWidget;
            home->setObjectName(QStringLiteral("homePlaceholder"));
            return home;
        });
        StoreRelease release;
        bool loading = false;
        // The loader suspends on a signal the test controls, so the load lasts exactly as long as
        // the test wants. The loading flag tells whether it has begun and whether it has ended.
        AuthGateController::setStoreLoader([&release, &loading]() -> QCoro::Task<> {
            loading = true;
            co_await qCoro(&release, &StoreRelease::released);
            loading = false;
        });
        // Signing in already made requests; clearing the log lets the counts below cover the gate
        // alone.
        server.clearLog();
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        auto *gate = new AuthGate;
        Navigator::replace(gate);
        auto *progress = gate->findChild<QWidget *>(QStringLiteral("gateProgress"));
        QVERIFY(!progress->isVisible()); // not before the check has taken a moment
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(loading);
        // Waiting 50 ms past the delay gives the timer room to fire before visibility is checked.
        QTest::qWait(AuthGate::kProgressDelayMs + 50);
        QCOMPARE(frame.current(), gate);
        QVERIFY(gate->findChild<QWidget *>(QStringLiteral("gateProgress"))->isVisible());
        QCOMPARE(server.requests().size(), 0); // nothing is checked before the token is read
        // The suspended loader resumes here, and the token read and the session check follow from
        // it.
        emit release.released();
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.current() && frame.current()->objectName() == QLatin1String("homePlaceholder"), 10000);
        QVERIFY(!loading);
        // One request in all: the check ran once and nothing else was asked of the server on the
        // way to home.
        QCOMPARE(server.requests().size(), 1);
        Navigator::setHomeFactory({});
    }

    void noTokenGoesToLoginUntouched() {
        TestEnv env;
        DevServer &server = env.startServer();
        seedStation(QString());
        // The empty token seeded above would leave the key in the store, so it is removed to make
        // the session truly absent while the rest of the station remains.
        store().remove(QStringLiteral("session_token"));
        AppFrame frame;
        frame.show();
        // The spy is set before replace because the whole move from gate to login happens inside
        // that call.
        QSignalSpy shown(&frame, &AppFrame::currentChanged);
        // The gate may already be deleted when replace returns, so it is held by a pointer that
        // can turn null.
        QPointer<QWidget> gate = new AuthGate;
        Navigator::replace(gate);
        // The gate decides from its own show event here: it leaves without becoming a window,
        // or being shown again under the screen it went to, which is the last one announced.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(w == &frame || !w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!gate || !gate->isVisible());
        QVERIFY(!shown.isEmpty());
        // The last announced widget must be the current one: a nested change that announced the
        // gate after login would leave listeners on the wrong screen.
        QCOMPARE(shown.last().at(0).value<QWidget *>(), frame.current());
        QCOMPARE(frame.current()->objectName(), QStringLiteral("loginPlaceholder"));
        QTRY_VERIFY(frame.current() && frame.current()->objectName() == QLatin1String("loginPlaceholder"));
        // Having no token is not a refusal: leftover ids and settings are untouched, unlike after
        // a failed check.
        QCOMPARE(store().getInt(QStringLiteral("usuario_id")), 1);
        QVERIFY(stationKept());
        QVERIFY(server.requests(DevServer::Account, QStringLiteral("/verificar_sesion.php")).isEmpty());
    }

    void admittedReachesHome_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("roleId");
        QTest::addColumn<int>("restaurantId");
        // Ids are accepted as text or as numbers, and id is read when usuario_id is absent: "7", 3
        // and "12" become 7, 3 and 12.
        QTest::newRow("id as text")
            << QByteArray("{\"status\":\"ok\",\"id\":\"7\",\"rol_id\":3,\"restaurante_id\":\"12\"}") << 7 << 3
            << 12;
        QTest::newRow("kitchen")
            << QByteArray("{\"status\":\"ok\",\"usuario_id\":4,\"rol_id\":4,\"restaurante_id\":1}") << 4 << 4
            << 1;
        // Both keys are present with different values, so the expected 9 shows which one is taken;
        // the role arrives as the text "1".
        QTest::newRow("usuario_id wins over id")
            << QByteArray(
                   "{\"status\":\"ok\",\"usuario_id\":9,\"id\":2,\"rol_id\":\"1\",\"restaurante_id\":1}")
            << 9 << 1 << 1;
    }
    void admittedReachesHome() {
        QFETCH(QByteArray, reply);
        QFETCH(int, userId);
        QFETCH(int, roleId);
        QFETCH(int, restaurantId);
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        seedStation(token);
        answerCheck(server, 200, reply);
        auto home = std::make_shared<HomeCall>();
        Navigator::setHomeFactory([home](int u, int r) {
            home->userId = u;
            home->roleId = r;
            ++home->calls;
            auto *w = new QLabel(QStringLiteral("inicio"));
            w->setObjectName(QStringLiteral("testHome"));
            return w;
        });
        AppFrame frame;
        frame.show();
        Navigator::replace(new AuthGate);
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.current() && frame.current()->objectName() == QLatin1String("testHome"), 15000);
        QCOMPARE(home->calls, 1);
        QCOMPARE(home->userId, userId);
        QCOMPARE(home->roleId, roleId);
        // The store was seeded with 1 for all three ids, so the values of the reply must have
        // replaced them, not just been passed to the home factory.
        QCOMPARE(store().getInt(QStringLiteral("usuario_id")), userId);
        QCOMPARE(store().getInt(QStringLiteral("rol_id")), roleId);
        QCOMPARE(store().getInt(QStringLiteral("restaurante_id")), restaurantId);
        QCOMPARE(store().getString(QStringLiteral("session_token")), token);
        QVERIFY(stationKept());
        // The check carried the token in its body and as the bearer.
        const auto checks = server.requests(DevServer::Account, QStringLiteral("/verificar_sesion.php"));
        // A single entry also shows that a good answer is not followed by a retry.
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.first().json().value(QStringLiteral("session_token")).toString(), token);
        QCOMPARE(checks.first().bearer(), token);
    }

    // A valid session of an unknown role stays on the welcome page with the message.
    void unknownRoleStays() {
        TestEnv env;
        DevServer &server = env.startServer();
        seedStation(env.signIn(QStringLiteral("admin")));
        // Role 5 is a valid positive id, so the gate lets it through, unlike role 0 in
        // startupCheck; it is the welcome page that knows only roles 1 to 4.
        answerCheck(server, 200, "{\"status\":\"ok\",\"usuario_id\":3,\"rol_id\":5,\"restaurante_id\":1}");
        auto home = std::make_shared<HomeCall>();
        Navigator::setHomeFactory([home](int, int) {
            ++home->calls;
            return new QWidget;
        });
        AppFrame frame;
        frame.show();
        Navigator::replace(new AuthGate);
        // The toast is the sign that the role was examined, since no change of screen follows that
        // could be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!OrvaneToast::history().isEmpty(), 15000);
        QCOMPARE(OrvaneToast::history().last().text, QStringLiteral("Rol no reconocido"));
        QCOMPARE(OrvaneToast::history().last().durationMs, 4000);
        auto *menu = qobject_cast<MenuHome *>(frame.current());
        QVERIFY(menu);
        // The redirect counts as done although it led nowhere.
        QVERIFY(menu->hasRedirected());
        QCOMPARE(menu->findChild<ElidedLabel *>(QStringLiteral("menuHomeTitle"))->text(),
                 QStringLiteral("Bienvenido al sistema"));
        QCOMPARE(home->calls, 0);
    }

    void roleCheckTable_data() {
        QTest::addColumn<int>("roleId");
        QTest::addColumn<bool>("admitted");
        // The values sit on both sides of each edge: 0 and 5 are turned away, 1 and 4 admitted.
        for (int r : {-1, 0, 1, 2, 3, 4, 5, 99})
            QTest::newRow(qPrintable(QString::number(r))) << r << (r >= 1 && r <= 4);
    }
    void roleCheckTable() {
        QFETCH(int, roleId);
        QFETCH(bool, admitted);
        MenuHomeController c(8, roleId);
        QSignalSpy home(&c, &MenuHomeController::abrirHome);
        QSignalSpy message(&c, &MenuHomeController::message);
        c.redirigir();
        // Exactly one of the two signals is sent, once, and before redirigir returns, as no event
        // loop runs in between.
        QCOMPARE(home.size(), admitted ? 1 : 0);
        QCOMPARE(message.size(), admitted ? 0 : 1);
        if (admitted)
            QCOMPARE(home.first().at(1).toInt(), roleId);
        else
            QCOMPARE(message.first().at(0).toString(), QStringLiteral("Rol no reconocido"));
    }

    // Leaving the gate before the answer: nothing further happens.
    void gateLeftBeforeAnswer() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        seedStation(token);
        TestEnv::setAttemptTimeout(200ms);
        server.setFault(DevServer::Account, QStringLiteral("/verificar_sesion.php"), support::blackHole());
        AppFrame frame;
        frame.show();
        Navigator::replace(new AuthGate);
        // The gate is left only after the server has the request, so the check is really under way
        // when the screen changes.
        QTRY_COMPARE(server.requests(DevServer::Account, QStringLiteral("/verificar_sesion.php")).size(), 1);
        auto *other = new QLabel(QStringLiteral("otra"));
        Navigator::replace(other);
        // Long enough for the check to give up several times over.
        QCoro::waitFor(QCoro::sleepFor(800ms));
        QCOMPARE(frame.current(), other);
        // An abandoned check must not clean up: a failed one would have removed this token, as the
        // failing rows of startupCheck expect.
        QCOMPARE(store().getString(QStringLiteral("session_token")), token);
        QVERIFY(stationKept());
    }

    void navigatorStack() {
        TestEnv env;
        AppFrame frame;
        frame.show();
        auto *a = new QLabel(QStringLiteral("a"));
        auto *b = new QLabel(QStringLiteral("b"));
        Navigator::replace(a);
        Navigator::push(b);
        QCOMPARE(frame.depth(), 2);
        QCOMPARE(Navigator::current(), b);
        Navigator::pop();
        QCOMPARE(Navigator::current(), a);
        QVERIFY(a->isVisible());
        Navigator::pop(); // the last screen stays
        QCOMPARE(Navigator::current(), a);
        // These pointers follow the covered screen as well as the top one, because going to login
        // has to delete the whole stack and not just what is visible.
        QPointer<QWidget> guardA(a), guardC;
        auto *c = new QLabel(QStringLiteral("c"));
        guardC = c;
        Navigator::push(c);
        Navigator::goToLogin();
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(Navigator::current()->objectName(), QStringLiteral("loginPlaceholder"));
        // The old screens need not be gone as soon as goToLogin returns, so their deletion is
        // waited for.
        QTRY_VERIFY(!guardA && !guardC);
        QCOMPARE(Navigator::route(QStringLiteral("/login"))->objectName(),
                 QStringLiteral("loginPlaceholder"));
        // An unknown route gives null and not a default screen, so a caller has to check the
        // result.
        QCOMPARE(Navigator::route(QStringLiteral("/otra")), nullptr);
        Navigator::goToHome(3, 2);
        QCOMPARE(Navigator::current()->objectName(), QStringLiteral("homePlaceholder"));
        // A factory set now applies from the next goToLogin on, taking the place of the
        // placeholder seen above.
        Navigator::setLoginFactory([] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("realLogin"));
            return w;
        });
        Navigator::goToLogin();
        QCOMPARE(Navigator::current()->objectName(), QStringLiteral("realLogin"));
    }

    // The frame's theme follows the process-wide dark flag.
    void themeFollowsDarkFlag() {
        TestEnv env;
        AppFrame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral("Inicia sesión"));
        QSignalSpy applied(&frame, &AppFrame::themeApplied);
        loginDarkMode().set(true);
        // One change of the flag gives one announcement, made before set returns: nothing here
        // runs the event loop.
        QCOMPARE(applied.size(), 1);
        QVERIFY(frame.isDark());
        QVERIFY(OrvaneVisuals::appliedDark());
        loginDarkMode().set(false);
        QVERIFY(!frame.isDark());
        QVERIFY(!OrvaneVisuals::appliedDark());
    }
};

QTEST_MAIN(TestGate)
#include "test_gate.moc"
