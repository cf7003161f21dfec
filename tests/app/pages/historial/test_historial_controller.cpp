// The orders-by-holder controller against the development server on loopback: the selection
// chain, the lenient order lines, the decrease in flight, the additional order and its request id,
// the load messages, the debounced reload that keeps holder and table, and the order no server
// answered, kept in the outbox across a restart for the waiter who sent it.

#include "app/pages/historial/historial_controller.h"
#include "app/shell/event_hub.h"
#include "common/settings_store.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

using support::bodiesTo;
using support::faultEverywhere;
using support::requestIdOf;
using support::texts;

// The waiter signed in, with the access layer's limits as a station runs them unless asked.
struct Waiter : support::PageFixture {
    // The tests that run through rows of failing answers, reenvioMismoRequestId and
    // erroresDeCarga, ask for ShortRetries; the others keep the default.
    explicit Waiter(support::Retries retries = support::DefaultRetries)
        : PageFixture(QStringLiteral("mesero"), support::NoShared, retries) {}

    // The waiter's controller; `userId` another waiter's of the same station.
    std::unique_ptr<HistorialController> controller(EventHub *events = nullptr, int userId = 3) const {
        // User 3 is the default, and the checks on the stored outbox use the same number in
        // PedidosPorEnviar::clave(3). The tests about events pass the fixture's hub.
        return std::make_unique<HistorialController>(contextFor(userId, events));
    }
    // Holders and dishes loaded, `titular` and `mesa` selected with the table's orders loaded.
    std::unique_ptr<HistorialController> enMesa(const QString &titular, const QString &mesa,
                                                EventHub *events = nullptr) const {
        // The steps depend on each other: a table search needs a holder, and choosing a holder
        // empties the tables and the selected table. Waiting for the first loads keeps their
        // requests out of the counts a test takes afterwards.
        auto c = controller(events);
        c->activated();
        (void)QTest::qWaitFor([&] { return !c->titulares().isEmpty() && !c->platos().isEmpty(); }, 10000);
        // Returns at once and starts no search of its own, so the search has to be asked for in
        // the next step.
        c->seleccionarTitular(titular);
        QCoro::waitFor(c->buscarMesas());
        QCoro::waitFor(c->seleccionarMesa(mesa));
        return c;
    }
};

// Keeps the order of the list, so comparing the names also checks the order of the dishes.
QStringList nombres(const QList<api::Plato> &platos) {
    QStringList out;
    for (const api::Plato &p : platos)
        out << p.nombre;
    return out;
}

} // namespace

class TestHistorialController : public QObject {
    Q_OBJECT
private slots:
    void requestIdForma();
    void sinTitulares();
    void cadenaDeSeleccion();
    void lineasLenientes();
    void busqueda_data();
    void busqueda();
    void disminuirHastaRecargar();
    void envioExitoso();
    void confirmacionSinTexto_data();
    void confirmacionSinTexto();
    void reenvioMismoRequestId_data();
    void reenvioMismoRequestId();
    void validacion();
    void erroresDeCarga_data();
    void erroresDeCarga();
    void eventoMantieneTitularYMesa();
    void eventoTrasCerrarCuenta();
    void pedidoPendienteTrasReinicio_data();
    void pedidoPendienteTrasReinicio();
    void pendienteDeOtroUsuario();

    void cadaVisitaRecarga();
    void primeraCargaFallidaNoEsFinal_data();
    void primeraCargaFallidaNoEsFinal();
    void mesasTardiasDeOtroTitular();
    void dosToquesDeMesa();
    void recargasSolapadas();
};

void TestHistorialController::requestIdForma() {
    // The parts are the user, a time in microseconds and a random number. The largest 32-bit value
    // must appear unsigned, not as -1.
    QCOMPARE(historial::detail::generarRequestId(7, 1700000000000000, 4294967295u),
             QStringLiteral("7-1700000000000000-4294967295"));
    QCOMPARE(historial::detail::generarRequestId(7, 1, 0), QStringLiteral("7-1-0"));
    // Milliseconds times 1000 gives a lower bound in microseconds. The fraction cut off can only
    // make it smaller, so an id made later cannot fall below it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The third number spans the whole 32-bit range: among many draws, some exceed 2^31.
    bool high = false;
    for (int i = 0; i < 64; ++i) {
        const QString id = historial::detail::generarRequestId(42);
        // Only digits match, so a random part printed as a negative number would fail here.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^42-(\\d+)-(\\d+)$")).match(id);
        QVERIFY2(m.hasMatch(), qPrintable(id));
        QVERIFY(m.captured(1).toLongLong() >= before);
        QVERIFY(m.captured(2).toULongLong() <= 4294967295ull);
        // 2147483647 is 2^31 - 1. With an even spread, each draw passes it about half the time, so
        // 64 draws all staying below would point to a generator limited to 31 bits.
        high = high || m.captured(2).toULongLong() > 2147483647ull;
    }
    QVERIFY(high);
}

