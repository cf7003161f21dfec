// The order-taking controller against the development server on loopback: caches, loads and their
// messages, the cart, the order body as it travels, the request id across failures and restarts,
// and the debounced reloads on realtime events.

#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shell/event_hub.h"
#include "common/settings_store.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

using pedidos::detail::cuerpoPedido;

using support::texts;

using support::bodiesTo;
using support::faultEverywhere;
using support::requestIdOf;
using support::requestsTo;

// The waiter signed in, with the access layer's limits as a station runs them.
struct Waiter : support::PageFixture {
    Waiter() : PageFixture(QStringLiteral("mesero"), support::NoShared, support::DefaultRetries) {}

    // The waiter's controller; `userId` another waiter's of the same station.
    std::unique_ptr<PedidosController> controller(EventHub *events = nullptr, int userId = 3) const {
        // The default id 3 comes back in the expectations: request ids start with "3-" and the
        // outbox is stored under clave(3). Without an EventHub the controller gets no realtime
        // events.
        return std::make_unique<PedidosController>(contextFor(userId, events));
    }
    // A controller whose dishes and tables are loaded from the server.
    std::unique_ptr<PedidosController> loaded(EventHub *events = nullptr) const {
        // The wait ends as soon as both lists hold something, and cached entries count too. A test
        // that fills the caches therefore uses controller() and waits for the server's numbers
        // itself.
        auto c = controller(events);
        c->activated();
        // Callers check what they rely on; a load that never came fails there.
        (void)QTest::qWaitFor([&] { return !c->platos().isEmpty() && !c->mesas().isEmpty(); }, 10000);
        return c;
    }
};

} // namespace

// QtTest pairs each *_data slot with the slot of the same name and runs it once per row. The first
// group checks the pure helpers, the others drive a controller built anew in each function.
class TestPedidosController : public QObject {
    Q_OBJECT
private slots:
    void precioJson_data();
    void precioJson();
    void cuerpoExacto();
    void requestIdForma();
    void shortBody_data();
    void shortBody();
    void safeMap();

    void carrito();
    void validacion_data();
    void validacion();
    void filtro_data();
    void filtro();

    void cargaConCacheYServidor();
    void cacheDanada();
    void precioComoTextoYMesasComoNombres();
    void erroresDeCarga_data();
    void erroresDeCarga();

    void envioExitoso();
    void reenvioMismoRequestId();
    void envioSinConexion();
    void pedidoPendienteTrasReinicio_data();
    void pedidoPendienteTrasReinicio();
    void descartarPendiente();

    void realtimeDebounce();
};

// The expected texts keep a decimal part on whole prices and never use an exponent, even for a
// million. QJsonDocument would write 8000.0 as 8000, so the helper returns the digits itself.
void TestPedidosController::precioJson_data() {
    QTest::addColumn<double>("precio");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("whole") << 8000.0 << QByteArray("8000.0");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    QTest::newRow("fraction") << 9500.5 << QByteArray("9500.5");
    QTest::newRow("million") << 1000000.0 << QByteArray("1000000.0");
    QTest::newRow("cents") << 1234.25 << QByteArray("1234.25");
}

void TestPedidosController::precioJson() {
    QFETCH(double, precio);
    QFETCH(QByteArray, text);
    QCOMPARE(pedidos::detail::precioJson(precio), text);
}

// Compares the body byte for byte, so key order, spacing and number format are all fixed here.
// Holder and comment lose their outer blanks and line breaks, while inner blanks and accents stay;
// quotes inside a dish name are escaped.
void TestPedidosController::cuerpoExacto() {
    const QList<LineaCarrito> carrito{{QStringLiteral("Bandeja paisa"), 32000, 2},
                                      {QStringLiteral("Jugo de \"lulo\""), 7000.5, 1}};
    QCOMPARE(cuerpoPedido(QStringLiteral("3-1700000000000000-5"), QStringLiteral("  Familia Pérez "),
                          QStringLiteral("Mesa 4"), QStringLiteral(" sin cebolla\n"), carrito),
             QByteArray(
                 "{\"request_id\":\"3-1700000000000000-5\",\"titular\":\"Familia Pérez\",\"mesa\":\"Mesa 4\","
                 "\"comentario\":\"sin cebolla\",\"items\":[{\"nombre\":\"Bandeja paisa\",\"precio\":32000.0,"
                 "\"cantidad\":2},{\"nombre\":\"Jugo de \\\"lulo\\\"\",\"precio\":7000.5,\"cantidad\":1}]}"));
    // A missing comment still travels as an empty string and an empty cart as an empty list; no
    // key is left out.
    QCOMPARE(cuerpoPedido(QStringLiteral("r"), QStringLiteral("Ana"), QStringLiteral("Barra"), {}, {}),
             QByteArray("{\"request_id\":\"r\",\"titular\":\"Ana\",\"mesa\":\"Barra\",\"comentario\":\"\","
                        "\"items\":[]}"));
}

