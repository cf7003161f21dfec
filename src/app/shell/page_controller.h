#pragma once

#include "app/shell/page_context.h"
#include "common/message_kind.h"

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

// One request of a page's controller (see PageController::request). Every member has an
// initializer, so designated initializers may leave any out. Build it in a local before awaiting
// (GCC 12 destroys a temporary argument of an awaited coroutine twice):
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
};

// What came back for a PageRequest that is still wanted.
struct PageAnswer {
    bool answered = false; // the server answered, with any status
    int status = 0;
    QByteArray body;
    QString error;   // the access layer's text when there was no answer
    QJsonValue json; // the decoded body; undefined when it is no JSON (or not decoded)
    quint64 generation = 0;

    bool ok() const { return answered && status == 200; }
    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    // The reply's `message`, else its `error`, else `fallback`; null or blank texts are absent.
    QString text(const QString &fallback) const;
    // One text field of the reply, trimmed, else `fallback`; null or blank is absent.
    QString field(const char *key, const QString &fallback = {}) const;
};

// Base of every page's controller: the page's state and operations, no widgets. The shell builds
// it the first time its tab is shown, keeps it across tab switches (the page's view may be rebuilt
// at will) and disposes it at logout.
class PageController : public QObject {
    Q_OBJECT
public:
    explicit PageController(PageContext context, QObject *parent = nullptr)
        : QObject(parent), m_context(std::move(context)) {}

    const PageContext &context() const { return m_context; }

    // The tab is shown now (also the first time). Pages that reload on entry do it here.
    virtual void activated() {}
    // Logout: stop timers and drop pending work for good. Coroutines still running see
    // isDisposed() (or a deleted controller) and return.
    virtual void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

signals:
    // A transient message; the shell shows it whether or not the page is on screen.
    void message(const QString &text, MessageKind kind, int durationMs,
                 MessageStyle style = MessageStyle::Panel);

protected:
    void notify(const QString &text, MessageKind kind = MessageKind::Info, int durationMs = 4000) {
        emit message(text, kind, durationMs, messageStyle(kind));
    }
    // For floor pages whose failures must stand out: errors on red, everything else on the panel.
    void showErrorsOnRed() { m_errorsOnRed = true; }

    // Loads of one kind ("mesas", "ventas", ...) are numbered: a load takes the next number, and its
    // answer is applied only while that number is still the latest of its kind (a newer choice
    // started meanwhile makes it stale) and the controller is not disposed.
    quint64 beginLoad(const char *kind) { return ++m_generations[QByteArray(kind)]; }
    bool isCurrentLoad(const char *kind, quint64 generation) const {
        return !m_disposed && m_generations.value(QByteArray(kind)) == generation;
    }
    // Makes every load of `kind` in flight stale without starting a new one (the choice was cleared).
    void dropLoads(const char *kind) { ++m_generations[QByteArray(kind)]; }

    // The one road of a controller to the servers: sends through the access layer, and gives
    // nothing once the controller is disposed or deleted, or (for a load) once a newer load of its
    // kind started; then the caller touches no member. Otherwise the answer, decoded, with its
    // failure already reported when the request asked for it.
    QCoro::Task<std::optional<PageAnswer>> request(PageRequest request);

private:
    // What the page's messages of `kind` stand on: the panel colour unless the page asked for red.
    MessageStyle messageStyle(MessageKind kind) const {
        return m_errorsOnRed && kind == MessageKind::Error ? MessageStyle::Alert : MessageStyle::Panel;
    }

    PageContext m_context;
    bool m_disposed = false;
    bool m_errorsOnRed = false;
    QHash<QByteArray, quint64> m_generations;
};