void TestHistorialController::sinTitulares() {
    Waiter w;
    // The holders come from the open orders, so a server without orders answers with an empty
    // list, which is not an error.
    w.server.data().pedidos.clear();
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    QCoro::waitFor(c->cargarTitulares());
    QVERIFY(c->titulares().isEmpty());
    QVERIFY(!c->cargandoTitulares());
    QCoro::waitFor(c->buscarMesas());
    QCOMPARE(texts(messages), QStringList{QStringLiteral("Selecciona un titular primero")});
    // The missing holder is noticed before anything is sent; the message is the only effect of the
    // search.
    QCOMPARE(w.server.requests(DevServer::Business, QStringLiteral("/buscar_mesas_por_titular")).size(), 0);
}

void TestHistorialController::cadenaDeSeleccion() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"));
    QCOMPARE(c->titulares(), (QStringList{"Familia Rojas", "Laura Gómez", "Carlos Ruiz"}));
    QCOMPARE(c->mesasTitular(), (QStringList{"Mesa 1", "Terraza 1"}));
    // The bodies are compared byte by byte, which also fixes the order of the keys and the
    // encoding of the names.
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/buscar_mesas_por_titular")).last(),
             QByteArray("{\"titular\":\"Familia Rojas\"}"));
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/pedidos_titular")).last(),
             QByteArray("{\"titular\":\"Familia Rojas\",\"mesa\":\"Terraza 1\"}"));
    QCOMPARE(c->pedidosActuales().size(), 1);
    QCOMPARE(c->pedidosActuales().first().plato, QStringLiteral("Patacones con hogao"));
    QCOMPARE(c->totalPedidosActuales(), 12000.0);

    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Two taps on the same dish: 2 x 3000 = 6000.
    QCOMPARE(c->totalCarrito(), 6000.0);
    // Another table keeps the holder's tables but empties orders and cart, then loads its own.
    QCoro::waitFor(c->seleccionarMesa(QStringLiteral("Mesa 1")));
    QVERIFY(c->carrito().isEmpty());
    // The two lines of this table bring 64000 and 19000, so the total is 83000 with nothing left
    // over from the 12000 of Terraza 1.
    QCOMPARE(c->totalPedidosActuales(), 2 * 32000.0 + 2 * 9500.0);

    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Counted before the holder changes, to show afterwards that choosing a holder sends no
    // search.
    const qsizetype busquedas =
        w.server.requests(DevServer::Business, QStringLiteral("/buscar_mesas_por_titular")).size();
    c->seleccionarTitular(QStringLiteral("Carlos Ruiz"));
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Carlos Ruiz")));
    // Everything below the holder is emptied within the call itself; no waiting is needed before
    // these checks.
    QVERIFY(c->carrito().isEmpty());
    QVERIFY(c->mesasTitular().isEmpty());
    QVERIFY(!c->mesaSeleccionada());
    QVERIFY(c->pedidosActuales().isEmpty());
    // Gives a search started by mistake the time to show up in the server's log.
    QTest::qWait(50);
    QCOMPARE(w.server.requests(DevServer::Business, QStringLiteral("/buscar_mesas_por_titular")).size(),
             busquedas);
}

void TestHistorialController::lineasLenientes() {
    Waiter w;
    DevServer::Fault lines;
    lines.status = 200;
    // Five entries, of which null and the bare text "Agua" are no order lines and are skipped,
    // which leaves three. The others lack fields or carry numbers as text.
    lines.body =
        R"([{"plato":"Tinto","total_precio":"3000.5"},null,{"cantidad":2,"total_precio":16000},"Agua",{"plato":"Agua","cantidad":"3"}])";
    faultEverywhere(w.server, QStringLiteral("/pedidos_titular"), lines);
    auto c = w.enMesa(QStringLiteral("Laura Gómez"), QStringLiteral("Mesa 4"));
    QCOMPARE(c->pedidosActuales().size(), 3);
    // A line without a quantity counts as one.
    QCOMPARE(c->pedidosActuales().at(0).cantidad, QStringLiteral("1"));
    QCOMPARE(c->pedidosActuales().at(0).totalPrecio, 3000.5);
    // A line without a dish name is kept with an empty name, so its price still counts.
    QCOMPARE(c->pedidosActuales().at(1).plato, QString());
    QCOMPARE(c->pedidosActuales().at(1).cantidad, QStringLiteral("2"));
    QCOMPARE(c->pedidosActuales().at(2).cantidad, QStringLiteral("3"));
    QCOMPARE(c->pedidosActuales().at(2).totalPrecio, 0.0);
    // 3000.5 + 16000 + 0. The second line has quantity 2 but adds 16000 just once: total_precio is
    // already the price of the whole line.
    QCOMPARE(c->totalPedidosActuales(), 19000.5);
}

void TestHistorialController::busqueda_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("capitals") << QStringLiteral("AREPA") << QStringList{"Arepa de choclo"};
    // The blank after "de" is part of the search, so it takes names with "de" as a word followed
    // by another. The results keep the order of the menu.
    QTest::newRow("inner") << QStringLiteral("de ")
                           << QStringList{"Sancocho de gallina", "Arepa de choclo", "Limonada de coco",
                                          "Jugo de lulo", "Postre de natas"};
    QTest::newRow("no match") << QStringLiteral("pizza") << QStringList{};
    // The text is not trimmed: "tinto " does not occur in "Tinto", whose name ends without a
    // blank.
    QTest::newRow("untrimmed") << QStringLiteral("tinto ") << QStringList{};
}