void TestPedidosController::requestIdForma() {
    // The last part joins the two draws as (first << 1) ^ second: for 2 and 1 that is 4 ^ 1 = 5.
    // Passing time and draws in makes the result repeatable.
    QCOMPARE(pedidos::detail::generarRequestId(7, 1700000000000000, 2, 1),
             QStringLiteral("7-1700000000000000-5"));
    // The largest draws give the largest n, still a positive 31-bit number.
    QCOMPARE(pedidos::detail::generarRequestId(7, 1, 0x3ffffffe, 0x3ffffffe),
             QStringLiteral("7-1-%1").arg((0x3ffffffeu << 1) ^ 0x3ffffffeu));
    // The middle part counts microseconds since the epoch. The bound is the current millisecond
    // times 1000, so an id made within the same millisecond still lies at or above it; the upper
    // bound leaves a slow machine one minute.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QString id = pedidos::detail::generarRequestId(42);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^42-(\\d+)-(\\d+)$")).match(id);
    QVERIFY2(m.hasMatch(), qPrintable(id));
    QVERIFY(m.captured(1).toLongLong() >= before);
    QVERIFY(m.captured(1).toLongLong() < before + 60'000'000);
    QVERIFY(m.captured(2).toLongLong() <= 2147483647);
    // Two ids of one user made back to back must differ, since the id is what tells one order from
    // another.
    QVERIFY(pedidos::detail::generarRequestId(42) != id);
}

// Blanks are collapsed before the length is measured. The long page has 400 bytes, which collapse
// to 349 characters, of which 180 remain plus three dots. A text of exactly 180 gets no dots, and
// a body of blanks alone reads the same as an empty one.
void TestPedidosController::shortBody_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QByteArray html = "<html>\n  <body>\t";
    while (html.size() < 400)
        html += "error   interno ";
    const QString collapsed = QString::fromLatin1(html).simplified();
    QTest::newRow("html 400") << html << collapsed.left(180) + QStringLiteral("...");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("sin respuesta");
    QTest::newRow("blanks") << QByteArray(" \n\t ") << QStringLiteral("sin respuesta");
    QTest::newRow("short") << QByteArray("  Mesa\n\nno   existe ") << QStringLiteral("Mesa no existe");
    QTest::newRow("exactly 180") << QByteArray(180, 'a') << QString(180, QLatin1Char('a'));
}

void TestPedidosController::shortBody() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(pedidos::detail::shortBody(body), expected);
}

// Whatever is not a JSON object gives an empty map: a list, HTML or nothing at all. A caller can
// look up a key such as "message" without checking the body first.
void TestPedidosController::safeMap() {
    QCOMPARE(pedidos::detail::safeMap("{\"message\":\"ok\"}").value("message").toString(),
             QStringLiteral("ok"));
    QVERIFY(pedidos::detail::safeMap("[1,2]").isEmpty());
    QVERIFY(pedidos::detail::safeMap("<html>").isEmpty());
    QVERIFY(pedidos::detail::safeMap("").isEmpty());
}

