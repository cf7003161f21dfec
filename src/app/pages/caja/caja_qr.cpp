/*
 * Provides the picture of a payment code. cargar() tries the one remembered picture, then the
 * image service, and at last has dibujar() draw the code with libqrencode. dibujar() needs no
 * network and can be called alone for another size.
 */
#include "app/pages/caja/caja_qr.h"

#include "net/api.h"
#include "net/secure_http.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <qrencode.h>

#include <memory>

namespace caja_qr {

namespace {

struct Cache {
    QString payload;
    QImage image;
};

Cache &cache() {
    static Cache c;
    return c;
}

} // namespace

QImage dibujar(const QString &payload, int lado) {
    if (payload.isEmpty() || lado <= 0)
        return {};
    const QByteArray data = payload.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    constexpr int kMargen = 4; // quiet zone, in modules
    const int modulos = code->width + 2 * kMargen;
    const int escala = qMax(1, lado / modulos);
    // Example: 25 modules make 33 with the margins, so 260 pixels allow 7 per module, 231 in all.
    // The first module then starts at 14 + 28 = 42.
    const int offset = (lado - modulos * escala) / 2 + kMargen * escala;
    QImage image(lado, lado, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.drawRect(offset + x * escala, offset + y * escala, escala, escala);
    return image;
}

QCoro::Task<Codigo> cargar(QString payload, std::chrono::milliseconds limite) {
    if (payload.isEmpty())
        co_return Codigo{};
    if (cache().payload == payload && !cache().image.isNull())
        co_return Codigo{cache().image, false};
    // An outside service: it gets the plain request, never the session's token.
    QNetworkRequest request(api::qrImage(payload));
    request.setTransferTimeout(int(limite.count()));
    QPointer<QNetworkReply> reply = secure_http::network().get(request);
    // The transfer timeout starts afresh whenever bytes arrive, so a trickling reply could outlast
    // it. This timer limits the whole request.
    QTimer::singleShot(limite, reply, [reply] {
        if (reply)
            reply->abort();
    });
    if (reply && !reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    QImage image;
    if (reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status == 200)
            image.loadFromData(reply->readAll());
        reply->deleteLater();
    }
    if (!image.isNull()) {
        // Drawn codes aren't remembered, so the next call asks the service again.
        cache() = {payload, image};
        co_return Codigo{image, false};
    }
    co_return Codigo{dibujar(payload), true};
}

} // namespace caja_qr