void TestHistorialController::busqueda() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Waiter w;
    auto c = w.controller();
    QCoro::waitFor(c->cargarPlatos());
    // With no search text the whole menu of 16 dishes is shown.
    QCOMPARE(c->platosMostrados().size(), 16);
    c->setBusqueda(text);
    QCOMPARE(nombres(c->platosMostrados()), shown);
}

void TestHistorialController::disminuirHastaRecargar() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Carlos Ruiz"), QStringLiteral("Terraza 1"));
    QCOMPARE(c->pedidosActuales().at(1).cantidad, QStringLiteral("4"));
    // Set only after the table has loaded, so it slows just the reload that follows the decrease
    // and leaves time to look at the state in between.
    faultEverywhere(w.server, QStringLiteral("/pedidos_titular"), support::delayed(300));
    const qsizetype recargas = bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size();
    (void)c->disminuirPedido(QStringLiteral("Cerveza"));
    // The mark is set before the call returns and belongs to one dish; the other lines stay
    // usable.
    QVERIFY(c->disminuyendo(QStringLiteral("Cerveza")));
    QVERIFY(!c->disminuyendo(QStringLiteral("Sancocho de gallina")));
    // The decrease is answered; the reload is still under way and the spinner stays.
    QTRY_COMPARE_WITH_TIMEOUT(bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size(), recargas + 1,
                              10000);
    QVERIFY(c->disminuyendo(QStringLiteral("Cerveza")));
    // The old quantity stays until the reload brings the new one: the controller does not subtract
    // on its own.
    QCOMPARE(c->pedidosActuales().at(1).cantidad, QStringLiteral("4"));
    // The spinner goes with the reload's answer, never before it.
    QTRY_VERIFY_WITH_TIMEOUT(!c->disminuyendo(QStringLiteral("Cerveza")), 10000);
    QCOMPARE(c->pedidosActuales().at(1).cantidad, QStringLiteral("3"));
    // The request names the table and the dish but no quantity. One request takes off one unit,
    // here from 4 to 3.
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/disminuir_pedido")),
             QList<QByteArray>{QByteArray("{\"mesa\":\"Terraza 1\",\"nombre\":\"Cerveza\"}")});
}

void TestHistorialController::envioExitoso() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Laura Gómez"), QStringLiteral("Mesa 4"));
    support::MessageSpy messages(c.get());
    // The blanks at both ends are there to be trimmed; the body below carries "sin hielo".
    c->setComentario(QStringLiteral("  sin hielo "));
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
    QCoro::waitFor(c->enviarPedido());
    const QList<QByteArray> bodies = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QCOMPARE(bodies.size(), 1);
    // The id differs on each run, so it is read from the request and put back into the expected
    // text.
    const QString id = requestIdOf(bodies.first());
    // Two taps on the same dish travel as one item with quantity 2, and the price is written with
    // its decimal, 8000.0.
    QCOMPARE(bodies.first(),
             QByteArray("{\"request_id\":\"" + id.toUtf8() +
                        "\",\"titular\":\"Laura Gómez\",\"mesa\":\"Mesa 4\",\"comentario\":\"sin hielo\","
                        "\"items\":[{\"nombre\":\"Arepa de choclo\",\"precio\":8000.0,\"cantidad\":2}]}"));
    QCOMPARE(texts(messages), QStringList{QStringLiteral("Pedido registrado")});
    // Argument 1 of the message signal is the kind and argument 3 the style.
    QCOMPARE(messages.first().at(1).value<MessageKind>(), MessageKind::Success);
    // The confirmation floats on the panel colour, failures stand on red.
    QCOMPARE(messages.first().at(3).value<MessageStyle>(), MessageStyle::Panel);
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Laura Gómez")));
    QCOMPARE(c->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Mesa 4")));
    QVERIFY(c->carrito().isEmpty());
    QVERIFY(c->comentario().isEmpty());
    // The id is given up with the confirmed order, so the next cart cannot be taken for a repeat
    // of this one.
    QVERIFY(!c->requestIdPendiente());
    QVERIFY(!c->enviando());
    // The table had two lines and the new one comes last. Sending waits for the reload, so the
    // orders are already current when enviarPedido() ends.
    QCOMPARE(c->pedidosActuales().size(), 3);
    QCOMPARE(c->pedidosActuales().last().plato, QStringLiteral("Arepa de choclo"));
    QCOMPARE(c->totalPedidosActuales(), 28000.0 + 7000.0 + 16000.0);
}

void TestHistorialController::confirmacionSinTexto_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("null message") << QByteArray(R"({"ok":true,"message":null})")
                                  << QStringLiteral("Pedido enviado correctamente");
    // A text made only of blanks counts as no text.
    QTest::newRow("blank message") << QByteArray(R"({"ok":true,"message":" "})")
                                   << QStringLiteral("Pedido enviado correctamente");
    // A text of the server's own wins over the fixed sentence.
    QTest::newRow("its own message") << QByteArray(R"({"ok":true,"message":"Listo"})")
                                     << QStringLiteral("Listo");
}

