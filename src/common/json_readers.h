#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Lenient readers for decoded server replies: ids, counts and amounts may arrive as numbers or as
// decimal texts, and whatever cannot be read falls back to a default instead of failing.
namespace json {

// Integers come back unchanged; anything else is read through its text form, so the real number
// 12.5 reads 0, the text "42" reads 42, true, null and absent read 0. Qt's JSON reader turns a
// whole real such as 3.0 into the integer 3 before we see it, so that one reads 3.
qint64 readInt(const QJsonValue &value);

// Absent and null give the empty text: a null never shows as "null". Anything else gives its text
// form (3 -> "3", 2.3 -> "2.3", true -> "true"); a number as numberText writes it.
QString readString(const QJsonValue &value);

// The text of a field that counts only when it holds more than blanks; null, absent and blank give
// `fallback`. The text is returned as received (not trimmed).
QString textOr(const QJsonValue &value, const QString &fallback = {});

// The shortest text that reads back as the same double, the way a person writes it: 2.3 -> "2.3"
// (not "2.2999999999999998"), 0.15 -> "0.15", 12500 -> "12500". The exponent form is used only
// outside 1e-6 <= |d| < 1e21 ("1e-7", "1e+21"), like a JSON writer does; -0 gives "0" and a
// non-finite value the empty text.
QString numberText(double d);

// The administration pages' reader: like readInt, but any number is truncated (3.0 and 3.9 read 3).
qint64 readIntTruncated(const QJsonValue &value);

// A number as it is; otherwise its text parsed as a real; null, absent or unparsable give 0.
double toDouble(const QJsonValue &value);

// The object when `text` decodes to a JSON object, else an empty object.
QJsonObject safeJsonMap(const QByteArray &text);
inline QJsonObject safeJsonMap(const QString &text) {
    return safeJsonMap(text.toUtf8());
}

// The elements of a JSON list that are objects (others dropped); anything else gives an empty list.
QList<QJsonObject> mapList(const QJsonValue &value);

// The texts of the elements of the JSON array `body`, found without decoding them, so that a long
// array can be decoded one element at a time (its whole tree is several times its text). Nothing
// when `body` is not one plain array of plain elements as far as a quick look can tell: decode it
// whole then, which also tells why it is no array. Each element's text, decoded on its own, gives
// the same value as inside the array; the views point into `body`.
std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView body);

// Decodes one element text of arrayElements(); nothing unless it is a JSON object.
std::optional<QJsonObject> objectOf(QByteArrayView element);

// True when the JSON number was written without fraction or exponent (an integer on the wire).
bool isIntegral(const QJsonValue &value);

} // namespace json
