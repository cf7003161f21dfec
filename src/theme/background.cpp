#include "theme/background.h"

#include "common/theme_state.h"
#include "common/thread_pool.h"
#include "theme/app_theme.h"
#include "theme/shadow_layer.h"
#include "theme/shadows.h"
#include "theme/single_child_layout.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <future>

namespace {

QColor argb(quint32 v) {
    return QColor::fromRgba(v);
}

QCache<QString, QPixmap> &backgrounds() {
    // A window or two, in both palettes.
    static QCache<QString, QPixmap> c(4);
    return c;
}

} // namespace

QPointF AmbientGlow::centreIn(const QRectF &area) const {
    const qreal half = size / 2;
    qreal x = area.center().x(), y = area.center().y();
    if (alignment & Qt::AlignLeft)
        x = area.left() + half;
    else if (alignment & Qt::AlignRight)
        x = area.right() - half;
    if (alignment & Qt::AlignTop)
        y = area.top() + half;
    else if (alignment & Qt::AlignBottom)
        y = area.bottom() - half;
    return QPointF(x + dx, y + dy);
}

void AmbientGlow::paint(QPainter &painter, const QRectF &area) const {
    shadows::paintGlow(painter, centreIn(area), size, color, 0.48 * size, 0.05 * size);
}

void AmbientGlow::prefetch() const {
    shadows::prefetchGlow(size, color, 0.48 * size, 0.05 * size);
}

QList<AmbientGlow> AmbientGlow::forPalette(bool dark) {
    if (dark) {
        return {{Qt::AlignTop | Qt::AlignLeft, 360, argb(0x2463E6BE), -92, -90},
                {Qt::AlignTop | Qt::AlignRight, 420, argb(0x1A5BE38A), 110, -84},
                {Qt::AlignBottom | Qt::AlignLeft, 320, argb(0x1263E6BE), -70, 78}};
    }
    return {{Qt::AlignTop | Qt::AlignRight, 380, argb(0x1063E6BE), 140, -92},
            {Qt::AlignVCenter | Qt::AlignLeft, 320, argb(0x0D94F2FF), -135, 64},
            {Qt::AlignBottom | Qt::AlignRight, 260, argb(0x0A5BE38A), 84, 90}};
}

namespace {

// One repeat of the grid (two steps square) at `scale`.
QImage makeTile(qreal scale) {
    constexpr qreal step = LightTechnicalGridPainter::kStep;
    const qreal side = 2 * step * scale;
    QImage image(int(std::round(side)), int(std::round(side)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter tp(&image);
    // Lines on both edges: each edge line's antialiased half falls on the other side.
    LightTechnicalGridPainter::paintDirect(tp, QSizeF(2 * step, 2 * step));
    return image;
}

// The repeat at the last scale is kept: every copy of the page background tiles it.
QPixmap &tileKept() {
    static QPixmap tile;
    return tile;
}

// The repeat being made on a pool thread ahead of the first paint.
std::shared_future<QImage> &tileAhead() {
    static std::shared_future<QImage> ahead;
    return ahead;
}

} // namespace

bool LightTechnicalGridPainter::prefetch(qreal scale) {
    const QPixmap &kept = tileKept();
    if (tileAhead().valid() || scale <= 0 ||
        (!kept.isNull() && qFuzzyCompare(kept.devicePixelRatio(), scale)))
        return false;
    tileAhead() = background::ahead([scale] { return makeTile(scale); });
    return true;
}

void LightTechnicalGridPainter::paint(QPainter &painter, const QSizeF &size) {
    // The grid repeats every two steps. Stroked line by line over a window it takes the raster
    // engine milliseconds (it walks every antialiased span); one repeat drawn the same way and
    // tiled is a copy.
    const QTransform &t = painter.deviceTransform();
    const qreal scale = t.m11();
    const qreal side = 2 * kStep * scale;
    if (t.type() > QTransform::TxScale || !qFuzzyCompare(t.m22(), scale) || scale <= 0 ||
        !qFuzzyCompare(side, std::round(side)) || !qFuzzyIsNull(t.dx() - std::round(t.dx())) ||
        !qFuzzyIsNull(t.dy() - std::round(t.dy()))) {
        paintDirect(painter, size);
        return;
    }
    QPixmap &tile = tileKept();
    if (tile.isNull() || !qFuzzyCompare(tile.devicePixelRatio(), scale)) {
        std::shared_future<QImage> &ahead = tileAhead();
        const bool ready = ahead.valid() && qFuzzyCompare(ahead.get().devicePixelRatio(), scale);
        tile = QPixmap::fromImage(ready ? ahead.get() : makeTile(scale));
        ahead = {};
    }
    painter.save();
    painter.drawTiledPixmap(QRectF(QPointF(0, 0), size), tile);
    painter.restore();
}

void LightTechnicalGridPainter::paintDirect(QPainter &painter, const QSizeF &size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(0x111B4F42), 0.7));
    for (qreal x = 0; x <= size.width(); x += kStep)
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (qreal y = 0; y <= size.height(); y += kStep)
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(0x3363E6BE));
    for (qreal x = kStep; x <= size.width(); x += 2 * kStep)
        for (qreal y = kStep; y <= size.height(); y += 2 * kStep)
            painter.drawEllipse(QPointF(x, y), 1.1, 1.1);
    painter.restore();
}

