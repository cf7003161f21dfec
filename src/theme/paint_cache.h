#pragma once

#include <QByteArray>
#include <QCache>
#include <QPixmap>

// The images of painted panel bodies and shadows, kept by the exact inputs that made them. Each
// remembers when it was last painted: the shell starts a new period when it changes pages and,
// once the new page has been painted, drops the big images not painted since. A page is rebuilt on each
// visit, so the images of one that was left would otherwise stay (tens of megabytes after visiting
// every page), useful at most for its next visit.
class PaintCache {
public:
    // `maxKiB`: the most the images may hold at once, least recently painted dropped first.
    explicit PaintCache(qsizetype maxKiB);
    ~PaintCache();
    PaintCache(const PaintCache &) = delete;
    PaintCache &operator=(const PaintCache &) = delete;

    // The image made for `key`, or null; a hit counts as painted now.
    const QPixmap *find(const QByteArray &key);
    void insert(const QByteArray &key, const QPixmap &pixmap);

    // Starts a new period for every cache.
    static void startPeriod();
    // Drops, in every cache, the images of 64 KiB or more not painted in the current period.
    static void dropUnpainted();
    // What every cache holds now, for figures.
    static qsizetype heldKiB();

    // While one lives, painters that miss a cache paint directly instead of filling it, but for
    // one image every few milliseconds (about one per frame) unless `strict`: what is painted then
    // is seen briefly (an entrance's frames), and its images would otherwise all be made in one frame.
    class HoldBack {
    public:
        explicit HoldBack(bool strict);
        ~HoldBack();
        HoldBack(const HoldBack &) = delete;
        HoldBack &operator=(const HoldBack &) = delete;

    private:
        bool m_strict;
    };
    // Whether a HoldBack lives.
    static bool heldBack();
    // Whether a painter that missed may fill its cache now; a yes counts as the fill.
    static bool mayFill();
    // The least time between two fills while held back (8 ms; tests set more); the next may fill.
    static void setFillSpacingMs(int ms);

private:
    struct Entry {
        QPixmap pixmap;
        quint64 period;
    };
    void dropBefore(quint64 period);
    QCache<QByteArray, Entry> m_cache;
};
