/*
 * Lets an administrator list, create, change and delete the staff accounts of the own restaurant.
 * Each handler starts with requireAdmin, whose account supplies the restaurant that limits what
 * can be seen or touched. Create and update share readStaff for the field rules and usernameTaken
 * for duplicates, and they write to the server's accounts only after both have passed. Update and
 * delete find their target through staffIndex, which passes over administrators.
 */
#include "devserver/routes.h"

#include <QRegularExpression>
#include <cmath>

// The staff accounts an administrator keeps on the account service: cashiers, waiters and
// kitchen (roles 2 to 4) of the administrator's restaurant. A created account signs in at once.
namespace devroutes {

namespace {

constexpr int kUsuarioMaximo = 50;

// Ids and roles arrive as numbers or as decimal texts.
qint64 readId(const QJsonValue &v) {
    if (v.isDouble())
        return std::isfinite(v.toDouble()) ? qint64(std::trunc(v.toDouble())) : 0;
    return v.toString().trimmed().toLongLong();
}

// Leaves the password out. "estado" is a constant, since deleting an account removes it instead of
// marking it.
QJsonObject staffEntry(const DemoAccount &a) {
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("nombre"), a.nombre},
            {QStringLiteral("documento_identidad"), a.documento},
            {QStringLiteral("username"), a.username},
            {QStringLiteral("rol_id"), a.rolId},
            {QStringLiteral("estado"), QStringLiteral("activo")}};
}

// Puts the text under "message", unlike the Siigo routes, which use "error".
DevServer::Reply refusal(int status, const QString &message) {
    return DevServer::Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                              {QStringLiteral("message"), message}},
                                  status);
}

// The administrator behind the request, or null with `reply` filled (401 or 403).
const DemoAccount *requireAdmin(DevServer &server, const DevServer::Request &r, DevServer::Reply *reply) {
    const DemoAccount *a = requireSession(server, r, reply);
    if (a && a->rolId != 1) {
        *reply = refusal(403, QStringLiteral("Solo un administrador gestiona el personal"));
        return nullptr;
    }
    return a;
}

// Accepts ASCII 0 to 9 only; QChar::isDigit would also let digits of other scripts pass. Signs,
// dots and spaces inside fail too.
bool digits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The account fields of a create or update body, checked as the real service does; the refusal
// otherwise. `passwordRequired` false accepts a body without "password".
bool readStaff(const QJsonObject &body, bool passwordRequired, DemoAccount *out, bool *hasPassword,
               DevServer::Reply *reply) {
    // A document kept from older records is taken back as it is; a new one must be digits.
    const QString guardado = out->documento;
    // `out` is filled before the checks, so after a false return it holds a mix of old and new
    // values. Callers must pass a copy and drop it on failure.
    out->nombre = body.value(QStringLiteral("nombre")).toString().trimmed();
    out->documento = body.value(QStringLiteral("documento_identidad")).toString().trimmed();
    out->username = body.value(QStringLiteral("username")).toString().trimmed();
    out->rolId = int(readId(body.value(QStringLiteral("rol_id"))));
    const QJsonValue password = body.value(QStringLiteral("password"));
    *hasPassword = password.isString() && !password.toString().trimmed().isEmpty();
    // Without a usable password `out` keeps the one it came with, which is how an update leaves
    // the old password in place. A password of spaces only counts as absent; any other is stored
    // untrimmed.
    if (*hasPassword)
        out->password = password.toString();
    if (out->nombre.isEmpty() || out->documento.isEmpty() || out->username.isEmpty() ||
        (passwordRequired && !*hasPassword)) {
        *reply = refusal(400, QStringLiteral("Faltan datos del mesero"));
        return false;
    }
    if (!digits(out->documento) && (guardado.isEmpty() || out->documento != guardado)) {
        *reply = refusal(400, QStringLiteral("El documento debe ser numérico"));
        return false;
    }
    // Outer spaces are already trimmed, so the pattern finds only those inside, as in "ana maria".
    if (out->username.size() > kUsuarioMaximo ||
        out->username.contains(QRegularExpression(QStringLiteral("\\s")))) {
        *reply = refusal(400, QStringLiteral("Usuario no válido: una palabra de máximo 50 caracteres"));
        return false;
    }
    // Keeps role 1 out, so these routes can neither create an administrator nor promote an account
    // to one.
    if (out->rolId < 2 || out->rolId > 4) {
        *reply = refusal(400, QStringLiteral("Rol no válido"));
        return false;
    }
    return true;
}

// Index of the staff account `id` of `restaurante` in the accounts, or -1.
qsizetype staffIndex(const DemoData &d, qint64 id, int restaurante) {
    for (qsizetype i = 0; i < d.accounts.size(); ++i) {
        const DemoAccount &a = d.accounts.at(i);
        if (a.id == id && a.restauranteId == restaurante && a.rolId != 1)
            return i;
    }
    return -1;
}

