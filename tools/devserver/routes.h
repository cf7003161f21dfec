#pragma once

#include "devserver/devserver.h"

// Route groups of the development server, one file each. A file registers its group with a
// file-scope `static devroutes::Registrar` and every new DevServer installs all groups, so adding
// routes never touches another file.
namespace devroutes {

using Installer = void (*)(DevServer &server);
struct Registrar {
    explicit Registrar(Installer installer);
};
void installAll(DevServer &server);

// The account behind the request's bearer token; otherwise fills `reply` with a 401.
const DemoAccount *requireSession(DevServer &server, const DevServer::Request &request,
                                  DevServer::Reply *reply);

// The body as a JSON object with every key of `required` present; otherwise fills `reply` with
// a 400 naming the problem.
bool readBody(const DevServer::Request &request, const QStringList &required, QJsonObject *body,
              DevServer::Reply *reply);

} // namespace devroutes
