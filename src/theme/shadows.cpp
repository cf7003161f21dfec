#include "theme/shadows.h"

#include "theme/paint_cache.h"

#include "common/thread_pool.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <utility>
#include <vector>

namespace shadows {

namespace {

int g_rendered = 0;

// Beyond three sigmas a Gaussian has let go of more than 99 % of its weight.
constexpr qreal kReach = 3.0;
// A nine-slice stretch needs the middle of every layer to be flat; two and a half sigmas from an
// edge the remaining slope is far below one step of the faint shadow colours.
constexpr qreal kFlat = 2.5;

PaintCache &cache() {
    static PaintCache c(48 * 1024);
    return c;
}

void insert(const QByteArray &key, const QPixmap &pm) {
    cache().insert(key, pm);
}

// Three box blurs approximate a Gaussian of `sigma` (one pass along one axis of a float plane).
std::vector<int> boxSizes(qreal sigma) {
    const int n = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int m = int(std::round(mIdeal));
    std::vector<int> sizes;
    sizes.reserve(n);
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? wl : wu);
    return sizes;
}

void boxPass(const std::vector<float> &in, std::vector<float> &out, int w, int h, int r, bool horizontal) {
    const float scale = 1.0f / float(2 * r + 1);
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int stride = horizontal ? 1 : w;
    for (int l = 0; l < lines; ++l) {
        const int base = horizontal ? l * w : l;
        float sum = 0;
        for (int i = 0; i <= r && i < len; ++i)
            sum += in[base + i * stride];
        for (int i = 0; i < len; ++i) {
            out[base + i * stride] = sum * scale;
            const int add = i + r + 1;
            const int sub = i - r;
            if (add < len)
                sum += in[base + add * stride];
            if (sub >= 0)
                sum -= in[base + sub * stride];
        }
    }
}

void gaussianBlur(std::vector<float> &plane, int w, int h, qreal sigma) {
    if (sigma < 0.5)
        return;
    std::vector<float> tmp(plane.size());
    for (int size : boxSizes(sigma)) {
        const int r = (size - 1) / 2;
        if (r <= 0)
            continue;
        boxPass(plane, tmp, w, h, r, true);
        boxPass(tmp, plane, w, h, r, false);
    }
}

// Coverage of `path` on a w×h float plane.
std::vector<float> coverage(const QPainterPath &path, int w, int h) {
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Qt::black);
    }
    std::vector<float> plane(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            plane[size_t(y) * w + x] = static_cast<float>(row[x]) / 255.0f;
    }
    return plane;
}

// Composites `color` through `plane` over `image` (premultiplied ARGB), source-over.
void composite(QImage &image, const std::vector<float> &plane, const QColor &color) {
    const float a = color.alphaF();
    const float r = color.redF() * a, g = color.greenF() * a, b = color.blueF() * a;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float m = plane[size_t(y) * w + x];
            if (m <= 0.0005f)
                continue;
            const QRgb d = row[x];
            const float sa = a * m, inv = 1.0f - sa;
            // Every term is positive, so adding a half and truncating rounds (without a libm call
            // per channel, which was most of a large shadow's cost).
            // NOLINTBEGIN(bugprone-incorrect-roundings, bugprone-narrowing-conversions)
            row[x] = qRgba(qMin(255, int(r * m * 255 + qRed(d) * inv + 0.5f)),
                           qMin(255, int(g * m * 255 + qGreen(d) * inv + 0.5f)),
                           qMin(255, int(b * m * 255 + qBlue(d) * inv + 0.5f)),
                           qMin(255, int(sa * 255 + qAlpha(d) * inv + 0.5f)));
            // NOLINTEND(bugprone-incorrect-roundings, bugprone-narrowing-conversions)
        }
    }
}

