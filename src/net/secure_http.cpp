#include "net/secure_http.h"

#include "common/installation_settings.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "net/lan_discovery_io.h"
#include "net/secure_http_detail.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace secure_http {

using namespace detail;

namespace {

Limits &currentLimits() {
    static Limits limits;
    return limits;
}

Scanner &currentScanner() {
    static Scanner scanner;
    return scanner;
}

SettingsStore &store() {
    return SettingsStore::instance();
}

// Bumped by abandonInFlight(); a request started under an older value stops at its next step.
quint64 &generation() {
    static quint64 value = 0;
    return value;
}

// Called on every request; the store leaves an unchanged base alone.
void remember(const QString &base) {
    store().setString(QString::fromLatin1(kActiveApiBaseUrl), base);
}

const QString kRequestFailed = QStringLiteral("Request failed");
const QString kReplyTooLarge = QStringLiteral("Respuesta demasiado grande");

const QStringList &accountLocalPaths() {
    static const QStringList paths{QStringLiteral("/initses.php"), QStringLiteral("/verificar_sesion.php"),
                                   QStringLiteral("/restaurante_info.php")};
    return paths;
}

// POSTs that change nothing on the server (a repeated login only issues another token): they
// follow the resend and failover rules of a GET, so sign-in still works when only the local
// server answers.
const QStringList &readOnlyPostPaths() {
    static const QStringList paths{QStringLiteral("/initses.php"),
                                   QStringLiteral("/verificar_sesion.php"),
                                   QStringLiteral("/pedidos_mesa"),
                                   QStringLiteral("/pedidos_titular"),
                                   QStringLiteral("/buscar_mesas_por_titular"),
                                   QStringLiteral("/ai_sales_forecast.php")};
    return paths;
}

bool sameService(const QUrl &address, const QUrl &base) {
    return !base.isEmpty() && address.scheme() == base.scheme() &&
           address.host().compare(base.host(), Qt::CaseInsensitive) == 0;
}

QString fullText(const QUrl &url) {
    return url.toString(QUrl::FullyEncoded);
}

// One attempt on one candidate.
struct Attempt {
    bool answered = false;
    Response response;
    QString error;
    // The request may have reached a server that could apply it.
    bool delivered = false;
    bool tooLarge = false;
};

struct AttemptFlags {
    bool sent = false;     // request fully handed to the connection
    bool received = false; // some answer arrived
    bool timedOut = false;
    bool tooLarge = false;
    bool readQueued = false; // the rest of what has arrived is read in a later turn
    QByteArray body;         // read as it arrives, so that an oversized one is stopped early
};

bool isTransportError(QNetworkReply::NetworkError e) {
    // Below 100: connection and network errors; 100-199: proxy errors; 399: broken protocol. The
    // other codes only mirror an HTTP status that did arrive.
    return (e != QNetworkReply::NoError && e < 200) || e == QNetworkReply::ProtocolFailure ||
           e == QNetworkReply::ContentReSendError;
}

bool failedBeforeSending(QNetworkReply::NetworkError e) {
    return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError ||
           e == QNetworkReply::SslHandshakeFailedError || e == QNetworkReply::ProxyConnectionRefusedError ||
           e == QNetworkReply::ProxyNotFoundError;
}

// A large answer from a nearby server is all there in one go (a day of sales: megabytes). Copying
// it into fresh memory at once stalls the interface for many milliseconds, mostly the system
// handing over the pages, so it is read a slice per turn of the event loop.
constexpr qint64 kReadSlice = 256 * 1024;

// Appends up to a slice of what the reply holds straight into `body`: readAll() would first copy
// it into a new array.
void readSlice(QNetworkReply *reply, QByteArray &body) {
    const qint64 available = qMin(reply->bytesAvailable(), kReadSlice);
    if (available <= 0)
        return;
    const qsizetype at = body.size();
    body.resize(at + qsizetype(available));
    const qint64 got = reply->read(body.data() + at, available);
    body.resize(at + qsizetype(qMax<qint64>(0, got)));
}

// Reads a slice of what has arrived and leaves the rest to the next turn.
void readArrived(QNetworkReply *reply, const std::shared_ptr<AttemptFlags> &flags, qint64 maxBytes) {
    flags->readQueued = false;
    if (flags->tooLarge)
        return;
    readSlice(reply, flags->body);
    if (flags->body.size() > maxBytes) {
        // A runaway or hostile server must not fill the till's memory.
        flags->tooLarge = true;
        flags->body.clear();
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    if (reply->bytesAvailable() > 0) {
        flags->readQueued = true;
        QTimer::singleShot(0, reply, [reply, flags, maxBytes] {
            if (flags->readQueued)
                readArrived(reply, flags, maxBytes);
        });
    }
}

// Replies of one request's parallel attempts, aborted once another attempt has won.
using InFlight = std::shared_ptr<QList<QPointer<QNetworkReply>>>;

QCoro::Task<Attempt> attemptOnce(SendOperation send, QUrl url, std::chrono::milliseconds cap, qint64 maxBytes,
                                 InFlight inFlight = {}) {
    Attempt a;
    QNetworkReply *reply = send(url);
    if (!reply) {
        a.error = kRequestFailed;
        co_return a;
    }
    if (inFlight)
        inFlight->append(reply);
    auto flags = std::make_shared<AttemptFlags>();
    // "Request sent" comes once the head is written, and the progress signal's total only counts
    // what the connection has taken so far from a body that is not buffered: a stalled upload
    // would look complete. A body counts as sent when all of its declared size has gone out.
    const qint64 bodySize = reply->request().header(QNetworkRequest::ContentLengthHeader).toLongLong();
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [flags, bodySize] {
        if (bodySize <= 0)
            flags->sent = true;
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [flags, bodySize](qint64 sent, qint64) {
        if (sent >= bodySize)
            flags->sent = true;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [flags] { flags->received = true; });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, flags, maxBytes] {
        flags->received = true;
        if (flags->tooLarge)
            return;
        if (flags->body.isEmpty()) {
            // A large reply grows in one allocation instead of many copies.
            const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (declared > 0 && declared <= maxBytes)
                flags->body.reserve(declared);
        }
        if (!flags->readQueued)
            readArrived(reply, flags, maxBytes);
    });

    // The transfer time-out only measures silence: a server trickling bytes would never hit it.
    QTimer cap_timer;
    cap_timer.setSingleShot(true);
    QObject::connect(&cap_timer, &QTimer::timeout, reply, [reply, flags] {
        flags->timedOut = true;
        reply->abort();
    });
    cap_timer.start(cap);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    cap_timer.stop();

    flags->readQueued = false;
    const QPointer<QNetworkReply> alive(reply);
    while (!flags->tooLarge && !flags->timedOut && reply->bytesAvailable() > 0) {
        readSlice(reply, flags->body);
        flags->tooLarge = flags->body.size() > maxBytes;
        if (!flags->tooLarge && reply->bytesAvailable() > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!alive) {
                // Its connection was torn down (the program closing) between two slices.
                a.error = kRequestFailed;
                co_return a;
            }
        }
    }
    const QNetworkReply::NetworkError err = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (flags->tooLarge) {
        a.tooLarge = true;
        a.delivered = true;
        a.error = kReplyTooLarge;
    } else if (!flags->timedOut && !isTransportError(err) && status.isValid()) {
        a.answered = true;
        a.delivered = true;
        a.response.status = status.toInt();
        a.response.body = std::move(flags->body);
        a.response.headers = reply->rawHeaderPairs();
        a.response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        a.response.url = url;
    } else {
        if (flags->timedOut)
            a.error =
                QStringLiteral("Operation timed out after %1 ms: %2").arg(cap.count()).arg(fullText(url));
        else if (err == QNetworkReply::ContentReSendError)
            a.error = QStringLiteral("Connection closed before the answer: %1").arg(fullText(url));
        else
            a.error = reply->errorString();
        a.delivered = !failedBeforeSending(err) && (flags->sent || flags->received);
    }
    reply->disconnect();
    reply->deleteLater();
    co_return a;
}

