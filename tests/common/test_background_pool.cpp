#include "common/thread_pool.h"

#include <QCoroTask>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

class TestBackgroundPool : public QObject {
    Q_OBJECT
private slots:
    // Long work waits on a pool of its own: Qt's global pool, which the raster engine's fills wait
    // on within a frame, keeps every thread free while it runs.
    void workLeavesTheGlobalPoolFree() {
        QSemaphore hold;
        std::atomic<bool> onGlobal{true};
        std::atomic<bool> offInterface{false};
        QThread *interface = QThread::currentThread();
        int result = -1;
        QCoro::Task<> task = background::run([&] {
                                 onGlobal = QThreadPool::globalInstance()->contains(QThread::currentThread());
                                 offInterface = QThread::currentThread() != interface;
                                 hold.acquire();
                                 return 42;
                             }).then([&result](int value) { result = value; });
        QTRY_COMPARE(background::pool()->activeThreadCount(), 1);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        // A fill split over the global pool runs meanwhile.
        std::atomic<int> fills{0};
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            QThreadPool::globalInstance()->start([&fills] { ++fills; });
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCOMPARE(fills.load(), QThreadPool::globalInstance()->maxThreadCount());
        QCOMPARE(result, -1);
        hold.release();
        QTRY_COMPARE(result, 42);
        QVERIFY(!onGlobal);
        QVERIFY(offInterface);
    }

    // What is let go of on the pool is gone from the caller at once, and freed there.
    void releaseTakesTheValue() {
        QList<int> big(5000, 7);
        background::release(std::move(big));
        QVERIFY(big.empty()); // NOLINT(bugprone-use-after-move): moved-from is what is checked
        QVERIFY(background::pool()->waitForDone(5000));
        QList<int> small(10, 7);
        background::release(std::move(small));
        QCOMPARE(small.size(), 10); // small values stay where they are
    }
};

QTEST_GUILESS_MAIN(TestBackgroundPool)
#include "test_background_pool.moc"
