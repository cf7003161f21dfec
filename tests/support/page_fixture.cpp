#include "support/page_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace support {

PageContext signedInContext(const DevServer *server) {
    auto &store = SettingsStore::instance();
    PageContext c;
    c.usuarioId = int(store.getInt(QLatin1String(session::kUsuarioId)));
    c.rolId = int(store.getInt(QLatin1String(session::kRolId)));
    c.restauranteId = session::restauranteId();
    if (server)
        c.businessBase = server->baseUrl(DevServer::Business);
    return c;
}

PageFixture::PageFixture(const QString &username, int shared, Retries retries) : server(env.startServer()) {
    if (retries == ShortRetries)
        TestEnv::shortRetries();
    env.signIn(username);
    context = signedInContext(&server);
    if (shared & Events)
        context.events = &hub;
    if (shared & Preferences)
        context.preferences = &preferences;
    if (shared & Data) {
        data.setCuenta(context.rolId, context.restauranteId);
        context.data = &data;
    }
}

PageContext PageFixture::contextFor(int usuarioId, EventHub *events) const {
    PageContext c = context;
    c.usuarioId = usuarioId;
    c.events = events;
    return c;
}

DevServer::Fault answering(int status, const QByteArray &body, const QByteArray &method) {
    DevServer::Fault f;
    f.status = status;
    f.body = body;
    f.method = method;
    return f;
}

void faultEverywhere(DevServer &server, const QString &path, const DevServer::Fault &fault) {
    for (DevServer::Service s : {DevServer::Business, DevServer::Local})
        server.setFault(s, path, fault);
}

QList<DevServer::Request> requests(const DevServer &server, DevServer::Service service, const QString &path,
                                   const QByteArray &method) {
    QList<DevServer::Request> out;
    for (const DevServer::Request &r : server.requests(service, path))
        if (method.isEmpty() || r.method == method)
            out << r;
    return out;
}

QList<DevServer::Request> requests(const DevServer &server, const QString &path, const QByteArray &method) {
    QList<DevServer::Request> out;
    for (const DevServer::Request &r : server.requests())
        if (r.path == path && (method.isEmpty() || r.method == method))
            out << r;
    return out;
}

int requestsTo(const DevServer &server, const QString &path) {
    return int(requests(server, path).size());
}

QList<QByteArray> bodiesTo(const DevServer &server, const QString &path) {
    QList<QByteArray> out;
    for (const DevServer::Request &r : requests(server, path))
        out << r.body;
    return out;
}

QString requestIdOf(const QByteArray &body) {
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("request_id")).toString();
}

QStringList texts(const QSignalSpy &spy) {
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace support
