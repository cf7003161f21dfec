/*
 * Lays out, paints and hit-tests a scrolling column of cards without a child widget for each one,
 * and paints the header bar's background. setVentas works out the top of each card once, in
 * m_tops; painting, mouse handling, scrolling and the accessible rectangles all start from those
 * positions, so what is drawn and what reacts stay in step. Mouse, keyboard and screen reader end
 * in the same two signals, which carry a card's index. The list never changes an account itself;
 * new contents arrive through setVentas.
 */
#include "app/pages/ventas/ventas_widgets.h"

#include "app/pages/ventas/ventas_controller.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace ventas;

namespace {

// Side of the square edit and delete buttons, in pixels. It has to fit in kHeaderHeight, where
// deleteRect centres it.
constexpr int kButton = 32;

} // namespace

VentasCardList::VentasCardList(QWidget *parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("listaVentas"));
    setUpPaintedList(this, QStringLiteral("Ventas por cuenta"));
    // m_tops holds one entry more than there are cards, even when empty, so updateScrollRange can
    // call last() if a resize comes before the first setVentas.
    m_tops = {0};
    connect(&ThemeState::current(), &ThemeState::changed, viewport(), qOverload<>(&QWidget::update));
}

void VentasCardList::setVentas(const CuentasCerradas &ventas) {
    m_ventas = ventas;
    // Running sum of heights and gaps. A card without dishes (84 high) followed by one with three
    // (156) gives 0, then 84 + 10 = 94, then 94 + 156 + 10 = 260 as the end entry.
    m_tops.clear();
    m_tops.reserve(m_ventas.size() + 1);
    int y = 0;
    for (int i = 0; i < m_ventas.size(); ++i) {
        m_tops.append(y);
        y += cardHeight(i) + kSpacing;
    }
    m_tops.append(y);
    // These indices pointed into the old accounts. Clearing them also means that a press made
    // before the reload cannot match a release after it.
    m_hover = m_pressed = -1;
    // The current card keeps its position, not its account, and is pulled back if the list got
    // shorter. For an empty list it is 0, and accessibleCurrentItem reports -1 instead.
    m_current = qBound(0, m_current, qMax(0, count() - 1));
    updateScrollRange();
    viewport()->update();
    accessible::notifyReset(this);
}

int VentasCardList::cardHeight(int index) const {
    const int items = m_ventas.items(index);
    // With no dishes: 28 + 34 + 22 = 84. With three: 84 + 6 + 66 = 156. The 6 is the gap above the
    // dishes and must match the one in paintCard.
    return 2 * kPadding + kHeaderHeight + kSubHeight + (items > 0 ? 6 + items * kItemHeight : 0);
}

QRect VentasCardList::cardRect(int index) const {
    // Needs an index from 0 to count() - 1, as it also reads the next entry. The height is the
    // distance between the two tops less the gap, so for tops 94 and 260 it is 156.
    const int top = m_tops.at(index) - verticalScrollBar()->value();
    return {0, top, viewport()->width(), m_tops.at(index + 1) - m_tops.at(index) - kSpacing};
}

QRect VentasCardList::deleteRect(int index) const {
    const QRect card = cardRect(index);
    // QRect::right() is the last pixel inside, hence the + 1. On a card 400 wide, x is 399 - 14 -
    // 32 + 1 = 354, so the button covers 354 to 385 and leaves 14 pixels of padding.
    return {card.right() - kPadding - kButton + 1, card.top() + kPadding + (kHeaderHeight - kButton) / 2,
            kButton, kButton};
}

QRect VentasCardList::editRect(int index) const {
    // One button's width plus a gap of 4 to the left of the delete button.
    return deleteRect(index).translated(-kButton - 4, 0);
}

int VentasCardList::indexAt(const QPoint &pos) const {
    if (m_ventas.isEmpty())
        return -1;
    const int y = pos.y() + verticalScrollBar()->value();
    // Binary search for the last top not beyond y. With tops 0, 94, 260, y = 100 finds 260 and
    // steps back to card 1. y = 90 gives card 0, but that ends at 83, so the contains test rejects
    // the gap; y = 260 gives index 2, which is past the last card.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    const int index = int(it - m_tops.begin()) - 1;
    if (index < 0 || index >= count() || !cardRect(index).contains(pos))
        return -1;
    return index;
}

VentasCardList::Part VentasCardList::partAt(int index, const QPoint &pos) const {
    // The -1 from indexAt must stop here, because the rectangles below look the index up in
    // m_tops.
    if (index < 0)
        return Part::None;
    if (editRect(index).contains(pos))
        return Part::Edit;
    if (deleteRect(index).contains(pos))
        return Part::Delete;
    return Part::None;
}

void VentasCardList::updateScrollRange() {
    // The end entry includes the gap after the last card, which is not scrolled to: 260 becomes
    // 250, and a viewport 200 high gets the range 0 to 50.
    const int height = m_tops.last() - (count() > 0 ? kSpacing : 0);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
}

