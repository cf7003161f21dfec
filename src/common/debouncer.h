/*
 * Holds one single-shot timer and a callable; the timeout calls it from the event loop, so nothing
 * fires while that loop is blocked.
 */
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs an action once, `delayMs` after the last of a burst of triggers.
class Debouncer : public QObject {
    Q_OBJECT
public:
    Debouncer(int delayMs, std::function<void()> action, QObject *parent = nullptr)
        : QObject(parent), m_action(std::move(action)) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_action)
                m_action();
        });
    }
    // Starting an active timer begins its interval anew: with 300 ms, triggers at 0 and 200 run
    // the action once, at 500.
    void trigger() { m_timer.start(); }
    void cancel() { m_timer.stop(); }
    bool pending() const { return m_timer.isActive(); }
    int delay() const { return m_timer.interval(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};
