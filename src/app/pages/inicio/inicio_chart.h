#pragma once

#include "theme/accessible_items.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

class QPainter;

// The dashboard's chart "Ventas vs. Pronóstico de IA": closed sales as a filled mint line, the AI
// forecast as a green line continuing it. Data + a pure painter + a thin widget; the painter and
// the geometry are free functions so tests draw into a QImage and check the computed points.
namespace inicio::chart {

// Both series oldest first; each entry's `total` is its amount (number or numeric text), `fecha`
// its date text.
struct ChartData {
    QList<QJsonObject> history;
    QList<QJsonObject> forecast;
};

// The colours that follow the palette; the series colours are the accent's and do not.
struct ChartColors {
    QColor axis;
    QColor text;
    QColor grid;
    static ChartColors forTheme(bool dark);
};

struct ChartPoint {
    int index = 0;    // position in history followed by forecast
    QPointF position; // pixels
    QJsonObject item; // the source entry
    double value = 0; // the amount
    bool isForecast = false;
};

inline constexpr int kChartHeight = 280;
inline constexpr qreal kHoverRadius = 18;
inline constexpr int kTooltipWidth = 168;

// An entry's amount: `total` read as a real, 0 when absent or unreadable.
double valueOf(const QJsonObject &entry);
// The plot area of a drawing area: 28 px free on the left, 11.2 on the right, 8 above, 34 below.
QRectF plotRect(const QSizeF &size);
// Every entry's point on the scale of the amounts above 0 (empty when there is none). Amounts of
// 0 or less still get a point, below the lowest one.
QList<ChartPoint> points(const ChartData &data, const QSizeF &size);
// The index (into `points`) of the point nearest to `pointer` within 18 px; on a tie the earlier.
std::optional<int> nearest(const QList<ChartPoint> &points, const QPointF &pointer);
// Top-left corner of the tooltip card of a point at `point` in a chart of `size`.
QPointF tooltipPosition(const QPointF &point, const QSizeF &size);
// What the card of a point says: "Histórico" or "Pronóstico", the date ("Sin fecha" when absent)
// and "$" + the amount in the es_CO pattern.
struct PointLabel {
    QString kind;
    QString fecha;
    QString amount;
};
PointLabel labelOf(const ChartPoint &point);
// Draws the chart on (0, 0, size): grid, base line, then either the empty message or both series,
// with the dot of `hoveredIndex` (joined-series index) enlarged.
void paint(QPainter &painter, const QSizeF &size, const ChartData &data, const ChartColors &colors,
           std::optional<int> hoveredIndex);

} // namespace inicio::chart

class InicioChartTooltip;

// The chart on a fixed 280 px height, following the width it is given. Hovering a point within
// 18 px enlarges it and shows its card (kind, date, amount); leaving the chart clears it. With the
// keyboard focus, Left and Right do the same from point to point. Each point is an accessible item
// named by its card.
class InicioSalesChart : public QWidget, public accessible::ItemSource {
    Q_OBJECT
public:
    explicit InicioSalesChart(QWidget *parent = nullptr);

    void setData(const inicio::chart::ChartData &data);
    const inicio::chart::ChartData &data() const { return m_data; }
    // The hovered point (joined-series index), if any.
    std::optional<int> hoveredIndex() const { return m_hovered; }
    InicioChartTooltip *tooltip() const { return m_tooltip; }

    // What a mouse move at `pointer` does (public for tests that place the pointer exactly).
    void hoverAt(const QPointF &pointer);
    void clearHover();

    QSize sizeHint() const override { return {480, inicio::chart::kChartHeight}; }

    QAccessible::Role accessibleContainerRole() const override { return QAccessible::Chart; }
    int accessibleItemCount() const override;
    QString accessibleItemName(int index) const override;
    QRect accessibleItemRect(int index) const override;
    int accessibleCurrentItem() const override { return m_hovered.value_or(-1); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTooltip();
    void hoverIndex(int index);

    inicio::chart::ChartData m_data;
    std::optional<int> m_hovered;
    std::optional<inicio::chart::ChartPoint> m_hoveredPoint;
    InicioChartTooltip *m_tooltip;
};

// The card of a hovered point: "Histórico" (mint) or "Pronóstico" (green), the date ("Sin fecha"
// when absent) and "$" + the amount in the es_CO pattern; fades in over 200 ms.
class InicioChartTooltip : public QWidget {
    Q_OBJECT
public:
    explicit InicioChartTooltip(QWidget *parent = nullptr);
    void setPoint(const inicio::chart::ChartPoint &point);
    QString kind() const { return m_kind; }
    QString fecha() const { return m_fecha; }
    QString amount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_kind;
    QString m_fecha;
    QString m_amount;
    bool m_forecast = false;
    qreal m_opacity = 1;
    class QVariantAnimation *m_fade;
};
