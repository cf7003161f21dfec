/*
 * Builds faults by setting a few fields on a default Fault, and filters the server's request log.
 * The count and the bodies both come from the overload that spans the services, so a retry that
 * moved to the other service is included.
 */
#include "support/server_log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace support {

DevServer::Fault answering(int status, const QByteArray &body, const QByteArray &method) {
    DevServer::Fault f;
    f.status = status;
    f.body = body;
    f.method = method;
    return f;
}

DevServer::Fault delayed(int ms) {
    DevServer::Fault f;
    f.delayMs = ms;
    return f;
}

DevServer::Fault blackHole() {
    DevServer::Fault f;
    f.blackHole = true;
    return f;
}

DevServer::Fault dropped() {
    DevServer::Fault f;
    f.drop = true;
    return f;
}

void faultEverywhere(DevServer &server, const QString &path, const DevServer::Fault &fault) {
    for (DevServer::Service s : {DevServer::Business, DevServer::Local})
        server.setFault(s, path, fault);
}

// An empty method lets each request on the path through; a given one must match exactly, case
// included.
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

// Counts requests, not orders: one order logged by both services adds 2.
int requestsTo(const DevServer &server, const QString &path) {
    return int(requests(server, path).size());
}

QList<QByteArray> bodiesTo(const DevServer &server, const QString &path) {
    QList<QByteArray> out;
    for (const DevServer::Request &r : requests(server, path))
        out << r.body;
    return out;
}

// A body that is not a JSON object parses to an empty object and so gives an empty string, as does
// a request_id that is not a string.
QString requestIdOf(const QByteArray &body) {
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("request_id")).toString();
}

} // namespace support
