// The home shell while someone is signed in: role tabs, navigation hooks, search, preferences,
// the dashboard refresh (start, periodic, realtime debounce, busy guard), the print monitor of the
// role, logout and what must stop with it. Driven through the real shell `HomeView`, the development
// server on loopback and its websocket.

#include "app/shell/home.h"
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/shell_preferences.h"
#include "app/shell/shell_widgets.h"
#include "app/shell/tabs.h"
#include "app/start/frame.h"
#include "app/start/navigator.h"
#include "common/display_flags.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/pedido_en_curso.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Holds a refresh open until the test lets it end.
class Gate : public QObject {
    Q_OBJECT
signals:
    // A waiter takes one emission and nothing is remembered, so the test must emit after the
    // refresh has begun to wait.
    void opened();
};

// A null gate ends the task without suspending, which is how one hook serves both the free and the
// held refresh. The pointer is taken by value, so it lives in the coroutine frame for as long as
// the wait lasts.
QCoro::Task<> waitFor(QPointer<Gate> gate) {
    if (gate)
        co_await qCoro(gate.data(), &Gate::opened);
}

// A print monitor that records what the shell does with it.
struct MonitorLog {
    // One entry per factory call, so comparing the whole list also checks how often a monitor was
    // made.
    QList<QStringList> destinations;
    int started = 0;
    int disposed = 0;
    int ranNow = 0;
    // The status callback the shell handed to the factory. It is kept here, outside the monitor,
    // so a test can still call it after the shell and its monitor are gone.
    std::function<void(const QString &)> onStatus;
};

// Writes into a log the test owns, because the shell owns the monitor and destroys it. The log has
// to be declared before the shell so that it outlives it.
class FakeMonitor : public PrintMonitor {
public:
    explicit FakeMonitor(MonitorLog *log) : m_log(log) {}
    void start() override { ++m_log->started; }
    void dispose() override { ++m_log->disposed; }
    void runNow() override { ++m_log->ranNow; }

private:
    MonitorLog *m_log;
};

// Showing the shell is what starts its controller, so `before` runs between construction and
// show(): timings and hooks set there already hold for the first refresh. The caller owns the
// shell; declared after its TestEnv, it is destroyed first.
std::unique_ptr<HomeView> openShell(int roleId, int width = 1280, int userId = 7,
                                    std::function<void(MainController *)> before = {}) {
    // The order is user, then role, the reverse of this helper's own parameters. Both are ints, so
    // a swap would compile.
    auto shell = std::make_unique<HomeView>(userId, roleId);
    if (before)
        before(shell->controller());
    shell->resize(width, 760);
    shell->show();
    return shell;
}

// A page controller that counts what the shell does with it.
class SpyController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;
    void activated() override { ++activations; }
    // Counts first, then lets the base class do its own disposal.
    void dispose() override {
        ++disposals;
        PageController::dispose();
    }
    int activations = 0;
    // Counted outside the object, which the shell deletes after disposing it.
    inline static int disposals = 0;
};

// Puts a SpyController behind `tab`; `built` collects every controller made.
void spyOn(const QString &tab, QList<QPointer<SpyController>> *built) {
    // The factory keeps the address of `built`, so the list must live as long as the shell can
    // build pages; cleanup() takes the override away again. The list holds QPointers, which turn
    // null when the shell deletes a controller, so a test can observe the deletion as well as the
    // disposal.
    tabs::overrideFactory(tab, {[built](const PageContext &context) {
                                    auto *c = new SpyController(context);
                                    built->append(c);
                                    return c;
                                },
                                nullptr});
}

// The four keys of the session record, as the station stores them.
const QStringList kSessionKeys{"session_token", "usuario_id", "rol_id", "restaurante_id"};

// Gives an empty string when nothing was emitted, so a data row can say "no message" with "".
QString lastMessage(const QSignalSpy &spy) {
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

// Qt Test calls each private slot in turn; a slot ending in `_data` supplies the rows for the one
// it is named after, and init() and cleanup() run around every row, not just every function.
class TestHome : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabsPerRole_data();
    void tabsPerRole();
    void search_data();
    void search();
    void goToTabWithoutAccess();
    void controllersBuiltOnFirstVisitAndKept();
    void pageMessagesKeepTheirStyle();
    void messagesOfAPageNotShownWaitForIt();
    void controllersDisposedAtLogout();
    void preferencesAtStart_data();
    void preferencesAtStart();
    void startRefreshesAndChecksForUpdates();
    void aForecastWithoutAnswerSaysSo_data();
    void aForecastWithoutAnswerSaysSo();
    void anOlderForecastAnsweringLateChangesNothing();
    void burstOfEventsRefreshesOnceAfterTheLast();
    void unknownEventTypesChangeNothing_data();
    void unknownEventTypesChangeNothing();
    void reservationEventsLoadNotificationsAtOnce();
    void periodicRefreshAndBusyGuard();
    void printMonitorPerRole_data();
    void printMonitorPerRole();
    void logoutRemovesExactlyTheSessionRecord();
    void logoutCancelledKeepsEverything();
    void unsentOrdersShowAndAskBeforeLogout();
    void logoutThroughTheNavigatorDropsEveryScreen();
    void nothingFiresAfterLogout();
    void quietSocketRunsTheMonitorNow();
};

// Dialogs, animation, the monitor factory and the theme are global to the process, so each row
// sets them again instead of inheriting what the previous one left.
void TestHome::init() {
    // In test mode a confirmation takes the answer queued with pushConfirmAnswer() and is recorded
    // in requests(), so no test has to click a modal window. Clearing drops answers and requests
    // left from an earlier row.
    dialogs::setTestMode(true);
    dialogs::clearTestState();
    motion::setEnabled(false);
    MainController::setPrintMonitorFactory({});
    ThemeState::current().setDark(false);
}

// The installed factories capture locals of the test that set them, so they have to go before the
// next one runs. Qt Test calls this also after a failed check has left the test early.
void TestHome::cleanup() {
    MainController::setPrintMonitorFactory({});
    tabs::resetFactories();
}

// The order is part of the expectation, since page numbers follow it. Role 9 stands for a role
// with no list of its own and gets the two common tabs.
void TestHome::tabsPerRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("administrador") << 1 << QStringList{"Inicio",  "Inventario", "Pedidos",      "Historial",
                                                       "Ventas",  "Caja",       "Comandas",     "Meseros",
                                                       "Soporte", "Siigo",      "Configuración"};
    QTest::newRow("caja") << 2 << QStringList{"Inicio", "Historial", "Ventas", "Caja", "Configuración"};
    QTest::newRow("mesero") << 3 << QStringList{"Inicio",   "Pedidos", "Historial",
                                                "Comandas", "Soporte", "Configuración"};
    QTest::newRow("cocina") << 4 << QStringList{"Inicio", "Inventario", "Comandas", "Configuración"};
    QTest::newRow("otro") << 9 << QStringList{"Inicio", "Configuración"};
}

