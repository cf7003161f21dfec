#pragma once

#include "devserver/devserver.h"

// Route groups of the development server, one file each, registered at construction.
namespace devroutes {

void registerHealth(DevServer &server);
void registerAccount(DevServer &server);
void registerBusiness(DevServer &server);

// The account behind the request's bearer token; otherwise fills `reply` with a 401.
const DemoAccount *requireSession(DevServer &server, const DevServer::Request &request, DevServer::Reply *reply);

// The body as a JSON object with every key of `required` present; otherwise fills `reply` with
// a 400 naming the problem.
bool readBody(const DevServer::Request &request, const QStringList &required, QJsonObject *body,
              DevServer::Reply *reply);

} // namespace devroutes
