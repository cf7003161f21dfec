#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace api {
enum class Desenlace; // net/pedido_en_curso.h
}

// One request of a page's controller (see PageController::request) or of the shell's shared data.
// Every member has an initializer, so designated initializers may leave any out. Build it in a local
// before awaiting (GCC 12 destroys a temporary argument of an awaited coroutine twice):
//     PageRequest post{.method = PageRequest::Post, .url = api::business(path), .body = body};
//     const std::optional<PageAnswer> answer = co_await request(std::move(post));
struct PageRequest {
    enum Method { Get, Post, Put, Delete };
    Method method = Get;
    QUrl url{};
    QByteArray body{}; // JSON; writes carry "Content-Type: application/json"
    // A load: its answer is dropped unless it is still the latest of `kind`. `generation` is the
    // load's number from beginLoad(kind); 0 takes a new one when the request starts.
    const char *kind = nullptr;
    quint64 generation = 0;
    // A failure is reported as an error message when this is not empty: a refusal (a status other
    // than 200) shows the reply's text with this as its default, no answer at all shows this.
    QString failure{};
    // What no answer at all shows instead of `failure`, when not empty.
    QString unreachable{};
    bool decode = true;  // false leaves the body undecoded (the caller reads it off the interface thread)
    bool secret = false; // the body holds a password: overwritten once sent
    // A send whose outcome someone outside the page must hear (an order and the station's outbox):
    // answered also once the controller is disposed, though never once it is deleted, and then
    // with nothing reported.
    bool afterDispose = false;
};

// What came back for a PageRequest that is still wanted.
struct PageAnswer {
    bool answered = false; // the server answered, with any status
    int status = 0;
    QByteArray body;
    QString error;                          // the access layer's text when there was no answer
    QJsonValue json{QJsonValue::Undefined}; // the decoded body; undefined when it is no JSON (or not decoded)
    quint64 generation = 0;

    bool ok() const { return answered && status == 200; }
    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    // The reply's `message`, else its `error`, else `fallback`; null or blank texts are absent.
    QString text(const QString &fallback) const;
    // One text field of the reply, trimmed, else `fallback`; null or blank is absent.
    QString field(const char *key, const QString &fallback = {}) const;
    // How a send ended: stored (200), no answer (none, or a status worth retrying from the last
    // server tried), or refused (any other status: sending the same again cannot help).
    api::Desenlace desenlace() const;
    // What an unsent order keeps of this answer as its last error: the reply's text (else "Error "
    // and the status), or the fixed Spanish text when no server answered.
    QString falloDeEnvio() const;
};

// The numbers of an owner's loads, one sequence per kind ("mesas", "ventas", ...): a load takes
// the next number, and its answer is wanted only while that number is still the latest of its kind.
class LoadGenerations {
public:
    quint64 begin(const char *kind) { return ++m_numbers[QByteArray(kind)]; }
    bool isCurrent(const char *kind, quint64 generation) const {
        return m_numbers.value(QByteArray(kind)) == generation;
    }
    // Makes every load of `kind` in flight stale without starting a new one.
    void drop(const char *kind) { ++m_numbers[QByteArray(kind)]; }

private:
    QHash<QByteArray, quint64> m_numbers;
};

// Sends `request` through the access layer for `owner`, whose loads `generations` numbers, and
// reads the answer (status, decoded JSON, the access layer's text). Nothing once `owner` is
// deleted, or for a load once a newer one of its kind began; then the caller touches no member.
// Reports nothing: what a failure shows is the owner's business.
QCoro::Task<std::optional<PageAnswer>> requestFor(QObject *owner, LoadGenerations &generations,
                                                  PageRequest request);
