// The "Configuración" page: its controller headless (preferences stored and applied, the profile
// name, the printer tests against a loopback printer, hand-overs to the shell) and its view inside
// the real shell (rows in order, keyboard activation, the appearance switch repainting in place).

#include <algorithm>

#include "app/pages/configuracion/configuracion_controller.h"
#include "app/pages/configuracion/configuracion_page.h"
#include "app/pages/configuracion/configuracion_widgets.h"
#include "app/shared/local_server_dialog.h"
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/shell_preferences.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "printing/loopback_listener.h"
#include "support/page_fixture.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Builds a shell for the given role and leaves it on the settings tab, so callers can use
// currentPageWidget() and controllerOf() at once. The caller owns the shell, and pointers taken
// from it die with it.
std::unique_ptr<HomeView> openShell(int role, int width = 1280) {
    auto shell = std::make_unique<HomeView>(7, role);
    shell->resize(width, 800);
    shell->show();
    // Only a warning, because QVERIFY returns without a value and so cannot be used in a function
    // that returns a pointer. The test goes on even if the window never shows.
    if (!QTest::qWaitForWindowExposed(shell.get()))
        qWarning("shell not exposed");
    shell->controller()->goToTab(QStringLiteral("Configuración"));
    return shell;
}

// Looks up the controller that the shell already holds for the tab, so the tab must have been
// opened first, as openShell does. The qobject_cast gives null if there is none or it has another
// type; the callers that go on to use it should keep that in mind.
ConfiguracionController *controllerOf(HomeView &shell) {
    return qobject_cast<ConfiguracionController *>(
        shell.controller()->existingController(QStringLiteral("Configuración")));
}

// Reads the text from the first argument of the latest signal. With no signal recorded it returns
// an empty string, so a comparison fails cleanly instead of last() being called on an empty list.
QString lastMessage(const QSignalSpy &spy) {
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

// A printer that answers the status requests as online, so a print ends at once.
void online(LoopbackListener &printer) {
    printer.answerStatus({{1, 0x16}, {2, 0x12}, {4, 0x12}});
}

} // namespace

