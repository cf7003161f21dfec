/*
 * Keeps one set of Siigo credentials in memory and answers three methods on the same path, all
 * open to administrators only. GET reads the settings, PUT replaces them, and POST carries a query
 * for Siigo that siigoAnswer answers from fixed data. The handlers share a single SiigoState, so a
 * PUT takes effect on the next GET or POST. The "action" query parameter must fit the method:
 * "config" for GET and PUT, "request" for POST.
 */
#include "devserver/routes.h"

#include <memory>

// The Siigo link of the account service: it keeps the restaurant's Siigo credentials (the access
// key is stored but never answered back) and forwards read requests to Siigo, here answered by a
// small stand-in: products, customers and invoice types, a 404 for other paths, and a 401 from
// Siigo when the stored key is "clave-invalida".
namespace devroutes {

namespace {

// The initial values describe a link that already works, so a fresh server answers queries without
// a PUT first. There is one state per server, not one per restaurant.
struct SiigoState {
    bool configured = true;
    bool activo = true;
    QString username = QStringLiteral("contabilidad@dorvaluneta.example");
    QString partnerId = QStringLiteral("Orvane");
    QString baseUrl = QStringLiteral("https://api.siigo.com");
    QString accessKey = QStringLiteral("demo-siigo-key");
};

// Carries the text under "error", next to a "status" that is also "error", and sets the HTTP
// status.
DevServer::Reply failure(int status, const QString &error) {
    return DevServer::Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("error"), error}},
        status);
}

// Returns null with `reply` filled in both failing cases: by requireSession when there is no
// session, or with a 403 here when the role is not 1. Callers must return that reply and do
// nothing more.
const DemoAccount *requireAdmin(DevServer &server, const DevServer::Request &r, DevServer::Reply *reply) {
    const DemoAccount *a = requireSession(server, r, reply);
    if (a && a->rolId != 1) {
        *reply = failure(403, QStringLiteral("Solo un administrador configura Siigo"));
        return nullptr;
    }
    return a;
}

QString action(const DevServer::Request &r) {
    return r.query.queryItemValue(QStringLiteral("action"));
}

// What Siigo answers to a GET of `path`.
QJsonObject siigoAnswer(const SiigoState &st, const QString &path) {
    // Tested before the path, so a bad key gives 401 even for a path that does not exist. To play
    // this case, PUT "clave-invalida" as access_key and then send any query.
    if (st.accessKey == QLatin1String("clave-invalida"))
        return {{QStringLiteral("status_code"), 401},
                {QStringLiteral("error"), QStringLiteral("Siigo rechazo las credenciales")}};
    QJsonArray results;
    // Prefix matching lets a path with a query string or a further segment through:
    // "/v1/products?page=2" gives the same five products, with the message "5 resultados".
    if (path.startsWith(QLatin1String("/v1/products"))) {
        for (const char *name :
             {"Bandeja paisa", "Ajiaco santafereño", "Arepa de choclo", "Jugo de lulo", "Tinto"})
            results.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)}});
    } else if (path.startsWith(QLatin1String("/v1/customers"))) {
        results.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Consumidor final")},
                                   {QStringLiteral("identification"), QStringLiteral("222222222222")}});
    } else if (path.startsWith(QLatin1String("/v1/document-types"))) {
        results.append(QJsonObject{{QStringLiteral("code"), QStringLiteral("FV-1")},
                                   {QStringLiteral("name"), QStringLiteral("Factura electrónica de venta")}});
    } else {
        return {{QStringLiteral("status_code"), 404},
                {QStringLiteral("error"), QStringLiteral("Recurso no encontrado en Siigo")}};
    }
    // Siigo's own status travels as "status_code" inside the body, here and in the two failures
    // above. The client has to look there, not only at the status of the HTTP answer.
    return {{QStringLiteral("status_code"), 200},
            {QStringLiteral("message"), QStringLiteral("%1 resultados").arg(results.size())},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("results"), results}}}};
}

} // namespace

