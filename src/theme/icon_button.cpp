/*
 * Draws a square button, 20 pixels larger than its icon, with the glyph painted over a circle that
 * shows while hovered or pressed. The text colour is read from ThemeState at each paint.
 */
#include "theme/icon_button.h"

#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>

IconButton::IconButton(const QString &icon, int iconSize, const QString &action, QWidget *parent)
    : TapButton(parent), m_icon(icon), m_iconSize(iconSize) {
    setHoverScale(1.0);
    // Half the side given by sizeHint() makes the face a full circle: icon size 24 gives side 44
    // and radius 22.
    setFaceRadius((iconSize + 20) / 2.0);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAction(action);
}

void IconButton::setIcon(const QString &icon) {
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconButton::setAction(const QString &action) {
    setAccessibleName(action);
    setToolTip(action);
}

QSize IconButton::sizeHint() const {
    return {m_iconSize + 20, m_iconSize + 20};
}

void IconButton::paintFace(QPainter &p, const QRectF &rect) {
    const QColor text = OrvaneVisuals::textPrimary(ThemeState::current().dark());
    if (isHovered() || isPressed()) {
        p.setPen(Qt::NoPen);
        // Pressed wins when the button is hovered too.
        p.setBrush(OrvaneVisuals::withOpacity(text, isPressed() ? 0.14 : 0.08));
        p.drawEllipse(rect);
    }
    const QRectF glyph(rect.center() - QPointF(m_iconSize / 2.0, m_iconSize / 2.0),
                       QSizeF(m_iconSize, m_iconSize));
    icons::paint(p, glyph, m_icon, text);
}
