/*
 * Places sales and forecast amounts on a fixed-height plot, paints them, and lets mouse or
 * keyboard select one point whose details appear in a floating card. Painting, hit testing, key
 * steps and accessible items all go through points(), so one index means the same entry in each of
 * them. Positions are computed again from the data and the current size at each use; the selected
 * point is the one stored copy, and setData() and resizeEvent() refresh it. The selection lives in
 * m_hovered and m_hoveredPoint, which are set and cleared together and decide whether the card
 * shows.
 */
#include "app/pages/inicio/inicio_chart.h"

#include "common/json_readers.h"
#include "common/money.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace inicio::chart {

// Values are ARGB with the alpha first, in the order axis, text, grid: 0x66FFFFFF is white at 40 %
// (102 of 255), so in the dark palette the lines let the background through.
ChartColors ChartColors::forTheme(bool dark) {
    if (dark)
        return {QColor::fromRgba(0x66FFFFFF), QColor::fromRgba(0xFFA8B5BB), QColor::fromRgba(0x22FFFFFF)};
    return {QColor::fromRgba(0xFFD8E0E8), QColor::fromRgba(0xFF657184), QColor::fromRgba(0x22000000)};
}

double valueOf(const QJsonObject &entry) {
    return json::toDouble(entry.value(QStringLiteral("total")));
}

// Built from two corners, not from a corner and a size: a 480 x 280 chart gives (28, 8) to (468.8,
// 246), a plot 440.8 wide and 238 high.
QRectF plotRect(const QSizeF &size) {
    return QRectF(QPointF(28, 8), QPointF(size.width() - 11.2, size.height() - 34));
}

// Two passes: the first finds the range of the positive amounts, the second places every entry.
// Amounts 100, 300 and 200 give a range of 200 and fractions 0, 1 and 0.5, so in a plot from 8 to
// 246 they land at y 246, 8 and 127. The result holds either no point or one per entry, which lets
// callers use the joined index directly.
QList<ChartPoint> points(const ChartData &data, const QSizeF &size) {
    const qsizetype n = data.history.size() + data.forecast.size();
    QList<double> values;
    values.reserve(n);
    for (const auto *series : {&data.history, &data.forecast})
        for (const QJsonObject &e : *series)
            values << valueOf(e);
    double max = 0;
    double min = 0;
    bool any = false;
    for (double v : values) {
        // Written as a negation so that NaN is skipped along with zero and negative amounts; a day
        // without sales then does not flatten the rest of the curve.
        if (!(v > 0))
            continue;
        // The first positive amount sets both ends. Comparing it with the initial 0 would pin the
        // minimum at 0.
        max = any ? std::max(max, v) : v;
        min = any ? std::min(min, v) : v;
        any = true;
    }
    if (!any)
        return {};
    // Equal amounts would make the range 0 and the division below invalid. Using the amount
    // itself, which is above 0 here, puts all of them at fraction 0, on the base line.
    const double span = max == min ? max : max - min;
    const QRectF plot = plotRect(size);
    QList<ChartPoint> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const bool forecast = i >= data.history.size();
        const QJsonObject &item = forecast ? data.forecast.at(i - data.history.size()) : data.history.at(i);
        const double v = values.at(i);
        // Entries are spread evenly by position, not by date: three of them in a plot from 28 to
        // 468.8 get x 28, 248.4 and 468.8. A single entry would divide by n - 1 = 0, so it takes
        // the left edge.
        const double x = n > 1 ? plot.left() + plot.width() * double(i) / double(n - 1) : plot.left();
        const double f = span != 0 ? (v - min) / span : 0.5;
        // Pixel y grows downwards, so a larger amount is subtracted from the bottom.
        const double y = plot.bottom() - f * plot.height();
        out.append(ChartPoint{int(i), QPointF(x, y), item, v, forecast});
    }
    return out;
}

std::optional<int> nearest(const QList<ChartPoint> &points, const QPointF &pointer) {
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = points.at(i).position - pointer;
        const double distance = std::hypot(d.x(), d.y());
        // Strictly nearer only: on equal distances the earlier point stays.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // An empty list leaves `best` unset and is tested first, as bestDistance means nothing then. A
    // distance of exactly kHoverRadius still counts as a hit.
    if (!best || bestDistance > kHoverRadius)
        return std::nullopt;
    return best;
}