void VentasCardList::ensureVisible(int index) {
    const QRect r = cardRect(index);
    QScrollBar *bar = verticalScrollBar();
    // Scrolls just as far as needed. A card cut off above moves down by its negative top. One from
    // 94 to 249 in a viewport 200 high moves up by 249 - 200 + 1 = 50, so its last pixel lands on
    // 199.
    if (r.top() < 0)
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() > viewport()->height())
        bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

void VentasCardList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // Card positions do not depend on the width, which cardRect reads afresh, so a resize does not
    // rebuild m_tops.
    updateScrollRange();
}

void VentasCardList::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeState::current().dark();
    // Reset before the early return, so an empty list reports 0 cards painted.
    m_lastPainted = 0;
    if (m_ventas.isEmpty())
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Starts at the card that holds the scroll position and stops at the first one whose top is
    // below the view. With tops 0, 94, 260, scroll 50 and a viewport 40 high, the view ends at 90
    // and just card 0 is drawn.
    int index = int(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin()) - 1;
    for (index = qMax(0, index); index < count() && m_tops.at(index) < bottom; ++index) {
        paintCard(p, index, dark);
        ++m_lastPainted;
    }
}

void VentasCardList::paintCard(QPainter &p, int index, bool dark) const {
    const QJsonObject venta = m_ventas.at(index);
    const QRect card = cardRect(index);
    paintDecorationBodyCached(p, card, OrvaneVisuals::glass(dark, false, false, 18));
    if (index == m_current && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OrvaneVisuals::mint(), 2));
        // Pulled in by 1 so that the 2-pixel line stays within the card; the radius drops from 18
        // to 17 to follow its corner.
        p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 17, 17);
    }
    const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QColor primary = OrvaneVisuals::textPrimary(dark);
    const QColor muted = OrvaneVisuals::textSecondary(dark);

    // First row: holder, amount, the two buttons.
    const QRect editR = editRect(index);
    const QRect deleteR = deleteRect(index);
    for (const auto &[rect, part, glyph, color] :
         {std::tuple{editR, Part::Edit, QStringLiteral("edit"), primary},
          std::tuple{deleteR, Part::Delete, QStringLiteral("delete"), OrvaneVisuals::errorRed()}}) {
        // The stronger tint needs the pointer still on the pressed button; dragging off it removes
        // the highlight, just as the release then does not count as a click.
        if (m_hover == index && m_hoverPart == part) {
            p.setPen(Qt::NoPen);
            p.setBrush(
                OrvaneVisuals::withOpacity(color, m_pressed == index && m_pressedPart == part ? 0.22 : 0.12));
            p.drawEllipse(rect);
        }
        icons::paint(p, QRectF(rect).adjusted(6, 6, -6, -6), glyph, color);
    }
    // The amount is measured first and drawn in full; the holder's name gets the width that is
    // left, less a gap of 12, and is elided to fit.
    const QFont amountFont = OrvaneVisuals::font(TextRole::Amount);
    const QString amount = detail::money(venta.value(QStringLiteral("subtotal")));
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    const QRect header(inner.left(), inner.top(), editR.left() - 8 - inner.left(), kHeaderHeight);
    p.setFont(amountFont);
    p.setPen(OrvaneVisuals::mint());
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, amount);
    const QFont headingFont = OrvaneVisuals::font(TextRole::Heading);
    p.setFont(headingFont);
    p.setPen(primary);
    const QRect holder = header.adjusted(0, 0, -amountWidth - 12, 0);
    p.drawText(holder, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(headingFont).elidedText(detail::titular(venta), Qt::ElideRight, holder.width()));

    // Second row: table and time.
    const QFont caption = OrvaneVisuals::font(TextRole::Caption);
    p.setFont(caption);
    p.setPen(muted);
    const QRect sub(inner.left(), inner.top() + kHeaderHeight, inner.width(), kSubHeight);
    p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(caption).elidedText(detail::mesaYHora(venta), Qt::ElideRight, sub.width()));

    // The dishes.
    const QFont body = OrvaneVisuals::font(TextRole::Body);
    const QFontMetrics bodyMetrics(body);
    p.setFont(body);
    p.setPen(primary);
    // bottom() is the last pixel of the row above, so + 1 steps past it and 6 is the gap counted
    // in cardHeight.
    int y = sub.bottom() + 1 + 6;
    for (const QJsonObject &item : detail::items(venta)) {
        const QRect row(inner.left(), y, inner.width(), kItemHeight);
        const QString right = QStringLiteral("x") + detail::cantidad(item) + QStringLiteral("  ") +
                              detail::money(item.value(QStringLiteral("total")));
        const int rightWidth = bodyMetrics.horizontalAdvance(right);
        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, right);
        // Going through a QVariant also shows a name stored as a number, for which
        // QJsonValue::toString would give an empty string.
        const QString nombre = item.value(QStringLiteral("nombre")).isUndefined()
                                   ? QString()
                                   : item.value(QStringLiteral("nombre")).toVariant().toString();
        p.drawText(row.adjusted(0, 0, -rightWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   bodyMetrics.elidedText(nombre, Qt::ElideRight, row.width() - rightWidth - 12));
        y += kItemHeight;
    }
}

