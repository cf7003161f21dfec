#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <chrono>

// The payment code shown on the bill preview and the ticket view: the QR-image service's picture
// of the payload when it answers in time, otherwise the same payload drawn here, so a till without
// internet still shows a code the customer can pay with.
namespace caja_qr {

struct Codigo {
    QImage image;       // null when there is nothing to show (empty payload)
    bool local = false; // drawn here instead of fetched
};

// The side of the image, as asked of the service.
inline constexpr int kLado = 260;

// `payload` as a QR symbol (error correction M, 4-module quiet zone), black on white, scaled by
// whole modules and centred on a white square of `lado` pixels. Null for an empty or unencodable
// payload.
QImage dibujar(const QString &payload, int lado = kLado);

// GET the service's image of `payload`; when it fails, is not an image or takes longer than
// `limite`, the locally drawn one. The last fetched image is kept for the next call with the same
// payload.
QCoro::Task<Codigo> cargar(QString payload, std::chrono::milliseconds limite = std::chrono::seconds(3));

} // namespace caja_qr
