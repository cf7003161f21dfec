// "Servidor local": the short dialog of the login screen and the full one of the settings page —
// who may search, what is stored, the search through the real discovery (loopback only), and a
// till whose local server is not at the default name set up and signed in with the cloud down.

#include "app/shared/local_server_dialog.h"
#include "app/start/frame.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/api.h"
#include "net/lan_discovery_io.h"
#include "net/secure_http_detail.h"
#include "support/login_screen.h"
#include "support/server_log.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The tests read and write the store by these names, so they must match what the dialog uses. With
// a name that no longer matched, the checks that a key is absent would pass without proving
// anything.
const QString kBaseKey = QStringLiteral("orvane_local_api_base_url");
const QString kEnabledKey = QStringLiteral("orvane_local_api_enabled");
const QString kRememberedKey = QStringLiteral("orvane_active_api_base_url");

// A window for the dialog to be modal to.
std::unique_ptr<QWidget> ownerWindow(int width = 1100) {
    auto w = std::make_unique<QWidget>();
    w->resize(width, 760);
    w->show();
    // QVERIFY returns without a value and so cannot be used in a function that returns one. A
    // failed exposure is just logged, and the window is handed back all the same.
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("owner not exposed");
    return w;
}

// Opens the dialog (full or short) over `owner`; the returned flag turns true when it is saved.
struct Opened {
    ServidorLocalDialog *dialog = nullptr;
    // Three states: empty while the dialog is open, false once it is cancelled, true once it is
    // saved. Tests wait for has_value() before reading it with a double dereference.
    std::shared_ptr<std::optional<bool>> result;
};
// The shared pointer is taken by value, so the coroutine's frame holds its own share and can write
// the result long after open() has returned. maySearch reaches the full form alone; the login form
// takes no such argument.
QCoro::Task<> runDialog(QWidget *owner, bool full, bool maySearch, std::shared_ptr<std::optional<bool>> out) {
    if (full)
        *out = co_await servidor_local::abrirDesdeConfiguracion(owner, maySearch);
    else
        *out = co_await servidor_local::abrirDesdeLogin(owner);
}
Opened open(QWidget *owner, bool full, bool maySearch) {
    // The task is dropped on purpose: a QCoro coroutine runs at once up to its first suspension
    // and carries on without its task object. By then the dialog must be a child of `owner`, or
    // findChild below gives nullptr.
    auto result = std::make_shared<std::optional<bool>>();
    (void)runDialog(owner, full, maySearch, result);
    return {owner->findChild<ServidorLocalDialog *>(), result};
}

// Discovery probing only loopback: the unreachable default name first, then `found` (if any).
void loopbackDiscovery(const QStringList &found) {
    lan_discovery_io::Options o;
    o.fixedHostNames = QStringList{QStringLiteral("127.255.255.3")} + found;
    o.subnetScans = false;
    // An administrator's search scans subnets even with subnetScans off, as
    // searchScansTheSubnetsWithTheSwitchOff shows. The empty interface list is therefore what
    // keeps these searches off the machine's real networks.
    o.interfaces = [] { return QList<QHostAddress>{}; };
    o.target = [](const QString &host) { return lan_discovery_io::ProbeTarget{host, 5000}; };
    // The options belong to the discovery as a whole, not to one dialog, so they have to be in
    // place before the search button is pressed.
    lan_discovery_io::setOptions(o);
}

// An empty string means that no toast was shown. It relies on init() clearing the history, as
// otherwise a toast from an earlier test would be returned.
QString lastToast() {
    const auto &h = OrvaneToast::history();
    return h.isEmpty() ? QString() : h.last().text;
}

} // namespace