// What one request has gathered across its candidates and both lists.
struct Progress {
    std::optional<Response> lastResponse;
    QString lastError;
};

// Tries `list` in order; a value ends the request.
QCoro::Task<std::optional<Result>> tryList(QList<QUrl> list, QUrl requested, SendOperation send,
                                           bool replayable, std::shared_ptr<Progress> progress) {
    const Limits lim = currentLimits();
    const quint64 started = generation();
    for (const QUrl &candidate : std::as_const(list)) {
        for (int n = 0; n < lim.attemptsPerCandidate; ++n) {
            if (n > 0)
                co_await QCoro::sleepFor(lim.retryPause);
            if (generation() != started)
                co_return Result{false, {}, kRequestFailed};
            const Attempt a = co_await attemptOnce(send, candidate, lim.attemptTimeout, lim.maxReplyBytes);
            // The server did answer; asking another one for the same oversized reply helps nobody.
            if (a.tooLarge)
                co_return Result{false, {}, a.error};
            if (!a.answered) {
                progress->lastError = a.error;
                // A write that may have been applied is never sent again, here or elsewhere.
                if (!replayable && a.delivered)
                    co_return Result{false, {}, a.error};
                continue;
            }
            const int status = a.response.status;
            if (isRetryableStatus(status)) {
                progress->lastResponse = a.response;
                if (!replayable && !isNotAppliedStatus(status))
                    co_return Result{true, a.response, {}};
                continue;
            }
            if (status == 404 && fullText(candidate) != fullText(requested))
                break; // this substitute lacks the path
            if (canRememberBase(candidate) && generation() == started)
                remember(baseOf(candidate));
            emit answers().answered();
            co_return Result{true, a.response, {}};
        }
    }
    co_return std::nullopt;
}

