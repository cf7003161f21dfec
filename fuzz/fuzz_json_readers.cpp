// The lenient readers over every value of any JSON document.
#include "fuzz_support.h"

#include "common/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
void readAll(const QJsonValue &value) {
    (void)json::readInt(value);
    (void)json::readIntTruncated(value);
    const QString text = json::readString(value);
    (void)json::textOr(value, QStringLiteral("x"));
    // A real's text reads back as the very number that came.
    if (value.isDouble() && !json::isIntegral(value) && std::isfinite(value.toDouble()))
        FUZZ_CHECK(text.toDouble() == value.toDouble());
    FUZZ_CHECK(!value.isNull() || text.isEmpty());
    (void)json::toDouble(value);
    (void)json::isIntegral(value);
    const QList<QJsonObject> objects = json::mapList(value);
    FUZZ_CHECK(value.isArray() || objects.isEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray raw = fuzz::bytes(data, size);
    (void)json::safeJsonMap(raw);
    // The input as one element of a list, so bare numbers and texts reach the readers too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
    const QJsonArray list = doc.array();
    for (const QJsonValue &value : list) {
        readAll(value);
        if (value.isArray())
            for (const QJsonValue &inner : value.toArray())
                readAll(inner);
        if (value.isObject())
            for (const QJsonValue &inner : value.toObject())
                readAll(inner);
    }
    return 0;
}
