#include "theme/animation.h"
#include "theme/tap_button.h"
#include "theme/tap_card.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with a field before the button, so Tab reaches the button from the keyboard.
struct Window {
    // Held by value, while the two widgets below start without a parent: the layout hands them to
    // this window, which then deletes them.
    QWidget window;
    QWidget *before = new QLabel(QStringLiteral("Mesas"));
    TapButton *button = new TapButton(QStringLiteral("Mesa 4"));
    Window() {
        // A plain label is not part of the tab order. This policy adds it, and being placed in the
        // window first it comes right before the button.
        before->setFocusPolicy(Qt::StrongFocus);
        auto *v = new QVBoxLayout(&window);
        v->addWidget(before);
        v->addWidget(button);
        button->setMinimumSize(200, 120);
        window.resize(400, 300);
        window.show();
    }
    // In window coordinates, because touch and mouse events are sent to the window handle and not
    // to the button.
    QPoint buttonCentre() const { return button->mapTo(&window, button->rect().center()); }
};

} // namespace

class TestTapButton : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }

    // Enter, Return and Space activate a focused button from the keyboard.
    void keyboardActivates_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keyboardActivates() {
        QFETCH(int, key);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QApplication::setActiveWindow(&w.window);
        w.before->setFocus();
        QTest::keyClick(&w.window, Qt::Key_Tab);
        QVERIFY(w.button->hasFocus());
        // Created after the Tab, so the count covers the activation key alone; a button firing on
        // both key press and release would give 2.
        QSignalSpy clicked(w.button, &QAbstractButton::clicked);
        QTest::keyClick(w.button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
    }

    // The accent ring shows when focus comes from the keyboard, not from a click.
    void focusRingFromKeyboardOnly() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QApplication::setActiveWindow(&w.window);
        w.before->setFocus();
        QTest::keyClick(&w.window, Qt::Key_Tab);
        QVERIFY(w.button->showsFocusRing());
        QImage shot = w.button->grab().toImage();
        // One pixel above the painted face, at half width, where the ring runs and the face does
        // not reach.
        const QColor edge = shot.pixelColor(w.button->width() / 2, qRound(w.button->faceRect().top()) - 1);
        // Grey or white has equal channels and gives 0, while a mint such as #63E6BE gives 230 -
        // 99 = 131.
        QVERIFY2(edge.green() - edge.red() > 60, qPrintable(edge.name()));
        // Focus leaves the button first, so that the click is what brings it back.
        w.before->setFocus();
        QTest::mouseClick(w.button, Qt::LeftButton);
        QVERIFY(w.button->hasFocus());
        QVERIFY(!w.button->showsFocusRing());
    }

    // Exposed as a button named by its text; an icon-only button by the action it is given.
    void accessibleAsButton() {
        TapButton named(QStringLiteral("Cerrar sesión"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&named);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Cerrar sesión"));
        QCOMPARE(named.focusPolicy(), Qt::StrongFocus);
        TapButton icon;
        icon.setAccessibleName(QStringLiteral("Modo oscuro"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&icon)->text(QAccessible::Name),
                 QStringLiteral("Modo oscuro"));
    }

    // A real mouse hovers (scale and lift); a tap on a touch screen clicks but leaves no hover.
    void touchLeavesNoHover() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy clicked(w.button, &QAbstractButton::clicked);
        QPointingDevice *screen = QTest::createTouchDevice();
        // The temporary sequence sends its events when it is destroyed at the end of the
        // statement, so the press is delivered before the next check.
        QTest::touchEvent(w.window.windowHandle(), screen).press(0, w.buttonCentre());
        QVERIFY(!w.button->isHovered());
        QCOMPARE(w.button->targetScale(), TapButton::kPressScale);
        QTest::touchEvent(w.window.windowHandle(), screen).release(0, w.buttonCentre());
        QTRY_COMPARE(clicked.count(), 1);
        QVERIFY(!w.button->isHovered());
        QCOMPARE(w.button->scale(), 1.0);
        QCOMPARE(w.button->offsetY(), 0.0);
        // The mouse moving over it hovers it.
        QTest::mouseMove(w.window.windowHandle(), w.buttonCentre() + QPoint(5, 0));
        // The move before this one stops 5 px to the right, so this one is a real change of
        // position.
        QTest::mouseMove(w.window.windowHandle(), w.buttonCentre());
        QTRY_VERIFY(w.button->isHovered());
        QCOMPARE(w.button->scale(), TapButton::kFloorHoverScale);
        // Negative is up: the hover raises the button by 2.
        QCOMPARE(w.button->offsetY(), -2.0);
    }

    // The same for a tap card, through mouse events the system synthesised from touch.
    void tapCardIgnoresSynthesizedHover() {
        QWidget window;
        auto *card = new AnimatedTapCard(new QLabel(QStringLiteral("Mesa 3")), {},
                                         TapButton::kShellHoverScale, &window);
        card->setGeometry(20, 20, 240, 160);
        window.resize(300, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy tapped(card, &AnimatedTapCard::tapped);
        const QPointF at(120, 90);
        for (auto type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent e(type, at, at, window.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                          Qt::MouseEventSynthesizedBySystem);
            QCoreApplication::sendEvent(window.windowHandle(), &e);
            QVERIFY(!card->isHovered());
        }
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(card->scale(), 1.0);
    }
};

QTEST_MAIN(TestTapButton)
#include "test_tap_button.moc"
