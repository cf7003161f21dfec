/*
 * Takes a table's open order to its end: dropping a dish, queuing the printed bill and turning the
 * lines into a sale. The handlers work on pedidos, keyed by table, and a table without lines
 * counts as having no open account. Closing moves the amounts into ventas, which the dashboard
 * routes read, and removes the table's lines; queuing a bill leaves both to the closing step. The
 * bill and the sale use the same subtotal function and the same 1.08 factor, so a change to one
 * has to be made in the other.
 */
#include "devserver/routes.h"

#include <QDateTime>

// The cash desk's paths: removing a dish from a table, closing the account (it becomes a sale) and
// queuing the table's bill for the "caja" printer.
namespace devroutes {

namespace {

QJsonObject okReply(const QString &message) {
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("message"), message}};
}

// Sums price times quantity without service: 2 x 5000 plus 1 x 8000 gives 18000. No lines give 0.
double subtotalDe(const QList<DemoOrderLine> &lines) {
    double sum = 0;
    for (const DemoOrderLine &l : lines)
        sum += l.precio * l.cantidad;
    return sum;
}

// The bill's print payload: the table's lines grouped by dish, with the amounts, the company and
// the payment code the cash desk sent.
QJsonObject payloadTicket(const QString &mesa, const QList<DemoOrderLine> &lines, const QJsonObject &empresa,
                          const QJsonValue &qr) {
    QJsonArray items;
    // QHash has no stable order, so this list remembers when each dish first appeared and the bill
    // prints in that order.
    QStringList orden;
    QHash<QString, QPair<int, double>> porPlato;
    for (const DemoOrderLine &l : lines) {
        // This test must come before the operator[] below, which inserts the key; the other way
        // round, no name would reach `orden`.
        if (!porPlato.contains(l.nombre))
            orden << l.nombre;
        // A new entry starts at 0 and 0.0. Each line adds its own price, so two lines of one dish,
        // 2 x 5000 and 1 x 6000, become cantidad 3 and total 16000, even though the prices differ.
        auto &acc = porPlato[l.nombre];
        acc.first += l.cantidad;
        acc.second += l.precio * l.cantidad;
    }
    for (const QString &nombre : orden)
        items.append(QJsonObject{{QStringLiteral("nombre"), nombre},
                                 {QStringLiteral("cantidad"), porPlato.value(nombre).first},
                                 {QStringLiteral("total"), porPlato.value(nombre).second}});
    // Taken from the lines, not from the grouped items, but both add the same products. A subtotal
    // of 50000 gives servicio 4000 and total 54000.
    const double subtotal = subtotalDe(lines);
    QJsonObject payload{
        {QStringLiteral("tipo"), QStringLiteral("ticket")},
        {QStringLiteral("mesa"), mesa},
        {QStringLiteral("fecha"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("empresa"), empresa},
        {QStringLiteral("items"), items},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("servicio"), subtotal * 0.08},
        {QStringLiteral("total"), subtotal * 1.08}};
    // Anything but an object, including a missing key, leaves "qr" out of the payload altogether
    // instead of adding a null.
    if (qr.isObject())
        payload.insert(QStringLiteral("qr"), qr);
    return payload;
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;

    server.route("POST", QStringLiteral("/eliminar_pedido"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) ||
            !readBody(r, {QStringLiteral("mesa"), QStringLiteral("nombre")}, &body, &reply))
            return reply;
        const QString mesa = body.value(QStringLiteral("mesa")).toString();
        const QString nombre = body.value(QStringLiteral("nombre")).toString();
        auto it = s->data().pedidos.find(mesa);
        // The end() test guards the removeIf call on the iterator. removeIf drops all lines with
        // that name, whatever their quantity, and a count of 0 gets the same 404 as an unknown
        // table.
        if (it == s->data().pedidos.end() ||
            it->removeIf([&](const DemoOrderLine &l) { return l.nombre == nombre; }) == 0)
            return DevServer::Reply::error(404, QStringLiteral("El plato no está en la mesa"));
        // Keeps tables without lines out of the map. `it` is invalid after the erase and must not
        // be used below.
        if (it->isEmpty())
            s->data().pedidos.erase(it);
        s->emitEvent(QStringLiteral("orders.updated"), {{QStringLiteral("mesa"), mesa}});
        return DevServer::Reply::json(okReply(QStringLiteral("Pedido eliminado")));
    });

    server.route("POST", QStringLiteral("/cerrar_cuenta"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) || !readBody(r, {QStringLiteral("mesa")}, &body, &reply))
            return reply;
        const QString mesa = body.value(QStringLiteral("mesa")).toString();
        // value() returns a copy and does not insert an unknown table, so a refused request leaves
        // the map as it was.
        const QList<DemoOrderLine> lines = s->data().pedidos.value(mesa);
        if (lines.isEmpty())
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("ok"), false},
                            {QStringLiteral("error"), QStringLiteral("La mesa no tiene pedidos abiertos")}},
                409);
        DemoData &data = s->data();
        // The new id is one above the greatest in use: ids 3 and 7 give 8, and an empty list gives
        // 1. Counting the entries instead could repeat an id where the numbers have gaps.
        qint64 id = 0;
        for (const QJsonValue &v : std::as_const(data.ventas))
            id = qMax(id, v.toObject().value(QStringLiteral("id")).toInteger());
        // first() relies on the emptiness check above. The customer and waiter of the first line
        // stand for the whole account, even when later lines name others. The dashboard splits
        // fecha at the space and compares it as text, so its year-first, fixed-width form must
        // stay.
        data.ventas.append(QJsonObject{
            {QStringLiteral("id"), id + 1},
            {QStringLiteral("mesa"), mesa},
            {QStringLiteral("titular"), lines.first().titular},
            {QStringLiteral("mesero"), lines.first().mesero},
            {QStringLiteral("total"), subtotalDe(lines) * 1.08},
            {QStringLiteral("fecha"),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        });
        data.pedidos.remove(mesa);
        // The events follow both changes, so a listener that reloads on them finds the table free
        // and the sale listed.
        s->emitEvent(QStringLiteral("orders.updated"), {{QStringLiteral("mesa"), mesa}});
        s->emitEvent(QStringLiteral("sales.updated"), {{QStringLiteral("mesa"), mesa}});
        s->emitEvent(QStringLiteral("tables.updated"), {{QStringLiteral("mesa"), mesa}});
        return DevServer::Reply::json(okReply(QStringLiteral("Cuenta cerrada")));
    });

    server.route("POST", QStringLiteral("/generar_ticket_caja"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) || !readBody(r, {QStringLiteral("mesa")}, &body, &reply))
            return reply;
        const QString mesa = body.value(QStringLiteral("mesa")).toString();
        const QList<DemoOrderLine> lines = s->data().pedidos.value(mesa);
        if (lines.isEmpty())
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("ok"), false},
                            {QStringLiteral("error"), QStringLiteral("La mesa no tiene pedidos abiertos")}},
                409);
        // A missing, non-object or empty empresa falls back to the restaurant data the server
        // holds, so the bill still has a heading.
        QJsonObject empresa = body.value(QStringLiteral("empresa")).toObject();
        if (empresa.isEmpty())
            empresa = s->data().restaurante;
        // The payload holds the amounts as they are now; dishes ordered later do not alter a bill
        // already queued. The returned id goes into both the event and the answer, so the two can
        // be matched.
        const qint64 id = s->data().encolarPrintJob(
            QStringLiteral("caja"), payloadTicket(mesa, lines, empresa, body.value(QStringLiteral("qr"))));
        s->emitEvent(QStringLiteral("print_jobs.updated"),
                     {{QStringLiteral("job_id"), id},
                      {QStringLiteral("destino"), QStringLiteral("caja")},
                      {QStringLiteral("accion"), QStringLiteral("queue")}});
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("job_id"), id}});
    });
});

} // namespace devroutes