// Lines are keyed by the dish name alone. Adding a known name raises its quantity, and removing
// takes one unit at a time until the line disappears with the last one.
void TestPedidosController::carrito() {
    Waiter w;
    auto c = w.controller();
    QSignalSpy changed(c.get(), &PedidosController::carritoChanged);
    for (int i = 0; i < 3; ++i)
        c->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
    QCOMPARE(c->carrito().size(), 1);
    QCOMPARE(c->carrito().first().cantidad, 3);
    // A second menu entry of the same name joins the first line at the first price.
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 9000);
    QCOMPARE(c->carrito().size(), 2);
    QCOMPARE(c->carrito().at(1).precio, 8000.0);
    QCOMPARE(c->cantidadEnCarrito(QStringLiteral("Arepa de choclo")), 2);
    // 3 x 32000 + 2 x 8000 = 112000; the later price of 9000 has no part in it.
    QCOMPARE(c->calcularTotal(), 3 * 32000.0 + 2 * 8000.0);

    c->quitarDelCarrito(QStringLiteral("Bandeja paisa"));
    QCOMPARE(c->carrito().first().cantidad, 2);
    c->quitarDelCarrito(QStringLiteral("Arepa de choclo"));
    c->quitarDelCarrito(QStringLiteral("Arepa de choclo"));
    QCOMPARE(c->carrito().size(), 1);
    QCOMPARE(c->cantidadEnCarrito(QStringLiteral("Arepa de choclo")), 0);
    c->quitarDelCarrito(QStringLiteral("No existe"));
    QCOMPARE(c->carrito().size(), 1);
    QCOMPARE(c->calcularTotal(), 64000.0);
    // Five additions and four removals: the removal of "No existe" signals a change too, although
    // it leaves the cart as it was.
    QCOMPARE(changed.size(), 9);
    // Takes the two units that are left, so the total has to come down to exactly zero with no
    // line remaining.
    c->quitarDelCarrito(QStringLiteral("Bandeja paisa"));
    c->quitarDelCarrito(QStringLiteral("Bandeja paisa"));
    QCOMPARE(c->calcularTotal(), 0.0);
}

// The rows fix the order of the checks: holder, then table, then cart. "nothing" fails all three
// and still reports just the holder; "no table" has an empty cart as well and reports just the
// table. A holder of blanks counts as missing.
void TestPedidosController::validacion_data() {
    QTest::addColumn<QString>("titular");
    QTest::addColumn<QString>("mesa");
    QTest::addColumn<bool>("conPlatos");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QString() << QString() << false << QStringLiteral("Ingresa titular");
    QTest::newRow("blank holder") << QStringLiteral("   ") << QStringLiteral("Mesa 1") << true
                                  << QStringLiteral("Ingresa titular");
    QTest::newRow("no table") << QStringLiteral("Ana") << QString() << false
                              << QStringLiteral("Selecciona una mesa");
    QTest::newRow("empty cart") << QStringLiteral("Ana") << QStringLiteral("Mesa 1") << false
                                << QStringLiteral("Agrega al menos un plato");
}

void TestPedidosController::validacion() {
    QFETCH(QString, titular);
    QFETCH(QString, mesa);
    QFETCH(bool, conPlatos);
    QFETCH(QString, message);
    Waiter w;
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    c->setTitular(titular);
    c->seleccionarMesa(mesa, mesa);
    if (conPlatos)
        c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // enviarPedido() is a coroutine; waitFor() runs it to its end, so the checks below see its
    // final state even though it stops at the validation.
    QCoro::waitFor(c->enviarPedido());
    QCOMPARE(texts(messages), QStringList{message});
    QCOMPARE(messages.first().at(2).toInt(), 4000);
    QVERIFY(!c->enviando());
    // A refused order leaves no trace: nothing reaches the server and nothing enters the outbox,
    // where it would be sent later by itself.
    QCOMPARE(requestsTo(w.server, QStringLiteral("/realizar_pedido")), 0);
    QVERIFY(!c->hayPedidosPorEnviar());
}

// The filter looks for the text anywhere in the name, ignoring case but not blanks. "lulo " finds
// nothing because no name goes on after "lulo", while "de " sits inside two names and " paisa"
// inside one.
void TestPedidosController::filtro_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Bandeja paisa", "ajiaco santafereño", "Arepa de choclo", "Jugo de lulo"};
    QTest::newRow("capitals") << QStringLiteral("AJIACO") << QStringList{"ajiaco santafereño"};
    QTest::newRow("empty") << QString() << all;
    QTest::newRow("trailing blank") << QStringLiteral("lulo ") << QStringList();
    QTest::newRow("inner") << QStringLiteral("de ") << QStringList{"Arepa de choclo", "Jugo de lulo"};
    QTest::newRow("untrimmed lead") << QStringLiteral(" paisa") << QStringList{"Bandeja paisa"};
}