// Looks through the accounts of all restaurants, ignoring case, so "Ana" clashes with "ana"
// anywhere. `exceptId` lets an account keep its own name on an update.
bool usernameTaken(const DemoData &d, const QString &username, int exceptId) {
    for (const DemoAccount &a : d.accounts)
        if (a.id != exceptId && a.username.compare(username, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

static Registrar registrar([](DevServer &server) {
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/meseros.php"), DevServer::Account, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        const DemoAccount *admin = requireAdmin(*s, r, &reply);
        if (!admin)
            return reply;
        QJsonArray list;
        // Administrators are left out of the list, matching staffIndex: what is listed here is
        // what can be changed or deleted.
        for (const DemoAccount &a : s->data().accounts)
            if (a.restauranteId == admin->restauranteId && a.rolId != 1)
                list.append(staffEntry(a));
        return DevServer::Reply::json(list);
    });

    server.route("POST", QStringLiteral("/registrar_mesero.php"), DevServer::Account,
                 [s](const DevServer::Request &r) {
                     DevServer::Reply reply;
                     const DemoAccount *admin = requireAdmin(*s, r, &reply);
                     QJsonObject body;
                     // No field names are given to readBody; missing fields are judged by
                     // readStaff, with its own message.
                     if (!admin || !readBody(r, {}, &body, &reply))
                         return reply;
                     DemoAccount a;
                     bool hasPassword = false;
                     if (!readStaff(body, true, &a, &hasPassword, &reply))
                         return reply;
                     // There is no account to except yet; 0 stands for none, and the ids given out
                     // below start at 1.
                     if (usernameTaken(s->data(), a.username, 0))
                         return refusal(409, QStringLiteral("El usuario %1 ya existe").arg(a.username));
                     // Takes the highest id of all restaurants plus one: with 1, 2 and 7 in use,
                     // the new account gets 8.
                     int id = 0;
                     for (const DemoAccount &other : s->data().accounts)
                         id = std::max(id, other.id);
                     a.id = id + 1;
                     // The restaurant comes from the administrator, never from the body. `admin`
                     // is last used before the append, which may move the elements of the list.
                     a.restauranteId = admin->restauranteId;
                     s->data().accounts.append(a);
                     return DevServer::Reply::json(
                         QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                     {QStringLiteral("message"), QStringLiteral("Mesero registrado")},
                                     {QStringLiteral("id"), a.id}},
                         201);
                 });

    server.route("POST", QStringLiteral("/actualizar_mesero.php"), DevServer::Account,
                 [s](const DevServer::Request &r) {
                     DevServer::Reply reply;
                     const DemoAccount *admin = requireAdmin(*s, r, &reply);
                     QJsonObject body;
                     if (!admin || !readBody(r, {QStringLiteral("id")}, &body, &reply))
                         return reply;
                     const qsizetype i = staffIndex(s->data(), readId(body.value(QStringLiteral("id"))),
                                                    admin->restauranteId);
                     if (i < 0)
                         return refusal(404, QStringLiteral("El mesero no existe"));
                     // Works on a copy so that a refusal below leaves the stored account as it
                     // was. The id, the restaurant and, if none is sent, the password carry over
                     // from it, because readStaff does not touch them.
                     DemoAccount changed = s->data().accounts.at(i);
                     bool hasPassword = false;
                     if (!readStaff(body, false, &changed, &hasPassword, &reply))
                         return reply;
                     if (usernameTaken(s->data(), changed.username, changed.id))
                         return refusal(409, QStringLiteral("El usuario %1 ya existe").arg(changed.username));
                     s->data().accounts[i] = changed;
                     return DevServer::Reply::json(
                         QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                     {QStringLiteral("message"), QStringLiteral("Mesero actualizado")}});
                 });

    server.route(
        "POST", QStringLiteral("/eliminar_mesero.php"), DevServer::Account, [s](const DevServer::Request &r) {
            DevServer::Reply reply;
            const DemoAccount *admin = requireAdmin(*s, r, &reply);
            QJsonObject body;
            if (!admin || !readBody(r, {QStringLiteral("id")}, &body, &reply))
                return reply;
            const qsizetype i =
                staffIndex(s->data(), readId(body.value(QStringLiteral("id"))), admin->restauranteId);
            // Administrators are never found, so one cannot delete the own account through this
            // route.
            if (i < 0)
                return refusal(404, QStringLiteral("El mesero no existe"));
            s->data().accounts.removeAt(i);
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                            {QStringLiteral("message"), QStringLiteral("Mesero eliminado")}});
        });
});

} // namespace devroutes
