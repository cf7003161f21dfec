// The floor's whole loop as a screen reader user runs it, through the accessibility interfaces
// only: every control is found in the accessibility tree by role and name, pressed through its
// action interface, and every text is set through the editable-text interface; the keyboard is
// used where a reader's user would use it (Tab from the holder to the table drop-down, arrows in
// the drop-down, Escape out of the bill). A waiter signs in and sends an order for a holder and a
// table; the kitchen sees it and authorizes it; the cash desk opens the table, prints the bill on
// a loopback printer and closes the account. The development server holds exactly what was
// chosen at each step.

#include "app/shell/home.h"
#include "app/shell/main_controller.h"
#include "app/shell/print_monitor_service.h"
#include "app/start/frame.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "common/settings_store.h"
#include "printing/loopback_listener.h"
#include "support/accessible.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

namespace {

// The control of `role` named `name` (or whose name begins with it), once it is on screen.
QAccessibleInterface *waitFor(QAccessible::Role role, const QString &name, bool prefix = false,
                              int ms = 15000) {
    QAccessibleInterface *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = support::findAccessible(role, name, prefix)) != nullptr; },
                         ms))
        qWarning("nothing of role %d named %s", int(role), qPrintable(name));
    return found;
}

bool enabled(QAccessibleInterface *iface) {
    return iface && iface->isValid() && !iface->state().disabled;
}

// Whether anything shown in the tree is named `text`, whatever its role.
bool showsText(const QString &text) {
    bool found = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            support::walkAccessible(QAccessible::queryAccessibleInterface(w),
                                    [&](QAccessibleInterface *iface) {
                                        found = found || iface->text(QAccessible::Name) == text;
                                    });
    return found;
}

QWidget *widgetOf(QAccessibleInterface *iface) {
    return iface ? qobject_cast<QWidget *>(iface->object()) : nullptr;
}

} // namespace

class TestFloorLoopAccessible : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setTestMode(true);
        motion::setEnabled(false);
    }
    void cleanup() {
        MainController::setPrintMonitorFactory({});
        dialogs::clearTestState();
    }
    void orderToClosedAccount();

private:
    // Signs `user` in on the login screen as a reader's user does; true once the shell shows
    // `tab` in its bar and it has been pressed.
    bool signIn(const QString &user, const QString &password, const QString &tab);
};

bool TestFloorLoopAccessible::signIn(const QString &user, const QString &password, const QString &tab) {
    Navigator::goToLogin();
    QAccessibleInterface *usuario = waitFor(QAccessible::EditableText, QStringLiteral("Usuario"));
    QAccessibleInterface *clave = waitFor(QAccessible::EditableText, QStringLiteral("Contraseña"));
    if (!support::setAccessibleText(usuario, user) || !support::setAccessibleText(clave, password))
        return false;
    if (!support::pressAccessible(waitFor(QAccessible::Button, QStringLiteral("¡Todo listo!"))))
        return false;
    QAccessibleInterface *entry = waitFor(QAccessible::Button, tab);
    return support::pressAccessible(entry);
}

