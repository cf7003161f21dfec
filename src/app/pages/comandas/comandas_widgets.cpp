/*
 * Paints a pill-shaped chip and a column of comanda cards straight onto their widgets. The list
 * caches the top of each card for one width; relayout() rebuilds that cache, and painting, hit
 * testing and the accessible rectangles read positions from it. Card heights come from the same
 * wrapped() call that painting uses, so measuring and drawing must change together. New cards or a
 * changed total height also make the parent layout ask for the size again.
 */
#include "app/pages/comandas/comandas_widgets.h"

#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kPad = 14;
constexpr int kGap = 10;
constexpr int kStatusRow = 20;
// Read by both cardHeight() and paintEvent(); a different limit in one of them would let items
// overflow the card or leave blank space.
constexpr int kMaxItemLines = 3;
constexpr qreal kRadius = 18;

bool dark() {
    return ThemeState::current().dark();
}

// `text` wrapped to `width` in at most `maxLines` lines; the last one cut with an ellipsis when the
// text goes on.
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just its wrapped piece, so
        // elidedText() adds an ellipsis only when that rest is too wide. With maxLines 3, two
        // lines are wrapped pieces and the third is cut.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

MesaChip::MesaChip(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {
    setAccessibleName(text);
    accessible::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

QSize MesaChip::sizeHint() const {
    const QFontMetrics fm(OrvaneVisuals::font(TextRole::Label, font()));
    return {fm.horizontalAdvance(m_text) + 24, fm.height() + 10};
}

void MesaChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1-pixel outline, which is centred on the path, inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), 0.55), 1));
    p.setBrush(OrvaneVisuals::mintTint(dark()));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(OrvaneVisuals::textPrimary(dark()));
    QFont f = OrvaneVisuals::font(TextRole::Label, font());
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

HistorialComandasList::HistorialComandasList(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void HistorialComandasList::setCards(QList<ComandaHistorial> cards) {
    m_cards = std::move(cards);
    setAccessibleName(QStringLiteral("Historial de comandas"));
    // Forgetting the width forces relayout() to run; at an unchanged width it would return early
    // and keep the tops of the previous cards. The accessibility reset comes last, when the new
    // rectangles are ready.
    m_layoutWidth = -1;
    relayout();
    updateGeometry();
    update();
    accessible::notifyReset(this);
}

QString HistorialComandasList::accessibleItemName(int index) const {
    const ComandaHistorial &card = m_cards.at(index);
    QString name = (card.impresa ? QStringLiteral("Impresa") : QStringLiteral("Pendiente")) +
                   QStringLiteral(", ") + card.titulo;
    if (!card.printedAt.isEmpty())
        name += QStringLiteral(", ") + card.printedAt;
    return name;
}

// The fixed parts add up to 58 pixels: 14 + 20 + 6 + 4 + 14. With a title 24 high and two item
// lines of 18, the card is 58 + 24 + 36 = 118. paintEvent() steps down by the same amounts.
int HistorialComandasList::cardHeight(const ComandaHistorial &card, int width) const {
    const QFont title = OrvaneVisuals::font(TextRole::Heading, font());
    const QFont body = OrvaneVisuals::font(TextRole::Body, font());
    const int lines = int(wrapped(card.items, body, width - 2 * kPad, kMaxItemLines).size());
    return kPad + kStatusRow + 6 + QFontMetrics(title).height() + 4 +
           lines * QFontMetrics(body).lineSpacing() + kPad;
}

// Heights of 100 and 120 give 0, 110 and 230: the gap after the last card is taken off the total.
// With no cards the result is a single 0, so last() still has an entry to read.
QList<int> HistorialComandasList::tops(int width) const {
    QList<int> out;
    out.reserve(m_cards.size() + 1);
    int y = 0;
    for (const ComandaHistorial &card : m_cards) {
        out << y;
        y += cardHeight(card, width) + kGap;
    }
    out << std::max(0, y - kGap);
    return out;
}

void HistorialComandasList::relayout() {
    // Until the widget has a width, 600 is assumed, the same width sizeHint() falls back to.
    const int w = width() > 0 ? width() : 600;
    if (w == m_layoutWidth)
        return;
    m_layoutWidth = w;
    m_tops = tops(w);
}

int HistorialComandasList::heightForWidth(int width) const {
    // A layout may ask about widths the list does not have; those are measured afresh, leaving the
    // cache for the current width alone.
    if (width == m_layoutWidth)
        return m_tops.last();
    return tops(width).last();
}

QSize HistorialComandasList::sizeHint() const {
    return {600, heightForWidth(width() > 0 ? width() : 600)};
}

QSize HistorialComandasList::minimumSizeHint() const {
    return {200, 0};
}

void HistorialComandasList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int before = m_tops.isEmpty() ? 0 : m_tops.last();
    relayout();
    // The layout is asked again only when the total height changed, not on each resize that wraps
    // the text the same way.
    if (m_tops.last() != before)
        updateGeometry();
}

