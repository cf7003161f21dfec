#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <functional>

class QWebSocket;

// Keeps one websocket open to the server the access layer last used and hands every change notice
// to its owner's handler. It reconnects by itself after 1, 2, 4, 8, 16, then 32 pauses and resumes
// from the last event id it saw, so the server can replay what was missed.
//
//     m_realtime = new OrvaneRealtimeClient(InstallationSettings::current().businessBase,
//                                           [this](const QJsonObject &e) { onEvento(e); }, this);
//     m_realtime->connect();
//     ...
//     m_realtime->dispose(); // when the screen goes away (the destructor does it too)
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
    QUrl _eventsUri(const QString &token) const;

    QUrl baseAddress() const { return m_baseAddress; }
    qint64 lastEventId() const { return m_lastEventId; }
    int reconnectAttempts() const { return m_attempts; }
    bool isConnecting() const { return m_connecting; }
    bool isOpen() const;
    bool isDisposed() const { return m_disposed; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }

    // The pause unit of the reconnect series (1 s) and the cap on one connection attempt (10 s).
    // Tests shorten them.
    void setPauseUnit(std::chrono::milliseconds unit) { m_pauseUnit = unit; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    static constexpr int kMaxAttempts = 6;

signals:
    // A socket was opened and is being listened to.
    void opened();
    // A reconnect was scheduled: `attempt` of the series (1…6), after `pauseMs`.
    void reconnectScheduled(int attempt, qint64 pauseMs);

private:
    QCoro::Task<> _connect();
    void _handleMessage(const QString &message);
    void _scheduleReconnect();
    void _dropSocket();

    QUrl m_baseAddress;
    Handler m_handler;
    QPointer<QWebSocket> m_socket;
    QTimer m_reconnectTimer;
    bool m_disposed = false;
    bool m_connecting = false;
    qint64 m_lastEventId = 0;
    int m_attempts = 0;
    std::chrono::milliseconds m_pauseUnit{1000};
    std::chrono::milliseconds m_connectTimeout{10000};
};
