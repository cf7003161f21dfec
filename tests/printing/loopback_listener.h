#pragma once

// A raw printer stand-in on loopback: accepts connections and keeps what each one sent.
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackListener : public QObject {
public:
    explicit LoopbackListener(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0) {
        m_listening = m_server.listen(address, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype index = m_received.size();
                m_received.append(QByteArray());
                m_closed.append(false);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { m_received[index] += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
                    m_received[index] += socket->readAll();
                    m_closed[index] = true;
                    socket->deleteLater();
                });
            }
        });
    }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return static_cast<int>(m_received.size()); }
    // True once connection `i` was closed by the other side, with everything it sent read.
    bool closed(int i) const { return i < m_closed.size() && m_closed.at(i); }
    QByteArray received(int i) const { return m_received.value(i); }

private:
    QTcpServer m_server;
    bool m_listening = false;
    QList<QByteArray> m_received;
    QList<bool> m_closed;
};