// The fetched `tabs` is a local list that hides the namespace of the same name inside this
// function.
void TestHome::tabsPerRole() {
    QFETCH(int, role);
    QFETCH(QStringList, tabs);
    TestEnv env;
    auto shell = openShell(role);
    QCOMPARE(shell->controller()->tabNames(), tabs);
    // The side bar lists the same tabs in the same order.
    QStringList shown;
    // The prefix "sideNav_" is eight characters long, so mid(8) leaves the tab name:
    // "sideNav_Caja" gives "Caja". The pattern is anchored to leave out widgets that merely
    // contain it.
    for (QWidget *w : shell->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^sideNav_"))))
        shown << w->objectName().mid(8);
    QCOMPARE(shown, tabs);
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Inicio"));
    // These checks look at the expected row itself, so an edit of the table that hands a waiter
    // one of these tabs fails here even if the shell agrees with it.
    if (role == 3) {
        QCOMPARE(tabs.size(), 6);
        for (const char *absent : {"Meseros", "Caja", "Siigo"})
            QVERIFY(!tabs.contains(QString::fromUtf8(absent)));
    }
}

void TestHome::search_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("tab");     // expected page, empty when it stays
    QTest::addColumn<QString>("message"); // expected message, empty when none
    QTest::newRow("waiter: caja is not found") << 3 << "caja"
                                               << ""
                                               << "No se encontró \"caja\"";
    // No tab name contains "plato", so this row can only be met by the keywords that come after
    // the names.
    QTest::newRow("admin: plato -> Inventario") << 1 << "plato"
                                                << "Inventario"
                                                << "";
    QTest::newRow("admin: hist -> Historial, magnifier") << 1 << "hist"
                                                         << "Historial"
                                                         << "";
    // The query is typed with blanks and capitals and must find the same page as "hist".
    QTest::newRow("trimmed and lower-cased") << 1 << "  HIST "
                                             << "Historial"
                                             << "";
    // "venta" alone is in "inventario", the second tab.
    QTest::newRow("tab names first: venta") << 1 << "venta"
                                            << "Inventario"
                                            << "";
    QTest::newRow("tab names before keywords") << 1 << "ventas"
                                               << "Ventas"
                                               << "";
    QTest::newRow("admin: mesero matches the tab Meseros") << 1 << "mesero"
                                                           << "Meseros"
                                                           << "";
    // None of the cook's four tabs contains "mesa", so a keyword leads to Inventario.
    QTest::newRow("cook: mesa -> Inventario") << 4 << "mesa"
                                              << "Inventario"
                                              << "";
    // A keyword counts only if its tab belongs to the role. The waiter has no Inventario, so the
    // search ends as if nothing matched.
    QTest::newRow("waiter: precio needs Inventario") << 3 << "precio"
                                                     << ""
                                                     << "No se encontró \"precio\"";
    // The query is longer than the tab name: "caja" does not contain "la caja", so looking for the
    // query inside the names is not enough to satisfy this row.
    QTest::newRow("cashier: la caja -> Caja") << 2 << "la caja"
                                              << "Caja"
                                              << "";
    // The message quotes the query as it was searched for, trimmed and in lower case, so "Soporte"
    // comes back as "soporte".
    QTest::newRow("cashier: soporte is not hers") << 2 << "Soporte"
                                                  << ""
                                                  << "No se encontró \"soporte\"";
    QTest::newRow("waiter: config") << 3 << "config"
                                    << "Configuración"
                                    << "";
    QTest::newRow("nothing matches") << 1 << "xyz"
                                     << ""
                                     << "No se encontró \"xyz\"";
    // Blanks trim to an empty query, which neither moves nor complains, unlike a query that
    // matches nothing. An empty string is contained in every name, so without this case it would
    // match the first tab.
    QTest::newRow("blank does nothing") << 1 << "   "
                                        << ""
                                        << "";
}

void TestHome::search() {
    QFETCH(int, role);
    QFETCH(QString, query);
    QFETCH(QString, tab);
    QFETCH(QString, message);
    TestEnv env;
    auto shell = openShell(role, 1280);
    // The spies are attached after the shell is shown, so whatever its start emits is not counted.
    QSignalSpy messages(shell->controller(), &MainController::message);
    QSignalSpy pages(shell->controller(), &MainController::currentPageChanged);
    auto *field = shell->findChild<QLineEdit *>(QStringLiteral("searchField"));
    // The text is typed into the real field, so it has to be visible at this width before keys are
    // sent to it.
    QVERIFY(field && field->isVisible());
    QCOMPARE(field->placeholderText(), QStringLiteral("Busca Global"));
    QTest::keyClicks(field, query);
    // The magnifier submits as Return does.
    if (QByteArray(QTest::currentDataTag()).contains("magnifier"))
        QTest::mouseClick(shell->findChild<QWidget *>(QStringLiteral("searchButton")), Qt::LeftButton);
    else
        QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(shell->controller()->currentTab(), tab.isEmpty() ? QStringLiteral("Inicio") : tab);
    // Exactly one page change for a hit and none for a miss: a search that passed through another
    // page on its way would be counted as two.
    QCOMPARE(pages.count(), tab.isEmpty() ? 0 : 1);
    QCOMPARE(lastMessage(messages), message);
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
}

void TestHome::goToTabWithoutAccess() {
    TestEnv env;
    auto waiter = openShell(3);
    QSignalSpy messages(waiter->controller(), &MainController::message);
    waiter->controller()->goToTab(QStringLiteral("Caja"));
    QCOMPARE(lastMessage(messages), QStringLiteral("No tienes acceso a Caja"));
    QCOMPARE(waiter->controller()->currentTab(), QStringLiteral("Inicio"));
    waiter->controller()->goToTab(QStringLiteral("Historial"));
    // The waiter's tabs are Inicio 0, Pedidos 1, Historial 2; the page number counts the role's
    // own tabs, not those of the administrator, where Historial is 3.
    QCOMPARE(waiter->controller()->currentPage(), 2);
    // Still the one message from the refused tab: an allowed move says nothing.
    QCOMPARE(messages.count(), 1);
}

