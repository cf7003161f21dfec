#pragma once

// A raw printer stand-in on loopback: accepts connections and keeps what each one sent. By default
// it is a printer without status support (it never answers); answerStatus(), resetAfter() and
// closeOnStatus() make it one that answers, resets or hangs up.
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

class LoopbackListener : public QObject {
public:
    explicit LoopbackListener(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")),
                              quint16 port = 0) {
        m_listening = m_server.listen(address, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype index = m_received.size();
                m_received.append(QByteArray());
                m_closed.append(false);
                m_scanned.append(0);
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { take(socket, index); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
                    m_received[index] += socket->readAll();
                    m_closed[index] = true;
                    socket->deleteLater();
                });
            }
        });
    }

    // A test that fails half way leaves connections open: they must not report to a listener
    // whose members are gone.
    ~LoopbackListener() override {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            if (socket)
                disconnect(socket, nullptr, this, nullptr);
    }

    // Answers each real-time status request DLE EOT n with answers[n]; an n without an entry is
    // left unanswered.
    void answerStatus(const QMap<int, quint8> &answers) { m_answers = answers; }
    // Resets the connection (RST) once it has received `bytes` bytes.
    void resetAfter(qsizetype bytes) { m_resetAfter = bytes; }
    // Closes the connection (FIN) at the first status request instead of answering it.
    void closeOnStatus() { m_closeOnStatus = true; }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return static_cast<int>(m_received.size()); }
    // True once connection `i` was closed by the other side, with everything it sent read.
    bool closed(int i) const { return i < m_closed.size() && m_closed.at(i); }
    QByteArray received(int i) const { return m_received.value(i); }
    // The connections that carried more than status requests (a station also asks a printer for
    // its status on a connection of its own), in order.
    QList<int> documentConnections() const {
        QList<int> found;
        for (int i = 0; i < connections(); ++i)
            if (!onlyStatusRequests(m_received.at(i)))
                found << i;
        return found;
    }
    static bool onlyStatusRequests(const QByteArray &bytes) {
        if (bytes.size() % 3 != 0)
            return false;
        for (qsizetype i = 0; i < bytes.size(); i += 3)
            if (bytes.at(i) != 0x10 || bytes.at(i + 1) != 0x04 ||
                !QByteArray("\x01\x02\x04", 3).contains(bytes.at(i + 2)))
                return false;
        return true;
    }

private:
    void take(QTcpSocket *socket, qsizetype index) {
        QByteArray &got = m_received[index];
        got += socket->readAll();
        if (m_resetAfter >= 0 && got.size() >= m_resetAfter) {
            got.truncate(m_resetAfter);
#ifdef Q_OS_UNIX
            const linger abortive{1, 0}; // close with RST, not FIN
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                         sizeof(abortive));
#endif
            socket->abort();
            m_closed[index] = true;
            socket->deleteLater();
            return;
        }
        // Real-time requests are read wherever they stand in the stream, as a printer does.
        qsizetype &from = m_scanned[index];
        for (; from + 2 < got.size(); ++from) {
            if (got.at(from) != 0x10 || got.at(from + 1) != 0x04)
                continue;
            if (m_closeOnStatus) {
                socket->disconnectFromHost();
                return;
            }
            const int n = got.at(from + 2);
            if (m_answers.contains(n))
                socket->write(QByteArray(1, static_cast<char>(m_answers.value(n))));
            from += 2;
        }
    }

    QTcpServer m_server;
    bool m_listening = false;
    QList<QByteArray> m_received;
    QList<bool> m_closed;
    QList<qsizetype> m_scanned;
    QList<QPointer<QTcpSocket>> m_sockets;
    QMap<int, quint8> m_answers;
    qsizetype m_resetAfter = -1;
    bool m_closeOnStatus = false;
};

// What a printer received, without the status requests sent after the document.
inline QByteArray documentOf(QByteArray received) {
    static const QList<QByteArray> requests{QByteArray("\x10\x04\x01", 3), QByteArray("\x10\x04\x02", 3),
                                            QByteArray("\x10\x04\x04", 3)};
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const QByteArray &request : requests) {
            if (received.endsWith(request)) {
                received.chop(request.size());
                stripped = true;
            }
        }
    }
    return received;
}
