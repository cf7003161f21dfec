// Every control a keyboard or a screen reader can reach has a name: its text, or for an icon-only
// button the action. Walks the accessibility interfaces of the login screen and of the shell of
// every role, wide and narrow, and fails on a focusable control without one.

#include "app/shell/main_controller.h"
#include "app/shell/home_view.h"
#include "app/shell/tabs.h"
#include "app/start/login_view.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/dialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QRegularExpression>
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
        // Scroll areas and the like are containers: the focus passes through them to their content.
        const QAccessible::Role role = iface->role();
        if (role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::ScrollBar)
            continue;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->metaObject()->className() + QStringLiteral("#") + w->objectName();
    }
    return unnamed;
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
        for (int i = 0; i < tabs.size(); ++i) {
            home.controller()->goToPage(i);
            const QStringList unnamed = unnamedControls(&home);
            QVERIFY2(unnamed.isEmpty(), qPrintable(tabs.at(i) + QStringLiteral(": ") + unnamed.join(QStringLiteral(", "))));
        }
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
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
