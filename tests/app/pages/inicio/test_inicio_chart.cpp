// The sales chart: its geometry (plot rectangle, scale, points), the nearest-point hover, the
// tooltip placement, and the painter drawn into a QImage and sampled where the points are.

#include "app/pages/inicio/inicio_chart.h"
#include "common/theme_state.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace inicio::chart;

namespace {

// Dates the rows 2026-01-1, 2026-01-2 and so on, without a leading zero; widgetHoverAndTooltip
// expects that text back unchanged. Taking QJsonValue lets one list mix numbers and text amounts.
QList<QJsonObject> series(std::initializer_list<QJsonValue> totals) {
    QList<QJsonObject> out;
    int day = 1;
    for (const QJsonValue &t : totals)
        out << QJsonObject{{"fecha", QStringLiteral("2026-01-%1").arg(day++)}, {"total", t}};
    return out;
}

// The coordinates expected below follow from this size: the plot runs from x 28 to 388.8 and from
// y 8 to 246, so it is 360.8 wide and 238 high.
const QSizeF kSize(400, 280);

QImage draw(const ChartData &data, std::optional<int> hovered = std::nullopt, bool dark = false) {
    QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the alpha checks would read noise without this fill.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, kSize, data, ChartColors::forTheme(dark), hovered);
    p.end();
    return image;
}

// toPoint() rounds to the nearest pixel: x 208.4 samples column 208 and 388.8 samples column 389.
QColor at(const QImage &image, QPointF point) {
    return image.pixelColor(point.toPoint());
}

// Opaque and within a few steps of `rgb` per channel (antialiased edges are blended).
bool near(const QColor &c, QRgb rgb) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 6; };
    return c.alpha() == 255 && close(c.red(), qRed(rgb)) && close(c.green(), qGreen(rgb)) &&
           close(c.blue(), qBlue(rgb));
}

// Counts exact, fully opaque matches; pixels blended at an antialiased edge are skipped, so the
// count serves to show that a colour is absent, not to measure a line.
int countColour(const QImage &image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) && qAlpha(image.pixel(x, y)) == 255)
                ++n;
    return n;
}

} // namespace

// Qt Test runs the private slots in declared order, and tooltipPlacement_data only feeds rows to
// tooltipPlacement. The class has no fields, so the slots share no state.
class TestInicioChart : public QObject {
    Q_OBJECT
private slots:
    void plotRectangle();
    void emptyChart();
    void forecastOnly();
    void oneEntry();
    void threeAmounts();
    void amountsAsTextAndZero();
    void hoverBetweenTwoPoints();
    void hoverRadius();
    void tooltipPlacement_data();
    void tooltipPlacement();
    void widgetHoverAndTooltip();
    void coloursByPalette();
};

// The margins come to 28 left, 8 top, 11.2 right and 34 below; the point positions in the other
// tests build on them.
void TestInicioChart::plotRectangle() {
    QCOMPARE(plotRect(QSizeF(400, 280)), QRectF(QPointF(28, 8), QPointF(388.8, 246)));
}

void TestInicioChart::emptyChart() {
    const ChartData data;
    QVERIFY(points(data, kSize).isEmpty());
    const QImage image = draw(data);
    // Grid and base line, no series.
    QCOMPARE(countColour(image, 0xFF63E6BE), 0);
    QVERIFY(qAlpha(image.pixel(200, 246)) > 0);
    // The message sits in the middle of the plot.
    bool text = false;
    // Light grid lines have alpha 0x22, which is 34, so a pixel above 150 in this band around y
    // 127 comes from the text.
    for (int x = 100; x < 300 && !text; ++x)
        for (int y = 117; y < 137 && !text; ++y)
            text = image.pixelColor(x, y).alpha() > 150;
    QVERIFY(text);
    // Amounts of 0 only: the same.
    QVERIFY(points({series({0, -5}), {}}, kSize).isEmpty());
    InicioSalesChart chart;
    chart.resize(400, 280);
    // This corner is where a lone point would sit, as in oneEntry, so a hover here would hit if
    // the empty chart had one.
    chart.hoverAt(QPointF(28, 246));
    QVERIFY(!chart.hoveredIndex());
}

// With no history the forecast sets the scale alone: 100 lands on the bottom line, 200 on the top
// one, and the two take the plot's left and right ends.
void TestInicioChart::forecastOnly() {
    const ChartData data{{}, series({100, 200})};
    const QList<ChartPoint> pts = points(data, kSize);
    QCOMPARE(pts.size(), 2);
    QCOMPARE(pts.at(0).index, 0);
    QVERIFY(pts.at(0).isForecast);
    QCOMPARE(pts.at(0).position, QPointF(28, 246));
    QCOMPARE(pts.at(1).position, QPointF(388.8, 8));
    const QImage image = draw(data);
    QVERIFY(near(at(image, pts.at(0).position), 0xFF5BE38A));
    // No history: no mint line, no area.
    QCOMPARE(countColour(image, 0xFF63E6BE), 0);
}

