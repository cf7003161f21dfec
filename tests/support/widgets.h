#pragma once

// Finding widgets by objectName and keeping renders: what view tests share.
#include "theme/app_theme.h"
#include "theme/shadows.h"

#include <QDir>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

namespace support {

// The child of `root` named `name` (of type T), or null; a miss is reported in the test log.
template <typename T = QWidget> T *named(const QObject *root, const QString &name) {
    T *w = root->findChild<T *>(name);
    if (!w)
        qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return w;
}

// Whether the child named `name` exists and is shown.
inline bool shown(const QObject *root, const QString &name) {
    const QWidget *w = root->findChild<QWidget *>(name);
    return w && w->isVisible();
}

// `widget` as drawn once the shadows and panel bodies it asked for on pool threads are back; kept
// as ORVANE_RENDER_DIR/<file>.png when that variable is set, so a person can look at every screen
// the suite draws.
inline QImage render(QWidget *widget, const QString &file) {
    widget->grab();
    if (!QTest::qWaitFor([] { return shadows::blursElsewhere() == 0 && decorationBodiesElsewhere() == 0; },
                         5000))
        qWarning("render %s: pool-thread painting still under way", qPrintable(file));
    const QImage image = widget->grab().toImage();
    if (const QString dir = qEnvironmentVariable("ORVANE_RENDER_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + file + QStringLiteral(".png"));
    }
    return image;
}

} // namespace support