// A confirmation without a text of its own shows ours, never "null" or a blank message.
void TestHistorialController::confirmacionSinTexto() {
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Laura Gómez"), QStringLiteral("Mesa 4"));
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), support::answering(200, body));
    support::MessageSpy messages(c.get());
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    QCoro::waitFor(c->enviarPedido());
    QVERIFY(!texts(messages).isEmpty());
    // Only the first message is compared, which is the one that reports the sending.
    QCOMPARE(texts(messages).first(), message);
    QCOMPARE(messages.first().at(1).value<MessageKind>(), MessageKind::Success);
}

void TestHistorialController::reenvioMismoRequestId_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("message");
    // A definite no keeps the order in the cart; no usable answer moves it to the outbox.
    QTest::addColumn<bool>("enCarrito");
    QTest::newRow("refused with text") << 409 << QByteArray(R"({"error":"Cocina cerrada"})") << false
                                       << QStringLiteral("Cocina cerrada") << true;
    QTest::newRow("no error text") << 409 << QByteArray("{}") << false
                                   << QStringLiteral("No se pudo enviar el pedido") << true;
    // The same error text as in the first row, but with 500 instead of 409. The text is shown
    // either way, while the status decides that this order goes to the outbox.
    QTest::newRow("busy everywhere") << 500 << QByteArray(R"({"error":"Cocina cerrada"})") << false
                                     << QStringLiteral("Cocina cerrada") << false;
    QTest::newRow("null error") << 409 << QByteArray(R"({"error":null})") << false
                                << QStringLiteral("No se pudo enviar el pedido") << true;
    // The blank text falls back to the fixed sentence, and the 500 still sends the order to the
    // outbox: message and destination are decided separately.
    QTest::newRow("blank error") << 500 << QByteArray(R"({"error":"  "})") << false
                                 << QStringLiteral("No se pudo enviar el pedido") << false;
    // A body that cannot be read as JSON is reported like a lost connection, with the same message
    // as the dropped request below.
    QTest::newRow("not json") << 502 << QByteArray("<html>bad gateway</html>") << false
                              << QStringLiteral("Error de conexión al enviar pedido") << false;
    QTest::newRow("dropped") << 0 << QByteArray() << true
                             << QStringLiteral("Error de conexión al enviar pedido") << false;
}

void TestHistorialController::reenvioMismoRequestId() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(QString, message);
    QFETCH(bool, enCarrito);
    Waiter w(support::ShortRetries);
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Mesa 1"));
    DevServer::Fault fault;
    fault.status = status;
    fault.body = body;
    fault.drop = drop;
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), fault);
    support::MessageSpy messages(c.get());
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    QCoro::waitFor(c->enviarPedido());
    const QStringList shown = texts(messages);
    QCOMPARE(shown.first(), message);
    QCOMPARE(messages.first().at(1).value<MessageKind>(), MessageKind::Error);
    QCOMPARE(messages.first().at(3).value<MessageStyle>(), MessageStyle::Alert);
    // The id of the very first attempt. Whatever path the order takes from here, it has to arrive
    // under this one.
    const QString first = requestIdOf(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).first());
    if (enCarrito) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(c->carrito().size(), 1);
        // The controller keeps the id with the unchanged cart, so sending again by hand repeats
        // the same order instead of making a second one.
        QCOMPARE(c->requestIdPendiente().value_or(QString()), first);
        QVERIFY(!c->hayPedidosPorEnviar());
        w.server.clearFaults();
        QCoro::waitFor(c->enviarPedido());
    } else {
        // The second message tells the waiter that the order for this table is kept, since the
        // cart is now empty.
        QCOMPARE(shown, (QStringList{message, QStringLiteral("Pedido guardado para enviar: Mesa 1")}));
        QVERIFY(c->carrito().isEmpty());
        // The id has moved to the outbox along with the order; the controller holds none for the
        // empty cart.
        QVERIFY(!c->requestIdPendiente());
        QCOMPARE(c->porEnviar()->pedidos().size(), 1);
        QCOMPARE(c->porEnviar()->pedidos().first().requestId, first);
        // The faults must be gone before the next request, because an answered request is what
        // sets the outbox going.
        w.server.clearFaults();
        // The next answered request sends it by itself.
        QCoro::waitFor(c->cargarPlatos());
        QTRY_VERIFY_WITH_TIMEOUT(!c->hayPedidosPorEnviar(), 10000);
    }
    const QList<QByteArray> bodies = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QCOMPARE(requestIdOf(bodies.last()), first);
    // The order was posted more than once, yet the table has a single Tinto: the server knows the
    // repeat by its id.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 1"), QStringLiteral("Tinto")), 1);
    QVERIFY(c->carrito().isEmpty());
    // A changed cart is a new order: a new id.
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // The fault is set again so that this order too gets no confirmation; only the id in its body
    // matters now.
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), fault);
    QCoro::waitFor(c->enviarPedido());
    QVERIFY(requestIdOf(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).last()) != first);
}

void TestHistorialController::validacion() {
    Waiter w;
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    // A filled cart makes sure that the first message is about the missing holder and table and
    // not about an empty cart.
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    QCoro::waitFor(c->enviarPedido());
    // Choosing a holder empties the cart, so the second attempt has holder and table but no dish.
    c->seleccionarTitular(QStringLiteral("Laura Gómez"));
    QCoro::waitFor(c->buscarMesas());
    QCoro::waitFor(c->seleccionarMesa(QStringLiteral("Mesa 4")));
    QCoro::waitFor(c->enviarPedido());
    QCOMPARE(texts(messages), (QStringList{"Selecciona titular y mesa", "Agrega al menos un plato"}));
    QVERIFY(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).isEmpty());
}

