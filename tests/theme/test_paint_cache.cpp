// The painted-image cache: what was not painted since a page change goes, the rest stays.
#include "theme/paint_cache.h"

#include <QGuiApplication>
#include <QTest>

class TestPaintCache : public QObject {
    Q_OBJECT
private slots:
    void dropsWhatWasNotPaintedSinceThePeriodStarted() {
        PaintCache cache(1024);
        QPixmap pm(8, 8);
        pm.fill(Qt::red);
        cache.insert("pintada", pm);
        cache.insert("olvidada", pm);
        PaintCache::startPeriod();
        QVERIFY(cache.find("pintada"));
        cache.insert("nueva", pm);
        PaintCache::dropUnpainted();
        QVERIFY(cache.find("pintada"));
        QVERIFY(cache.find("nueva"));
        QVERIFY(!cache.find("olvidada"));
        QCOMPARE(cache.find("pintada")->toImage().pixelColor(3, 3), QColor(Qt::red));
    }
};

QTEST_MAIN(TestPaintCache)
#include "test_paint_cache.moc"
