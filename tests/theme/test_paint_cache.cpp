// The painted-image cache: what was not painted since a page change goes, the rest stays.
#include "theme/paint_cache.h"

#include <QGuiApplication>
#include <QTest>

class TestPaintCache : public QObject {
    Q_OBJECT
private slots:
    void dropsWhatWasNotPaintedSinceThePeriodStarted() {
        PaintCache cache(4096);
        QPixmap pm(200, 100); // 78 KiB: a panel
        pm.fill(Qt::red);
        QPixmap small(16, 16);
        small.fill(Qt::blue);
        cache.insert("pintada", pm);
        cache.insert("olvidada", pm);
        cache.insert("pequena", small);
        PaintCache::startPeriod();
        QVERIFY(cache.find("pintada"));
        cache.insert("nueva", pm);
        PaintCache::dropUnpainted();
        QVERIFY(cache.find("pintada"));
        QVERIFY(cache.find("nueva"));
        QVERIFY(!cache.find("olvidada"));
        // A small image stays: it is likely shared by the next page.
        QVERIFY(cache.find("pequena"));
        QCOMPARE(cache.find("pintada")->toImage().pixelColor(3, 3), QColor(Qt::red));
    }
};

QTEST_MAIN(TestPaintCache)
#include "test_paint_cache.moc"