void TestFloorLoopAccessible::orderToClosedAccount() {
    TestEnv env;
    DevServer &server = env.startServer();
    // Only this order's jobs in the queues.
    server.data().printJobs = {};
    const QString mesa = QStringLiteral("Mesa 3");
    QVERIFY(server.data().pedidos.value(mesa).isEmpty());
    const int ventasAntes = int(server.data().ventas.size());

    LoopbackListener cocina;
    LoopbackListener caja;
    QVERIFY(cocina.isListening() && caja.isListening());
    cocina.answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}});
    caja.answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}});
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"),
                                        QStringLiteral("tcp://127.0.0.1:%1").arg(cocina.port()));
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"),
                                        QStringLiteral("tcp://127.0.0.1:%1").arg(caja.port()));
    MainController::setPrintMonitorFactory(print_monitor::factory());

    AppFrame frame;
    frame.resize(1280, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    InitSesion::install();
    Navigator::setHomeFactory(homeShellFactory({}));

    // The waiter: holder, table, two dishes, send.
    QVERIFY(signIn(QStringLiteral("mesero"), QStringLiteral("mesero123"), QStringLiteral("Pedidos")));
    QAccessibleInterface *titular = waitFor(QAccessible::EditableText, QStringLiteral("Titular"));
    QVERIFY(support::setAccessibleText(titular, QStringLiteral("Ana")));
    // From the holder, Tab reaches the table drop-down; the arrows choose the table.
    titular->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QTRY_COMPARE(QApplication::focusWidget(), widgetOf(titular));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QAccessibleInterface *combo = waitFor(QAccessible::ComboBox, QStringLiteral("Mesa"));
    QVERIFY(combo);
    QCOMPARE(QApplication::focusWidget(), widgetOf(combo));
    QTRY_VERIFY_WITH_TIMEOUT(combo->childCount() > 0 && combo->child(0)->childCount() >= 3, 15000);
    for (int i = 0; i < 20 && combo->text(QAccessible::Value) != mesa; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(combo->text(QAccessible::Value), mesa);

    QAccessibleInterface *ajiaco = waitFor(QAccessible::Button, QStringLiteral("Ajiaco"), true);
    QAccessibleInterface *limonada = waitFor(QAccessible::Button, QStringLiteral("Limonada"), true);
    QVERIFY(ajiaco && limonada);
    QCOMPARE(ajiaco->text(QAccessible::Name), QStringLiteral("Ajiaco santafereño, $28000"));
    QCOMPARE(ajiaco->parent()->text(QAccessible::Name), QStringLiteral("Platos"));
    QVERIFY(support::pressAccessible(ajiaco));
    QVERIFY(support::pressAccessible(ajiaco));
    QVERIFY(support::pressAccessible(limonada));
    QCOMPARE(ajiaco->text(QAccessible::Description), QStringLiteral("2 en el pedido"));
    QCOMPARE(limonada->text(QAccessible::Description), QStringLiteral("1 en el pedido"));
    QVERIFY(support::pressAccessible(waitFor(QAccessible::Button, QStringLiteral("Enviar Pedido"))));
    QTRY_VERIFY_WITH_TIMEOUT(!server.data().pedidos.value(mesa).isEmpty(), 15000);
    {
        const QList<DemoOrderLine> lines = server.data().pedidos.value(mesa);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).nombre, QStringLiteral("Ajiaco santafereño"));
        QCOMPARE(lines.at(0).cantidad, 2);
        QCOMPARE(lines.at(0).precio, 28000.0);
        QCOMPARE(lines.at(1).nombre, QStringLiteral("Limonada de coco"));
        QCOMPARE(lines.at(1).cantidad, 1);
        for (const DemoOrderLine &line : lines) {
            QCOMPARE(line.titular, QStringLiteral("Ana"));
            QCOMPARE(line.mesero, QStringLiteral("Marta Mesera"));
        }
    }
    QCOMPARE(server.data().listarPrintJobs(QStringLiteral("cocina"), {}).size(), 1);
    const QJsonObject comanda =
        server.data().listarPrintJobs(QStringLiteral("cocina"), {}).first().toObject();
    const qint64 comandaId = comanda.value(QStringLiteral("id")).toInteger();
    const auto job = [&server](qint64 id) {
        return server.data().printJobs.at(server.data().printJobIndex(id)).toObject();
    };

    // The kitchen: the comanda of that table, authorized; its monitor prints it.
    QVERIFY(signIn(QStringLiteral("cocina"), QStringLiteral("cocina123"), QStringLiteral("Comandas")));
    QAccessibleInterface *autorizar = waitFor(QAccessible::Button, QStringLiteral("Autorizar e imprimir"));
    QVERIFY(autorizar);
    QVERIFY(showsText(mesa));
    QVERIFY(!job(comandaId).value(QStringLiteral("autorizado")).toBool());
    QVERIFY(support::pressAccessible(autorizar));
    QTRY_VERIFY_WITH_TIMEOUT(job(comandaId).value(QStringLiteral("autorizado")).toBool(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(job(comandaId).value(QStringLiteral("estado")).toString(),
                              QStringLiteral("impreso"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        cocina.documentConnections().size() == 1 && cocina.closed(cocina.documentConnections().at(0)), 15000);
    QVERIFY(cocina.received(cocina.documentConnections().at(0)).contains("AJIACO"));

    // The cash desk: the table, its bill printed, the account closed.
    QVERIFY(signIn(QStringLiteral("caja"), QStringLiteral("caja123"), QStringLiteral("Caja")));
    QVERIFY(support::pressAccessible(waitFor(QAccessible::Button, mesa)));
    QAccessibleInterface *verTiquete = waitFor(QAccessible::Button, QStringLiteral("Ver tiquete completo"));
    QTRY_VERIFY_WITH_TIMEOUT(enabled(verTiquete), 15000);
    QVERIFY(support::pressAccessible(verTiquete));
    QAccessibleInterface *imprimir = waitFor(QAccessible::Button, QStringLiteral("Imprimir tiquete"));
    QVERIFY(support::pressAccessible(imprimir));
    QTRY_VERIFY_WITH_TIMEOUT(
        !caja.documentConnections().isEmpty() && caja.closed(caja.documentConnections().at(0)), 30000);
    const QByteArray bill = caja.received(caja.documentConnections().at(0));
    QVERIFY(bill.contains("Mesa: Mesa 3"));
    QVERIFY(bill.contains("AJIACO"));
    QVERIFY(bill.contains("LIMONADA"));
    // Escape leaves the bill and gives the focus back to the button that opened it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!support::findAccessible(QAccessible::Button, QStringLiteral("Imprimir tiquete")));
    QCOMPARE(QApplication::focusWidget(),
             widgetOf(support::findAccessible(QAccessible::Button, QStringLiteral("Ver tiquete completo"))));
    QAccessibleInterface *cerrar = waitFor(QAccessible::Button, QStringLiteral("Cerrar cuenta"));
    QTRY_VERIFY(enabled(cerrar));
    QVERIFY(support::pressAccessible(cerrar));
    QTRY_VERIFY_WITH_TIMEOUT(server.data().ventas.size() == ventasAntes + 1, 15000);
    QVERIFY(server.data().pedidos.value(mesa).isEmpty());
    const QJsonObject venta = server.data().ventas.last().toObject();
    QCOMPARE(venta.value(QStringLiteral("mesa")).toString(), mesa);
    QCOMPARE(venta.value(QStringLiteral("titular")).toString(), QStringLiteral("Ana"));
    QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), (2 * 28000 + 9500) * 1.08);
    // One bill, printed once.
    QCOMPARE(caja.documentConnections().size(), 1);
    Navigator::goToLogin();
}

QTEST_MAIN(TestFloorLoopAccessible)
#include "test_floor_loop_accessible.moc"