// Centres the 168 px card on the point (84 is half of it) and lifts its top 74 px, which leaves 10
// px below a card 64 high. In a 480 x 280 chart the point (240, 127) gives (156, 53), while a
// point at x 468.8 is held at left 304, keeping 8 px free on the right.
QPointF tooltipPosition(const QPointF &point, const QSizeF &size) {
    // The outer max keeps the upper bound from falling below 8, since std::clamp is undefined when
    // its bounds cross. A chart 120 px wide would otherwise give 120 - 176 = -56.
    const double maxLeft = std::max(8.0, std::min(size.width() - 176.0, size.width()));
    const double left = std::clamp(point.x() - 84.0, 8.0, maxLeft);
    const double top = std::clamp(point.y() - 74.0, 8.0, std::max(8.0, size.height() - 66.0));
    return {left, top};
}

// Layers go from back to front: grid, base line, sales area and line with its dots, then the
// forecast. Both ways out restore the painter's state.
void paint(QPainter &painter, const QSizeF &size, const ChartData &data, const ChartColors &colors,
           std::optional<int> hoveredIndex) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect(size);

    painter.setPen(QPen(colors.grid, 1.0));
    // Inner lines at the sixths of the height; the sixth one would fall on the base line, which is
    // drawn later in its own colour.
    for (int k = 1; k <= 5; ++k) {
        const qreal y = plot.top() + k * plot.height() / 6;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    for (int k = 1; k <= 6; ++k) {
        const qreal x = plot.left() + k * plot.width() / 7;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setPen(QPen(colors.axis, 1.2));
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));

    const QList<ChartPoint> pts = points(data, size);
    // Also reached when there are entries but none of them is above 0, because points() returns
    // nothing in that case.
    if (pts.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(colors.text);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Sin ventas suficientes para graficar"));
        painter.restore();
        return;
    }

    const QColor mint = OrvaneVisuals::mint();
    const QColor green = OrvaneVisuals::green();
    // Since `pts` has one point per entry here, pts.at(n) is the first forecast point whenever the
    // list is longer than n.
    const qsizetype n = data.history.size();
    const auto dot = [&painter, hoveredIndex](const ChartPoint &p, const QColor &color) {
        // An empty optional equals no index, so without a selection all dots get the small radius.
        const qreal r = hoveredIndex == p.index ? 6.0 : 3.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(p.position, r, r);
    };
    const auto stroke = [&painter](const QPainterPath &path, const QColor &color) {
        // The dots leave a solid brush behind. Without this reset drawPath() would fill the shape
        // enclosed by the next line.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    };

    if (n > 0) {
        QPainterPath line(pts.first().position);
        for (qsizetype i = 1; i < n; ++i)
            line.lineTo(pts.at(i).position);
        // The area is the sales line carried down to the base line under its last point, back to
        // the x of the first one, and closed. It is filled before the line is stroked so that the
        // line stays on top.
        QPainterPath area = line;
        area.lineTo(pts.at(n - 1).position.x(), plot.bottom());
        area.lineTo(pts.first().position.x(), plot.bottom());
        area.closeSubpath();
        painter.fillPath(area, OrvaneVisuals::withOpacity(mint, 0.10));
        stroke(line, mint);
        for (qsizetype i = 0; i < n; ++i)
            dot(pts.at(i), mint);
    }
    if (pts.size() > n) {
        // The two series are separate paths, so this segment bridges the gap between the last sale
        // and the first forecast. Without sales there is nothing to join.
        if (n > 0) {
            QPainterPath join(pts.at(n - 1).position);
            join.lineTo(pts.at(n).position);
            stroke(join, green);
        }
        QPainterPath line(pts.at(n).position);
        for (qsizetype i = n + 1; i < pts.size(); ++i)
            line.lineTo(pts.at(i).position);
        stroke(line, green);
        for (qsizetype i = n; i < pts.size(); ++i)
            dot(pts.at(i), green);
    }
    painter.restore();
}

