/*
 * Turns a mouse drag that starts and ends over the pages into a step of the tab bar. The press
 * stores the start, the release measures the move, and the events go on to their controls
 * unchanged.
 */
#include "theme/swipe_tabs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QWidget>
#include <cstdlib>

SwipeTabs::SwipeTabs(QTabBar *tabs, QWidget *pages) : QObject(pages), m_tabs(tabs), m_pages(pages) {
    setObjectName(QStringLiteral("swipeTabs"));
    qApp->installEventFilter(this);
}

bool SwipeTabs::eventFilter(QObject *watched, QEvent *event) {
    // The event type comes first: the filter also sees the events of widgets being destroyed, when
    // the guarded pointers must not be read.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    if (!m_pages || !m_tabs || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != m_pages && !m_pages->isAncestorOf(widget))
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        m_start = at;
        m_tracking = true;
    } else if (m_tracking) {
        // Cleared at the first release seen: Qt offers an ignored release to parent widgets too,
        // which would otherwise move a second tab.
        m_tracking = false;
        const QPoint d = at - m_start;
        // A move of (-100, 40) passes, as 100 > 80, and steps forward; (-100, 50) does not, as 100
        // is not above 100.
        if (std::abs(d.x()) >= kMinDistance && std::abs(d.x()) > 2 * std::abs(d.y())) {
            const int next = qBound(0, m_tabs->currentIndex() + (d.x() < 0 ? 1 : -1), m_tabs->count() - 1);
            m_tabs->setCurrentIndex(next);
        }
    }
    return false;
}
