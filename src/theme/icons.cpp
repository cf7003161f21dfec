/*
 * Turns ligature names into text drawn with an icon font. family() registers that font once, and
 * font() sizes it for paint(). pixmap() runs paint() on a transparent image and keeps the result
 * in QPixmapCache, where icon() gets its two densities from.
 */
#include "theme/icons.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

namespace icons {

static QString family() {
    static const QString f = [] {
        // Read in place from the executable's resources (stored uncompressed): a copy of the
        // whole file was half the cost of registering it, at the first frame.
        const QResource resource(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        // fromRawData() makes no copy, which works because resource data compiled into the program
        // stays in memory; compressed bytes can't be read as a font directly, so they go through
        // the file loader.
        const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                           ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                 reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())))
                           : QFontDatabase::addApplicationFont(resource.fileName());
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return f;
}

QFont font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color) {
    painter.save();
    painter.setFont(font(int(qMin(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr) {
    // HexArgb keeps the alpha in the key, so two opacities of one colour don't share an entry.
    const QString key =
        QStringLiteral("icon:%1:%2:%3:%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // Size 24 at dpr 2 allocates 48 by 48 device pixels, while the painting below still works in
    // 24 by 24 logical ones.
    pm = QPixmap(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon icon(const QString &name, const QColor &color, int size) {
    QIcon i;
    i.addPixmap(pixmap(name, color, size, 1.0));
    i.addPixmap(pixmap(name, color, size, 2.0));
    return i;
}

} // namespace icons
