/*
 * Keeps one DevAvisos object per server, holding the notifications and the published version, and
 * serves both to clients. The installer creates and seeds it, and the handlers fetch it again
 * through DevAvisos::of() on each request. The demo controls change this state while the server
 * runs, so the next list or manifest request shows the result. The password change works on the
 * accounts of the demo data instead.
 */
#include "devserver/avisos.h"
#include "devserver/routes.h"

#include <algorithm>

// Administrator notifications, the update manifest and the password change of the account
// service, plus two demo controls to publish a notification or a version while a client runs.
namespace {

DevServer::Reply notFound() {
    return DevServer::Reply::error(404, QStringLiteral("Recurso desconocido"));
}

} // namespace

// Finds the server's own DevAvisos among its direct children, or creates and seeds it on the first
// call. State is thus separate for each DevServer, and tests running several in one process do not
// see each other's notifications.
DevAvisos &DevAvisos::of(DevServer &server) {
    if (auto *existing =
            server.findChild<DevAvisos *>(QStringLiteral("devAvisos"), Qt::FindDirectChildrenOnly))
        return *existing;
    auto *avisos = new DevAvisos(&server);
    // The lookup above searches by this name; without it each call would create and seed another
    // object, and seen marks and published versions would be lost.
    avisos->setObjectName(QStringLiteral("devAvisos"));
    // The examples belong to the first account's restaurant, or to 1 when there are no accounts,
    // so the accounts must be loaded before the first call.
    const int restaurante =
        server.data().accounts.isEmpty() ? 1 : server.data().accounts.first().restauranteId;
    avisos->publicar(restaurante, QStringLiteral("Reserva nueva"),
                     QStringLiteral("Mesa 6 para 4 personas hoy a las 8:00 p. m. (Familia Restrepo)"));
    avisos->publicar(restaurante, QStringLiteral("Inventario bajo"),
                     QStringLiteral("Quedan 2 kg de frijol para la bandeja paisa"));
    // One without a title, which the service sends as null.
    avisos->publicar(restaurante, QString(), QStringLiteral("La caja 2 cerró su turno"));
    return *avisos;
}

// Appends an unseen notification under the next id. List order is therefore publication order,
// which the GET route relies on to list the newest first.
qint64 DevAvisos::publicar(int restauranteId, const QString &title, const QString &message) {
    const qint64 id = nextId++;
    notificaciones.append({id, restauranteId, title, message, false});
    return id;
}

namespace devroutes {

static Registrar registrar([](DevServer &server) {
    DevServer *s = &server;
    // Called for its side effect: the examples are in place before the first request.
    DevAvisos::of(server);

    server.route(
        "GET", QStringLiteral("/online_api.php"), DevServer::Account, [s](const DevServer::Request &r) {
            DevServer::Reply reply;
            if (!requireSession(*s, r, &reply))
                return reply;
            // One path serves several resources, chosen by the query. The session is checked
            // first, so an unknown resource gives 404 only to a signed-in caller.
            if (r.query.queryItemValue(QStringLiteral("resource")) != QLatin1String("admin_notifications"))
                return notFound();
            // A missing or unreadable id becomes 0, and the filter below then looks for restaurant
            // 0.
            const int restaurante = r.query.queryItemValue(QStringLiteral("restaurante_id")).toInt();
            // Only the exact text "1" filters; "true" or a missing value lists seen notifications
            // too.
            const bool unseenOnly = r.query.queryItemValue(QStringLiteral("unseen")) == QLatin1String("1");
            int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            // A missing, unreadable, zero or negative limit falls back to 10.
            if (limit <= 0)
                limit = 10;
            // Newest first, as the service lists them.
            QList<DevAvisos::Notificacion> list = DevAvisos::of(*s).notificaciones;
            // Reverses a copy, so the stored list keeps its order.
            std::reverse(list.begin(), list.end());
            QJsonArray results;
            for (const auto &n : std::as_const(list)) {
                if (n.restauranteId != restaurante || (unseenOnly && n.seen))
                    continue;
                // A text nobody set goes out as null, as the service writes it.
                const auto texto = [](const QString &t) {
                    // isNull() rather than isEmpty(): a title never set goes out as null, while
                    // one set to an empty text stays a text.
                    return t.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
                };
                results.append(QJsonObject{{QStringLiteral("id"), n.id},
                                           {QStringLiteral("title"), texto(n.title)},
                                           {QStringLiteral("message"), texto(n.message)}});
                // Checked after appending, so the limit counts matches and not skipped entries.
                // With the three seeded notifications and limit 2, the third and second are
                // returned.
                if (results.size() >= limit)
                    break;
            }
            return DevServer::Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                      {QStringLiteral("results"), results}});
        });

