// The cash register's controller, headless, against the development server on loopback: tables
// and their cache, the account grouped by dish, the money rule, the dish and account operations,
// the events it follows; and, on a cash-desk station, the bill printed by the station's monitor alone,
// in the cash register's layout, on a loopback printer.

#include "app/pages/caja/caja_controller.h"
#include "app/shell/event_hub.h"
#include "app/shell/main_controller.h"
#include "app/shell/print_monitor_service.h"
#include "app/shell/shell_preferences.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "printing/escpos.h"
#include "printing/loopback_listener.h"
#include "printing/print_job_monitor.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QString tcp(quint16 port) {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// Listening on port 0 lets the system pick a free port. The local server closes when the function
// returns, so a later connection to that number is refused instead of waiting for a timeout.
quint16 refusingPort() {
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return server.serverPort();
}

// A signed-in cash desk with its controller.
struct Caja : support::PageFixture {
    // Members are destroyed in reverse order: the spy goes before the controller it watches, and
    // both go before the base fixture, which holds the server, hub and preferences that the
    // controller uses.
    std::unique_ptr<CajaController> c;
    std::unique_ptr<support::MessageSpy> messages;

    // Builds the controller but does not start it: no tables are asked for until a test calls
    // iniciar, activated or a load itself. Counts of "/mesas" requests therefore start at zero.
    explicit Caja(CajaController::Timings timings = {})
        : PageFixture(QStringLiteral("caja"), support::Events | support::Preferences) {
        // The job list is emptied before anything runs, so that a count of 1 after one bill means
        // this bill and not a job the server came with.
        server.data().printJobs = QJsonArray();
        c = std::make_unique<CajaController>(context, timings);
        messages = std::make_unique<support::MessageSpy>(c.get());
    }
    // Runs the event loop until the coroutine has ended, so replies, timers and signals are
    // handled meanwhile.
    void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QString last() const { return messages->lastText(); }
    int lastKind() const { return messages->lastKind(); }
    // Failures stand on red, successes on the panel colour.
    int lastStyle() const { return messages->lastStyle(); }
    // Counts from the start of this fixture's server, with failed and delayed requests included,
    // so a test that needs a difference has to take the earlier count first.
    int count(const QString &path) const { return int(server.requests(DevServer::Business, path).size()); }
    // Chooses a table and waits for its orders. The wait relies on cargandoPedidos being up
    // already when seleccionarMesa returns; otherwise the first look would pass before the load. A
    // timeout leaves this helper only, and the calling test goes on to its own checks.
    void select(const QString &mesa) {
        c->seleccionarMesa(mesa);
        QTRY_VERIFY(!c->cargandoPedidos());
    }
    // Fixes the reply for a path from now on; calling it again for the same path puts the new
    // reply in place, as the tests with two failures in a row do. Set it before the action that
    // sends the request.
    void answer(const QString &path, int status, const QByteArray &body) {
        support::faultEverywhere(server, path, support::answering(status, body));
    }
};

} // namespace

// Qt Test runs the private slots one after another, and a slot ending in _data supplies the rows
// of its namesake. Each test builds its own fixture, so orders, tables and request counts do not
// pass from one to the next.
class TestCajaController : public QObject {
    Q_OBJECT
private slots:

    void tablesComeFromTheServerAndTheCache();
    void tablesThatAreNotTextsFail();
    void everyVisitReloadsTablesAndTheChosenAccount();
    void linesAreGroupedByDish();
    void elementsThatAreNoLinesAreSkipped();
    void moneyRule_data();
    void moneyRule();
    void fractionalQuantityFailsTheLoad();
    void subtitleListsEveryHolderOnce();
    void disminuirPedidoMarksTheDishBusy();
    void disminuirPedidoFailureSaysWhy();
    void eliminarPedidoRemovesTheDish();
    void cerrarCuentaNeedsATableWithOrders();
    void cerrarCuentaClosesAndClears();
    void cerrarCuentaKeepsATableChosenMeanwhile();
    void cerrarCuentaRefusedWithoutErrorText();
    void enviarTicketQueuesTheBill();
    void companyRecordReplacesNonBlankFields();
    void aCompanyRecordNotReadIsAskedAgain();
    void printerLabel_data();
    void printerLabel();
    void fourEventsCauseOneReload();
    void pageClaimsNothingAndShowsTheMonitor();
    void stationMonitorAlonePrintsTheBillInTheCashLayout_data();
    void stationMonitorAlonePrintsTheBillInTheCashLayout();
};

