#include "app/start/login_logo.h"

#include <QImageReader>
#include <QPainter>

namespace {

// Through Qt's own PNG decoder only: format detection would load every image-format plugin.
void onlyPng(QImageReader &reader) { reader.setAutoDetectImageFormat(false); }

} // namespace

LoginLogo::LoginLogo(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void LoginLogo::setLogo(const QString &path, int width) {
    const bool otherImage = path != m_path;
    if (otherImage) {
        m_path = path;
        QImageReader reader(path, QByteArrayLiteral("png"));
        onlyPng(reader);
        m_source = reader.size(); // the header only
        m_pixmap = QPixmap();
    }
    const int height = m_source.isEmpty() || width <= 0 ? 0 : qRound(qreal(width) * m_source.height() / m_source.width());
    // A new size repaints by itself; the same size only when the image changed.
    setFixedSize(qMax(0, width), height);
    if (otherImage)
        update();
}

void LoginLogo::paintEvent(QPaintEvent *) {
    if (width() <= 0 || height() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    const int pixels = qRound(width() * dpr);
    if (m_pixmap.isNull() || m_pixmap.width() != pixels) {
        QImageReader reader(m_path, QByteArrayLiteral("png"));
        onlyPng(reader);
        QImage image = reader.read();
        if (!image.isNull()) {
            // Converted in place to the form the scaler works in, so the decode is the only
            // full-size copy; the pixmap takes the scaled image over.
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
            if (image.width() != pixels)
                image = image.scaledToWidth(pixels, Qt::SmoothTransformation);
        }
        m_pixmap = QPixmap::fromImage(std::move(image));
        m_pixmap.setDevicePixelRatio(dpr);
    }
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    const QSizeF shown = m_pixmap.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_pixmap);
}
