#include "devserver/devserver.h"

#include "devserver/routes.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <utility>

// A thin adapter: Qt HttpServer parses the requests, DevServer answers them on the raw socket so
// that faults (drops, black holes, trickles) can be played exactly.
class DevHttpServer : public QAbstractHttpServer {
public:
    DevHttpServer(DevServer *owner, DevServer::Service service) : m_owner(owner), m_service(service) {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
            while (hasPendingWebSocketConnections()) {
                // release() gives up ownership here; onWebSocket then either parents the socket to
                // the server or deletes it.
                std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
                m_owner->onWebSocket(m_service, ws.release());
            }
        });
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        // Replies and event frames leave at once: with Nagle's algorithm a second small write (two
        // events in a row) waits for the client's delayed acknowledgement, up to 40 ms here.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Upgrades to the event socket are completed by the base class when nothing is written.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return request.url().path() == QLatin1String("/ws/events") && m_service != DevServer::Account;
        DevServer::Request r;
        r.service = m_service;
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            r.method = "GET";
            break;
        case QHttpServerRequest::Method::Post:
            r.method = "POST";
            break;
        case QHttpServerRequest::Method::Put:
            r.method = "PUT";
            break;
        case QHttpServerRequest::Method::Delete:
            r.method = "DELETE";
            break;
        case QHttpServerRequest::Method::Head:
            r.method = "HEAD";
            break;
        case QHttpServerRequest::Method::Patch:
            r.method = "PATCH";
            break;
        case QHttpServerRequest::Method::Options:
            r.method = "OPTIONS";
            break;
        default:
            r.method = "OTHER";
            break;
        }
        r.path = request.url().path();
        r.query = request.query();
        r.headers = request.headers();
        r.body = request.body();
        r.peer = request.remoteAddress();
        m_owner->handle(m_service, std::move(r), socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override {
        DevServer::writeReply(socket, DevServer::Reply::error(404, QStringLiteral("Ruta no encontrada")));
    }

private:
    DevServer *m_owner;
    DevServer::Service m_service;
};

// The first of several headers with the same name wins. A missing header and one with an empty
// value both give an empty array.
QByteArray DevServer::Request::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString DevServer::Request::bearer() const {
    const QByteArray auth = header("Authorization").trimmed();
    if (!auth.startsWith("Bearer "))
        return {};
    // Seven is the length of "Bearer " with its space, so "Bearer  abc" leaves " abc" and the trim
    // gives "abc". An empty result counts as no session in accountForToken.
    return QString::fromUtf8(auth.mid(7)).trimmed();
}

// A malformed body or a top-level array gives an empty object, and so does a valid "{}". Only `ok`
// tells these apart.
QJsonObject DevServer::Request::json(bool *ok) const {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    const bool good = err.error == QJsonParseError::NoError && doc.isObject();
    if (ok)
        *ok = good;
    return good ? doc.object() : QJsonObject();
}

DevServer::Reply DevServer::Reply::json(const QJsonObject &o, int status) {
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}
DevServer::Reply DevServer::Reply::json(const QJsonArray &a, int status) {
    return {status, QJsonDocument(a).toJson(QJsonDocument::Compact)};
}
DevServer::Reply DevServer::Reply::text(const QByteArray &t, int status) {
    return {status, t, "text/plain; charset=utf-8"};
}
DevServer::Reply DevServer::Reply::error(int status, const QString &message) {
    return json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}}, status);
}

DevServer::Options DevServer::testOptions() {
    Options o;
    auto *rng = QRandomGenerator::global();
    const quint32 a = rng->bounded(10u, 250u), b = rng->bounded(1u, 250u);
    auto addr = [&](int last) {
        return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(a).arg(b).arg(last));
    };
    o.accountAddress = addr(1);
    o.businessAddress = addr(2);
    o.localAddress = addr(3);
    o.accountPort = 0;
    o.businessPort = 0;
    o.localPort = 5000;
    return o;
}

DevServer::Options DevServer::localOnly(const QHostAddress &address) {
    Options o;
    o.localAddress = address;
    o.localPort = 5000;
    // start() skips services whose bit is not set, so the account and business addresses are not
    // used.
    o.services = Local;
    return o;
}

static QString faultKey(DevServer::Service service, const QByteArray &method, const QString &path) {
    return QString::number(service) + QLatin1Char(' ') + QString::fromLatin1(method) + QLatin1Char(' ') +
           path;
}

DevServer::DevServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_data(DemoData::seed()) {
    // Request times (`atMs`) count from construction, not from start().
    m_clock.start();
    registerDefaultRoutes();
    m_ping.setInterval(m_options.pingIntervalMs);
    // Pings go through sendFrame like events do, so a muted socket has them queued in order
    // instead of written.
    connect(&m_ping, &QTimer::timeout, this, [this] {
        const QString ping = QStringLiteral("{\"type\":\"ping\"}");
        for (Endpoint &e : m_endpoints)
            for (const auto &ws : std::as_const(e.sockets))
                if (ws)
                    sendFrame(e, ws, ping);
    });
}

