// Every control a keyboard or a screen reader can reach has a name: its text, or for an icon-only
// button the action. Walks the accessibility interfaces of the login screen and of the shell of
// every role, wide and narrow, and fails on a focusable control without one.

#include "app/pages/meseros/meseros_controller.h"
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/pages/siigo/siigo_controller.h"
#include "app/pages/soporte/soporte_controller.h"
#include "app/printing/printer_picker.h"
#include "app/shared/local_server_dialog.h"
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/tabs.h"
#include "app/start/frame.h"
#include "app/start/login_view.h"
#include "app/start/registro_page.h"
#include "support/accessible.h"
#include "support/shell.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

// Whether an assistive tool can press `w` (a field's icon buttons take no focus but can be pressed).
bool pressable(QWidget *w) {
    // A widget with no accessible interface, or one whose interface offers no actions, counts as
    // not pressable.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// The visible focusable or pressable widgets under `root` whose accessible interface has no name.
QStringList unnamedControls(QWidget *root) {
    // findChildren() goes down through all levels but leaves out the root itself, so a window or
    // dialog passed as root is not checked for a name of its own.
    QStringList unnamed;
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // isVisibleTo() ignores whether the root is shown but skips anything hidden below it, such
        // as the pages of a stack that are not current. The focus policy is a set of bits:
        // StrongFocus contains TabFocus and passes, while ClickFocus does not and needs a press
        // action to be checked.
        if (!w->isVisibleTo(root) || !((w->focusPolicy() & Qt::TabFocus) || pressable(w)))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            // The " (none)" suffix tells a widget without any interface from one whose interface
            // has an empty name. Both are listed as class and object name, so the failure message
            // points at the widget.
            unnamed << w->metaObject()->className() + QStringLiteral("#") + w->objectName() +
                           QStringLiteral(" (none)");
            continue;
        }
        // A scroll area takes the focus (its arrows scroll it), so it is named after what it holds;
        // only the bars themselves are parts of another control.
        if (iface->role() == QAccessible::ScrollBar)
            continue;
        // A name made only of spaces counts as no name.
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->metaObject()->className() + QStringLiteral("#") + w->objectName();
    }
    return unnamed;
}

// The dialog shown now, if any.
QDialog *shownDialog() {
    // A QDialog is a window even when it has a parent, so it appears among the top-level widgets.
    // The first visible one is returned, which is enough because the tests open one dialog at a
    // time.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Names every focusable control of the dialog shown, then closes it with Escape; an empty list
// when both hold.
QStringList checkAndEscape(QDialog *dialog) {
    // The names are gathered before Escape is sent, because closing may delete the dialog and its
    // controls.
    QStringList problems = unnamedControls(dialog);
    QWidget *focus = QApplication::focusWidget();
    // The key goes to the focused control when it is inside the dialog, as a real key press would,
    // so a field that swallowed Escape would show up here. With no focus, or with the focus in
    // another window, the dialog gets the key itself.
    QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
    // Asks whether any dialog is shown instead of asking this one, which may have been deleted by
    // then. For the same reason the pointer must not be used after this line.
    if (!QTest::qWaitFor([] { return shownDialog() == nullptr; }, 3000))
        problems << QStringLiteral("Escape left the dialog open");
    return problems;
}

// What each page's controller holds of the field a row names.
QString mirrored(PageController *controller, const QString &field) {
    // The controller's type decides which value is read. The field name matters only for the
    // waiters' page, which has two fields: "fieldNombre" gives the name and anything else the
    // user.
    if (auto *c = qobject_cast<PedidosController *>(controller))
        return c->titular();
    if (auto *c = qobject_cast<MeserosController *>(controller))
        return field == QLatin1String("fieldNombre") ? c->nombre() : c->usuario();
    if (auto *c = qobject_cast<SiigoController *>(controller))
        return c->usuario();
    if (auto *c = qobject_cast<SoporteController *>(controller))
        return c->borrador();
    // Also reached with a null controller, since qobject_cast of null is null. The marker equals
    // none of the expected texts, so the comparison fails and shows why.
    return QStringLiteral("(no controller)");
}

} // namespace

