/*
 * Answers a signed-in station's requests for tables, dishes and open orders. The static Registrar
 * puts one installer on a shared list during static initialization, and installAll later runs it
 * to add the routes. Each handler calls requireSession first and, for a POST, readBody next;
 * whichever fails has already filled `reply`, which the handler returns as it stands. Orders are
 * read and changed through s->data(), the same state the cash desk and dashboard routes use, and
 * events go out after a change has succeeded.
 */
#include "devserver/routes.h"

// Business paths, served by the business service and the local server alike.
namespace devroutes {

namespace {

QJsonObject okReply(const QString &message) {
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("message"), message}};
}

// The items of an order request; false (with a 400 in `reply`) when one is unusable.
bool readItems(const QJsonValue &value, QList<DemoData::OrderItem> *items, DevServer::Reply *reply) {
    // A missing key or another JSON type ends here too, since isArray() is false for both. An
    // empty list is refused because an order needs at least one dish.
    if (!value.isArray() || value.toArray().isEmpty()) {
        *reply = DevServer::Reply::error(400, QStringLiteral("El pedido no tiene platos"));
        return false;
    }
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        DemoData::OrderItem item;
        // Trimming comes before the check below, so a name of blanks counts as empty.
        item.nombre = o.value(QStringLiteral("nombre")).toString().trimmed();
        item.precio = o.value(QStringLiteral("precio")).toDouble();
        // toInt() gives 0 for text and for numbers that are not whole, so a cantidad of "2" or 2.5
        // is refused below, just like 0 or -1.
        item.cantidad = o.value(QStringLiteral("cantidad")).toInt();
        if (item.nombre.isEmpty() || item.cantidad <= 0) {
            *reply = DevServer::Reply::error(400, QStringLiteral("Plato inválido en el pedido"));
            return false;
        }
        *items << item;
    }
    return true;
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/mesas"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(QJsonArray::fromStringList(s->data().mesas));
    });

    server.route("GET", QStringLiteral("/platos"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(s->data().platos);
    });

    server.route("POST", QStringLiteral("/realizar_pedido"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        const DemoAccount *account = requireSession(*s, r, &reply);
        QJsonObject body;
        // The order of the two tests matters: without a session the body is not parsed, and the
        // answer is 401 rather than 400. The account is kept because its nombre is stored with the
        // order.
        if (!account ||
            !readBody(r, {QStringLiteral("request_id"), QStringLiteral("mesa"), QStringLiteral("items")},
                      &body, &reply))
            return reply;
        const QString mesa = body.value(QStringLiteral("mesa")).toString();
        // readBody proves just that the key exists. A mesa that is not text becomes an empty
        // string here and has to match a known table like any other.
        if (!s->data().mesas.contains(mesa))
            return DevServer::Reply::error(404, QStringLiteral("La mesa no existe"));
        QList<DemoData::OrderItem> items;
        if (!readItems(body.value(QStringLiteral("items")), &items, &reply))
            return reply;
        bool duplicate = false;
        // titular and comentario are not among the required fields; left out, they arrive as empty
        // text. request_id goes along so that a repeated request can be told from a new one
        // through `duplicate`.
        s->data().tomarPedido(body.value(QStringLiteral("request_id")).toString(), mesa,
                              body.value(QStringLiteral("titular")).toString().trimmed(),
                              body.value(QStringLiteral("comentario")).toString().trimmed(), items,
                              account->nombre, &duplicate);
        // A repeat still gets ok = true, so a client that resends after a lost answer sees
        // success, but no events follow and listeners are not told twice.
        if (duplicate)
            return DevServer::Reply::json(okReply(QStringLiteral("Pedido ya registrado")));
        s->emitEvent(QStringLiteral("orders.updated"), {{QStringLiteral("mesa"), mesa}});
        s->emitEvent(QStringLiteral("print_jobs.updated"),
                     {{QStringLiteral("destino"), QStringLiteral("cocina")},
                      {QStringLiteral("accion"), QStringLiteral("queue")}});
        return DevServer::Reply::json(okReply(QStringLiteral("Pedido registrado")));
    });

    server.route("POST", QStringLiteral("/disminuir_pedido"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) ||
            !readBody(r, {QStringLiteral("mesa"), QStringLiteral("nombre")}, &body, &reply))
            return reply;
        const QString mesa = body.value(QStringLiteral("mesa")).toString();
        // False means there was nothing to decrease; the 404 leaves before the event, so listeners
        // do not reload for nothing.
        if (!s->data().disminuirPedido(mesa, body.value(QStringLiteral("nombre")).toString()))
            return DevServer::Reply::error(404, QStringLiteral("El plato no está en la mesa"));
        s->emitEvent(QStringLiteral("orders.updated"), {{QStringLiteral("mesa"), mesa}});
        return DevServer::Reply::json(okReply(QStringLiteral("Pedido actualizado")));
    });

    server.route("POST", QStringLiteral("/pedidos_mesa"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) || !readBody(r, {QStringLiteral("mesa")}, &body, &reply))
            return reply;
        return DevServer::Reply::json(s->data().pedidosMesa(body.value(QStringLiteral("mesa")).toString()));
    });
});

} // namespace devroutes
