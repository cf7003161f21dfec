/*
 * Registers three routes that answer from the open orders in the server's data, a map from table
 * to order lines. A handler asks for the session first, then reads the body if its route takes
 * one, and passes the data to a helper that scans the map again on each request. Nothing is cached
 * or changed here, so an answer reflects the orders as they stand when the request arrives.
 */
#include "devserver/routes.h"

// Open accounts by holder: who has orders open, on which tables, and what each holder ordered there.
namespace devroutes {

namespace {

// Holders with at least one open order line, in the order they first appear (tables by name).
QStringList titularesActivos(const DemoData &data) {
    QStringList out;
    for (auto it = data.pedidos.cbegin(); it != data.pedidos.cend(); ++it)
        for (const DemoOrderLine &line : it.value())
            if (!line.titular.isEmpty() && !out.contains(line.titular))
                out << line.titular;
    return out;
}

// The holder is compared exactly, letter case included. A table with several lines of the same
// holder is listed once, and a holder with no lines gives an empty list.
QStringList mesasDe(const DemoData &data, const QString &titular) {
    QStringList out;
    for (auto it = data.pedidos.cbegin(); it != data.pedidos.cend(); ++it)
        for (const DemoOrderLine &line : it.value())
            if (line.titular == titular && !out.contains(it.key()))
                out << it.key();
    return out;
}

// The holder's lines at the table, one per dish (quantities and amounts added up).
QJsonArray pedidosDe(const DemoData &data, const QString &titular, const QString &mesa) {
    // QMap iterates by sorted key, so this list is what keeps the dishes in the order they were
    // first ordered.
    QStringList orden;
    QMap<QString, QPair<int, double>> porPlato;
    // An unknown table yields an empty list here, and so an empty array in the answer.
    for (const DemoOrderLine &line : data.pedidos.value(mesa)) {
        if (line.titular != titular)
            continue;
        // This test must come before the sums below, because operator[] inserts the missing dish.
        if (!porPlato.contains(line.nombre))
            orden << line.nombre;
        // A new entry starts at 0 and 0.0. Lines of 2 and 1 of a dish at 7000 end as cantidad 3
        // and total_precio 21000.
        porPlato[line.nombre].first += line.cantidad;
        porPlato[line.nombre].second += line.precio * line.cantidad;
    }
    QJsonArray out;
    for (const QString &plato : orden)
        out.append(QJsonObject{{QStringLiteral("plato"), plato},
                               {QStringLiteral("cantidad"), porPlato[plato].first},
                               {QStringLiteral("total_precio"), porPlato[plato].second}});
    return out;
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    // The handlers copy this pointer and run after this function has returned, so the server must
    // outlive its routes.
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/titulares"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(QJsonObject{
            {QStringLiteral("titulares"), QJsonArray::fromStringList(titularesActivos(s->data()))}});
    });

    server.route("POST", QStringLiteral("/buscar_mesas_por_titular"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        // The body is read only once the session has passed; whichever check fails, its reply is
        // what goes back.
        if (!requireSession(*s, r, &reply) || !readBody(r, {QStringLiteral("titular")}, &body, &reply))
            return reply;
        const QStringList mesas = mesasDe(s->data(), body.value(QStringLiteral("titular")).toString());
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("mesas"), QJsonArray::fromStringList(mesas)}});
    });

    server.route("POST", QStringLiteral("/pedidos_titular"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QJsonObject body;
        if (!requireSession(*s, r, &reply) ||
            !readBody(r, {QStringLiteral("titular"), QStringLiteral("mesa")}, &body, &reply))
            return reply;
        // This route answers with a bare array, while the other two wrap theirs in an object.
        return DevServer::Reply::json(pedidosDe(s->data(), body.value(QStringLiteral("titular")).toString(),
                                                body.value(QStringLiteral("mesa")).toString()));
    });
});

} // namespace devroutes
