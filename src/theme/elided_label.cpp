/*
 * Draws one line of text and shortens it afresh at each paint to the current width, so resizing
 * needs no stored result; text and font changes also renew the size hints, while tone and
 * alignment changes just repaint.
 */
#include "theme/elided_label.h"

#include "common/theme_state.h"

#include <QEvent>
#include <QPainter>

ElidedLabel::ElidedLabel(const QString &text, TextRole role, TextTone tone, QWidget *parent)
    : QWidget(parent), m_text(text), m_role(role), m_tone(tone) {
    setObjectName(QStringLiteral("elidedLabel"));
    setFont(OrvaneVisuals::font(role, font()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Assistive tools get the full text even when the drawn one is cut.
    setAccessibleName(text);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void ElidedLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

void ElidedLabel::setRole(TextRole role) {
    if (role == m_role)
        return;
    m_role = role;
    // A changed font comes back through changeEvent(), which renews the size hints.
    setFont(OrvaneVisuals::font(role, font()));
}

void ElidedLabel::setTone(TextTone tone) {
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

QColor ElidedLabel::color() const {
    return OrvaneVisuals::text(m_tone, ThemeState::current().dark());
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A short text asks for no more than it needs: at 12 px against 20 px for "M…" the minimum is
    // 14, not 22.
    return {qMin(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…")) + 2),
            fontMetrics().height()};
}

void ElidedLabel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color());
    p.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shownText());
}