// Cache keys are the raw bytes of the inputs: exact, and cheap to build on every repaint.
QByteArray keyOf(char kind, QSizeF box, qreal radius, const QList<BoxShadow> &list, qreal dpr) {
    QByteArray key;
    key.reserve(int(40 + list.size() * 36));
    auto put = [&key](auto v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(kind);
    put(box.width());
    put(box.height());
    put(radius);
    put(dpr);
    for (const BoxShadow &s : list) {
        put(s.color.rgba());
        put(s.offset.x());
        put(s.offset.y());
        put(s.blur);
        put(s.spread);
    }
    return key;
}

// `image` doubled by bilinear interpolation between pixel centres, cut to w x h. Each output pixel
// weighs its nearest source pixel 9, the next ones across and down 3 each and the diagonal one 1
// (sixteenths), two channels at a time in one integer. (QImage's smooth scaling does not keep the
// centres in place when enlarging.)
QImage doubled(const QImage &image, int w, int h) {
    const int sw = image.width(), sh = image.height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const auto mix = [](QRgb near, QRgb across, QRgb down, QRgb diagonal) {
        constexpr quint32 kMask = 0x00FF00FF;
        const quint32 rb =
            9 * (near & kMask) + 3 * (across & kMask) + 3 * (down & kMask) + (diagonal & kMask);
        const quint32 ag = 9 * ((near >> 8) & kMask) + 3 * ((across >> 8) & kMask) +
                           3 * ((down >> 8) & kMask) + ((diagonal >> 8) & kMask);
        return (((rb + 0x00080008) >> 4) & kMask) | ((((ag + 0x00080008) >> 4) & kMask) << 8);
    };
    for (int y = 0; y < h; ++y) {
        // Output row y lies a quarter of a source row from row y / 2, towards its odd or even side.
        const int near = y / 2;
        const int other = qBound(0, (y % 2) ? near + 1 : near - 1, sh - 1);
        const auto *rn = reinterpret_cast<const QRgb *>(image.constScanLine(near));
        const auto *ro = reinterpret_cast<const QRgb *>(image.constScanLine(other));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int nx = x / 2;
            const int ox = qBound(0, (x % 2) ? nx + 1 : nx - 1, sw - 1);
            dst[x] = mix(rn[nx], rn[ox], ro[nx], ro[ox]);
        }
    }
    return out;
}

// The shadows of a box of `box` size drawn into an image whose origin is `ext` above-left of the box,
// computed at `scale` (1 or 0.5) of the device resolution and scaled up.
QImage renderShadowsImage(QSizeF box, qreal radius, const QList<BoxShadow> &list, const QMarginsF &ext,
                          qreal dpr, qreal scale) {
    const int w = qMax(1, int(std::ceil((box.width() + ext.left() + ext.right()) * dpr)));
    const int h = qMax(1, int(std::ceil((box.height() + ext.top() + ext.bottom()) * dpr)));
    // At a fraction of the resolution the image covers whole source pixels, so that scaling it up
    // by the exact inverse keeps every pixel where it belongs; the edge beyond w x h is cut off.
    const int step = scale < 1 ? 2 : 1; // full or half resolution
    const int sw = (w + step - 1) / step, sh = (h + step - 1) / step;
    const qreal k = dpr / step;
    QImage image(sw, sh, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const BoxShadow &s : list) {
        if (s.color.alpha() == 0)
            continue;
        QRectF shape(QPointF(ext.left(), ext.top()) + s.offset, box);
        shape.adjust(-s.spread, -s.spread, s.spread, s.spread);
        if (shape.width() <= 0 || shape.height() <= 0)
            continue;
        const qreal r = qBound(0.0, radius + s.spread, qMin(shape.width(), shape.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(QRectF(shape.topLeft() * k, shape.size() * k), r * k, r * k);
        std::vector<float> plane = coverage(path, sw, sh);
        gaussianBlur(plane, sw, sh, sigmaForBlur(s.blur) * k);
        composite(image, plane, s.color);
    }
    if (step == 1)
        return image;
    return doubled(image, w, h);
}

// Every layer of a panel's shadow is a slope several pixels wide: computed at half the resolution
// (a quarter of the pixels to blur) it is within a step or two of 255 of the exact one, which a
// soft shadow on a light or dark page does not show. Sharp layers keep the full resolution.
constexpr qreal kHalfResolutionSigma = 6;

QImage blurShadows(QSizeF box, qreal radius, const QList<BoxShadow> &list, const QMarginsF &ext, qreal dpr) {
    qreal sharpest = std::numeric_limits<qreal>::max();
    for (const BoxShadow &s : list)
        if (s.color.alpha() > 0)
            sharpest = qMin(sharpest, sigmaForBlur(s.blur) * dpr);
    const qreal scale = sharpest >= kHalfResolutionSigma ? 0.5 : 1.0;
    return renderShadowsImage(box, radius, list, ext, dpr, scale);
}

QPixmap toPixmap(QImage image, qreal dpr) {
    QPixmap pm = QPixmap::fromImage(std::move(image));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QPixmap renderShadows(QSizeF box, qreal radius, const QList<BoxShadow> &list, const QMarginsF &ext,
                      qreal dpr) {
    ++g_rendered;
    return toPixmap(blurShadows(box, radius, list, ext, dpr), dpr);
}

bool g_blurElsewhere = false;

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> ready;
};

// Blurs running on a pool thread, by cache key, with whoever waits for them.
QHash<QByteArray, QList<Waiter>> &pending() {
    static QHash<QByteArray, QList<Waiter>> p;
    return p;
}

// Starts the blur of `key` on a pool thread, unless it is running already; `waiter` is told when
// it is in the cache.
void startBlur(const QByteArray &key, QSizeF box, qreal radius, const QList<BoxShadow> &list,
               const QMarginsF &ext, qreal dpr, Waiter waiter) {
    auto it = pending().find(key);
    if (it != pending().end()) {
        it->append(std::move(waiter));
        return;
    }
    pending().insert(key, {std::move(waiter)});
    ++g_rendered;
    // The finished blur goes back to the interface thread through the application, whose end waits
    // for the pool's last jobs.
    background::pool()->start([key, box, radius, list, ext, dpr] {
        QImage image = blurShadows(box, radius, list, ext, dpr);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, dpr, image = std::move(image)]() mutable {
                insert(key, toPixmap(std::move(image), dpr));
                const QList<Waiter> waiters = pending().take(key);
                for (const Waiter &w : waiters)
                    if (w.context && w.ready)
                        w.ready();
            },
            Qt::QueuedConnection);
    });
}

} // namespace

