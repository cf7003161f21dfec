#include "main/first_frame.h"

#include "app/start/frame.h"
#include "theme/glass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace first_frame {
namespace {

// Without a login card to follow, the entrance is taken to have run this long.
constexpr int kEntranceMs = 440;

// Ends the process at once: what is measured is the time to the frame, not the teardown after it
// (the bare yardstick program ends the same way).
void endNow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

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
            (m_until == Until::FirstFrame || cardAtRest())) {
            m_quitting = true;
            // Queued: the paint ends and the backing store is flushed first.
            QTimer::singleShot(0, qApp, endNow);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The login card has been shown and its entrance has ended; a screen without one, once the
    // entrance's time has passed.
    bool cardAtRest() const {
        const auto *card = m_screen->findChild<QWidget *>(QStringLiteral("loginCard"));
        if (!card)
            return m_clock.elapsed() >= kEntranceMs;
        const AppearAnimator *entrance = AppearAnimator::of(card);
        return card->isVisible() && (!entrance || entrance->isDone());
    }

    QWidget *m_screen;
    Until m_until;
    QElapsedTimer m_clock;
    bool m_quitting = false;
};

} // namespace

void exitWhenDrawn(AppFrame *frame, Until until) {
    QObject::connect(frame, &AppFrame::currentChanged, frame,
                     [until, armed = false](QWidget *screen) mutable {
                         // The gate and the role check only show progress on the way to a screen.
                         if (armed || !screen || screen->objectName() == QLatin1String("authGate") ||
                             screen->objectName() == QLatin1String("menuHome"))
                             return;
                         armed = true;
                         new Watcher(screen, until);
                     });
}

} // namespace first_frame
