#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "devserver/demo_data.h"

class QTcpSocket;
class QWebSocket;
class DevHttpServer;

// Stands in for the account service, the business service and the restaurant's local server, on
// loopback only. Tests start it in-process and script faults per server and route; `make run`
// starts the executable beside the client.
class DevServer : public QObject {
    Q_OBJECT
public:
    enum Service { Account = 1, Business = 2, Local = 4 };
    Q_DECLARE_FLAGS(Services, Service)

    struct Options {
        QHostAddress accountAddress{QStringLiteral("127.0.0.1")};
        QHostAddress businessAddress{QStringLiteral("127.0.0.2")};
        QHostAddress localAddress{QStringLiteral("127.0.0.3")};
        quint16 accountPort = 8080;
        quint16 businessPort = 8080;
        quint16 localPort = 5000;
        Services services = Services(Account | Business | Local);
        int pingIntervalMs = 15000;
    };

    // Options for a test: a random 127.x.y.{1,2,3} triple, ephemeral ports for the two cloud
    // services and port 5000 for the local server, so parallel tests never collide.
    static Options testOptions();
    // A lone local server on `address`:5000, such as one that only a LAN scan can find.
    static Options localOnly(const QHostAddress &address);

    struct Request {
        Service service = Account;
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QHostAddress peer;
        qint64 atMs = 0; // since the server started

        QByteArray header(const QByteArray &name) const;
        QString bearer() const; // the token of "Authorization: Bearer ..." or empty
        // The body as a JSON object; `ok` false when it is not one.
        QJsonObject json(bool *ok = nullptr) const;
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=utf-8";
        static Reply json(const QJsonObject &o, int status = 200);
        static Reply json(const QJsonArray &a, int status = 200);
        static Reply text(const QByteArray &t, int status = 200);
        static Reply error(int status, const QString &message);
    };

    // A scripted misbehaviour of one server for one route ("*" for every route).
    struct Fault {
        int status = 0;               // answer this status (with `body`) instead of the handler's
        QByteArray body;              // body of that answer
        int delayMs = 0;              // wait before answering
        bool drop = false;            // close the connection without answering, handler not run
        bool applyThenDrop = false;   // run the handler (its effect stays), then close without answering
        bool blackHole = false;       // accept the request and never answer
        bool applyEvenIfGone = false; // with delayMs: the handler runs after the delay even when the
                                      // client has hung up meanwhile (a late answer still applied)
        int trickleMs = 0;            // send the answer one byte every `trickleMs`, endlessly
        int times = -1;               // how many requests it affects; -1 for all
        QByteArray method;            // only requests of this method ("POST"); empty for every method
    };

    using Handler = std::function<Reply(const Request &)>;

    DevServer() : DevServer(Options()) {}
    explicit DevServer(Options options, QObject *parent = nullptr);
    ~DevServer() override;

    bool start(QString *error = nullptr);
    void stop();

    const Options &options() const { return m_options; }
    // "http://" + address + ":" + port of a service.
    QUrl baseUrl(Service service) const;
    // baseUrl(service) with `path`.
    QUrl url(Service service, const QString &path) const;

    // Routes. `path` is exact, or ends with "/*" to take every path below it.
    void route(const QByteArray &method, const QString &path, Services services, Handler handler);

    // Faults. A fault for one method takes precedence over one for every method.
    void setFault(Service service, const QString &path, const Fault &fault);
    void clearFaults();
    // Closes (or reopens) a server's listening socket and drops its connections.
    void setDown(Service service, bool down);
    bool isDown(Service service) const;
    // Holds the service's event sockets that are open now open and mute, as a connection does when
    // the path to the server stalls without closing: no event, ping or pong goes out and nothing the
    // client sends is read. Sockets opened meanwhile are served as usual. setMuted(service, false)
    // resumes the held sockets that are still connected, sending first the frames held back, in
    // order; those the client gave up on meanwhile are closed.
    void setMuted(Service service, bool muted);
    bool isMuted(Service service) const;

    // Every request received, in order.
    QList<Request> requests() const { return m_log; }
    QList<Request> requests(Service service, const QString &path) const;
    void clearLog() { m_log.clear(); }
    // Time spent answering fault-free requests (routing, the demo data, writing the reply), so
    // figures taken against this server can leave its own work out.
    qint64 workNs() const { return m_workNs; }

    // Realtime events: appended with the next id and pushed to every open socket.
    qint64 emitEvent(const QString &type, const QJsonObject &extra = {});
    QJsonArray events() const { return m_events; }
    int openSockets() const;

    // Sessions. A session token maps to a demo account; tests may mint one directly.
    QString createSession(int userId);
    const DemoAccount *accountForToken(const QString &token) const;
    void revokeSession(const QString &token);

    DemoData &data() { return m_data; }

signals:
    void requestReceived(const DevServer::Request &request);

private:
    friend class DevHttpServer;
    struct RouteEntry {
        QByteArray method;
        QString path;
        Services services;
        Handler handler;
    };
    struct Endpoint {
        Service service;
        QHostAddress address;
        quint16 port = 0;
        DevHttpServer *http = nullptr;
        class QTcpServer *tcp = nullptr;
        bool down = false;
        QList<QPointer<QWebSocket>> sockets;
        bool muted = false;
        // The sockets held mute, each with its connection and the frames kept back from it.
        struct Held {
            QPointer<QWebSocket> socket;
            QPointer<QTcpSocket> transport;
            QStringList frames;
        };
        QList<Held> held;
    };

    // Sends `text` to `socket`, or holds it while the socket is mute.
    void sendFrame(Endpoint &endpoint, QWebSocket *socket, const QString &text);

    void handle(Service service, Request request, QTcpSocket *socket);
    void onWebSocket(Service service, QWebSocket *socket);
    Reply dispatch(const Request &request);
    bool takeFault(Service service, const QString &path, const QByteArray &method, Fault *fault);
    Endpoint *endpoint(Service service);
    const Endpoint *endpoint(Service service) const;
    static void writeReply(QTcpSocket *socket, const Reply &reply);
    void registerDefaultRoutes();

    Options m_options;
    QList<Endpoint> m_endpoints;
    QList<RouteEntry> m_routes;
    QHash<QString, Fault> m_faults; // key: service number + " " + method + " " + path
    QList<Request> m_log;
    qint64 m_workNs = 0;
    QJsonArray m_events;
    qint64 m_nextEventId = 1;
    QHash<QString, int> m_sessions; // token -> user id
    DemoData m_data;
    QElapsedTimer m_clock;
    QTimer m_ping;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DevServer::Services)