qreal sigmaForBlur(qreal blur) {
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

// How many sigmas out a shadow of `alpha` still changes the picture by half a step of 255: faint
// shadows end much closer to their box than strong ones.
static qreal reachInSigmas(int alpha) {
    qreal k = 0;
    while (k < kReach && 0.5 * std::erfc(k / std::sqrt(2.0)) * alpha >= 0.5)
        k += 0.1;
    return k;
}

QMarginsF extent(const QList<BoxShadow> &list) {
    qreal l = 0, t = 0, r = 0, b = 0;
    for (const BoxShadow &s : list) {
        const qreal reach = reachInSigmas(s.color.alpha()) * sigmaForBlur(s.blur) + s.spread;
        l = qMax(l, reach - s.offset.x());
        r = qMax(r, reach + s.offset.x());
        t = qMax(t, reach - s.offset.y());
        b = qMax(b, reach + s.offset.y());
    }
    return QMarginsF(std::ceil(l), std::ceil(t), std::ceil(r), std::ceil(b));
}

namespace {

// Fills `rect` with a translucent colour in bands of 64 rows. The raster engine splits a blend of
// more rows than about 96 over Qt's thread pool and waits for it, which from the interface thread
// costs about twice the fill itself; the same pixels in bands are done in one piece.
void fillInBands(QPainter &painter, const QRect &rect, const QColor &color) {
    constexpr int kRows = 64;
    for (int y = rect.top(); y <= rect.bottom(); y += kRows)
        painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(kRows, rect.bottom() + 1 - y)), color);
}

// Stretches the nine pieces of `source` (a box of `box` size with `m` of fixed margins) to `target`.
void drawNineSlice(QPainter &painter, const QRect &target, const QPixmap &source, const QMargins &m,
                   qreal dpr) {
    const QSize src = source.size() / dpr;
    const int sw = src.width(), sh = src.height(), tw = target.width(), th = target.height();
    const int cx = sw - m.left() - m.right(), cy = sh - m.top() - m.bottom();
    const int tcx = tw - m.left() - m.right(), tcy = th - m.top() - m.bottom();
    const int xs[3] = {0, m.left(), m.left() + cx}, ws[3] = {m.left(), cx, m.right()};
    const int ys[3] = {0, m.top(), m.top() + cy}, hs[3] = {m.top(), cy, m.bottom()};
    const int txs[3] = {0, m.left(), m.left() + tcx}, tws[3] = {m.left(), tcx, m.right()};
    const int tys[3] = {0, m.top(), m.top() + tcy}, ths[3] = {m.top(), tcy, m.bottom()};
    QPixmap raw = source;
    raw.setDevicePixelRatio(1.0);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (tws[i] <= 0 || ths[j] <= 0)
                continue;
            if (i == 1 && j == 1 && cx > 0 && cy > 0) {
                // The middle is flat: filled with its colour rather than stretched, which for a
                // page panel is most of the shadow's pixels, every frame of an entrance.
                const QRgb middle =
                    raw.toImage().pixel(int((xs[1] + cx / 2.0) * dpr), int((ys[1] + cy / 2.0) * dpr));
                if (qAlpha(middle) > 0)
                    fillInBands(painter, QRect(target.left() + txs[1], target.top() + tys[1], tws[1], ths[1]),
                                QColor::fromRgba(qUnpremultiply(middle)));
                continue;
            }
            painter.drawPixmap(QRectF(target.left() + txs[i], target.top() + tys[j], tws[i], ths[j]), raw,
                               QRectF(xs[i] * dpr, ys[j] * dpr, ws[i] * dpr, hs[j] * dpr));
        }
    }
}