// Shared by the card and by accessibleItemName(), so what is shown and what is read aloud agree.
// The amount comes from the value points() already parsed.
PointLabel labelOf(const ChartPoint &point) {
    const QJsonValue fecha = point.item.value(QStringLiteral("fecha"));
    return {point.isForecast ? QStringLiteral("Pronóstico") : QStringLiteral("Histórico"),
            fecha.isUndefined() || fecha.isNull() ? QStringLiteral("Sin fecha") : json::readString(fecha),
            QStringLiteral("$") + money::decimalPatternCO(point.value)};
}

} // namespace inicio::chart

using namespace inicio::chart;

InicioSalesChart::InicioSalesChart(QWidget *parent)
    : QWidget(parent), m_tooltip(new InicioChartTooltip(this)) {
    setObjectName(QStringLiteral("graficoVentas"));
    setAccessibleName(QStringLiteral("Ventas vs. Pronóstico de IA"));
    // Without tracking, Qt sends move events only while a mouse button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kChartHeight);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden explicitly, so that showing the chart does not show its child card too.
    m_tooltip->hide();
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { update(); });
}

// A selection is kept by index, not by entry: after new data, index 4 shows whatever entry is
// fourth from the first, and is cleared if there are now four points or fewer.
void InicioSalesChart::setData(const ChartData &data) {
    m_data = data;
    // The lists changed: the hovered point (if any) is found again on the next move.
    if (m_hoveredPoint) {
        const QList<ChartPoint> pts = points(m_data, size());
        if (m_hovered && *m_hovered < pts.size()) {
            m_hoveredPoint = pts.at(*m_hovered);
            m_tooltip->setPoint(*m_hoveredPoint);
            placeTooltip();
        } else {
            clearHover();
        }
    }
    update();
}

void InicioSalesChart::hoverAt(const QPointF &pointer) {
    const QList<ChartPoint> pts = points(m_data, size());
    const std::optional<int> found = nearest(pts, pointer);
    if (!found) {
        clearHover();
        return;
    }
    // Moves around the same point stop here, so the card is neither filled nor placed again.
    if (m_hovered == pts.at(*found).index)
        return;
    m_hovered = pts.at(*found).index;
    m_hoveredPoint = pts.at(*found);
    // The card is filled before it is shown: setPoint() starts the fade only while the card is
    // still hidden. placeTooltip() in turn reads m_hoveredPoint, which is set just above.
    m_tooltip->setPoint(*m_hoveredPoint);
    placeTooltip();
    m_tooltip->show();
    m_tooltip->raise();
    update();
}

void InicioSalesChart::clearHover() {
    // Moves over empty parts of the chart call this each time; returning here spares a repaint for
    // each of them.
    if (!m_hovered && !m_hoveredPoint)
        return;
    m_hovered.reset();
    m_hoveredPoint.reset();
    m_tooltip->hide();
    update();
}

void InicioSalesChart::placeTooltip() {
    if (!m_hoveredPoint)
        return;
    m_tooltip->move(tooltipPosition(m_hoveredPoint->position, size()).toPoint());
}

void InicioSalesChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, size(), m_data, ChartColors::forTheme(ThemeState::current().dark()), m_hovered);
}

void InicioSalesChart::mouseMoveEvent(QMouseEvent *event) {
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void InicioSalesChart::leaveEvent(QEvent *event) {
    clearHover();
    QWidget::leaveEvent(event);
}

// The keyboard's way to select. Unlike hoverAt() it does not stop when the index is unchanged, so
// a key press at either end announces the point again.
void InicioSalesChart::hoverIndex(int index) {
    const QList<ChartPoint> pts = points(m_data, size());
    if (index < 0 || index >= pts.size())
        return;
    m_hovered = pts.at(index).index;
    m_hoveredPoint = pts.at(index);
    m_tooltip->setPoint(*m_hoveredPoint);
    placeTooltip();
    m_tooltip->show();
    m_tooltip->raise();
    update();
    // Comes last, when accessibleCurrentItem() already returns the new index.
    accessible::notifyCurrent(this, index);
}

void InicioSalesChart::keyPressEvent(QKeyEvent *event) {
    const int count = int(points(m_data, size()).size());
    if (count == 0 || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right))
        return QWidget::keyPressEvent(event);
    const int step = event->key() == Qt::Key_Right ? 1 : -1;
    // With five points and no selection, Right starts at 0 and Left at 4; Right on 4 stays at 4,
    // because the step is bounded and does not wrap around.
    hoverIndex(m_hovered ? qBound(0, *m_hovered + step, count - 1) : (step > 0 ? 0 : count - 1));
}

