#pragma once

#include "app/shell/page_context.h"
#include "common/message_kind.h"

#include <QObject>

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

private:
    // What the page's messages of `kind` stand on: the panel colour unless the page asked for red.
    MessageStyle messageStyle(MessageKind kind) const {
        return m_errorsOnRed && kind == MessageKind::Error ? MessageStyle::Alert : MessageStyle::Panel;
    }

    PageContext m_context;
    bool m_disposed = false;
    bool m_errorsOnRed = false;
};