void TestHome::controllersBuiltOnFirstVisitAndKept() {
    TestEnv env;
    QList<QPointer<SpyController>> inventario, siigo;
    spyOn(QStringLiteral("Inventario"), &inventario);
    spyOn(QStringLiteral("Siigo"), &siigo);
    auto shell = openShell(1, 1280);
    // A failed check inside a lambda returns from the lambda only. The failure is recorded, but
    // the test body goes on with its next line.
    const auto click = [&](const QString &tab) {
        auto *item = shell->findChild<QWidget *>(QStringLiteral("sideNav_") + tab);
        QVERIFY2(item, qPrintable(tab));
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(shell->controller()->currentTab(), tab);
    };
    // Nothing is built for a tab that was never shown.
    click(QStringLiteral("Historial"));
    QVERIFY(inventario.isEmpty() && siigo.isEmpty());
    click(QStringLiteral("Inventario"));
    QCOMPARE(inventario.size(), 1);
    // The first visit both builds the controller and activates it.
    QCOMPARE(inventario.first()->activations, 1);
    QVERIFY(siigo.isEmpty());
    click(QStringLiteral("Siigo"));
    click(QStringLiteral("Caja"));
    click(QStringLiteral("Inventario"));
    // The same controller, told about each visit: its state survives the page being rebuilt.
    QCOMPARE(inventario.size(), 1);
    QVERIFY(inventario.first());
    // Inventario was visited twice with Siigo and Caja in between: one controller built, two
    // activations.
    QCOMPARE(inventario.first()->activations, 2);
    QCOMPARE(siigo.size(), 1);
    QCOMPARE(siigo.first()->activations, 1);
    QCOMPARE(shell->controller()->existingController(QStringLiteral("Inventario")),
             inventario.first().data());
    // What the controller was given: the user, role and the shell's shared objects.
    const PageContext &ctx = inventario.first()->context();
    // 7 is the default user of openShell() and 1 the role passed to it. The context must carry the
    // shell's own objects by identity, since a copy of the events or the data would miss what the
    // shell does to them.
    QCOMPARE(ctx.usuarioId, 7);
    QCOMPARE(ctx.rolId, 1);
    QVERIFY(ctx.isAdmin());
    QCOMPARE(ctx.events, shell->controller()->events());
    QCOMPARE(ctx.data, shell->controller()->data());
    QCOMPARE(ctx.layout, shell->controller()->layout());
    QCOMPARE(ctx.theme, &ThemeState::current());
    // A controller's message reaches the shell while its page is shown.
    QSignalSpy messages(shell->controller(), &MainController::message);
    // The page is the current tab at this point, which is the condition for its message to be
    // passed on at once.
    emit inventario.first()->message(QStringLiteral("Producto guardado"), MessageKind::Success, 4000);
    QCOMPARE(lastMessage(messages), QStringLiteral("Producto guardado"));
    // Navigation through the context.
    ctx.goToTab(QStringLiteral("Siigo"));
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Siigo"));
}

// The shell shows a page's message in the style the page asks for: the holder page's load failure
// on red, the shell's own messages on the panel colour.
void TestHome::pageMessagesKeepTheirStyle() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    // The fault is set on both services, so the load fails whichever of the two the page asks, and
    // before the shell opens, so that no request gets through ahead of it.
    DevServer::Fault fault;
    fault.status = 500;
    for (DevServer::Service s : {DevServer::Business, DevServer::Local})
        server.setFault(s, QStringLiteral("/titulares"), fault);
    // The history is shared by the whole process, so a toast with the same text from an earlier
    // test would otherwise satisfy the search below.
    OrvaneToast::clearHistory();
    auto shell = openShell(3);
    // Returns the style of the first toast with this exact text, or nothing while it has not been
    // shown. Callers first wait or check for a value and only then dereference it.
    const auto shownIn = [](const QString &text) -> std::optional<MessageStyle> {
        for (const OrvaneToast::Record &r : OrvaneToast::history())
            if (r.text == text)
                return r.style;
        return std::nullopt;
    };
    shell->controller()->goToTab(QStringLiteral("Historial"));
    QTRY_VERIFY_WITH_TIMEOUT(shownIn(QStringLiteral("No se pudieron cargar los titulares")), 10000);
    QCOMPARE(*shownIn(QStringLiteral("No se pudieron cargar los titulares")), MessageStyle::Alert);
    // The refusal comes from the shell itself and is raised within the call, so no wait is needed
    // before looking for it.
    shell->controller()->goToTab(QStringLiteral("Caja"));
    QVERIFY(shownIn(QStringLiteral("No tienes acceso a Caja")));
    QCOMPARE(*shownIn(QStringLiteral("No tienes acceso a Caja")), MessageStyle::Panel);
}

// A page kept across tab switches goes on working, but what it says is for the one looking at it:
// its messages show while it is shown; a failure while another tab is shown waits for its next
// visit, once; anything else from that time is dropped.
void TestHome::messagesOfAPageNotShownWaitForIt() {
    TestEnv env;
    QList<QPointer<SpyController>> inventario, siigo;
    spyOn(QStringLiteral("Inventario"), &inventario);
    spyOn(QStringLiteral("Siigo"), &siigo);
    auto shell = openShell(1, 1280);
    MainController *c = shell->controller();
    // Each page is visited once so that its controller exists; Inventario then stays alive behind
    // Siigo.
    c->goToTab(QStringLiteral("Inventario"));
    c->goToTab(QStringLiteral("Siigo"));
    QVERIFY(!c->isShown(QStringLiteral("Inventario")));
    QSignalSpy messages(c, &MainController::message);
    // Four messages follow while Siigo is shown: a success from the hidden page, which is dropped,
    // the same failure twice, which is kept as one, and a success from the visible page, which
    // passes at once.
    emit inventario.first()->message(QStringLiteral("Inventario actualizado"), MessageKind::Success, 4000);
    emit inventario.first()->message(QStringLiteral("No se pudo cargar el inventario"), MessageKind::Error,
                                     4000);
    emit inventario.first()->message(QStringLiteral("No se pudo cargar el inventario"), MessageKind::Error,
                                     4000);
    emit siigo.first()->message(QStringLiteral("Conexion probada"), MessageKind::Success, 4000);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(lastMessage(messages), QStringLiteral("Conexion probada"));
    c->goToTab(QStringLiteral("Caja"));
    // Another tab's visit does not release the failure; it belongs to Inventario.
    QCOMPARE(messages.size(), 1);
    c->goToTab(QStringLiteral("Inventario"));
    // One message from before plus one failure makes two, although the failure was emitted twice.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(lastMessage(messages), QStringLiteral("No se pudo cargar el inventario"));
    // The kind is kept along with the text, so a failure shown late still looks like a failure.
    QCOMPARE(messages.last().at(1).value<MessageKind>(), MessageKind::Error);
    // Shown once: the next visit has nothing left to show.
    c->goToTab(QStringLiteral("Siigo"));
    c->goToTab(QStringLiteral("Inventario"));
    QCOMPARE(messages.size(), 2);
    // With the page in front again, a success passes directly instead of being dropped.
    emit inventario.first()->message(QStringLiteral("Producto guardado"), MessageKind::Success, 4000);
    QCOMPARE(lastMessage(messages), QStringLiteral("Producto guardado"));
}

void TestHome::controllersDisposedAtLogout() {
    TestEnv env;
    env.startServer();
    env.signIn(QStringLiteral("admin"));
    QList<QPointer<SpyController>> inventario;
    spyOn(QStringLiteral("Inventario"), &inventario);
    int logins = 0;
    // The factory returns a plain widget that is not shown yet and that this test deletes itself.
    // The QPointer makes that last delete harmless if something else has already destroyed it,
    // since deleting null does nothing.
    QPointer<QWidget> home = homeShellFactory([&] { ++logins; })(1, 1);
    home->resize(1280, 760);
    home->show();
    auto *shell = qobject_cast<HomeView *>(home.data());
    shell->controller()->goToTab(QStringLiteral("Inventario"));
    QCOMPARE(inventario.size(), 1);
    // The counter is static and carries over from shells destroyed in earlier tests, so it is set
    // to zero just before the logout it has to measure.
    SpyController::disposals = 0;
    // A page asks for the logout through its context; the shell confirms first.
    dialogs::pushConfirmAnswer(true);
    inventario.first()->context().cerrarSesion();
    // The logout finishes in its own time, so its callback is waited for; the disposals are
    // compared directly because they must be complete by the time the login is asked for.
    QTRY_COMPARE(logins, 1);
    QCOMPARE(SpyController::disposals, 1);
    QVERIFY(!shell->controller()->existingController(QStringLiteral("Inventario")));
    // Disposal and deletion are separate steps: the controller may still exist for a moment after
    // dispose(), so its end is waited for.
    QTRY_VERIFY(!inventario.first());
    // A disposed shell builds no new controller.
    shell->controller()->goToTab(QStringLiteral("Inventario"));
    QCOMPARE(inventario.size(), 1);
    delete home.data();
}

