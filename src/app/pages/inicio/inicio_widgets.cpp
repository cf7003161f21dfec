/*
 * Lays out dashboard tiles in a grid whose height follows its width, and paints the metric cards
 * and icons. The grid derives cell geometry from its column count, aspect, spacing and height
 * limits; each change to these places the cells again and tells the parent layout that the height
 * may differ. A card takes its texts through setTexts and passes the value to a child that draws
 * it by hand, shrinking it to fit. The hand-painted widgets read the theme on every paint, so a
 * repaint is enough after a theme change.
 */
#include "app/pages/inicio/inicio_widgets.h"

#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QFont pixelFont(int size, QFont::Weight weight) {
    QFont f = OrvaneVisuals::font(TextRole::Body);
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

// Passing w as the context object ends the connection when w is destroyed, so the lambda never
// runs with a dangling pointer.
void followTheme(QWidget *w) {
    QObject::connect(&ThemeState::current(), &ThemeState::changed, w, [w] { w->update(); });
}

} // namespace

InicioAspectGrid::InicioAspectGrid(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth() and would rely on the size
    // hints alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InicioAspectGrid::addCell(QWidget *cell) {
    // Reparenting gives the grid ownership of the cell; Qt also hides a widget when its parent
    // changes.
    cell->setParent(this);
    m_cells.append(cell);
    // A grid not on screen yet shows its cells with itself: show() now would polish each cell
    // against the style sheet here and again when the page moves into the shell.
    if (isVisible())
        cell->show();
    place();
    updateGeometry();
}

void InicioAspectGrid::setColumns(int columns, qreal aspect) {
    // The column count is a divisor in the geometry code, so it must stay at least 1. The aspect
    // is width over height and must be above zero.
    columns = std::max(1, columns);
    if (columns == m_columns && aspect == m_aspect)
        return;
    m_columns = columns;
    m_aspect = aspect;
    place();
    updateGeometry();
}

// The minimum must not exceed the maximum, because std::clamp in cellHeight() requires ordered
// bounds.
void InicioAspectGrid::setHeightLimits(int minimum, int maximum) {
    m_minHeight = minimum;
    m_maxHeight = maximum;
    place();
    updateGeometry();
}

void InicioAspectGrid::setSpacing(int spacing) {
    m_spacing = spacing;
    place();
    updateGeometry();
}

int InicioAspectGrid::cellHeight(int width) const {
    // Gaps come off before the division. With width 1000, 4 columns and spacing 12, a cell is
    // (1000 - 36) / 4 = 241 wide; at aspect 1.6 its height is 150, then clamped to the limits.
    const int cellWidth = (width - (m_columns - 1) * m_spacing) / m_columns;
    return std::clamp(int(cellWidth / m_aspect), m_minHeight, m_maxHeight);
}

int InicioAspectGrid::heightForWidth(int width) const {
    // Rounds up so that a partly filled last row counts: 5 cells in 4 columns give (5 + 3) / 4 = 2
    // rows. An empty grid returns early, since rows - 1 would otherwise make the height negative.
    const int rows = int((m_cells.size() + m_columns - 1) / m_columns);
    if (rows == 0)
        return 0;
    return rows * cellHeight(width) + (rows - 1) * m_spacing;
}

QSize InicioAspectGrid::sizeHint() const {
    // The hint depends on the current width, with a floor of 320 for a grid that is still
    // narrower.
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QSize InicioAspectGrid::minimumSizeHint() const {
    return {120, heightForWidth(std::max(width(), 120))};
}

void InicioAspectGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
    // Only the width affects the hints. Skipping height-only changes keeps the layout's answer to
    // updateGeometry() from triggering another request.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

// Fills row by row: with 4 columns, index 5 lands in row 1, column 1. Integer division can leave a
// few unused pixels at the right edge.
void InicioAspectGrid::place() {
    const int w = width();
    const int cellWidth = (w - (m_columns - 1) * m_spacing) / m_columns;
    const int h = cellHeight(w);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / m_columns;
        const int col = i % m_columns;
        m_cells.at(i)->setGeometry(col * (cellWidth + m_spacing), row * (h + m_spacing), cellWidth, h);
    }
}

InicioIconBadge::InicioIconBadge(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon) {
    setFixedSize(34, 34);
    followTheme(this);
}

void InicioIconBadge::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor mint = OrvaneVisuals::mint();
    p.setBrush(OrvaneVisuals::withOpacity(mint, dark ? 0.10 : 0.18));
    p.setPen(QPen(OrvaneVisuals::withOpacity(mint, 0.28), 1));
    // The half-pixel inset keeps the 1-pixel outline inside the widget instead of clipping it at
    // the edge.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    icons::paint(p, QRectF(8.5, 8.5, 17, 17), m_icon, mint);
}

InicioMetricValue::InicioMetricValue(QWidget *parent) : QWidget(parent) {
    // Ignoring the horizontal hint lets the card decide the width, so a long value is scaled down
    // rather than widening the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(42);
    followTheme(this);
}

