#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class EventSocket;

namespace realtime::detail {
// One text frame from the server as the client reads it.
struct IncomingMessage {
    // Whole ids only, as the server writes them or as decimal text (12.5, 1e300, "12abc": none).
    std::optional<qint64> id;
    // The frame is an event for the owner's handler (a JSON object that is not a ping, the
    // greeting or an authentication error).
    bool deliver = false;
    QJsonObject event;
};
// Anything that is not a JSON object gives no id and nothing to deliver.
IncomingMessage readMessage(const QString &message);
} // namespace realtime::detail

// Keeps one websocket open to the server the access layer last used and hands every change notice
// to its owner's handler. It reconnects by itself after 1, 2, 4, 8, 16, then 32 pauses and resumes
// from the last event id it saw, so the server can replay what was missed. A ping goes out every
// second; a ping that brings no frame and no pong within a second makes the client say quiet()
// (once until the server is heard again), so that its owner asks over HTTP at once and the access
// layer finds a server that answers, rather than waiting for notices that will not come. A
// connection that brings nothing for 45 s is dead (a half-open socket after the internet dropped)
// and is replaced like a closed one. When the access layer's remembered server changes (or LAN
// mode is switched), the client moves to the new server at once.
//
//     m_realtime = new OrvaneRealtimeClient(InstallationSettings::current().businessBase,
//                                           [this](const QJsonObject &e) { onEvento(e); }, this);
//     m_realtime->connect();
//     ...
//     m_realtime->dispose(); // when its owner (the home shell) ends (the destructor does it too)
class OrvaneRealtimeClient : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonObject &event)>;

    // `baseAddress` is the business service's base (an empty one means the installation's).
    OrvaneRealtimeClient(const QUrl &baseAddress, Handler handler, QObject *parent = nullptr);
    ~OrvaneRealtimeClient() override;

    // Starts a connection attempt unless one runs, a socket is open or the client is disposed.
    void connect();
    // Stops the client for good.
    void dispose();

    // The socket address for `token`: the remembered server when the local server is enabled,
    // otherwise the business service; "ws"/"wss" after the base's scheme; query "session_token"
    // then "last_id".
    QUrl eventsUri(const QString &token) const;

    QUrl baseAddress() const { return m_baseAddress; }
    qint64 lastEventId() const { return m_lastEventId; }
    int reconnectAttempts() const { return m_attempts; }
    bool isConnecting() const { return m_connecting; }
    bool isOpen() const;
    bool isDisposed() const { return m_disposed; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }

    // The pause unit of the reconnect series (1 s), the cap on one connection attempt (10 s), the
    // ping interval (1 s), how long a ping may go unanswered before the client says quiet() (1 s)
    // and the silence after which an open connection counts as dead (45 s). Tests shorten them;
    // set them before connect() (the ping and quiet ones until the socket has opened).
    void setPauseUnit(std::chrono::milliseconds unit) { m_pauseUnit = unit; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setPingInterval(std::chrono::milliseconds interval) { m_pingInterval = interval; }
    void setDeadAfter(std::chrono::milliseconds silence) { m_deadAfter = silence; }
    void setQuietAfter(std::chrono::milliseconds wait) { m_quietAfter = wait; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds pingInterval() const { return m_pingInterval; }
    std::chrono::milliseconds deadAfter() const { return m_deadAfter; }
    std::chrono::milliseconds quietAfter() const { return m_quietAfter; }
    // The pause before reconnect number `attempt` (1, 2, 4, 8, 16 units, then 32 for every further one).
    std::chrono::milliseconds pauseFor(int attempt) const;

    static constexpr int kMaxAttempts = 6;

signals:
    // A socket was opened and is being listened to.
    void opened();
    // A reconnect was scheduled: `attempt` of the series (1…6), after `pauseMs`.
    void reconnectScheduled(int attempt, qint64 pauseMs);
    // The open socket left a ping unanswered for quietAfter(): the server may be gone while the
    // socket still looks open. Once per silence; hearing from the server again ends it.
    void quiet();

private:
    QCoro::Task<> openSocket();
    void handleMessage(const QString &message);
    void scheduleReconnect();
    void dropSocket();
    // Any frame or pong from the server: the connection is alive.
    void heardFromServer();
    // Moves to the server eventsUri() names now, if that is not the one in use or being opened.
    void follow();

    QUrl m_baseAddress;
    Handler m_handler;
    QPointer<EventSocket> m_socket;
    // Scheme, host and port of the server the socket is open to or being opened to.
    QUrl m_server;
    // Numbers connection attempts; an attempt overtaken by a move to another server is dropped.
    quint64 m_attempt = 0;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_deadTimer;
    QTimer m_quietTimer;
    bool m_quiet = false; // quiet() was said and nothing has been heard since
    bool m_disposed = false;
    bool m_connecting = false;
    qint64 m_lastEventId = 0;
    int m_attempts = 0;
    std::chrono::milliseconds m_pauseUnit{1000};
    std::chrono::milliseconds m_connectTimeout{10000};
    std::chrono::milliseconds m_pingInterval{1000};
    std::chrono::milliseconds m_quietAfter{1000};
    std::chrono::milliseconds m_deadAfter{45000};
};