void TestCajaController::tablesComeFromTheServerAndTheCache() {
    Caja k;
    // Written after the fixture exists, because the fixture gives the test its own settings store.
    // The controller is already built as well, so the cached list must be picked up when loading
    // starts and not in the constructor.
    SettingsStore::instance().setStringList(QStringLiteral("cache_mesas"), {QStringLiteral("Vieja 1")});
    k.server.data().mesas = {QStringLiteral("Mesa 1"), QStringLiteral("Barra")};
    // A QCoro task starts running at the call and returns at its first suspension. Holding it
    // without waiting lets the checks below see the state while the request is still out.
    QCoro::Task<> loading = k.c->cargarMesas();
    // The cached list is shown while the server is asked.
    QCOMPARE(k.c->mesas(), QStringList{QStringLiteral("Vieja 1")});
    QVERIFY(k.c->cargandoMesas());
    k.wait(std::move(loading));
    QCOMPARE(k.c->mesas(), (QStringList{QStringLiteral("Mesa 1"), QStringLiteral("Barra")}));
    QVERIFY(!k.c->cargandoMesas());
    // The server's answer replaces the cached list too, so the next start shows these two tables
    // and not "Vieja 1".
    QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("cache_mesas")),
             (QStringList{QStringLiteral("Mesa 1"), QStringLiteral("Barra")}));

    // A failed reload reports the error but leaves the two tables in place. The error status has
    // its own wording; a 200 reply that cannot be used gets the connection wording of the next
    // test.
    k.answer(QStringLiteral("/mesas"), 500, "{}");
    k.wait(k.c->cargarMesas());
    QCOMPARE(k.last(), QStringLiteral("Error cargando mesas"));
    QCOMPARE(k.c->mesas().size(), 2);
}

void TestCajaController::tablesThatAreNotTextsFail() {
    Caja k;
    // The reply is valid JSON with a good status, but its element is an object where a plain text
    // is expected. One such element fails the whole load.
    k.answer(QStringLiteral("/mesas"), 200, R"([{"id": 1, "nombre": "Mesa 1"}])");
    k.wait(k.c->cargarMesas());
    QCOMPARE(k.last(), QStringLiteral("Error de conexión al cargar mesas"));
    QCOMPARE(k.lastKind(), int(MessageKind::Error));
    QCOMPARE(k.lastStyle(), int(MessageStyle::Alert));
    // Nothing was cached in this store, so after the failure there is no older list to fall back
    // on, and no table is made up from the object's "nombre".
    QVERIFY(k.c->mesas().isEmpty());
}

// The controller stays while the cashier looks at other tabs; each return to "Caja" shows what
// the server holds now (a table added, an order taken at another station), also when no event
// came through meanwhile.
void TestCajaController::everyVisitReloadsTablesAndTheChosenAccount() {
    Caja k;
    k.c->activated();
    // Both conditions are needed: the list may already hold tables while the request is still
    // running.
    QTRY_VERIFY(!k.c->mesas().isEmpty() && !k.c->cargandoMesas());
    k.select(QStringLiteral("Mesa 4"));
    // Kept as a number to compare with after each later visit, so the test does not depend on how
    // many dishes the server's data gives this table.
    const qsizetype lineas = k.c->lineas().size();
    k.c->activated(); // a second visit with nothing changed keeps the choice
    QTRY_VERIFY(!k.c->cargandoMesas() && !k.c->cargandoPedidos());
    QCOMPARE(k.c->mesaSeleccionada(), QStringLiteral("Mesa 4"));
    QCOMPARE(k.c->lineas().size(), lineas);

    // Both changes go straight into the server's data and no event is published, so only the visit
    // itself can bring them to the controller.
    k.server.data().mesas.append(QStringLiteral("Patio 9"));
    bool duplicate = false;
    // Lines are grouped by dish, so the new order adds a line only because this table had no
    // "Churrasco" yet; one more unit of a dish already there would raise its quantity and leave
    // the number of lines as it was.
    k.server.data().tomarPedido(QStringLiteral("otra-estacion-1"), QStringLiteral("Mesa 4"), QString(),
                                QString(), {{QStringLiteral("Churrasco"), 42000, 1}},
                                QStringLiteral("Marta Mesera"), &duplicate);
    k.c->activated();
    QTRY_VERIFY(k.c->mesas().contains(QStringLiteral("Patio 9")));
    // Waited for separately from the tables, since the two lists come in separate replies.
    QTRY_COMPARE(k.c->lineas().size(), lineas + 1);
    QCOMPARE(k.c->mesaSeleccionada(), QStringLiteral("Mesa 4"));
}