DevServer::~DevServer() {
    stop();
}

bool DevServer::start(QString *error) {
    const struct {
        Service s;
        QHostAddress a;
        quint16 p;
    } wanted[] = {
        {Account, m_options.accountAddress, m_options.accountPort},
        {Business, m_options.businessAddress, m_options.businessPort},
        {Local, m_options.localAddress, m_options.localPort},
    };
    for (const auto &w : wanted) {
        if (!(m_options.services & w.s))
            continue;
        if (!w.a.isLoopback()) {
            if (error)
                *error = QStringLiteral("only loopback addresses are served: %1").arg(w.a.toString());
            stop();
            return false;
        }
        Endpoint e;
        e.service = w.s;
        e.address = w.a;
        e.http = new DevHttpServer(this, w.s);
        e.http->setParent(this);
        e.tcp = new QTcpServer(e.http);
        if (!e.tcp->listen(w.a, w.p)) {
            if (error)
                *error = QStringLiteral("cannot listen on %1:%2: %3")
                             .arg(w.a.toString())
                             .arg(w.p)
                             .arg(e.tcp->errorString());
            delete e.http;
            stop();
            return false;
        }
        e.port = e.tcp->serverPort();
        e.http->bind(e.tcp);
        m_endpoints << e;
    }
    if (m_options.pingIntervalMs > 0)
        m_ping.start();
    return true;
}

// Event sockets are aborted before the listener is deleted, because their connections are its
// children. A second call finds an empty list and does nothing more. Sessions, the log and stored
// events are kept.
void DevServer::stop() {
    m_ping.stop();
    for (Endpoint &e : m_endpoints) {
        for (const auto &ws : std::as_const(e.sockets))
            if (ws)
                ws->abort();
        delete e.http;
    }
    m_endpoints.clear();
}

// Null when the service was not enabled or the server is not running. The pointer leads into
// m_endpoints, so don't keep it across start() or stop().
DevServer::Endpoint *DevServer::endpoint(Service service) {
    for (Endpoint &e : m_endpoints)
        if (e.service == service)
            return &e;
    return nullptr;
}
const DevServer::Endpoint *DevServer::endpoint(Service service) const {
    return const_cast<DevServer *>(this)->endpoint(service);
}

QUrl DevServer::baseUrl(Service service) const {
    const Endpoint *e = endpoint(service);
    if (!e)
        return {};
    return QUrl(QStringLiteral("http://%1:%2").arg(e->address.toString()).arg(e->port));
}

QUrl DevServer::url(Service service, const QString &path) const {
    QUrl u = baseUrl(service);
    u.setPath(path);
    return u;
}

void DevServer::route(const QByteArray &method, const QString &path, Services services, Handler handler) {
    // A later registration for the same route replaces the earlier one (tests override demo routes).
    for (RouteEntry &r : m_routes)
        if (r.method == method && r.path == path && r.services == services) {
            // The entry keeps its place in the list, which matters because dispatch takes the
            // first match. All three of method, path and services must be equal; the same path
            // with another service set becomes a separate entry.
            r.handler = std::move(handler);
            return;
        }
    m_routes.append({method, path, services, std::move(handler)});
}

void DevServer::setFault(Service service, const QString &path, const Fault &fault) {
    // Request methods arrive in upper case, so the fault's method is raised to match. The path "*"
    // covers the whole service.
    m_faults.insert(faultKey(service, fault.method.toUpper(), path), fault);
}

void DevServer::clearFaults() {
    m_faults.clear();
}

// The most specific fault wins: exact path and method, then exact path with no method, then "*"
// with the method, then "*" alone.
bool DevServer::takeFault(Service service, const QString &path, const QByteArray &method, Fault *fault) {
    for (const QString &p : {path, QStringLiteral("*")}) {
        for (const QByteArray &m : {method, QByteArray()}) {
            auto it = m_faults.find(faultKey(service, m, p));
            if (it == m_faults.end())
                continue;
            *fault = *it;
            // With `times` 2, the first hit leaves 1 and the second reaches 0 and erases the
            // entry. A value of 0 at the start is not counted down, so that fault stays until
            // clearFaults(). The copy above is made first because erasing ends the entry.
            if (it->times > 0 && --it->times == 0)
                m_faults.erase(it);
            return true;
        }
    }
    return false;
}

