#pragma once

#include <QObject>
#include <QRectF>

class QVariantAnimation;

// Small value animations. Components animate towards their latest target (implicit animations):
// a new target re-aims the one running animation from where it is, so a change of state never
// starts more than one animation per property.
namespace motion {

// When off, every animation jumps to its target at once (tests, the gallery, benchmarks).
void setEnabled(bool enabled);
bool enabled();

qreal easeOutCubic(qreal t);
qreal lerp(qreal a, qreal b, qreal t);

} // namespace motion

// One animated number (ease-out cubic).
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    AnimatedValue(qreal initial, int durationMs, QObject *parent);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    int duration() const { return m_duration; }
    bool isRunning() const;
    // How many animations have been started over the object's life (one per real change).
    int startedCount() const { return m_started; }

    // Animates to `target`; nothing happens when it already is the target.
    void animateTo(qreal target);
    // Jumps to `value` and stops any animation.
    void jumpTo(qreal value);

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void setCurrent(qreal value);

    QVariantAnimation *m_animation;
    qreal m_value;
    qreal m_target;
    int m_duration;
    int m_started = 0;
};

// The scale and lift of a hover / press wrapper: both animate over 220 ms (ease-out cubic) towards
// the targets set last.
class LiftMotion : public QObject {
    Q_OBJECT
public:
    explicit LiftMotion(QObject *parent);

    qreal scale() const;
    qreal offsetY() const;
    qreal targetScale() const;
    qreal targetOffsetY() const;
    // Animations started so far (scale + offset).
    int animationsStarted() const;
    void setTargets(qreal scale, qreal offsetY);
    // `rest` scaled around its centre and moved up by the lift.
    QRectF place(const QRectF &rest) const;

signals:
    void changed();

private:
    AnimatedValue *m_scale;
    AnimatedValue *m_offset;
};