    server.route(
        "POST", QStringLiteral("/online_api.php"), DevServer::Account, [s](const DevServer::Request &r) {
            DevServer::Reply reply;
            if (!requireSession(*s, r, &reply))
                return reply;
            if (r.query.queryItemValue(QStringLiteral("resource")) !=
                QLatin1String("admin_notifications_seen"))
                return notFound();
            QJsonObject body;
            if (!readBody(r, {QStringLiteral("ids")}, &body, &reply))
                return reply;
            const QJsonArray ids = body.value(QStringLiteral("ids")).toArray();
            DevAvisos &avisos = DevAvisos::of(*s);
            // The raw list is recorded before any matching, so a request whose ids match nothing
            // is kept as well.
            avisos.seenRequests.append(ids);
            for (auto &n : avisos.notificaciones) {
                // Ids are compared as JSON numbers; an id sent as the text "2" marks nothing.
                // Unknown ids are ignored, and repeating a request leaves the marks as they are.
                if (ids.contains(QJsonValue(n.id)))
                    n.seen = true;
            }
            return DevServer::Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                      {QStringLiteral("updated"), ids.size()}});
        });

    // Needs no session. The version is read at each request, so one published through the demo
    // control appears in the next answer.
    server.route("GET", QStringLiteral("/version.json"), DevServer::Account, [s](const DevServer::Request &) {
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("version"), DevAvisos::of(*s).version},
                        {QStringLiteral("notes"), QStringLiteral("Mejoras de impresion")}});
    });

    server.route("POST", QStringLiteral("/cambiar_password.php"), DevServer::Account,
                 [s](const DevServer::Request &r) {
                     DevServer::Reply reply;
                     const DemoAccount *who = requireSession(*s, r, &reply);
                     if (!who)
                         return reply;
                     QJsonObject body;
                     if (!readBody(r, {QStringLiteral("password_actual"), QStringLiteral("password_nueva")},
                                   &body, &reply))
                         return reply;
                     // requireSession() returns a const account, so the writable entry is found
                     // again by id. The loop variable is a reference; with a copy the new password
                     // would be lost.
                     for (DemoAccount &a : s->data().accounts) {
                         if (a.id != who->id)
                             continue;
                         // A wrong current password answers 400 with a status and message body and
                         // leaves the stored one unchanged. It is not a 401, which on this route
                         // means the session was refused.
                         if (a.password != body.value(QStringLiteral("password_actual")).toString())
                             return DevServer::Reply::json(
                                 QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                             {QStringLiteral("message"),
                                              QStringLiteral("La contraseña actual no es correcta")}},
                                 400);
                         a.password = body.value(QStringLiteral("password_nueva")).toString();
                         return DevServer::Reply::json(QJsonObject{
                             {QStringLiteral("status"), QStringLiteral("ok")},
                             {QStringLiteral("message"), QStringLiteral("Contraseña actualizada")}});
                     }
                     // Reached only when no account in the list has the id of the session's
                     // account.
                     return DevServer::Reply::error(401, QStringLiteral("Sesión inválida o expirada"));
                 });

    // Demo controls: a notification (announced as a reservation, which makes the shell fetch) and a
    // newly published version.
    server.route(
        "POST", QStringLiteral("/demo/publicar_aviso"), DevServer::Account, [s](const DevServer::Request &r) {
            // The two demo controls ask for no session, so a plain POST with a JSON body can drive
            // them while a client runs.
            QJsonObject body;
            DevServer::Reply reply;
            if (!readBody(r, {QStringLiteral("title"), QStringLiteral("message")}, &body, &reply))
                return reply;
            // Tests for the key rather than the value, so an explicit restaurant is used as sent
            // and only a missing one falls back to the first account's, or to 1.
            const int restaurante =
                body.contains(QStringLiteral("restaurante_id"))
                    ? body.value(QStringLiteral("restaurante_id")).toInt()
                    : (s->data().accounts.isEmpty() ? 1 : s->data().accounts.first().restauranteId);
            // A title or message that is not a JSON string becomes a null QString, which the list
            // route then sends as null.
            const qint64 id =
                DevAvisos::of(*s).publicar(restaurante, body.value(QStringLiteral("title")).toString(),
                                           body.value(QStringLiteral("message")).toString());
            // Emitted after the notification is stored: a client that fetches as soon as the event
            // arrives must already find it in the list.
            s->emitEvent(QStringLiteral("reservation.created"));
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("id"), id}});
        });

    server.route(
        "POST", QStringLiteral("/demo/publicar_version"), DevServer::Account,
        [s](const DevServer::Request &r) {
            QJsonObject body;
            DevServer::Reply reply;
            if (!readBody(r, {QStringLiteral("version")}, &body, &reply))
                return reply;
            // Replaces the version as sent, without a check of its form or a comparison with the
            // previous one.
            DevAvisos::of(*s).version = body.value(QStringLiteral("version")).toString();
            return DevServer::Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
        });
});

} // namespace devroutes