QRect HistorialComandasList::cardRect(int index) const {
    if (index < 0 || index >= m_cards.size() || m_tops.size() != m_cards.size() + 1)
        return {};
    const int bottom = index + 1 < m_cards.size() ? m_tops.at(index + 1) - kGap : m_tops.last();
    return QRect(0, m_tops.at(index), width(), bottom - m_tops.at(index));
}

int HistorialComandasList::cardAt(int y) const {
    if (m_cards.isEmpty())
        return -1;
    // The total at the end is left out of the search because it is not a top. With tops 0 and 110
    // and a first card 100 high, y = 105 finds card 0, but the rectangle test rejects it as gap
    // and the result is -1.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    const int index = int(it - m_tops.begin()) - 1;
    return index >= 0 && cardRect(index).contains(QPoint(0, y)) ? index : -1;
}

void HistorialComandasList::paintEvent(QPaintEvent *event) {
    relayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d = dark();
    const QFont label = OrvaneVisuals::font(TextRole::Label, font());
    const QFont caption = OrvaneVisuals::font(TextRole::Caption, font());
    const QFont title = OrvaneVisuals::font(TextRole::Heading, font());
    const QFont body = OrvaneVisuals::font(TextRole::Body, font());
    const Decoration deco = OrvaneVisuals::glass(d, false, true, kRadius);

    // Only the cards that meet the exposed area (inside a scrolling page, what can be seen of it).
    QRect exposed = event->rect();
    const QRect seen = visibleRegion().boundingRect();
    if (!seen.isEmpty())
        exposed &= seen;
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, exposed.top());
    // One step back, because a card that starts above the exposed area may still reach into it;
    // max() covers an area that starts above the first card.
    int index = std::max(0, int(first - m_tops.begin()) - 1);
    m_lastPainted = 0;
    for (; index < m_cards.size(); ++index) {
        const QRect r = cardRect(index);
        if (r.top() > exposed.bottom())
            break;
        if (!r.intersects(exposed))
            continue;
        ++m_lastPainted;
        const ComandaHistorial &card = m_cards.at(index);
        paintDecorationBody(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), deco);

        // The inner width is the card's width less 28, the same width cardHeight() wraps to, so as
        // many lines are drawn as were measured.
        const QRect inner = r.adjusted(kPad, kPad, -kPad, -kPad);
        const QColor tone = card.impresa ? OrvaneVisuals::green() : OrvaneVisuals::textSecondary(d);
        icons::paint(p, QRectF(inner.left(), inner.top(), kStatusRow, kStatusRow),
                     card.impresa ? QStringLiteral("check_circle") : QStringLiteral("schedule"), tone);
        p.setFont(label);
        p.setPen(tone);
        const QString estado = card.impresa ? QStringLiteral("Impresa") : QStringLiteral("Pendiente");
        p.drawText(QRect(inner.left() + kStatusRow + 6, inner.top(), inner.width() / 2, kStatusRow),
                   Qt::AlignLeft | Qt::AlignVCenter, estado);
        if (!card.printedAt.isEmpty()) {
            p.setFont(caption);
            p.setPen(OrvaneVisuals::textSecondary(d));
            p.drawText(QRect(inner.left() + inner.width() / 2, inner.top(), inner.width() / 2, kStatusRow),
                       Qt::AlignRight | Qt::AlignVCenter, card.printedAt);
        }
        int y = inner.top() + kStatusRow + 6;
        p.setFont(title);
        p.setPen(OrvaneVisuals::textPrimary(d));
        const int titleH = QFontMetrics(title).height();
        p.drawText(QRect(inner.left(), y, inner.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(title).elidedText(card.titulo, Qt::ElideRight, inner.width()));
        y += titleH + 4;
        p.setFont(body);
        p.setPen(OrvaneVisuals::textSecondary(d));
        const int lineH = QFontMetrics(body).lineSpacing();
        for (const QString &line : wrapped(card.items, body, inner.width(), kMaxItemLines)) {
            p.drawText(QRect(inner.left(), y, inner.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineH;
        }
    }
}
