#pragma once

#include "common/message_kind.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class AnimatedValue;
class QTimer;
class TapButton;

// Transient messages ("snack bars"): a floating strip at the bottom of the window, text weight 700,
// corners 18, shown for 4 s unless told otherwise, in the palette of ThemeState. It stands on
// `cardStrong` (MessageStyle::Panel) or on the red `errorSurface` (MessageStyle::Alert).
// One message at a time per window: messages wait their turn and each is shown for its time, so
// none is cut short by the next; a message equal to the one shown (or to one waiting) is not
// repeated. In a window wrapped by an OrvaneCursorOverlay the message lies below the drawn cursor,
// so the pointer stays visible over it.
//
// A message never takes the clicks meant for the controls under it: a click on the strip reaches
// what lies below. A message without an action also goes away on such a click. A message with an
// action shows it as a small accent button at the right end of the strip (a TapButton named
// "toastAction": Tab reaches it, Enter and Space press it); pressing it dismisses the message and
// runs the action, and clicks elsewhere on the strip leave the message up.

// Every member has an initializer, so designated initializers may leave any out.
struct MessageOptions {
    MessageStyle style = MessageStyle::Panel;
    QString actionText{};           // no button when empty
    std::function<void()> action{}; // may be empty: the button then only dismisses
};

// Shows `text` in the window of `anyWidgetInWindow`, at once or after the messages before it.
// Returns the message widget (owned by the window; it deletes itself when it ends, and emits
// shown() when it comes on screen); for a repeat, the equal message already there.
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
    // The messages of that window still waiting their turn, the next first.
    static QList<OrvaneToast *> waiting(const QWidget *widget);
    // On screen now (false while it waits its turn).
    bool isShowing() const { return m_started; }
    // Dismisses at once (also on a click, or on the action's button when it has one); one still
    // waiting is dropped.
    void dismiss();

    // Test hook: the last thousand messages asked for in the process, oldest first (repeats included).
    struct Record {
        QString text;
        MessageKind kind;
        int durationMs;
        MessageStyle style = MessageStyle::Panel;
        QString actionText;
    };
    static const QList<Record> &history();
    static void clearHistory();

signals:
    // It came on screen.
    void shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void finish();
    void place();
    void runAction();
    QWidget *widgetBelow(const QPointF &globalPos);
    void passOn(QMouseEvent *event);

    bool m_started = false;
    QPointer<QWidget> m_pressTarget; // where the press that began on the strip went

    QString m_text;
    MessageKind m_kind;
    MessageStyle m_style;
    int m_duration;
    std::function<void()> m_action;
    TapButton *m_actionButton = nullptr;
    QTimer *m_timer;
    AnimatedValue *m_show;
};