void TestHistorialController::erroresDeCarga_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // A refusal with an error status and an answer that is missing or has the wrong shape lead to
    // different messages. The second kind speaks of the connection even when the status was 200.
    QTest::newRow("titulares 500") << "/titulares" << 500 << QByteArray("{}")
                                   << "No se pudieron cargar los titulares";
    // The list is there, but it holds numbers instead of names, and that makes the whole answer
    // unusable.
    QTest::newRow("titulares shape") << "/titulares" << 200 << QByteArray(R"({"titulares":[1,2]})")
                                     << "Error de conexión al cargar titulares";
    QTest::newRow("titulares dropped")
        << "/titulares" << 0 << QByteArray() << "Error de conexión al cargar titulares";
    QTest::newRow("platos 500") << "/platos" << 500 << QByteArray("{}") << "Error cargando platos";
    QTest::newRow("platos not json") << "/platos" << 200 << QByteArray("<html>")
                                     << "Error de conexión al cargar platos";
    QTest::newRow("mesas 500") << "/buscar_mesas_por_titular" << 500 << QByteArray("{}")
                               << "Error buscando mesas";
    QTest::newRow("mesas shape") << "/buscar_mesas_por_titular" << 200 << QByteArray(R"({"mesas":"Mesa 1"})")
                                 << "Error de conexión al buscar mesas";
    QTest::newRow("pedidos 500") << "/pedidos_titular" << 500 << QByteArray("{}") << "Error cargando pedidos";
    QTest::newRow("pedidos shape") << "/pedidos_titular" << 200 << QByteArray("{}")
                                   << "Error de conexión al cargar pedidos";
    QTest::newRow("disminuir 404") << "/disminuir_pedido" << 404 << QByteArray("{}")
                                   << "Error al disminuir cantidad";
    QTest::newRow("disminuir dropped")
        << "/disminuir_pedido" << 0 << QByteArray() << "Error de conexión al disminuir cantidad";
}

void TestHistorialController::erroresDeCarga() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    Waiter w(support::ShortRetries);
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    QCoro::waitFor(c->cargarTitulares());
    QCoro::waitFor(c->cargarPlatos());
    // Both lists load without a message first, so the message compared at the end can only come
    // from the fault.
    QCOMPARE(texts(messages), QStringList());
    DevServer::Fault fault;
    fault.status = status;
    fault.body = body;
    // Status 0 in the rows stands for a connection dropped without an answer.
    fault.drop = status == 0;
    faultEverywhere(w.server, path, fault);
    // Both lists are loaded again whatever the row; only the faulted path fails and the other one
    // must stay silent.
    QCoro::waitFor(c->cargarTitulares());
    QCoro::waitFor(c->cargarPlatos());
    // A failure leaves what was shown in place.
    QCOMPARE(c->titulares().size(), 3);
    QCOMPARE(c->platos().size(), 16);
    c->seleccionarTitular(QStringLiteral("Carlos Ruiz"));
    QCoro::waitFor(c->buscarMesas());
    // Without a table search that worked there are no tables to choose from, so this row stops
    // here. Going on would add steps that have nothing to do with its message.
    if (path != QLatin1String("/buscar_mesas_por_titular"))
        QCoro::waitFor(c->seleccionarMesa(QStringLiteral("Terraza 1")));
    if (path == QLatin1String("/disminuir_pedido"))
        QCoro::waitFor(c->disminuirPedido(QStringLiteral("Cerveza")));
    // Exactly one message for the whole chain: the failure is reported once and the steps after it
    // add none.
    QCOMPARE(texts(messages), QStringList{message});
    QCOMPARE(messages.first().at(1).value<MessageKind>(), MessageKind::Error);
    QCOMPARE(messages.first().at(3).value<MessageStyle>(), MessageStyle::Alert);
    // A failure must also end the waiting state, or a spinner would keep turning with no request
    // under way.
    QVERIFY(!c->cargandoTitulares());
    QVERIFY(!c->buscandoMesas());
    QVERIFY(!c->cargandoPedidos());
    QVERIFY(!c->disminuyendo(QStringLiteral("Cerveza")));
}

