// The outbox of orders that no server answered, through both order pages' controllers against the
// development server on loopback and the real settings file: every server down, orders kept per
// user across a restart, sent by themselves once, in order and untouched when a server answers,
// refused ones kept for their owner, the back-off, the single kept order of earlier versions, and
// the cart locked while a send is in flight.

#include "app/pages/historial/historial_controller.h"
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shell/event_hub.h"
#include "common/settings_store.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

using support::bodiesTo;
using support::faultEverywhere;
using support::requestIdOf;
using support::texts;

void setAllDown(DevServer &server, bool down) {
    server.setDown(DevServer::Business, down);
    server.setDown(DevServer::Local, down);
}

// The signed-in waiter's context over `porEnviar`; `userId` another waiter's of the same station.
PageContext contexto(const support::PageFixture &w, api::PedidosPorEnviar *porEnviar, EventHub *hub = nullptr,
                     int userId = 3) {
    PageContext c = w.contextFor(userId, hub);
    c.porEnviar = porEnviar;
    return c;
}

// An order of the outbox written as the page would have sent it, whatever no server answered.
api::PedidoPorEnviar guardado(api::PedidosPorEnviar &outbox, const QString &id, const QString &mesa) {
    api::PedidoPorEnviar p{id,
                           QStringLiteral("Ana"),
                           mesa,
                           QString(),
                           {{QStringLiteral("Tinto"), 3000, 1}},
                           QDateTime::currentDateTime(),
                           QStringLiteral("Connection refused"),
                           false};
    outbox.reservar(p);
    outbox.encolar(id, p.ultimoError);
    return p;
}

} // namespace

class TestPedidosPorEnviar : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::shortRetries(); }

    void todoCaidoYDeVuelta();
    void otroUsuarioNoLosVe();
    void rechazadoEnLaBandejaEspera();
    void esperaCreceHasta30s();
    void pedidoAnteriorPasaALaBandeja();
    void carritoBloqueadoMientrasEnvia_data();
    void carritoBloqueadoMientrasEnvia();
    void unEnvioTerminaTrasElCierre_data();
    void unEnvioTerminaTrasElCierre();
};

