#include "theme/tap_card.h"

#include <QMouseEvent>

AnimatedTapCard::AnimatedTapCard(QWidget *child, std::function<void()> onTap, qreal hoverScale,
                                 QWidget *parent)
    : LiftFrame(child, parent), m_onTap(std::move(onTap)), m_hoverScale(hoverScale) {
    setObjectName(QStringLiteral("animatedTapCard"));
    setAttribute(Qt::WA_Hover);
}

void AnimatedTapCard::refresh() {
    const qreal s = m_pressed ? kPressScale : m_hovered ? m_hoverScale : 1.0;
    setTargets(s, m_hovered && !m_pressed ? -2.0 : 0.0);
}

void AnimatedTapCard::cancel() {
    if (!m_pressed)
        return;
    m_pressed = false;
    refresh();
}

void AnimatedTapCard::enterEvent(QEnterEvent *event) {
    LiftFrame::enterEvent(event);
    m_hovered = true;
    refresh();
}

void AnimatedTapCard::leaveEvent(QEvent *event) {
    LiftFrame::leaveEvent(event);
    m_hovered = false;
    m_pressed = false;
    refresh();
}

void AnimatedTapCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    refresh();
    event->accept();
}

void AnimatedTapCard::mouseMoveEvent(QMouseEvent *event) {
    // Dragging out of the card ends the press without a tap.
    if (m_pressed && !rect().contains(event->position().toPoint())) {
        m_pressed = false;
        m_hovered = false;
        refresh();
    }
    event->accept();
}

void AnimatedTapCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    m_hovered = inside;
    refresh();
    event->accept();
    if (!inside)
        return;
    emit tapped();
    if (m_onTap)
        m_onTap();
}
