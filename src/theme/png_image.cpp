/*
 * Decodes, crops, then scales, so clip counts pixels of the stored image and size applies to the
 * cropped part.
 */
#include "theme/png_image.h"

#include <QImageReader>

namespace png_image {

QImage read(const QString &path, const QRect &clip, const QSize &size) {
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (!clip.isNull())
        image = image.copy(clip);
    // A 200 by 100 image fitted to 50 by 50 becomes 50 by 25.
    if (!size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace png_image