void TestPedidosController::filtro() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Waiter w;
    QJsonArray platos;
    for (const char *n : {"Bandeja paisa", "ajiaco santafereño", "Arepa de choclo", "Jugo de lulo"})
        platos.append(QJsonObject{{"nombre", QString::fromUtf8(n)}, {"precio", 1000}});
    w.server.data().platos = platos;
    auto c = w.loaded();
    // Empties the shown list first, as no dish contains an "x". The row with the empty text then
    // proves that a filter is lifted, not just that none was ever set.
    c->filtrarPlatos(QStringLiteral("x"));
    c->filtrarPlatos(text);
    QStringList names;
    for (const api::Plato &p : c->platosMostrados())
        names << p.nombre;
    QCOMPARE(names, shown);
}

// The caches are written before the controller exists, as if an earlier run had left them, with
// names the server does not have. That tells apart at every step which source is on screen.
void TestPedidosController::cargaConCacheYServidor() {
    Waiter w;
    SettingsStore::instance().setStringList(QStringLiteral("cache_mesas"), {"Vieja 1", "Vieja 2"});
    SettingsStore::instance().setString(QStringLiteral("cache_platos_json"),
                                        QStringLiteral("[{\"nombre\":\"Guardado\",\"precio\":5000}]"));
    // The server is slow: the caches are on screen before it answers.
    faultEverywhere(w.server, QStringLiteral("/mesas"), support::delayed(400));
    faultEverywhere(w.server, QStringLiteral("/platos"), support::delayed(400));
    auto c = w.controller();
    c->activated();
    // Compared without waiting: the caches must be shown by the time activated() returns, before
    // the event loop runs again.
    QCOMPARE(c->mesas().size(), 2);
    QCOMPARE(c->mesas().first().id, QStringLiteral("Vieja 1"));
    QCOMPARE(c->platosMostrados().size(), 1);
    QCOMPARE(c->platosMostrados().first().nombre, QStringLiteral("Guardado"));
    // The server's list replaces the cached one instead of joining it: 15 tables, not 2 + 15 = 17.
    QTRY_COMPARE_WITH_TIMEOUT(c->mesas().size(), 15, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(c->platos().size(), 16, 10000);
    QCOMPARE(c->platosMostrados().size(), 16);
    // A successful load also rewrites both caches, so the next start shows the server's lists and
    // no longer the old entries.
    QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("cache_mesas")).first(),
             QStringLiteral("Mesa 1"));
    QVERIFY(SettingsStore::instance()
                .getString(QStringLiteral("cache_platos_json"))
                .contains(QStringLiteral("Bandeja paisa")));
}

// The cached JSON is cut off in the middle and both services are down, so neither source can give
// a dish. The damaged cache must end in an empty list without a message of its own: the single one
// reported is about the failed load.
void TestPedidosController::cacheDanada() {
    Waiter w;
    SettingsStore::instance().setString(QStringLiteral("cache_platos_json"), QStringLiteral("[{\"nombre\":"));
    w.server.setDown(DevServer::Business, true);
    w.server.setDown(DevServer::Local, true);
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    QCoro::waitFor(c->cargarPlatos());
    QVERIFY(c->platos().isEmpty());
    QCOMPARE(messages.size(), 1);
    // Only the start is compared, because the rest depends on how the connection failed.
    QVERIFY2(texts(messages).first().startsWith(QStringLiteral("Error cargando platos: ")),
             qPrintable(texts(messages).first()));
}

// Prices may arrive as text: "8500.5" is read as a number, while "gratis" and a missing price both
// become 0.0 and the dish stays in the list. A table is a bare name, used as id and as name alike,
// and is cached in that form.
void TestPedidosController::precioComoTextoYMesasComoNombres() {
    Waiter w;
    w.server.data().platos =
        QJsonArray{QJsonObject{{"nombre", "Arepa"}, {"precio", "8500.5"}},
                   QJsonObject{{"nombre", "Tinto"}, {"precio", "gratis"}}, QJsonObject{{"nombre", "Agua"}}};
    w.server.data().mesas = QStringList{"Mesa 4", "Barra"};
    auto c = w.loaded();
    QCOMPARE(c->platos().at(0).precio, 8500.5);
    QCOMPARE(c->platos().at(1).precio, 0.0);
    QCOMPARE(c->platos().at(2).precio, 0.0);
    QCOMPARE(c->mesas().size(), 2);
    QCOMPARE(c->mesas().at(1).id, QStringLiteral("Barra"));
    QCOMPARE(c->mesas().at(1).nombre, QStringLiteral("Barra"));
    QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("cache_mesas")),
             (QStringList{"Mesa 4", "Barra"}));
}

