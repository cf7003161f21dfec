#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QTabBar;
class QWidget;

// Phone layouts with tabs over stacked pages: a horizontal swipe across the pages moves to the
// next tab (leftwards) or the previous one (rightwards). It watches the application's presses,
// since the pages' own controls take the mouse; it lives as long as the pages it watches.
//
//   new SwipeTabs(tabBar, stackedPages);
class SwipeTabs : public QObject {
    Q_OBJECT
public:
    // Shorter moves, or moves more vertical than twice their horizontal extent, are not swipes.
    static constexpr int kMinDistance = 80;

    SwipeTabs(QTabBar *tabs, QWidget *pages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QTabBar> m_tabs;
    QPointer<QWidget> m_pages;
    QPoint m_start;
    bool m_tracking = false;
};
