#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class QAbstractSocket;

// A TCP connect that ends at the first of: connected, failed (refused, unreachable, unknown host)
// or time-out. QCoro's own connect waits for "connected" only, so a refused port would cost the
// whole time-out.
namespace tcp_connect {

// True when connected. On false the socket is left as it is: still connecting after a time-out,
// unconnected with its error after a failure.
QCoro::Task<bool> connectWithin(QAbstractSocket &socket, QString host, quint16 port,
                                std::chrono::milliseconds timeout);

} // namespace tcp_connect