// An error status is reported with its number and the shortened body, where line breaks and
// repeated blanks shrink to one blank. An answer of 200 that cannot be used names the reason
// without a number, and tells valid JSON of the wrong shape from text that is no JSON.
void TestPedidosController::erroresDeCarga_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("mesas 500") << "/mesas" << 500 << QByteArray("<h1>Error</h1>\n\n  interno")
                               << QStringLiteral("Error cargando mesas 500: <h1>Error</h1> interno");
    QTest::newRow("platos 404 empty")
        << "/platos" << 404 << QByteArray() << QStringLiteral("Error cargando platos 404: sin respuesta");
    QTest::newRow("mesas not a list") << "/mesas" << 200 << QByteArray("{\"mesas\":[]}")
                                      << QStringLiteral("Error cargando mesas: respuesta no es una lista");
    QTest::newRow("platos not json") << "/platos" << 200 << QByteArray("<html>")
                                     << QStringLiteral("Error cargando platos: respuesta no es JSON");
}

void TestPedidosController::erroresDeCarga() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    Waiter w;
    faultEverywhere(w.server, path, support::answering(status, body));
    // Gives the list something to keep; without this entry first() at the end would have no
    // element to return.
    SettingsStore::instance().setStringList(QStringLiteral("cache_mesas"), {"Mesa 9"});
    auto c = w.controller();
    support::MessageSpy messages(c.get());
    // Calls the one load directly instead of activated(), so the other list's load cannot add a
    // message and the comparison can ask for exactly one.
    QCoro::waitFor(path == QLatin1String("/mesas") ? c->cargarMesas() : c->cargarPlatos());
    QCOMPARE(texts(messages), QStringList{message});
    // A failed load keeps what was shown.
    if (path == QLatin1String("/mesas"))
        QCOMPARE(c->mesas().first().nombre, QStringLiteral("Mesa 9"));
}

// Follows an accepted order from cart to server and back: the body as sent, the units and print
// job it leaves on the server, and what the controller keeps. The table is one the server knows,
// and the same dish is added twice to show that it travels as one line of two.
void TestPedidosController::envioExitoso() {
    Waiter w;
    auto c = w.loaded();
    support::MessageSpy messages(c.get());
    QSignalSpy sending(c.get(), &PedidosController::enviandoChanged);
    c->setTitular(QStringLiteral(" Familia Pérez "));
    c->seleccionarMesa(QStringLiteral("Mesa 4"), QStringLiteral("Mesa 4"));
    c->setComentario(QStringLiteral("sin cebolla"));
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
    c->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
    c->agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
    const qsizetype jobs = w.server.data().printJobs.size();
    QCoro::waitFor(c->enviarPedido());

    QCOMPARE(texts(messages), QStringList{QStringLiteral("Pedido registrado")});
    // One change when the sending starts and one when it ends; a missing second change would leave
    // the page busy.
    QCOMPARE(sending.size(), 2);
    QVERIFY(!c->enviando());
    const QList<QByteArray> bodies = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QCOMPARE(bodies.size(), 1);
    const QByteArray expectedTail =
        "\",\"titular\":\"Familia Pérez\",\"mesa\":\"Mesa 4\",\"comentario\":\"sin cebolla\",\"items\":["
        "{\"nombre\":\"Arepa de choclo\",\"precio\":8000.0,\"cantidad\":2},"
        "{\"nombre\":\"Jugo de lulo\",\"precio\":7000.0,\"cantidad\":1}]}";
    // The id holds the current time and random draws, so only its start, the waiter's id, can be
    // compared. The rest of the body is fixed and is checked from the end.
    QVERIFY2(bodies.first().startsWith("{\"request_id\":\"3-"), bodies.first().constData());
    QVERIFY2(bodies.first().endsWith(expectedTail), bodies.first().constData());
    QCOMPARE(w.server.requests(DevServer::Business, QStringLiteral("/realizar_pedido"))
                 .first()
                 .header("Content-Type"),
             QByteArray("application/json"));

    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Arepa de choclo")), 2);
    QCOMPARE(w.server.data().printJobs.size(), jobs + 1);
    // Holder and table stay for the next order; cart, comment and id go.
    QCOMPARE(c->titular(), QStringLiteral(" Familia Pérez "));
    QCOMPARE(c->mesaSeleccionadaNombre(), QStringLiteral("Mesa 4"));
    QVERIFY(c->carrito().isEmpty());
    QVERIFY(c->comentario().isEmpty());
    QVERIFY(!c->requestIdPendiente());
    QVERIFY(!c->hayPedidosPorEnviar());
}