void TestCajaController::linesAreGroupedByDish() {
    Caja k;
    // Three entries of one dish with another dish between them. Expected for "Limonada": 1 + 2 + 1
    // = 4 units at 3000, so 12000. The entry without a holder adds its units but no name, which
    // leaves "Ana, Luis".
    k.server.data().pedidos[QStringLiteral("Mesa 9")] = {
        {QStringLiteral("Limonada"), 3000, 1, QStringLiteral("Ana"), {}},
        {QStringLiteral("Ajiaco santafereño"), 28000, 1, QStringLiteral("Luis"), {}},
        {QStringLiteral("Limonada"), 3000, 2, QString(), {}},
        {QStringLiteral("Limonada"), 3000, 1, QStringLiteral("Luis"), {}},
    };
    k.select(QStringLiteral("Mesa 9"));
    // Four entries become two lines, in the order in which each dish first appears: "Limonada"
    // stays first although its last entry comes after the other dish.
    QCOMPARE(k.c->lineas().size(), 2);
    const LineaPedido limonada = k.c->lineas().at(0);
    QCOMPARE(limonada.plato, QStringLiteral("Limonada"));
    QCOMPARE(limonada.cantidad, 4);
    QCOMPARE(money::pesos(limonada.total), QStringLiteral("$12000"));
    QCOMPARE(limonada.titulares, QStringLiteral("Ana, Luis"));
    QCOMPARE(k.c->lineas().at(1).plato, QStringLiteral("Ajiaco santafereño"));

    // With the second dish gone only the 12000 remain: the service is 8 %, 960, and the total
    // 12960.
    k.server.data().pedidos[QStringLiteral("Mesa 9")].removeAt(1);
    // Loads the chosen table again without choosing it anew, so the selection stays while the
    // lines and the three amounts are replaced.
    k.wait(k.c->cargarPedidos());
    QCOMPARE(money::pesos(k.c->subtotal()), QStringLiteral("$12000"));
    QCOMPARE(money::pesos(k.c->servicio()), QStringLiteral("$960"));
    QCOMPARE(money::pesos(k.c->total()), QStringLiteral("$12960"));
}

// A list element that is no order line (null, a text, a number) is no line on the bill, and it
// does not cost the table the lines that are.
void TestCajaController::elementsThatAreNoLinesAreSkipped() {
    Caja k;
    // Two usable objects stand among null, a text and a number. Their quantities add up to 1 + 2 =
    // 3 and their totals to 3000 + 6000 = 9000; the bare text "Tinto" adds nothing although it
    // equals the dish's name.
    k.answer(QStringLiteral("/pedidos_mesa"), 200,
             R"([null, {"plato":"Tinto","cantidad":1,"total_precio":3000}, "Tinto", 7,
                 {"plato":"Tinto","cantidad":2,"total_precio":6000}])");
    k.select(QStringLiteral("Mesa 1"));
    QCOMPARE(k.c->lineas().size(), 1);
    QCOMPARE(k.c->lineas().at(0).plato, QStringLiteral("Tinto"));
    QCOMPARE(k.c->lineas().at(0).cantidad, 3);
    QCOMPARE(k.c->lineas().at(0).total, 9000.0);
    // Skipping is silent: the cashier gets no error for a list that still yielded its lines.
    QVERIFY(k.messages->isEmpty());
}

// Each row gives a raw reply and the three amounts as the cashier reads them, after money::pesos
// has rounded them.
void TestCajaController::moneyRule_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("servicio");
    QTest::addColumn<QString>("total");
    // 8 % of 10050 is exactly 804, and 10050 + 804 = 10854, so this row needs no rounding.
    QTest::newRow("10050") << QByteArray(R"([{"plato":"Bandeja paisa","cantidad":1,"total_precio":10050}])")
                           << "$10050"
                           << "$804"
                           << "$10854";
    // Numbers sent as text are read, so "6000" counts in full. A missing price and one that is no
    // number count as zero and do not fail the load: 6000 + 0 + 0, then 480 and 6480.
    QTest::newRow("amounts as text, absent and unreadable")
        << QByteArray(R"([{"plato":"Tinto","cantidad":"2","total_precio":"6000"},{"plato":"Arepa"},)"
                      R"({"plato":"Jugo de lulo","total_precio":"siete mil"}])")
        << "$6000"
        << "$480"
        << "$6480";
    // 8 % of 9006.25 is 720.5, shown as 721. The subtotal shows as 9006 and the total, 9726.75, as
    // 9727, so the three printed amounts also add up.
    QTest::newRow("half pesos round away from zero")
        << QByteArray(R"([{"plato":"Empanadas","cantidad":1,"total_precio":9006.25}])") << "$9006"
        << "$721"
        << "$9727";
}

void TestCajaController::moneyRule() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, subtotal);
    QFETCH(QString, servicio);
    QFETCH(QString, total);
    Caja k;
    // In place before the table is chosen, because choosing it is what sends the request.
    k.answer(QStringLiteral("/pedidos_mesa"), 200, reply);
    k.select(QStringLiteral("Mesa 3"));
    QCOMPARE(money::pesos(k.c->subtotal()), subtotal);
    QCOMPARE(money::pesos(k.c->servicio()), servicio);
    QCOMPARE(money::pesos(k.c->total()), total);
}

void TestCajaController::fractionalQuantityFailsTheLoad() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    QCOMPARE(k.c->lineas().size(), 2);
    // A copy of the lines, to show below that a rejected reply leaves the earlier ones exactly as
    // they were.
    const QList<LineaPedido> before = k.c->lineas();
    // Unlike an element that is no line at all, a dish with a quantity of 2.5 is not skipped or
    // rounded: the whole reply is refused, since dropping it would leave a bill that is too low.
    k.answer(QStringLiteral("/pedidos_mesa"), 200,
             R"([{"plato":"Limonada","cantidad":2.5,"total_precio":7500}])");
    k.wait(k.c->cargarPedidos());
    QCOMPARE(k.last(), QStringLiteral("Error de conexión al cargar pedidos"));
    QCOMPARE(k.c->lineas(), before);
    // The loading flag comes down on the failure path too; a flag left up would keep the page
    // waiting.
    QVERIFY(!k.c->cargandoPedidos());

    // An error status has its own wording, apart from the one for a reply that arrived but could
    // not be used.
    k.answer(QStringLiteral("/pedidos_mesa"), 500, "{}");
    k.wait(k.c->cargarPedidos());
    QCOMPARE(k.last(), QStringLiteral("Error cargando pedidos"));
}

