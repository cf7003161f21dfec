#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPainter;

// The page background, back to front:
//  dark:  page gradient; glows top-left (360, mint), top-right (420, green), bottom-left (320, mint).
//  light: page gradient; the light technical grid; glows top-right, centre-left, bottom-right; the
//         watermark "orvane" (150 pt, weight 900, 3.5 % of 0xFF0E201A).
// The palette is ThemeState's. The child (a page) fills it; the layers are drawn from one cached
// image per size and palette.
//
//   auto *bg = new OrvaneBackground(page);   // or bg->setChild(page) later
class QTimer;

class OrvaneBackground : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneBackground(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~OrvaneBackground() override;

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // Paints every layer of the background of `size` (without the child) at the origin.
    static void paintLayers(QPainter &painter, const QSize &size, bool dark);
    // Paints this background's pixels under `area` (this widget's coordinates) with `painter`,
    // whose origin is the area's top-left: what a transparent widget there shows behind itself.
    void paintUnder(QPainter &painter, const QRect &area);
    // The nearest background among `widget`'s ancestors, or null.
    static OrvaneBackground *behind(const QWidget *widget);

    // The window-sized copy that big repaints and entrances are served from is let go this long
    // after its last use: at rest the window does not hold a second picture of itself, while staff
    // moving between pages get it from one page change to the next (making it again on each
    // change was half of a page's opening stall, most of that the fresh memory's page faults).
    static constexpr int kCopyIdleMs = 30000;
    void setCopyIdleMs(int ms);
    bool holdsCopy() const;
    static int copiesHeld(); // by every window

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The window-sized copy for the current size and palette, made when `create` is set.
    QPixmap *copy(bool create);
    QString cacheKey() const;

    QPointer<QWidget> m_child;
    QString m_directKey; // the size last painted without the cache
    QString m_copyKey;   // of the copy this window used last
    QTimer *m_releaseCopy;
};

// The login screen's surface: the same as OrvaneBackground.
class AeroSurface : public OrvaneBackground {
    Q_OBJECT
public:
    explicit AeroSurface(QWidget *child = nullptr, QWidget *parent = nullptr);
};

// A glow: an unfilled circle of diameter `size` casting one shadow of `color` (blur 0.48 * size,
// spread 0.05 * size), placed at `alignment` in its area and shifted by (dx, dy).
struct AmbientGlow {
    Qt::Alignment alignment;
    qreal size;
    QColor color;
    qreal dx;
    qreal dy;

    // The circle's centre inside `area`.
    QPointF centreIn(const QRectF &area) const;
    void paint(QPainter &painter, const QRectF &area) const;
    // Starts making its image on a pool thread, ready for its first paint.
    void prefetch() const;
    // The three glows of the palette, back to front.
    static QList<AmbientGlow> forPalette(bool dark);
};

// The faint grid of the light background: 0.7 px lines in 0x111B4F42 every 96 px from 0, and dots
// (radius 1.1, 0x3363E6BE) at (96 + 192 i, 96 + 192 j).
struct LightTechnicalGridPainter {
    static constexpr qreal kStep = 96;
    static void paint(QPainter &painter, const QSizeF &size);
    // Starts making the repeat at `scale` on a pool thread, ready for the first paint at it;
    // whether it started (not when one is on its way or kept at that scale).
    static bool prefetch(qreal scale);
    // The same grid drawn line by line and dot by dot: for painters whose scale leaves no whole
    // number of device pixels per repeat, and for checking the tiled one.
    static void paintDirect(QPainter &painter, const QSizeF &size);
};

// The faint name across the light background: "orvane" at 150 px, weight 900, in 3.5 % of
// 0xFF0E201A, centred. Its letters are drawn once per font and scale into an image (large letters
// are filled as outlines, whose blend the raster engine splits over its thread pool and waits for)
// and placed at whole device pixels, within half a pixel of the centre.
struct Watermark {
    // `base` (a widget's font) at the watermark's size and weight.
    static QFont font(const QFont &base);
    static void paint(QPainter &painter, const QRectF &area);
    // Starts drawing the letters for `base` at `scale` on a pool thread, ready for the first paint
    // at them; whether it started (not when they are on their way or kept).
    static bool prefetch(const QFont &base, qreal scale);
    // The letters drawn straight onto `painter`, where `paint` places them: for checking the image.
    static void paintDirect(QPainter &painter, const QRectF &area);
    static int madeCount();
    // Waits for letters on their way: a job drawing text must not outlive the application's font
    // database (a background gone before its first paint, then the application).
    static void settle();
};

// The grid as a full-size layer that ignores the pointer (OrvaneBackground paints it itself).
class LightTechnicalGrid : public QWidget {
    Q_OBJECT
public:
    explicit LightTechnicalGrid(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
