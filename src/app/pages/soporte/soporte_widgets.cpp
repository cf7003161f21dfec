/*
 * Draws the support chat: the status badge, the message bubbles and the list that scrolls them.
 * Text is measured and painted through one layout function with one font, so the height reserved
 * for a row matches what is drawn in it. The view asks the delegate for a size, the delegate
 * derives the bubble from the view's width, and painting computes the bubble again from the row it
 * is given. Scrolling to the end passes through a short timer and then an animation that drives
 * the scroll bar. Colours are looked up while painting, so a theme change needs just a repaint,
 * whereas a new width needs a new layout.
 */
#include "app/pages/soporte/soporte_widgets.h"

#include "app/pages/soporte/soporte_controller.h"
#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Lays `text` out in lines of at most `width` pixels, each `kLineHeight` times the font size
// apart; returns the height used.
qreal layoutText(QTextLayout &layout, qreal width) {
    const QFont f = layout.font();
    // The font must have its size in pixels, since pixelSize() is -1 for one set in points. At 15
    // px a line takes 21 px, so three lines return 63.
    const qreal lineHeight = f.pixelSize() * ChatBubbleDelegate::kLineHeight;
    QTextOption option;
    // A word longer than the line, such as a link, is broken inside instead of running out of the
    // bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const QFontMetricsF fm(f);
    // Half the spare height goes above the glyphs and half below. With a 21 px line and metrics of
    // 18 px the text starts 1.5 px down.
    const qreal lead = (lineHeight - fm.height()) / 2;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

// The widest line as used, not the width allowed. The layout must have been through layoutText
// first; without lines the result is 0.
qreal naturalWidth(const QTextLayout &layout) {
    qreal w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return w;
}

} // namespace

SoporteBadge::SoporteBadge(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {
    setAccessibleName(text);
    QFont f = OrvaneVisuals::font(TextRole::Caption);
    f.setWeight(QFont::Bold);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { update(); });
}

QSize SoporteBadge::sizeHint() const {
    const QFontMetrics fm(font());
    // Ten pixels are added at each side and five above and below. The minimum size is the same,
    // and with the fixed policy a layout neither squeezes nor stretches the badge.
    return {fm.horizontalAdvance(m_text) + 2 * 10, fm.height() + 2 * 5};
}

void SoporteBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor mint = OrvaneVisuals::mint();
    // A 1 px pen is centred on its path. The half-pixel inset keeps the whole outline inside the
    // widget, where otherwise its outer half would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OrvaneVisuals::withOpacity(mint, 0.55), 1));
    p.setBrush(OrvaneVisuals::withOpacity(mint, ThemeState::current().dark() ? 0.16 : 0.12));
    p.drawRoundedRect(box, 12, 12);
    p.setPen(mint);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

ChatBubbleDelegate::ChatBubbleDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

// Measuring and painting both take this font. If they differed, lines could break elsewhere than
// measured and leave the bubble.
QFont ChatBubbleDelegate::font() {
    QFont f = OrvaneVisuals::font(TextRole::Body);
    f.setWeight(QFont::DemiBold);
    return f;
}

int ChatBubbleDelegate::availableWidth() const {
    return m_view ? m_view->viewport()->width() : kMaxWidth;
}

// In a row 800 px wide starting at 0, a one-line text of 100.4 px gives a bubble of 101 + 28 = 129
// px. From the user it starts at 671, from the bot at 0. A text that wraps gets 520 px, of which
// 492 are for the words.
QRect ChatBubbleDelegate::bubbleRect(const QRect &row, const QModelIndex &index) const {
    const bool fromUser = index.data(soporte::Conversacion::kFromUserRole).toBool();
    const int maxWidth = std::min(kMaxWidth, row.width());
    QTextLayout layout(index.data(Qt::DisplayRole).toString(), font());
    const qreal height = layoutText(layout, maxWidth - 2 * kPaddingX);
    // A wrapped message fills the whole width, a one-line message only what it needs.
    const int width = layout.lineCount() > 1
                          ? maxWidth
                          : std::min(maxWidth, int(std::ceil(naturalWidth(layout))) + 2 * kPaddingX);
    const int h = int(std::ceil(height)) + 2 * kPaddingY;
    // QRect::right() is left + width - 1, hence the + 1 that makes the bubble touch the row's
    // edge.
    const int x = fromUser ? row.right() + 1 - width : row.left();
    return {x, row.top() + kMarginY, width, h};
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    // The floor of 68 px leaves 40 px for text while the view is very narrow, so the wrapping
    // width stays positive.
    const int width = std::max(2 * kPaddingX + 40, availableWidth());
    const QRect bubble = bubbleRect(QRect(0, 0, width, 0), index);
    return {width, bubble.height() + 2 * kMarginY};
}

void ChatBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const bool dark = ThemeState::current().dark();
    const bool fromUser = index.data(soporte::Conversacion::kFromUserRole).toBool();
    const QRect bubble = bubbleRect(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintDecorationBody(*painter, bubble, OrvaneVisuals::glass(dark, fromUser, false, kRadius));
    QTextLayout layout(index.data(Qt::DisplayRole).toString(), font());
    // Wrapping at the bubble's inner width repeats the measured lines: a one-line bubble was
    // rounded up to whole pixels, so its text still fits on one line.
    layoutText(layout, bubble.width() - 2 * kPaddingX);
    painter->setPen(fromUser ? OrvaneVisuals::mint() : OrvaneVisuals::textPrimary(dark));
    layout.draw(painter, QPointF(bubble.left() + kPaddingX, bubble.top() + kPaddingY));
    painter->restore();
}

ChatBubbleList::ChatBubbleList(QWidget *parent)
    : QListView(parent), m_delegate(new ChatBubbleDelegate(this)), m_scroll(new QVariantAnimation(this)),
      m_pausa(new QTimer(this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // The scroll bar then counts pixels. Counting items, the animation would jump from bubble to
    // bubble.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Conversación"));
    verticalScrollBar()->setSingleStep(24);

    m_scroll->setDuration(250);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
    // Starting a single-shot timer again restarts its wait, so messages at 0 and 50 ms cause one
    // scroll, at 130 ms.
    m_pausa->setSingleShot(true);
    m_pausa->setInterval(80);
    connect(m_pausa, &QTimer::timeout, this, [this] {
        // Rows added meanwhile are laid out before the end is measured.
        executeDelayedItemsLayout();
        // Stopped before either branch: an animation still running would keep writing positions
        // towards the old end. The new one sets off from wherever the bar stands.
        m_scroll->stop();
        if (!motion::enabled()) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            return;
        }
        m_scroll->setStartValue(verticalScrollBar()->value());
        m_scroll->setEndValue(verticalScrollBar()->maximum());
        m_scroll->start();
    });
    // Item views paint on their viewport, so that is the widget to repaint.
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { viewport()->update(); });
}

void ChatBubbleList::animarAlFinal() {
    m_pausa->start();
}

// The pause counts too, since during it the animation has not started although a scroll is due.
bool ChatBubbleList::desplazando() const {
    return m_pausa->isActive() || m_scroll->state() == QAbstractAnimation::Running;
}

void ChatBubbleList::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    // Bubble heights depend on the width.
    scheduleDelayedItemsLayout();
}