void TestCajaController::subtitleListsEveryHolderOnce() {
    Caja k;
    QCOMPARE(k.c->subtituloTiquete(), QStringLiteral("Selecciona una mesa"));
    // Holders are split at commas, trimmed, emptied of blanks and listed once in order of
    // appearance: " Ana , Luis" and "Luis,, Marta " give Ana, Luis, Marta.
    k.answer(
        QStringLiteral("/pedidos_mesa"), 200,
        R"([{"plato":"Tinto","titulares":" Ana , Luis"},{"plato":"Arepa","titulares":"Luis,, Marta "}])");
    k.select(QStringLiteral("Mesa 2"));
    QCOMPARE(k.c->subtituloTiquete(), QStringLiteral("Ana, Luis, Marta"));
    // With no holder on any line the subtitle falls back to the table's name.
    k.answer(QStringLiteral("/pedidos_mesa"), 200, R"([{"plato":"Tinto"}])");
    k.wait(k.c->cargarPedidos());
    QCOMPARE(k.c->subtituloTiquete(), QStringLiteral("Mesa 2"));
}

void TestCajaController::disminuirPedidoMarksTheDishBusy() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    DevServer::Fault slow;
    // The delay keeps the request out while the busy marks are read.
    slow.delayMs = 300;
    k.server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), slow);
    QCoro::Task<> running = k.c->disminuirPedido(QStringLiteral("Bandeja paisa"));
    // The mark is set before the coroutine first suspends, so it is there as soon as the call
    // returns. It belongs to one dish: the other one stays usable.
    QVERIFY(k.c->platoOcupado(QStringLiteral("Bandeja paisa")));
    QVERIFY(!k.c->platoOcupado(QStringLiteral("Limonada de coco")));
    k.wait(std::move(running));
    QVERIFY(!k.c->platoOcupado(QStringLiteral("Bandeja paisa")));
    QCOMPARE(k.last(), QStringLiteral("Pedido actualizado"));
    QCOMPARE(k.lastKind(), int(MessageKind::Success));
    QCOMPARE(k.lastStyle(), int(MessageStyle::Panel));
    // The table had two of this dish, so taking one away leaves one on the server.
    QCOMPARE(k.server.data().unidades(QStringLiteral("Mesa 1"), QStringLiteral("Bandeja paisa")), 1);
    // The lines follow from a reload that may still be running when the task ends, hence the
    // retry.
    QTRY_COMPARE(k.c->lineas().at(0).cantidad, 1);
}

void TestCajaController::disminuirPedidoFailureSaysWhy() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    // This dish is not on the table. The server refuses with a reason, and that reason is shown as
    // it came.
    k.wait(k.c->disminuirPedido(QStringLiteral("Churrasco")));
    QCOMPARE(k.last(), QStringLiteral("El plato no está en la mesa"));
    QCOMPARE(k.lastKind(), int(MessageKind::Error));
    QCOMPARE(k.lastStyle(), int(MessageStyle::Alert));
    // An empty object carries no reason, so the controller's own wording is used. The dish must
    // not stay marked busy after either failure.
    k.answer(QStringLiteral("/disminuir_pedido"), 500, "{}");
    k.wait(k.c->disminuirPedido(QStringLiteral("Bandeja paisa")));
    QCOMPARE(k.last(), QStringLiteral("No se pudo modificar"));
    QVERIFY(!k.c->platoOcupado(QStringLiteral("Bandeja paisa")));
}

void TestCajaController::eliminarPedidoRemovesTheDish() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    // The controller only supplies the question. Asking it is the page's part: eliminarPedido
    // below sends its request without any confirmation.
    QCOMPARE(k.c->textoEliminar(QStringLiteral("Bandeja paisa")),
             QStringLiteral("Se eliminara \"Bandeja paisa\" de la mesa Mesa 1."));
    // Removes the dish with all its units, where disminuirPedido takes one; the other dish stays
    // as the only line.
    k.wait(k.c->eliminarPedido(QStringLiteral("Bandeja paisa")));
    QCOMPARE(k.last(), QStringLiteral("Pedido eliminado"));
    QTRY_COMPARE(k.c->lineas().size(), 1);
    QCOMPARE(k.c->lineas().at(0).plato, QStringLiteral("Limonada de coco"));
    k.answer(QStringLiteral("/eliminar_pedido"), 500, "{}");
    k.wait(k.c->eliminarPedido(QStringLiteral("Limonada de coco")));
    QCOMPARE(k.last(), QStringLiteral("No se pudo eliminar"));
}

