#pragma once

class QIODevice;

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

// The one road to the servers: every request is tried on its candidate servers (the cloud address
// and the restaurant's local server) with a time-out and one retry each, carries the session's
// bearer token, and the server that answered is remembered for the next request.
namespace secure_http {

using Headers = QMap<QString, QString>;

struct Response {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString reason;
    QUrl url; // the candidate that answered
};

// Either a response of any status (`ok` true) or a failure with its message.
struct Result {
    bool ok = false;
    Response response;
    QString error;

    int status() const { return ok ? response.status : 0; }
    const QByteArray &body() const { return response.body; }
};

// A write the server may already have applied is never sent twice: a POST (except to
// /realizar_pedido, which the server de-duplicates by request_id, and to the paths that only read:
// /initses.php, /verificar_sesion.php, /pedidos_mesa, /pedidos_titular, /buscar_mesas_por_titular,
// /ai_sales_forecast.php) goes on to the next attempt or server only when it certainly did not
// arrive (connection refused, name not found, TLS failure, not fully written) or was answered 408,
// 429, 503, 521-523, 525, 526 or 530; after anything else the caller gets that answer or that
// failure at once. A reply larger than 16 MiB fails the request ("Respuesta demasiado grande").
// A request that may be repeated (GET, the POSTs that only read, an order carrying its request_id)
// whose current server has not answered within 1.5 s is also sent to the next candidate; the
// first usable answer wins and the other attempt is aborted. Every other write keeps to one
// server at a time. Requests go only to the configured servers and the one that answered last; an
// account-service request other than sign-in, the session check and the company record goes to the
// account service alone. Internals and limits: secure_http_detail.h.
QCoro::Task<Result> get(const QUrl &url);
QCoro::Task<Result> post(const QUrl &url, const QByteArray &body, const Headers &headers = {});
QCoro::Task<Result> put(const QUrl &url, const QByteArray &body, const Headers &headers = {});
QCoro::Task<Result> del(const QUrl &url, const Headers &headers = {}, const QByteArray &body = {});

// Local-server settings.
QString getLocalApiBaseUrl();
bool getLocalApiEnabled();
void saveLocalApiSettings(const QString &baseUrl, bool enabled);
// The administrator's search: scans the named hosts and the private subnets, now. What it finds
// is only offered; nothing is remembered or used until it is saved as the local server.
QCoro::Task<QStringList> discoverAvailableLocalApiBaseUrls();

// Tells, after the fact, that a server answered one of the station's requests (with a status not
// worth retrying), so that work waiting for a server, such as the order outbox, goes out then.
class AnswerNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered();
};
AnswerNotifier &answers();

// The process's one network client.
QNetworkAccessManager &network();

// A request body that can be read once only: Qt then fails a request whose connection closed
// before the answer instead of silently sending it again. For callers that talk to the network
// directly and must never repeat a write.
QIODevice *oneShotBody(QByteArray data, QObject *parent = nullptr);

// Settings keys owned by the access layer.
inline constexpr auto kLocalApiEnabled = "orvane_local_api_enabled";
inline constexpr auto kLocalApiBaseUrl = "orvane_local_api_base_url";
inline constexpr auto kActiveApiBaseUrl = "orvane_active_api_base_url";
inline constexpr auto kLanDiscoveryLastRun = "orvane_lan_discovery_last_run";

} // namespace secure_http
