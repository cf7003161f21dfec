#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/cursor_overlay.h"
#include "theme/display_flags.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>

namespace {

// Collects the regions the cursor layer is asked to paint.
class PaintSpy : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

bool pointerHidden() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
}

// Moves the pointer to `pos` in the overlay's window (two steps: a move to where the pointer already
// is produces no event).
void hover(OrvaneCursorOverlay &overlay, QPoint pos) {
    QTest::mouseMove(overlay.windowHandle(), pos - QPoint(7, 3));
    QTest::mouseMove(overlay.windowHandle(), pos);
}

QImage renderOverlay(OrvaneCursorOverlay &overlay) {
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestCursorOverlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }
    void cleanup() {
        orvaneCursorDarkOverride().reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // Below 900 logical pixels the system pointer stays; from 900 on the overlay draws its own.
    void widthRule_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    void widthRule() {
        QFETCH(int, width);
        QFETCH(bool, drawn);
        OrvaneCursorOverlay overlay(new QLabel(QStringLiteral("Pantalla")), false);
        overlay.resize(width, 600);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(400, 300));
        QTRY_COMPARE(overlay.position(), QPointF(400, 300));
        QVERIFY(overlay.isCursorVisible());
        QCOMPARE(overlay.isActive(), drawn);
        QCOMPARE(pointerHidden(), drawn);
        // The ring: a mint stroke 13 to 14 px right of the centre, only when drawn.
        const QImage image = renderOverlay(overlay);
        const QColor plain = image.pixelColor(400 + 30, 300);
        int mint = 0;
        for (int x = 400 + 12; x <= 400 + 15; ++x)
            mint = qMax(mint, image.pixelColor(x, 300).green() - image.pixelColor(x, 300).red());
        QCOMPARE(mint > 10, drawn);
        QCOMPARE(plain.green() - plain.red(), 0);
    }

    // The dot is white in a dark palette and black in a light one; the override wins when set.
    void dotFollowsOverride_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("override"); // -1 unset, 0 false, 1 true
        QTest::addColumn<bool>("whiteDot");
        QTest::newRow("light, unset") << false << -1 << false;
        QTest::newRow("dark, unset") << true << -1 << true;
        QTest::newRow("dark, override false") << true << 0 << false;
        QTest::newRow("light, override true") << false << 1 << true;
    }
    void dotFollowsOverride() {
        QFETCH(bool, dark);
        QFETCH(int, override);
        QFETCH(bool, whiteDot);
        if (override >= 0)
            orvaneCursorDarkOverride().set(override == 1);
        OrvaneCursorOverlay overlay(new QLabel, dark);
        overlay.resize(1000, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(500, 350));
        QTRY_COMPARE(overlay.position(), QPointF(500, 350));
        QCOMPARE(overlay.effectiveDark(), whiteDot);
        const QColor dot = renderOverlay(overlay).pixelColor(500, 350);
        if (whiteDot)
            QVERIFY2(dot.lightness() > 235, qPrintable(dot.name()));
        else
            QVERIFY2(dot.lightness() < 20, qPrintable(dot.name()));
    }

    // Setting the override later repaints the cursor in the new palette.
    void overrideChangeRepaints() {
        OrvaneCursorOverlay overlay(new QLabel, true);
        overlay.resize(1000, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(300, 300));
        QTRY_VERIFY(overlay.isCursorVisible());
        QVERIFY(renderOverlay(overlay).pixelColor(300, 300).lightness() > 235);
        orvaneCursorDarkOverride().set(false);
        QVERIFY(renderOverlay(overlay).pixelColor(300, 300).lightness() < 20);
    }

    // A move repaints only the square the cursor left and the one it entered.
    void moveRepaintsOnlyCursor() {
        OrvaneCursorOverlay overlay(new QLabel(QStringLiteral("Pantalla")), false);
        overlay.resize(1280, 800);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(200, 200));
        QTRY_COMPARE(overlay.position(), QPointF(200, 200));
        QCoreApplication::processEvents();
        PaintSpy spy;
        overlay.layer()->installEventFilter(&spy);
        QTest::mouseMove(overlay.windowHandle(), QPoint(600, 500));
        QTRY_VERIFY(spy.paints > 0);
        const QRegion allowed =
            QRegion(overlay.cursorRect(QPointF(200, 200))) + overlay.cursorRect(QPointF(600, 500));
        QVERIFY(!spy.painted.isEmpty());
        QVERIFY2((spy.painted - allowed).isEmpty(), "painted outside the cursor's squares");
        QVERIFY(spy.painted.boundingRect().width() * spy.painted.boundingRect().height() <
                overlay.width() * overlay.height());
    }

    // Press grows the ring, release restores it; leaving the window hides the drawn cursor.
    void pressAndLeave() {
        OrvaneCursorOverlay overlay(new QLabel, false);
        overlay.resize(1000, 600);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(100, 100));
        QTRY_VERIFY(overlay.isCursorVisible());
        QTest::mousePress(overlay.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(overlay.isPressed());
        QCOMPARE(overlay.ringDiameter(), 36.0);
        QTest::mouseRelease(overlay.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!overlay.isPressed());
        QCOMPARE(overlay.ringDiameter(), 28.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(overlay.windowHandle(), &leave);
        QVERIFY(!overlay.isCursorVisible());
        QVERIFY(!pointerHidden());
    }
};

QTEST_MAIN(TestCursorOverlay)
#include "test_cursor_overlay.moc"
