/*
 * Draws and measures one settings row by hand as a button. The height a layout asks for and the
 * position of the painted text come from the same helpers, textRect() and wrappedHeight(), so a
 * change in spacing or font has to go through them or text and row height drift apart. Hover,
 * press, focus and theme are read at paint time, and a change in them only requests a repaint,
 * while a new subtitle also requests a new layout.
 */
#include "app/pages/configuracion/configuracion_widgets.h"

#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kPadding = 16;
constexpr int kIconBox = 46;
constexpr int kGap = 14;
constexpr int kChevron = 22;

QFont titleFont(const QWidget *w) {
    QFont f = w->font();
    f.setPixelSize(16); // 15.5 pt rounds to the nearest whole pixel size that keeps the line crisp
    f.setWeight(QFont::ExtraBold);
    return f;
}

QFont subtitleFont(const QWidget *w) {
    QFont f = w->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    return f;
}

// Lines of `text` wrapped to `width` (line height 1.4), as a layout ready to draw.
qreal wrappedHeight(const QString &text, const QFont &font, qreal width) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    qreal height = 0;
    // The same factor as in drawWrapped(); both must change together. With a font 15 px high each
    // line takes 21 px, so three lines need 63.
    const qreal lineHeight = QFontMetricsF(font).height() * 1.4;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine(), because it decides where this line
        // breaks and the next one starts.
        line.setLineWidth(width);
        height += lineHeight;
    }
    layout.endLayout();
    return height;
}

void drawWrapped(QPainter &p, const QString &text, const QFont &font, const QRectF &box) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    const qreal lineHeight = QFontMetricsF(font).height() * 1.4;
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // Centres the line in its taller slot: a 15 px line in a 21 px slot starts 3 px down.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    // Only the corner and width of `box` count; its height does not clip the text.
    layout.draw(&p, box.topLeft());
}

} // namespace

ConfigRow::ConfigRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The colours are looked up at each paint, so a theme change needs no more than a repaint.
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void ConfigRow::setSubtitle(const QString &subtitle) {
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    // The new text may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

// Gives the left edge, top and width of the text column; the height is left at 0. At 420 px the
// column starts at 16 + 46 + 14 = 76 and is 420 - 76 - 14 - 22 - 16 = 292 wide. Very narrow rows
// still get 40.
QRectF ConfigRow::textRect(int width) const {
    const qreal left = kPadding + kIconBox + kGap;
    return QRectF(left, kPadding, qMax<qreal>(40, width - left - kGap - kChevron - kPadding), 0);
}

int ConfigRow::heightForWidth(int width) const {
    const QRectF t = textRect(width);
    const qreal text = QFontMetricsF(titleFont(this)).height() + 4 +
                       wrappedHeight(m_subtitle, subtitleFont(this), t.width());
    // The icon box sets the least height: a 40 px text block gives 46 + 32 = 78, one of 60.2 gives
    // 61 + 32 = 93. Rounding up keeps the last line from losing a fraction of a pixel.
    return int(std::ceil(qMax<qreal>(kIconBox, text))) + 2 * kPadding;
}

QSize ConfigRow::sizeHint() const {
    return {420, heightForWidth(420)};
}

QSize ConfigRow::minimumSizeHint() const {
    return {240, kIconBox + 2 * kPadding};
}

void ConfigRow::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ConfigRow::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ConfigRow::keyPressEvent(QKeyEvent *event) {
    // Space is the button's own key; Enter activates a row the same way.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through click() so that Enter emits the same signal as the mouse.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ConfigRow::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset puts a 1 px outline on pixel centres, which keeps it sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Decoration glass = OrvaneVisuals::glass(dark, false, true, 18);
    paintDecorationBody(p, r, glass);
    // Pressing wins over hovering and doubles the tint.
    if (isDown() || m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(r, 18, 18);
    }
    if (hasFocus()) {
        p.setPen(QPen(OrvaneVisuals::mint(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 17, 17);
    }

    const QRectF iconBox(kPadding, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
    p.setPen(QPen(OrvaneVisuals::mint(), 1));
    p.setBrush(OrvaneVisuals::mintTint(dark));
    p.drawRoundedRect(iconBox.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    icons::paint(p, iconBox.adjusted(11, 11, -11, -11), m_icon, OrvaneVisuals::mint());

    const QRectF t = textRect(width());
    const QFont tf = titleFont(this);
    const QFontMetricsF tfm(tf);
    const qreal subH = wrappedHeight(m_subtitle, subtitleFont(this), t.width());
    const qreal blockH = tfm.height() + 4 + subH;
    // Centres title and subtitle as one block. If the row is lower than the block needs, the top
    // padding is kept and the text runs over at the bottom instead.
    const qreal top = qMax<qreal>(kPadding, (height() - blockH) / 2);
    p.setFont(tf);
    p.setPen(OrvaneVisuals::textPrimary(dark));
    // Drawing at a point places the baseline there, hence the added ascent. The title stays on one
    // line and is cut with an ellipsis.
    p.drawText(QPointF(t.left(), top + tfm.ascent()), tfm.elidedText(text(), Qt::ElideRight, t.width()));
    p.setPen(OrvaneVisuals::textSecondary(dark));
    drawWrapped(p, m_subtitle, subtitleFont(this), QRectF(t.left(), top + tfm.height() + 4, t.width(), subH));

    icons::paint(p, QRectF(width() - kPadding - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
                 QStringLiteral("chevron_right"), OrvaneVisuals::textSecondary(dark));
}