void TestHistorialController::eventoMantieneTitularYMesa() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"), &w.hub);
    // The comment and the cart are both filled in because the reload treats them differently: the
    // comment stays and the cart is emptied.
    c->setComentario(QStringLiteral("para llevar"));
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Another station adds to the same account meanwhile.
    w.server.data().pedidos[QStringLiteral("Terraza 1")].append({QStringLiteral("Empanadas (3)"), 9000, 1,
                                                                 QStringLiteral("Familia Rojas"),
                                                                 QStringLiteral("Mateo Mesero")});
    // Counted before the events, to see how many reloads they cause together.
    const qsizetype cargas = bodiesTo(w.server, QStringLiteral("/titulares")).size();
    w.hub.publish(QJsonObject{{"type", "print_jobs.updated"}});
    // These four come right after print_jobs.updated, with no time between them for a reload to
    // start.
    for (const char *type : {"orders.updated", "tables.updated", "menu.updated", "sales.updated"})
        w.hub.publish(QJsonObject{{"type", type}});
    QTRY_COMPARE_WITH_TIMEOUT(c->pedidosActuales().size(), 2, 10000);
    // Five events, one more request for the holders: the burst is gathered into a single reload.
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/titulares")).size(), cargas + 1);
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Familia Rojas")));
    QCOMPARE(c->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Terraza 1")));
    QCOMPARE(c->mesasTitular(), (QStringList{"Mesa 1", "Terraza 1"}));
    // An event empties the cart, unlike a new visit to the page, which keeps it (see
    // cadaVisitaRecarga).
    QVERIFY(c->carrito().isEmpty());
    QCOMPARE(c->comentario(), QStringLiteral("para llevar"));
}

void TestHistorialController::eventoTrasCerrarCuenta() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Laura Gómez"), QStringLiteral("Mesa 4"), &w.hub);
    QCOMPARE(c->pedidosActuales().size(), 2);
    // The holder had orders only at this table, so removing them takes the name out of the next
    // list of holders, from three to two.
    w.server.data().pedidos.remove(QStringLiteral("Mesa 4"));
    w.hub.publish(QJsonObject{{"type", "sales.updated"}});
    QTRY_COMPARE_WITH_TIMEOUT(c->titulares().size(), 2, 10000);
    // The list can change before the reload has finished; the selection is checked only once it
    // has.
    QTRY_VERIFY_WITH_TIMEOUT(!c->cargandoTitulares(), 10000);
    // A holder who is no longer in the list cannot stay selected, and table, tables and orders go
    // with the selection.
    QVERIFY(!c->titularSeleccionado());
    QVERIFY(!c->mesaSeleccionada());
    QVERIFY(c->mesasTitular().isEmpty());
    QVERIFY(c->pedidosActuales().isEmpty());
}

void TestHistorialController::pedidoPendienteTrasReinicio_data() {
    // The rows set storedBeforeKill: whether the server stored the order before its answer was
    // lost.
    TestEnv::lostAnswerRows();
}

void TestHistorialController::pedidoPendienteTrasReinicio() {
    QFETCH(bool, storedBeforeKill);
    Waiter w;
    // Jobs and units are counted beforehand because the server starts with data of its own; the
    // checks at the end look at the difference.
    const qsizetype jobs = w.server.data().printJobs.size();
    const int arepas =
        w.server.data().unidades(QStringLiteral("Terraza 1"), QStringLiteral("Arepa de choclo"));
    {
        auto first = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"));
        first->setComentario(QStringLiteral("para llevar"));
        first->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
        first->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
        first->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), TestEnv::lostAnswer(storedBeforeKill));
        (void)first->enviarPedido();
        // The controller may go only after the request has arrived, otherwise the log would hold
        // no first id to compare with.
        QTRY_VERIFY_WITH_TIMEOUT(!bodiesTo(w.server, QStringLiteral("/realizar_pedido")).isEmpty(), 10000);
        // The station stops here, the answer never seen.
    }
    // Cleared before the second controller exists, so its first attempt to send gets a real
    // answer. The log stays and still holds the first request.
    w.server.clearFaults();
    const QString firstId = requestIdOf(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).first());

    // At the next start the order is in the waiter's outbox, and it goes by itself, under its id.
    auto second = w.controller();
    // Checked before the event loop runs, while the order is still waiting; a moment later it
    // would already be on its way.
    QCOMPARE(second->porEnviar()->pedidos().size(), 1);
    QCOMPARE(second->porEnviar()->pedidos().first().requestId, firstId);
    QCOMPARE(second->porEnviar()->pedidos().first().comentario, QStringLiteral("para llevar"));
    QTRY_VERIFY_WITH_TIMEOUT(!second->hayPedidosPorEnviar(), 10000);
    // The repeat carries the old id, which lets the server recognise an order it had already
    // stored.
    QCOMPARE(requestIdOf(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).last()), firstId);
    // One order on the server whether or not the first attempt had reached it.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Terraza 1"), QStringLiteral("Arepa de choclo")),
             arepas + 2);
    // One more print job, not two: the kitchen does not get the order again when the first attempt
    // had been stored.
    QCOMPARE(w.server.data().printJobs.size(), jobs + 1);
    QVERIFY(second->carrito().isEmpty());
    // With the last order sent, the stored entry itself is removed, not left behind as an empty
    // list.
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
}

