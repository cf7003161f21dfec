/*
 * Checks how a shown AppFrame reacts when the process-wide dark flag changes: with motion on, an
 * overlay covers the frame and removes itself, and with motion off none is made. Both switches
 * outlive a test, so cleanup puts them back.
 */
#include "app/start/frame.h"
#include "common/display_flags.h"
#include "support/testenv.h"
#include "theme/animation.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void init() { loginDarkMode().set(false); }
    void cleanup() {
        motion::setEnabled(true);
        loginDarkMode().set(false);
    }

    // A palette change on a shown frame lays the previous look over the new one and fades it out.
    void themeChangeCrossFades() {
        TestEnv env;
        motion::setEnabled(true);
        AppFrame frame;
        frame.resize(400, 300);
        frame.replace(new QLabel(QStringLiteral("Mesa 1")));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!frame.themeFade());

        loginDarkMode().set(true);
        // A QPointer turns null when its widget is deleted, so the wait below ends only once the
        // overlay is really gone, not merely hidden.
        QPointer<QWidget> fade = frame.themeFade();
        QVERIFY(fade);
        QVERIFY(fade->isVisible());
        QCOMPARE(fade->geometry(), frame.rect());
        QTRY_VERIFY_WITH_TIMEOUT(fade.isNull(), 5000);
        QVERIFY(!frame.themeFade());
    }

    void noFadeWithoutMotion() {
        TestEnv env;
        motion::setEnabled(false);
        AppFrame frame;
        frame.resize(400, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        loginDarkMode().set(true);
        QVERIFY(!frame.themeFade());
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