namespace {

QString watermarkText() {
    return QStringLiteral("orvane");
}

void drawWatermarkText(QPainter &painter, const QRectF &rect, const QFont &font) {
    painter.save();
    painter.setFont(font);
    painter.setPen(OrvaneVisuals::withOpacity(argb(0xFF0E201A), 0.035));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, watermarkText());
    painter.restore();
}

// The letters' box with room for their ink, in whole logical pixels.
QSize watermarkBox(const QFont &font) {
    const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied); // metrics at an image's resolution
    const QSizeF box = QFontMetricsF(font, &probe).size(Qt::TextSingleLine, watermarkText());
    // A heavy weight's letters reach a little past their advances.
    const qreal margin = std::ceil(0.1 * font.pixelSize());
    return QSize(int(std::ceil(box.width() + 2 * margin)), int(std::ceil(box.height() + 2 * margin)));
}

// The letters drawn in their box, cut down to their ink (a lowercase name fills less than half of
// its line's height), with where that ink sits in the box.
struct WatermarkImage {
    QImage ink;
    QPoint offset; // device pixels from the box's corner
    QSizeF box;    // logical
};

WatermarkImage makeWatermark(const QFont &font, qreal scale) {
    QImage image((QSizeF(watermarkBox(font)) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
        QPainter p(&image);
        drawWatermarkText(p, QRectF(QPointF(0, 0), image.deviceIndependentSize()), font);
    }
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x])) {
                top = qMin(top, y);
                bottom = y;
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    WatermarkImage made;
    made.box = image.deviceIndependentSize();
    if (bottom >= 0) {
        const QRect ink(QPoint(left, top), QPoint(right, bottom));
        made.ink = image.copy(ink);
        made.ink.setDevicePixelRatio(scale);
        made.offset = ink.topLeft();
    }
    return made;
}

struct KeptWatermark {
    QString key;
    WatermarkImage image;
    QString aheadKey;
    std::shared_future<WatermarkImage> ahead;
    int made = 0;
};

KeptWatermark &watermarkKept() {
    static KeptWatermark kept;
    return kept;
}

QString watermarkKey(const QFont &font, qreal scale) {
    return font.toString() + QLatin1Char('@') + QString::number(scale);
}

// Where the letters' box goes in `area`: centred, its corner on a whole device pixel.
QPointF watermarkCorner(const QRectF &area, const QSizeF &box, qreal scale) {
    const QPointF corner = area.center() - QPointF(box.width(), box.height()) / 2;
    return QPointF(std::round(corner.x() * scale), std::round(corner.y() * scale)) / scale;
}