void TestHistorialController::pendienteDeOtroUsuario() {
    Waiter w;
    {
        auto first = w.enMesa(QStringLiteral("Laura Gómez"), QStringLiteral("Mesa 4"));
        first->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        // With both servers down no address is left to answer, so the order has to go to the
        // outbox.
        w.server.setDown(DevServer::Business, true);
        w.server.setDown(DevServer::Local, true);
        QCoro::waitFor(first->enviarPedido());
        QVERIFY(first->hayPedidosPorEnviar());
        QVERIFY(first->carrito().isEmpty());
    }
    w.server.setDown(DevServer::Business, false);
    w.server.setDown(DevServer::Local, false);
    // The log is emptied so that a later /realizar_pedido in it could only come from after the
    // restart.
    w.server.clearLog();

    // Another waiter on the station is neither offered it nor sends it.
    auto other = w.controller(nullptr, 5);
    support::MessageSpy otherMessages(other.get());
    other->activated();
    QTRY_VERIFY_WITH_TIMEOUT(!other->titulares().isEmpty(), 10000);
    // Time for an order to go out by mistake, now that both servers answer again.
    QTest::qWait(300);
    QVERIFY(!other->hayPedidosPorEnviar());
    QCOMPARE(texts(otherMessages), QStringList());
    QVERIFY(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).isEmpty());
    // The order is still stored under the key of user 3: the other waiter's session neither sent
    // it nor removed it.
    QVERIFY(SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
    other.reset();

    // Its owner sees it and can drop it.
    PageContext c = w.context;
    api::PedidosPorEnviar parado(3); // not started: nothing goes out while we look
    c.porEnviar = &parado;
    HistorialController owner(c);
    QCOMPARE(owner.porEnviar()->pedidos().size(), 1);
    QCOMPARE(owner.porEnviar()->pedidos().first().mesa, QStringLiteral("Mesa 4"));
    QCOMPARE(owner.porEnviar()->pedidos().first().titular, QStringLiteral("Laura Gómez"));
    // The order is dropped by its request id, the same one it would have been sent under.
    owner.descartarPorEnviar(owner.porEnviar()->pedidos().first().requestId);
    QVERIFY(!owner.hayPedidosPorEnviar());
    // Dropping it also clears the stored entry, so it does not come back at the next start.
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
}

void TestHistorialController::cadaVisitaRecarga() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"));
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Another station opens an account meanwhile.
    w.server.data().pedidos[QStringLiteral("Barra")].append(
        {QStringLiteral("Tinto"), 3000, 1, QStringLiteral("Pedro Páramo"), QStringLiteral("Mateo Mesero")});
    // Counted just before the second visit, so the checks below see only what that visit requests.
    const qsizetype titulares = bodiesTo(w.server, QStringLiteral("/titulares")).size();
    const qsizetype platos = bodiesTo(w.server, QStringLiteral("/platos")).size();
    const qsizetype pedidos = bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size();
    // The page is shown again: holders and dishes load again; what the waiter chose stays.
    c->activated();
    QTRY_VERIFY_WITH_TIMEOUT(c->titulares().contains(QStringLiteral("Pedro Páramo")), 10000);
    // The count rises when the request arrives, before its answer has been taken in. The flag
    // makes sure the orders are in place too.
    QTRY_VERIFY_WITH_TIMEOUT(bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size() > pedidos &&
                                 !c->cargandoPedidos(),
                             10000);
    // One request for each list: showing the page again loads each of them once, without doubles.
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/titulares")).size(), titulares + 1);
    QCOMPARE(bodiesTo(w.server, QStringLiteral("/platos")).size(), platos + 1);
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Familia Rojas")));
    QCOMPARE(c->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Terraza 1")));
    // The cart survives a visit to the page, whereas a reload caused by an event empties it.
    QCOMPARE(c->cantidadEnCarrito(QStringLiteral("Tinto")), 1);
}

void TestHistorialController::primeraCargaFallidaNoEsFinal_data() {
    QTest::addColumn<bool>("reintento");
    QTest::newRow("shown again") << false;
    QTest::newRow("retry") << true;
}

