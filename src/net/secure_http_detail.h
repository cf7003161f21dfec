#pragma once

#include "net/secure_http.h"

#include <QNetworkReply>
#include <chrono>
#include <functional>
#include <optional>

// The access layer's inner workings, open to its tests and benchmarks.
namespace secure_http::detail {

struct Limits {
    std::chrono::milliseconds attemptTimeout{8000}; // the whole attempt, answer included
    std::chrono::milliseconds retryPause{300};      // before a candidate's second attempt
    int attemptsPerCandidate = 2;
    // An unanswered candidate of a request that may be repeated gets a parallel attempt on the
    // next one after this long.
    std::chrono::milliseconds hedgeDelay{1500};
    std::chrono::milliseconds scanThrottle{30000};
    std::chrono::milliseconds scanTimeout{6000};
    qint64 maxReplyBytes = 16 * 1024 * 1024; // a day of sales is far below
};
Limits limits();
void setLimits(const Limits &limits);

// The LAN scan behind the local-server dialog's search (lan_discovery_io by default).
using Scanner = std::function<QCoro::Task<QStringList>()>;
void setScanner(Scanner scanner);
void resetScanner();

// Requests still retrying stop at their next step: no further candidate, no remembered
// base. Tests call it between cases, so a request left over from one cannot reach the next one's
// servers or settings.
void abandonInFlight();

// Performs one fixed request (method, body, headers) on whatever address it is given.
using SendOperation = std::function<QNetworkReply *(const QUrl &url)>;

// May this request be sent again after an attempt whose fate is unknown? Every method but POST;
// POST to the order endpoint (the server de-duplicates orders by request_id); and POST to the
// paths that only read (login, session check, the order and holder queries, the forecast).
bool isReplayable(const QByteArray &method, const QUrl &url);
// May the next candidate be tried while this one is still unanswered? GET, the POSTs that only
// read, and a replayable write whose JSON body names a request_id (the server recognises it).
bool isHedgeable(const QByteArray &method, const QUrl &url, const QByteArray &body);
// The path after the account or business base the address lies on ("/initses.php" for
// https://host/api/initses.php when that service's base is https://host/api); else its whole path.
QString pathAfterBase(const QUrl &address);

bool isRetryableStatus(int status);
// Statuses after which the server certainly did not apply the request.
bool isNotAppliedStatus(int status);

Headers secureHeaders(const Headers &extra = {});
QString normalizeBaseUrl(const QString &text);
QUrl replaceBase(const QUrl &address, const QString &base, const std::optional<QString> &path = std::nullopt);
QString baseOf(const QUrl &address);
bool canRememberBase(const QUrl &address);
// The account paths the local server also serves.
std::optional<QString> localPathFor(const QUrl &address);
// On the account service's host and, when the business service shares that host, below the
// account service's own path.
bool onAccountService(const QUrl &address);
bool isAccountRequest(const QUrl &address);
bool isBusinessRequest(const QUrl &address);
QList<QUrl> candidateUris(const QUrl &address);

// Tries the candidates of `address`: one after another, or (`hedged`) side by side after the
// hedge delay. No LAN scan takes part.
QCoro::Task<Result> sendWithRetry(QUrl address, SendOperation send, bool replayable, bool hedged = false);
// A LAN scan: forced ones (an administrator's search) always run and probe the private subnets;
// unforced ones at most once per throttle period and as the installation's switch says. Nothing
// found is remembered.
QCoro::Task<QStringList> discoveredLocalBases(bool force = false);

} // namespace secure_http::detail