// The stored row is the opposite of each default, so a preference that was not read could not pass
// by chance.
void TestHome::preferencesAtStart_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("notifications");
    QTest::addColumn<QString>("name");
    QTest::newRow("absent: defaults") << false << false << true << "Admin";
    QTest::newRow("stored") << true << true << false << "Lucía";
}

void TestHome::preferencesAtStart() {
    QFETCH(bool, stored);
    QFETCH(bool, dark);
    QFETCH(bool, notifications);
    QFETCH(QString, name);
    // The environment comes before any access to the store, and the store is filled before the
    // shell is opened, because the preferences are expected to hold from the start.
    TestEnv env;
    auto &store = SettingsStore::instance();
    if (stored) {
        store.setBool(QStringLiteral("modo_oscuro"), dark);
        store.setBool(QStringLiteral("notificaciones_activas"), notifications);
        store.setString(QStringLiteral("nombre_visible"), name);
    }
    auto shell = openShell(1);
    MainController *c = shell->controller();
    QCOMPARE(ThemeState::current().dark(), dark);
    QCOMPARE(c->preferences()->notificationsEnabled(), notifications);
    QCOMPARE(c->preferences()->visibleName(), name);
    // ThemeState holds the wish and OrvaneVisuals what was really applied; both are compared so
    // that a stored preference that never reaches the screen is noticed.
    QCOMPARE(OrvaneVisuals::appliedDark(), dark);
    QCOMPARE(OrvaneVisuals::appliedVariant(), ThemeVariant::HomeShell);
    auto *chip = shell->findChild<QWidget *>(QStringLiteral("profileChip"));
    QVERIFY(chip);
    QCOMPARE(chip->property("accessibleName").toString(), QStringLiteral("Perfil"));
    QCOMPARE(c->preferences()->printStatus(), QStringLiteral("Monitor de impresion iniciando"));
}

void TestHome::startRefreshesAndChecksForUpdates() {
    TestEnv env;
    SettingsStore::instance().setInt(QStringLiteral("restaurante_id"), 12);
    int updates = 0;
    // Built by hand instead of through openShell(), because the checks below need the shell as it
    // is before it is shown.
    auto shell = std::make_unique<HomeView>(7, 2);
    MainController *c = shell->controller();
    c->hooks().revisarActualizaciones = [&] { ++updates; };
    // Nothing runs before the shell is shown.
    QVERIFY(!c->isStarted());
    QCOMPARE(c->refreshesStarted(), 0);
    shell->resize(1280, 760);
    shell->show();
    QVERIFY(c->isStarted());
    QCOMPARE(c->restaurantId(), std::optional<qint64>(12));
    QCOMPARE(updates, 1);
    // No development server is started here, so the refresh has to come to an end without one.
    QTRY_COMPARE(c->refreshesFinished(), 1);
    QVERIFY(!c->dashboardRefreshing());
    QVERIFY(c->periodicRefreshActive());
    // These are the timings a shell has when no test calls setTimings(): three minutes between
    // refreshes and 450 ms of quiet after an event.
    QCOMPARE(c->timings().refreshInterval, 180000ms);
    QCOMPARE(c->timings().realtimeDebounce, 450ms);
    QVERIFY(c->realtimeClient());
    // Showing it again starts nothing new.
    shell->hide();
    shell->show();
    QCOMPARE(updates, 1);
    // The count of started refreshes stays at one, so hiding and showing the window does not
    // repeat the start.
    QCOMPARE(c->refreshesStarted(), 1);
}

// An empty insight does not mean an empty text: it means the answered case is only checked for not
// being the failure message, as the forecast itself may read in various ways.
void TestHome::aForecastWithoutAnswerSaysSo_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("insight");
    QTest::newRow("no answer") << false << "No pude generar el pronostico IA (sin respuesta).";
    QTest::newRow("answered") << true << "";
}

// The dashboard never keeps promising an analysis that is not coming.
void TestHome::aForecastWithoutAnswerSaysSo() {
    QFETCH(bool, answered);
    QFETCH(QString, insight);
    TestEnv env;
    DevServer &server = env.startServer();
    // The retries must be used up within the five seconds a QTRY check waits by default, or the
    // final text would come too late.
    TestEnv::shortRetries();
    env.signIn(QStringLiteral("admin"));
    DevServer::Fault drop;
    drop.drop = true;
    // The fault has to be in place before the shell opens, as the administrator's first refresh
    // already asks for the forecast.
    if (!answered)
        server.setFault(DevServer::Account, QStringLiteral("/ai_sales_forecast.php"), drop);
    auto shell = openShell(1, 1280, 1);
    MainController *c = shell->controller();
    // Three waits, since the end of the refresh does not by itself mean the forecast is in: the
    // refresh has finished, the server has seen the request, and the placeholder text has been
    // replaced.
    QTRY_COMPARE(c->refreshesFinished(), 1);
    QTRY_VERIFY(server.requests(DevServer::Account, QStringLiteral("/ai_sales_forecast.php")).size() > 0);
    QTRY_VERIFY(c->data()->dashboard().insightText !=
                QStringLiteral("Generando analisis BI con IA del VPS..."));
    if (!insight.isEmpty())
        QCOMPARE(c->data()->dashboard().insightText, insight);
    else
        QVERIFY(!c->data()->dashboard().insightText.startsWith(QStringLiteral("No pude generar")));
}

// Two summaries in a row (the periodic refresh and the dashboard's own button) ask for two
// forecasts; the older one, answered last, does not replace what the newer one brought.
void TestHome::anOlderForecastAnsweringLateChangesNothing() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("admin"));
    auto shell = openShell(1, 1280, 1);
    MainController *c = shell->controller();
    QTRY_COMPARE(c->refreshesFinished(), 1);
    const QString forecast = QStringLiteral("/ai_sales_forecast.php");
    // The start's own forecast must have arrived before the text is taken as the reference;
    // otherwise the placeholder or a late first answer could be mistaken for it.
    QTRY_VERIFY(!server.requests(DevServer::Account, forecast).isEmpty());
    QTRY_VERIFY(c->data()->dashboard().insightText !=
                QStringLiteral("Generando analisis BI con IA del VPS..."));
    const QString newer = c->data()->dashboard().insightText;
    // The old answer is held for 800 ms and served once, so the first request takes it and the
    // next one gets the server's normal, quick reply.
    DevServer::Fault late;
    late.status = 200;
    late.body = R"({"insight_ventas": "Pronostico viejo", "ventas_pronostico": []})";
    late.delayMs = 800;
    late.times = 1;
    server.setFault(DevServer::Account, forecast, late);
    // Counted before the call so that the wait below recognises the new request by number,
    // whatever came before it.
    const qsizetype asked = server.requests(DevServer::Account, forecast).size();
    // A QCoro task starts running as soon as it is called, so the older request goes out while the
    // task is kept here unfinished.
    QCoro::Task<> first = c->data()->cargarResumenAnalytics();
    // The server must have seen the older request before the newer one is sent. Without this wait
    // the newer one could use up the single delayed answer and the two would change places.
    QTRY_COMPARE(server.requests(DevServer::Account, forecast).size(), asked + 1);
    QCoro::waitFor(c->data()->cargarResumenAnalytics());
    QTRY_COMPARE(c->data()->dashboard().insightText, newer);
    QCoro::waitFor(std::move(first));
    // Compared again once the older call has ended; an overwrite would now show "Pronostico
    // viejo".
    QCOMPARE(c->data()->dashboard().insightText, newer);
}