// One request's candidates tried side by side: each candidate keeps its own attempts and pause,
// and the next one starts when the current one has ended or has gone unanswered for the hedge
// delay. The first usable answer ends the race and the other attempts are aborted.
struct Race {
    QList<QUrl> list;
    QUrl requested;
    SendOperation send;
    std::shared_ptr<Progress> progress;
    Limits limits;
    quint64 started = 0;
    qsizetype next = 0; // the next candidate to start
    int running = 0;
    std::optional<Result> outcome;
    InFlight inFlight = std::make_shared<QList<QPointer<QNetworkReply>>>();
    QPointer<QTimer> waker;

    bool over() const { return outcome.has_value() || generation() != started; }
    void wake() {
        if (waker)
            waker->start(0);
    }
    void settle(Result result) {
        if (over())
            return;
        outcome = std::move(result);
        const auto replies = *inFlight;
        for (const QPointer<QNetworkReply> &reply : replies)
            if (reply && !reply->isFinished())
                reply->abort();
        wake();
    }
};

void startNext(const std::shared_ptr<Race> &race);

QCoro::Task<> runCandidate(std::shared_ptr<Race> race, QUrl candidate) {
    // Hands on to the next candidate once: on the hedge delay or when this one is done.
    auto handedOn = std::make_shared<bool>(false);
    const auto handOn = [race, handedOn] {
        if (*handedOn || race->over())
            return;
        *handedOn = true;
        startNext(race);
    };
    QTimer hedge;
    hedge.setSingleShot(true);
    hedge.setTimerType(Qt::PreciseTimer);
    QObject::connect(&hedge, &QTimer::timeout, &hedge, handOn);
    hedge.start(race->limits.hedgeDelay);

    for (int n = 0; n < race->limits.attemptsPerCandidate && !race->over(); ++n) {
        if (n > 0) {
            co_await QCoro::sleepFor(race->limits.retryPause);
            if (race->over())
                break;
        }
        const Attempt a = co_await attemptOnce(race->send, candidate, race->limits.attemptTimeout,
                                               race->limits.maxReplyBytes, race->inFlight);
        if (race->over())
            break;
        if (a.tooLarge) {
            race->settle(Result{false, {}, a.error});
            break;
        }
        if (!a.answered) {
            race->progress->lastError = a.error;
            continue;
        }
        if (isRetryableStatus(a.response.status)) {
            race->progress->lastResponse = a.response;
            continue;
        }
        if (a.response.status == 404 && fullText(candidate) != fullText(race->requested))
            break;
        if (canRememberBase(candidate))
            remember(baseOf(candidate));
        emit answers().answered();
        race->settle(Result{true, a.response, {}});
        break;
    }
    hedge.stop();
    --race->running;
    handOn();
    // The last candidate has ended (handing on started any that was left).
    if (race->running == 0)
        race->wake();
}

