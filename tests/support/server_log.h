#pragma once

// The development server's request log and faults as the tests read and set them: what a service
// saw on a path, and the faults most cases need.
#include "devserver/devserver.h"

namespace support {

// A fault that answers `status` with `body` (for `method` only, when given).
DevServer::Fault answering(int status, const QByteArray &body, const QByteArray &method = {});
// A fault that answers as the handler would, `ms` later.
DevServer::Fault delayed(int ms);
// A fault that takes the request in and never answers.
DevServer::Fault blackHole();
// A fault that closes the connection without answering, the handler not run.
DevServer::Fault dropped();

// Sets `fault` on both the business service and the local server: a station uses either, and the
// local one would otherwise answer for a failing cloud.
void faultEverywhere(DevServer &server, const QString &path, const DevServer::Fault &fault);

// The requests `service` saw on `path`, of `method` only when given.
QList<DevServer::Request> requests(const DevServer &server, DevServer::Service service, const QString &path,
                                   const QByteArray &method = {});
// The same over every service.
QList<DevServer::Request> requests(const DevServer &server, const QString &path,
                                   const QByteArray &method = {});

// How many requests every service saw on `path` (the access layer may move to the local server).
int requestsTo(const DevServer &server, const QString &path);

// The bodies of every request on `path`, oldest first.
QList<QByteArray> bodiesTo(const DevServer &server, const QString &path);

// The "request_id" an order's body carries (empty when none).
QString requestIdOf(const QByteArray &body);

} // namespace support