// One cart keeps one request id for as long as it is unchanged, however often it is sent. The test
// presses send twice against a refusal, then changes the cart and sends it to a server that
// accepts.
void TestPedidosController::reenvioMismoRequestId() {
    Waiter w;
    auto c = w.loaded();
    support::MessageSpy messages(c.get());
    c->setTitular(QStringLiteral("Ana"));
    c->seleccionarMesa(QStringLiteral("Mesa 2"), QStringLiteral("Mesa 2"));
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);

    // A definite no from the server: the order stays in the cart under its id.
    faultEverywhere(w.server, QStringLiteral("/realizar_pedido"),
                    support::answering(409, "{\"error\":\"Mesa cerrada\"}"));
    // A refusal with a JSON body gives two messages: first the server's own "error" text, then the
    // status with the body.
    QCoro::waitFor(c->enviarPedido());
    QCOMPARE(texts(messages),
             (QStringList{QStringLiteral("Mesa cerrada"), QStringLiteral("No se pudo guardar el pedido 409: "
                                                                         "{\"error\":\"Mesa cerrada\"}")}));
    QVERIFY(c->requestIdPendiente());
    QCOMPARE(c->carrito().size(), 1);
    // An order the server has answered with 409 does not go to the outbox; it waits in the cart
    // for the waiter to change it or send it again.
    QVERIFY(!c->hayPedidosPorEnviar());

    // One press may reach the server more than once, so the test counts what the first press left
    // and asks only for more after the second.
    const qsizetype firstAttempt = bodiesTo(w.server, QStringLiteral("/realizar_pedido")).size();
    QCoro::waitFor(c->enviarPedido());
    // Every try of both presses carries the first press's id.
    const QList<QByteArray> sameCart = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QVERIFY(sameCart.size() > firstAttempt);
    for (const QByteArray &body : sameCart)
        QCOMPARE(requestIdOf(body), requestIdOf(sameCart.first()));

    // A cart change in between gives a new id.
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    w.server.clearFaults();
    QCoro::waitFor(c->enviarPedido());
    const QList<QByteArray> all = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    // With the faults gone the first try is accepted, so this press adds exactly one body.
    QCOMPARE(all.size(), sameCart.size() + 1);
    QVERIFY(requestIdOf(all.last()) != requestIdOf(all.first()));
    // Both units come from the last order, one "Tinto" from the start plus one added later; the
    // refused tries booked nothing.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 2"), QStringLiteral("Tinto")), 2);
}

// The counterpart of a refusal: no server could be asked, so the outcome is open and the order
// moves from the cart to the outbox. The lists are loaded while the server still runs, and it goes
// down afterwards.
void TestPedidosController::envioSinConexion() {
    Waiter w;
    auto c = w.loaded();
    w.server.setDown(DevServer::Business, true);
    w.server.setDown(DevServer::Local, true);
    support::MessageSpy messages(c.get());
    c->setTitular(QStringLiteral("Ana"));
    c->seleccionarMesa(QStringLiteral("Mesa 2"), QStringLiteral("Mesa 2"));
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    c->setComentario(QStringLiteral("sin azúcar"));
    QCoro::waitFor(c->enviarPedido());
    QCOMPARE(
        texts(messages),
        (QStringList{QStringLiteral("No se pudo conectar con nube ni servidor local. Revisa modo LAN/Zelto."),
                     QStringLiteral("Pedido guardado para enviar: Mesa 2")}));
    QVERIFY(!c->enviando());
    // The order is the outbox's now; the next one starts clean, for the same holder and table.
    QVERIFY(c->carrito().isEmpty());
    QVERIFY(c->comentario().isEmpty());
    QVERIFY(!c->requestIdPendiente());
    QCOMPARE(c->titular(), QStringLiteral("Ana"));
    QCOMPARE(c->mesaSeleccionadaNombre(), QStringLiteral("Mesa 2"));
    const QList<api::PedidoPorEnviar> pendientes = c->porEnviar()->pedidos();
    // The stored entry carries the whole order with its table, comment and lines. It also keeps
    // the last error text but is not marked as rejected, since no server turned it down.
    QCOMPARE(pendientes.size(), 1);
    QCOMPARE(pendientes.first().mesa, QStringLiteral("Mesa 2"));
    QCOMPARE(pendientes.first().comentario, QStringLiteral("sin azúcar"));
    QCOMPARE(pendientes.first().carrito.size(), 1);
    QVERIFY(!pendientes.first().ultimoError.isEmpty());
    QVERIFY(!pendientes.first().rechazado);
}

