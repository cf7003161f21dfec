/*
 * Moves single numbers towards a target and pairs two of them into the scale and vertical shift of
 * a rectangle. Animation ticks pass through setCurrent, which signals only real changes, and
 * LiftMotion forwards both values' signals as changed().
 */
#include "theme/animation.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace motion {

static bool g_enabled = true;

// Read when animateTo is called, so an animation already running carries on.
void setEnabled(bool enabled) {
    g_enabled = enabled;
}
bool enabled() {
    return g_enabled;
}

// Input outside 0 to 1 is clamped. At t = 0.5, u is 0.5 and the result 1 - 0.125 = 0.875.
qreal easeOutCubic(qreal t) {
    const qreal u = 1.0 - qBound(0.0, t, 1.0);
    return 1.0 - u * u * u;
}

qreal lerp(qreal a, qreal b, qreal t) {
    return a + (b - a) * t;
}

} // namespace motion

AnimatedValue::AnimatedValue(qreal initial, int durationMs, QObject *parent)
    : QObject(parent), m_animation(new QVariantAnimation(this)), m_value(initial), m_target(initial),
      m_duration(durationMs) {
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setDuration(durationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setCurrent(v.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // Lands on the exact target before listeners hear finished().
        setCurrent(m_target);
        emit finished();
    });
}

bool AnimatedValue::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(qreal target) {
    // The added 1.0 lets targets of 0 be compared, since qFuzzyCompare is relative.
    if (qFuzzyCompare(1.0 + target, 1.0 + m_target) &&
        (isRunning() || qFuzzyCompare(1.0 + m_value, 1.0 + target)))
        return;
    m_target = target;
    m_animation->stop();
    if (!motion::enabled() || m_duration <= 0) {
        setCurrent(target);
        emit finished();
        return;
    }
    ++m_started;
    // Starts from the value reached so far, so re-aiming midway causes no jump.
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

// Unlike animateTo, emits no finished().
void AnimatedValue::jumpTo(qreal value) {
    m_animation->stop();
    m_target = value;
    setCurrent(value);
}

void AnimatedValue::setCurrent(qreal value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

LiftMotion::LiftMotion(QObject *parent)
    : QObject(parent), m_scale(new AnimatedValue(1, 220, this)), m_offset(new AnimatedValue(0, 220, this)) {
    connect(m_scale, &AnimatedValue::valueChanged, this, &LiftMotion::changed);
    connect(m_offset, &AnimatedValue::valueChanged, this, &LiftMotion::changed);
}

qreal LiftMotion::scale() const {
    return m_scale->value();
}
qreal LiftMotion::offsetY() const {
    return m_offset->value();
}
qreal LiftMotion::targetScale() const {
    return m_scale->target();
}
qreal LiftMotion::targetOffsetY() const {
    return m_offset->target();
}
int LiftMotion::animationsStarted() const {
    return m_scale->startedCount() + m_offset->startedCount();
}

void LiftMotion::setTargets(qreal scale, qreal offsetY) {
    m_scale->animateTo(scale);
    m_offset->animateTo(offsetY);
}

// A 100 x 50 rest at the origin with scale 1.1 and offset -4 becomes 110 x 55 centred on (50, 21).
QRectF LiftMotion::place(const QRectF &rest) const {
    const qreal s = m_scale->value();
    QRectF r(0, 0, rest.width() * s, rest.height() * s);
    r.moveCenter(rest.center() + QPointF(0, m_offset->value()));
    return r;
}
