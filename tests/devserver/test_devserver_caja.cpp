/*
 * Drives the development server through real HTTP requests and then reads its in-memory data
 * directly, so a test checks both the answer and what the request changed. A test starts its own
 * server from a TestEnv, opens a session, posts JSON through one blocking helper and compares
 * status, body, stored orders, sales or print jobs. Sessions are created straight on the server,
 * without a sign-in request. The events the server recorded are checked last, by type, because
 * other screens learn of a change through them.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's cash-desk paths: removing a dish, closing an account and queuing the
// bill for "caja", as the cash register relies on them.
namespace {

// Status stays 0 when no HTTP answer came, so a timeout or refused connection shows up as a failed
// status comparison rather than a crash. A body that is not a JSON object leaves json empty.
struct Answer {
    int status = 0;
    QJsonObject json;
};

// Sends one authorized POST and blocks until it ends. The manager lives just for this call and
// owns the reply, so status and body are copied into the Answer before returning; nothing may keep
// the reply itself.
Answer post(DevServer &server, const QString &token, const QString &path, const QJsonObject &body) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(DevServer::Business, path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Aborts a stalled transfer after 3 seconds. The abort also finishes the reply, which is what
    // lets the wait below end.
    req.setTransferTimeout(3000);
    QNetworkReply *reply = nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Waiting runs an event loop, so network events are still handled while the caller sees a
    // plain synchronous call. A reply that has already finished skips the loop.
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// Lists the types in the order the server holds its events. An event without a type gives an empty
// string, so the list stays as long as the event list.
QStringList eventTypes(const DevServer &server) {
    QStringList out;
    for (const QJsonValue &e : server.events())
        out << e.toObject().value(QStringLiteral("type")).toString();
    return out;
}

} // namespace

class TestDevServerCaja : public QObject {
    Q_OBJECT
private slots:
    void eliminarPedidoRemovesEveryLineOfTheDish();
    void cerrarCuentaTurnsTheOrderIntoASale();
    void cerrarCuentaWithoutOrdersIsRefused();
    void generarTicketQueuesTheBillForCaja();
};

void TestDevServerCaja::eliminarPedidoRemovesEveryLineOfTheDish() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(2);
    // The same dish sits on two lines, 1 unit for Ana and 2 for Luis, with another dish between
    // them. Removing just the first match would leave 2 units, and removing by position could hit
    // the Tinto.
    server.data().pedidos[QStringLiteral("Mesa 9")] = {
        {QStringLiteral("Arepa de choclo"), 8000, 1, QStringLiteral("Ana"), {}},
        {QStringLiteral("Tinto"), 3000, 2, QStringLiteral("Ana"), {}},
        {QStringLiteral("Arepa de choclo"), 8000, 2, QStringLiteral("Luis"), {}}};
    const QJsonObject body{{QStringLiteral("mesa"), QStringLiteral("Mesa 9")},
                           {QStringLiteral("nombre"), QStringLiteral("Arepa de choclo")}};
    const Answer a = post(server, token, QStringLiteral("/eliminar_pedido"), body);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value(QStringLiteral("message")).toString(), QStringLiteral("Pedido eliminado"));
    // The units are summed over the table's lines: 1 + 2 = 3 before the request, 0 after it. The
    // Tinto must keep its 2, which shows that the rest of the order is untouched.
    QCOMPARE(server.data().unidades(QStringLiteral("Mesa 9"), QStringLiteral("Arepa de choclo")), 0);
    QCOMPARE(server.data().unidades(QStringLiteral("Mesa 9"), QStringLiteral("Tinto")), 2);
    QVERIFY(eventTypes(server).contains(QStringLiteral("orders.updated")));

    // The identical request now finds no such dish. The table still has an order, so the 404 is
    // about the dish and not about an empty table.
    const Answer again = post(server, token, QStringLiteral("/eliminar_pedido"), body);
    QCOMPARE(again.status, 404);
    QCOMPARE(again.json.value(QStringLiteral("error")).toString(),
             QStringLiteral("El plato no está en la mesa"));
}

void TestDevServerCaja::cerrarCuentaTurnsTheOrderIntoASale() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(2);
    // The demo already holds sales, so the count is taken before the request and compared as a
    // difference of one.
    const qsizetype ventas = server.data().ventas.size();
    // Mesa 1 of the demo: 2 bandejas (64000) and 2 limonadas (19000).
    const Answer a = post(server, token, QStringLiteral("/cerrar_cuenta"),
                          {{QStringLiteral("mesa"), QStringLiteral("Mesa 1")}});
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(a.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cuenta cerrada"));
    // The table's key has to be gone altogether; an empty list left under it would fail here.
    QVERIFY(!server.data().pedidos.contains(QStringLiteral("Mesa 1")));
    QCOMPARE(server.data().ventas.size(), ventas + 1);
    // The new sale is appended, so it is the last element. A server that put new sales first would
    // need this lookup changed.
    const QJsonObject venta = server.data().ventas.last().toObject();
    QCOMPARE(venta.value(QStringLiteral("mesa")).toString(), QStringLiteral("Mesa 1"));
    // 64000 + 19000 = 83000, and 8 % on top is 6640, which gives 89640.
    QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 89640.0);
    // Closing touches two things, the open orders and the sales, so both kinds of event are
    // expected from one request.
    const QStringList types = eventTypes(server);
    QVERIFY(types.contains(QStringLiteral("orders.updated")));
    QVERIFY(types.contains(QStringLiteral("sales.updated")));
}

void TestDevServerCaja::cerrarCuentaWithoutOrdersIsRefused() {
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = post(server, server.createSession(2), QStringLiteral("/cerrar_cuenta"),
                          {{QStringLiteral("mesa"), QStringLiteral("Mesa 12")}});
    QCOMPARE(a.status, 409);
    // Compared as a JSON value, since toBool() would also give false for a missing field. Here the
    // field has to be present and false.
    QCOMPARE(a.json.value(QStringLiteral("ok")), QJsonValue(false));
    QCOMPARE(a.json.value(QStringLiteral("error")).toString(),
             QStringLiteral("La mesa no tiene pedidos abiertos"));
}

void TestDevServerCaja::generarTicketQueuesTheBillForCaja() {
    TestEnv env;
    DevServer &server = env.startServer();
    // Empties the queue first, so the single job found later must come from this request and not
    // from the demo data.
    server.data().printJobs = QJsonArray();
    // The two spaces inside the name are part of the check: the object is compared whole further
    // down, so trimming or collapsing spaces on the way to the print job would fail the test.
    const QJsonObject empresa{{QStringLiteral("nombre"), QStringLiteral("La Fonda  Paisa")},
                              {QStringLiteral("correo"), QStringLiteral("caja@fonda.example")},
                              {QStringLiteral("sitio_web"), QStringLiteral("fonda.example")},
                              {QStringLiteral("telefono"), QStringLiteral("604 555 0199")}};
    const Answer a =
        post(server, server.createSession(2), QStringLiteral("/generar_ticket_caja"),
             {{QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
              {QStringLiteral("qr"), QJsonObject{{QStringLiteral("data"), QStringLiteral("PAGO-123")}}},
              {QStringLiteral("empresa"), empresa}});
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value(QStringLiteral("ok")), QJsonValue(true));
    // Read from the server's data instead of over HTTP, so this test does not depend on the
    // print-job paths.
    const QJsonArray queued = server.data().listarPrintJobs(QStringLiteral("caja"), {});
    QCOMPARE(queued.size(), 1);
    const QJsonObject payload = queued.first().toObject().value(QStringLiteral("payload")).toObject();
    QCOMPARE(payload.value(QStringLiteral("tipo")).toString(), QStringLiteral("ticket"));
    QCOMPARE(payload.value(QStringLiteral("mesa")).toString(), QStringLiteral("Mesa 4"));
    QCOMPARE(payload.value(QStringLiteral("empresa")).toObject(), empresa);
    QCOMPARE(payload.value(QStringLiteral("qr")).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("PAGO-123"));
    QCOMPARE(payload.value(QStringLiteral("items")).toArray().size(), 2);
    // The demo order of Mesa 4 adds up to 35000; 8 % service is 2800, and together they make
    // 37800. Changing that demo order means changing these three figures and the item count.
    QCOMPARE(payload.value(QStringLiteral("subtotal")).toDouble(), 35000.0);
    QCOMPARE(payload.value(QStringLiteral("servicio")).toDouble(), 2800.0);
    QCOMPARE(payload.value(QStringLiteral("total")).toDouble(), 37800.0);
    QVERIFY(eventTypes(server).contains(QStringLiteral("print_jobs.updated")));
}

QTEST_GUILESS_MAIN(TestDevServerCaja)
#include "test_devserver_caja.moc"
