#include "app/start/login_logo.h"

#include "common/thread_pool.h"

#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace {

// Through Qt's own PNG decoder only: format detection would load every image-format plugin.
void onlyPng(QImageReader &reader) {
    reader.setAutoDetectImageFormat(false);
}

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
        m_wanted = 0;
    }
    const int height =
        m_source.isEmpty() || width <= 0 ? 0 : qRound(qreal(width) * m_source.height() / m_source.width());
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
    if (m_pixmap.width() != pixels && m_wanted != pixels) {
        m_wanted = pixels;
        decode(pixels, dpr);
    }
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    if (m_pixmap.width() == pixels) {
        const QSizeF shown = m_pixmap.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_pixmap);
    } else {
        // Until the decode at the new size arrives, the previous one is drawn scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(rect()), m_pixmap, QRectF(m_pixmap.rect()));
    }
}

QCoro::Task<> LoginLogo::decode(int pixels, qreal dpr) {
    QPointer self(this);
    const QString path = m_path;
    auto work = [path, pixels] {
        QImageReader reader(path, QByteArrayLiteral("png"));
        onlyPng(reader);
        QImage image = reader.read();
        if (!image.isNull()) {
            // Converted in place to the form the scaler works in, so the decode is the only
            // full-size copy.
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
            if (image.width() != pixels)
                image = image.scaledToWidth(pixels, Qt::SmoothTransformation);
        }
        return image;
    };
    QImage image = co_await background::run(std::move(work));
    if (!self || path != m_path || pixels != m_wanted)
        co_return; // another image or size was asked for meanwhile
    m_pixmap = QPixmap::fromImage(std::move(image));
    m_pixmap.setDevicePixelRatio(dpr);
    update();
}