qreal scaleOf(const QPainter &painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

QFont Watermark::font(const QFont &base) {
    QFont f = base;
    f.setPixelSize(150);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

bool Watermark::prefetch(const QFont &base, qreal scale) {
    KeptWatermark &kept = watermarkKept();
    const QFont f = font(base);
    const QString key = watermarkKey(f, scale);
    if (scale <= 0 || kept.key == key || (kept.ahead.valid() && kept.aheadKey == key))
        return false;
    ++kept.made;
    kept.aheadKey = key;
    // Its own copy of the font: a font's engine data is not shared across threads.
    kept.ahead = background::ahead([f = QFont(f), scale] { return makeWatermark(f, scale); });
    return true;
}

void Watermark::paint(QPainter &painter, const QRectF &area) {
    KeptWatermark &kept = watermarkKept();
    const QFont f = font(painter.font());
    const qreal scale = scaleOf(painter);
    const QString key = watermarkKey(f, scale);
    if (kept.key != key) {
        if (kept.ahead.valid() && kept.aheadKey == key) {
            kept.image = kept.ahead.get();
        } else {
            ++kept.made;
            kept.image = makeWatermark(f, scale);
        }
        if (kept.aheadKey == key) {
            kept.ahead = {};
            kept.aheadKey.clear();
        }
        kept.key = key;
    }
    const WatermarkImage &mark = kept.image;
    if (mark.ink.isNull())
        return;
    painter.drawImage(watermarkCorner(area, mark.box, scale) + QPointF(mark.offset) / scale, mark.ink);
}

void Watermark::paintDirect(QPainter &painter, const QRectF &area) {
    const QFont f = font(painter.font());
    const qreal scale = scaleOf(painter);
    const QSizeF box = QSizeF((QSizeF(watermarkBox(f)) * scale).toSize()) / scale;
    drawWatermarkText(painter, QRectF(watermarkCorner(area, box, scale), box), f);
}

int Watermark::madeCount() {
    return watermarkKept().made;
}

void Watermark::settle() {
    if (const KeptWatermark &kept = watermarkKept(); kept.ahead.valid())
        kept.ahead.wait();
}

LightTechnicalGrid::LightTechnicalGrid(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LightTechnicalGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    LightTechnicalGridPainter::paint(p, size());
}

OrvaneBackground::OrvaneBackground(QWidget *child, QWidget *parent)
    : QWidget(parent), m_releaseCopy(new QTimer(this)) {
    setObjectName(QStringLiteral("orvaneBackground"));
    m_releaseCopy->setSingleShot(true);
    m_releaseCopy->setInterval(kCopyIdleMs);
    // Every copy: those of sizes and palettes the window had before are stale by now as well.
    connect(m_releaseCopy, &QTimer::timeout, this, [] { backgrounds().clear(); });
    setAttribute(Qt::WA_OpaquePaintEvent);
    ShadowUnderlay::markHost(this);
    new SingleChildLayout(this);
    setChild(child);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
    // The glows and the grid's repeat are made on pool threads while the window's first screen is
    // built, rather than in its first frame.
    const bool dark = ThemeState::current().dark();
    for (const AmbientGlow &glow : AmbientGlow::forPalette(dark))
        glow.prefetch();
    if (!dark) {
        LightTechnicalGridPainter::prefetch(devicePixelRatioF());
        Watermark::prefetch(font(), devicePixelRatioF());
    }
}

OrvaneBackground::~OrvaneBackground() {
    Watermark::settle();
}

void OrvaneBackground::setChild(QWidget *child) {
    static_cast<SingleChildLayout *>(layout())->setWidget(child);
    m_child = child;
}

void OrvaneBackground::paintLayers(QPainter &painter, const QSize &size, bool dark) {
    const QRectF area(QPointF(0, 0), QSizeF(size));
    painter.save();
    painter.fillRect(area, OrvaneVisuals::pageGradient(dark, area));
    if (!dark)
        LightTechnicalGridPainter::paint(painter, area.size());
    for (const AmbientGlow &glow : AmbientGlow::forPalette(dark))
        glow.paint(painter, area);
    if (!dark)
        Watermark::paint(painter, area);
    painter.restore();
}

void OrvaneBackground::setCopyIdleMs(int ms) {
    m_releaseCopy->setInterval(ms);
}

int OrvaneBackground::copiesHeld() {
    return int(backgrounds().size());
}

bool OrvaneBackground::holdsCopy() const {
    return backgrounds().contains(cacheKey());
}

QString OrvaneBackground::cacheKey() const {
    return QStringLiteral("%1x%2:%3:%4")
        .arg(width())
        .arg(height())
        .arg(ThemeState::current().dark())
        .arg(devicePixelRatioF());
}

QPixmap *OrvaneBackground::copy(bool create) {
    const bool dark = ThemeState::current().dark();
    const qreal dpr = devicePixelRatioF();
    const QString key = cacheKey();
    QPixmap *pm = backgrounds().object(key);
    if (pm) {
        m_copyKey = key;
        m_releaseCopy->start();
    }
    if (pm || !create)
        return pm;
    pm = new QPixmap(size() * dpr);
    pm->setDevicePixelRatio(dpr);
    // Opaque, so repaints copy it instead of blending it.
    pm->fill(OrvaneVisuals::pageBackground(dark));
    QPainter bp(pm);
    bp.setFont(font());
    paintLayers(bp, size(), dark);
    bp.end();
    // The copy this window used at its size or palette before is stale: it goes now, not at rest.
    if (!m_copyKey.isEmpty() && m_copyKey != key)
        backgrounds().remove(m_copyKey);
    m_copyKey = key;
    backgrounds().insert(key, pm);
    m_releaseCopy->start();
    return pm;
}

void OrvaneBackground::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const bool dark = ThemeState::current().dark();
    const QString key = cacheKey();
    const QRect bounds = event->region().boundingRect();
    const bool large = 2 * qint64(bounds.width()) * bounds.height() >= qint64(width()) * height();
    QPixmap *pm = copy(false);
    if (!pm && (m_directKey != key || !large)) {
        // Painted straight into the window: the first paint at a size, and the small repaints
        // of an animation on top (a card coming in). The window-sized copy is made when most of
        // the window is painted again at that size (a page switched in the shell).
        m_directKey = key;
        // The page gradient is opaque: it covers the window without a fill underneath.
        p.setClipRegion(event->region());
        paintLayers(p, size(), dark);
        return;
    }
    pm = copy(true);
    const qreal dpr = pm->devicePixelRatio();
    // Clipped to each rectangle in turn: under the whole region (several rectangles) the raster
    // engine blends span by span and splits that over its thread pool, several times slower than
    // the plain copy it makes inside one rectangle.
    for (const QRect &r : event->region()) {
        p.setClipRect(r);
        p.drawPixmap(r, *pm, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
    }
}

void OrvaneBackground::paintUnder(QPainter &painter, const QRect &area) {
    // Called for every frame of an entrance over most of the window: served from the copy.
    const QPixmap *pm = copy(true);
    const qreal dpr = pm->devicePixelRatio();
    const QRect r = area.intersected(rect());
    painter.drawPixmap(QRect(r.topLeft() - area.topLeft(), r.size()), *pm,
                       QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
}

OrvaneBackground *OrvaneBackground::behind(const QWidget *widget) {
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *bg = qobject_cast<OrvaneBackground *>(w))
            return bg;
    return nullptr;
}

AeroSurface::AeroSurface(QWidget *child, QWidget *parent) : OrvaneBackground(child, parent) {
    setObjectName(QStringLiteral("aeroSurface"));
}