// Each test creates its TestEnv before any window. Locals are destroyed in reverse order, so the
// owner and the dialog under it go first, while the environment and its server still exist.
class TestLocalServerDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // With animations off, opening and closing take no transition time. The theme is reset as
        // well because some tests, such as searchFillsTheFieldAndListsTheServers, end with the
        // dark one.
        motion::setEnabled(false);
        dialogs::setTestMode(true);
        dialogs::clearTestState();
        OrvaneToast::clearHistory();
        ThemeState::current().setDark(false);
        // The application's look, as the frame sets it at start.
        OrvaneVisuals::followThemeState(ThemeVariant::Standard);
    }

    void formsAndWhoMaySearch_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("switchText");
        QTest::addColumn<QString>("note"); // empty: no note
        QTest::addColumn<bool>("search");
        QTest::newRow("settings, administrator")
            << true << true << "Modo LAN activo"
            << "Usa la IP del equipo si el nombre 127.255.255.3 no responde." << true;
        QTest::newRow("settings, cashier")
            << true << false << "Modo LAN activo"
            << "Solo administradores pueden buscar servidores; puedes escribir la IP manualmente." << false;
        // The true in the administrator column has no effect here: the short form is opened
        // without it and must hide the search button in any case.
        QTest::newRow("login") << false << true << "Usar modo LAN"
                               << "" << false;
    }
    void formsAndWhoMaySearch() {
        QFETCH(bool, full);
        QFETCH(bool, admin);
        QFETCH(QString, switchText);
        QFETCH(QString, note);
        QFETCH(bool, search);
        TestEnv env;
        auto owner = ownerWindow();
        Opened o = open(owner.get(), full, admin);
        QVERIFY(o.dialog);
        QCOMPARE(o.dialog->windowTitle(), QStringLiteral("Servidor local"));
        QVERIFY(o.dialog->isModal());
        auto *lan = support::named<QCheckBox>(o.dialog, QStringLiteral("switchModoLan"));
        QCOMPARE(lan->text(), switchText);
        // Nothing stored yet: LAN mode on and the default address, which is also the hint.
        QVERIFY(lan->isChecked());
        auto *field = support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor"));
        QCOMPARE(field->text(), QStringLiteral("http://127.255.255.3:5000"));
        QCOMPARE(field->placeholderText(), QStringLiteral("http://127.255.255.3:5000"));
        auto *noteLabel = o.dialog->findChild<QLabel *>(QStringLiteral("notaServidor"));
        // A missing label and an empty one both count as no note, which is what the login row
        // expects.
        QCOMPARE(noteLabel ? noteLabel->text() : QString(), note);
        QCOMPARE(support::shown(o.dialog, QStringLiteral("buscarServidoresButton")), search);
        o.dialog->reject();
        // Rejecting lets the waiting coroutine finish, and it may do so a little later, so the
        // result is polled for before it is read.
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, false);
    }

    void savingStoresWhatTheLayerKeeps_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("keepsRemembered");
        QTest::newRow("login, address without scheme")
            << false << "192.168.1.20:5000/" << true << "http://192.168.1.20:5000" << true;
        QTest::newRow("settings, address without scheme")
            << true << "192.168.1.20:5000/" << true << "http://192.168.1.20:5000" << true;
        QTest::newRow("LAN off forgets the server that answered")
            << true << "http://127.0.0.3:5000" << false << "http://127.0.0.3:5000" << false;
        // An address made of blanks is not stored as typed; the default one takes its place.
        // Turning LAN mode off drops the remembered server from this form too.
        QTest::newRow("login, LAN off") << false << "  " << false << "http://127.255.255.3:5000" << false;
    }
    void savingStoresWhatTheLayerKeeps() {
        QFETCH(bool, full);
        QFETCH(QString, typed);
        QFETCH(bool, lan);
        QFETCH(QString, stored);
        QFETCH(bool, keepsRemembered);
        TestEnv env;
        auto &store = SettingsStore::instance();
        // Seeded before the dialog opens, so that both outcomes can be told apart: the key
        // survives a save with LAN on and is gone after one with LAN off.
        store.setString(kRememberedKey, QStringLiteral("http://127.0.0.3:5000"));
        auto owner = ownerWindow();
        Opened o = open(owner.get(), full, true);
        QVERIFY(o.dialog);
        auto *field = support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor"));
        // The field opens with the default address in it, and keyClicks would add to that text
        // instead of replacing it.
        field->clear();
        QTest::keyClicks(field, typed);
        auto *lanSwitch = support::named<QCheckBox>(o.dialog, QStringLiteral("switchModoLan"));
        // Nothing is stored for the switch, so it starts on, and one click is enough to reach the
        // off state.
        if (!lan)
            lanSwitch->click();
        QTest::mouseClick(support::named<QPushButton>(o.dialog, QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, true);
        QCOMPARE(store.getString(kBaseKey), stored);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails. With `lan` false a missing key would read as true.
        QCOMPARE(store.getBool(kEnabledKey, !lan), lan);
        QCOMPARE(store.contains(kRememberedKey), keepsRemembered);
        QCOMPARE(lastToast(), QStringLiteral("Servidor local guardado"));
        QCOMPARE(OrvaneToast::history().last().durationMs, 4000);
    }

    void cancelKeepsEverything() {
        TestEnv env;
        auto owner = ownerWindow();
        Opened o = open(owner.get(), true, true);
        // Leaves an unsaved change in the field; cancelling an untouched dialog would not show
        // that edits are thrown away.
        QTest::keyClicks(support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor")),
                         QStringLiteral("x"));
        QTest::mouseClick(support::named<QPushButton>(o.dialog, QStringLiteral("dialogCancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, false);
        QVERIFY(!SettingsStore::instance().contains(kBaseKey));
        QVERIFY(OrvaneToast::history().isEmpty());
    }

    void searchFillsTheFieldAndListsTheServers() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString local = server.options().localAddress.toString();
        const QString base = QStringLiteral("http://%1:5000").arg(local);
        // Slow enough to see the search running.
        server.setFault(DevServer::Local, QStringLiteral("/health"), support::delayed(250));
        loopbackDiscovery({local});
        auto owner = ownerWindow();
        Opened o = open(owner.get(), true, true);
        auto *field = support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor"));
        auto *search = support::named<QPushButton>(o.dialog, QStringLiteral("buscarServidoresButton"));
        QCOMPARE(search->text(), QStringLiteral("Buscar servidores en la red"));
        QVERIFY(!support::shown(o.dialog, QStringLiteral("servidoresDisponibles")));
        // Neither the default nor the server's address, so the comparison after the search proves
        // that the field was filled by what was found.
        field->setText(QStringLiteral("http://otro:5000"));
        search->click();
        // Checked with no event loop in between: the click itself must put the dialog in its
        // searching state, with the button disabled against a second press.
        QVERIFY(o.dialog->isSearching());
        QCOMPARE(search->text(), QStringLiteral("Buscando servidores..."));
        QVERIFY(!search->isEnabled());
        support::render(o.dialog, QStringLiteral("servidor-local-buscando"));

        // The search also covers a name that does not answer, on top of the 250 ms delay, so it is
        // given 8 seconds instead of the usual 5.
        QTRY_VERIFY_WITH_TIMEOUT(!o.dialog->isSearching(), 8000);
        // The unreachable name leaves no entry; the one that answered is listed as a full address
        // with scheme and port, ready to be stored.
        QCOMPARE(o.dialog->foundServers(), QStringList{base});
        QCOMPARE(field->text(), base);
        QCOMPARE(search->text(), QStringLiteral("Buscar servidores en la red"));
        QVERIFY(search->isEnabled());
        QVERIFY(support::shown(o.dialog, QStringLiteral("servidoresDisponibles")));
        // Rows are named by their position, counting from 0, so this is the first server found.
        auto *row = support::named<ServidorEncontradoRow>(o.dialog, QStringLiteral("servidorEncontrado0"));
        QCOMPARE(row->text(), base);
        // Choosing a found server fills the field; nothing is stored until "Guardar".
        field->setText(QStringLiteral("http://otro:5000"));
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(field->text(), base);
        QVERIFY(!SettingsStore::instance().contains(kBaseKey));
        // Found is only offered: the access layer uses nothing of it until it is saved.
        QVERIFY(!SettingsStore::instance().contains(kRememberedKey));
        // The open dialog is drawn once in each theme, so it has to follow a theme change while it
        // is shown.
        for (bool dark : {false, true}) {
            ThemeState::current().setDark(dark);
            support::render(o.dialog,
                            QStringLiteral("servidor-local-encontrados-%1").arg(dark ? "oscuro" : "claro"));
        }
        o.dialog->reject();
    }

    void searchFindingNothingChangesNothing() {
        TestEnv env;
        // With nothing to add, the unreachable default name is the sole host probed, so the search
        // ends empty.
        loopbackDiscovery({});
        auto owner = ownerWindow();
        Opened o = open(owner.get(), true, true);
        auto *field = support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor"));
        // Different from the default, so a search that wrongly reset the field would be noticed.
        field->setText(QStringLiteral("http://10.0.0.9:5000"));
        support::named<QPushButton>(o.dialog, QStringLiteral("buscarServidoresButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!o.dialog->isSearching(), 8000);
        QCOMPARE(field->text(), QStringLiteral("http://10.0.0.9:5000"));
        QVERIFY(!support::shown(o.dialog, QStringLiteral("servidoresDisponibles")));
        QVERIFY(OrvaneToast::history().isEmpty());
        QVERIFY(!SettingsStore::instance().contains(kRememberedKey));
        o.dialog->reject();
    }

    // Closing the dialog while it searches: the search ends unseen and nothing is stored, the
    // server it found included.
    void closedDuringTheSearchStoresNothing() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString local = server.options().localAddress.toString();
        server.setFault(DevServer::Local, QStringLiteral("/health"), support::delayed(400));
        loopbackDiscovery({local});
        auto owner = ownerWindow();
        Opened o = open(owner.get(), true, true);
        // The dialog is deleted after it closes, which would leave o.dialog dangling. QPointer
        // turns to null at that moment, so the deletion can be waited for below.
        QPointer<ServidorLocalDialog> dialog = o.dialog;
        support::named<QPushButton>(o.dialog, QStringLiteral("buscarServidoresButton"))->click();
        QVERIFY(dialog->isSearching());
        dialog->reject();
        QTRY_VERIFY(o.result->has_value());
        // The server is still holding its answer back for 400 ms, so the dialog can be gone before
        // its search ends; the search must cope with having no dialog to report to.
        QTRY_VERIFY(!dialog);
        // One logged request proves that the probe did reach the server. Without this the test
        // could pass because nothing had been searched.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(DevServer::Local, QStringLiteral("/health")).size(), 1,
                                  8000);
        // Longer than the 400 ms delay of the fault, so a late write to the store would have
        // happened before the checks.
        QTest::qWait(500); // the probe's answer has come and gone
        QVERIFY(!SettingsStore::instance().contains(kRememberedKey));
        QVERIFY(!SettingsStore::instance().contains(kBaseKey));
        QVERIFY(OrvaneToast::history().isEmpty());
    }

    // The administrator's search probes the private subnets of the (injected) interfaces when
    // pressed, although the installation switches unasked scans off; the server it finds there
    // becomes the local one on "Guardar".
    void searchScansTheSubnetsWithTheSwitchOff() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Confirms the starting point: the search below must scan although the installation has
        // scans turned off.
        QVERIFY(!InstallationSettings::current().subnetScans);
        const QString local = server.options().localAddress.toString();
        // Shared, and captured by copy, because the options keep the function and may outlast this
        // test's local variables.
        auto probed = std::make_shared<QStringList>();
        lan_discovery_io::Options o;
        o.fixedHostNames = QStringList{QStringLiteral("127.255.255.3")};
        o.subnetScans = false;
        // One made-up address is enough to define the subnet: from .9 the search derives its
        // neighbours, such as .1 and .50.
        o.interfaces = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.77.9"))}; };
        // Every probe stays on loopback: the subnet's .50 is the development server's local side.
        o.target = [probed, local](const QString &host) {
            *probed << host;
            return host == QLatin1String("192.168.77.50") ? lan_discovery_io::ProbeTarget{local, 5000}
                                                          : lan_discovery_io::ProbeTarget{};
        };
        lan_discovery_io::setOptions(o);
        auto owner = ownerWindow();
        Opened opened = open(owner.get(), true, true);
        support::named<QPushButton>(opened.dialog, QStringLiteral("buscarServidoresButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.dialog->isSearching(), 8000);
        // An address nobody mentioned, which shows that the subnet itself was walked.
        QVERIFY(probed->contains(QStringLiteral("192.168.77.1")));
        // The server is listed under the host that was probed, not under the loopback address the
        // probe was redirected to. That listed address is also the one that ends up stored.
        QCOMPARE(opened.dialog->foundServers(), QStringList{QStringLiteral("http://192.168.77.50:5000")});
        auto *field = support::named<QLineEdit>(opened.dialog, QStringLiteral("fieldUrlServidor"));
        QCOMPARE(field->text(), QStringLiteral("http://192.168.77.50:5000"));
        QVERIFY(!SettingsStore::instance().contains(kRememberedKey));
        QTest::mouseClick(support::named<QPushButton>(opened.dialog, QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(opened.result->has_value());
        QCOMPARE(SettingsStore::instance().getString(kBaseKey), QStringLiteral("http://192.168.77.50:5000"));
    }

    // Two forms, two themes and two widths give 8 rows, named like "corto-claro-360"; the rendered
    // images carry the same three parts in their names.
    void looks_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (bool full : {false, true})
            for (bool dark : {false, true})
                for (int width : {1100, 360})
                    QTest::addRow("%s-%s-%d", full ? "completo" : "corto", dark ? "oscuro" : "claro", width)
                        << full << dark << width;
    }
    void looks() {
        QFETCH(bool, full);
        QFETCH(bool, dark);
        QFETCH(int, width);
        TestEnv env;
        ThemeState::current().setDark(dark);
        auto owner = ownerWindow(width);
        Opened o = open(owner.get(), full, true);
        QVERIFY(o.dialog);
        // Lets pending layout and paint events run before the picture is taken and the widths are
        // measured.
        QTest::qWait(20);
        const QImage image =
            support::render(o.dialog, QStringLiteral("servidor-local-%1-%2-%3")
                                          .arg(full ? "completo" : "corto", dark ? "oscuro" : "claro")
                                          .arg(width));
        // Never wider than the window, never narrower than its fields need.
        QVERIFY(o.dialog->width() <= qMax(width, 316));
        QVERIFY(support::named<QLineEdit>(o.dialog, QStringLiteral("fieldUrlServidor"))->width() > 200);
        QVERIFY(!image.isNull());
        o.dialog->reject();
    }

    // A till whose local server does not answer at the default name, with every cloud address
    // refusing: the address typed on the login screen is used for the sign-in and what follows.
    void loginScreenSetsTheServerAndSignsInThroughIt() {
        TestEnv env;
        TestEnv::shortRetries();
        DevServer &server = env.startServer();
        // The settings are copied, changed and set again before the login screen is built. The
        // default name now leads nowhere, so the address typed below is what has to reach the
        // server.
        InstallationSettings inst = InstallationSettings::current();
        inst.localHostName = QStringLiteral("127.255.255.3");
        InstallationSettings::setCurrent(inst);
        loopbackDiscovery({});
        server.setDown(DevServer::Account, true);
        server.setDown(DevServer::Business, true);
        const QString local = server.options().localAddress.toString();

        support::LoginScreen login(QSize(1100, 760));
        QVERIFY(login.exposed);
        InitSesion *screen = login.screen;
        QVERIFY(screen);
        // Connected before the sign-in starts, as a spy does not see signals emitted earlier.
        QSignalSpy entered(screen, &InitSesion::sesionIniciada);

        QTest::mouseClick(support::named<QAbstractButton>(screen, QStringLiteral("servidorLocalButton")),
                          Qt::LeftButton);
        ServidorLocalDialog *dialog = nullptr;
        // The dialog hangs under the frame and not under the login view, so the search starts
        // there; the assignment is repeated until it is found.
        QTRY_VERIFY((dialog = login.frame.findChild<ServidorLocalDialog *>()));
        QVERIFY(!support::shown(dialog, QStringLiteral("buscarServidoresButton")));
        auto *field = support::named<QLineEdit>(dialog, QStringLiteral("fieldUrlServidor"));
        field->clear();
        QTest::keyClicks(field, local + QStringLiteral(":5000"));
        QTest::mouseClick(support::named<QPushButton>(dialog, QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
        // Read right after the click, so saving must be complete when the click handler returns.
        QCOMPARE(SettingsStore::instance().getString(kBaseKey), QStringLiteral("http://%1:5000").arg(local));
        QCOMPARE(lastToast(), QStringLiteral("Servidor local guardado"));

        QTest::keyClicks(support::named<QLineEdit>(screen, QStringLiteral("usuarioInput")),
                         QStringLiteral("mesero"));
        QTest::keyClicks(support::named<QLineEdit>(screen, QStringLiteral("passwordInput")),
                         QStringLiteral("mesero123"));
        QTest::mouseClick(support::named<QPushButton>(screen, QStringLiteral("loginButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(entered.size(), 1, 15000);
        // Exactly one request: the sign-in went to the typed server and was not sent twice.
        QCOMPARE(server.requests(DevServer::Local, QString(api::kInitSes)).size(), 1);
        const QString token = SettingsStore::instance().getString(QStringLiteral("session_token"));
        // Looks the stored token up in the server's own accounts, which ties the session to this
        // server instead of merely checking that some token was saved.
        QVERIFY(server.accountForToken(token));

        // Service goes on through the same server: an order for a table.
        QList<api::LineaCarrito> carrito;
        api::agregarLinea(carrito, QStringLiteral("Ajiaco"), 18000);
        const QByteArray order = api::cuerpoPedido(QStringLiteral("e2e-local-1"), QString(),
                                                   QStringLiteral("Mesa 2"), QString(), carrito);
        bool done = false;
        int status = 0;
        QString error;
        // The captures are references held in the closure, and they are used after the await. The
        // closure is therefore a named local that outlives the call, not a temporary.
        auto send = [&]() -> QCoro::Task<> {
            const secure_http::Result r = co_await secure_http::post(
                api::business(QString(api::kRealizarPedido)), order, api::jsonHeaders());
            status = r.status();
            // Joins the transport error and the reply's body, so a failed status check below
            // prints whichever of them explains it.
            error = r.error + QString::fromUtf8(r.body());
            done = true;
        };
        (void)send();
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY2(status == 200, qPrintable(error));
        // The request was addressed through api::business, yet it has to arrive at the local side
        // once and at the cloud side not at all.
        QCOMPARE(server.requests(DevServer::Local, QString(api::kRealizarPedido)).size(), 1);
        QCOMPARE(server.requests(DevServer::Business, QString(api::kRealizarPedido)).size(), 0);
        // Checks the effect and not just the status: one unit on that table means the order was
        // applied a single time.
        QCOMPARE(server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Ajiaco")), 1);
    }
};

QTEST_MAIN(TestLocalServerDialog)
#include "test_local_server_dialog.moc"
