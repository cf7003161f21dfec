/*
 * Checks how a tap card and a hover-lift wrapper move between idle, hovered and pressed: hover
 * grows and raises them, a press shrinks them and takes the lift away, and release, drag-out or
 * cancel lead back. Enter and leave are sent by hand, then scale, offset and tap counters are
 * read. Animation is off so that these values are final at once; the one case that turns it on
 * must turn it off again, because the switch is shared by the whole process.
 */
#include "theme/animation.h"
#include "theme/glass.h"
#include "theme/tap_card.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns a shown card of 240 by 160 whose callback adds one to *taps. The callback keeps the
// pointer, so the counter has to outlive the card: callers declare it first, and the card is then
// destroyed before it. The window may not be exposed yet on return, which is why callers wait for
// it.
std::unique_ptr<AnimatedTapCard> makeCard(qreal hoverScale, int *taps) {
    auto card = std::make_unique<AnimatedTapCard>(
        new OrvaneGlass(new QLabel(QStringLiteral("Mesa 3"))), [taps] { ++*taps; }, hoverScale);
    card->resize(240, 160);
    card->show();
    return card;
}

// Delivers the enter event directly, so the hover does not depend on where the real pointer rests.
// Local and scene position are equal because the card is a top-level window.
void enter(QWidget *w) {
    QEnterEvent e(QPointF(20, 20), QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestTapCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }

    // Each use differs only in its hover scale.
    void hoverScaleOfEachUse_data() {
        QTest::addColumn<qreal>("hoverScale");
        QTest::newRow("home shell") << AnimatedTapCard::kShellHoverScale;
        QTest::newRow("service floor") << AnimatedTapCard::kFloorHoverScale;
    }
    void hoverScaleOfEachUse() {
        QFETCH(qreal, hoverScale);
        int taps = 0;
        auto card = makeCard(hoverScale, &taps);
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        enter(card.get());
        QVERIFY(card->isHovered());
        QCOMPARE(card->scale(), hoverScale);
        // The lift is the same in both rows; it does not follow the hover scale.
        QCOMPARE(card->offsetY(), -2.0);
        // The panel grows around its centre.
        QVERIFY(card->child()->width() > 240 - 2 * 4);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card.get(), &leave);
        QCOMPARE(card->scale(), 1.0);
        QCOMPARE(card->offsetY(), 0.0);
        QCOMPARE(taps, 0);
    }

    // The press shows in scale and offset at once, but the callback and the signal wait for the
    // release.
    void tapRunsOnReleaseInside() {
        int taps = 0;
        auto card = makeCard(AnimatedTapCard::kFloorHoverScale, &taps);
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        enter(card.get());
        QSignalSpy tapped(card.get(), &AnimatedTapCard::tapped);
        QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(120, 80));
        QVERIFY(card->isPressed());
        QCOMPARE(card->scale(), AnimatedTapCard::kPressScale);
        QCOMPARE(card->offsetY(), 0.0);
        QCOMPARE(taps, 0);
        QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(120, 80));
        QCOMPARE(taps, 1);
        QCOMPARE(tapped.count(), 1);
        QVERIFY(!card->isPressed());
        // The pointer is still inside, so the card goes back to its hover scale and not to 1.0.
        QCOMPARE(card->scale(), AnimatedTapCard::kFloorHoverScale);
    }

    // Pressed and dragged out before release: a cancel, scale back, no tap.
    void dragOutCancels() {
        int taps = 0;
        auto card = makeCard(AnimatedTapCard::kFloorHoverScale, &taps);
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        enter(card.get());
        QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(120, 80));
        QVERIFY(card->isPressed());
        // x = 400 lies beyond the width of 240, and the left button is given as still held, which
        // makes this a drag out of the card.
        QMouseEvent drag(QEvent::MouseMove, QPointF(400, 80), card->mapToGlobal(QPointF(400, 80)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &drag);
        QVERIFY(!card->isPressed());
        // The card goes to 1.0 and not to the hover scale, although no leave event was sent.
        QCOMPARE(card->targetScale(), 1.0);
        QCOMPARE(card->scale(), 1.0);
        // The press has already ended, so this late release must neither tap nor change the scale.
        QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(400, 80));
        QCOMPARE(taps, 0);
        QCOMPARE(card->scale(), 1.0);
    }

    // A cancel while still hovering returns to the hover scale, without a tap.
    void cancelWhileHovered() {
        int taps = 0;
        auto card = makeCard(AnimatedTapCard::kShellHoverScale, &taps);
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        enter(card.get());
        QTest::mousePress(card.get(), Qt::LeftButton, {}, QPoint(50, 50));
        card->cancel();
        QVERIFY(!card->isPressed());
        QCOMPARE(card->scale(), AnimatedTapCard::kShellHoverScale);
        // This point is inside the card, so the release would count as a tap had the press not
        // been cancelled.
        QTest::mouseRelease(card.get(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(taps, 0);
    }

    // Each change of state starts at most one animation per property.
    void oneAnimationPerProperty() {
        motion::setEnabled(true);
        int taps = 0;
        auto card = makeCard(AnimatedTapCard::kFloorHoverScale, &taps);
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        // The real pointer may rest over the new window. The leave and the two waits bring the
        // card to idle before the base count is taken.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card.get(), &leave);
        QTRY_COMPARE(card->scale(), 1.0);
        QTRY_COMPARE(card->offsetY(), 0.0);
        const int before = card->animationsStarted();
        enter(card.get());
        // The second enter asks for the state the card is already heading to, so the count must
        // grow by 2 and not by 4.
        enter(card.get());
        QCOMPARE(card->animationsStarted(), before + 2); // scale and offset
        QTRY_COMPARE(card->scale(), AnimatedTapCard::kFloorHoverScale);
        motion::setEnabled(false);
    }
};

class TestHoverLift : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }

    // Hover lifts and grows; a press on the child reaches the child and shrinks the wrapper.
    void pressPassesThrough() {
        auto *button = new QPushButton(QStringLiteral("Guardar"));
        // The two numbers are the hover scale and the press scale, in that order, as the checks
        // below show.
        OrvaneHoverLift lift(button, true, 1.003, 0.996);
        lift.resize(300, 80);
        lift.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lift));
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), lift.mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(&lift, &e);
        QCOMPARE(lift.scale(), 1.003);
        QCOMPARE(lift.offsetY(), -1.5);
        QSignalSpy clicked(button, &QPushButton::clicked);
        // Sent to the button itself, yet the wrapper must report the press too, so it has to
        // notice the mouse events of its child.
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(lift.isPressed());
        QCOMPARE(lift.scale(), 0.996);
        QCOMPARE(lift.offsetY(), 0.0);
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!lift.isPressed());
        QCOMPARE(lift.scale(), 1.003);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&lift, &leave);
        QCOMPARE(lift.scale(), 1.0);
        QVERIFY(!lift.isHovered());
    }

    // Not enabled: the child is shown unchanged and fills the wrapper.
    void disabledShowsChildUnchanged() {
        auto *label = new QLabel(QStringLiteral("Mesa"));
        OrvaneHoverLift lift(label, false);
        lift.resize(200, 60);
        lift.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lift));
        // The same enter event as in the case above, so the scale of 1.0 comes from the flag and
        // not from a missing hover.
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), lift.mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(&lift, &e);
        QCOMPARE(lift.scale(), 1.0);
        QCOMPARE(label->geometry(), lift.rect());
    }
};

// QTEST_MAIN runs a single class, so the two classes here need a main of their own.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestTapCard cards;
    TestHoverLift lifts;
    // A single | evaluates both sides, so one class still runs when the other fails; || could skip
    // it. The result is zero only if both are. The language leaves their order open, which does
    // not matter because each class turns animation off in its own initTestCase().
    return QTest::qExec(&cards, argc, argv) | QTest::qExec(&lifts, argc, argv);
}
#include "test_tap_card.moc"
