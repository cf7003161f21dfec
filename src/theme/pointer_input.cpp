#include "theme/pointer_input.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>

namespace {

bool g_touch = false;

// Sees every input event before any widget, so the device of a synthesised mouse event is known
// by the time Qt dispatches the enter and hover events it causes.
class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
            g_touch = true;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            g_touch = !pointer::isRealMouse(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace pointer {

bool isRealMouse(const QMouseEvent *event) {
    if (event->source() != Qt::MouseEventNotSynthesized)
        return false;
    const QPointingDevice *device = event->pointingDevice();
    return !device || device->type() == QInputDevice::DeviceType::Mouse ||
           device->type() == QInputDevice::DeviceType::TouchPad;
}

bool touchActive() {
    watch();
    return g_touch;
}

void watch() {
    static QPointer<InputWatcher> watcher;
    if (watcher)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    watcher = new InputWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace pointer