void TestHistorialController::primeraCargaFallidaNoEsFinal() {
    QFETCH(bool, reintento);
    Waiter w;
    DevServer::Fault fault;
    // The two lists fail in different ways, the holders with a refusal and the dishes with a
    // dropped connection.
    fault.status = 404;
    faultEverywhere(w.server, QStringLiteral("/titulares"), fault);
    fault.status = 0;
    fault.drop = true;
    faultEverywhere(w.server, QStringLiteral("/platos"), fault);
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    c->activated();
    // One message for each failed list, which also shows that both loads have ended.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
    QTRY_VERIFY(!c->cargandoTitulares());
    // This flag tells a failed load from a day without holders; the list is empty in both cases.
    QVERIFY(c->errorTitulares());
    QVERIFY(c->titulares().isEmpty());
    QVERIFY(c->platos().isEmpty());
    w.server.clearFaults();
    // Showing the page again and asking for a retry must both load holders and dishes anew.
    if (reintento)
        c->reintentar();
    else
        c->activated();
    QTRY_COMPARE_WITH_TIMEOUT(c->titulares().size(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!c->platos().isEmpty(), 10000);
    // A load that works takes the error back.
    QVERIFY(!c->errorTitulares());
}

void TestHistorialController::mesasTardiasDeOtroTitular() {
    Waiter w;
    auto c = w.controller();
    QCoro::waitFor(c->cargarTitulares());
    c->seleccionarTitular(QStringLiteral("Familia Rojas"));
    DevServer::Fault slow;
    slow.delayMs = 800;
    // Only the first search is slowed; the one made later for the second holder is answered at
    // normal speed.
    slow.times = 1;
    faultEverywhere(w.server, QStringLiteral("/buscar_mesas_por_titular"), slow);
    (void)c->buscarMesas();
    QVERIFY(c->buscandoMesas());
    // Another holder is chosen while the search runs: that holder has no tables searched yet.
    c->seleccionarTitular(QStringLiteral("Laura Gómez"));
    // The old request is still out, but it belongs to the holder just left, so the new one is not
    // shown as searching.
    QVERIFY(!c->buscandoMesas());
    QTRY_VERIFY_WITH_TIMEOUT(!bodiesTo(w.server, QStringLiteral("/buscar_mesas_por_titular")).isEmpty(),
                             5000);
    // Longer than the 800 ms delay, so the late answer has come in by the time of the checks.
    QTest::qWait(1200);
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Laura Gómez")));
    // The answer for the first holder, with Mesa 1 and Terraza 1, must be thrown away and not
    // shown under the second one.
    QVERIFY2(c->mesasTitular().isEmpty(), qPrintable(c->mesasTitular().join(QLatin1Char(','))));
    QVERIFY(!c->buscandoMesas());
    // Her own search still works.
    QCoro::waitFor(c->buscarMesas());
    QCOMPARE(c->mesasTitular(), QStringList{QStringLiteral("Mesa 4")});
}

void TestHistorialController::dosToquesDeMesa() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"));
    // The dishes of the table before the taps, to compare with what is shown after both answers.
    QStringList terraza;
    for (const PedidoTitularLinea &l : c->pedidosActuales())
        terraza << l.plato;
    QVERIFY(!terraza.isEmpty());
    DevServer::Fault slow;
    slow.delayMs = 800;
    // Only the first request is slow, so the answer for Mesa 1 comes in after the one for Terraza
    // 1. Shown in order of arrival, the wrong table would win.
    slow.times = 1;
    faultEverywhere(w.server, QStringLiteral("/pedidos_titular"), slow);
    // Without this, the requests made by enMesa would count towards the two expected below.
    w.server.clearLog();
    (void)c->seleccionarMesa(QStringLiteral("Mesa 1"));
    (void)c->seleccionarMesa(QStringLiteral("Terraza 1"));
    QTRY_VERIFY_WITH_TIMEOUT(bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size() == 2, 5000);
    QTest::qWait(1200);
    QStringList shown;
    for (const PedidoTitularLinea &l : c->pedidosActuales())
        shown << l.plato;
    QCOMPARE(c->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Terraza 1")));
    // The last tap decides, not the last answer.
    QCOMPARE(shown, terraza);
    // The answer that was passed over must not leave the loading state on.
    QVERIFY(!c->cargandoPedidos());
}

void TestHistorialController::recargasSolapadas() {
    Waiter w;
    auto c = w.enMesa(QStringLiteral("Familia Rojas"), QStringLiteral("Terraza 1"), &w.hub);
    // Never a table grid under no holder, at any step.
    QStringList wrong;
    // Looks at the state at each signal and not just at the end, because a wrong combination could
    // appear for a moment and be gone again.
    connect(c.get(), &HistorialController::titularesChanged, c.get(), [&] {
        if (!c->titularSeleccionado() && !c->mesasTitular().isEmpty())
            wrong << c->mesasTitular().join(QLatin1Char(','));
    });
    DevServer::Fault slow;
    slow.delayMs = 1000;
    // Slows one search only, the one of the first reload.
    slow.times = 1;
    faultEverywhere(w.server, QStringLiteral("/buscar_mesas_por_titular"), slow);
    w.server.clearLog();
    w.hub.publish(QJsonObject{{"type", "orders.updated"}});
    // The first reload waits for its table search; a second one starts meanwhile and clears the
    // holder, then waits for its dishes.
    QTRY_VERIFY_WITH_TIMEOUT(!bodiesTo(w.server, QStringLiteral("/buscar_mesas_por_titular")).isEmpty(),
                             5000);
    // At 1500 ms the dishes of the second reload outlast the 1000 ms search of the first. That
    // search is therefore answered while the second reload has no holder selected, the moment this
    // test is about.
    slow.delayMs = 1500;
    faultEverywhere(w.server, QStringLiteral("/platos"), slow);
    w.hub.publish(QJsonObject{{"type", "orders.updated"}});
    // A second request for the holders shows that the second reload has really begun while the
    // first was still waiting.
    QTRY_VERIFY_WITH_TIMEOUT(bodiesTo(w.server, QStringLiteral("/titulares")).size() == 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        bodiesTo(w.server, QStringLiteral("/pedidos_titular")).size() >= 1 && !c->cargandoPedidos(), 10000);
    // Leaves time for signals from either reload that are still to come.
    QTest::qWait(300);
    QCOMPARE(wrong, QStringList());
    // After both reloads the holder, the tables and the selected table are back as they were
    // before the events.
    QCOMPARE(c->titularSeleccionado(), std::optional<QString>(QStringLiteral("Familia Rojas")));
    QCOMPARE(c->mesasTitular(), (QStringList{"Mesa 1", "Terraza 1"}));
    QCOMPARE(c->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Terraza 1")));
    QVERIFY(!c->buscandoMesas());
    QVERIFY(!c->cargandoTitulares());
}

QTEST_MAIN(TestHistorialController)
#include "test_historial_controller.moc"
