/*
 * Draws the selectable cards for holders and tables and arranges them in a grid of equal cells.
 * The grid derives its column count from its width, and both its height and the card positions
 * follow from that same count. setCards() replaces the whole set and takes ownership by making
 * each card a child.
 */
#include "app/pages/historial/historial_widgets.h"

#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

HistorialCard::HistorialCard(const QString &icon, const QString &nombre, QWidget *parent)
    : TapButton(parent), m_icon(icon), m_nombre(nombre) {
    setAccessibleName(nombre);
    accessible::markChoice(this);
    setFaceRadius(14);
}

// Only a real change updates the accessible state and repaints.
void HistorialCard::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    accessible::setChoiceSelected(this, selected);
    update();
}

void HistorialCard::paintFace(QPainter &p, const QRectF &rect) {
    const bool dark = ThemeState::current().dark();
    const QColor accent = OrvaneVisuals::mint();
    QPainterPath path;
    // The pen is centred on the path, so the inset of half a pixel keeps a border of width 1
    // inside the rectangle.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, m_selected ? OrvaneVisuals::mintTint(dark) : OrvaneVisuals::card(dark));
    p.setPen(QPen(m_selected ? accent : OrvaneVisuals::line(dark), m_selected ? 1.6 : 1));
    p.drawPath(path);
    const QColor fg = m_selected ? accent : OrvaneVisuals::textPrimary(dark);
    const int iconSize = 22;
    const QRectF inner = rect.adjusted(10, 6, -10, -6);
    const QFont font = OrvaneVisuals::font(TextRole::Label);
    const QFontMetricsF fm(font);
    // Icon, gap of 4 and one text line are centred as a block; a name too long for the card is
    // elided, not wrapped.
    const qreal h = iconSize + 4 + fm.height();
    const qreal top = inner.top() + (inner.height() - h) / 2;
    p.drawPixmap(QPointF(inner.center().x() - iconSize / 2.0, top),
                 icons::pixmap(m_icon, fg, iconSize, devicePixelRatioF()));
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(inner.left(), top + iconSize + 4, inner.width(), fm.height()), Qt::AlignCenter,
               fm.elidedText(m_nombre, Qt::ElideRight, inner.width()));
}

HistorialCardGrid::HistorialCardGrid(int maxWidth, qreal ratio, QWidget *parent)
    : QWidget(parent), m_maxWidth(maxWidth), m_ratio(ratio) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    accessible::arrowsMoveFocus(this);
}

void HistorialCardGrid::setCards(const QList<HistorialCard *> &cards) {
    // Later: the card being clicked now may be the one that caused the change.
    for (HistorialCard *old : std::as_const(m_cards)) {
        old->hide();
        old->deleteLater();
    }
    m_cards = cards;
    for (HistorialCard *card : m_cards) {
        card->setParent(this);
        card->show();
    }
    accessible::tabInPlace(this, {m_cards.begin(), m_cards.end()});
    updateGeometry();
    // New cards need positions even if the grid's size stays the same. The event argument is never
    // read, so null is fine.
    resizeEvent(nullptr);
}

// Rounding up keeps cells no wider than m_maxWidth. With a maximum of 180, a spacing of 10 and a
// width of 400, 410 / 190 gives 3 columns.
int HistorialCardGrid::columns(int width) const {
    return std::max(1, int(std::ceil(double(width + kSpacing) / double(m_maxWidth + kSpacing))));
}

int HistorialCardGrid::heightForWidth(int width) const {
    if (m_cards.isEmpty())
        return 0;
    const int cols = columns(width);
    const qreal cell = (width - kSpacing * (cols - 1)) / qreal(cols);
    // Rounds up, so 7 cards in 3 columns take 3 rows.
    const int rows = int((m_cards.size() + cols - 1) / cols);
    return int(std::ceil(rows * cell / m_ratio + (rows - 1) * kSpacing));
}

QSize HistorialCardGrid::sizeHint() const {
    return {m_maxWidth * 2, heightForWidth(m_maxWidth * 2)};
}

// Must use the same cell formula as heightForWidth(), or the last row would not fit the height
// asked for.
void HistorialCardGrid::resizeEvent(QResizeEvent *) {
    const int cols = columns(width());
    const qreal w = (width() - kSpacing * (cols - 1)) / qreal(cols);
    const qreal h = w / m_ratio;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int r = i / cols, c = i % cols;
        m_cards[i]->setGeometry(QRectF(c * (w + kSpacing), r * (h + kSpacing), w, h).toRect());
    }
}
