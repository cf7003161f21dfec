/*
 * Serves the closed accounts of a day and lets a client correct or remove one of them. The write
 * routes check the session, split the path into an id and an optional action, and end in the same
 * two helpers whichever HTTP method was used. Those helpers look the sale up by id, change the
 * array in the server's data and then emit "sales.updated", so the event goes out when the data is
 * already in its new state.
 */
#include "devserver/routes.h"

// The sales history's paths: the accounts closed on a day, and their correction and removal. The
// writes answer PUT and DELETE and the same operations as POST to ".../update" and ".../delete",
// for clients behind networks that only let GET and POST through.
namespace devroutes {

namespace {

// The id in "/ventas_cuentas/<id>[/<action>]" and the action ("" for none).
bool parsePath(const QString &path, QString *id, QString *action) {
    // Empty parts are dropped, so "/ventas_cuentas/7/" reads the same as "/ventas_cuentas/7": two
    // parts, id "7", no action. "/ventas_cuentas/7/update" has three.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // On failure the outputs are left untouched; callers must not use them.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    *id = parts.at(1);
    *action = parts.size() == 3 ? parts.at(2) : QString();
    return true;
}

// The sale is looked up before the body is parsed, so an unknown id answers 404 even when the body
// is malformed.
DevServer::Reply actualizar(DevServer &s, const QString &id, const DevServer::Request &r) {
    const qsizetype index = s.data().ventaIndex(id);
    if (index < 0)
        return DevServer::Reply::error(404, QStringLiteral("La venta no existe"));
    bool ok = false;
    const QJsonObject body = r.json(&ok);
    if (!ok)
        return DevServer::Reply::error(400, QStringLiteral("Cuerpo JSON inválido"));
    // toObject() returns a copy, so the edits reach the data only through the replace() below.
    QJsonObject venta = s.data().ventas.at(index).toObject();
    // Only these four keys are taken from the body; others, "id" included, are ignored. A key that
    // is absent keeps its stored value, while one sent as null overwrites it with null.
    for (const auto *key : {"titular", "mesa", "fecha", "subtotal"}) {
        const QString k = QLatin1String(key);
        if (body.contains(k))
            venta.insert(k, body.value(k));
    }
    s.data().ventas.replace(index, venta);
    // The id comes from the stored sale, not from the path, so it keeps its JSON type in the
    // event.
    s.emitEvent(QStringLiteral("sales.updated"), {{QStringLiteral("id"), venta.value(QStringLiteral("id"))}});
    return DevServer::Reply::json(QJsonObject{
        {QStringLiteral("ok"), true}, {QStringLiteral("message"), QStringLiteral("Venta actualizada")}});
}

DevServer::Reply eliminar(DevServer &s, const QString &id) {
    const qsizetype index = s.data().ventaIndex(id);
    if (index < 0)
        return DevServer::Reply::error(404, QStringLiteral("La venta no existe"));
    // Read before the removal: afterwards this index would point at the next sale or past the end.
    const QJsonValue ventaId = s.data().ventas.at(index).toObject().value(QStringLiteral("id"));
    s.data().ventas.removeAt(index);
    // A removal sends the same event name and payload shape as a correction.
    s.emitEvent(QStringLiteral("sales.updated"), {{QStringLiteral("id"), ventaId}});
    return DevServer::Reply::json(QJsonObject{
        {QStringLiteral("ok"), true}, {QStringLiteral("message"), QStringLiteral("Venta eliminada")}});
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/ventas_cuentas"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        // Without "fecha" in the query, ventasDelDia receives an empty string.
        return DevServer::Reply::json(
            s->data().ventasDelDia(r.query.queryItemValue(QStringLiteral("fecha")).trimmed()));
    });

    server.route("PUT", QStringLiteral("/ventas_cuentas/*"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QString id, action;
        if (!requireSession(*s, r, &reply))
            return reply;
        // PUT takes no action: "/ventas_cuentas/7/update" is refused here and accepted only as a
        // POST.
        if (!parsePath(r.path, &id, &action) || !action.isEmpty())
            return DevServer::Reply::error(404, QStringLiteral("Ruta desconocida"));
        return actualizar(*s, id, r);
    });

    server.route("DELETE", QStringLiteral("/ventas_cuentas/*"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QString id, action;
        if (!requireSession(*s, r, &reply))
            return reply;
        if (!parsePath(r.path, &id, &action) || !action.isEmpty())
            return DevServer::Reply::error(404, QStringLiteral("Ruta desconocida"));
        return eliminar(*s, id);
    });

    server.route("POST", QStringLiteral("/ventas_cuentas/*"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        QString id, action;
        if (!requireSession(*s, r, &reply))
            return reply;
        if (!parsePath(r.path, &id, &action))
            return DevServer::Reply::error(404, QStringLiteral("Ruta desconocida"));
        if (action == QLatin1String("update"))
            return actualizar(*s, id, r);
        if (action == QLatin1String("delete"))
            return eliminar(*s, id);
        // Reached by a POST with no action or with one other than the two above.
        return DevServer::Reply::error(404, QStringLiteral("Ruta desconocida"));
    });
});

} // namespace devroutes