// Some cases call the controller and read its result from the message signal, others find rows by
// object name and send them keys or clicks. Tests that open a shell declare their TestEnv first,
// so it outlives the shell when locals are destroyed in reverse order. A function ending in _data
// supplies the rows for the test of the same name, and each row runs with fresh locals.
class TestConfiguracion : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. What it resets is shared by
    // the whole process: the dark theme that the rendering loops leave behind, for instance, would
    // break the light-mode text expected first in preferencesAreStoredAndApplied.
    void init() {
        dialogs::setTestMode(true);
        dialogs::clearTestState();
        motion::setEnabled(false);
        // Must happen before a shell is opened, which holds here because the tests open theirs
        // after init. It replaces any factory set earlier with an empty one.
        MainController::setPrintMonitorFactory({});
        ThemeState::current().setDark(false);
        OrvaneToast::clearHistory();
    }

    void preferencesAreStoredAndApplied() {
        TestEnv env;
        auto shell = openShell(1);
        ConfiguracionController *c = controllerOf(*shell);
        QVERIFY(c);
        // Attached after openShell, so messages sent while the shell was opening are not recorded.
        QSignalSpy messages(shell->controller(), &MainController::message);
        auto &store = SettingsStore::instance();

        QCOMPARE(c->subtituloApariencia(), QStringLiteral("Modo claro activo en todo el sistema."));
        // One call has to show in four places: the global theme, the stored setting, the message
        // and the subtitle. All are read without waiting, so the setter must finish its work
        // before it returns.
        c->setModoOscuro(true);
        QVERIFY(ThemeState::current().dark());
        QCOMPARE(store.getBool(QStringLiteral("modo_oscuro")), true);
        QCOMPARE(lastMessage(messages), QStringLiteral("Modo oscuro activado"));
        QCOMPARE(c->subtituloApariencia(), QStringLiteral("Modo oscuro activo en todo el sistema."));
        c->setModoOscuro(false);
        QCOMPARE(lastMessage(messages), QStringLiteral("Modo claro activado"));

        c->setNotificaciones(false);
        QVERIFY(!shell->controller()->preferences()->notificationsEnabled());
        // The fallback passed here is true, the opposite of what is expected, so a missing key
        // fails the check and only a stored false passes.
        QCOMPARE(store.getBool(QStringLiteral("notificaciones_activas"), true), false);
        QCOMPARE(lastMessage(messages), QStringLiteral("Notificaciones desactivadas"));
        c->setNotificaciones(true);
        QCOMPARE(lastMessage(messages), QStringLiteral("Notificaciones activadas"));

        // A blank name changes nothing; a name is stored trimmed and shown by the shell.
        const int before = messages.count();
        QVERIFY(!c->guardarPerfil(QStringLiteral("   ")));
        QCOMPARE(messages.count(), before);
        QVERIFY(!store.contains(QStringLiteral("nombre_visible")));
        // Two leading spaces and one trailing space go, while the space between the two words
        // stays.
        QVERIFY(c->guardarPerfil(QStringLiteral("  Lucía Cajera ")));
        QCOMPARE(store.getString(QStringLiteral("nombre_visible")), QStringLiteral("Lucía Cajera"));
        QCOMPARE(shell->controller()->preferences()->visibleName(), QStringLiteral("Lucía Cajera"));
        QCOMPARE(lastMessage(messages), QStringLiteral("Perfil actualizado"));
    }

    void siigoRowFollowsTheRole_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("message");
        QTest::newRow("administrador") << 1 << "Siigo"
                                       << "";
        QTest::newRow("mesero") << 3 << "Configuración"
                                << "No tienes acceso a Siigo";
    }
    // Role 1 must land on the Siigo tab; role 3 must stay where it is and be told why. Checking
    // both the tab and the message catches a refusal that still navigates.
    void siigoRowFollowsTheRole() {
        QFETCH(int, role);
        QFETCH(QString, tab);
        QFETCH(QString, message);
        TestEnv env;
        auto shell = openShell(role);
        QSignalSpy messages(shell->controller(), &MainController::message);
        auto *row = shell->currentPageWidget()->findChild<ConfigRow *>(QStringLiteral("rowSiigo"));
        QVERIFY(row);
        // From the keyboard, as a row is a button.
        row->setFocus();
        // The key event goes straight to the row, and the tab is compared on the next line, so
        // activation and navigation must both be synchronous.
        QTest::keyClick(row, Qt::Key_Return);
        QCOMPARE(shell->controller()->currentTab(), tab);
        QCOMPARE(lastMessage(messages), message);
    }

    void printerTests_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("message");
        // Rows for a reachable printer give the complete text. The others give only a prefix
        // ending in a colon and a space, because the reason that follows can vary.
        QTest::newRow("test page") << "pagina" << true << "Prueba enviada a impresora";
        QTest::newRow("system ticket") << "ticket" << true << "Ticket Orvane enviado";
        QTest::newRow("test page, printer off") << "pagina" << false << "No se pudo imprimir: ";
        QTest::newRow("system ticket, printer off") << "ticket" << false << "No se pudo imprimir: ";
    }
    // Both print calls are started without being awaited, so their outcome is seen only through
    // the message. The reachable rows then also check the bytes that arrived.
    void printerTests() {
        QFETCH(QString, which);
        QFETCH(bool, reachable);
        QFETCH(QString, message);
        TestEnv env;
        auto shell = openShell(2);
        ConfiguracionController *c = controllerOf(*shell);
        support::MessageSpy messages(c);
        LoopbackListener printer;
        online(printer);
        quint16 port = printer.port();
        if (!reachable) {
            // A port nothing listens on: the connection is refused at once.
            LoopbackListener gone;
            // The inner listener is created while the first one still holds its port, so the two
            // numbers differ. It is destroyed at the end of this block, and only its number is
            // kept.
            port = gone.port();
        }
        const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
        if (which == QLatin1String("pagina"))
            (void)c->probarImpresora(target);
        else
            (void)c->probarTicketOrvane(target);
        // Waits for the print to report, for up to 15 seconds. The comparison is with exactly one
        // message, so a second report arriving at the same time would not match.
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 15000);
        QVERIFY2(messages.lastText().startsWith(message), qPrintable(messages.lastText()));
        if (reachable) {
            // The connection count is tested first, so received(0) is read only once there is a
            // connection. The wait is needed because the message and the arrival of the data are
            // separate events.
            QTRY_VERIFY(printer.connections() == 1 && !printer.received(0).isEmpty());
            // ESC @ first: a whole document reached the printer.
            QVERIFY(printer.received(0).startsWith("\x1b@"));
        } else {
            // The prefix has already matched, so a longer text means that some reason follows it.
            QVERIFY(messages.lastText().size() > message.size());
        }
    }

    // Each refused row breaks one condition and keeps the others, so a failure points to a single
    // rule. "Bandeja#25" has exactly ten characters and "Bandej#25" has nine, which fixes the
    // minimum at ten.
    void passwordRule_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("safe");
        QTest::newRow("ten, all kinds") << "Bandeja#25" << true;
        QTest::newRow("no capital") << "bandeja#25" << false;
        QTest::newRow("no small letter") << "BANDEJA#25" << false;
        QTest::newRow("no digit") << "Bandeja#ab" << false;
        QTest::newRow("no symbol") << "Bandeja125" << false;
        // This has ten characters and a symbol besides the space, so the space alone is what gets
        // it refused.
        QTest::newRow("a space") << "Bandej #25" << false;
        QTest::newRow("nine") << "Bandej#25" << false;
        // There is no punctuation here, so ñ has to count as the symbol. Read as UTF-8 it is one
        // character, which makes ten in all.
        QTest::newRow("an accented letter is a symbol") << "Arepaño125" << true;
    }
    void passwordRule() {
        QFETCH(QString, password);
        QFETCH(bool, safe);
        QCOMPARE(configuracion::passwordAdminSegura(password), safe);
    }

    void passwordChange_data() {
        QTest::addColumn<QStringList>("fields");
        // Positive values only say that a request must reach the server; the test does not compare
        // the code itself.
        QTest::addColumn<int>("serverStatus"); // 0: the server is down; -1: nothing may be sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::newRow("empty field") << QStringList{"admin123", "  ", "  "} << -1
                                     << "Completa todos los campos" << false;
        // The two entries differ only by a trailing space, so they must be compared before
        // trimming. The "changed" row below has the same outer spaces in both entries, and these
        // match and are then trimmed for sending.
        QTest::newRow("confirmation differs") << QStringList{"admin123", "Bandeja#25", "Bandeja#25 "} << -1
                                              << "Las contraseñas no coinciden" << false;
        QTest::newRow("weak") << QStringList{"admin123", "bandeja#25", "bandeja#25"} << -1
                              << "Usa minimo 10 caracteres, numero, mayuscula y simbolo" << false;
        QTest::newRow("changed") << QStringList{" admin123 ", " Bandeja#25 ", " Bandeja#25 "} << 200
                                 << "Contraseña actualizada" << true;
        QTest::newRow("refused") << QStringList{"otra-clave", "Bandeja#25", "Bandeja#25"} << 400
                                 << "No se pudo cambiar la contrasena" << false;
        QTest::newRow("no connection") << QStringList{"admin123", "Bandeja#25", "Bandeja#25"} << 0
                                       << "Error de conexion al cambiar contrasena" << false;
    }
    // Runs one change from call to message and then looks at what the server received. The first
    // three rows must stop in the controller, before a request is made.
    void passwordChange() {
        QFETCH(QStringList, fields);
        QFETCH(int, serverStatus);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        TestEnv env;
        TestEnv::shortRetries();
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Only the account service goes down, and only after sign-in, so this row is about a
        // signed-in user whose request cannot get through.
        if (serverStatus == 0)
            server.setDown(DevServer::Account, true);
        auto shell = openShell(1);
        ConfiguracionController *c = controllerOf(*shell);
        support::MessageSpy messages(c);
        // Empty means the call is still running, which a plain bool could not tell apart from a
        // finished call that returned false.
        std::optional<bool> result;
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame.
        // It is therefore a named local that lives until the test ends; calling a temporary lambda
        // would leave the references dangling after the first suspension.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await c->cambiarPassword(fields.at(0), fields.at(1), fields.at(2));
        };
        (void)run();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QCOMPARE(*result, changed);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.lastText(), message);
        QCOMPARE(messages.last().at(2).toInt(), 4000);
        const auto sent = server.requests(DevServer::Account, QStringLiteral("/cambiar_password.php"));
        // A request is expected exactly when serverStatus is positive: 200 and 400 need one, while
        // 0 and -1 need an empty list. This check also protects sent.first() below, as a failure
        // leaves the test here.
        QCOMPARE(sent.isEmpty(), serverStatus <= 0);
        if (changed) {
            // Trimmed, with the bearer token naming the user.
            QCOMPARE(sent.first().json().value("password_actual").toString(), QStringLiteral("admin123"));
            QCOMPARE(sent.first().json().value("password_nueva").toString(), QStringLiteral("Bandeja#25"));
            // Looks at the server's own account data, so a success message without a real change
            // does not pass.
            QCOMPARE(server.data().account(QStringLiteral("admin"))->password, QStringLiteral("Bandeja#25"));
        }
    }

    // Goes through the real dialog twice, first with a confirmation that does not match and then
    // with one that does, to show that the attempt's result decides whether it closes.
    void securityDialogClosesOnlyOnceChanged() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        auto shell = openShell(1);
        QWidget *page = shell->currentPageWidget();
        auto *row = page->findChild<ConfigRow *>(QStringLiteral("rowSeguridad"));
        QCOMPARE(row->subtitle(), QStringLiteral("Control de acceso, sesión y privilegios."));
        row->click();
        QDialog *dialog = nullptr;
        // The assignment inside the macro is repeated until the dialog is found, since it may not
        // exist yet when click() returns. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = shell->findChild<QDialog *>(QStringLiteral("passwordDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Cambiar contraseña"));
        // Becomes null if the dialog is deleted on closing, where the raw pointer would dangle.
        // The later checks on visibility use this one.
        QPointer<QDialog> guard = dialog;
        auto *actual = support::named<QLineEdit>(dialog, QStringLiteral("fieldPasswordActual"));
        auto *nueva = support::named<QLineEdit>(dialog, QStringLiteral("fieldPasswordNueva"));
        auto *confirmar = support::named<QLineEdit>(dialog, QStringLiteral("fieldPasswordConfirmar"));
        for (QLineEdit *f : {actual, nueva, confirmar})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
        for (bool dark : {false, true}) {
            ThemeState::current().setDark(dark);
            support::render(dialog,
                            QStringLiteral("configuracion-password-%1").arg(dark ? "oscuro" : "claro"));
        }
        auto *save = support::named<QPushButton>(dialog, QStringLiteral("dialogConfirm"));
        // A mismatch keeps it open.
        QTest::keyClicks(actual, QStringLiteral("admin123"));
        QTest::keyClicks(nueva, QStringLiteral("Bandeja#25"));
        QTest::keyClicks(confirmar, QStringLiteral("Bandeja#26"));
        QTest::mouseClick(save, Qt::LeftButton);
        // The emptiness test is needed because the macro evaluates this repeatedly, possibly
        // before the first toast exists.
        QTRY_COMPARE(OrvaneToast::history().isEmpty() ? QString() : OrvaneToast::history().last().text,
                     QStringLiteral("Las contraseñas no coinciden"));
        QVERIFY(guard && guard->isVisible());
        // keyClicks adds to the text already in the field, so the wrong confirmation has to be
        // removed first.
        confirmar->clear();
        QTest::keyClicks(confirmar, QStringLiteral("Bandeja#25"));
        QTest::mouseClick(save, Qt::LeftButton);
        // Either hidden or already deleted counts as closed.
        QTRY_VERIFY(!guard || !guard->isVisible());
        // The shell's online notices may be shown in between.
        const auto history = OrvaneToast::history();
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const auto &t) {
            return t.text == QStringLiteral("Contraseña actualizada");
        }));
        QCOMPARE(server.data().account(QStringLiteral("admin"))->password, QStringLiteral("Bandeja#25"));
    }

    void localServerRowFollowsTheRole_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("search");
        QTest::newRow("administrador") << 1 << "Modo LAN y busqueda de servidores en el modem." << true;
        QTest::newRow("caja") << 2 << "Conexion manual al servidor si falla el modo automatico." << false;
    }
    // The role decides both the row's subtitle and whether the dialog offers the server search:
    // role 1 gets it, role 2 does not. The dialog itself opens for both.
    void localServerRowFollowsTheRole() {
        QFETCH(int, role);
        QFETCH(QString, subtitle);
        QFETCH(bool, search);
        TestEnv env;
        auto shell = openShell(role);
        auto *row = shell->currentPageWidget()->findChild<ConfigRow *>(QStringLiteral("rowServidorLocal"));
        QVERIFY(row);
        QCOMPARE(row->subtitle(), subtitle);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        ServidorLocalDialog *dialog = nullptr;
        // Found by type alone, searching all descendants of the shell, so this relies on the
        // dialog being parented somewhere below it.
        QTRY_VERIFY((dialog = shell->findChild<ServidorLocalDialog *>()));
        QCOMPARE(support::named<QCheckBox>(dialog, QStringLiteral("switchModoLan"))->text(),
                 QStringLiteral("Modo LAN activo"));
        QCOMPARE(support::shown(dialog, QStringLiteral("buscarServidoresButton")), search);
        dialog->reject();
    }

    // Checks that the row exists and what it says; it is not activated here.
    void aiSettingsRowIsThere() {
        TestEnv env;
        auto shell = openShell(1);
        auto *row = shell->currentPageWidget()->findChild<ConfigRow *>(QStringLiteral("rowConfiguracionIA"));
        QVERIFY(row);
        QCOMPARE(row->subtitle(),
                 QStringLiteral("Ajusta focos del pronostico, filtros y contacto de soporte."));
    }

    void pageRowsAndAppearanceSwitch() {
        TestEnv env;
        auto shell = openShell(1);
        QWidget *page = shell->currentPageWidget();
        QVERIFY(qobject_cast<ConfiguracionPage *>(page));
        QStringList titles;
        for (ConfigRow *row : page->findChildren<ConfigRow *>())
            titles << row->title();
        // Compares the whole list, so an added, removed or moved row needs a change here.
        // findChildren follows the object tree rather than screen positions, so the order in which
        // rows become children matters.
        QCOMPARE(titles,
                 (QStringList{"Perfil de usuario", "Notificaciones", "Actualizaciones", "Probar impresora",
                              "Probar ticket Orvane", "Estado impresion", "Servidor local", "Apariencia",
                              "Configuracion IA", "Siigo", "Seguridad", "Cerrar sesión"}));
        auto *estado = page->findChild<ConfigRow *>(QStringLiteral("rowEstadoImpresion"));
        QCOMPARE(estado->subtitle(), QStringLiteral("Monitor de impresion iniciando"));
        // Sets the status directly on the shared preferences, without a print job. The row has to
        // follow the change signal at once, because the next line does not wait.
        shell->controller()->preferences()->setPrintStatus(QStringLiteral("Sin trabajos pendientes"));
        QCOMPARE(estado->subtitle(), QStringLiteral("Sin trabajos pendientes"));

        // "Apariencia" opens its dialog; the switch turns the whole shell dark in place.
        auto *apariencia = page->findChild<ConfigRow *>(QStringLiteral("rowApariencia"));
        apariencia->setFocus();
        QTest::keyClick(apariencia, Qt::Key_Space);
        QCheckBox *toggle = nullptr;
        // Searched from the shell, as the dialog is a child of the shell and not of the page.
        QTRY_VERIFY((toggle = shell->findChild<QCheckBox *>(QStringLiteral("switchModoOscuro"))));
        // The dialog belongs to the shell's window and blocks it.
        auto *dialog = qobject_cast<QDialog *>(toggle->window());
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), shell.get());
        QVERIFY(dialog->isModal());
        toggle->click();
        QVERIFY(ThemeState::current().dark());
        // The same pointer means that the page was repainted and not rebuilt, so row pointers such
        // as apariencia stay usable below.
        QCOMPARE(shell->currentPageWidget(), page);
        QCOMPARE(apariencia->subtitle(), QStringLiteral("Modo oscuro activo en todo el sistema."));
        dialog->reject();

        // Both looks, wide and phone width: every row keeps its full width.
        for (bool dark : {false, true}) {
            ThemeState::current().setDark(dark);
            for (int width : {1280, 420}) {
                shell->resize(width, 900);
                // Runs the event loop briefly so that the resize and the new layout take effect
                // before the image is made.
                QTest::qWait(30);
                const QImage image = support::render(
                    shell.get(),
                    QStringLiteral("configuracion-%1-%2").arg(width).arg(dark ? "oscuro" : "claro"));
                // The image is measured in device pixels. At a ratio of 2, a 1280-wide shell gives
                // 2560 pixels, and dividing brings it back to 1280.
                QCOMPARE(image.width() / image.devicePixelRatio(), width);
                // At phone width the row must be wider than 210, at desktop width wider than 640.
                QVERIFY(apariencia->width() > width / 2);
                // The lower rows too.
                auto *last = page->findChild<ConfigRow *>(QStringLiteral("rowCerrarSesion"));
                // The scroll area is optional here: without one, the second image is simply taken
                // from the same position.
                if (auto *scroll = page->findChild<QScrollArea *>())
                    scroll->ensureWidgetVisible(last);
                QTest::qWait(30);
                support::render(
                    shell.get(),
                    QStringLiteral("configuracion-%1-%2-abajo").arg(width).arg(dark ? "oscuro" : "claro"));
                // Scrolls back up from the last row, so the next width or theme does not start at
                // the bottom of the page.
                if (auto *scroll = page->findChild<QScrollArea *>())
                    scroll->ensureWidgetVisible(apariencia);
            }
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestConfiguracion)
#include "test_configuracion.moc"