void TestPedidosPorEnviar::todoCaidoYDeVuelta() {
    support::PageFixture w(QStringLiteral("mesero"));
    const qsizetype jobs = w.server.data().printJobs.size();
    const int tintos = w.server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto"));
    const int arepas = w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Arepa de choclo"));
    QStringList ids;
    {
        // One outbox for the station, both pages on it, as the shell builds them.
        api::PedidosPorEnviar outbox(3);
        outbox.iniciar(w.server.baseUrl(DevServer::Business));
        PedidosController pedidos(contexto(w, &outbox));
        HistorialController historial(contexto(w, &outbox));
        pedidos.activated();
        historial.activated();
        QTRY_VERIFY_WITH_TIMEOUT(!pedidos.platos().isEmpty() && !historial.titulares().isEmpty(), 10000);
        historial.seleccionarTitular(QStringLiteral("Laura Gómez"));
        QCoro::waitFor(historial.buscarMesas());
        QCoro::waitFor(historial.seleccionarMesa(QStringLiteral("Mesa 4")));
        setAllDown(w.server, true);

        support::MessageSpy mensajesPedidos(&pedidos);
        pedidos.setTitular(QStringLiteral("Ana"));
        pedidos.seleccionarMesa(QStringLiteral("Mesa 2"), QStringLiteral("Mesa 2"));
        pedidos.setComentario(QStringLiteral("sin azúcar"));
        pedidos.agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        pedidos.agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        QCoro::waitFor(pedidos.enviarPedido());
        QCOMPARE(texts(mensajesPedidos).last(), QStringLiteral("Pedido guardado para enviar: Mesa 2"));
        QVERIFY(pedidos.carrito().isEmpty());
        QVERIFY(pedidos.comentario().isEmpty());
        QCOMPARE(outbox.cantidad(), 1);

        // The next order, on the other page, starts from an empty cart and goes to its own holder.
        support::MessageSpy mensajesHistorial(&historial);
        historial.agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
        QCOMPARE(historial.carrito().size(), 1);
        QCoro::waitFor(historial.enviarPedido());
        QCOMPARE(texts(mensajesHistorial),
                 (QStringList{QStringLiteral("Error de conexión al enviar pedido"),
                              QStringLiteral("Pedido guardado para enviar: Mesa 4")}));
        QVERIFY(historial.carrito().isEmpty());
        QCOMPARE(outbox.cantidad(), 2);
        QVERIFY(pedidos.hayPedidosPorEnviar());
        for (const api::PedidoPorEnviar &p : outbox.pedidos()) {
            ids << p.requestId;
            // What the waiter reads in the list, never the network layer's English.
            QCOMPARE(p.ultimoError, api::textoSinRespuesta());
        }
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids.at(0) != ids.at(1));
        // The station stops here.
    }

    // Started again on the same settings file: both wait, in order, untouched.
    api::PedidosPorEnviar outbox(3);
    outbox.setTiempos({200ms, 1000ms});
    const QList<api::PedidoPorEnviar> pendientes = outbox.pedidos();
    QCOMPARE(pendientes.size(), 2);
    QCOMPARE(pendientes.at(0).requestId, ids.at(0));
    QCOMPARE(pendientes.at(0).titular, QStringLiteral("Ana"));
    QCOMPARE(pendientes.at(0).mesa, QStringLiteral("Mesa 2"));
    QCOMPARE(pendientes.at(0).comentario, QStringLiteral("sin azúcar"));
    QCOMPARE(pendientes.at(0).platos(), 2);
    QCOMPARE(pendientes.at(1).titular, QStringLiteral("Laura Gómez"));
    QCOMPARE(pendientes.at(1).mesa, QStringLiteral("Mesa 4"));

    // The servers come back; the first order's first answer is lost after the server stored it.
    setAllDown(w.server, false);
    w.server.clearLog();
    DevServer::Fault lost;
    lost.applyThenDrop = true;
    lost.times = 1;
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), lost);
    QSignalSpy messages(&outbox, &api::PedidosPorEnviar::message);
    outbox.iniciar(w.server.baseUrl(DevServer::Business));
    QTRY_COMPARE_WITH_TIMEOUT(outbox.cantidad(), 0, 15000);
    QCOMPARE(texts(messages), (QStringList{QStringLiteral("Pedido enviado: Mesa 2"),
                                           QStringLiteral("Pedido enviado: Mesa 4")}));

    // Each stored once, the first one first, each body as the waiter sent it.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto")), tintos + 2);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Arepa de choclo")),
             arepas + 1);
    QCOMPARE(w.server.data().printJobs.size(), jobs + 2);
    const QList<QByteArray> bodies = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QVERIFY(bodies.size() >= 3); // the lost answer's order was sent again
    QCOMPARE(requestIdOf(bodies.first()), ids.at(0));
    QCOMPARE(requestIdOf(bodies.last()), ids.at(1));
    for (const QByteArray &body : bodies) {
        const int i = int(ids.indexOf(requestIdOf(body)));
        QVERIFY2(i >= 0, body.constData());
        const api::PedidoPorEnviar &p = pendientes.at(i);
        QCOMPARE(body, api::cuerpoPedido(p.requestId, p.titular, p.mesa, p.comentario, p.carrito));
    }
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
}

void TestPedidosPorEnviar::otroUsuarioNoLosVe() {
    support::PageFixture w(QStringLiteral("mesero"));
    {
        api::PedidosPorEnviar outbox(3);
        guardado(outbox, QStringLiteral("3-1-1"), QStringLiteral("Mesa 2"));
    }
    // Another waiter signs in on the same station, with the servers answering.
    api::PedidosPorEnviar otro(5);
    otro.iniciar(w.server.baseUrl(DevServer::Business));
    PedidosController pedidos(contexto(w, &otro, nullptr, 5));
    pedidos.activated();
    QTRY_VERIFY_WITH_TIMEOUT(!pedidos.platos().isEmpty(), 10000);
    QTest::qWait(300);
    QCOMPARE(otro.cantidad(), 0);
    QVERIFY(!pedidos.hayPedidosPorEnviar());
    pedidos.descartarPorEnviar(QStringLiteral("3-1-1"));
    QVERIFY(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).isEmpty());
    // The first waiter's order is still theirs.
    api::PedidosPorEnviar suyo(3);
    QCOMPARE(suyo.cantidad(), 1);
    QCOMPARE(suyo.pedidos().first().requestId, QStringLiteral("3-1-1"));
}