void InicioSalesChart::focusInEvent(QFocusEvent *event) {
    update();
    QWidget::focusInEvent(event);
}

void InicioSalesChart::focusOutEvent(QFocusEvent *event) {
    clearHover();
    update();
    QWidget::focusOutEvent(event);
}

int InicioSalesChart::accessibleItemCount() const {
    return int(points(m_data, size()).size());
}

QString InicioSalesChart::accessibleItemName(int index) const {
    const QList<ChartPoint> pts = points(m_data, size());
    if (index < 0 || index >= pts.size())
        return {};
    const PointLabel label = labelOf(pts.at(index));
    return label.kind + QStringLiteral(", ") + label.fecha + QStringLiteral(": ") + label.amount;
}

QRect InicioSalesChart::accessibleItemRect(int index) const {
    const QList<ChartPoint> pts = points(m_data, size());
    if (index < 0 || index >= pts.size())
        return {};
    // A square of 18 px centred on the point, in the chart's own coordinates. Rounding outwards to
    // whole pixels can add one: x 239.4 to 257.4 becomes 239 to 258.
    const QPointF c = pts.at(index).position;
    return QRectF(c.x() - kHoverRadius / 2, c.y() - kHoverRadius / 2, kHoverRadius, kHoverRadius)
        .toAlignedRect();
}

void InicioSalesChart::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The same entry stays selected but its pixel position changes with the width, so the stored
    // point is read again before the card is placed.
    if (m_hovered) {
        const QList<ChartPoint> pts = points(m_data, size());
        if (*m_hovered < pts.size())
            m_hoveredPoint = pts.at(*m_hovered);
        placeTooltip();
    }
}

InicioChartTooltip::InicioChartTooltip(QWidget *parent)
    : QWidget(parent), m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("tooltipGrafico"));
    // The pointer keeps moving over the chart beneath the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kTooltipWidth, 64);
    m_fade->setDuration(200);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
}

void InicioChartTooltip::setPoint(const ChartPoint &point) {
    m_forecast = point.isForecast;
    PointLabel label = labelOf(point);
    m_kind = std::move(label.kind);
    m_fecha = std::move(label.fecha);
    m_amount = std::move(label.amount);
    // Going from point to point with the card open changes its text at once; the fade runs just
    // when it appears. Opacity is zeroed first so that no frame shows it full before the
    // animation's first step.
    if (!isVisible()) {
        m_opacity = 0;
        m_fade->start();
    }
    update();
}

void InicioChartTooltip::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    paintDecorationBody(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                        OrvaneVisuals::glass(dark, m_forecast, true, 14));
    const QColor ink = dark ? QColor::fromRgba(0xFFF8F8F4) : QColor::fromRgba(0xFF202832);
    QFont font = p.font();
    font.setPixelSize(12);
    const QRectF inner = QRectF(rect()).adjusted(10, 8, -10, -8);
    // The 64 px height less 8 px above and below leaves 48, that is three rows of 16 for kind,
    // date and amount.
    const qreal line = inner.height() / 3;
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.setPen(m_forecast ? OrvaneVisuals::green() : OrvaneVisuals::mint());
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               m_kind);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(ink);
    const QFontMetrics metrics(font);
    // The date is source text of any length, so it is cut to the 148 px between the side margins.
    p.drawText(QRectF(inner.left(), inner.top() + line, inner.width(), line),
               Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_fecha, Qt::ElideRight, int(inner.width())));
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.drawText(QRectF(inner.left(), inner.top() + 2 * line, inner.width(), line),
               Qt::AlignLeft | Qt::AlignVCenter, m_amount);
}
