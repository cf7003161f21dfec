/*
 * Holds the checks the route handlers share and the list through which route files add themselves
 * to a server. Registrar objects fill the list during static initialization; installAll then runs
 * each installer on the given server.
 */
#include "devserver/routes.h"

namespace devroutes {

const DemoAccount *requireSession(DevServer &server, const DevServer::Request &request,
                                  DevServer::Reply *reply) {
    const DemoAccount *account = server.accountForToken(request.bearer());
    if (!account)
        *reply = DevServer::Reply::error(401, QStringLiteral("Sesión inválida o expirada"));
    return account;
}

bool readBody(const DevServer::Request &request, const QStringList &required, QJsonObject *body,
              DevServer::Reply *reply) {
    bool ok = false;
    *body = request.json(&ok);
    if (!ok) {
        *reply = DevServer::Reply::error(400, QStringLiteral("El cuerpo no es un objeto JSON"));
        return false;
    }
    // Presence is all that is checked: a key holding null or the wrong type passes, and the
    // handler must look at the value itself.
    for (const QString &key : required)
        if (!body->contains(key)) {
            *reply = DevServer::Reply::error(400, QStringLiteral("Falta el campo %1").arg(key));
            return false;
        }
    return true;
}

// A local static is built on first use, so it exists even when a Registrar in another source file
// is constructed first; the order between files is not fixed.
static QList<Installer> &installers() {
    static QList<Installer> list;
    return list;
}

Registrar::Registrar(Installer installer) {
    installers().append(installer);
}

void installAll(DevServer &server) {
    for (Installer i : installers())
        i(server);
}

static Registrar health([](DevServer &server) {
    server.route("GET", QStringLiteral("/health"), DevServer::Local,
                 [](const DevServer::Request &) { return DevServer::Reply::text("OK"); });
});

} // namespace devroutes
