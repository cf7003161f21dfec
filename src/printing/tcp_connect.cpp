#include "printing/tcp_connect.h"

#include <QAbstractSocket>
#include <QCoroSignal>

namespace tcp_connect {

QCoro::Task<bool> connectWithin(QAbstractSocket &socket, QString host, quint16 port,
                                std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    socket.connectToHost(host, port);
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            co_return false;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero())
            co_return false;
        // Nothing runs between the check above and this wait, so no state change is missed.
        auto changed = qCoro(&socket, &QAbstractSocket::stateChanged, left);
        co_await changed;
    }
    co_return true;
}

} // namespace tcp_connect
