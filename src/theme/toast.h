#pragma once

#include "common/message_kind.h"

#include <QString>
#include <QWidget>

class AnimatedValue;
class QTimer;

// Transient messages ("snack bars"): a floating strip at the bottom of the window on `cardStrong`,
// text weight 700, corners 18, shown for 4 s unless told otherwise, in the palette of ThemeState.
// One message at a time per window: a new one replaces the one shown. In a window wrapped by an
// OrvaneCursorOverlay the message lies below the drawn cursor, so the pointer stays visible over it.

// Shows `text` in the window of `anyWidgetInWindow`. Returns the message widget (owned by the
// window; it deletes itself when it ends).
class OrvaneToast *showMessage(QWidget *anyWidgetInWindow, const QString &text,
                               MessageKind kind = MessageKind::Info, int durationMs = 4000);

class OrvaneToast : public QWidget {
    Q_OBJECT
public:
    // Shown over `host` (normally the window, or the cursor overlay that fills it).
    OrvaneToast(QWidget *host, const QString &text, MessageKind kind, int durationMs);

    QString text() const { return m_text; }
    MessageKind kind() const { return m_kind; }
    int duration() const { return m_duration; }
    // The message shown in the window of `widget`, or null.
    static OrvaneToast *current(const QWidget *widget);
    // Dismisses at once (also on a click).
    void dismiss();

    // Test hook: every message shown in the process, oldest first (text and kind).
    struct Record {
        QString text;
        MessageKind kind;
        int durationMs;
    };
    static const QList<Record> &history();
    static void clearHistory();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QString m_text;
    MessageKind m_kind;
    int m_duration;
    QTimer *m_timer;
    AnimatedValue *m_show;
};
