// Deferred work: after a widget's first paint (or at the latest without one), once, never after the
// widget is gone; and the next turn of the event loop.
#include "theme/after_frame.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

class TestAfterFrame : public QObject {
    Q_OBJECT
private slots:
    void runsOnceAfterTheFirstPaint_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("atTheLatestMs");
        QTest::addColumn<int>("earliestMs");
        // Shown: the paint comes long before the latest time, and the work follows it.
        QTest::newRow("painted") << true << 0 << 3000 << 0;
        QTest::newRow("painted, then a delay") << true << 150 << 3000 << 150;
        // Never painted: the latest time alone.
        QTest::newRow("never painted") << false << 0 << 200 << 200;
    }
    void runsOnceAfterTheFirstPaint() {
        QFETCH(bool, shown);
        QFETCH(int, delayMs);
        QFETCH(int, atTheLatestMs);
        QFETCH(int, earliestMs);
        QWidget widget;
        widget.resize(200, 100);
        int runs = 0;
        bool paintedBefore = false;
        bool painted = false;
        struct PaintSpy : QObject {
            bool *painted;
            explicit PaintSpy(bool *p) : painted(p) {}
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint)
                    *painted = true;
                return false;
            }
        } spy(&painted);
        widget.installEventFilter(&spy);
        QElapsedTimer clock;
        clock.start();
        qint64 ranAt = -1;
        after_frame::run(
            &widget,
            [&] {
                ++runs;
                paintedBefore = painted;
                ranAt = clock.elapsed();
            },
            delayMs, atTheLatestMs);
        // Never in the same turn.
        QCOMPARE(runs, 0);
        if (shown) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
        }
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
        QCOMPARE(paintedBefore, shown);
        QVERIFY2(ranAt >= earliestMs, qPrintable(QString::number(ranAt)));
        if (shown)
            QVERIFY2(ranAt < atTheLatestMs, qPrintable(QString::number(ranAt)));
        // Once: neither a later paint nor the latest time runs it again.
        widget.update();
        QTest::qWait(shown ? 250 : 50);
        QCOMPARE(runs, 1);
    }

    void nothingRunsAfterTheWidgetIsGone() {
        int runs = 0;
        auto widget = std::make_unique<QWidget>();
        after_frame::run(
            widget.get(), [&] { ++runs; }, 0, 50);
        widget->show();
        widget.reset();
        QTest::qWait(150);
        QCOMPARE(runs, 0);
    }

    void nextTurnRunsLaterWhileTheOwnerLives() {
        int runs = 0;
        QObject owner;
        after_frame::nextTurn(&owner, [&] { ++runs; });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        auto gone = std::make_unique<QObject>();
        after_frame::nextTurn(gone.get(), [&] { ++runs; });
        gone.reset();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }
};

QTEST_MAIN(TestAfterFrame)
#include "test_after_frame.moc"
