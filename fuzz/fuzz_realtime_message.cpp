// The realtime client's reading of one text frame.
#include "fuzz_support.h"

#include "common/json_readers.h"
#include "net/realtime_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const realtime::detail::IncomingMessage message =
        realtime::detail::readMessage(QString::fromUtf8(fuzz::bytes(data, size)));
    // No event carrying one of these three types may be marked for delivery, or the run aborts.
    if (message.deliver) {
        const QString type = json::readString(message.event.value(QStringLiteral("type")));
        FUZZ_CHECK(type != QLatin1String("ping") && type != QLatin1String("connected") &&
                   type != QLatin1String("auth.error"));
    } else {
        // With nothing to deliver, an id may be set only if the event holds something too.
        FUZZ_CHECK(!message.id || !message.event.isEmpty());
    }
    return 0;
}
