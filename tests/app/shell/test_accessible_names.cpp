// Every control a keyboard or a screen reader can reach has a name: its text, or for an icon-only
// button the action. Walks the accessibility interfaces of the login screen and of the shell of
// every role, wide and narrow, and fails on a focusable control without one.

#include "app/pages/meseros/meseros_controller.h"
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/pages/siigo/siigo_controller.h"
#include "app/pages/soporte/soporte_controller.h"
#include "app/shell/main_controller.h"
#include "app/shell/home_view.h"
#include "app/shell/tabs.h"
#include "app/start/login_view.h"
#include "support/accessible.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/dialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

namespace {

// The visible focusable widgets under `root` whose accessible interface has no name.
QStringList unnamedControls(QWidget *root) {
    QStringList unnamed;
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            unnamed << w->metaObject()->className() + QStringLiteral("#") + w->objectName() + QStringLiteral(" (none)");
            continue;
        }
        // A scroll area takes the focus (its arrows scroll it), so it is named after what it holds;
        // only the bars themselves are parts of another control.
        if (iface->role() == QAccessible::ScrollBar)
            continue;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->metaObject()->className() + QStringLiteral("#") + w->objectName();
    }
    return unnamed;
}

// What each page's controller holds of the field a row names.
QString mirrored(PageController *controller, const QString &field) {
    if (auto *c = qobject_cast<PedidosController *>(controller))
        return c->titular();
    if (auto *c = qobject_cast<MeserosController *>(controller))
        return field == QLatin1String("fieldNombre") ? c->nombre() : c->usuario();
    if (auto *c = qobject_cast<SiigoController *>(controller))
        return c->usuario();
    if (auto *c = qobject_cast<SoporteController *>(controller))
        return c->borrador();
    return QStringLiteral("(no controller)");
}

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setTestMode(true);
        motion::setEnabled(false);
        MainController::setPrintMonitorFactory({});
    }

    void loginScreen_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void loginScreen() {
        QFETCH(int, width);
        TestEnv env;
        InitSesion screen;
        screen.resize(width, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QStringList unnamed = unnamedControls(&screen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        // The two fields and the three icon buttons by the names a reader says.
        const auto nameOf = [&](const char *objectName) {
            auto *w = screen.findChild<QWidget *>(QLatin1String(objectName));
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf("usuarioInput"), QStringLiteral("Usuario"));
        QCOMPARE(nameOf("passwordInput"), QStringLiteral("Contraseña"));
        QCOMPARE(nameOf("temaButton"), QStringLiteral("Modo oscuro"));
        QCOMPARE(nameOf("servidorLocalButton"), QStringLiteral("Servidor local"));
        QCOMPARE(nameOf("registroButton"), QStringLiteral("Registrate ahora"));
    }

    void shell_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("width");
        for (int role : {1, 2, 3, 4})
            for (int width : {1280, 900, 420})
                QTest::addRow("rol%d-%d", role, width) << role << width;
    }
    void shell() {
        QFETCH(int, role);
        QFETCH(int, width);
        TestEnv env;
        HomeView home(7, role);
        home.resize(width, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // Every page of the role, so each page's own controls are walked too.
        const QStringList tabs = home.controller()->tabNames();
        QStringList problems;
        for (int i = 0; i < tabs.size(); ++i) {
            home.controller()->goToPage(i);
            // The page's own tabs (the order page's phone tabs) show controls of their own.
            QStringList unnamed = unnamedControls(&home);
            const auto tabBars = home.currentPageWidget()->findChildren<QTabBar *>();
            for (QTabBar *bar : tabBars)
                for (int t = 0; bar->isVisibleTo(&home) && t < bar->count(); ++t) {
                    bar->setCurrentIndex(t);
                    unnamed += unnamedControls(&home);
                }
            unnamed.removeDuplicates();
            if (!unnamed.isEmpty())
                problems << tabs.at(i) + QStringLiteral(": ") + unnamed.join(QStringLiteral(", "));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        // The bar entries are buttons named by their tab.
        const QString prefix = width >= 1000 ? QStringLiteral("^sideNav_") : QStringLiteral("^bottomPill_");
        const auto entries = home.findChildren<QAbstractButton *>(QRegularExpression(prefix));
        QCOMPARE(entries.size(), tabs.size());
        for (QAbstractButton *entry : entries) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(entry);
            QCOMPARE(iface->role(), QAccessible::Button);
            QVERIFY(tabs.contains(iface->text(QAccessible::Name)));
            QVERIFY(entry->focusPolicy() & Qt::TabFocus);
        }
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
        const Row rows[] = {{"titular", 3, "Pedidos", "fieldTitular", "Titular"},
                            {"mesero nombre", 1, "Meseros", "fieldNombre", "Nombre completo"},
                            {"mesero usuario", 1, "Meseros", "fieldUsuario", "Usuario"},
                            {"siigo usuario", 1, "Siigo", "fieldSiigoUsuario", "Usuario API Siigo"},
                            {"soporte mensaje", 1, "Soporte", "soporteCampo", "Mensaje"}};
        for (int width : {1280, 420})
            for (const Row &r : rows)
                QTest::addRow("%s %d", r.label, width) << r.role << width << QString::fromUtf8(r.tab)
                                                      << QString::fromUtf8(r.field) << QString::fromUtf8(r.name);
    }
    void fieldSetThroughTheInterfaceCounts() {
        QFETCH(int, role);
        QFETCH(int, width);
        QFETCH(QString, tab);
        QFETCH(QString, field);
        QFETCH(QString, name);
        TestEnv env;
        Main home(7, role);
        home.resize(width, 760);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
        auto *edit = home.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(support::setAccessibleText(iface, QStringLiteral("Ana")));
        QCOMPARE(edit->text(), QStringLiteral("Ana"));
        QCOMPARE(mirrored(home.controller()->existingController(tab), field), QStringLiteral("Ana"));
        iface->setText(QAccessible::Value, QStringLiteral("Ana María"));
        QCOMPARE(mirrored(home.controller()->existingController(tab), field), QStringLiteral("Ana María"));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