// One amount leaves neither a value range nor a spacing to divide by; the point goes to the left
// end of the bottom line.
void TestInicioChart::oneEntry() {
    const QList<ChartPoint> pts = points({series({5000}), {}}, kSize);
    QCOMPARE(pts.size(), 1);
    QCOMPARE(pts.first().position, QPointF(28, 246));
    QCOMPARE(pts.first().value, 5000.0);
}

// Both series share one scale and one row of evenly spaced slots. Amounts 100 to 300 span 238 px,
// so 200 sits halfway at y 127; three points over 360.8 px are 180.4 apart, which gives x 28,
// 208.4 and 388.8.
void TestInicioChart::threeAmounts() {
    const ChartData data{series({100, 300}), series({200})};
    const QList<ChartPoint> pts = points(data, kSize);
    QCOMPARE(pts.size(), 3);
    QCOMPARE(pts.at(0).position, QPointF(28, 246));
    QCOMPARE(pts.at(1).position, QPointF(208.4, 8));
    QCOMPARE(pts.at(2).position, QPointF(388.8, 127));
    QVERIFY(!pts.at(1).isForecast);
    QVERIFY(pts.at(2).isForecast);
    // Indices run on from the history into the forecast, so the first forecast entry after two
    // history entries is 2. Hovering uses the same numbering.
    QCOMPARE(pts.at(2).index, 2);
    const QImage image = draw(data);
    QVERIFY(near(at(image, pts.at(0).position), 0xFF63E6BE));
    // The forecast's connecting segment starts on the last history point and is drawn over it.
    QVERIFY(near(at(image, pts.at(1).position + QPointF(-2.5, 0)), 0xFF63E6BE));
    // The forecast falls 119 px over 180.4, about 0.66 per pixel, so 2.5 px to the right its line
    // is some 1.6 px lower.
    QVERIFY(near(at(image, pts.at(1).position + QPointF(2.5, 1.5)), 0xFF5BE38A));
    QVERIFY(near(at(image, pts.at(2).position), 0xFF5BE38A));
    // The area under the history at 10 % mint; nothing under the forecast.
    const QColor area = at(image, QPointF(120, 240));
    // Ten per cent of 255 is 25.5, rounded to 26. At x 120 the line is near y 125, so y 240 is
    // well inside the area.
    QCOMPARE(area.alpha(), 26);
    QCOMPARE(at(image, QPointF(350, 240)).alpha() < 26, true);
    // A hovered dot is 6 px: 4.5 px below the top point is mint only then.
    const QPointF below = pts.at(1).position + QPointF(0, 4);
    QVERIFY(at(image, below).alpha() < 100);
    QVERIFY(near(at(draw(data, 1), below), 0xFF63E6BE));
}

// Text that holds a number counts as that number and other text as 0. Only positive amounts set
// the scale, here 100 to 300, so a 0 falls half a range below the bottom line, at y 365, instead
// of flattening the curve.
void TestInicioChart::amountsAsTextAndZero() {
    const QList<ChartPoint> pts =
        points({series({QStringLiteral("100"), 0, QStringLiteral("x"), 300}), {}}, kSize);
    QCOMPARE(pts.size(), 4);
    QCOMPARE(pts.at(0).position.y(), 246.0);
    QCOMPARE(pts.at(3).position.y(), 8.0);
    // 0 lies below the lowest amount, under the plot.
    QCOMPARE(pts.at(1).position.y(), 246 + 0.5 * 238);
    QCOMPARE(pts.at(2).value, 0.0);
}

void TestInicioChart::hoverBetweenTwoPoints() {
    // 21 equal amounts: on the bottom line, 18.04 px apart.
    QList<QJsonObject> flat;
    for (int i = 0; i < 21; ++i)
        flat << QJsonObject{{"total", 50}};
    const QList<ChartPoint> pts = points({flat, {}}, kSize);
    const QPointF middle = (pts.at(6).position + pts.at(7).position) / 2;
    // Each point is 9.02 px from the middle, so this is a tie and the lower index wins; a
    // hundredth of a pixel further right turns it to 7.
    QCOMPARE(nearest(pts, middle), std::optional<int>(6));
    QCOMPARE(nearest(pts, middle + QPointF(0.01, 0)), std::optional<int>(7));
}

