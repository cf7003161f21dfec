/*
 * Draws a scrollable grid of dishes, a two-column set of table cards and the rows of a table list,
 * and turns pointer, keyboard and accessibility input into hover, current-item and activation
 * changes. The dish grid has no widget per dish: painting, hit testing, scrolling and accessible
 * rectangles share columns(), cellSize() and cellRect(), so they must stay consistent. A change to
 * the columns or the number of dishes has to be followed by updateScrollRange(). The cards are
 * real widgets, placed by index. The list delegate keeps one animated value per row, aimed by
 * hover and selection and read at each paint.
 */
#include "app/shared/pedidos_widgets.h"

#include "common/money.h"
#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <cmath>

namespace {

// The dish name on at most two lines, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, qreal width) {
    // QTextLayout picks the break after the first line. The second line takes all the remaining
    // text, not just what fits, so that elidedText() can tell whether an ellipsis is needed.
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line is laid out by setLineWidth(); textStart() and textLength() mean nothing useful
        // before it.
        line.setLineWidth(width);
        if (i == 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // The space at the break belongs to the first line and would push the centred text off
        // centre, so it is trimmed.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PlatoGrid::PlatoGrid(QWidget *parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("gridPlatos"));
    setUpPaintedList(this, QStringLiteral("Platos"));
    // The cells are painted on the viewport, so repaints are requested there, not on the grid
    // itself.
    connect(&ThemeState::current(), &ThemeState::changed, viewport(), qOverload<>(&QWidget::update));
}

// Hover and press are indices into the old list and are dropped, so a press made before the change
// cannot activate whatever dish now has that index. The current index is kept but clamped: 12
// becomes 4 when five dishes remain, and 0 when none do.
void PlatoGrid::setPlatos(const QList<api::Plato> &platos) {
    m_platos = platos;
    m_hover = -1;
    m_pressed = -1;
    m_current = qBound(0, m_current, qMax(0, int(m_platos.size()) - 1));
    updateScrollRange();
    viewport()->update();
    accessible::notifyReset(this);
}

// The function is called again for each painted cell and each accessible description. No count is
// stored, which is why refreshCantidades() only has to repaint. An empty function counts as 0 for
// every dish.
void PlatoGrid::setCantidades(std::function<int(const QString &)> cantidad) {
    m_cantidad = std::move(cantidad);
    viewport()->update();
}

void PlatoGrid::refreshCantidades() {
    viewport()->update();
}

void PlatoGrid::setCellLimit(int maxWidth, qreal aspect, int spacing) {
    // A value above 0 is what switches columns() and cellSize() to limit mode, so the minimum of 1
    // keeps that mode on even for a zero or negative argument. The aspect divides the cell width
    // and must be positive.
    m_maxCellWidth = qMax(1, maxWidth);
    m_aspect = aspect;
    m_spacing = spacing;
    updateScrollRange();
    viewport()->update();
}

int PlatoGrid::columns() const {
    if (m_maxCellWidth > 0) {
        // n columns keep the cells within the limit once n * (limit + spacing) >= width + spacing.
        const int step = m_maxCellWidth + m_spacing;
        // This is the division rounded up. Width 1000, limit 180 and spacing 10 give (1000 + 10 +
        // 189) / 190 = 6 columns of about 158; five would be 192 wide, over the limit.
        return qMax(1, (viewport()->width() + m_spacing + step - 1) / step);
    }
    // Measured on the whole grid, not the viewport, so a scroll bar that appears or goes does not
    // flip the column count.
    return width() >= kWideMin ? 3 : 2;
}

QSizeF PlatoGrid::cellSize() const {
    const int cols = columns();
    // The gaps are taken off before the width is shared: a 710 wide viewport with 3 columns gives
    // (710 - 20) / 3 = 230, and a height of 230 / 1.6 = 143.75. The minimum of 1 keeps the size
    // positive in a viewport narrower than its gaps.
    const qreal w = qMax<qreal>(1, (viewport()->width() - (cols - 1) * m_spacing) / qreal(cols));
    if (m_maxCellWidth > 0)
        return {w, w / m_aspect};
    return {w, w / (cols == 3 ? 1.6 : 1.4)};
}

QRectF PlatoGrid::cellRect(int index) const {
    const int cols = columns();
    const QSizeF cell = cellSize();
    // Cells fill row by row. Index 7 in 3 columns is row 2, column 1; with cells of 230 by 143.75
    // and spacing 10 it starts at x 240 and y 307.5, less the scroll offset.
    const int row = index / cols;
    const int col = index % cols;
    return {col * (cell.width() + m_spacing),
            row * (cell.height() + m_spacing) - verticalScrollBar()->value(), cell.width(), cell.height()};
}

int PlatoGrid::indexAt(const QPoint &pos) const {
    const int cols = columns();
    const QSizeF cell = cellSize();
    // The scroll offset is added to find the row in content coordinates. cellRect() subtracts it
    // again, so the final contains() test compares viewport coordinates with viewport coordinates.
    const qreal y = pos.y() + verticalScrollBar()->value();
    if (pos.x() < 0 || y < 0)
        return -1;
    const int col = int(pos.x() / (cell.width() + m_spacing));
    const int row = int(y / (cell.height() + m_spacing));
    // Past the last column the formula below would give an index from the next row: column 3 of 3
    // in row 0 would be dish 3.
    if (col >= cols)
        return -1;
    const int index = row * cols + col;
    // The divisions above count each gap as part of the cell before it. With 230 wide cells, x 235
    // still gives column 0, and contains() is what turns it into "no dish".
    if (index >= m_platos.size() || !cellRect(index).contains(pos))
        return -1;
    return index;
}

void PlatoGrid::updateScrollRange() {
    const int cols = columns();
    // Rounded up so that a part-filled last row counts: 7 dishes in 3 columns make (7 + 2) / 3 = 3
    // rows.
    const int rows = (int(m_platos.size()) + cols - 1) / cols;
    // There is no gap after the last row, and an empty list must give 0 rather than a negative
    // height. Three rows of 143.75 with spacing 10 need 451.25, so a 400 high viewport scrolls
    // from 0 to 52.
    const qreal height = rows * (cellSize().height() + m_spacing) - (rows > 0 ? m_spacing : 0);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(height)) - viewport()->height()));
}

void PlatoGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

bool PlatoGrid::viewportEvent(QEvent *event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void PlatoGrid::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int cols = columns();
    const QSizeF cell = cellSize();
    const qreal rowStep = cell.height() + m_spacing;
    // Only rows that meet the viewport are visited, including those partly cut at either edge.
    // With a row step of 153.75, offset 200 and height 400, these are rows 1 to 3.
    const int firstRow = int(verticalScrollBar()->value() / rowStep);
    const int lastRow = int((verticalScrollBar()->value() + viewport()->height()) / rowStep);
    m_lastPainted = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            // Leaves only the inner loop; any row past the end of the list stops here at its first
            // column.
            if (index >= m_platos.size())
                break;
            // The current cell is marked only while the grid has the keyboard focus, though the
            // index is kept without it.
            paintCell(p, cellRect(index), m_platos.at(index), index == m_hover,
                      hasFocus() && index == m_current);
            ++m_lastPainted;
        }
    }
}

void PlatoGrid::paintCell(QPainter &p, const QRectF &r, const api::Plato &plato, bool hovered,
                          bool current) const {
    const bool dark = ThemeState::current().dark();
    // The lookup is by name, so dishes that share a name show the same count.
    const int cantidad = m_cantidad ? m_cantidad(plato.nombre) : 0;
    const bool inCart = cantidad > 0;
    const QColor accent = OrvaneVisuals::mint();
    // The half-pixel inset keeps a 1 pixel outline inside the cell and on whole pixels.
    const QRectF card = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = inCart ? OrvaneVisuals::mintTint(dark) : OrvaneVisuals::card(dark);
    // A dish in the cart keeps its tint under the pointer; the hover shade is blended only over
    // the plain card.
    if (hovered && !inCart)
        fill = OrvaneVisuals::blend(OrvaneVisuals::withOpacity(accent, 0.06), fill);
    p.setPen(
        QPen(inCart ? OrvaneVisuals::withOpacity(accent, 0.7) : OrvaneVisuals::line(dark), inCart ? 1.5 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(card, 18, 18);
    if (current) {
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        // The ring lies one pixel outside the card, and its radius grows by one as well so the
        // corners stay parallel.
        p.drawRoundedRect(card.adjusted(-1, -1, 1, 1), 19, 19);
    }

    const QColor textColor = inCart ? accent : OrvaneVisuals::textPrimary(dark);
    // A fifth of the cell height, held between 18 and 28: a cell 143.75 high gives 28, one 100
    // high gives 20.
    const qreal iconSize = qBound<qreal>(18, r.height() * 0.2, 28);
    const QFont nameFont = OrvaneVisuals::font(TextRole::Label);
    const QFont priceFont = OrvaneVisuals::font(TextRole::Caption);
    const QFontMetricsF nfm(nameFont);
    const QFontMetricsF pfm(priceFont);
    const QStringList lines = twoLines(plato.nombre, nameFont, r.width() - 20);
    // Icon, name and price are centred as one block, so its height must add up the same gaps (6
    // and 4) that y advances by below. A one-line name makes the block shorter and moves the icon
    // down.
    const qreal block = iconSize + 6 + qreal(lines.size()) * nfm.height() + 4 + pfm.height();
    qreal y = r.center().y() - block / 2;
    icons::paint(p, QRectF(r.center().x() - iconSize / 2, y, iconSize, iconSize),
                 QStringLiteral("restaurant_menu"), inCart ? accent : OrvaneVisuals::textSecondary(dark));
    y += iconSize + 6;
    p.setFont(nameFont);
    p.setPen(textColor);
    for (const QString &line : lines) {
        p.drawText(QRectF(r.left() + 10, y, r.width() - 20, nfm.height()), Qt::AlignCenter, line);
        y += nfm.height();
    }
    y += 4;
    p.setFont(priceFont);
    p.setPen(OrvaneVisuals::textSecondary(dark));
    p.drawText(QRectF(r.left() + 10, y, r.width() - 20, pfm.height()), Qt::AlignCenter,
               money::pesos(plato.precio));

    if (inCart) {
        const QString badge = QStringLiteral("x%1").arg(cantidad);
        const QFont bf = OrvaneVisuals::font(TextRole::Caption);
        const QFontMetricsF bfm(bf);
        const qreal bw = bfm.horizontalAdvance(badge) + 14;
        // The pill is anchored 8 pixels from the right edge and grows to the left as the count
        // gets more digits.
        const QRectF pill(r.right() - bw - 8, r.top() + 8, bw, bfm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(bf);
        p.setPen(OrvaneVisuals::onMint(dark));
        p.drawText(pill, Qt::AlignCenter, badge);
    }
}

void PlatoGrid::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = indexAt(event->position().toPoint());
    QAbstractScrollArea::mousePressEvent(event);
}

void PlatoGrid::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    // Press and release must hit the same dish, so dragging off a cell cancels the click. The test
    // for index >= 0 matters because a press and a release both in a gap would match as -1.
    if (event->button() == Qt::LeftButton && index >= 0 && index == m_pressed) {
        // Set before the signal, so a slot that reads currentIndex() already sees the clicked
        // dish.
        m_current = index;
        emit platoActivado(index);
    }
    m_pressed = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PlatoGrid::mouseMoveEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    // Moves arrive far more often than the cell changes, so the repaint is limited to real
    // changes.
    if (index != m_hover) {
        m_hover = index;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PlatoGrid::leaveEvent(QEvent *event) {
    if (m_hover != -1) {
        m_hover = -1;
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

// Scrolls by the least distance that shows the whole cell. Rounding goes outwards because cell
// edges are fractional: a top at -20.4 scrolls up by 21, as 20 would leave a sliver cut off.
void PlatoGrid::ensureVisible(int index) {
    const QRectF r = cellRect(index);
    QScrollBar *bar = verticalScrollBar();
    if (r.top() < 0)
        bar->setValue(bar->value() + int(std::floor(r.top())));
    else if (r.bottom() > viewport()->height())
        bar->setValue(bar->value() + int(std::ceil(r.bottom() - viewport()->height())));
}

void PlatoGrid::keyPressEvent(QKeyEvent *event) {
    // With no dishes m_current is still 0, so Enter would otherwise announce a dish that does not
    // exist.
    if (m_platos.isEmpty())
        return QAbstractScrollArea::keyPressEvent(event);
    const int cols = columns();
    int next = m_current;
    switch (event->key()) {
    case Qt::Key_Left:
        next -= 1;
        break;
    case Qt::Key_Right:
        next += 1;
        break;
    case Qt::Key_Up:
        next -= cols;
        break;
    case Qt::Key_Down:
        next += cols;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit platoActivado(m_current);
        return;
    default:
        // Keys not handled here, such as Page Up and Page Down, keep the scroll area's own
        // behaviour.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // Moves stop at the ends instead of wrapping. Down from dish 5 in a grid of 7 with 3 columns
    // aims at 8 and lands on 6, the last one.
    m_current = qBound(0, next, int(m_platos.size()) - 1);
    ensureVisible(m_current);
    viewport()->update();
    accessible::notifyCurrent(this, m_current);
}

QString PlatoGrid::accessibleItemName(int index) const {
    const api::Plato &plato = m_platos.at(index);
    return plato.nombre + QStringLiteral(", ") + money::pesos(plato.precio);
}

QString PlatoGrid::accessibleItemDescription(int index) const {
    const int cantidad = m_cantidad ? m_cantidad(m_platos.at(index).nombre) : 0;
    return cantidad > 0 ? QStringLiteral("%1 en el pedido").arg(cantidad) : QString();
}

QRect PlatoGrid::accessibleItemRect(int index) const {
    // cellRect() is relative to the viewport; the shift by the viewport's position makes the
    // result relative to the grid. toAlignedRect() rounds outwards so the whole cell is covered.
    return cellRect(index).toAlignedRect().translated(viewport()->pos());
}

// Takes the same path as a click, but scrolls first, since the item may be out of view. The index
// must be a valid dish.
void PlatoGrid::accessiblePressItem(int index) {
    m_current = index;
    ensureVisible(index);
    viewport()->update();
    emit platoActivado(index);
}

// ---------------------------------------------------------------------------------------------

PedidosMesaCard::PedidosMesaCard(const api::Mesa &mesa, QWidget *parent)
    : TapButton(mesa.nombre, parent), m_mesa(mesa) {
    accessible::markChoice(this);
    setFaceRadius(18);
    setMinimumHeight(56);
}

void PedidosMesaCard::setSelected(bool selected) {
    // Setting the same state again causes neither a repaint nor a second accessibility update.
    if (m_selected == selected)
        return;
    m_selected = selected;
    accessible::setChoiceSelected(this, selected);
    update();
}

void PedidosMesaCard::paintFace(QPainter &p, const QRectF &rect) {
    const bool dark = ThemeState::current().dark();
    const QColor accent = OrvaneVisuals::mint();
    p.setPen(QPen(m_selected ? accent : OrvaneVisuals::line(dark), m_selected ? 1.5 : 1));
    p.setBrush(m_selected ? OrvaneVisuals::mintTint(dark) : OrvaneVisuals::card(dark));
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), faceRadius(), faceRadius());
    const QFont f = OrvaneVisuals::font(TextRole::Label);
    const QFontMetricsF fm(f);
    const qreal iconSize = 26;
    const qreal block = iconSize + 6 + fm.height();
    const qreal top = rect.center().y() - block / 2;
    icons::paint(p, QRectF(rect.center().x() - iconSize / 2, top, iconSize, iconSize),
                 QStringLiteral("table_restaurant"),
                 m_selected ? accent : OrvaneVisuals::textSecondary(dark));
    p.setFont(f);
    p.setPen(m_selected ? accent : OrvaneVisuals::textPrimary(dark));
    p.drawText(QRectF(rect.left() + 8, top + iconSize + 6, rect.width() - 16, fm.height()), Qt::AlignCenter,
               fm.elidedText(m_mesa.nombre, Qt::ElideRight, rect.width() - 16));
}

MesaCardsGrid::MesaCardsGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gridMesas"));
    setAccessibleName(QStringLiteral("Mesas"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    accessible::arrowsMoveFocus(this);
}

void MesaCardsGrid::setCards(const QList<PedidosMesaCard *> &cards) {
    // The grid owns its cards and deletes the old ones at once, so pointers from an earlier
    // cards() call become invalid and the new list must not contain any card already held here.
    qDeleteAll(m_cards);
    m_cards = cards;
    for (PedidosMesaCard *card : m_cards) {
        card->setParent(this);
        // setParent() hides a widget, so each card has to be shown again explicitly.
        card->show();
    }
    accessible::tabInPlace(this, {m_cards.begin(), m_cards.end()});
    updateGeometry();
    // If the grid's size stays the same, Qt sends no resize event and the new cards would stay
    // unplaced. The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
}

int MesaCardsGrid::heightForWidth(int width) const {
    const qreal cell = (width - 10) / 2.0;
    const int rows = (int(m_cards.size()) + 1) / 2;
    // Width 320 gives cells of 155 by about 106.9; five cards take 3 rows, and 3 * 106.9 + 20
    // rounds up to 341. Zero rows is handled apart because the gap term would be -10.
    return rows == 0 ? 0 : int(std::ceil(rows * (cell / 1.45) + (rows - 1) * 10));
}

QSize MesaCardsGrid::sizeHint() const {
    return {320, heightForWidth(320)};
}

void MesaCardsGrid::resizeEvent(QResizeEvent *) {
    // The cards keep their shape: the grid asks for the height its width needs.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    const qreal w = (width() - 10) / 2.0;
    const qreal h = w / 1.45;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / 2;
        const int col = i % 2;
        // Each position is computed from the index and rounded on its own, so rounding errors do
        // not add up down the grid.
        m_cards.at(i)->setGeometry(QRectF(col * (w + 10), row * (h + 10), w, h).toRect());
    }
}

// ---------------------------------------------------------------------------------------------

MesaOptionDelegate::MesaOptionDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {
    view->setMouseTracking(true);
    // Without tracking, move events come only while a button is held, and the hover highlight
    // would not follow the pointer.
    view->viewport()->setMouseTracking(true);
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

AnimatedValue *MesaOptionDelegate::value(int row) const {
    // v is a reference to the hash slot, so the assignment below stores the new object. A selected
    // row starts at 1 and therefore appears highlighted without a fade the first time.
    AnimatedValue *&v = m_values[row];
    if (!v) {
        v = new AnimatedValue(isSelectedRow(row) ? 1 : 0, kHighlightMs,
                              const_cast<MesaOptionDelegate *>(this));
        connect(v, &AnimatedValue::valueChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    }
    return v;
}

bool MesaOptionDelegate::isSelectedRow(int row) const {
    // A missing model or a row outside it counts as not selected. The model must supply the flag
    // under Qt::UserRole + 1.
    return m_view->model() && m_view->model()->index(row, 0).data(Qt::UserRole + 1).toBool();
}

qreal MesaOptionDelegate::highlight(int row) const {
    return value(row)->value();
}

qreal MesaOptionDelegate::highlightTarget(int row) const {
    return value(row)->target();
}

void MesaOptionDelegate::setHoveredRow(int row) {
    if (row == m_hover)
        return;
    const int old = m_hover;
    m_hover = row;
    // The row left behind fades back to its selection state, not always to 0, so the selected
    // table stays lit when the pointer moves away.
    if (old >= 0)
        value(old)->animateTo(isSelectedRow(old) ? 1 : 0);
    if (row >= 0)
        value(row)->animateTo(1);
}

bool MesaOptionDelegate::eventFilter(QObject *watched, QEvent *event) {
    // Compared by address only: the filter also sees the viewport's events while the view is being
    // destroyed, when the view must not be called.
    if (watched == m_viewport) {
        if (event->type() == QEvent::MouseMove) {
            const auto *e = static_cast<QMouseEvent *>(event);
            // Over empty space indexAt() returns an invalid index whose row is -1, which clears
            // the hover. Hide does the same below, so a list that closes does not reopen with its
            // old row lit.
            setHoveredRow(m_view->indexAt(e->position().toPoint()).row());
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            setHoveredRow(-1);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void MesaOptionDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const bool dark = ThemeState::current().dark();
    const int row = index.row();
    AnimatedValue *v = value(row);
    // A selection change (a new table chosen) re-aims the row's highlight.
    const qreal target = (row == m_hover || isSelectedRow(row)) ? 1 : 0;
    // Re-aimed only when the target differs, since each animation step repaints the view and would
    // otherwise start the animation again from here.
    if (v->target() != target)
        v->animateTo(target);
    const qreal t = v->value();
    const QColor accent = OrvaneVisuals::mint();
    const QRectF r = QRectF(option.rect).adjusted(4, 2, -4, -2);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (t > 0) {
        QColor bg = accent;
        // The fade scales the opacity: halfway, the background alpha is 13 in dark mode and 9 in
        // light, and the border is at 21 %.
        bg.setAlpha(int(std::round((dark ? 0x1A : 0x12) * t)));
        p->setPen(QPen(OrvaneVisuals::withOpacity(accent, 0.42 * t), 1));
        p->setBrush(bg);
        p->drawRoundedRect(r, 12, 12);
    }
    // Blends per channel, alpha included: t = 0 gives the first colour, t = 1 the second, so icon
    // and text move in step with the background.
    const auto mix = [t](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    icons::paint(*p, QRectF(r.left() + 10, r.center().y() - 9, 18, 18), QStringLiteral("table_restaurant"),
                 mix(OrvaneVisuals::textSecondary(dark), accent));
    const QFont f = OrvaneVisuals::font(TextRole::Body);
    p->setFont(f);
    p->setPen(mix(OrvaneVisuals::textPrimary(dark), accent));
    // The text starts at 38: a margin of 10, the 18 pixel icon and another 10 between them.
    const QRectF text = r.adjusted(38, 0, -10, 0);
    p->drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    p->restore();
}

QSize MesaOptionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The row height is fixed whatever the base class suggests; only its width is used, widened to
    // make room beside the text.
    return {QStyledItemDelegate::sizeHint(option, index).width() + 40, kRowHeight};
}