void InicioMetricValue::setValue(const QString &value, bool currency) {
    m_value = value;
    m_currency = currency;
    // The value is painted, not held in a label, so assistive tools need it as the accessible
    // name. Both members must be set first because text() reads them.
    setAccessibleName(text());
    update();
}

QString InicioMetricValue::text() const {
    return m_currency ? QString(m_value + QStringLiteral(" COP")) : m_value;
}

void InicioMetricValue::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Value and suffix shrink together, like a scaled-down line.
    const QFont valueFont = pixelFont(32, QFont::ExtraBold);
    const QFont suffixFont = pixelFont(14, QFont::DemiBold);
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_value);
    const QString suffix = m_currency ? QStringLiteral(" COP") : QString();
    const qreal suffixWidth = suffix.isEmpty() ? 0 : QFontMetricsF(suffixFont).horizontalAdvance(suffix);
    const qreal full = valueWidth + suffixWidth;
    // Shrinks only when needed: 300 units of text in a width of 240 give 0.8, while shorter text
    // keeps 1.0.
    const qreal scale = full > width() && full > 0 ? width() / full : 1.0;
    p.scale(scale, scale);
    // The painter is already scaled, so the height is converted to its units: 42 at scale 0.8
    // becomes 52.5. Adding the cap height and halving centres the capitals vertically.
    const qreal baseline = (height() / scale + QFontMetricsF(valueFont).capHeight()) / 2;
    p.setFont(valueFont);
    p.setPen(OrvaneVisuals::textPrimary(dark));
    p.drawText(QPointF(0, baseline), m_value);
    if (!suffix.isEmpty()) {
        p.setFont(suffixFont);
        p.setPen(OrvaneVisuals::textSecondary(dark));
        p.drawText(QPointF(valueWidth, baseline), suffix);
    }
}

InicioMetricCard::InicioMetricCard(const QString &title, const QString &icon, const QColor &badgeColor,
                                   bool showCurrency, QWidget *parent)
    : QWidget(parent), m_currency(showCurrency), m_badgeColor(badgeColor), m_value(new InicioMetricValue),
      m_subtitle(new ElidedLabel(QString(), TextRole::Caption, TextTone::Secondary)), m_badge(new QLabel) {
    auto *panel = new OrvaneGlass(nullptr, {.padding = {18, 18, 18, 18}, .radius = 24});
    auto *v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *titleLabel = new ElidedLabel(title, TextRole::Label, TextTone::Secondary);
    titleLabel->setObjectName(QStringLiteral("metricTitle"));
    top->addWidget(titleLabel, 1);
    top->addWidget(new InicioIconBadge(icon));
    v->addLayout(top);
    // This stretch and the equal one below the value keep it midway between the title row and the
    // bottom row.
    v->addStretch(1);
    m_value->setObjectName(QStringLiteral("metricValue"));
    v->addWidget(m_value);
    v->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_subtitle->setObjectName(QStringLiteral("metricSubtitle"));
    // A long count gives way with an ellipsis before the badge does.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_badge->setObjectName(QStringLiteral("metricBadge"));
    m_badge->setFont(pixelFont(13, QFont::Bold));
    // The style sheet colours every label; rich text carries the badge's own colour past it.
    m_badge->setTextFormat(Qt::RichText);
    m_badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(m_subtitle, 1);
    bottom->addWidget(m_badge);
    v->addLayout(bottom);
    panel->setContentLayout(v);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    setAccessibleName(title);
}

void InicioMetricCard::setTexts(const QString &value, const QString &subtitle, const QString &badge) {
    // The "..." placeholder and blank values get no currency suffix, even on a currency card.
    const bool currency = m_currency && value != QStringLiteral("...") && !value.trimmed().isEmpty();
    m_value->setValue(value, currency);
    m_subtitle->setText(subtitle);
    // The plain text is kept separately because the label holds HTML, and badge() must return the
    // text without markup.
    m_badgeText = badge;
    // Escaping makes characters such as "<" show literally. The two-argument arg() substitutes in
    // one pass, so a "%1" inside the badge text is left alone.
    m_badge->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(m_badgeColor.name(), badge.toHtmlEscaped()));
}

// Includes the " COP" suffix whenever it is drawn.
QString InicioMetricCard::valueText() const {
    return m_value->text();
}

QString InicioMetricCard::subtitle() const {
    return m_subtitle->text();
}

QString InicioMetricCard::badge() const {
    return m_badgeText;
}

InicioActionIcon::InicioActionIcon(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon) {
    setFixedSize(40, 40);
    followTheme(this);
}

void InicioActionIcon::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor mint = OrvaneVisuals::mint();
    // The fill opacity is about 0.10 on dark and 0.07 on light.
    p.setBrush(OrvaneVisuals::withOpacity(mint, dark ? 0x1A / 255.0 : 0x12 / 255.0));
    p.setPen(QPen(OrvaneVisuals::withOpacity(mint, 0.6), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The 20-pixel icon is centred in the 40-pixel tile by a margin of (40 - 20) / 2 = 10.
    icons::paint(p, QRectF(10, 10, 20, 20), m_icon, mint);
}