void TestPedidosPorEnviar::rechazadoEnLaBandejaEspera() {
    support::PageFixture w(QStringLiteral("mesero"));
    api::PedidosPorEnviar outbox(3);
    guardado(outbox, QStringLiteral("3-1-1"), QStringLiteral("Mesa 2"));
    guardado(outbox, QStringLiteral("3-2-2"), QStringLiteral("Barra"));
    // The first one is refused for good; the one behind it still goes.
    w.server.route(
        "POST", QStringLiteral("/realizar_pedido"),
        DevServer::Services(DevServer::Business | DevServer::Local), [](const DevServer::Request &r) {
            if (r.json().value(QStringLiteral("request_id")).toString() == QStringLiteral("3-1-1"))
                return DevServer::Reply::error(409, QStringLiteral("Mesa cerrada"));
            return DevServer::Reply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("ok")}});
        });
    QSignalSpy messages(&outbox, &api::PedidosPorEnviar::message);
    outbox.iniciar(w.server.baseUrl(DevServer::Business));
    QTRY_COMPARE_WITH_TIMEOUT(texts(messages), QStringList{QStringLiteral("Pedido enviado: Barra")}, 10000);
    QTRY_VERIFY(!outbox.enviando());
    QCOMPARE(outbox.cantidad(), 1);
    const api::PedidoPorEnviar refused = outbox.pedidos().first();
    QCOMPARE(refused.requestId, QStringLiteral("3-1-1"));
    QVERIFY(refused.rechazado);
    QCOMPARE(refused.ultimoError, QStringLiteral("Mesa cerrada"));
    QCOMPARE(outbox.esperaActual(), 0ms);

    // It is not sent again by itself, however many answers come; its owner corrects it.
    const qsizetype sent = bodiesTo(w.server, QStringLiteral("/realizar_pedido")).size();
    outbox.enviarAhora();
    QTRY_VERIFY(!outbox.enviando());
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).size(), sent);
    PedidosController pedidos(contexto(w, &outbox));
    QVERIFY(pedidos.corregirPorEnviar(QStringLiteral("3-1-1")));
    QCOMPARE(outbox.cantidad(), 0);
    QCOMPARE(pedidos.titular(), QStringLiteral("Ana"));
    QCOMPARE(pedidos.mesaSeleccionadaNombre(), QStringLiteral("Mesa 2"));
    QCOMPARE(pedidos.cantidadEnCarrito(QStringLiteral("Tinto")), 1);
}

void TestPedidosPorEnviar::esperaCreceHasta30s() {
    support::PageFixture w(QStringLiteral("mesero"));
    api::PedidosPorEnviar outbox(3);
    guardado(outbox, QStringLiteral("3-1-1"), QStringLiteral("Mesa 2"));
    setAllDown(w.server, true);
    outbox.iniciar(w.server.baseUrl(DevServer::Business));
    QList<qint64> waits;
    for (int i = 0; i < 6; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(!outbox.enviando() && outbox.esperaActual() > 0ms, 10000);
        waits << outbox.esperaActual().count();
        if (i < 5)
            outbox.enviarAhora(); // the next try now instead of at the end of the wait
    }
    QCOMPARE(waits, (QList<qint64>{2000, 4000, 8000, 16000, 30000, 30000}));
    QCOMPARE(outbox.cantidad(), 1);

    // A server answers any request of the station: the order goes at once, not in 30 s.
    setAllDown(w.server, false);
    QCoro::waitFor(
        secure_http::get(api::join(w.server.baseUrl(DevServer::Business), QLatin1String(api::kMesas))));
    QTRY_COMPARE_WITH_TIMEOUT(outbox.cantidad(), 0, 10000);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto")), 1);
}

void TestPedidosPorEnviar::pedidoAnteriorPasaALaBandeja() {
    TestEnv env;
    auto &store = SettingsStore::instance();
    // The single kept order of each page, as earlier versions wrote it: one of user 3, one of 5.
    store.setString(
        QStringLiteral("pedido_pendiente"),
        QStringLiteral(R"({"usuario_id":3,"request_id":"3-9-9","titular":"Laura","mesa_id":"Mesa 4",)"
                       R"("mesa":"Mesa 4","comentario":"para llevar",)"
                       R"("items":[{"nombre":"Tinto","precio":3000,"cantidad":2}]})"));
    store.setString(
        QStringLiteral("pedido_titular_pendiente"),
        QStringLiteral(
            R"({"usuario_id":5,"request_id":"5-9-9","titular":"Ana","mesa_id":"Barra",)"
            R"("mesa":"Barra","comentario":"","items":[{"nombre":"Tinto","precio":3000,"cantidad":1}]})"));
    {
        api::PedidosPorEnviar outbox(3);
        QCOMPARE(outbox.cantidad(), 1);
        const api::PedidoPorEnviar p = outbox.pedidos().first();
        QCOMPARE(p.requestId, QStringLiteral("3-9-9"));
        QCOMPARE(p.titular, QStringLiteral("Laura"));
        QCOMPARE(p.mesa, QStringLiteral("Mesa 4"));
        QCOMPARE(p.comentario, QStringLiteral("para llevar"));
        QCOMPARE(p.platos(), 2);
        QVERIFY(!store.contains(QStringLiteral("pedido_pendiente")));
        // Another user's kept order waits for them.
        QVERIFY(store.contains(QStringLiteral("pedido_titular_pendiente")));
    }
    // Read once: a second start finds it only in the outbox.
    QCOMPARE(api::PedidosPorEnviar(3).cantidad(), 1);
    api::PedidosPorEnviar otro(5);
    QCOMPARE(otro.cantidad(), 1);
    QCOMPARE(otro.pedidos().first().requestId, QStringLiteral("5-9-9"));
    QVERIFY(!store.contains(QStringLiteral("pedido_titular_pendiente")));
}