constexpr qreal kLongestBlurredSide = 8192;

// Paints the shadows; with a `waiter`, a blur not in the cache is started elsewhere instead and
// nothing is painted (returns false).
bool paintShadows(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &list,
                  const Waiter *waiter) {
    if (list.isEmpty() || rect.isEmpty())
        return true;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QMarginsF ext = extent(list);
    const QRect target =
        QRectF(rect.left() - ext.left(), rect.top() - ext.top(), rect.width() + ext.left() + ext.right(),
               rect.height() + ext.top() + ext.bottom())
            .toAlignedRect();

    // How far from each box edge the layers still vary.
    qreal mx = radius, my = radius;
    for (const BoxShadow &s : list) {
        const qreal corner = qMax(0.0, radius + s.spread);
        const qreal flat = kFlat * sigmaForBlur(s.blur) + corner - s.spread;
        mx = qMax(mx, flat + qAbs(s.offset.x()));
        my = qMax(my, flat + qAbs(s.offset.y()));
    }
    mx = std::ceil(mx) + 1;
    my = std::ceil(my) + 1;

    const bool wide = rect.width() >= 2 * mx + 2, tall = rect.height() >= 2 * my + 2;
    const bool large = wide && tall;
    const QMargins slices(int(ext.left() + mx), int(ext.top() + my), int(ext.right() + mx),
                          int(ext.bottom() + my));
    // Large boxes stretch one blurred box of the smallest flat size: no blur per size. A null
    // pixmap: the blur was left to a pool thread.
    const auto blurred = [&](char kind, const QSizeF &box) {
        const QByteArray key = keyOf(kind, box, radius, list, dpr);
        if (const QPixmap *hit = cache().find(key))
            return *hit;
        if (waiter) {
            startBlur(key, box, radius, list, ext, dpr, *waiter);
            return QPixmap();
        }
        QPixmap source = renderShadows(box, radius, list, ext, dpr);
        insert(key, source);
        return source;
    };
    const auto slice = [&](const QSizeF &box) { return blurred('s', box); };
    // Unscaled, the slices go straight onto the target: no box-sized copy is held per panel size
    // (megabytes each for page panels, most of it one flat colour). A scaled painter (a card
    // lifting) gets one whole image instead, so that no seam shows between slices.
    if (large && painter.transform().type() <= QTransform::TxTranslate) {
        const QPixmap source = slice(QSizeF(2 * mx + 2, 2 * my + 2));
        if (source.isNull())
            return false;
        drawNineSlice(painter, target, source, slices, dpr);
        return true;
    }

    // A box too thin to slice yet thousands of pixels long is a layout gone wrong (an unwrapped
    // label of pasted text); blurring it whole would hold the interface for seconds.
    if (!large && qMax(rect.width(), rect.height()) > kLongestBlurredSide)
        return true;
    const QSizeF exact(std::round(rect.width()), std::round(rect.height()));
    // Wide but short (a card, a row) or tall but narrow: the blurred box has the exact size across
    // and the smallest flat size along, stretched like the large ones; one blur per height (or
    // width) instead of one per size, and a fraction of the pixels to blur. The exact side is split
    // through one middle row (column), stretched over what rounding the target may add.
    if (wide != tall && painter.transform().type() <= QTransform::TxTranslate) {
        const QPixmap source =
            slice(QSizeF(wide ? 2 * mx + 2 : exact.width(), tall ? 2 * my + 2 : exact.height()));
        if (source.isNull())
            return false;
        const QSize src = source.size() / dpr;
        QMargins m = slices;
        if (!tall) {
            m.setTop(src.height() / 2);
            m.setBottom(src.height() - m.top() - 1);
        } else {
            m.setLeft(src.width() / 2);
            m.setRight(src.width() - m.left() - 1);
        }
        drawNineSlice(painter, target, source, m, dpr);
        return true;
    }
    const QByteArray sizedKey = keyOf('z', exact, radius, list, dpr);
    if (const QPixmap *hit = cache().find(sizedKey)) {
        painter.drawPixmap(target.topLeft(), *hit);
        return true;
    }
    QPixmap sized;
    if (large) {
        const QPixmap source = slice(QSizeF(2 * mx + 2, 2 * my + 2));
        if (source.isNull())
            return false;
        sized = QPixmap(target.size() * dpr);
        sized.setDevicePixelRatio(dpr);
        sized.fill(Qt::transparent);
        QPainter p(&sized);
        drawNineSlice(p, QRect(QPoint(0, 0), target.size()), source, slices, dpr);
        insert(sizedKey, sized);
    } else {
        // The exact box blurred whole is itself what the cache keeps.
        sized = blurred('z', exact);
        if (sized.isNull())
            return false;
    }
    painter.drawPixmap(target.topLeft(), sized);
    return true;
}

} // namespace

