#include "net/realtime_io.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "net/secure_http.h"
#include "net/websocket_io.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <algorithm>
#include <memory>

namespace {
// How long a closing socket may wait for the server's close frame before it is simply dropped.
constexpr int kCloseGraceMs = 5000;

// Lets a socket finish its close handshake on its own, then deletes it.
void closeAndForget(EventSocket *socket) {
    socket->disconnect();
    socket->setParent(nullptr);
    if (socket->isClosed()) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &EventSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, &QObject::deleteLater);
    socket->close();
}

// Where a socket address leads, without its query.
QUrl serverOf(const QUrl &url) {
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    return out;
}

bool isDropped(const QString &type) {
    return type == QLatin1String("ping") || type == QLatin1String("connected") ||
           type == QLatin1String("auth.error");
}
} // namespace

namespace realtime::detail {
IncomingMessage readMessage(const QString &message) {
    IncomingMessage out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    out.event = doc.object();

    bool ok = false;
    const qint64 id = json::readString(out.event.value(QStringLiteral("id"))).toLongLong(&ok);
    if (ok)
        out.id = id;
    out.deliver = !isDropped(json::readString(out.event.value(QStringLiteral("type"))));
    return out;
}
} // namespace realtime::detail

OrvaneRealtimeClient::OrvaneRealtimeClient(const QUrl &baseAddress, Handler handler, QObject *parent)
    : QObject(parent),
      m_baseAddress(baseAddress.isEmpty() ? InstallationSettings::current().businessBase : baseAddress),
      m_handler(std::move(handler)) {
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &OrvaneRealtimeClient::connect);
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        if (!m_socket)
            return;
        m_socket->ping();
        // Counted from the first ping left unanswered, not restarted by each later one.
        if (!m_quiet && !m_quietTimer.isActive())
            m_quietTimer.start(m_quietAfter);
    });
    m_quietTimer.setSingleShot(true);
    QObject::connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        if (!m_socket || m_quiet)
            return;
        m_quiet = true;
        emit quiet();
    });
    m_deadTimer.setSingleShot(true);
    // Nothing heard for too long: the socket may look connected, but nobody is at the other end.
    QObject::connect(&m_deadTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            scheduleReconnect();
    });
    // The access layer found another server answering: events come from there now, and the old
    // one may be silent for a long while before its socket counts as dead.
    QObject::connect(&SettingsStore::instance(), &SettingsStore::changed, this, [this](const QString &key) {
        if (key.isEmpty() || key == QLatin1String(secure_http::kActiveApiBaseUrl) ||
            key == QLatin1String(secure_http::kLocalApiEnabled))
            follow();
    });
}

void OrvaneRealtimeClient::follow() {
    // Only a client that is running moves; an idle one reads the server when it connects.
    if (m_disposed || m_server.isEmpty() || (!m_socket && !m_connecting && !m_reconnectTimer.isActive()))
        return;
    if (serverOf(eventsUri(QString())) == m_server)
        return;
    dropSocket();
    m_reconnectTimer.stop();
    m_attempts = 0;
    ++m_attempt; // an attempt still opening to the old server is dropped when it ends
    m_connecting = false;
    connect();
}

OrvaneRealtimeClient::~OrvaneRealtimeClient() {
    dispose();
}

bool OrvaneRealtimeClient::isOpen() const {
    return m_socket && m_socket->isOpen();
}

QUrl OrvaneRealtimeClient::eventsUri(const QString &token) const {
    QUrl base = m_baseAddress;
    if (secure_http::getLocalApiEnabled()) {
        const QString remembered =
            SettingsStore::instance().getString(QLatin1String(secure_http::kActiveApiBaseUrl)).trimmed();
        if (!remembered.isEmpty())
            base = QUrl(remembered);
    }
    QUrl url;
    url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(base.host());
    url.setPort(base.port());
    url.setPath(QLatin1String(api::kWsEvents));
    // Encoded by hand so that '+', '&' and '=' in a token survive as data.
    const QByteArray query = QByteArray(session::kToken) + '=' + QUrl::toPercentEncoding(token) +
                             "&last_id=" + QByteArray::number(m_lastEventId);
    return QUrl::fromEncoded(url.toEncoded() + '?' + query);
}

void OrvaneRealtimeClient::connect() {
    if (m_disposed || m_connecting || isOpen())
        return;
    m_reconnectTimer.stop();
    (void)openSocket();
}

