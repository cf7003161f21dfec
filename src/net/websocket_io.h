#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTcpSocket;
class QWebSocket;

namespace websocket::detail {
// One frame from the server, as it came.
struct Frame {
    bool fin = false;
    quint8 opcode = 0;
    QByteArray payload;
};
// Reads the frame at the front of `data`: the bytes it took, 0 when the frame is not complete
// yet, -1 when the bytes break the protocol (a masked frame, reserved bits, a split or long
// control frame, a payload over `maxPayload`).
qsizetype takeFrame(QByteArrayView data, Frame &frame, qint64 maxPayload);
// A frame from the client: always masked, with `maskKey`.
QByteArray clientFrame(quint8 opcode, QByteArrayView payload, quint32 maskKey);
// The answer a server owes to the handshake key `key`.
QByteArray acceptFor(QByteArrayView key);
} // namespace websocket::detail

// The realtime client's websocket. A plain "ws" address is spoken here over a TCP socket; only a
// "wss" one is handed to Qt's websocket, whose construction loads the TLS library (some 5 MiB
// resident) even when the address does not use it.
//
//     auto *s = new EventSocket;
//     auto done = qCoro(s, &EventSocket::openFinished, 10s);
//     s->open(url);
//     const std::optional<bool> ok = co_await done;
class EventSocket : public QObject {
    Q_OBJECT
public:
    explicit EventSocket(QObject *parent = nullptr);
    ~EventSocket() override;

    // Starts the opening handshake; `openFinished` says how it ended, never before control has
    // returned to the event loop.
    void open(const QUrl &url);
    bool isOpen() const;
    // Nothing is left to close: never opened, failed, or closed.
    bool isClosed() const;
    void ping();
    // Closes politely: a close frame, then the server closes the connection.
    void close();
    // Drops the connection at once.
    void abort();

    // The longest message taken from the server; a longer one fails the connection.
    static constexpr qint64 kMaxMessage = 8 * 1024 * 1024;

signals:
    void openFinished(bool ok);
    void textMessageReceived(const QString &message);
    void binaryMessageReceived(const QByteArray &message);
    void pong();
    // The connection is over (closed by either side, or failed), once per socket.
    void disconnected();

private:
    enum class State { Idle, Connecting, Handshaking, Open, Closing, Closed };

    void openSecure(const QUrl &url);
    void sendHandshake();
    void readFromServer();
    // False when the bytes held do not yet make a whole answer, or the answer was refused.
    bool takeHandshakeAnswer();
    void readFrames();
    void handleFrame(websocket::detail::Frame &frame);
    void send(quint8 opcode, QByteArrayView payload);
    // Fails the connection (a protocol fault or a network error).
    void fail();
    void finish();

    State m_state = State::Idle;
    QUrl m_url;
    QTcpSocket *m_tcp = nullptr;
    QPointer<QWebSocket> m_secure;
    QByteArray m_key;
    QByteArray m_in;
    QByteArray m_message;
    quint8 m_messageOpcode = 0;
    bool m_inMessage = false;
    bool m_reading = false; // frames are being read and handed out
    bool m_closeSent = false;
    bool m_finished = false;
};