// Plays an outage while keeping the endpoint, its address and its port for the return. Does
// nothing when the service is not running or is already in the asked state.
void DevServer::setDown(Service service, bool down) {
    Endpoint *e = endpoint(service);
    if (!e || e->down == down)
        return;
    e->down = down;
    if (down) {
        e->tcp->close();
        for (const auto &ws : std::as_const(e->sockets))
            if (ws)
                ws->abort();
        e->sockets.clear();
        e->held.clear();
        // Closing the listener stops new connections but leaves open ones working, so they are
        // aborted here. The search is recursive and reaches the connections below the listener,
        // itself a child of the http object.
        for (QTcpSocket *s : e->http->findChildren<QTcpSocket *>())
            s->abort();
    } else {
        e->tcp->listen(e->address, e->port);
    }
}

namespace {
// The connection under an event socket: after the upgrade it stays the listener's child, and is
// told apart from the others by the client's address and port.
QTcpSocket *transportOf(const QTcpServer *listener, const QWebSocket *socket) {
    if (!listener || !socket)
        return nullptr;
    // Two connections open to one listener cannot share both client address and port, so the pair
    // identifies one.
    for (QTcpSocket *tcp : listener->findChildren<QTcpSocket *>())
        if (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress())
            return tcp;
    return nullptr;
}
} // namespace

// Plays a silent network path: event sockets stay open, but their input is not read and frames for
// them are queued in `held`. Plain HTTP requests are still answered, as handle() does not look at
// this flag.
void DevServer::setMuted(Service service, bool muted) {
    Endpoint *e = endpoint(service);
    if (!e || e->muted == muted)
        return;
    e->muted = muted;
    if (muted) {
        e->sockets.removeAll(nullptr);
        for (const auto &ws : std::as_const(e->sockets)) {
            QTcpSocket *tcp = transportOf(e->tcp, ws);
            // Nothing is read: the websocket answers no ping and sees no close until the path clears.
            if (tcp)
                tcp->blockSignals(true);
            e->held.append({ws, tcp, {}});
        }
        return;
    }
    // The list is emptied before anything is sent, so from here on sendFrame writes directly
    // instead of queueing.
    const QList<Endpoint::Held> held = std::exchange(e->held, {});
    for (const Endpoint::Held &h : held) {
        if (!h.socket)
            continue;
        // Must come before the signals emitted below, which a blocked object would swallow.
        if (h.transport)
            h.transport->blockSignals(false);
        if (!h.transport || h.transport->state() != QAbstractSocket::ConnectedState) {
            // The client left while nobody listened: the websocket is told now, and goes.
            e->sockets.removeAll(h.socket);
            if (h.transport)
                emit h.transport->stateChanged(h.transport->state());
            h.socket->abort();
            h.socket->deleteLater();
            continue;
        }
        // Queued frames leave in the order they were made, and before waiting input is read, so
        // replies to that input follow them.
        for (const QString &text : h.frames)
            h.socket->sendTextMessage(text);
        // Qt does not announce bytes already buffered a second time; without this they would wait
        // until the client sent more.
        if (h.transport->bytesAvailable() > 0)
            emit h.transport->readyRead(); // what arrived meanwhile, pings included
    }
}

bool DevServer::isMuted(Service service) const {
    const Endpoint *e = endpoint(service);
    return e && e->muted;
}

// Pings and events pass through here so that muting can hold them back. The greeting and replay in
// onWebSocket write to the socket directly.
void DevServer::sendFrame(Endpoint &endpoint, QWebSocket *socket, const QString &text) {
    for (Endpoint::Held &h : endpoint.held)
        if (h.socket == socket) {
            h.frames << text;
            return;
        }
    socket->sendTextMessage(text);
}

// A service that was not started counts as down.
bool DevServer::isDown(Service service) const {
    const Endpoint *e = endpoint(service);
    return !e || e->down;
}

// Oldest first, by exact path. Requests hit by a fault are included, and event connections appear
// with the method "WEBSOCKET".
QList<DevServer::Request> DevServer::requests(Service service, const QString &path) const {
    QList<Request> out;
    for (const Request &r : m_log)
        if (r.service == service && r.path == path)
            out << r;
    return out;
}

void DevServer::writeReply(QTcpSocket *socket, const Reply &reply) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " DEV\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    // The connection stays open after the reply, so the client depends on this byte count to find
    // the end of the body.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
}

DevServer::Reply DevServer::dispatch(const Request &request) {
    bool pathKnown = false;
    for (const RouteEntry &r : std::as_const(m_routes)) {
        if (!(r.services & request.service))
            continue;
        const bool match = r.path.endsWith(QLatin1String("/*")) ? request.path.startsWith(r.path.chopped(1))
                                                                : request.path == r.path;
        if (!match)
            continue;
        pathKnown = true;
        if (r.method == request.method)
            return r.handler(request);
    }
    return pathKnown ? Reply::error(405, QStringLiteral("Método no permitido"))
                     : Reply::error(404, QStringLiteral("Ruta no encontrada"));
}