static Registrar registrar([](DevServer &server) {
    DevServer *s = &server;
    // Held by shared_ptr because the handlers outlive this function; each copy they capture points
    // to the same state.
    auto state = std::make_shared<SiigoState>();

    server.route(
        "GET", QStringLiteral("/siigo.php"), DevServer::Account, [s, state](const DevServer::Request &r) {
            DevServer::Reply reply;
            if (!requireAdmin(*s, r, &reply))
                return reply;
            if (action(r) != QLatin1String("config"))
                return failure(400, QStringLiteral("Accion no valida"));
            return DevServer::Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                      {QStringLiteral("configured"), state->configured},
                                                      {QStringLiteral("activo"), state->activo},
                                                      {QStringLiteral("username"), state->username},
                                                      {QStringLiteral("partner_id"), state->partnerId},
                                                      {QStringLiteral("base_url"), state->baseUrl}});
        });

    server.route(
        "PUT", QStringLiteral("/siigo.php"), DevServer::Account, [s, state](const DevServer::Request &r) {
            DevServer::Reply reply;
            QJsonObject body;
            // The order of the || matters: the body is read only for an administrator, and
            // whichever check fails first has filled `reply`.
            if (!requireAdmin(*s, r, &reply) ||
                !readBody(r, {QStringLiteral("username"), QStringLiteral("access_key")}, &body, &reply))
                return reply;
            if (action(r) != QLatin1String("config"))
                return failure(400, QStringLiteral("Accion no valida"));
            const QString username = body.value(QStringLiteral("username")).toString().trimmed();
            const QString key = body.value(QStringLiteral("access_key")).toString().trimmed();
            // All refusals come before the first assignment, so a rejected PUT leaves the stored
            // settings whole.
            if (username.isEmpty())
                return failure(400, QStringLiteral("El usuario API de Siigo es obligatorio"));
            // An empty key keeps the stored one; there must be one to keep.
            if (key.isEmpty() && (!state->configured || state->accessKey.isEmpty()))
                return failure(400, QStringLiteral("Falta la access key de Siigo"));
            state->configured = true;
            // A missing "activo", or one that is not a boolean, counts as true; only an explicit
            // false switches the link off.
            state->activo = body.value(QStringLiteral("activo")).toBool(true);
            state->username = username;
            const QString partner = body.value(QStringLiteral("partner_id")).toString().trimmed();
            // An empty partner falls back to the default, whereas base_url below is stored as
            // sent, and becomes empty when it is missing.
            state->partnerId = partner.isEmpty() ? QStringLiteral("Orvane") : partner;
            state->baseUrl = body.value(QStringLiteral("base_url")).toString();
            // A client never gets the key back, so it sends an empty one when the user changes
            // only other fields. Copying that over would lose the stored key.
            if (!key.isEmpty())
                state->accessKey = key;
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                            {QStringLiteral("message"), QStringLiteral("Configuracion guardada")}});
        });

    server.route(
        "POST", QStringLiteral("/siigo.php"), DevServer::Account, [s, state](const DevServer::Request &r) {
            DevServer::Reply reply;
            QJsonObject body;
            if (!requireAdmin(*s, r, &reply) ||
                !readBody(r, {QStringLiteral("method"), QStringLiteral("path")}, &body, &reply))
                return reply;
            if (action(r) != QLatin1String("request"))
                return failure(400, QStringLiteral("Accion no valida"));
            // The comparison is exact: "get" in lower case is refused like any other method.
            if (body.value(QStringLiteral("method")).toString() != QLatin1String("GET"))
                return failure(400, QStringLiteral("Solo se permiten consultas GET"));
            if (!state->configured)
                return failure(409, QStringLiteral("Siigo no esta configurado"));
            // Switching the link off blocks queries only; GET and PUT of the settings still work,
            // so it can be switched on again.
            if (!state->activo)
                return failure(409, QStringLiteral("La integracion con Siigo esta inactiva"));
            return DevServer::Reply::json(siigoAnswer(*state, body.value(QStringLiteral("path")).toString()));
        });
});

} // namespace devroutes