// Ten events about 100 ms apart must lead to one refresh, counted from the last of them. With the
// start's refresh that makes two in all.
void TestHome::burstOfEventsRefreshesOnceAfterTheLast() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    // A pause well above the events' spacing, so a slow run (sanitizers, a loaded machine) does not
    // see a gap in the burst.
    auto shell = openShell(3, 1280, 7, [](MainController *c) {
        // The nine gaps add up to some 900 ms, so even the whole burst is shorter than the 1500 ms
        // debounce. The long refresh interval keeps the periodic timer out of the count.
        c->setTimings({.refreshInterval = 180s, .realtimeDebounce = 1500ms});
    });
    MainController *c = shell->controller();
    QVERIFY(c->realtimeClient());
    // An event sent before the socket is open would reach nobody, and one whose debounce ended
    // during the first refresh would meet the busy guard, so both are settled first.
    QTRY_VERIFY_WITH_TIMEOUT(c->realtimeClient()->isOpen(), 10000);
    QTRY_COMPARE(c->refreshesFinished(), 1);

    QElapsedTimer clock;
    clock.start();
    // Both moments are read from the same clock, which makes their difference the real pause
    // between the last event and the refresh.
    qint64 lastEventAt = -1, refreshAt = -1;
    int refreshesBeforeLast = -1;
    int handledCount = 0;
    QSignalSpy handled(c, &MainController::realtimeEventHandled);
    // The count of refreshes is taken inside the slot at the tenth event, the only moment at which
    // "before the last event" can be observed exactly.
    connect(c, &MainController::realtimeEventHandled, this, [&] {
        lastEventAt = clock.elapsed();
        if (++handledCount == 10)
            refreshesBeforeLast = c->refreshesStarted();
    });
    connect(c, &MainController::dashboardRefreshStarted, this, [&] { refreshAt = clock.elapsed(); });
    for (int i = 0; i < 10; ++i) {
        server.emitEvent(QStringLiteral("tables.updated"));
        // No pause after the tenth event, so the waits below begin right behind it.
        if (i < 9)
            QTest::qWait(100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 10, 5000);
    // A value of 2 would mean the debounce had fired inside the burst, and -1 that the tenth event
    // never came.
    QCOMPARE(refreshesBeforeLast, 1); // only the start's refresh so far
    QTRY_COMPARE_WITH_TIMEOUT(c->refreshesStarted(), 2, 8000);
    QVERIFY2(refreshAt >= lastEventAt, "the refresh came before the last event");
    // The upper limit is far above the 1500 ms debounce: it catches a refresh that got lost until
    // something else triggered it, without failing on a slow machine.
    QVERIFY2(refreshAt - lastEventAt < 5000, qPrintable(QString::number(refreshAt - lastEventAt)));
    // Nothing else follows.
    QTest::qWait(1800);
    // The 1800 ms just waited are longer than the debounce, so a timer armed a second time would
    // have fired by now.
    QCOMPARE(c->refreshesStarted(), 2);
    QCOMPARE(c->refreshesFinished(), 2);
}

// Types are matched whole and with their case: neither the beginning of a listed type nor another
// capitalisation counts. A missing or numeric type must be passed over like any unknown one.
void TestHome::unknownEventTypesChangeNothing_data() {
    QTest::addColumn<QJsonObject>("event");
    QTest::newRow("ping") << QJsonObject{{"type", "ping"}};
    QTest::newRow("unlisted") << QJsonObject{{"type", "tables.deleted"}};
    QTest::newRow("prefix of a listed one") << QJsonObject{{"type", "tables"}};
    QTest::newRow("different case") << QJsonObject{{"type", "Tables.Updated"}};
    QTest::newRow("no type") << QJsonObject{{"id", 4}};
    QTest::newRow("numeric type") << QJsonObject{{"type", 5}};
}

void TestHome::unknownEventTypesChangeNothing() {
    QFETCH(QJsonObject, event);
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("admin"));
    int notifications = 0;
    auto shell = openShell(1, 1280, 1, [&](MainController *c) {
        c->hooks().cargarNotificacionesOnline = [&] { ++notifications; };
        // The short debounce makes a wrongly accepted event show up as a refresh within the waits
        // of this test.
        c->setTimings({.refreshInterval = 180s, .realtimeDebounce = 50ms});
    });
    MainController *c = shell->controller();
    QTRY_VERIFY_WITH_TIMEOUT(c->realtimeClient()->isOpen(), 10000);
    QTRY_COMPARE(c->refreshesFinished(), 1);
    QSignalSpy handled(c, &MainController::realtimeEventHandled);
    QSignalSpy pages(c, &MainController::currentPageChanged);
    // Straight into the handler, and over the socket.
    c->manejarRealtimeEvent(event);
    // The handler decides before it returns, so this can be checked at once, without an event
    // loop.
    QVERIFY(!c->refreshPending());
    // Going through a variant turns 5 into "5" and a missing type into an empty string. The latter
    // is sent as a ping, because emitEvent() takes a type; the true missing and numeric forms are
    // covered by the direct call above.
    const QString type = event.value(QStringLiteral("type")).toVariant().toString();
    server.emitEvent(type.isEmpty() ? QStringLiteral("ping") : type);
    // A listed event after it proves the socket delivered the unknown one first.
    server.emitEvent(QStringLiteral("menu.updated"));
    // One handled event in all, and it is the listed one: the unknown one was delivered ahead of
    // it and raised no signal.
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 5000);
    QCOMPARE(handled.first().at(0).toString(), QStringLiteral("menu.updated"));
    QTRY_COMPARE(c->refreshesStarted(), 2);
    // Four times the debounce, enough for a further refresh to give itself away.
    QTest::qWait(200);
    QCOMPARE(c->refreshesStarted(), 2);
    // Only the two full refreshes asked for the notices (an administrator's refresh includes them).
    QCOMPARE(notifications, 2);
    // Events refresh data and must not move the user to another page.
    QCOMPARE(pages.count(), 0);
}