// Most tests follow one path: build a TestEnv, show a screen or the shell, go to a page by its tab
// name, then read or press through the accessible interfaces. The environment is declared before
// the widgets that use it, so it is destroyed after them. Tests that need rows also start the
// development server and sign in before the shell is built.
class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Set again before every row because two tests below turn it off, and a failed check
        // returns from them before they can turn it back on.
        dialogs::setTestMode(true);
        motion::setEnabled(false);
        // Set through a static function, so it is shared by every shell in the process; it is
        // emptied here before each test.
        MainController::setPrintMonitorFactory({});
    }

    // The start screens: the login (its fields and icon buttons by the names a reader says) and
    // the sign-up.
    void loginScreen_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<int>("width");
        // Two screens at two widths make four rows, named like "login 1280" and "registro 420".
        for (bool signUp : {false, true})
            for (int width : {1280, 420})
                QTest::addRow("%s %d", signUp ? "registro" : "login", width) << signUp << width;
    }
    void loginScreen() {
        QFETCH(bool, signUp);
        QFETCH(int, width);
        TestEnv env;
        // The two classes are different pointer types, so one branch is cast to QWidget and the
        // other converts to match. The screen has no parent, so the unique_ptr is its only owner.
        std::unique_ptr<QWidget> screen(signUp ? static_cast<QWidget *>(new RegistroPage) : new InitSesion);
        screen->resize(width, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        const QStringList unnamed = unnamedControls(screen.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        // The exact names below belong to the login; for the sign-up it is enough that no control
        // is unnamed.
        if (signUp)
            return;
        // A missing widget gives an empty string, so the comparison fails with a readable message
        // instead of crashing on null. Exact names are compared because unnamedControls() accepts
        // any text that is not blank.
        const auto nameOf = [&](const char *objectName) {
            auto *w = screen->findChild<QWidget *>(QLatin1String(objectName));
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf("usuarioInput"), QStringLiteral("Usuario"));
        QCOMPARE(nameOf("passwordInput"), QStringLiteral("Contraseña"));
        QCOMPARE(nameOf("temaButton"), QStringLiteral("Modo oscuro"));
        QCOMPARE(nameOf("servidorLocalButton"), QStringLiteral("Servidor local"));
        QCOMPARE(nameOf("registroButton"), QStringLiteral("Registrate ahora"));
    }

    // The application's window is a window to a reader (announced by its title), not a bare panel.
    void windowIsAWindow() {
        TestEnv env;
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&frame);
        QCOMPARE(iface->role(), QAccessible::Window);
        // Compared with the window's current title, so a new title needs no change here.
        QCOMPARE(iface->text(QAccessible::Name), frame.windowTitle());
    }

    // The bill's full view, opened from the cash page with the keyboard's press.
    void ticketView_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void ticketView() {
        QFETCH(int, width);
        TestEnv env;
        env.startServer();
        env.signIn(QStringLiteral("caja"));
        HomeView home(2, 2);
        home.resize(width, 800);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // goToPage() takes a position and the tabs depend on the role, so the position is looked
        // up by name. indexOf() returns a qsizetype, hence the cast.
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(QStringLiteral("Caja"))));
        QAccessibleInterface *mesa = nullptr;
        // The assignment is part of the condition that is tried again and again: it searches until
        // the table has come from the server, and the pointer that ended the wait is the one
        // pressed next.
        QTRY_VERIFY_WITH_TIMEOUT(
            (mesa = support::findAccessible(QAccessible::Button, QStringLiteral("Mesa 1"))), 15000);
        QVERIFY(support::pressAccessible(mesa));
        auto *ver = home.findChild<QAbstractButton *>(QStringLiteral("verTiquete"));
        QVERIFY(ver);
        // click() does nothing on a disabled button, so the test has to wait until the chosen
        // table makes the bill available.
        QTRY_VERIFY_WITH_TIMEOUT(ver->isEnabled(), 15000);
        ver->click();
        // First waits for the page to exist, then for it to be visible; the second check
        // dereferences the result and needs the first to have passed.
        QTRY_VERIFY(home.findChild<QWidget *>(QStringLiteral("ticketPage")));
        QTRY_VERIFY(home.findChild<QWidget *>(QStringLiteral("ticketPage"))->isVisible());
        // Walks the whole shell and not just the ticket, so whatever stays visible around the bill
        // is checked too.
        const QStringList unnamed = unnamedControls(&home);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    // Empty pages, and pages filled from the development server for the role's demo account (some
    // controls, such as the data tables, show only with rows).
    void shell_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("data");
        // Five rows per role, three empty and two with data, make twenty. The middle width of 900
        // is walked only without data.
        for (int role : {1, 2, 3, 4}) {
            for (int width : {1280, 900, 420})
                QTest::addRow("rol%d-%d", role, width) << role << width << false;
            for (int width : {1280, 420})
                QTest::addRow("rol%d-%d-datos", role, width) << role << width << true;
        }
    }
    void shell() {
        QFETCH(int, role);
        QFETCH(int, width);
        QFETCH(bool, data);
        TestEnv env;
        // Indexed by role minus one: role 3 signs in as users[2], "mesero".
        const char *const users[] = {"admin", "caja", "mesero", "cocina"};
        if (data) {
            env.startServer();
            env.signIn(QString::fromLatin1(users[role - 1]));
        }
        // The demo accounts' ids are their roles.
        HomeView home(data ? role : 7, role);
        home.resize(width, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // Every page of the role, so each page's own controls are walked too.
        const QStringList tabs = home.controller()->tabNames();
        // Problems are collected over all the pages and checked once at the end, so one run
        // reports every page instead of stopping at the first bad one.
        QStringList problems;
        for (int i = 0; i < tabs.size(); ++i) {
            home.controller()->goToPage(i);
            // What shows while the page's loads come in counts too.
            const auto walk = [&] {
                // Without data the loop condition is false at once and the page is walked a single
                // time. With data it is walked once immediately and then eight more times, 100 ms
                // apart, so controls that appear or vanish during about 0.8 seconds of loading are
                // seen.
                QStringList found = unnamedControls(&home);
                for (int n = 0; data && n < 8; ++n) {
                    QTest::qWait(100);
                    found += unnamedControls(&home);
                }
                return found;
            };
            // The page's own tabs (the order page's phone tabs) show controls of their own.
            QStringList unnamed = walk();
            // Looked up within the current page only, so tab bars of other pages are not touched.
            const auto tabBars = home.currentPageWidget()->findChildren<QTabBar *>();
            for (QTabBar *bar : tabBars)
                for (int t = 0; bar->isVisibleTo(&home) && t < bar->count(); ++t) {
                    // The loop tests the bar's visibility before each tab: a bar hidden at this
                    // width is skipped, and one that disappears after a change of tab ends its
                    // loop.
                    bar->setCurrentIndex(t);
                    unnamed += walk();
                }
            // The same control can turn up in each of the nine walks and again for each tab, so it
            // is reported once.
            unnamed.removeDuplicates();
            if (!unnamed.isEmpty())
                problems << tabs.at(i) + QStringLiteral(": ") + unnamed.join(QStringLiteral(", "));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        // The bar entries are buttons named by their tab.
        const QString prefix = width >= 1000 ? QStringLiteral("^sideNav_") : QStringLiteral("^bottomPill_");
        const auto entries = home.findChildren<QAbstractButton *>(QRegularExpression(prefix));
        // One entry per tab, no more and no fewer. The names are then checked by membership, so
        // the order of the entries is free.
        QCOMPARE(entries.size(), tabs.size());
        for (QAbstractButton *entry : entries) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(entry);
            QCOMPARE(iface->role(), QAccessible::Button);
            QVERIFY(tabs.contains(iface->text(QAccessible::Name)));
            QVERIFY(entry->focusPolicy() & Qt::TabFocus);
        }
    }

    // Each page's dialogs, opened as a keyboard or a reader would (the opener's press action, or
    // Enter on a field that opens one): every control named, Escape closes it.
    void pageDialogs_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("opener");
        struct Row {
            int role;
            const char *tab, *opener;
        };
        // Twelve openers at two widths make twenty-four rows. Each opener is the object name of a
        // control on that tab, and the role must be one that has the tab. The texts are read as
        // UTF-8 because "Configuración" is not plain ASCII.
        const Row rows[] = {{1, "Configuración", "rowPerfil"},
                            {1, "Configuración", "rowNotificaciones"},
                            {1, "Configuración", "rowActualizaciones"},
                            {1, "Configuración", "rowServidorLocal"},
                            {1, "Configuración", "rowApariencia"},
                            {1, "Configuración", "rowConfiguracionIA"},
                            {1, "Configuración", "rowSeguridad"},
                            {1, "Configuración", "rowCerrarSesion"},
                            {1, "Inicio", "tagHistorico"},
                            {4, "Comandas", "btnCategorias"},
                            {4, "Comandas", "fieldFechaHistorial"},
                            {2, "Ventas", "campoFecha"}};
        for (int width : {1280, 420})
            for (const Row &r : rows)
                QTest::addRow("%s %s %d", r.tab, r.opener, width)
                    << r.role << width << QString::fromUtf8(r.tab) << QString::fromUtf8(r.opener);
    }
    void pageDialogs() {
        QFETCH(int, role);
        QFETCH(int, width);
        QFETCH(QString, tab);
        QFETCH(QString, opener);
        TestEnv env;
        env.startServer();
        const QString users[] = {QStringLiteral("admin"), QStringLiteral("caja"), QStringLiteral("mesero"),
                                 QStringLiteral("cocina")};
        env.signIn(users[role - 1]);
        // Real dialogs have to come on screen here. In test mode the answers come from a queue, as
        // outboxThroughTheInterfaces() uses it.
        dialogs::setTestMode(false);
        HomeView home(role, role);
        home.resize(width, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
        auto *control = home.findChild<QWidget *>(opener);
        QVERIFY(control);
        // findChild() also returns hidden and disabled controls, so finding the opener is not
        // enough: it can be pressed only once the page shows it and has enabled it.
        QTRY_VERIFY(control->isVisible() && control->isEnabled());
        // A control with a press action opens its dialog this way. When the press is not possible,
        // as with a date field, the control gets the focus and Return instead.
        if (!support::pressAccessible(QAccessible::queryAccessibleInterface(control))) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
        }
        // The dialog may open after the press has returned, so it is waited for before being
        // walked.
        QTRY_VERIFY(shownDialog());
        const QStringList problems = checkAndEscape(shownDialog());
        // Restored before the check, because a failing QVERIFY2 returns from the function at once.
        dialogs::setTestMode(true);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    }

    // The shared dialogs: question, notice, text, form, the local server and the printer.
    void sharedDialogs_data() {
        QTest::addColumn<QString>("kind");
        // The kind is both the row's name and the value that picks the branch in the test, so a
        // new kind needs a branch there as well; without one it would fall through to the printer
        // picker.
        for (const char *kind :
             {"confirm", "notice", "text", "form", "servidor", "servidorCompleto", "impresora"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void sharedDialogs() {
        QFETCH(QString, kind);
        TestEnv env;
        dialogs::setTestMode(false);
        // A plain window stands in for the shell: these dialogs need only a parent, so neither a
        // server nor a sign-in is used.
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each dialog function returns a task of its own type, hence four holders. They keep the
        // task until the end of the test, while the dialog is walked and closed. The answer is
        // never read: only the names and Escape matter here.
        std::optional<QCoro::Task<>> waiting;
        std::optional<QCoro::Task<bool>> asking;
        std::optional<QCoro::Task<std::optional<QString>>> typing;
        std::optional<QCoro::Task<std::optional<QStringList>>> filling;
        // These dialogs have an owner here as well as the window as parent. Being declared after
        // the window, the pointer is destroyed first and the dialog removes itself from its
        // parent; in the opposite order it would be deleted twice.
        std::unique_ptr<QDialog> own;
        // Exact kinds come first. Both "servidor" and "servidorCompleto" then match the prefix
        // test, and the exact comparison inside that branch chooses the short form for the first
        // and the full form for the second.
        if (kind == QLatin1String("confirm"))
            asking = dialogs::confirmAsync(&window, QStringLiteral("Eliminar plato"),
                                           QStringLiteral("¿Seguro?"), QStringLiteral("Eliminar"));
        else if (kind == QLatin1String("notice"))
            waiting = dialogs::noticeAsync(&window, QStringLiteral("Aviso"), QStringLiteral("Listo"));
        else if (kind == QLatin1String("text"))
            typing =
                dialogs::textInputAsync(&window, QStringLiteral("Nota"), QStringLiteral("Nota del pedido"));
        else if (kind == QLatin1String("form"))
            filling = dialogs::formAsync(
                &window, QStringLiteral("Producto"),
                {{QStringLiteral("Nombre"), {}, false, {}}, {QStringLiteral("Precio"), {}, false, {}}});
        else if (kind.startsWith(QLatin1String("servidor")))
            own = std::make_unique<ServidorLocalDialog>(&window, kind == QLatin1String("servidor")
                                                                     ? ServidorLocalDialog::Form::Short
                                                                     : ServidorLocalDialog::Form::Full);
        else
            own = std::make_unique<printer_picker::PrinterPickerDialog>(
                QStringLiteral("caja"), std::nullopt, &window, [](bool) -> QCoro::Task<QList<OrvanePrinter>> {
                    // Gives the picker one fixed network printer, so the list has a row to walk
                    // and the result does not depend on the printers of the machine running the
                    // test. The lambda captures nothing, so the coroutine does not depend on the
                    // lambda object staying alive.
                    co_return QList<OrvanePrinter>{
                        {QStringLiteral("tcp://127.0.0.1:9100"), QStringLiteral("Impresora red 127.0.0.1"),
                         QStringLiteral("Red"), QStringLiteral("127.0.0.1:9100"), false}};
                });
        // open() returns at once and leaves the test in control, whereas exec() would block here
        // until the dialog closed. The other kinds were already started by their functions.
        if (own)
            own->open();
        QTRY_VERIFY(shownDialog());
        // Lets the event loop run a little, so controls that come just after the dialog appears,
        // such as a list filled by a coroutine, are walked too.
        QTest::qWait(50);
        const QStringList problems = checkAndEscape(shownDialog());
        dialogs::setTestMode(true);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    }

    // A row selected through a table's accessible interface (as a reader or the keyboard does,
    // without a click) is the one the form shows.
    void rowSelectedThroughTheInterfaceCounts_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("subtab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        // An empty subtab means the page's table is reached without choosing an inner tab first.
        QTest::newRow("meseros") << "Meseros" << QString() << "meserosTable"
                                 << "fieldNombre";
        QTest::newRow("platos") << "Inventario"
                                << "Platos y precios"
                                << "platosTable"
                                << "platoNombre";
        QTest::newRow("mesas") << "Inventario"
                               << "Mesas"
                               << "mesasTable"
                               << "mesaNombre";
    }
    void rowSelectedThroughTheInterfaceCounts() {
        QFETCH(QString, tab);
        QFETCH(QString, subtab);
        QFETCH(QString, table);
        QFETCH(QString, field);
        TestEnv env;
        env.startServer();
        env.signIn(QStringLiteral("admin"));
        HomeView home(1, 1);
        home.resize(1280, 800);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
        if (!subtab.isEmpty()) {
            // Takes the first tab bar found in the current page and chooses the tab by its text,
            // so the order of the tabs does not matter.
            auto *tabs = home.currentPageWidget()->findChild<QTabBar *>();
            QVERIFY(tabs);
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == subtab)
                    tabs->setCurrentIndex(i);
        }
        QAbstractItemView *view = nullptr;
        // The table must exist and hold at least two rows, because row 1, the second, is selected
        // next. The order inside the condition matters: the model is read only once the view has
        // been found.
        QTRY_VERIFY_WITH_TIMEOUT(
            (view = home.findChild<QAbstractItemView *>(table)) && view->model()->rowCount() >= 2, 15000);
        QAccessibleTableInterface *rows = QAccessible::queryAccessibleInterface(view)->tableInterface();
        QVERIFY(rows);
        // Goes through the table interface and sends no mouse or key event, so a form that
        // listened only for clicks would stay unfilled.
        QVERIFY(rows->selectRow(1));
        // The expected text is column 0 of the same row, read from the model so that it does not
        // depend on the demo data. It must not be empty, or a form that was never filled would
        // match it.
        const QString expected = view->model()->index(1, 0).data().toString();
        QVERIFY(!expected.isEmpty());
        QTRY_COMPARE(home.findChild<QLineEdit *>(field)->text(), expected);
    }

    // A field given its text by an assistive tool (not typed) still reaches the controller.
    void fieldSetThroughTheInterfaceCounts_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        struct Row {
            const char *label;
            int role;
            const char *tab, *field, *name;
        };
        // Five fields at two widths make ten rows. The last column is the accessible name expected
        // for the field, which is checked as well as the text.
        const Row rows[] = {{"titular", 3, "Pedidos", "fieldTitular", "Titular"},
                            {"mesero nombre", 1, "Meseros", "fieldNombre", "Nombre completo"},
                            {"mesero usuario", 1, "Meseros", "fieldUsuario", "Usuario"},
                            {"siigo usuario", 1, "Siigo", "fieldSiigoUsuario", "Usuario API Siigo"},
                            {"soporte mensaje", 1, "Soporte", "soporteCampo", "Mensaje"}};
        for (int width : {1280, 420})
            for (const Row &r : rows)
                QTest::addRow("%s %d", r.label, width)
                    << r.role << width << QString::fromUtf8(r.tab) << QString::fromUtf8(r.field)
                    << QString::fromUtf8(r.name);
    }
    void fieldSetThroughTheInterfaceCounts() {
        QFETCH(int, role);
        QFETCH(int, width);
        QFETCH(QString, tab);
        QFETCH(QString, field);
        QFETCH(QString, name);
        TestEnv env;
        // No server and no sign-in: the test only follows text from the field to its controller,
        // which needs no loaded data.
        HomeView home(7, role);
        home.resize(width, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
        auto *edit = home.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Two ways of setting the text are tried, first the helper and then setText() with the
        // Value role below. A tool may use either, and both have to reach the controller.
        QVERIFY(support::setAccessibleText(iface, QStringLiteral("Ana")));
        QCOMPARE(edit->text(), QStringLiteral("Ana"));
        // Read straight after the change with no wait, so the controller has to be updated within
        // the same call. The page was opened first, so that its controller exists by now.
        QCOMPARE(mirrored(home.controller()->existingController(tab), field), QStringLiteral("Ana"));
        iface->setText(QAccessible::Value, QStringLiteral("Ana María"));
        QCOMPARE(mirrored(home.controller()->existingController(tab), field), QStringLiteral("Ana María"));
    }

    // A bar's entry for the page shown and the card chosen on a page are heard as selected, the
    // others as selectable only; pressing a card selects it.
    void choicesShowTheirSelection_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("card");
        // Covers three kinds of choice: table cards on the phone layout, holders in the history,
        // and tables at the cash desk. Each card must be in the demo data of the account that
        // signs in.
        QTest::newRow("order page, phone table cards") << 3 << 420 << "Pedidos"
                                                       << "Mesa 3";
        QTest::newRow("holders") << 3 << 1280 << "Historial"
                                 << "Familia Rojas";
        QTest::newRow("cash desk tables") << 2 << 1280 << "Caja"
                                          << "Mesa 2";
    }
    void choicesShowTheirSelection() {
        QFETCH(int, role);
        QFETCH(int, width);
        QFETCH(QString, tab);
        QFETCH(QString, card);
        TestEnv env;
        const auto home = support::signedInShell(
            env, role == 3 ? QStringLiteral("mesero") : QStringLiteral("caja"), role, tab, width);
        QVERIFY(home);
        // Searches again at every call, so it still works if a page rebuilds its buttons. A button
        // that is not found gives a default state with every flag off, which reads as neither
        // selectable nor selected.
        const auto state = [](const QString &name) {
            QAccessibleInterface *iface = support::findAccessible(QAccessible::Button, name);
            return iface ? iface->state() : QAccessible::State();
        };
        QTRY_VERIFY(state(tab).selected);
        // Checked before the "not selected" test because a missing entry would also read as not
        // selected; being selectable proves that it was found. The card below is checked in the
        // same order.
        QVERIFY(state(QStringLiteral("Inicio")).selectable);
        QVERIFY(!state(QStringLiteral("Inicio")).selected);
        QTRY_VERIFY_WITH_TIMEOUT(state(card).selectable, 15000);
        QVERIFY(!state(card).selected);
        QVERIFY(support::pressAccessible(support::findAccessible(QAccessible::Button, card)));
        QTRY_VERIFY(state(card).selected);
        // Moves to the first page, "Inicio", to see the selection in the bar follow the page
        // shown.
        home->controller()->goToPage(0);
        QTRY_VERIFY(state(QStringLiteral("Inicio")).selected);
    }

    // The orders waiting to be sent, with every server down, as a reader meets them: a list named
    // by its count, one item per order (the refused one described by its error) holding its
    // buttons, the count on the bar's "Pedidos"; "Descartar" pressed through the interface asks
    // and removes the order.
    void outboxThroughTheInterfaces() {
        // The dialog requests and answers are shared by the whole process, and the count of
        // requests is compared below, so anything left by an earlier test is cleared first.
        dialogs::clearTestState();
        TestEnv env;
        // Set before the shell is built. The automatic retry has to happen within the ten seconds
        // allowed further down.
        TestEnv::shortRetries();
        const auto home = support::signedInShell(env, QStringLiteral("mesero"), 3, QStringLiteral("Pedidos"));
        QVERIFY(home);
        auto *c = qobject_cast<PedidosController *>(
            home->controller()->existingController(QStringLiteral("Pedidos")));
        QVERIFY(c);
        // The fifteen tables have to arrive while the servers still answer, because the test
        // chooses from them after both are down.
        QTRY_VERIFY_WITH_TIMEOUT(c->mesas().size() == 15, 15000);
        // Both are stopped, since an order could still be delivered through the one left running
        // and would then not wait in the outbox.
        env.server()->setDown(DevServer::Business, true);
        env.server()->setDown(DevServer::Local, true);
        // Each order is sent and awaited before the next begins, which fixes their places: "Mesa
        // 2" is order 0 and "Barra" is order 1. The holder is set again on each pass.
        for (const char *mesa : {"Mesa 2", "Barra"}) {
            c->setTitular(QStringLiteral("Ana"));
            c->seleccionarMesa(QString::fromLatin1(mesa), QString::fromLatin1(mesa));
            c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
            QCoro::waitFor(c->enviarPedido());
        }
        // Queues the second order again under its own request id. That updates the entry with an
        // error and marks it refused instead of adding a third, so the list still counts 2. The
        // refusal is also what gives "Barra" a "Corregir" button that "Mesa 2" lacks.
        c->porEnviar()->encolar(c->porEnviar()->pedidos().at(1).requestId, QStringLiteral("Mesa cerrada"),
                                true);
        QAccessibleInterface *list = nullptr;
        QTRY_VERIFY(
            (list = support::findAccessible(QAccessible::List, QStringLiteral("Pedidos por enviar: 2"))));
        QStringList items;
        QStringList buttons;
        // Items are collected as "name | description", so one string can be checked for both. A
        // button counts only when its direct parent is a list item, which proves that it sits
        // inside its order and not elsewhere in the list.
        support::walkAccessible(list, [&](QAccessibleInterface *iface) {
            if (iface->role() == QAccessible::ListItem)
                items << iface->text(QAccessible::Name) + QStringLiteral(" | ") +
                             iface->text(QAccessible::Description);
            if (iface->role() == QAccessible::Button && iface->parent()->role() == QAccessible::ListItem)
                buttons << iface->text(QAccessible::Name);
        });
        QCOMPARE(items.size(), 2);
        // Only the start of the name is fixed; what follows the dishes is left open.
        QVERIFY2(items.at(0).startsWith(QStringLiteral("Mesa 2 · Ana · 1 plato: Tinto x1")),
                 qPrintable(items.at(0)));
        QVERIFY2(items.at(1).endsWith(QStringLiteral(" | Último error: Mesa cerrada")),
                 qPrintable(items.at(1)));
        QCOMPARE(buttons, QStringList({QStringLiteral("Descartar pedido de Mesa 2"),
                                       QStringLiteral("Corregir pedido de Barra"),
                                       QStringLiteral("Descartar pedido de Barra")}));
        // Kept and read twice, first with two orders waiting and then with one, so the same entry
        // must report the new count.
        QAccessibleInterface *entry = support::findAccessible(QAccessible::Button, QStringLiteral("Pedidos"));
        QVERIFY(entry);
        // Tried again by itself with no server answering, the order says why in the waiter's words.
        const QString sinConexion = QStringLiteral(
            "Último error: No se pudo conectar con nube ni servidor local. Revisa modo LAN/Zelto.");
        // The third argument lets "Mesa 2" match the item's longer name, "Mesa 2 · Ana · …". The
        // error appears only after a retry has failed, so it is polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(
            support::findAccessible(QAccessible::ListItem, QStringLiteral("Mesa 2"), true)
                ->text(QAccessible::Description),
            sinConexion, 10000);
        QCOMPARE(entry->text(QAccessible::Description), QStringLiteral("Pedidos por enviar: 2"));
        // The answer has to be queued before the press, because the question takes its reply from
        // the queue.
        dialogs::pushConfirmAnswer(true);
        QVERIFY(support::pressAccessible(
            support::findAccessible(QAccessible::Button, QStringLiteral("Descartar pedido de Mesa 2"))));
        QTRY_VERIFY(support::findAccessible(QAccessible::List, QStringLiteral("Pedidos por enviar: 1")));
        // Exactly one question was asked, so the order was neither removed without asking nor
        // asked about twice.
        QCOMPARE(dialogs::requests().size(), 1);
        QCOMPARE(dialogs::requests().first().title, QStringLiteral("Descartar pedido"));
        QCOMPARE(entry->text(QAccessible::Description), QStringLiteral("Pedidos por enviar: 1"));
        env.server()->setDown(DevServer::Business, false);
        env.server()->setDown(DevServer::Local, false);
    }

    // The kitchen's pending comandas each carry buttons named alike: each card is a group named by
    // its table (and holder), its table chip read as text.
    void kitchenCardsAreGroups() {
        TestEnv env;
        env.startServer();
        env.signIn(QStringLiteral("cocina"));
        // The jobs are queued before the shell opens, so the page finds them when it loads. Both
        // hold the same dish, which leaves the table as what tells the cards apart.
        for (const char *mesa : {"Mesa 2", "Barra"})
            env.server()->data().encolarPrintJob(
                QStringLiteral("cocina"),
                QJsonObject{
                    {QStringLiteral("tipo"), QStringLiteral("comanda")},
                    {QStringLiteral("mesa"), QString::fromLatin1(mesa)},
                    {QStringLiteral("items"),
                     QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                                            {QStringLiteral("cantidad"), 1},
                                            {QStringLiteral("categoria"), QStringLiteral("Comida")}}}}},
                false);
        HomeView home(4, 4);
        home.resize(1280, 800);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(QStringLiteral("Comandas"))));
        // Gives one entry for each "Autorizar e imprimir" button in any window. From the button it
        // climbs the parents to the nearest group and takes its name. If the climb reaches the top
        // without finding one, the marker is added instead, so a button outside any group is not
        // lost from the list.
        const auto groups = [] {
            QStringList names;
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows)
                support::walkAccessible(
                    QAccessible::queryAccessibleInterface(w), [&](QAccessibleInterface *iface) {
                        if (iface->role() != QAccessible::Button ||
                            iface->text(QAccessible::Name) != QLatin1String("Autorizar e imprimir"))
                            return;
                        QAccessibleInterface *up = iface->parent();
                        while (up && up->role() != QAccessible::Grouping)
                            up = up->parent();
                        names << (up ? up->text(QAccessible::Name) : QStringLiteral("(no group)"));
                    });
            return names;
        };
        // At least two, not exactly two: the server's data may hold other pending comandas, and
        // the checks below apply to however many there are.
        QTRY_VERIFY_WITH_TIMEOUT(groups().size() >= 2, 15000);
        const QStringList names = groups();
        QVERIFY2(!names.contains(QStringLiteral("(no group)")), qPrintable(names.join(QStringLiteral(", "))));
        // A set drops repeated names, so three cards with only two different names would give 2
        // against 3. Equal sizes mean that every group can be told from the others.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString &name : names) {
            // Takes the part before the first separator: "Mesa 2 · Ana" gives "Mesa 2", and a name
            // without a holder, such as "Barra", is returned whole.
            const QString mesa = name.section(QStringLiteral(" · "), 0, 0);
            QVERIFY2(support::findAccessible(QAccessible::StaticText, mesa), qPrintable(mesa));
        }
    }

    // A transient message is not focused: a reader hears it because it is an alert (read out as it
    // comes on screen), with its action a named button inside it.
    void messagesAreAlerts_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("action");
        // The style is passed through the table as an int and cast back in the test. An empty
        // action means a message without a button.
        QTest::newRow("panel") << int(MessageStyle::Panel) << QString();
        QTest::newRow("alert with action") << int(MessageStyle::Alert) << QStringLiteral("Reintentar");
    }
    void messagesAreAlerts() {
        QFETCH(int, style);
        QFETCH(QString, action);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = QStringLiteral("Pedido guardado para enviar: Mesa 2");
        // The message would end by itself after 4000 ms, so the checks that follow have to be made
        // within that time.
        OrvaneToast *toast = showMessage(&window, text, MessageKind::Error, 4000,
                                         {.style = MessageStyle(style), .actionText = action});
        QTRY_VERIFY(toast->isShowing());
        QAccessibleInterface *iface = support::findAccessible(QAccessible::AlertMessage, text);
        QVERIFY(iface);
        // The alert has to be the toast itself, not a label inside it that happens to carry the
        // same text.
        QCOMPARE(iface->object(), toast);
        // Without an action the alert has no children at all, so its text is not offered a second
        // time as an item of its own.
        QCOMPARE(iface->childCount(), action.isEmpty() ? 0 : 1);
        if (action.isEmpty())
            return;
        QCOMPARE(iface->child(0)->role(), QAccessible::Button);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), action);
        // The press may end the message and delete it.
        const QPointer<OrvaneToast> shown(toast);
        QVERIFY(support::pressAccessible(iface->child(0)));
        // Any sign of the message ending is accepted: deleted, no longer showing, or already
        // fading with an amount below 1. The null test comes first, so a deleted toast is never
        // dereferenced.
        QTRY_VERIFY(!shown || !shown->isShowing() || shown->shownAmount() < 1);
    }
};

// Creates the application object and runs every slot in order. The .moc include that follows is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