void startNext(const std::shared_ptr<Race> &race) {
    if (race->next >= race->list.size())
        return;
    const QUrl candidate = race->list.at(race->next++);
    ++race->running;
    (void)runCandidate(race, candidate);
}

QCoro::Task<std::optional<Result>> raceList(QList<QUrl> list, QUrl requested, SendOperation send,
                                            std::shared_ptr<Progress> progress) {
    if (list.isEmpty())
        co_return std::nullopt;
    auto race = std::make_shared<Race>();
    race->list = std::move(list);
    race->requested = std::move(requested);
    race->send = std::move(send);
    race->progress = std::move(progress);
    race->limits = currentLimits();
    race->started = generation();
    // Woken when the race is decided or every candidate has ended; the interval only keeps it
    // armed meanwhile.
    auto *waker = new QTimer;
    waker->setSingleShot(true);
    waker->start(std::chrono::hours(24));
    race->waker = waker;
    startNext(race);
    co_await qCoro(waker).waitForTimeout();
    delete waker;
    if (generation() != race->started)
        co_return Result{false, {}, kRequestFailed};
    co_return race->outcome;
}

// A write the server recognises when it comes again: its body names a request_id.
bool carriesRequestId(const QByteArray &body) {
    if (body.isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() && !doc.object().value(QStringLiteral("request_id")).toString().trimmed().isEmpty();
}

// A body that can be read once only. Qt silently resends a request whose connection closed
// before the answer, even a POST that the server may have applied; with a body it cannot rewind
// it fails instead (ContentReSendError), so every attempt is exactly one exchange.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override {
        const qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

QNetworkRequest makeRequest(const QUrl &url, const Headers &headers, qsizetype bodySize) {
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (bodySize > 0 && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, bodySize);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    return request;
}

SendOperation operation(QByteArray method, QByteArray body, Headers headers) {
    return [method, body, headers](const QUrl &url) -> QNetworkReply * {
        const QNetworkRequest request = makeRequest(url, headers, body.size());
        auto *device = new OneShotBody(body, nullptr);
        QNetworkReply *reply = network().sendCustomRequest(request, method, device);
        device->setParent(reply);
        return reply;
    };
}

QCoro::Task<Result> send(QByteArray method, QUrl url, QByteArray body, Headers extra) {
    const Headers headers = secureHeaders(extra);
    return sendWithRetry(url, operation(method, body, headers), isReplayable(method, url),
                         isHedgeable(method, url, body));
}

struct ScanRace {
    std::optional<QStringList> result;
    QPointer<QTimer> timer;
};

QCoro::Task<> runScan(std::shared_ptr<ScanRace> race, Scanner scanner) {
    QStringList found = co_await scanner();
    race->result = std::move(found);
    if (race->timer)
        race->timer->start(0);
}

} // namespace

QIODevice *oneShotBody(QByteArray data, QObject *parent) {
    return new OneShotBody(std::move(data), parent);
}

AnswerNotifier &answers() {
    static AnswerNotifier *notifier = new AnswerNotifier;
    return *notifier;
}

QNetworkAccessManager &network() {
    // Lives as long as the process: every request shares its connections.
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    return *nam;
}

QCoro::Task<Result> get(const QUrl &url) {
    return send("GET", url, {}, {});
}
QCoro::Task<Result> post(const QUrl &url, const QByteArray &body, const Headers &headers) {
    return send("POST", url, body, headers);
}
QCoro::Task<Result> put(const QUrl &url, const QByteArray &body, const Headers &headers) {
    return send("PUT", url, body, headers);
}
QCoro::Task<Result> del(const QUrl &url, const Headers &headers, const QByteArray &body) {
    return send("DELETE", url, body, headers);
}

QString getLocalApiBaseUrl() {
    const QString base = store().getString(QString::fromLatin1(kLocalApiBaseUrl)).trimmed();
    return base.isEmpty() ? InstallationSettings::current().defaultLocalBase() : base;
}

bool getLocalApiEnabled() {
    return store().getBool(QString::fromLatin1(kLocalApiEnabled), true);
}

void saveLocalApiSettings(const QString &baseUrl, bool enabled) {
    store().setBool(QString::fromLatin1(kLocalApiEnabled), enabled);
    store().setString(QString::fromLatin1(kLocalApiBaseUrl), normalizeBaseUrl(baseUrl));
    if (!enabled)
        store().remove(QString::fromLatin1(kActiveApiBaseUrl));
}

