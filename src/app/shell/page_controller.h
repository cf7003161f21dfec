#pragma once

#include "app/shell/page_context.h"
#include "app/shell/page_request.h"
#include "common/message_kind.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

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
    quint64 beginLoad(const char *kind) { return m_loads.begin(kind); }
    bool isCurrentLoad(const char *kind, quint64 generation) const {
        return !m_disposed && m_loads.isCurrent(kind, generation);
    }
    // Makes every load of `kind` in flight stale without starting a new one (the choice was cleared).
    void dropLoads(const char *kind) { m_loads.drop(kind); }

    // The one road of a controller to the servers: sends through the access layer, and gives
    // nothing once the controller is disposed (unless the request is `afterDispose`) or deleted,
    // or (for a load) once a newer load of its kind started; then the caller touches no member.
    // Otherwise the answer, decoded, with its failure already reported when the request asked for
    // it and the controller is not disposed.
    QCoro::Task<std::optional<PageAnswer>> request(PageRequest request);

private:
    // What the page's messages of `kind` stand on: the panel colour unless the page asked for red.
    MessageStyle messageStyle(MessageKind kind) const {
        return m_errorsOnRed && kind == MessageKind::Error ? MessageStyle::Alert : MessageStyle::Panel;
    }

    PageContext m_context;
    bool m_disposed = false;
    bool m_errorsOnRed = false;
    LoadGenerations m_loads;
};
