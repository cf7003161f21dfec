/*
 * Postpones work with event-loop timers. run() hangs a watcher on the widget, which starts the
 * delay at the first paint beside a timer that sets the limit; nextTurn() uses a single zero
 * timer. Both are children of the object passed in and go with it.
 */
#include "theme/after_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// Watches its parent for the first paint and runs the work once, then goes.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, std::function<void()> then, int delayMs, int atTheLatestMs)
        : QObject(widget), m_then(std::move(then)), m_delayMs(delayMs) {
        widget->installEventFilter(this);
        // A paint does not stop this timer, so it caps the wait: with delay 50 and limit 400, a
        // paint at 20 ms runs the work at 70, one at 380 at 400.
        QTimer::singleShot(atTheLatestMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The type first: a widget being destroyed still sends its filter events.
        if (event->type() == QEvent::Paint && watched == parent() && !m_painted) {
            m_painted = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(m_delayMs, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire() {
        if (!m_then)
            return;
        // Emptying the member makes a second timer return above; the local copy outlives this
        // object if the work deletes the widget.
        const std::function<void()> then = std::exchange(m_then, {});
        if (!m_painted)
            parent()->removeEventFilter(this);
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    int m_delayMs;
    bool m_painted = false;
};

} // namespace

namespace after_frame {

void run(QWidget *widget, std::function<void()> then, int delayMs, int atTheLatestMs) {
    new FirstPaint(widget, std::move(then), delayMs, atTheLatestMs);
}

void nextTurn(QObject *owner, std::function<void()> then) {
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, then = std::move(then)] {
        then();
        timer->deleteLater();
    });
    timer->start(0);
}

} // namespace after_frame