void TestPedidosPorEnviar::carritoBloqueadoMientrasEnvia_data() {
    QTest::addColumn<bool>("historial");
    QTest::newRow("Pedidos") << false;
    QTest::newRow("Historial") << true;
}

void TestPedidosPorEnviar::carritoBloqueadoMientrasEnvia() {
    QFETCH(bool, historial);
    support::PageFixture w(QStringLiteral("mesero"));
    api::PedidosPorEnviar outbox(3);
    PedidosController pedidos(contexto(w, &outbox, &w.hub));
    HistorialController titular(contexto(w, &outbox, &w.hub));
    if (historial) {
        titular.activated();
        QTRY_VERIFY_WITH_TIMEOUT(!titular.titulares().isEmpty() && !titular.platos().isEmpty(), 10000);
        titular.seleccionarTitular(QStringLiteral("Laura Gómez"));
        QCoro::waitFor(titular.buscarMesas());
        QCoro::waitFor(titular.seleccionarMesa(QStringLiteral("Mesa 4")));
        titular.agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    } else {
        pedidos.setTitular(QStringLiteral("Laura Gómez"));
        pedidos.seleccionarMesa(QStringLiteral("Mesa 4"), QStringLiteral("Mesa 4"));
        pedidos.agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    }
    const int tintos = w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Tinto"));
    const int jugos = w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Jugo de lulo"));
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), support::delayed(1500));
    const auto carrito = [&] { return historial ? titular.carrito() : pedidos.carrito(); };
    const auto id = [&] { return historial ? titular.requestIdPendiente() : pedidos.requestIdPendiente(); };
    const auto enviando = [&] { return historial ? titular.enviando() : pedidos.enviando(); };
    if (historial)
        (void)titular.enviarPedido();
    else
        (void)pedidos.enviarPedido();
    QVERIFY(enviando());
    const qsizetype recargas = bodiesTo(w.server, QStringLiteral("/titulares")).size();
    const qsizetype cargasPedidos = bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size();
    const std::optional<QString> enVuelo = id();
    QVERIFY(enVuelo);

    // Edits while the order is in flight: none reaches the cart, the choice or the id.
    if (historial) {
        titular.agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
        titular.quitarDelCarrito(QStringLiteral("Tinto"));
        titular.seleccionarTitular(QStringLiteral("Familia Rojas"));
        (void)titular.seleccionarMesa(QStringLiteral("Mesa 1"));
        // An event's reload (which empties the cart) waits for the answer.
        w.hub.publish(QJsonObject{{"type", "orders.updated"}});
        QTest::qWait(600);
        QCOMPARE(titular.titularSeleccionado(), std::optional<QString>(QStringLiteral("Laura Gómez")));
        QCOMPARE(titular.mesaSeleccionada(), std::optional<QString>(QStringLiteral("Mesa 4")));
        QCOMPARE(bodiesTo(w.server, QStringLiteral("/titulares")).size(), recargas);
    } else {
        pedidos.agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
        pedidos.quitarDelCarrito(QStringLiteral("Tinto"));
        pedidos.seleccionarMesa(QStringLiteral("Mesa 1"), QStringLiteral("Mesa 1"));
        pedidos.setTitular(QStringLiteral("Otro"));
        QCOMPARE(pedidos.mesaSeleccionadaNombre(), QStringLiteral("Mesa 4"));
        QCOMPARE(pedidos.titular(), QStringLiteral("Laura Gómez"));
    }
    QVERIFY(enviando());
    QCOMPARE(carrito().size(), 1);
    QCOMPARE(carrito().first().nombre, QStringLiteral("Tinto"));
    QCOMPARE(carrito().first().cantidad, 1);
    QCOMPARE(id(), enVuelo);

    QTRY_VERIFY_WITH_TIMEOUT(!enviando(), 10000);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Tinto")), tintos + 1);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Jugo de lulo")), jugos);
    for (const QByteArray &body : bodiesTo(w.server, QStringLiteral("/realizar_pedido")))
        QCOMPARE(requestIdOf(body), *enVuelo);
    QVERIFY(carrito().isEmpty());
    // After the answer the cart takes dishes again.
    if (historial) {
        // The event's reload ran after the answer: one load of the orders after the send, one after
        // the reload, holder and table kept.
        QTRY_VERIFY_WITH_TIMEOUT(bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size() >=
                                         cargasPedidos + 2 &&
                                     !titular.cargandoPedidos(),
                                 10000);
        QCOMPARE(bodiesTo(w.server, QStringLiteral("/titulares")).size(), recargas + 1);
        QCOMPARE(titular.titularSeleccionado(), std::optional<QString>(QStringLiteral("Laura Gómez")));
        QCOMPARE(titular.mesaSeleccionada(), std::optional<QString>(QStringLiteral("Mesa 4")));
        titular.agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
    } else {
        pedidos.agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
    }
    QCOMPARE(carrito().size(), 1);
    QVERIFY(!outbox.cantidad());
}