void TestCajaController::cerrarCuentaNeedsATableWithOrders() {
    Caja k;
    QVERIFY(!k.c->puedeCerrar());
    QVERIFY(!k.c->puedeVerTiquete());
    // The controller checks for itself and does not rely on the button being disabled: it reports
    // the reason, and the count below shows that no request left.
    k.wait(k.c->cerrarCuenta());
    QCOMPARE(k.last(), QStringLiteral("Selecciona una mesa con pedidos"));
    QCOMPARE(k.count(QStringLiteral("/cerrar_cuenta")), 0);
    // A table without orders. A chosen table alone is not enough to close an account; the next one
    // has orders and is.
    k.select(QStringLiteral("Mesa 12"));
    QVERIFY(!k.c->puedeCerrar());
    k.select(QStringLiteral("Mesa 1"));
    QVERIFY(k.c->puedeCerrar());
}

void TestCajaController::cerrarCuentaClosesAndClears() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    DevServer::Fault slow;
    slow.delayMs = 200;
    k.server.setFault(DevServer::Business, QStringLiteral("/cerrar_cuenta"), slow);
    QCoro::Task<> closing = k.c->cerrarCuenta();
    // From the start of the request until its answer, closing is barred, so a second press cannot
    // send the same account again.
    QVERIFY(k.c->cerrando());
    QVERIFY(!k.c->puedeCerrar());
    k.wait(std::move(closing));
    QCOMPARE(k.last(), QStringLiteral("Cuenta cerrada"));
    QVERIFY(!k.c->cerrando());
    // Success drops the selection together with its lines, so the page has nothing left to close
    // or print.
    QVERIFY(!k.c->hayMesa());
    QVERIFY(k.c->lineas().isEmpty());
    QVERIFY(!k.server.data().pedidos.contains(QStringLiteral("Mesa 1")));
    // Choosing a table does not ask for the table list, so this single request is the one that
    // follows the close.
    QTRY_COMPARE(k.count(QStringLiteral("/mesas")), 1); // reloaded
}

// The cashier taps another table while the close is out: the answer clears the closed table's
// selection only, never the table chosen since, nor the lines loaded for it.
void TestCajaController::cerrarCuentaKeepsATableChosenMeanwhile() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    DevServer::Fault slow;
    slow.delayMs = 300;
    k.server.setFault(DevServer::Business, QStringLiteral("/cerrar_cuenta"), slow);
    QCoro::Task<> closing = k.c->cerrarCuenta();
    // The close of "Mesa 1" is still held back by the delay while this second table is chosen and
    // loaded.
    k.select(QStringLiteral("Mesa 4"));
    QVERIFY(!k.c->lineas().isEmpty());
    k.wait(std::move(closing));
    QCOMPARE(k.last(), QStringLiteral("Cuenta cerrada"));
    // The request keeps the table it was started for: the account closed is the first one, not the
    // one selected when the answer comes.
    QVERIFY(!k.server.data().pedidos.contains(QStringLiteral("Mesa 1")));
    QCOMPARE(k.c->mesaSeleccionada(), QStringLiteral("Mesa 4"));
    // The close may be followed by a reload, so the lines are read once that is over.
    QTRY_VERIFY(!k.c->cargandoPedidos());
    QVERIFY(!k.c->lineas().isEmpty());
    // Lines keep the order of the server's list, so the first line must be the first dish ordered
    // at "Mesa 4".
    QCOMPARE(k.c->lineas().at(0).plato, k.server.data().pedidos.value(QStringLiteral("Mesa 4")).at(0).nombre);
    QVERIFY(k.c->puedeCerrar());
}

void TestCajaController::cerrarCuentaRefusedWithoutErrorText() {
    Caja k;
    k.select(QStringLiteral("Mesa 1"));
    // A good status with "ok": false is a refusal. Without an "error" text the fallback wording is
    // shown, and the table stays chosen so that the close can be tried again.
    k.answer(QStringLiteral("/cerrar_cuenta"), 200, R"({"ok": false})");
    k.wait(k.c->cerrarCuenta());
    QCOMPARE(k.last(), QStringLiteral("No se pudo cerrar la cuenta"));
    QCOMPARE(k.c->mesaSeleccionada(), QStringLiteral("Mesa 1"));
    QVERIFY(!k.c->cerrando());
    // The body cannot be read as JSON, which is reported as a connection error and not as a
    // refusal by the server.
    k.answer(QStringLiteral("/cerrar_cuenta"), 200, "<html>");
    k.wait(k.c->cerrarCuenta());
    QCOMPARE(k.last(), QStringLiteral("Error de conexión al cerrar cuenta"));
}

