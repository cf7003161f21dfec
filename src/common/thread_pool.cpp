#include "common/thread_pool.h"

#include <QCoreApplication>
#include <QPointer>

namespace background {

QThreadPool *pool() {
    // Qt's raster engine splits large fills over the global pool and waits for them in the frame;
    // a decode of a day of sales there would hold that frame behind it. Ours is a pool of its own.
    static QPointer<QThreadPool> p;
    if (!p) {
        p = new QThreadPool(QCoreApplication::instance());
        p->setObjectName(QStringLiteral("background"));
        // Its jobs report to objects of the interface thread: they end before the application's
        // objects go, as the global pool's do.
        qAddPostRoutine([] {
            if (p)
                p->waitForDone();
        });
    }
    return p;
}

} // namespace background
