/*
 * Reads values out of decoded JSON without failing, and splits a raw JSON array into element
 * texts. The scalar readers share one route: isIntegral() separates exact integers from reals, and
 * what is neither handled directly nor empty goes through readString() and is parsed as text. For
 * long arrays, arrayElements() finds the pieces first and objectOf() then decodes them one at a
 * time, while the bytes they point into are still alive.
 */
#include "common/json_readers.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>
#include <algorithm>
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

// Writes *out only on success. The whole trimmed text must be a decimal integer within 64 bits, so
// "12.5", "7a" and an overflowing number all fail.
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

QString numberText(double d) {
    if (!std::isfinite(d))
        return {};
    if (d == 0)
        return QStringLiteral("0"); // -0 too: a quantity of "-0" reads as a fault to a person
    const double magnitude = std::fabs(d);
    // Within this range the plain form is used, so 1e20 is written out with all its zeros.
    if (magnitude >= 1e-6 && magnitude < 1e21)
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    // "1e-07" -> "1e-7": the exponent without padding, as JSON writers put it.
    QString text = QString::number(d, 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    const QChar sign = text.at(e + 1);
    QString digits = text.mid(e + 2);
    // For 1e-7 the text is "1e-07": the sign is "-", the digits "07" become "7", and the result is
    // "1e-7". The size test keeps one digit in any case.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return text.left(e + 1) + sign + digits;
}

QString textOr(const QJsonValue &value, const QString &fallback) {
    const QString text = readString(value);
    return text.trimmed().isEmpty() ? fallback : text;
}

QString readString(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Integers bypass the double because a double is exact only up to 2^53: the id
        // 9007199254740993 keeps its last digit this way.
        return isIntegral(value) ? QString::number(value.toInteger()) : numberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

qint64 readIntTruncated(const QJsonValue &value) {
    if (isIntegral(value))
        return value.toInteger();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^63 (about 9.22e18); converting a double beyond the qint64
        // range is undefined in C++. Truncation goes toward zero, so -3.9 gives -3. A text such as
        // "3.9" does not come this way and gives 0 below.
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

// A parse failure, a top-level array and a real "{}" all look the same to the caller.
QJsonObject safeJsonMap(const QByteArray &text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// One pass over the bytes tracks the nesting depth and whether it is inside a string; only a comma
// or "]" at depth 0 outside a string ends an element. In [1,{"a":[2,3]}] the comma between 2 and 3
// is met at depth 2, so the result is two views: 1 and {"a":[2,3]}. Blanks around an element stay
// in its view.
std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView body) {
    // The separators the JSON reader skips; anything else out of place sends the caller to it.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // Deeper than this the reader's nesting limit could tell an element alone from one in the array.
    constexpr int kMaxDepth = 64;
    const char *p = body.data();
    const char *const end = p + body.size();
    while (p < end && blank(*p))
        ++p;
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    QList<QByteArrayView> out;
    const char *start = p;
    while (p < end && blank(*p))
        ++p;
    // An array holding nothing but blanks skips the loop and gives an empty list, which is
    // distinct from no result.
    bool closed = p < end && *p == ']';
    if (closed)
        ++p;
    int depth = 0;
    bool inString = false;
    while (!closed && p < end) {
        const char c = *p++;
        if (inString) {
            // The character after a backslash is passed over unread, so an escaped quote does not
            // end the string.
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth)
                return std::nullopt;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            // p already stands past the separator, so p - 1 leaves it out. An empty or blank
            // piece, as in [1,] or [,1], gives up on the whole array.
            const QByteArrayView element(start, p - 1);
            if (std::all_of(element.begin(), element.end(), blank))
                return std::nullopt;
            out.append(element);
            start = p;
            closed = c == ']';
        }
    }
    if (!closed || inString)
        return std::nullopt;
    while (p < end && blank(*p))
        ++p;
    // Text after the closing bracket, as in "[1] 2", also means no result.
    if (p != end)
        return std::nullopt;
    return out;
}

std::optional<QJsonObject> objectOf(QByteArrayView element) {
    QJsonParseError error{};
    // fromRawData() wraps the bytes without copying them, so the body behind the view must outlive
    // this call.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(element.data(), element.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QList<QJsonObject> mapList(const QJsonValue &value) {
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    const QJsonArray arr = value.toArray();
    out.reserve(arr.size());
    // Positions can shift: in [1,{"a":2}] the object is element 1 but comes out at index 0.
    for (const QJsonValue item : arr)
        if (item.isObject())
            out << item.toObject();
    return out;
}

} // namespace json
