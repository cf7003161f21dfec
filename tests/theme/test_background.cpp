#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/shadows.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

QImage layers(bool dark, QSize size = QSize(1280, 800)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    OrvaneBackground::paintLayers(p, size, dark);
    return image;
}

QImage gradientOnly(bool dark, QSize size = QSize(1280, 800)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    p.fillRect(area, OrvaneVisuals::pageGradient(dark, area));
    return image;
}

int lightnessDrop(const QImage &a, const QImage &b, QPoint at) {
    return b.pixelColor(at).lightness() - a.pixelColor(at).lightness();
}

} // namespace

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }

    // The technical grid (lines every 96 px, dots at odd multiples) is drawn in light mode only.
    void gridOnlyInLight_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gridOnlyInLight() {
        QFETCH(bool, dark);
        const QImage image = layers(dark);
        // Away from the glows and the watermark: the lower middle of the page.
        const QPoint onLine(576, 700), offLine(560, 700), dot(480, 672), nearDot(470, 672);
        const int lineInk = image.pixelColor(offLine).lightness() - image.pixelColor(onLine).lightness();
        const QColor dotColor = image.pixelColor(dot);
        const QColor beside = image.pixelColor(nearDot);
        if (dark) {
            QVERIFY(qAbs(lineInk) <= 1);
            QVERIFY(qAbs(dotColor.green() - beside.green()) <= 1);
        } else {
            QVERIFY2(lineInk >= 2, qPrintable(QString::number(lineInk)));
            // The mint dot pulls red down more than green.
            QVERIFY(beside.red() - dotColor.red() > beside.green() - dotColor.green());
            QVERIFY(beside.red() - dotColor.red() >= 8);
        }
    }

    // The watermark word darkens the middle of the light page, and only that one.
    void watermarkOnlyInLight() {
        const QSize size(1280, 800);
        for (bool dark : {false, true}) {
            const QImage image = layers(dark, size);
            const QImage plain = gradientOnly(dark, size);
            int darker = 0;
            for (int x = 440; x < 840; x += 3) {
                if (x % 96 <= 1 || x % 96 >= 95)
                    continue;
                if (lightnessDrop(image, plain, QPoint(x, 400)) >= 4)
                    ++darker;
            }
            if (dark)
                QCOMPARE(darker, 0);
            else
                QVERIFY2(darker > 10, qPrintable(QString::number(darker)));
        }
    }

    // The letters are drawn once into an image, ahead or at their first paint, and placed where
    // they are drawn straight onto the page: centred, at whole device pixels.
    void watermarkImageMatchesLetters_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<int>("stretch"); // a font of its own per row: each paint is a first one
        QTest::newRow("1, made here") << 1.0 << QSizeF(1280, 800) << false << 101;
        QTest::newRow("1, made ahead, odd size") << 1.0 << QSizeF(1001, 707) << true << 102;
        QTest::newRow("2, made ahead") << 2.0 << QSizeF(900, 600) << true << 103;
        QTest::newRow("1.25, made here") << 1.25 << QSizeF(1111, 777) << false << 104;
    }
    void watermarkImageMatchesLetters() {
        QFETCH(qreal, dpr);
        QFETCH(QSizeF, area);
        QFETCH(bool, ahead);
        QFETCH(int, stretch);
        QFont base(QStringLiteral("Sans Serif"));
        base.setStretch(stretch);
        const auto blank = [&] {
            QImage image((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(QColor(0xF4, 0xF8, 0xF6));
            return image;
        };
        const int made = Watermark::madeCount();
        if (ahead) {
            QVERIFY(Watermark::prefetch(base, dpr));
            QVERIFY(!Watermark::prefetch(base, dpr)); // on its way
        }
        QImage painted = blank();
        {
            QPainter p(&painted);
            p.setFont(base);
            Watermark::paint(p, QRectF(QPointF(0, 0), area));
        }
        QCOMPARE(Watermark::madeCount(), made + 1);
        QImage direct = blank();
        {
            QPainter p(&direct);
            p.setFont(base);
            Watermark::paintDirect(p, QRectF(QPointF(0, 0), area));
        }
        // The same letters in the same place, up to the rounding of blending them twice.
        int worst = 0;
        QRect ink;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = painted.pixel(x, y), b = direct.pixel(x, y);
                worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)),
                                         qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
                if (b != qRgb(0xF4, 0xF8, 0xF6))
                    ink |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // Drawn at all, and across the middle of the page.
        QVERIFY2(ink.width() > 300 * dpr, qPrintable(QString::number(ink.width())));
        const QPointF middle = QPointF(ink.center()) / dpr, centre = QRectF(QPointF(0, 0), area).center();
        QVERIFY2(qAbs(middle.x() - centre.x()) < 12 && qAbs(middle.y() - centre.y()) < 30,
                 qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
        // Kept: painted again, and not drawn again.
        QVERIFY(!Watermark::prefetch(base, dpr));
        QImage again = blank();
        {
            QPainter p(&again);
            p.setFont(base);
            Watermark::paint(p, QRectF(QPointF(0, 0), area));
        }
        QCOMPARE(Watermark::madeCount(), made + 1);
        QCOMPARE(again, painted);
    }

    // Glows brighten their corner with the palette's colours.
    void glowsLightTheirCorners() {
        const QImage dark = layers(true);
        const QImage plainDark = gradientOnly(true);
        // Top-left mint glow of the dark page.
        const QColor glow = dark.pixelColor(60, 60);
        const QColor base = plainDark.pixelColor(60, 60);
        QVERIFY(glow.green() > base.green() + 8);
        QVERIFY(glow.green() - base.green() > glow.red() - base.red());
        // The bottom-right corner of the dark page has no glow.
        QVERIFY(qAbs(dark.pixelColor(1270, 790).green() - plainDark.pixelColor(1270, 790).green()) <= 2);
    }

    // The child fills the background and the background paints the page under it.
    void hostsPage() {
        auto *page = new QLabel(QStringLiteral("Inicio"));
        AeroSurface surface(page);
        surface.resize(640, 400);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QCOMPARE(page->geometry(), surface.rect());
        const QImage shot = surface.grab().toImage();
        QCOMPARE(shot.pixelColor(1, 1).alpha(), 255);
        surface.setChild(new QLabel(QStringLiteral("Otra")));
        QTRY_VERIFY(surface.child() != page);
    }

    // Big repaints are served from a window-sized copy, which goes once the window has rested;
    // what is painted afterwards is the same picture.
    void windowCopyGoesAtRest() {
        OrvaneBackground surface;
        surface.setCopyIdleMs(300);
        surface.resize(640, 400);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        surface.repaint(); // the first paint at a size goes straight to the window
        surface.repaint(); // the next whole-window paint is served from the copy
        QVERIFY(surface.holdsCopy());
        const int held = OrvaneBackground::copiesHeld(); // with those of earlier windows
        const QImage fromCopy = surface.grab().toImage();
        // A copy at another size is made, and the earlier one goes at once: it is stale.
        surface.resize(700, 450);
        surface.repaint();
        surface.repaint();
        QVERIFY(surface.holdsCopy());
        QCOMPARE(OrvaneBackground::copiesHeld(), held);
        QTRY_VERIFY_WITH_TIMEOUT(!surface.holdsCopy(), 3000);
        surface.resize(640, 400);
        QVERIFY(!surface.holdsCopy());
        QImage under(200, 120, QImage::Format_ARGB32_Premultiplied);
        under.fill(Qt::transparent);
        QPainter p(&under);
        surface.paintUnder(p, QRect(300, 200, 200, 120)); // an entrance needs it again
        p.end();
        QVERIFY(surface.holdsCopy());
        QCOMPARE(under.convertToFormat(QImage::Format_RGB32), fromCopy.copy(QRect(300, 200, 200, 120)));
        QCOMPARE(surface.grab().toImage(), fromCopy);
    }

    // The grid is tiled from one drawn repeat; it must land where the line-by-line drawing puts
    // it, at every scale of a high-density screen and from an offset painter.
    void tiledGridMatchesDirect_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("1") << 1.0 << QPoint() << false;
        QTest::newRow("1.25") << 1.25 << QPoint() << false;
        QTest::newRow("1.5") << 1.5 << QPoint() << false;
        QTest::newRow("2") << 2.0 << QPoint() << false;
        QTest::newRow("1, offset") << 1.0 << QPoint(37, 11) << false;
        QTest::newRow("1.5, offset") << 1.5 << QPoint(30, 14) << false;
        // 2 × 96 × 1.1 px is no whole number: drawn line by line.
        QTest::newRow("1.1") << 1.1 << QPoint() << false;
        // The repeat made on a pool thread before the first paint at its scale.
        QTest::newRow("1.75, made ahead") << 1.75 << QPoint() << true;
        QTest::newRow("3, made ahead, offset") << 3.0 << QPoint(30, 14) << true;
    }
    void tiledGridMatchesDirect() {
        QFETCH(qreal, dpr);
        QFETCH(QPoint, offset);
        QFETCH(bool, ahead);
        if (ahead) {
            QVERIFY(LightTechnicalGridPainter::prefetch(dpr));
            QVERIFY(!LightTechnicalGridPainter::prefetch(dpr)); // one on its way
        }
        const QSize size(1001, 707);
        const auto draw = [&](bool tiled) {
            QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(QColor(0xF4, 0xF8, 0xF6));
            QPainter p(&image);
            p.translate(offset);
            if (tiled)
                LightTechnicalGridPainter::paint(p, QSizeF(size) - QSizeF(offset.x(), offset.y()));
            else
                LightTechnicalGridPainter::paintDirect(p, QSizeF(size) - QSizeF(offset.x(), offset.y()));
            return image;
        };
        const QImage tiled = draw(true), direct = draw(false);
        int worst = 0;
        int inked = 0;
        // Inside the painted area: drawn line by line, the edge lines also spill outside it.
        const QRect inside = QRectF(QPointF(offset) * dpr, QPointF(size.width(), size.height()) * dpr)
                                 .toAlignedRect()
                                 .intersected(tiled.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb a = tiled.pixel(x, y), b = direct.pixel(x, y);
                worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)),
                                         qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
                inked += b != qRgb(0xF4, 0xF8, 0xF6);
            }
        }
        QVERIFY(inked > 1000); // the grid was drawn at all
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        if (ahead)
            QVERIFY(!LightTechnicalGridPainter::prefetch(dpr)); // kept now
    }

    // A glow made ahead on a pool thread is the one its first paint shows, and no other is made
    // for it; painted again, it comes from the cache.
    void glowsMadeAheadArePainted_data() {
        QTest::addColumn<qreal>("diameter");
        QTest::addColumn<QColor>("color");
        QTest::newRow("large, faint") << 417.0 << QColor::fromRgba(0x0B6AE3C1);
        QTest::newRow("small, strong") << 37.0 << QColor::fromRgba(0x9A2B7F4D);
    }
    void glowsMadeAheadArePainted() {
        QFETCH(qreal, diameter);
        QFETCH(QColor, color);
        const qreal blur = 0.48 * diameter, spread = 0.05 * diameter;
        const int made = shadows::renderedCount();
        shadows::prefetchGlow(diameter, color, blur, spread);
        shadows::prefetchGlow(diameter, color, blur, spread);
        QCOMPARE(shadows::renderedCount(), made + 1);
        const QSize size(900, 700);
        const QPointF centre(431.5, 333.25);
        const auto blank = [&] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0xF4, 0xF8, 0xF6));
            return image;
        };
        QImage painted = blank();
        {
            QPainter p(&painted);
            shadows::paintGlow(p, centre, diameter, color, blur, spread);
        }
        QCOMPARE(shadows::renderedCount(), made + 1);
        // The same glow made here, scaled up over its reach as a glow is painted.
        qreal reach = 0;
        const QImage image = shadows::detail::glow(diameter, color, blur, spread, &reach);
        QVERIFY(!image.isNull() && reach > diameter / 2);
        QImage expected = blank();
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach), image,
                        QRectF(image.rect()));
        }
        int worst = 0;
        for (int y = 0; y < size.height(); y += 2)
            for (int x = 0; x < size.width(); x += 2) {
                const QRgb a = painted.pixel(x, y), b = expected.pixel(x, y);
                worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)),
                                         qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
            }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        QImage again = blank();
        {
            QPainter p(&again);
            shadows::paintGlow(p, centre, diameter, color, blur, spread);
        }
        QCOMPARE(shadows::renderedCount(), made + 1);
        QCOMPARE(again, painted);
        // Painted at all: darker or tinted at the centre than far from it.
        QVERIFY(painted.pixel(centre.toPoint()) != painted.pixel(2, 2));
    }
};

QTEST_MAIN(TestBackground)
#include "test_background.moc"