void TestPedidosController::pedidoPendienteTrasReinicio_data() {
    TestEnv::lostAnswerRows();
}

// Destroys the controller while an order is on its way, then starts a second one over the same
// settings. In one case the server had booked the order before the answer was lost, in the other
// it had not; the end result must be the same.
void TestPedidosController::pedidoPendienteTrasReinicio() {
    QFETCH(bool, storedBeforeKill);
    Waiter w;
    // Taken before the order, so that the final count shows one job for it however many times it
    // was sent.
    const qsizetype jobs = w.server.data().printJobs.size();
    {
        auto first = w.loaded();
        first->setTitular(QStringLiteral("Laura"));
        first->seleccionarMesa(QStringLiteral("Mesa 4"), QStringLiteral("Mesa 4"));
        first->setComentario(QStringLiteral("para llevar"));
        first->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
        first->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
        first->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
        faultEverywhere(w.server, QStringLiteral("/realizar_pedido"), TestEnv::lostAnswer(storedBeforeKill));
        (void)first->enviarPedido();
        // The send above is not awaited. Once the server has logged the request, the block ends
        // and the controller is destroyed with the answer still outstanding.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(w.server, QStringLiteral("/realizar_pedido")) >= 1, 10000);
        // The station stops here, the answer never seen.
    }
    // Cleared before the second controller exists, because that one sends by itself and would
    // otherwise lose its answer again.
    w.server.clearFaults();
    // Confirms which case is running: two units are booked already if the server had stored the
    // order, none if it had not.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Bandeja paisa")),
             storedBeforeKill ? 2 : 0);
    const QString firstId = requestIdOf(bodiesTo(w.server, QStringLiteral("/realizar_pedido")).first());

    // At the next start it waits in the waiter's outbox, and goes by itself under its first id.
    auto second = w.controller();
    // Read right after construction, without activated() or a wait: the entry was saved before the
    // answer came and is restored together with the controller.
    const QList<api::PedidoPorEnviar> pendientes = second->porEnviar()->pedidos();
    QCOMPARE(pendientes.size(), 1);
    QCOMPARE(pendientes.first().requestId, firstId);
    QCOMPARE(pendientes.first().titular, QStringLiteral("Laura"));
    QCOMPARE(pendientes.first().comentario, QStringLiteral("para llevar"));
    // The waiting order belongs to the outbox alone. If it also came back into the cart, the
    // waiter could send it a second time under a new id.
    QVERIFY(second->carrito().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!second->hayPedidosPorEnviar(), 10000);
    const QList<QByteArray> bodies = bodiesTo(w.server, QStringLiteral("/realizar_pedido"));
    QCOMPARE(requestIdOf(bodies.last()), firstId);
    // The repeated id is what lets the server recognise an order it already has. Booked twice,
    // "Bandeja paisa" would stand at four and a second job would be printed.
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Bandeja paisa")), 2);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Mesa 4"), QStringLiteral("Tinto")), 1);
    QCOMPARE(w.server.data().printJobs.size(), jobs + 1);
    // An outbox that has become empty removes its key from the settings instead of leaving an
    // empty list behind.
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
}