void DevServer::handle(Service service, Request request, QTcpSocket *socket) {
    request.atMs = m_clock.elapsed();
    m_log << request;
    emit requestReceived(request);

    Fault fault;
    if (!takeFault(service, request.path, request.method, &fault)) {
        QElapsedTimer work;
        work.start();
        writeReply(socket, dispatch(request));
        m_workNs += work.nsecsElapsed();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    if (fault.blackHole)
        return;
    if (fault.drop) {
        socket->abort();
        return;
    }
    auto answer = [this, guard, fault, request] {
        if (!guard) {
            if (fault.applyEvenIfGone)
                dispatch(request);
            return;
        }
        if (fault.applyThenDrop) {
            dispatch(request);
            guard->abort();
            return;
        }
        Reply reply = fault.status ? Reply{fault.status, fault.body} : dispatch(request);
        if (fault.trickleMs > 0) {
            // Status line and headers at once, then a body that never ends.
            guard->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                         " DEV\r\nContent-Type: text/plain\r\nContent-Length: 100000000\r\n\r\n");
            auto *timer = new QTimer(guard);
            connect(timer, &QTimer::timeout, guard, [guard] {
                if (guard)
                    guard->write("x");
            });
            timer->start(fault.trickleMs);
            return;
        }
        writeReply(guard, reply);
    };
    if (fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, this, answer);
    else
        answer();
}

void DevServer::onWebSocket(Service service, QWebSocket *socket) {
    Endpoint *e = endpoint(service);
    if (!e || e->down) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    Request r;
    r.service = service;
    r.method = "WEBSOCKET";
    r.path = socket->requestUrl().path();
    r.query = QUrlQuery(socket->requestUrl());
    r.atMs = m_clock.elapsed();
    m_log << r;
    emit requestReceived(r);

    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QString token = r.query.queryItemValue(QStringLiteral("session_token"), QUrl::FullyDecoded);
    if (!accountForToken(token)) {
        socket->sendTextMessage(QStringLiteral("{\"type\":\"auth.error\"}"));
        return; // the socket stays open; the client decides
    }
    e->sockets.removeAll(nullptr);
    e->sockets << socket;
    socket->sendTextMessage(QStringLiteral("{\"type\":\"connected\"}"));
    bool ok = false;
    const qint64 lastId = r.query.queryItemValue(QStringLiteral("last_id")).toLongLong(&ok);
    for (const QJsonValue &ev : std::as_const(m_events))
        if (ok && ev.toObject().value(QStringLiteral("id")).toInteger() > lastId)
            socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(ev.toObject()).toJson(QJsonDocument::Compact)));
}

// `id` and `type` are written after the extra fields and replace fields of the same name there.
// The event is stored even with no socket open, so a client connecting later can ask for it by
// last_id.
qint64 DevServer::emitEvent(const QString &type, const QJsonObject &extra) {
    QJsonObject ev = extra;
    const qint64 id = m_nextEventId++;
    ev.insert(QStringLiteral("id"), id);
    ev.insert(QStringLiteral("type"), type);
    m_events.append(ev);
    const QString text = QString::fromUtf8(QJsonDocument(ev).toJson(QJsonDocument::Compact));
    for (Endpoint &e : m_endpoints) {
        // sendFrame uses the pointer without a check, so entries of deleted sockets are removed
        // first.
        e.sockets.removeAll(nullptr);
        for (const auto &ws : std::as_const(e.sockets))
            sendFrame(e, ws, text);
    }
    return id;
}

int DevServer::openSockets() const {
    int n = 0;
    for (const Endpoint &e : m_endpoints)
        for (const auto &ws : e.sockets)
            if (ws && ws->state() == QAbstractSocket::ConnectedState)
                ++n;
    return n;
}

// Two 64-bit random numbers in hex, up to 32 characters, as leading zeros are not padded. Sessions
// are keyed by token, so one user can hold several.
QString DevServer::createSession(int userId) {
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16) +
                          QString::number(QRandomGenerator::global()->generate64(), 16);
    m_sessions.insert(token, userId);
    return token;
}

// The session stores only the account id, and the account is looked up anew on each call. Null for
// an empty or unknown token, or when no account has that id.
const DemoAccount *DevServer::accountForToken(const QString &token) const {
    if (token.isEmpty())
        return nullptr;
    auto it = m_sessions.constFind(token);
    return it == m_sessions.constEnd() ? nullptr : m_data.account(*it);
}

void DevServer::revokeSession(const QString &token) {
    m_sessions.remove(token);
}

void DevServer::registerDefaultRoutes() {
    devroutes::installAll(*this);
}