void TestHome::reservationEventsLoadNotificationsAtOnce() {
    TestEnv env;
    int notifications = 0;
    auto shell = openShell(1, 1280, 1, [&](MainController *c) {
        c->hooks().cargarNotificacionesOnline = [&] { ++notifications; };
    });
    MainController *c = shell->controller();
    QTRY_COMPARE(c->refreshesFinished(), 1);
    // The loop does not return to the event loop, so no debounce can expire and no refresh can run
    // in between. Any change of the counter therefore comes from the handler itself.
    for (const QString &type : shell::refreshEventTypes()) {
        const int before = notifications;
        c->manejarRealtimeEvent(QJsonObject{{"type", type}});
        const bool reservation =
            type == QStringLiteral("reservations.updated") || type == QStringLiteral("reservation.created");
        // Only the two reservation types load the notices on arrival; the others leave that to the
        // refresh that follows.
        QCOMPARE(notifications - before, reservation ? 1 : 0);
        QVERIFY(c->refreshPending());
    }
    // Keeps the loop honest: an empty or shortened list would pass it without checking much.
    QCOMPARE(shell::refreshEventTypes().size(), 9);
}

void TestHome::periodicRefreshAndBusyGuard() {
    TestEnv env;
    // Declared before the shell, so it is destroyed after it and a refresh still waiting does not
    // lose its gate first.
    Gate gate;
    bool holdRefresh = false;
    auto shell = openShell(1, 1280, 1, [&](MainController *c) {
        c->setTimings({.refreshInterval = 60ms, .realtimeDebounce = 30ms});
        // The lambda is no coroutine itself: it reads the flag when a refresh begins and returns
        // the task of waitFor(). Its captures are therefore not needed once a refresh is
        // suspended, and a later change of the flag does not affect one already held.
        c->hooks().dashboardLoads = [&]() -> QCoro::Task<> {
            if (holdRefresh)
                return waitFor(&gate);
            return waitFor(nullptr);
        };
    });
    MainController *c = shell->controller();
    // The periodic timer keeps refreshing.
    QTRY_VERIFY_WITH_TIMEOUT(c->refreshesFinished() >= 3, 5000);

    // A refresh that does not end keeps the others out.
    holdRefresh = true;
    // No event loop runs between setting the flag and this line, so the next refresh to start is
    // certain to be the held one.
    const int started = c->refreshesStarted();
    QTRY_COMPARE_WITH_TIMEOUT(c->refreshesStarted(), started + 1, 5000);
    QVERIFY(c->dashboardRefreshing());
    const int finished = c->refreshesFinished();
    // This event's debounce runs out while the refresh is held, which puts the event path against
    // the busy guard as well as the timer.
    c->manejarRealtimeEvent(QJsonObject{{"type", "orders.updated"}});
    // 300 ms cover five periods of 60 ms and ten debounces of 30 ms.
    QTest::qWait(300); // several periods and the debounce pass
    QCOMPARE(c->refreshesStarted(), started + 1);
    QCOMPARE(c->refreshesFinished(), finished);
    QVERIFY(c->dashboardRefreshing());

    // Once it ends, refreshes run again.
    holdRefresh = false;
    emit gate.opened();
    // The first wait is for the held refresh to finish, the second for a new one to start, which
    // shows that the guard was released and not just passed once.
    QTRY_VERIFY_WITH_TIMEOUT(c->refreshesFinished() >= finished + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(c->refreshesStarted() >= started + 2, 5000);
}

// The waiter's row is an empty list and not a missing monitor: one is still made and started, with
// no destination to serve.
void TestHome::printMonitorPerRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("destinations");
    QTest::newRow("administrador") << 1 << QStringList{"caja", "cocina"};
    QTest::newRow("caja") << 2 << QStringList{"caja", "cocina"};
    QTest::newRow("mesero: idle") << 3 << QStringList{};
    QTest::newRow("cocina") << 4 << QStringList{"cocina"};
}

void TestHome::printMonitorPerRole() {
    QFETCH(int, role);
    QFETCH(QStringList, destinations);
    TestEnv env;
    // Outlives the shell, whose monitor writes its disposal here when the shell is destroyed.
    MonitorLog log;
    MainController::setPrintMonitorFactory(
        [&log](const QStringList &d, std::function<void(const QString &)> s) {
            log.destinations << d;
            log.onStatus = std::move(s);
            return std::make_unique<FakeMonitor>(&log);
        });
    auto shell = openShell(role);
    MainController *c = shell->controller();
    // A list holding one list. For the waiter this is one empty entry, which differs from no entry
    // at all, so it also proves that the factory was called exactly once.
    QCOMPARE(log.destinations, QList<QStringList>{destinations});
    QCOMPARE(log.started, 1);
    QCOMPARE(c->preferences()->printStatus(), QStringLiteral("Monitor de impresion iniciando"));
    QSignalSpy status(c->preferences(), &ShellPreferences::printStatusChanged);
    // Called the way a real monitor reports; the text must reach the preferences within the call
    // and with a single signal.
    log.onStatus(QStringLiteral("Sin trabajos pendientes"));
    QCOMPARE(c->preferences()->printStatus(), QStringLiteral("Sin trabajos pendientes"));
    QCOMPARE(status.count(), 1);
    // The shell goes: the monitor is disposed and a late status has nowhere to go.
    shell.reset();
    QCOMPARE(log.disposed, 1);
    // The log still holds the callback of a shell that no longer exists. The call must find that
    // out for itself and do nothing.
    log.onStatus(QStringLiteral("Imprimiendo trabajo 4..."));
    QCOMPARE(log.started, 1);
}