// Fills the outbox by sending with both services down, discards the entry and brings the services
// back. What matters is that nothing is sent afterwards, even once the connection works again.
void TestPedidosController::descartarPendiente() {
    Waiter w;
    auto c = w.loaded();
    c->setTitular(QStringLiteral("Ana"));
    c->seleccionarMesa(QStringLiteral("Barra"), QStringLiteral("Barra"));
    c->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    w.server.setDown(DevServer::Business, true);
    w.server.setDown(DevServer::Local, true);
    QCoro::waitFor(c->enviarPedido());
    QCOMPARE(c->porEnviar()->cantidad(), 1);
    const QString id = c->porEnviar()->pedidos().first().requestId;
    // Another user's discard of an unknown id changes nothing; the owner's removes it for good.
    c->descartarPorEnviar(QStringLiteral("3-1-1"));
    QCOMPARE(c->porEnviar()->cantidad(), 1);
    // Created after the call with the unknown id, so it counts the signal of the real removal
    // alone.
    QSignalSpy changed(c.get(), &PedidosController::porEnviarChanged);
    c->descartarPorEnviar(id);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!c->hayPedidosPorEnviar());
    // The discard reaches the settings too; an entry left there would be restored and sent at the
    // next start.
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
    w.server.setDown(DevServer::Business, false);
    w.server.setDown(DevServer::Local, false);
    // A load that succeeds, followed by a short wait, gives an outbox that still held the order
    // the occasion to send it. The count of zero covers the whole test.
    QCoro::waitFor(c->cargarPlatos());
    QTest::qWait(300);
    QCOMPARE(requestsTo(w.server, QStringLiteral("/realizar_pedido")), 0);
    QCOMPARE(w.server.data().unidades(QStringLiteral("Barra"), QStringLiteral("Tinto")), 0);
}

// Several events in quick succession must end in one reload per list, however many of them concern
// it. The requests seen by the server are counted, not the controller's signals.
void TestPedidosController::realtimeDebounce() {
    Waiter w;
    // The access layer may also ask the local server in the background; the business service sees
    // exactly one request per load.
    const auto reloads = [&w](const QString &path) {
        return int(w.server.requests(DevServer::Business, path).size());
    };
    auto c = w.loaded(&w.hub);
    // The first load has to be in the log before the log is cleared; a late request of it would be
    // taken for a reload.
    QTRY_COMPARE(reloads(QStringLiteral("/mesas")), 1);
    w.server.clearLog();

    w.hub.publish(QJsonObject{{"type", "orders.updated"}});
    w.hub.publish(QJsonObject{{"type", "print_jobs.updated"}});
    QElapsedTimer gap;
    qint64 longestGap = 0;
    for (int i = 0; i < 3; ++i) {
        // Measures the time from the previous event to this one, so the first round has nothing to
        // measure. The longest gap decides below whether the events were close enough to count as
        // a burst.
        if (i > 0)
            longestGap = qMax(longestGap, gap.elapsed());
        // Publishes menu, tables, menu, roughly at 0, 100 and 200 ms. The dishes are named twice
        // and may still be requested just once.
        w.hub.publish(QJsonObject{{"type", i == 1 ? "tables.updated" : "menu.updated"}});
        gap.start();
        QTest::qWait(100);
    }
    // A loaded machine may stretch a 100 ms wait past the debounce; the burst is then no burst.
    if (longestGap >= 300)
        QSKIP("the events were not 100 ms apart on this machine");
    QTRY_COMPARE_WITH_TIMEOUT(reloads(QStringLiteral("/platos")), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(reloads(QStringLiteral("/mesas")), 1, 5000);
    // The waiting checks above stop at the first request. This pause gives a surplus second one
    // time to show up before the counts are compared again.
    QTest::qWait(500);
    QCOMPARE(reloads(QStringLiteral("/platos")), 1);
    QCOMPARE(reloads(QStringLiteral("/mesas")), 1);

    // After dispose no event reloads anything.
    c->dispose();
    w.hub.publish(QJsonObject{{"type", "menu.updated"}});
    // The hub is still alive and so is the object held by `c`; only dispose() keeps the event from
    // it. The wait leaves room for a delayed reload to reach the log before the last count.
    QTest::qWait(500);
    QCOMPARE(reloads(QStringLiteral("/platos")), 1);
}

QTEST_MAIN(TestPedidosController)
#include "test_pedidos_controller.moc"