void TestPedidosPorEnviar::unEnvioTerminaTrasElCierre_data() {
    QTest::addColumn<bool>("historial");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("enBandeja"); // waits in the outbox
    QTest::addColumn<bool>("rechazado");
    for (const bool historial : {false, true}) {
        const char *pagina = historial ? "Historial" : "Pedidos";
        QTest::addRow("%s, stored", pagina) << historial << 200 << false << false;
        QTest::addRow("%s, busy everywhere", pagina) << historial << 503 << true << false;
        QTest::addRow("%s, refused", pagina) << historial << 409 << true << true;
    }
}

// Signing out while an order is in flight: its answer still reaches the outbox, which tells a
// stored order from one no server took and from a refused one, and the page says nothing more.
void TestPedidosPorEnviar::unEnvioTerminaTrasElCierre() {
    QFETCH(bool, historial);
    QFETCH(int, status);
    QFETCH(bool, enBandeja);
    QFETCH(bool, rechazado);
    support::PageFixture w(QStringLiteral("mesero"));
    api::PedidosPorEnviar outbox(3);
    std::unique_ptr<PageController> controller;
    if (historial) {
        auto titular = std::make_unique<HistorialController>(contexto(w, &outbox));
        titular->activated();
        QTRY_VERIFY_WITH_TIMEOUT(!titular->titulares().isEmpty() && !titular->platos().isEmpty(), 10000);
        titular->seleccionarTitular(QStringLiteral("Laura Gómez"));
        QCoro::waitFor(titular->buscarMesas());
        QCoro::waitFor(titular->seleccionarMesa(QStringLiteral("Mesa 4")));
        titular->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        controller = std::move(titular);
    } else {
        auto pedidos = std::make_unique<PedidosController>(contexto(w, &outbox));
        pedidos->setTitular(QStringLiteral("Laura Gómez"));
        pedidos->seleccionarMesa(QStringLiteral("Mesa 4"), QStringLiteral("Mesa 4"));
        pedidos->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        controller = std::move(pedidos);
    }
    DevServer::Fault slow;
    slow.delayMs = 400;
    if (status != 200) {
        slow.status = status;
        slow.body = QByteArray(R"({"error":"Mesa cerrada"})");
    }
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), slow);
    support::MessageSpy messages(controller.get());
    QSignalSpy changed(&outbox, &api::PedidosPorEnviar::changed);
    if (historial)
        (void)static_cast<HistorialController *>(controller.get())->enviarPedido();
    else
        (void)static_cast<PedidosController *>(controller.get())->enviarPedido();
    controller->dispose();

    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
    QVERIFY(messages.isEmpty());
    const QList<api::PedidoPorEnviar> quedan = outbox.pedidos();
    QCOMPARE(quedan.size(), enBandeja ? 1 : 0);
    if (enBandeja) {
        QCOMPARE(quedan.first().rechazado, rechazado);
        QCOMPARE(quedan.first().ultimoError, QStringLiteral("Mesa cerrada"));
        QCOMPARE(quedan.first().mesa, QStringLiteral("Mesa 4"));
    }
}

QTEST_MAIN(TestPedidosPorEnviar)
#include "test_pedidos_por_enviar.moc"
