/*
 * Plays the account service's part in a sign-up, in two POST steps that share one
 * EmpresasRegistradas object. The company check refuses a known NIT or name and may arm a fault
 * for the registration that follows. The registration checks again, creates the administrator
 * account, records the company and may arm a fault for the sign-in. The new account goes into the
 * server's DemoData, where the other routes look up accounts. The order matters: a fault is armed
 * one step before the request it is meant to hit.
 */
#include "devserver/routes.h"

#include <QHash>

// The sign-up of a new restaurant on the account service: the company check and the registration.
// The new administrator then signs in through the ordinary /initses.php.
//
// Besides the faults a test scripts with setFault, a few NITs make the running server misbehave,
// so every failure of the sign-up can be played through the real screen:
//   900000001  the company check answers 500
//   900000002  the registration answers 500
//   900000003  the sign-in after the registration answers 500 (the restaurant is created)
//   900000004  the registration never answers
//   900000005  the sign-in after the registration never answers (the restaurant is created)
namespace devroutes {

namespace {

// The companies known to the service, beyond the demo restaurant: NIT -> name.
class EmpresasRegistradas : public QObject {
public:
    // As a QObject child of the server it is deleted together with it, so the route handlers can
    // hold a plain pointer.
    explicit EmpresasRegistradas(QObject *parent) : QObject(parent) {
        porNit.insert(QStringLiteral("900123456"), QStringLiteral("Dorva Luneta Sampir"));
    }
    // Ignores case and outer spaces of the name asked for: " dorva luneta sampir " matches the
    // entry above. Stored names are compared as they are; registered ones were already trimmed by
    // texto.
    bool nombreTomado(const QString &nombre) const {
        for (const QString &n : porNit)
            if (n.compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QHash<QString, QString> porNit;
    // The first restaurant registered gets 2, the next one 3; the count lasts as long as the
    // server object.
    int nextRestauranteId = 2;
};

// Gives no HTTP status of its own, so the client has to tell a refusal from a success by the
// "status" field of the body.
DevServer::Reply rechazo(const QString &status, const QString &message) {
    return DevServer::Reply::json(
        QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}});
}

// A missing key or a value that is not a string gives an empty text, which callers treat as not
// filled in.
QString texto(const QJsonObject &body, const char *key) {
    return body.value(QLatin1String(key)).toString().trimmed();
}

// Arms the misbehaviour a NIT asks for on a later step of the same sign-up.
void armarFalla(DevServer &s, const QString &nit) {
    DevServer::Fault f;
    // One use only, so that a later attempt is not meant to fail again.
    f.times = 1;
    f.method = "POST";
    if (nit == QLatin1String("900000002")) {
        f.status = 500;
        f.body = R"({"status":"error","message":"Error interno"})";
        s.setFault(DevServer::Account, QStringLiteral("/register.php"), f);
    } else if (nit == QLatin1String("900000004")) {
        // Sets no status or body, since a request that is never answered needs neither.
        f.blackHole = true;
        s.setFault(DevServer::Account, QStringLiteral("/register.php"), f);
    }
}

// Counterpart of armarFalla for the sign-in step, called once the account exists. That is why
// these two NITs leave a created restaurant behind although the user sees a failure.
void armarFallaIngreso(DevServer &s, const QString &nit) {
    DevServer::Fault f;
    f.times = 1;
    f.method = "POST";
    if (nit == QLatin1String("900000003")) {
        f.status = 500;
        f.body = "<h1>Internal Server Error</h1>";
    } else if (nit == QLatin1String("900000005")) {
        f.blackHole = true;
    } else {
        // An ordinary NIT must leave before setFault below, or an empty fault would be set on the
        // sign-in.
        return;
    }
    s.setFault(DevServer::Account, QStringLiteral("/initses.php"), f);
}

} // namespace

static Registrar registrar([](DevServer &server) {
    DevServer *s = &server;
    // Created once per server and captured by both handlers, so a company registered through one
    // is known to the other.
    auto *empresas = new EmpresasRegistradas(&server);

    server.route("POST", QStringLiteral("/verificar_empresa.php"), DevServer::Account,
                 [s, empresas](const DevServer::Request &r) {
                     QJsonObject body;
                     DevServer::Reply reply;
                     if (!readBody(r,
                                   {QStringLiteral("restaurante_nombre"), QStringLiteral("nit"),
                                    QStringLiteral("documento_identidad"), QStringLiteral("correo"),
                                    QStringLiteral("sitio_web")},
                                   &body, &reply))
                         return reply;
                     const QString nit = texto(body, "nit");
                     // Fails at once instead of arming a fault, because the NIT belongs to the
                     // very request being answered.
                     if (nit == QLatin1String("900000001"))
                         return DevServer::Reply::error(500, QStringLiteral("Error interno"));
                     if (empresas->porNit.contains(nit))
                         return rechazo(QStringLiteral("existe"),
                                        QStringLiteral("Ya existe una empresa registrada con ese NIT"));
                     if (empresas->nombreTomado(texto(body, "restaurante_nombre")))
                         return rechazo(QStringLiteral("existe"),
                                        QStringLiteral("Ya existe un restaurante con ese nombre"));
                     // Reached only when the company is free. A registration sent without this
                     // check before it therefore meets no fault armed by its NIT.
                     armarFalla(*s, nit);
                     return DevServer::Reply::json(
                         QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                     {QStringLiteral("message"), QStringLiteral("Empresa disponible")}});
                 });

    server.route("POST", QStringLiteral("/register.php"), DevServer::Account,
                 [s, empresas](const DevServer::Request &r) {
                     QJsonObject body;
                     DevServer::Reply reply;
                     if (!readBody(r,
                                   {QStringLiteral("restaurante_nombre"), QStringLiteral("nit"),
                                    QStringLiteral("telefono"), QStringLiteral("direccion"),
                                    QStringLiteral("correo"), QStringLiteral("documento_identidad"),
                                    QStringLiteral("sitio_web"), QStringLiteral("admin_nombre"),
                                    QStringLiteral("username"), QStringLiteral("password")},
                                   &body, &reply))
                         return reply;
                     const QString nit = texto(body, "nit");
                     const QString username = texto(body, "username");
                     // Read without texto so that spaces in the password are kept; trimming it
                     // would store something other than what the user typed.
                     const QString password = body.value(QStringLiteral("password")).toString();
                     if (nit.isEmpty() || username.isEmpty() || password.isEmpty())
                         return rechazo(QStringLiteral("error"), QStringLiteral("Faltan datos obligatorios"));
                     // Checked again because another registration may have taken the NIT since the
                     // company check. All refusals come before the ids are drawn, so a refused
                     // request uses up no number and leaves no half-made restaurant.
                     if (empresas->porNit.contains(nit))
                         return rechazo(QStringLiteral("existe"),
                                        QStringLiteral("Ya existe una empresa registrada con ese NIT"));
                     if (s->data().account(username))
                         return rechazo(QStringLiteral("existe"),
                                        QStringLiteral("El usuario ya está en uso"));

                     const int restauranteId = empresas->nextRestauranteId++;
                     DemoAccount admin;
                     admin.id = s->data().nextId++;
                     admin.username = username;
                     admin.password = password;
                     admin.nombre = texto(body, "admin_nombre");
                     // Role 1 is what the administrator checks of the Siigo and staff routes ask
                     // for, so the new user can use both right after signing in.
                     admin.rolId = 1;
                     admin.restauranteId = restauranteId;
                     admin.documento = texto(body, "documento_identidad");
                     s->data().accounts.append(admin);
                     // From here on, a second registration with the same NIT is answered "existe".
                     empresas->porNit.insert(nit, texto(body, "restaurante_nombre"));
                     // Armed after the account and company are stored, and only when the
                     // registration succeeded.
                     armarFallaIngreso(*s, nit);
                     return DevServer::Reply::json(
                         QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                     {QStringLiteral("message"), QStringLiteral("Restaurante registrado")},
                                     {QStringLiteral("restaurante_id"), restauranteId},
                                     {QStringLiteral("usuario_id"), admin.id}},
                         201);
                 });
});

} // namespace devroutes
