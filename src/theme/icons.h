#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Material Icons, bundled as a resource and drawn as glyphs by their ligature name ("print",
// "table_restaurant", "wifi"...). Every screen takes its icons from here.
namespace icons {

// The icon font at `pixelSize` (loaded from the resource on first use).
QFont font(int pixelSize);
// Draws the glyph `name` centred in `rect`.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
// The glyph as a pixmap (cached per name, colour, size and device pixel ratio).
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr = 1.0);
// The glyph as an icon for buttons, menus and list items.
QIcon icon(const QString &name, const QColor &color, int size = 24);

} // namespace icons