void TestHome::logoutRemovesExactlyTheSessionRecord() {
    TestEnv env;
    env.startServer();
    env.signIn(QStringLiteral("mesero"));
    auto &store = SettingsStore::instance();
    // One value of each kind that belongs to the station or the person and not to the session:
    // theme, printers, local server, active address and name. All of them are compared again after
    // the logout.
    store.setBool(QStringLiteral("modo_oscuro"), true);
    store.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral("tcp://127.0.0.1:9100"));
    store.setString(QStringLiteral("orvane_printer_cocina"), QStringLiteral("Cocina POS-80"));
    const QString local = env.server()->baseUrl(DevServer::Local).toString();
    secure_http::saveLocalApiSettings(local, true);
    store.setString(QString::fromLatin1(secure_http::kActiveApiBaseUrl), local);
    store.setString(QStringLiteral("nombre_visible"), QStringLiteral("Marta"));
    // Without these checks, finding the keys gone at the end would prove nothing, as they might
    // never have been there.
    QVERIFY(store.contains(QStringLiteral("session_token")));
    QVERIFY(store.contains(QStringLiteral("restaurante_id")));

    int logins = 0;
    MonitorLog log;
    MainController::setPrintMonitorFactory(
        [&log](const QStringList &d, std::function<void(const QString &)> s) {
            log.destinations << d;
            log.onStatus = std::move(s);
            return std::make_unique<FakeMonitor>(&log);
        });
    QPointer<QWidget> home = homeShellFactory([&] { ++logins; })(3, 3);
    home->resize(900, 700);
    home->show();
    auto *shell = qobject_cast<HomeView *>(home.data());
    QVERIFY(shell);
    // The socket must really be open, so that its closing at logout can be seen on the server's
    // side.
    QTRY_VERIFY_WITH_TIMEOUT(shell->controller()->realtimeClient()->isOpen(), 10000);

    // Profile chip -> "Cerrar sesión" -> confirmed.
    QTest::mouseClick(shell->findChild<QWidget *>(QStringLiteral("profileChip")), Qt::LeftButton);
    QMenu *menu = shell->profileMenu();
    // The menu may not exist until the chip has been pressed, so the wait also covers a null
    // pointer.
    QTRY_VERIFY(menu && menu->isVisible());
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{"Ver perfil", "Ir a configuración", "Cerrar sesión"}));
    // The answer has to be queued before the action runs, because the confirmation takes it as
    // soon as it is asked.
    dialogs::pushConfirmAnswer(true);
    menu->findChild<QAction *>(QStringLiteral("menuLogout"))->trigger();
    QTRY_COMPARE(logins, 1);

    const dialogs::Request &asked = dialogs::requests().last();
    QCOMPARE(asked.kind, dialogs::Request::Confirm);
    QCOMPARE(asked.title, QStringLiteral("Cerrar sesión"));
    QCOMPARE(asked.text, QStringLiteral("¿Seguro que quieres cerrar sesión?"));
    QCOMPARE(asked.buttons, (QList<QString>{"Cancelar", "Cerrar sesión"}));

    // The whole record has to go. A key left behind, such as the role without its token, would
    // describe half a session.
    for (const QString &key : kSessionKeys)
        QVERIFY2(!store.contains(key), qPrintable(key));
    QCOMPARE(store.getBool(QStringLiteral("modo_oscuro")), true);
    QCOMPARE(store.getString(QStringLiteral("orvane_printer_caja")), QStringLiteral("tcp://127.0.0.1:9100"));
    QCOMPARE(store.getString(QStringLiteral("orvane_printer_cocina")), QStringLiteral("Cocina POS-80"));
    QCOMPARE(secure_http::getLocalApiBaseUrl(), local);
    QCOMPARE(secure_http::getLocalApiEnabled(), true);
    QCOMPARE(store.getString(QString::fromLatin1(secure_http::kActiveApiBaseUrl)), local);
    QCOMPARE(store.getString(QStringLiteral("nombre_visible")), QStringLiteral("Marta"));
    // What ran while signed in has stopped.
    QCOMPARE(log.disposed, 1);
    QVERIFY(!shell->controller()->realtimeClient());
    QVERIFY(!shell->controller()->periodicRefreshActive());
    // The client is dropped at once, but the server notices the closed connection only in its own
    // time, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(env.server()->openSockets(), 0, 5000);
    delete home.data();
}

// A refused confirmation must leave the session record, the controller and its timers as they
// were.
void TestHome::logoutCancelledKeepsEverything() {
    TestEnv env;
    env.startServer();
    env.signIn(QStringLiteral("caja"));
    int logins = 0;
    std::unique_ptr<QWidget> home(homeShellFactory([&] { ++logins; })(2, 2));
    home->resize(1280, 760);
    home->show();
    auto *shell = static_cast<HomeView *>(home.get());
    dialogs::pushConfirmAnswer(false);
    shell->openProfileMenuAction(QStringLiteral("logout"));
    // That something does not happen cannot be waited for, so a logout under way gets this time to
    // show itself.
    QTest::qWait(50);
    QCOMPARE(logins, 0);
    for (const QString &key : kSessionKeys)
        QVERIFY2(SettingsStore::instance().contains(key), qPrintable(key));
    QVERIFY(!shell->controller()->isDisposed());
    QVERIFY(shell->controller()->periodicRefreshActive());
}