void TestCajaController::enviarTicketQueuesTheBill() {
    Caja k;
    // Nothing is chosen yet, so the same guard and wording as for closing the account apply.
    k.wait(k.c->enviarTicketAImpresion());
    QCOMPARE(k.last(), QStringLiteral("Selecciona una mesa con pedidos"));
    k.select(QStringLiteral("Mesa 4"));
    k.wait(k.c->enviarTicketAImpresion());
    QCOMPARE(k.last(), QStringLiteral("Ticket enviado a impresión"));
    // The request as the server received it, to check what travels with the bill.
    const QJsonObject body =
        k.server.requests(DevServer::Business, QStringLiteral("/generar_ticket_caja")).last().json();
    QCOMPARE(body.value(QStringLiteral("mesa")).toString(), QStringLiteral("Mesa 4"));
    QCOMPARE(body.value(QStringLiteral("qr")).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("PAGO-TEST"));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. It is also
    // complete: one key more or less fails the comparison.
    QCOMPARE(body.value(QStringLiteral("empresa")).toObject().keys(),
             (QStringList{QStringLiteral("correo"), QStringLiteral("nombre"), QStringLiteral("sitio_web"),
                          QStringLiteral("telefono")}));
    QCOMPARE(k.server.data().listarPrintJobs(QStringLiteral("caja"), {}).size(), 1);
    // Refusals come in two kinds: a text from the server is shown word for word, and an error
    // status without one gets the controller's own wording.
    k.answer(QStringLiteral("/generar_ticket_caja"), 200,
             R"({"ok": false, "error": "Impresora de caja sin papel"})");
    k.wait(k.c->enviarTicketAImpresion());
    QCOMPARE(k.last(), QStringLiteral("Impresora de caja sin papel"));
    k.answer(QStringLiteral("/generar_ticket_caja"), 500, "{}");
    k.wait(k.c->enviarTicketAImpresion());
    QCOMPARE(k.last(), QStringLiteral("No se pudo enviar a impresión"));
}

void TestCajaController::companyRecordReplacesNonBlankFields() {
    Caja k;
    // Before any record is read the controller already has default company values; these are what
    // a blank or missing field leaves in place.
    QCOMPARE(k.c->empresa().nombre, QStringLiteral("DORVA LUNETA SAMPIR"));
    QCOMPARE(k.c->empresa().sitioWeb, QStringLiteral("www.prueba.example"));
    // The name is only spaces and the website is missing, so both defaults must survive; the
    // e-mail and telephone have content and replace theirs.
    k.server.data().restaurante =
        QJsonObject{{QStringLiteral("nombre"), QStringLiteral("   ")},
                    {QStringLiteral("correo"), QStringLiteral("caja@fonda.example")},
                    {QStringLiteral("telefono"), QStringLiteral("604 555 0199")}};
    k.wait(k.c->cargarEmpresa());
    QCOMPARE(k.c->empresa().nombre, QStringLiteral("DORVA LUNETA SAMPIR"));
    QCOMPARE(k.c->empresa().correo, QStringLiteral("caja@fonda.example"));
    QCOMPARE(k.c->empresa().sitioWeb, QStringLiteral("www.prueba.example"));
    QCOMPARE(k.c->empresa().telefono, QStringLiteral("604 555 0199"));
}

// A station started while the servers were down would print every bill of the day with the
// default company name: the record is asked again by the next reload or visit until it came once.
void TestCajaController::aCompanyRecordNotReadIsAskedAgain() {
    Caja k;
    const QString path = QStringLiteral("/restaurante_info.php");
    // The record can be asked of two servers, so the requests to both are added up.
    const auto asked = [&k, &path] {
        return k.server.requests(DevServer::Account, path).size() +
               k.server.requests(DevServer::Local, path).size();
    };
    k.server.data().restaurante = QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Fonda La Nueva")}};
    DevServer::Fault drop;
    drop.drop = true;
    // Both servers drop the connection; with only one failing, the other could still deliver the
    // record.
    k.server.setFault(DevServer::Account, path, drop);
    k.server.setFault(DevServer::Local, path, drop);
    k.c->activated();
    // The tables come from another server and still load, so this wait ends although the company
    // record fails.
    QTRY_VERIFY(asked() > 0 && !k.c->cargandoMesas());
    QTest::qWait(800); // the layer's attempts end
    QCOMPARE(k.c->empresa().nombre, QStringLiteral("DORVA LUNETA SAMPIR"));
    k.server.clearFaults();
    // The faults are gone and an ordinary reload is enough: it notices that the record is still
    // missing and asks again.
    k.wait(k.c->refrescarCaja());
    QTRY_COMPARE(k.c->empresa().nombre, QStringLiteral("Fonda La Nueva"));
    // Once read, a reload does not ask for it again.
    const qsizetype once = asked();
    k.c->activated();
    QTRY_VERIFY(!k.c->cargandoMesas());
    k.wait(k.c->refrescarCaja());
    // Neither the visit nor the reload added a request, because the record has already been read.
    QCOMPARE(asked(), once);
}

void TestCajaController::printerLabel_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("label");
    // A null text means that the setting is not written at all; the next row writes one that holds
    // only spaces. Both must show the same label.
    QTest::newRow("none") << QString() << "Predeterminada";
    QTest::newRow("blank") << "  "
                           << "Predeterminada";
    QTest::newRow("network") << "tcp://192.168.1.20:9100"
                             << "192.168.1.20:9100";
    QTest::newRow("spooler") << "EPSON TM-T20"
                             << "EPSON TM-T20";
}

