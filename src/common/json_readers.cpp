#include "common/json_readers.h"

#include <QJsonDocument>
#include <QVariant>
#include <cmath>

namespace json {

bool isIntegral(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    // The parser keeps integers that fit in 64 bits as integers; everything else is a double.
    const QVariant v = value.toVariant();
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
           v.typeId() == QMetaType::ULongLong;
}

static bool parseInteger(const QString &text, qint64 *out) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    if (ok)
        *out = n;
    return ok;
}

qint64 readInt(const QJsonValue &value) {
    if (isIntegral(value))
        return value.toInteger();
    qint64 n = 0;
    return parseInteger(readString(value), &n) ? n : 0;
}

static QString realText(double d) {
    // The text form of a real number always shows it is one (3.0, 12.5, 1e+21).
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21)
        return QString::number(d, 'f', 1);
    return QString::number(d, 'g', 17);
}

QString readString(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return isIntegral(value) ? QString::number(value.toInteger()) : realText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

qint64 readIntAdmin(const QJsonValue &value) {
    if (isIntegral(value))
        return value.toInteger();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        return static_cast<qint64>(std::trunc(d));
    }
    qint64 n = 0;
    return parseInteger(readString(value), &n) ? n : 0;
}

double toDouble(const QJsonValue &value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isUndefined() || value.isNull())
        return 0;
    bool ok = false;
    const double d = readString(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QJsonObject safeJsonMap(const QByteArray &text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

QList<QJsonObject> mapList(const QJsonValue &value) {
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    const QJsonArray arr = value.toArray();
    out.reserve(arr.size());
    for (const QJsonValue &item : arr)
        if (item.isObject())
            out << item.toObject();
    return out;
}

} // namespace json
