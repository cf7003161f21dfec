#include "app/start/first_frame.h"

#include "app/start/frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace first_frame {
namespace {

// The login card's entrance runs 440 ms at most; the first paint after it shows the card at rest.
constexpr int kEntranceMs = 440;

class Watcher : public QObject {
public:
    Watcher(QWidget *screen, Until until) : QObject(screen), m_screen(screen), m_until(until) {
        m_clock.start();
        // The screen itself may be wholly covered by opaque children, which Qt paints instead.
        qApp->installEventFilter(this);
        if (m_until == Until::CardDrawn) {
            // The last frames of the entrance may repaint only the card; ask for one full paint.
            QPointer<QWidget> target(screen);
            QTimer::singleShot(kEntranceMs, this, [target] {
                if (target)
                    target->update();
            });
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || m_quitting || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if ((widget == m_screen || m_screen->isAncestorOf(widget)) &&
            (m_until == Until::FirstFrame || m_clock.elapsed() >= kEntranceMs)) {
            m_quitting = true;
            // Queued: the paint ends and the backing store is flushed first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_screen;
    Until m_until;
    QElapsedTimer m_clock;
    bool m_quitting = false;
};

} // namespace

void exitWhenDrawn(AppFrame *frame, Until until) {
    QObject::connect(frame, &AppFrame::currentChanged, frame, [until, armed = false](QWidget *screen) mutable {
        // The gate and the role check only show progress on the way to a screen.
        if (armed || !screen || screen->objectName() == QLatin1String("authGate") ||
            screen->objectName() == QLatin1String("menuHome"))
            return;
        armed = true;
        new Watcher(screen, until);
    });
}

} // namespace first_frame