QCoro::Task<QStringList> discoverAvailableLocalApiBaseUrls() {
    return discoveredLocalBases(true);
}

namespace detail {

Limits limits() {
    return currentLimits();
}
void setLimits(const Limits &limits) {
    currentLimits() = limits;
}

void setScanner(Scanner scanner) {
    currentScanner() = std::move(scanner);
}
void resetScanner() {
    currentScanner() = nullptr;
}

void abandonInFlight() {
    ++generation();
}

bool isReplayable(const QByteArray &method, const QUrl &url) {
    if (method.toUpper() != "POST")
        return true;
    const QString path = pathAfterBase(url);
    return path == QLatin1String("/realizar_pedido") || readOnlyPostPaths().contains(path);
}

bool isHedgeable(const QByteArray &method, const QUrl &url, const QByteArray &body) {
    const QByteArray m = method.toUpper();
    if (m == "GET")
        return true;
    if (m == "POST" && readOnlyPostPaths().contains(pathAfterBase(url)))
        return true;
    return isReplayable(method, url) && carriesRequestId(body);
}

QString pathAfterBase(const QUrl &address) {
    const InstallationSettings &inst = InstallationSettings::current();
    QString path = address.path();
    for (const QUrl &base : {inst.accountBase, inst.businessBase}) {
        if (!sameService(address, base))
            continue;
        QString prefix = base.path();
        while (prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        if (!prefix.isEmpty() && path.startsWith(prefix + QLatin1Char('/')))
            return path.mid(prefix.size());
    }
    return path;
}

bool isRetryableStatus(int status) {
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
    case 520:
    case 521:
    case 522:
    case 523:
    case 524:
    case 525:
    case 526:
    case 530:
        return true;
    default:
        return false;
    }
}

bool isNotAppliedStatus(int status) {
    switch (status) {
    case 408:
    case 429:
    case 503:
    case 521:
    case 522:
    case 523:
    case 525:
    case 526:
    case 530:
        return true;
    default:
        return false;
    }
}

Headers secureHeaders(const Headers &extra) {
    Headers headers = extra;
    const QString token = session::token();
    if (!token.isEmpty()) {
        // Only the layer speaks for the session: a caller's value never survives.
        for (auto it = headers.begin(); it != headers.end();) {
            if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    }
    return headers;
}

QString normalizeBaseUrl(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return InstallationSettings::current().defaultLocalBase();
    if (!t.startsWith(QLatin1String("http://")) && !t.startsWith(QLatin1String("https://")))
        t.prepend(QLatin1String("http://"));
    while (t.endsWith(QLatin1Char('/')))
        t.chop(1);
    return t;
}

QUrl replaceBase(const QUrl &address, const QString &base, const std::optional<QString> &path) {
    QUrl url(normalizeBaseUrl(base));
    url.setPath(path ? *path : address.path());
    url.setQuery(address.hasQuery() ? address.query(QUrl::FullyEncoded) : QString(), QUrl::TolerantMode);
    url.setFragment(address.hasFragment() ? address.fragment(QUrl::FullyEncoded) : QString(),
                    QUrl::TolerantMode);
    return url;
}

QString baseOf(const QUrl &address) {
    QString base = address.scheme() + QLatin1String("://") + address.host();
    const int port = address.port();
    const int defaultPort = address.scheme() == QLatin1String("https")  ? 443
                            : address.scheme() == QLatin1String("http") ? 80
                                                                        : -1;
    if (port >= 0 && port != defaultPort)
        base += QLatin1Char(':') + QString::number(port);
    return base;
}

bool canRememberBase(const QUrl &address) {
    const QUrl account = InstallationSettings::current().accountBase;
    return address.host().compare(account.host(), Qt::CaseInsensitive) != 0;
}

std::optional<QString> localPathFor(const QUrl &address) {
    const QString path = pathAfterBase(address);
    if (accountLocalPaths().contains(path))
        return path;
    return std::nullopt;
}

bool onAccountService(const QUrl &address) {
    const QUrl account = InstallationSettings::current().accountBase;
    if (!sameService(address, account))
        return false;
    // Both services may share a host; the account service's own path tells them apart.
    QString prefix = account.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QUrl business = InstallationSettings::current().businessBase;
    if (prefix.isEmpty() || !sameService(address, business))
        return true;
    return address.path().startsWith(prefix + QLatin1Char('/'));
}

bool isAccountRequest(const QUrl &address) {
    return onAccountService(address) && localPathFor(address).has_value();
}

bool isBusinessRequest(const QUrl &address) {
    return sameService(address, InstallationSettings::current().businessBase);
}

QList<QUrl> candidateUris(const QUrl &address) {
    if (!getLocalApiEnabled())
        return {address};
    const InstallationSettings &inst = InstallationSettings::current();
    const QString local = getLocalApiBaseUrl();
    const QString remembered = store().getString(QString::fromLatin1(kActiveApiBaseUrl)).trimmed();
    const std::optional<QString> path = localPathFor(address);

    QList<QUrl> out;
    QStringList seen;
    auto add = [&](const QUrl &url) {
        const QString text = fullText(url);
        if (!seen.contains(text)) {
            seen << text;
            out << url;
        }
    };
    auto addLocal = [&] {
        add(replaceBase(address, local, path));
        if (local == inst.defaultLocalBase())
            add(replaceBase(address, inst.fallbackLocalBase(), path));
    };

    // NOLINTNEXTLINE(bugprone-branch-clone): the same step as the last branch, for another reason
    if (onAccountService(address) && !path) {
        // Passwords, staff accounts and the accounting keys go to the account service or fail.
        add(address);
    } else if (isAccountRequest(address)) {
        add(address);
        if (!remembered.isEmpty() && QUrl(normalizeBaseUrl(remembered))
                                             .host()
                                             .compare(inst.businessBase.host(), Qt::CaseInsensitive) != 0)
            add(replaceBase(address, remembered, path));
        addLocal();
    } else if (isBusinessRequest(address)) {
        if (!remembered.isEmpty())
            add(replaceBase(address, remembered, path));
        add(address);
        addLocal();
    } else {
        add(address);
    }
    return out;
}

QCoro::Task<Result> sendWithRetry(QUrl address, SendOperation send, bool replayable, bool hedged) {
    auto progress = std::make_shared<Progress>();
    // Only the configured servers and the one that answered last: never a host that a scan found
    // on its own, which could be anybody on the restaurant's network.
    const QList<QUrl> candidates = candidateUris(address);
    std::optional<Result> result;
    if (hedged)
        result = co_await raceList(candidates, address, send, progress);
    else
        result = co_await tryList(candidates, address, send, replayable, progress);
    if (result)
        co_return *result;
    if (progress->lastResponse)
        co_return Result{true, *progress->lastResponse, {}};
    co_return Result{false, {}, progress->lastError.isEmpty() ? kRequestFailed : progress->lastError};
}

QCoro::Task<QStringList> discoveredLocalBases(bool force) {
    const Limits lim = currentLimits();
    const quint64 startedAt = generation();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 last = store().getInt(QString::fromLatin1(kLanDiscoveryLastRun), 0);
    // A stamp in the future (a clock that ran ahead and was corrected) counts as expired: it
    // would otherwise hold the scan off until real time passes it, possibly for days.
    if (!force && now >= last && now - last < lim.scanThrottle.count())
        co_return QStringList();
    // Stamped before scanning so that callers overlapping this scan are throttled too.
    store().setInt(QString::fromLatin1(kLanDiscoveryLastRun), now);

    Scanner scanner = currentScanner();
    if (!scanner)
        scanner = [force] { return lan_discovery_io::discoverLocalApiBaseUrls(force); };
    // A scan that outlives its limit keeps running; its result is discarded.
    auto race = std::make_shared<ScanRace>();
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    race->timer = timer;
    timer->start(lim.scanTimeout);
    runScan(race, scanner);
    co_await qCoro(timer).waitForTimeout();
    delete timer;
    if (generation() != startedAt)
        co_return QStringList();
    const QStringList found = race->result.value_or(QStringList());

    // Found is not chosen: a server becomes the local one when an administrator saves it.
    QStringList bases;
    for (const QString &b : found)
        bases << normalizeBaseUrl(b);
    co_return bases;
}

} // namespace detail

} // namespace secure_http