void TestCajaController::printerLabel() {
    QFETCH(QString, stored);
    QFETCH(QString, label);
    Caja k0; // the store is the test's own
    // QString separates null from empty, and this is what keeps the "none" row from storing
    // anything.
    if (!stored.isNull())
        SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), stored);
    // A second controller, because the one inside the fixture was built before the setting was
    // written.
    CajaController c(support::signedInContext(&k0.server));
    QCOMPARE(c.etiquetaImpresora(), label);
    // Choosing no printer brings the default label back, whatever was stored before.
    c.impresoraElegida(std::nullopt);
    QCOMPARE(c.etiquetaImpresora(), QStringLiteral("Predeterminada"));
}

void TestCajaController::fourEventsCauseOneReload() {
    Caja k;
    k.c->iniciar();
    QTRY_COMPARE(k.count(QStringLiteral("/mesas")), 1);
    k.select(QStringLiteral("Mesa 4"));
    // Taken after the selection has loaded, so that only requests caused by the events are counted
    // on top.
    const int pedidos = k.count(QStringLiteral("/pedidos_mesa"));
    // The events go out at about 0, 100, 200 and 300 ms, close enough together to be answered by
    // one reload of the tables and one of the chosen table's orders.
    for (int i = 0; i < 4; ++i) {
        if (i)
            QTest::qWait(100);
        k.hub.publish({{QStringLiteral("type"), QStringLiteral("orders.updated")}});
    }
    // None of the four came 350 ms after the one before.
    QCOMPARE(k.count(QStringLiteral("/mesas")), 1);
    QTRY_COMPARE(k.count(QStringLiteral("/mesas")), 2);
    QTRY_COMPARE(k.count(QStringLiteral("/pedidos_mesa")), pedidos + 1);
    // Long enough for a second reload still waiting behind the first to show itself.
    QTest::qWait(500);
    QCOMPARE(k.count(QStringLiteral("/mesas")), 2);
    // Events the page does not follow change nothing.
    k.hub.publish({{QStringLiteral("type"), QStringLiteral("inventory.updated")}});
    QTest::qWait(500);
    QCOMPARE(k.count(QStringLiteral("/mesas")), 2);
}

// The page runs no print loop of its own: a bill and its event bring no claim, no listing and no
// "Impresor local iniciado"; what it shows of printing is the station monitor's status.
void TestCajaController::pageClaimsNothingAndShowsTheMonitor() {
    Caja k;
    LoopbackListener printer;
    // A reachable printer is configured on purpose: if the page printed anything, the listener
    // would count a connection.
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), tcp(printer.port()));
    k.c->iniciar();
    k.select(QStringLiteral("Mesa 1"));
    k.wait(k.c->enviarTicketAImpresion());
    // The bill is queued and nobody takes it here, as no station monitor runs in this fixture.
    QCOMPARE(k.server.data().listarPrintJobs(QStringLiteral("caja"), {}).size(), 1);
    k.hub.publish({{QStringLiteral("type"), QStringLiteral("print_jobs.updated")}});
    QTest::qWait(3500); // past the tick the page's own loop had
    QCOMPARE(k.count(QStringLiteral("/print_jobs")), 0);
    // A claim has the job's id in its path, so the prefix with the final slash catches it for any
    // id; the offending path is printed on failure.
    for (const DevServer::Request &r : k.server.requests())
        QVERIFY2(!r.path.startsWith(QLatin1String("/print_jobs/")), qPrintable(r.path));
    QCOMPARE(printer.connections(), 0);
    for (const QList<QVariant> &m : std::as_const(*k.messages))
        QVERIFY(m.at(0).toString() != QLatin1String("Impresor local iniciado"));

    // The text shown as long as the monitor has reported nothing.
    QCOMPARE(k.c->estadoImpresion(), QStringLiteral("Monitor de impresion iniciando"));
    QSignalSpy changed(k.c.get(), &CajaController::changed);
    k.preferences.setPrintStatus(QStringLiteral("Trabajo 12 impreso"));
    // One new status gives one change signal, by which the page knows that it has to show the text
    // again.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(k.c->estadoImpresion(), QStringLiteral("Trabajo 12 impreso"));

    // After dispose the controller no longer follows events. The one "/mesas" request counted
    // below is the load made by iniciar.
    k.c->dispose();
    k.hub.publish({{QStringLiteral("type"), QStringLiteral("orders.updated")}});
    QTest::qWait(500);
    QCOMPARE(k.count(QStringLiteral("/mesas")), 1);
}

// Both rows expect the same printed bytes, so the result must not depend on whether the page was
// ever opened in this shell.
void TestCajaController::stationMonitorAlonePrintsTheBillInTheCashLayout_data() {
    QTest::addColumn<bool>("cajaOpened");
    QTest::newRow("Caja opened, then another tab") << true;
    QTest::newRow("Caja never opened") << false;
}