void TestHome::unsentOrdersShowAndAskBeforeLogout() {
    TestEnv env;
    TestEnv::shortRetries();
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    // The orders wait: every server answers them "busy".
    DevServer::Fault busy;
    busy.status = 503;
    for (DevServer::Service s : {DevServer::Business, DevServer::Local})
        server.setFault(s, QStringLiteral("/realizar_pedido"), busy);
    {
        // The queue lives in its own block and is gone before the shell opens, so the shell has to
        // find the orders in what was stored. It is opened for 3, the same user the shell is made
        // for further down.
        api::PedidosPorEnviar outbox(3);
        for (const char *id : {"3-1-1", "3-2-2"}) {
            // An order is reserved first and then queued under the same id together with the error
            // that stopped it.
            outbox.reservar({QLatin1String(id),
                             QStringLiteral("Ana"),
                             QStringLiteral("Mesa 2"),
                             QString(),
                             {{QStringLiteral("Tinto"), 3000, 1}},
                             QDateTime::currentDateTime(),
                             QString(),
                             false});
            outbox.encolar(QLatin1String(id), QStringLiteral("Connection refused"));
        }
    }
    // The table may already hold units of this product, so the final check is made against this
    // count and not against zero.
    const int tintos = server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto"));
    int logins = 0;
    std::unique_ptr<QWidget> home(homeShellFactory([&] { ++logins; })(3, 3));
    home->resize(1280, 760);
    home->show();
    auto *shell = static_cast<HomeView *>(home.get());
    QTRY_VERIFY(shell->controller()->isStarted());
    auto *entry = shell->findChild<NavEntry *>(QStringLiteral("sideNav_Pedidos"));
    QVERIFY(entry);
    QCOMPARE(entry->badge(), 2);
    QCOMPARE(entry->accessibleDescription(), QStringLiteral("Pedidos por enviar: 2"));
    // Another entry for the same tab may carry the same badge, so it is left out; entries of other
    // tabs must show none.
    for (NavEntry *other : shell->findChildren<NavEntry *>())
        if (other != entry && other->tab() != QStringLiteral("Pedidos"))
            QCOMPARE(other->badge(), 0);

    // Signing out asks first; cancelled, nothing changes.
    dialogs::pushConfirmAnswer(false);
    shell->openProfileMenuAction(QStringLiteral("logout"));
    QTRY_VERIFY(!dialogs::requests().isEmpty());
    // With orders waiting, the question names their number in place of the usual text. The usual
    // one returns below, once the queue is empty.
    QCOMPARE(dialogs::requests().last().text,
             QStringLiteral("Hay 2 pedidos sin enviar. Se enviarán cuando vuelvas a entrar."));
    QTest::qWait(50);
    QCOMPARE(logins, 0);
    QVERIFY(!shell->controller()->isDisposed());

    // The servers take them after all, by themselves: the count follows, and each is announced.
    QSignalSpy messages(shell->controller(), &MainController::message);
    server.clearFaults();
    // Nothing here asks for the sending: the shell's own retries have to do it, which is why the
    // limit is generous.
    QTRY_COMPARE_WITH_TIMEOUT(entry->badge(), 0, 15000);
    QStringList sent;
    // Other messages may arrive in the same time, so only the announcements are collected. Both
    // orders are for the same table, hence two equal lines and not one.
    for (const QList<QVariant> &args : messages)
        if (args.at(0).toString().startsWith(QStringLiteral("Pedido enviado")))
            sent << args.at(0).toString();
    QCOMPARE(sent, (QStringList{QStringLiteral("Pedido enviado: Mesa 2"),
                                QStringLiteral("Pedido enviado: Mesa 2")}));
    dialogs::pushConfirmAnswer(true);
    shell->openProfileMenuAction(QStringLiteral("logout"));
    QTRY_COMPARE(logins, 1);
    QCOMPARE(dialogs::requests().last().text, QStringLiteral("¿Seguro que quieres cerrar sesión?"));
    // Two orders of one unit each: a lost order would give one more, and one sent twice three
    // more.
    QCOMPARE(server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto")), tintos + 2);
}

void TestHome::logoutThroughTheNavigatorDropsEveryScreen() {
    TestEnv env;
    env.startServer();
    env.signIn(QStringLiteral("cocina"));
    // The factories are static and cleanup() does not touch them, so this test removes them itself
    // at the end.
    Navigator::setHomeFactory(homeShellFactory([] { Navigator::goToLogin(); }));
    Navigator::setLoginFactory([] {
        auto *login = new QWidget;
        login->setObjectName(QStringLiteral("loginScreen"));
        return login;
    });
    {
        // The frame lives in its own block, so it and its screens are destroyed while the
        // factories are still set.
        AppFrame frame;
        frame.resize(1280, 760);
        frame.show();
        // A screen left beneath the home, which makes the depth two. The logout must remove it
        // too, or going back from the login would return to it.
        QPointer<QWidget> earlier = new QWidget;
        Navigator::replace(earlier);
        Navigator::push(Navigator::makeHome(4, 4));
        QPointer<HomeView> home = qobject_cast<HomeView *>(Navigator::current());
        QVERIFY(home);
        QCOMPARE(frame.depth(), 2);
        QCOMPARE(home->controller()->tabNames().size(), 4);
        QTRY_VERIFY(home->controller()->isStarted());
        QCOMPARE(OrvaneVisuals::appliedVariant(), ThemeVariant::HomeShell);

        dialogs::pushConfirmAnswer(true);
        home->openProfileMenuAction(QStringLiteral("logout"));
        // Both pointers turn null only when the widgets are really deleted; being hidden behind
        // the login would not be enough.
        QTRY_VERIFY(!home);
        QTRY_VERIFY(!earlier);
        QCOMPARE(frame.depth(), 1);
        QCOMPARE(Navigator::current()->objectName(), QStringLiteral("loginScreen"));
        // The home has its own look, so the login must get the standard variant back along with
        // its own choice of dark or light.
        QCOMPARE(OrvaneVisuals::appliedVariant(), ThemeVariant::Standard);
        QCOMPARE(OrvaneVisuals::appliedDark(), loginDarkMode().value());
        QVERIFY(!SettingsStore::instance().contains(QStringLiteral("session_token")));
    }
    Navigator::setLoginFactory({});
    Navigator::setHomeFactory({});
}

void TestHome::nothingFiresAfterLogout() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("admin"));
    int notifications = 0, logins = 0;
    MonitorLog log;
    MainController::setPrintMonitorFactory(
        [&log](const QStringList &d, std::function<void(const QString &)> s) {
            log.destinations << d;
            log.onStatus = std::move(s);
            return std::make_unique<FakeMonitor>(&log);
        });
    QPointer<QWidget> home = homeShellFactory([&] { ++logins; })(1, 1);
    auto *shell = static_cast<HomeView *>(home.data());
    MainController *c = shell->controller();
    // The widget from the factory is not shown yet, so these timings and the hook are in place
    // before anything starts.
    c->setTimings({.refreshInterval = 40ms, .realtimeDebounce = 40ms});
    c->hooks().cargarNotificacionesOnline = [&] { ++notifications; };
    home->resize(1280, 760);
    home->show();
    QTRY_VERIFY_WITH_TIMEOUT(c->realtimeClient()->isOpen(), 10000);
    // An event whose debounce is still pending when the session ends. Every full refresh (one
    // each 40 ms here) loads the notices too, so they are counted from here on.
    const int before = notifications;
    server.emitEvent(QStringLiteral("reservation.created"));
    QTRY_VERIFY_WITH_TIMEOUT(notifications > before, 5000);
    // The 40 ms timers are still running when the logout begins, so it has to stop work that is
    // actually in progress.
    dialogs::pushConfirmAnswer(true);
    (void)shell->cerrarSesion();
    QTRY_COMPARE(logins, 1);
    // Taken after the login was asked for: from here on both counts must stand still.
    const int atLogout = notifications;
    const int started = c->refreshesStarted();
    QSignalSpy handled(c, &MainController::realtimeEventHandled);
    // Every way back in is tried on the disposed controller: two events over the socket, one
    // straight into the handler, a refresh asked for directly and a status from the monitor. The
    // controller itself still exists, as the shell is deleted only further down.
    server.emitEvent(QStringLiteral("tables.updated"));
    server.emitEvent(QStringLiteral("reservations.updated"));
    c->manejarRealtimeEvent(QJsonObject{{"type", "orders.updated"}});
    (void)c->refreshDashboardCompleto();
    log.onStatus(QStringLiteral("Imprimiendo"));
    QTest::qWait(300); // several periods and debounce intervals
    QCOMPARE(c->refreshesStarted(), started);
    QCOMPARE(handled.count(), 0);
    QCOMPARE(notifications, atLogout);
    // The fake monitor reported nothing while signed in, so the text is still the initial one and
    // a late status would show.
    QCOMPARE(c->preferences()->printStatus(), QStringLiteral("Monitor de impresion iniciando"));
    // And once the navigator has dropped the shell.
    delete home.data();
    // `c` and `shell` point to deleted objects from here on, so only the server and the log are
    // used.
    server.emitEvent(QStringLiteral("tables.updated"));
    log.onStatus(QStringLiteral("Imprimiendo"));
    QTest::qWait(150);
    QVERIFY(!home);
}

// The server stops answering on the shell's socket: the print monitor looks at its queues at once
// (its poll is what finds a server that answers) rather than at its next tick.
void TestHome::quietSocketRunsTheMonitorNow() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("caja"));
    // With the local server switched off the shell's socket goes to the business service, the one
    // muted below.
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);
    MonitorLog log;
    MainController::setPrintMonitorFactory(
        [&log](const QStringList &d, std::function<void(const QString &)>) {
            log.destinations << d;
            return std::make_unique<FakeMonitor>(&log);
        });
    auto shell = openShell(2);
    MainController *c = shell->controller();
    QTRY_VERIFY_WITH_TIMEOUT(c->realtimeClient() && c->realtimeClient()->isOpen(), 10000);
    QTest::qWait(1500); // pings answered
    // Answered pings must not set off the monitor; without this check an early run could be taken
    // for the one expected below.
    QCOMPARE(log.ranNow, 0);
    server.setMuted(DevServer::Business, true);
    // The longest the client may need to notice: the server can fall silent just after answering,
    // so a full ping interval passes before the next ping and then the quiet time. Reading both
    // from the client keeps the limit right if they change; the extra second allows for a slow
    // machine.
    const auto limit = c->realtimeClient()->pingInterval() + c->realtimeClient()->quietAfter();
    QTRY_COMPARE_WITH_TIMEOUT(log.ranNow, 1, int(limit.count()) + 1000);
    server.setMuted(DevServer::Business, false);
}

// The classes with Q_OBJECT are declared in this .cpp, so the generated moc code is included at
// the end, where their declarations are already known.
QTEST_MAIN(TestHome)
#include "test_home.moc"