void paint(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &list) {
    paintShadows(painter, rect, radius, list, nullptr);
}

void setBlurElsewhere(bool on) {
    g_blurElsewhere = on;
}

bool paintOrBlurElsewhere(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &list,
                          QObject *context, std::function<void()> ready) {
    if (!g_blurElsewhere)
        return paintShadows(painter, rect, radius, list, nullptr);
    const Waiter waiter{context, std::move(ready)};
    return paintShadows(painter, rect, radius, list, &waiter);
}

int blursElsewhere() {
    return int(pending().size());
}

namespace {

struct GlowShape {
    qreal radius = 0;
    qreal sigma = 0;
    qreal reach = 0;
    qreal scale = 1;
    QByteArray key;
};

GlowShape glowShape(qreal diameter, const QColor &color, qreal blur, qreal spread) {
    GlowShape g;
    g.radius = diameter / 2 + spread;
    if (g.radius <= 0 || color.alpha() == 0)
        return g;
    g.sigma = sigmaForBlur(blur);
    g.reach = g.radius + reachInSigmas(color.alpha()) * g.sigma;
    // Glows are nothing but smooth slopes: computed at a fraction of the resolution (keeping at
    // least six pixels per sigma) and scaled up, they look the same.
    g.scale = g.sigma > 48 ? 0.125 : g.sigma > 16 ? 0.25 : 1.0;
    g.key = keyOf('g', QSizeF(g.radius, g.sigma), g.scale, {{color, {}, 0, 0}}, 1.0);
    return g;
}

QImage makeGlow(const GlowShape &g, const QColor &color) {
    const int side = qMax(1, int(std::ceil(2 * g.reach * g.scale)));
    QPainterPath path;
    const qreal c = side / 2.0;
    path.addEllipse(QPointF(c, c), g.radius * g.scale, g.radius * g.scale);
    std::vector<float> plane = coverage(path, side, side);
    gaussianBlur(plane, side, side, g.sigma * g.scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    composite(image, plane, color);
    return image;
}

// Glows started ahead on a pool thread, by cache key; their first paint takes them (waiting if
// they are not done yet).
QHash<QByteArray, std::shared_future<QImage>> &glowsAhead() {
    static QHash<QByteArray, std::shared_future<QImage>> ahead;
    return ahead;
}

} // namespace

void prefetchGlow(qreal diameter, const QColor &color, qreal blur, qreal spread) {
    const GlowShape g = glowShape(diameter, color, blur, spread);
    if (g.key.isEmpty() || glowsAhead().contains(g.key) || cache().find(g.key))
        return;
    ++g_rendered;
    glowsAhead().insert(g.key, background::ahead([g, color] { return makeGlow(g, color); }));
}

void paintGlow(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &color, qreal blur,
               qreal spread) {
    const GlowShape g = glowShape(diameter, color, blur, spread);
    if (g.key.isEmpty())
        return;
    QPixmap pm;
    if (const QPixmap *hit = cache().find(g.key)) {
        pm = *hit;
    } else {
        QImage image;
        if (auto it = glowsAhead().find(g.key); it != glowsAhead().end()) {
            image = it->get();
            glowsAhead().erase(it);
        } else {
            ++g_rendered;
            image = makeGlow(g, color);
        }
        pm = QPixmap::fromImage(std::move(image));
        insert(g.key, pm);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(centre.x() - g.reach, centre.y() - g.reach, 2 * g.reach, 2 * g.reach);
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
    painter.restore();
}

QImage detail::glow(qreal diameter, const QColor &color, qreal blur, qreal spread, qreal *reach) {
    const GlowShape g = glowShape(diameter, color, blur, spread);
    if (reach)
        *reach = g.reach;
    return g.key.isEmpty() ? QImage() : makeGlow(g, color);
}

QImage detail::render(QSizeF box, qreal radius, const QList<BoxShadow> &list, qreal dpr, qreal scale) {
    return renderShadowsImage(box, radius, list, extent(list), dpr, scale);
}

int renderedCount() {
    return g_rendered;
}

} // namespace shadows