// A cash-desk station as the shell runs it, with its real print monitor: the bill asked for on the
// cash register is claimed once, by the monitor, and printed in the cash register's layout (its
// "ITEM ... CANT/TOTAL" header and the e-mail line) while another tab is shown.
void TestCajaController::stationMonitorAlonePrintsTheBillInTheCashLayout() {
    QFETCH(bool, cajaOpened);
    TestEnv env;
    DevServer &server = env.startServer();
    TestEnv::shortRetries();
    env.signIn(QStringLiteral("caja"));
    server.data().printJobs = QJsonArray();
    LoopbackListener printer;
    printer.answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}});
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), tcp(printer.port()));
    // The kitchen printer points at a closed port, so whatever the listener counts was meant for
    // the cash register's printer.
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), tcp(refusingPort()));
    // The factory is static and has to be set before the shell starts, since the shell gets its
    // monitor through it. It is cleared at the end so that it does not outlive this test.
    MainController::setPrintMonitorFactory(print_monitor::factory());
    auto shell = std::make_unique<MainController>(3, 2);
    // The dashboard load and the update check are replaced by empty functions, which keeps their
    // requests out of the run.
    shell->hooks().dashboardLoads = []() -> QCoro::Task<> { co_return; };
    shell->hooks().revisarActualizaciones = [] {};
    shell->start();
    QTRY_COMPARE(server.openSockets(), 1);

    std::unique_ptr<CajaController> alone;
    CajaController *caja = nullptr;
    if (cajaOpened) {
        shell->goToTab(QStringLiteral("Caja"));
        // Asks for the controller that the shell already made when the tab was opened; the cast
        // gives null if there is none of this type.
        caja = qobject_cast<CajaController *>(shell->existingController(QStringLiteral("Caja")));
        QVERIFY(caja);
        // The shell keeps the controller when the tab changes, so the bill below is sent from a
        // page that is not shown.
        shell->goToTab(QStringLiteral("Ventas"));
        QCOMPARE(shell->currentTab(), QStringLiteral("Ventas"));
    } else {
        // Another station's cash register asks for the bill.
        alone = std::make_unique<CajaController>(shell->pageContext());
        caja = alone.get();
    }
    QCoro::waitFor(caja->cargarEmpresa());
    // An empty address would make the later search for it in the printed bytes succeed whatever
    // they held.
    QVERIFY(!caja->empresa().correo.isEmpty());
    caja->seleccionarMesa(QStringLiteral("Mesa 1"));
    QTRY_VERIFY(!caja->cargandoPedidos() && !caja->lineas().isEmpty());
    QCoro::waitFor(caja->enviarTicketAImpresion());
    // A copy of the job as it was queued; the expected document is built from it after the monitor
    // has changed the job's state on the server.
    const QJsonObject job = server.data().printJobs.last().toObject();
    const qint64 id = job.value(QStringLiteral("id")).toInteger();

    // Waits until the connection that carried a document is closed, so the bytes compared below
    // are complete. Connections that only ask for the printer's status are not counted here.
    QTRY_VERIFY_WITH_TIMEOUT(printer.documentConnections().size() == 1 &&
                                 printer.closed(printer.documentConnections().at(0)),
                             10000);
    // The job is looked up by its id at each try, because the entry in the server's list changes
    // while the monitor works.
    QTRY_COMPARE(server.data()
                     .printJobs.at(server.data().printJobIndex(id))
                     .toObject()
                     .value(QStringLiteral("estado"))
                     .toString(),
                 QStringLiteral("impreso"));
    QTest::qWait(3500); // a second claimer would have had its tick by now
    QCOMPARE(int(server.requests(DevServer::Business, QStringLiteral("/print_jobs/%1/claim").arg(id)).size()),
             1);
    QCOMPARE(printer.documentConnections().size(), 1);
    // Besides the bill, only the monitor's status questions at its start (answered at once).
    QVERIFY(printer.connections() <= 2);

    const QJsonObject payload = BackgroundPrintService::payloadFromJob(job);
    // The expected bytes are built by the cash register's own layout function from the queued
    // payload and the company values.
    const QByteArray expected =
        escpos::crearEscPosDesdePayload(payload, caja->empresa().nombre, caja->empresa().correo,
                                        caja->empresa().sitioWeb)
            .bytes;
    const QByteArray document = documentOf(printer.received(printer.documentConnections().at(0)));
    QCOMPARE(document, expected);
    QVERIFY(document.contains("ITEM                         CANT/TOTAL"));
    QVERIFY(document.contains(caja->empresa().correo.toLatin1()));
    // The plain layout of the same payload differs, so the equality above really tells the two
    // layouts apart.
    QVERIFY(document != escpos::crearEscPos(payload).bytes);

    // This controller uses the shell's page context, so it has to go before the shell does.
    alone.reset();
    // Shut down first, then destroyed. Objects released with deleteLater need the explicit
    // delivery below, as no event loop runs at this point to do it.
    shell->dispose();
    shell.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the monitor goes with the shell
    MainController::setPrintMonitorFactory({});
}

// Runs with a QCoreApplication: the controller and the shell logic need no widgets and no display.
QTEST_GUILESS_MAIN(TestCajaController)
#include "test_caja_controller.moc"