// The reach is 18 px with the limit included: straight above the first point, 18 still finds it
// and 18.1 finds nothing.
void TestInicioChart::hoverRadius() {
    const QList<ChartPoint> pts = points({series({100, 300}), {}}, kSize);
    QCOMPARE(nearest(pts, QPointF(28, 246 - 18)), std::optional<int>(0));
    QCOMPARE(nearest(pts, QPointF(28, 246 - 18.1)), std::nullopt);
}

// The rows fit x as the point less 84, held between 8 and the width less 176, and y as the point
// less 74, held between 8 and the height less 66. For the bottom row, 400 - 74 = 326 is cut to 280
// - 66 = 214.
void TestInicioChart::tooltipPlacement_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("middle") << QPointF(200, 150) << QSizeF(400, 280) << QPointF(116, 76);
    QTest::newRow("left edge") << QPointF(30, 150) << QSizeF(400, 280) << QPointF(8, 76);
    QTest::newRow("right edge") << QPointF(388.8, 150) << QSizeF(400, 280) << QPointF(224, 76);
    QTest::newRow("top") << QPointF(200, 20) << QSizeF(400, 280) << QPointF(116, 8);
    QTest::newRow("bottom") << QPointF(200, 400) << QSizeF(400, 280) << QPointF(116, 214);
    // Here the limits cross, since 150 - 176 is -26; the left margin of 8 wins.
    QTest::newRow("narrower than the card") << QPointF(100, 150) << QSizeF(150, 280) << QPointF(8, 76);
}

void TestInicioChart::tooltipPlacement() {
    QFETCH(QPointF, point);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, expected);
    QCOMPARE(tooltipPosition(point, size), expected);
}

void TestInicioChart::widgetHoverAndTooltip() {
    InicioSalesChart chart;
    chart.resize(400, 280);
    // Qt reports a child widget as visible only while its parents are shown, and the tooltip's
    // visibility is checked below.
    chart.show();
    chart.setData({series({100, 300}), {QJsonObject{{"total", 1234567.5}}}});
    const QList<ChartPoint> pts = points(chart.data(), chart.size());
    // The offset of (-3, 2) keeps the cursor off the exact point but well within the 18 px reach.
    QTest::mouseMove(&chart, pts.at(2).position.toPoint() + QPoint(-3, 2));
    // The mouse event may arrive after the call returns, so the check is retried while events are
    // processed.
    QTRY_COMPARE(chart.hoveredIndex(), std::optional<int>(2));
    QVERIFY(chart.tooltip()->isVisible());
    QCOMPARE(chart.tooltip()->kind(), QStringLiteral("Pronóstico"));
    QCOMPARE(chart.tooltip()->fecha(), QStringLiteral("Sin fecha"));
    QCOMPARE(chart.tooltip()->amount(), QStringLiteral("$1.234.567,5"));
    // Near the right edge the card is pulled in.
    QCOMPARE(chart.tooltip()->x(), 400 - 176);
    chart.hoverAt(pts.at(0).position);
    QCOMPARE(chart.tooltip()->kind(), QStringLiteral("Histórico"));
    QCOMPARE(chart.tooltip()->fecha(), QStringLiteral("2026-01-1"));
    QCOMPARE(chart.tooltip()->amount(), QStringLiteral("$100"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    QVERIFY(!chart.hoveredIndex());
    QVERIFY(!chart.tooltip()->isVisible());
}

void TestInicioChart::coloursByPalette() {
    const ChartColors light = ChartColors::forTheme(false);
    const ChartColors dark = ChartColors::forTheme(true);
    QCOMPARE(light.axis.rgba(), 0xFFD8E0E8u);
    QCOMPARE(light.text.rgba(), 0xFF657184u);
    QCOMPARE(light.grid.rgba(), 0x22000000u);
    QCOMPARE(dark.axis.rgba(), 0x66FFFFFFu);
    QCOMPARE(dark.text.rgba(), 0xFFA8B5BBu);
    QCOMPARE(dark.grid.rgba(), 0x22FFFFFFu);
    // The base line is drawn in the axis colour: opaque in light, translucent white in dark.
    const ChartData data{series({100, 300}), {}};
    // At x 300 the series line is up near y 67, so this pixel shows the base line without it.
    const QColor lightBase = at(draw(data, std::nullopt, false), QPointF(300, 246));
    QCOMPARE(lightBase.red(), 0xD8);
    QCOMPARE(lightBase.blue(), 0xE8);
    const QColor darkBase = at(draw(data, std::nullopt, true), QPointF(300, 246));
    // The image stores premultiplied colour and pixelColor() converts it back with rounding, hence
    // a lower bound on red rather than an exact value.
    QVERIFY(darkBase.red() > 200 && darkBase.alpha() < 255);
}

// The test class is declared in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestInicioChart)
#include "test_inicio_chart.moc"
