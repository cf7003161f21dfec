/*
 * Paints a ring with a turning arc, driven by an endless animation from 0 to 360 degrees whose
 * value changes request repaints. Showing the widget starts the animation if motion is on, and
 * hiding stops it. paintEvent reads the angle from the animation itself and draws 0 while it isn't
 * running.
 */
#include "theme/spinner.h"

#include "theme/animation.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(int diameter, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Cargando"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setDiameter(int diameter) {
    m_diameter = diameter;
    updateGeometry();
    update();
}

bool Spinner::isSpinning() const {
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const {
    return {m_diameter, m_diameter};
}

void Spinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (motion::enabled())
        m_turn->start();
}

void Spinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_turn->stop();
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin<qreal>(m_diameter, qMin(width(), height()));
    const qreal stroke = qMax(2.0, d / 10.0);
    // The pen straddles the outline, so the ring is one stroke smaller than its space: for 32 px
    // the stroke is 3.2 and the ring 28.8.
    QRectF r(0, 0, d - stroke, d - stroke);
    r.moveCenter(QRectF(rect()).center());
    p.setPen(QPen(OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), 0.2), stroke));
    p.drawEllipse(r);
    p.setPen(QPen(OrvaneVisuals::mint(), stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal angle =
        m_turn->state() == QAbstractAnimation::Running ? m_turn->currentValue().toDouble() : 0;
    // Qt counts sixteenths of a degree anticlockwise from three o'clock. Negating turns the arc
    // clockwise: angle 0 starts at twelve o'clock, angle 90 at three.
    p.drawArc(r, int(-(angle - 90) * 16), 100 * 16);
}
