#include "theme/paint_cache.h"

#include <QElapsedTimer>
#include <QList>

namespace {

quint64 g_period = 0;
int g_holdBack = 0;
int g_strict = 0;
// Frames come at least 16 ms apart, and everything of one frame is painted within a few.
int g_fillSpacingMs = 8;
QElapsedTimer g_lastFill;

// Small images (buttons, chips, the bars around the pages) are shared by many pages and cost
// little to keep; the big ones are a page's own panels at their sizes.
bool big(const QPixmap &pm) {
    return qsizetype(pm.width()) * pm.height() * 4 >= 64 * 1024;
}

// Interface thread only, like the painting that uses the caches.
QList<PaintCache *> &registry() {
    static QList<PaintCache *> caches;
    return caches;
}

} // namespace

PaintCache::PaintCache(qsizetype maxKiB) : m_cache(maxKiB) {
    registry().append(this);
}

PaintCache::~PaintCache() {
    registry().removeOne(this);
}

const QPixmap *PaintCache::find(const QByteArray &key) {
    Entry *e = m_cache.object(key);
    if (!e)
        return nullptr;
    e->period = g_period;
    return &e->pixmap;
}

void PaintCache::insert(const QByteArray &key, const QPixmap &pixmap) {
    m_cache.insert(key, new Entry{pixmap, g_period},
                   qMax<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * 4 / 1024));
}

PaintCache::HoldBack::HoldBack(bool strict) : m_strict(strict) {
    ++g_holdBack;
    if (strict)
        ++g_strict;
}

PaintCache::HoldBack::~HoldBack() {
    --g_holdBack;
    if (m_strict)
        --g_strict;
}

bool PaintCache::heldBack() {
    return g_holdBack > 0;
}

bool PaintCache::mayFill() {
    if (g_holdBack == 0)
        return true;
    if (g_strict > 0)
        return false;
    if (g_lastFill.isValid() && g_lastFill.elapsed() < g_fillSpacingMs)
        return false;
    g_lastFill.start();
    return true;
}

void PaintCache::setFillSpacingMs(int ms) {
    g_fillSpacingMs = ms;
    g_lastFill.invalidate();
}

void PaintCache::startPeriod() {
    ++g_period;
}

void PaintCache::dropUnpainted() {
    for (PaintCache *c : std::as_const(registry()))
        c->dropBefore(g_period);
}

qsizetype PaintCache::heldKiB() {
    qsizetype kib = 0;
    for (const PaintCache *c : std::as_const(registry()))
        kib += c->m_cache.totalCost();
    return kib;
}

void PaintCache::dropBefore(quint64 period) {
    for (const QByteArray &key : m_cache.keys()) {
        // QCache cannot peek: object() also moves the kept ones to the front, all painted just now.
        if (const Entry *e = m_cache.object(key); e && e->period < period && big(e->pixmap))
            m_cache.remove(key);
    }
}
