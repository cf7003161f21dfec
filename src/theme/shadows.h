#pragma once

#include "theme/app_theme.h"

#include <QImage>
#include <QMarginsF>
#include <functional>

class QObject;
class QPainter;
class QRectF;

// Soft shadows and glows from blurred images that are made once per shape and palette and then
// stretched (nine-slice), so a repaint never blurs anything.
namespace shadows {

// The Gaussian sigma of a blur radius, as box shadows define it.
qreal sigmaForBlur(qreal blur);
// How far the shadows of a box reach beyond it on each side.
QMarginsF extent(const QList<BoxShadow> &shadows);
// Paints the shadows of the rounded rectangle `rect` (corner `radius`), in list order.
void paint(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows);
// Whether paintOrBlurElsewhere may leave a blur to a pool thread. Off by default: tests and renders
// must find every shadow in the first picture; the application turns it on.
void setBlurElsewhere(bool on);
// Like paint, but where a blur is missing and may be made elsewhere, it is started on a pool thread
// instead, nothing is painted, and `ready` runs on the interface thread (while `context` lives)
// once the shadow can be painted. Returns whether it was painted.
bool paintOrBlurElsewhere(QPainter &painter, const QRectF &rect, qreal radius,
                          const QList<BoxShadow> &shadows, QObject *context, std::function<void()> ready);
// Blurs started elsewhere and not back yet.
int blursElsewhere();
// Paints the shadow of an unfilled circle of `diameter` centred on `centre`: a soft glow.
void paintGlow(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &color, qreal blur,
               qreal spread);
// Starts making the image of that glow on a pool thread, to be ready for its first paint (which
// waits for it if need be); nothing when it is made already.
void prefetchGlow(qreal diameter, const QColor &color, qreal blur, qreal spread);
// Number of blurred images made so far (the cache works when it stops growing).
int renderedCount();

namespace detail {
// The shadows of a box of `box` size as painted around it, computed at `scale` of the device
// resolution (1, exact, or 0.5). For checking the faster path against the exact one.
QImage render(QSizeF box, qreal radius, const QList<BoxShadow> &shadows, qreal dpr, qreal scale);
// The image of a glow as paintGlow scales it up over `reach` around its centre, made here and now.
QImage glow(qreal diameter, const QColor &color, qreal blur, qreal spread, qreal *reach);
} // namespace detail

} // namespace shadows
