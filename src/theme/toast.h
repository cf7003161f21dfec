#pragma once

#include "common/message_kind.h"

#include <QString>
#include <QWidget>
#include <functional>

class AnimatedValue;
class QTimer;
class TapButton;

// Transient messages ("snack bars"): a floating strip at the bottom of the window, text weight 700,
// corners 18, shown for 4 s unless told otherwise, in the palette of ThemeState. It stands on
// `cardStrong` (MessageStyle::Panel) or on the red `errorSurface` (MessageStyle::Alert).
// One message at a time per window: a new one replaces the one shown. In a window wrapped by an
// OrvaneCursorOverlay the message lies below the drawn cursor, so the pointer stays visible over it.
//
// A message without an action goes away on a click anywhere on it. A message with an action shows
// it as a small accent button at the right end of the strip (a TapButton named "toastAction":
// Tab reaches it, Enter and Space press it); pressing it dismisses the message and runs the action,
// and clicks elsewhere on the strip leave the message up.

// Every member has an initializer, so designated initializers may leave any out.
struct MessageOptions {
    MessageStyle style = MessageStyle::Panel;
    QString actionText{};           // no button when empty
    std::function<void()> action{}; // may be empty: the button then only dismisses
};

// Shows `text` in the window of `anyWidgetInWindow`. Returns the message widget (owned by the
// window; it deletes itself when it ends).
//   showMessage(window, aviso, MessageKind::Info, 8000, {.actionText = QStringLiteral("OK")});
class OrvaneToast *showMessage(QWidget *anyWidgetInWindow, const QString &text,
                               MessageKind kind = MessageKind::Info, int durationMs = 4000,
                               const MessageOptions &options = {});

class OrvaneToast : public QWidget {
    Q_OBJECT
public:
    // Shown over `host` (normally the window, or the cursor overlay that fills it).
    OrvaneToast(QWidget *host, const QString &text, MessageKind kind, int durationMs,
                const MessageOptions &options = {});

    QString text() const { return m_text; }
    MessageKind kind() const { return m_kind; }
    MessageStyle style() const { return m_style; }
    int duration() const { return m_duration; }
    // The action's button, or null.
    TapButton *actionButton() const { return m_actionButton; }
    // How far it has appeared (0 gone, 1 fully shown); its parts fade with it.
    qreal shownAmount() const;
    // The message shown in the window of `widget`, or null.
    static OrvaneToast *current(const QWidget *widget);
    // Dismisses at once (also on a click, or on the action's button when it has one).
    void dismiss();

    // Test hook: every message shown in the process, oldest first.
    struct Record {
        QString text;
        MessageKind kind;
        int durationMs;
        MessageStyle style = MessageStyle::Panel;
        QString actionText;
    };
    static const QList<Record> &history();
    static void clearHistory();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void runAction();

    QString m_text;
    MessageKind m_kind;
    MessageStyle m_style;
    int m_duration;
    std::function<void()> m_action;
    TapButton *m_actionButton = nullptr;
    QTimer *m_timer;
    AnimatedValue *m_show;
};
