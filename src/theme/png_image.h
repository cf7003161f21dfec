#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// The images the client ships are PNGs, read through Qt's own PNG decoder: detecting the format
// would load every image-format plugin (and the libraries behind them) the first time.
namespace png_image {

// The part `clip` of the image at `path` (all of it when `clip` is null), scaled smoothly to fit
// `size` keeping its proportions (as it is when `size` is empty); null when it cannot be read.
// Touches nothing shared: safe on a pool thread.
QImage read(const QString &path, const QRect &clip = {}, const QSize &size = {});

} // namespace png_image
