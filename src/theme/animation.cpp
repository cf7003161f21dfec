#include "theme/animation.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace motion {

static bool g_enabled = true;

void setEnabled(bool enabled) {
    g_enabled = enabled;
}
bool enabled() {
    return g_enabled;
}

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
        setCurrent(m_target);
        emit finished();
    });
}

bool AnimatedValue::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(qreal target) {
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
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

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
