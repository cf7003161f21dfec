#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/cursor_overlay.h"
#include "theme/toast.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPointingDevice>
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
        ThemeState::current().setDark(false);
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
        OrvaneCursorOverlay overlay(new QLabel(QStringLiteral("Pantalla")));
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

    // The dot is white in the dark palette and black in the light one, and follows a change of
    // ThemeState at once.
    void dotFollowsThemeState_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dotFollowsThemeState() {
        QFETCH(bool, dark);
        ThemeState::current().setDark(dark);
        OrvaneCursorOverlay overlay(new QLabel);
        overlay.resize(1000, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(500, 350));
        QTRY_COMPARE(overlay.position(), QPointF(500, 350));
        auto dotLightness = [&] { return renderOverlay(overlay).pixelColor(500, 350).lightness(); };
        if (dark)
            QVERIFY2(dotLightness() > 235, qPrintable(QString::number(dotLightness())));
        else
            QVERIFY2(dotLightness() < 20, qPrintable(QString::number(dotLightness())));
        ThemeState::current().setDark(!dark);
        if (dark)
            QVERIFY(dotLightness() < 20);
        else
            QVERIFY(dotLightness() > 235);
    }

    // Mouse events synthesised from a touch screen neither move nor show the drawn cursor; the
    // next real mouse move brings it back.
    void touchDoesNotMoveCursor() {
        OrvaneCursorOverlay overlay(new QLabel(QStringLiteral("Pantalla")));
        overlay.resize(1000, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        hover(overlay, QPoint(200, 200));
        QTRY_COMPARE(overlay.position(), QPointF(200, 200));
        QPointingDevice *screen = QTest::createTouchDevice();
        QTest::touchEvent(overlay.windowHandle(), screen).press(0, QPoint(600, 400));
        QTest::touchEvent(overlay.windowHandle(), screen).release(0, QPoint(600, 400));
        QCoreApplication::processEvents();
        QVERIFY(overlay.position() != QPointF(600, 400));
        QVERIFY(!overlay.isCursorVisible());
        QVERIFY(!overlay.isPressed());
        // The same through a mouse event the system synthesised from touch.
        hover(overlay, QPoint(300, 300));
        QTRY_VERIFY(overlay.isCursorVisible());
        QMouseEvent synthesized(QEvent::MouseMove, QPointF(700, 500), QPointF(700, 500),
                                overlay.mapToGlobal(QPointF(700, 500)), Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier, Qt::MouseEventSynthesizedBySystem);
        QCoreApplication::sendEvent(overlay.windowHandle(), &synthesized);
        QCOMPARE(overlay.position(), QPointF(300, 300));
        QVERIFY(!overlay.isCursorVisible());
        hover(overlay, QPoint(320, 310));
        QTRY_COMPARE(overlay.position(), QPointF(320, 310));
        QVERIFY(overlay.isCursorVisible());
    }

    // A transient message lies below the drawn cursor: the dot stays visible over it.
    void cursorAboveToast() {
        ThemeState::current().setDark(false);
        OrvaneCursorOverlay overlay(new QLabel);
        overlay.resize(1000, 700);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        OrvaneToast *toast = showMessage(&overlay, QStringLiteral("Pedido enviado a cocina"));
        QVERIFY(toast);
        QTRY_VERIFY(overlay.rect().contains(toast->geometry()));
        // Right of the text, on the message's plain surface.
        const QPoint over(toast->geometry().right() - 40, toast->geometry().center().y());
        hover(overlay, over);
        QTRY_COMPARE(overlay.position(), QPointF(over));
        // The light palette's dot is black; the message's surface under it is near white.
        const QColor dot = renderOverlay(overlay).pixelColor(over);
        QVERIFY2(dot.lightness() < 20, qPrintable(dot.name()));
        QCOMPARE(OrvaneToast::current(&overlay), toast);
    }

    // A move repaints only the square the cursor left and the one it entered.
    void moveRepaintsOnlyCursor() {
        OrvaneCursorOverlay overlay(new QLabel(QStringLiteral("Pantalla")));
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
        OrvaneCursorOverlay overlay(new QLabel);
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
