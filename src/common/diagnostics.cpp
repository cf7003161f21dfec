/*
 * Silences Qt's message output unless the environment asks for it, while a fatal message still
 * ends the process.
 */
#include "common/diagnostics.h"

#include <QString>
#include <QtGlobal>

namespace diagnostics {

bool enabled() {
    return qEnvironmentVariable("ORVANE_DEBUG") == QLatin1String("1");
}

static void discard(QtMsgType type, const QMessageLogContext &, const QString &) {
    if (type == QtFatalMsg)
        abort();
}

void install() {
    if (!enabled())
        qInstallMessageHandler(discard);
}

} // namespace diagnostics
