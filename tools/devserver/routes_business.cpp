#include "devserver/routes.h"

// Business paths, served by the business service and the local server alike.
namespace devroutes {

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/mesas"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(QJsonArray::fromStringList(s->data().mesas));
    });

    server.route("GET", QStringLiteral("/platos"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(s->data().platos);
    });
});

} // namespace devroutes
