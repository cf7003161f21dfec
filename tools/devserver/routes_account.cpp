/*
 * Answers sign-in, session check and restaurant data with the same handlers on the account and the
 * local server. Sign-in looks the user up in the demo data and mints a token through
 * createSession(). The session check takes that token from the request body, while the restaurant
 * data expects it as a bearer header. Both services work on one DevServer object, so they share
 * its accounts and sessions.
 */
#include "devserver/routes.h"

// The account paths. The local server answers the three that keep a restaurant working offline.
namespace devroutes {

namespace {
QJsonObject sessionReply(const DemoAccount &a, const QString &token) {
    QJsonObject o{{QStringLiteral("status"), QStringLiteral("ok")},
                  {QStringLiteral("usuario_id"), a.id},
                  {QStringLiteral("rol_id"), a.rolId},
                  {QStringLiteral("restaurante_id"), a.restauranteId},
                  {QStringLiteral("nombre"), a.nombre},
                  {QStringLiteral("username"), a.username}};
    // An empty token leaves the key out: sign-in passes the new token, the session check passes {}
    // because the client already holds its own.
    if (!token.isEmpty())
        o.insert(QStringLiteral("session_token"), token);
    return o;
}
} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Account | DevServer::Local);
    // The handlers run after this installer has returned, so they capture the pointer by value.
    DevServer *s = &server;

    server.route("POST", QStringLiteral("/initses.php"), both, [s](const DevServer::Request &r) {
        QJsonObject body;
        DevServer::Reply reply;
        if (!readBody(r, {QStringLiteral("username"), QStringLiteral("password")}, &body, &reply))
            return reply;
        // Only the name is trimmed: " ana " looks up "ana", while spaces in a password count.
        const QString user = body.value(QStringLiteral("username")).toString().trimmed();
        const QString pass = body.value(QStringLiteral("password")).toString();
        const DemoAccount *a = s->data().account(user);
        // An unknown user and a wrong password both answer HTTP 200; the client tells them apart
        // by `status`.
        if (!a)
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("no_existe")},
                            {QStringLiteral("message"), QStringLiteral("El usuario no existe")}});
        if (a->password != pass)
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                            {QStringLiteral("message"), QStringLiteral("Contraseña incorrecta")}});
        return DevServer::Reply::json(sessionReply(*a, s->createSession(a->id)));
    });

    server.route("POST", QStringLiteral("/verificar_sesion.php"), both, [s](const DevServer::Request &r) {
        QJsonObject body;
        DevServer::Reply reply;
        if (!readBody(r, {QStringLiteral("session_token")}, &body, &reply))
            return reply;
        const DemoAccount *a = s->accountForToken(body.value(QStringLiteral("session_token")).toString());
        // A token without an account also answers HTTP 200, unlike the 401 with which
        // requireSession() refuses the route below.
        if (!a)
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("expirada")},
                            {QStringLiteral("message"), QStringLiteral("La sesión expiró")}});
        return DevServer::Reply::json(sessionReply(*a, {}));
    });

    server.route("GET", QStringLiteral("/restaurante_info.php"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(s->data().restaurante);
    });
});

} // namespace devroutes