void VentasCardList::mousePressEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressedPart = partAt(index, event->position().toPoint());
    // A press between cards leaves the current card as it was.
    if (index >= 0)
        m_current = index;
    setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void VentasCardList::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    const Part part = partAt(index, event->position().toPoint());
    // A click needs press and release on the same part of the same card. This is worked out before
    // the pressed state is cleared below, and the signal goes out last, when the list's own state
    // is already settled.
    const bool same = index >= 0 && index == m_pressed && part == m_pressedPart;
    m_pressed = -1;
    m_pressedPart = Part::None;
    viewport()->update();
    if (same && event->button() == Qt::LeftButton) {
        if (part == Part::Edit)
            emit editarSolicitado(index);
        else if (part == Part::Delete)
            emit eliminarSolicitado(index);
    }
}

void VentasCardList::mouseMoveEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    const Part part = partAt(index, event->position().toPoint());
    // Repaints only when the card or the part under the pointer changes, not at each movement.
    if (index != m_hover || part != m_hoverPart) {
        m_hover = index;
        m_hoverPart = part;
        viewport()->setCursor(part == Part::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
        viewport()->update();
    }
}

void VentasCardList::leaveEvent(QEvent *event) {
    m_hover = -1;
    m_hoverPart = Part::None;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void VentasCardList::keyPressEvent(QKeyEvent *event) {
    // With no accounts m_current is still 0 but names no card, so Enter and Delete must not emit.
    if (m_ventas.isEmpty())
        return QAbstractScrollArea::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Stops at both ends instead of wrapping round: Down on the last card stays there.
        m_current = qBound(0, m_current + (event->key() == Qt::Key_Down ? 1 : -1), count() - 1);
        ensureVisible(m_current);
        viewport()->update();
        accessible::notifyCurrent(this, m_current);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editarSolicitado(m_current);
        return;
    case Qt::Key_Delete:
        emit eliminarSolicitado(m_current);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

QString VentasCardList::accessibleItemName(int index) const {
    const QJsonObject &venta = m_ventas.at(index);
    return detail::titular(venta) + QStringLiteral(", ") +
           detail::money(venta.value(QStringLiteral("subtotal")));
}

QString VentasCardList::accessibleItemDescription(int index) const {
    const QJsonObject &venta = m_ventas.at(index);
    QStringList parts{detail::mesaYHora(venta)};
    for (const QJsonObject &item : detail::items(venta)) {
        const QJsonValue nombre = item.value(QStringLiteral("nombre"));
        parts << (nombre.isUndefined() ? QString() : nombre.toVariant().toString()) + QStringLiteral(" x") +
                     detail::cantidad(item) + QLatin1Char(' ') +
                     detail::money(item.value(QStringLiteral("total")));
    }
    return parts.join(QStringLiteral("; "));
}

QRect VentasCardList::accessibleItemRect(int index) const {
    // cardRect is in viewport coordinates; adding the viewport's position turns them into the list
    // widget's own.
    return cardRect(index).translated(viewport()->pos());
}

QStringList VentasCardList::accessibleItemButtons(int) const {
    // The position in this list is the button's number: 0 edits, 1 deletes. accessibleButtonRect,
    // accessiblePressButton and the tooltips rely on that order.
    return {QStringLiteral("Editar venta"), QStringLiteral("Eliminar venta")};
}

QRect VentasCardList::accessibleButtonRect(int index, int button) const {
    return (button == 0 ? editRect(index) : deleteRect(index)).translated(viewport()->pos());
}

void VentasCardList::accessiblePressButton(int index, int button) {
    // Makes the card current, as a mouse press does, then emits the same signals without going
    // through the pressed state.
    m_current = index;
    viewport()->update();
    if (button == 0)
        emit editarSolicitado(index);
    else
        emit eliminarSolicitado(index);
}

bool VentasCardList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // partAt accepts the -1 that indexAt gives between cards and answers None, which hides the
        // tooltip.
        const Part part = partAt(indexAt(help->pos()), help->pos());
        if (part == Part::None)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), accessibleItemButtons(0).at(part == Part::Edit ? 0 : 1),
                               viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------------------------------

VentasHeaderBar::VentasHeaderBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barraVentas"));
    // The colours are read from the theme at paint time, so a repaint is enough to follow a theme
    // change.
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void VentasHeaderBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDecorationBody(p, QRectF(rect()), OrvaneVisuals::solidBar(ThemeState::current().dark(), 18));
}