QCoro::Task<> OrvaneRealtimeClient::openSocket() {
    QPointer self(this);
    m_connecting = true;
    const quint64 attempt = ++m_attempt;
    const QString token = session::token();
    if (token.isEmpty()) {
        // Nothing to sign the socket with: stay idle until an owner asks again.
        m_connecting = false;
        co_return;
    }
    const QUrl url = eventsUri(token);
    m_server = serverOf(url);
    if (!url.isValid() || url.host().isEmpty()) {
        m_connecting = false;
        scheduleReconnect();
        co_return;
    }
    // Not parented while it opens: the client may be deleted meanwhile, and the socket must then
    // still be closed here rather than vanish under the awaiting coroutine.
    auto *socket = new EventSocket();
    // Listened to from the start: a server that replays right after the handshake sends its
    // frames in the same packet, before the open completes here; and a server that closes in that
    // same instant must not leave a dead socket behind.
    QObject::connect(socket, &EventSocket::textMessageReceived, this,
                     [this, socket, attempt](const QString &message) {
                         if (m_disposed || attempt != m_attempt)
                             return;
                         if (m_socket == socket)
                             heardFromServer();
                         handleMessage(message);
                     });
    auto lostWhileOpening = std::make_shared<bool>(false);
    const auto lost = [this, socket, lostWhileOpening] {
        if (m_socket == socket)
            scheduleReconnect();
        else
            *lostWhileOpening = true;
    };
    QObject::connect(socket, &EventSocket::disconnected, this, lost);
    auto opening = qCoro(socket, &EventSocket::openFinished, m_connectTimeout);
    socket->open(url);
    const std::optional<bool> answer = co_await opening;
    const bool handshakeDone = answer.value_or(false);
    if (!self || m_disposed) {
        closeAndForget(socket);
        if (self)
            m_connecting = false;
        co_return;
    }
    if (attempt != m_attempt) {
        // Overtaken by a move to another server, whose attempt runs on its own.
        closeAndForget(socket);
        co_return;
    }
    m_connecting = false;
    // Refused, unreachable, the handshake never finished within the time-out, or the server
    // dropped the socket as soon as it was open: a failed attempt, so the pauses keep growing.
    if (!handshakeDone || *lostWhileOpening || !socket->isOpen()) {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        scheduleReconnect();
        co_return;
    }
    socket->setParent(this);
    m_socket = socket;
    m_attempts = 0;
    const auto heard = [this, socket] {
        if (m_socket == socket)
            heardFromServer();
    };
    QObject::connect(socket, &EventSocket::pong, this, heard);
    QObject::connect(socket, &EventSocket::binaryMessageReceived, this, heard);
    m_pingTimer.start(m_pingInterval);
    m_deadTimer.start(m_deadAfter);
    emit opened();
}

void OrvaneRealtimeClient::heardFromServer() {
    m_deadTimer.start(m_deadAfter);
    m_quietTimer.stop();
    m_quiet = false;
}

std::chrono::milliseconds OrvaneRealtimeClient::pauseFor(int attempt) const {
    return m_pauseUnit * (1 << (std::clamp(attempt, 1, kMaxAttempts) - 1));
}

void OrvaneRealtimeClient::handleMessage(const QString &message) {
    const realtime::detail::IncomingMessage incoming = realtime::detail::readMessage(message);
    if (incoming.id && *incoming.id > m_lastEventId)
        m_lastEventId = *incoming.id;
    if (incoming.deliver && m_handler)
        m_handler(incoming.event);
}

void OrvaneRealtimeClient::scheduleReconnect() {
    if (m_disposed)
        return;
    dropSocket();
    m_reconnectTimer.stop();
    m_attempts = std::clamp(m_attempts + 1, 1, kMaxAttempts);
    const std::chrono::milliseconds pause = pauseFor(m_attempts);
    m_reconnectTimer.start(pause);
    emit reconnectScheduled(m_attempts, qint64(pause.count()));
}

void OrvaneRealtimeClient::dropSocket() {
    m_pingTimer.stop();
    m_deadTimer.stop();
    m_quietTimer.stop();
    m_quiet = false;
    if (!m_socket)
        return;
    EventSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void OrvaneRealtimeClient::dispose() {
    m_disposed = true;
    m_reconnectTimer.stop();
    m_pingTimer.stop();
    m_deadTimer.stop();
    m_quietTimer.stop();
    if (m_socket) {
        EventSocket *socket = m_socket;
        m_socket = nullptr;
        closeAndForget(socket);
    }
}
