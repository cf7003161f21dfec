/*
 * Pins down how loosely typed JSON values become integers, texts, numbers and object lists, and
 * how amounts are then written for the screen. Most cases are data rows holding JSON source, which
 * wire() parses into a single value before a reader is called. Unusable input is expected to give
 * a fallback such as 0, an empty text or an empty list. The array splitter is checked against Qt's
 * own parser: wherever it splits a body, its elements must decode as they do in the whole
 * document.
 */
#include "common/json_readers.h"
#include "common/money.h"

#include <QJsonDocument>
#include <QTest>

// Values are written as JSON text so the cases show exactly what arrives on the wire.
static QJsonValue wire(const QByteArray &json) {
    // An empty source stands for a key that is absent, which is Undefined and not the same as a
    // JSON null.
    if (json.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // The brackets turn a bare value such as 42 or null into a document, since QJsonDocument is
    // built around a top-level array or object.
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

class TestJsonReaders : public QObject {
    Q_OBJECT
private slots:
    void readInt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("gate");  // the session gate's reader
        QTest::addColumn<qint64>("admin"); // the administration pages' reader
        QTest::newRow("integer") << QByteArray("42") << qint64(42) << qint64(42);
        QTest::newRow("negative") << QByteArray("-7") << qint64(-7) << qint64(-7);
        // Numbers sent as text are accepted, with surrounding blanks ignored, but the rest must be
        // a whole integer: "7x" and "12.5" below both give 0.
        QTest::newRow("text") << QByteArray("\"42\"") << qint64(42) << qint64(42);
        QTest::newRow("text with blanks") << QByteArray("\" 9 \"") << qint64(9) << qint64(9);
        // Qt's JSON reader keeps no trace of "3.0" versus "3": both arrive as the integer 3.
        QTest::newRow("real 3.0") << QByteArray("3.0") << qint64(3) << qint64(3);
        // The two readers differ only on fractions. The gate's reader turns them into 0, while the
        // administration reader cuts toward zero: 12.5 gives 12 and -3.9 gives -3, not -4.
        QTest::newRow("real 12.5") << QByteArray("12.5") << qint64(0) << qint64(12);
        QTest::newRow("real -3.9") << QByteArray("-3.9") << qint64(0) << qint64(-3);
        QTest::newRow("text real") << QByteArray("\"12.5\"") << qint64(0) << qint64(0);
        QTest::newRow("true") << QByteArray("true") << qint64(0) << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0) << qint64(0);
        QTest::newRow("absent") << QByteArray() << qint64(0) << qint64(0);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << qint64(0) << qint64(0);
        QTest::newRow("garbage text") << QByteArray("\"7x\"") << qint64(0) << qint64(0);
        // A value outside the 64-bit range becomes 0 instead of being clamped to the largest
        // integer.
        QTest::newRow("huge text") << QByteArray("\"99999999999999999999999\"") << qint64(0) << qint64(0);
        QTest::newRow("huge number") << QByteArray("1e300") << qint64(0) << qint64(0);
        // This is 2^53 + 1, which a double cannot hold; a reader going through double would return
        // 9007199254740992.
        QTest::newRow("64-bit id") << QByteArray("9007199254740993") << qint64(9007199254740993LL)
                                   << qint64(9007199254740993LL);
    }
    void readInt() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, gate);
        QFETCH(qint64, admin);
        QCOMPARE(json::readInt(wire(json)), gate);
        QCOMPARE(json::readIntTruncated(wire(json)), admin);
    }

    void readString_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QByteArray() << QString();
        QTest::newRow("text") << QByteArray("\"abc\"") << QStringLiteral("abc");
        // QString() and an empty text compare equal in QCOMPARE, so these rows do not tell a null
        // string from an empty one.
        QTest::newRow("empty") << QByteArray("\"\"") << QString();
        QTest::newRow("integer") << QByteArray("3") << QStringLiteral("3");
        QTest::newRow("real") << QByteArray("2.5") << QStringLiteral("2.5");
        QTest::newRow("bool") << QByteArray("false") << QStringLiteral("false");
        // A null is an absent value, never the four letters on a screen.
        QTest::newRow("null") << QByteArray("null") << QString();
        // readString leaves blanks as they are; treating them as absent is the job of textOr.
        QTest::newRow("blank text") << QByteArray("\"  \"") << QStringLiteral("  ");
    }
    void readString() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(json::readString(wire(json)), expected);
    }

    // Numbers as the servers send them: each one's text is the shortest that reads back the same.
    void numberText_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.3") << QByteArray("2.3") << QStringLiteral("2.3");
        QTest::newRow("0.1") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("0.2") << QByteArray("0.2") << QStringLiteral("0.2");
        QTest::newRow("0.15") << QByteArray("0.15") << QStringLiteral("0.15");
        // Small numbers switch to an exponent below 0.000001: that value is still written out,
        // while 1e-7 is not.
        QTest::newRow("1e-7") << QByteArray("1e-7") << QStringLiteral("1e-7");
        QTest::newRow("0.000001") << QByteArray("0.000001") << QStringLiteral("0.000001");
        QTest::newRow("12500") << QByteArray("12500") << QStringLiteral("12500");
        QTest::newRow("12500.0") << QByteArray("12500.0") << QStringLiteral("12500");
        QTest::newRow("rounding noise")
            << QByteArray("30240.000000000004") << QStringLiteral("30240.000000000004");
        QTest::newRow("sum of fractions")
            << QByteArray("0.30000000000000004") << QStringLiteral("0.30000000000000004");
        // The sign of a negative zero is dropped, and the numeric check still holds because 0 and
        // -0 compare equal.
        QTest::newRow("negative zero") << QByteArray("-0.0") << QStringLiteral("0");
        QTest::newRow("negative") << QByteArray("-2.3") << QStringLiteral("-2.3");
        // Large numbers switch to an exponent at 1e21, with a plus sign in the text; 1e20 in the
        // next row is still written with all its digits.
        QTest::newRow("huge") << QByteArray("1e21") << QStringLiteral("1e+21");
        QTest::newRow("big whole real") << QByteArray("1e20") << QStringLiteral("100000000000000000000");
    }
    void numberText() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonValue value = wire(json);
        // This text comparison is the exact one: QCOMPARE accepts a tiny relative difference
        // between doubles, so the last digit of 30240.000000000004 is pinned here.
        QCOMPARE(json::readString(value), expected);
        // The text reads back as the very number that arrived.
        QCOMPARE(expected.toDouble(), value.toDouble());
        // numberText is called directly only for values that are not integral; the others are
        // checked through readString alone.
        if (!json::isIntegral(value))
            QCOMPARE(json::numberText(value.toDouble()), expected);
    }

    // Where a screen says "when not empty", a blank text is as absent as a null.
    void textOr_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray("\"Hola\"") << QStringLiteral("Hola");
        // Blanks count only when deciding whether a text is absent; a text that is kept comes back
        // untrimmed.
        QTest::newRow("text kept as sent") << QByteArray("\" Hola \"") << QStringLiteral(" Hola ");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral("defecto");
        QTest::newRow("absent") << QByteArray() << QStringLiteral("defecto");
        QTest::newRow("empty") << QByteArray("\"\"") << QStringLiteral("defecto");
        // The doubled backslash leaves a JSON escape in the source, which the parser turns into a
        // real tab.
        QTest::newRow("blank") << QByteArray("\" \\t \"") << QStringLiteral("defecto");
        QTest::newRow("number") << QByteArray("2.3") << QStringLiteral("2.3");
    }
    void textOr() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(json::textOr(wire(json), QStringLiteral("defecto")), expected);
    }

    void toDouble_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QByteArray("1080") << 1080.0;
        QTest::newRow("real") << QByteArray("12500.5") << 12500.5;
        QTest::newRow("text") << QByteArray("\"12500.5\"") << 12500.5;
        QTest::newRow("text with blanks") << QByteArray("\" 7 \"") << 7.0;
        QTest::newRow("unparsable") << QByteArray("\"doce\"") << 0.0;
        QTest::newRow("null") << QByteArray("null") << 0.0;
        QTest::newRow("absent") << QByteArray() << 0.0;
        QTest::newRow("bool") << QByteArray("true") << 0.0;
        QTest::newRow("text inf") << QByteArray("\"inf\"") << 0.0;
    }
    void toDouble() {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        QCOMPARE(json::toDouble(wire(json)), expected);
    }

    void safeJsonMap() {
        QCOMPARE(json::safeJsonMap(QByteArray("{\"a\":1}")).value(QStringLiteral("a")).toInt(), 1);
        // Valid JSON that is not an object gives the same empty map as unreadable or empty input,
        // so callers cannot tell these apart.
        QVERIFY(json::safeJsonMap(QByteArray("[1,2]")).isEmpty());
        QVERIFY(json::safeJsonMap(QByteArray("not json")).isEmpty());
        QVERIFY(json::safeJsonMap(QByteArray()).isEmpty());
        QVERIFY(json::safeJsonMap(QByteArray("\"text\"")).isEmpty());
    }

    void mapList() {
        // Elements that are not objects are skipped without failing the list: two of the six
        // remain, and finding b at index 1 shows their order is kept.
        const auto list = json::mapList(wire("[{\"a\":1}, 2, \"x\", null, {\"b\":2}, [1]]"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).value(QStringLiteral("b")).toInt(), 2);
        QVERIFY(json::mapList(wire("{\"a\":1}")).isEmpty());
        QVERIFY(json::mapList(wire("")).isEmpty());
    }

    void arrayElements_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("elements"); // -1: not split, decoded whole instead
        QTest::newRow("empty") << QByteArray(" [ ]\n") << 0;
        QTest::newRow("objects") << QByteArray(R"([{"a":1},{"b":[1,{"c":2}]}])") << 2;
        // Brackets and commas inside texts must not split anything. The second object holds an
        // escaped quote, which does not end its text; the third ends in an escaped backslash, so
        // the quote after it does.
        QTest::newRow("separators in texts")
            << QByteArray(" [ {\"a\":\"],[{,}\"} ,\t{\"b\":\"\\\"],\"}, {\"c\":\"\\\\\"}] ") << 3;
        QTest::newRow("numbers kept as written") << QByteArray(R"([{"t":3.0},{"t":3},{"t":1e3}])") << 3;
        // Splitting does not require objects; it is objectOf that later gives no value for 1 and
        // 2.
        QTest::newRow("no object") << QByteArray("[1,2]") << 2;
        QTest::newRow("trailing comma") << QByteArray("[{},]") << -1;
        QTest::newRow("missing element") << QByteArray("[,{}]") << -1;
        QTest::newRow("unclosed") << QByteArray(R"([{"a":1})") << -1;
        QTest::newRow("unclosed text") << QByteArray("[{\"a\":\"]}") << -1;
        QTest::newRow("text after") << QByteArray("[{}] x") << -1;
        QTest::newRow("object") << QByteArray(R"({"a":[1]})") << -1;
        QTest::newRow("nothing") << QByteArray() << -1;
        // A leading byte order mark is not skipped, so the body is left to whole decoding.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{}]") << -1;
    }
    void arrayElements() {
        // Split or not, each element alone decodes as it does inside the whole array.
        QFETCH(QByteArray, body);
        QFETCH(int, elements);
        // The views do not own their bytes, so body must stay alive and unchanged while split is
        // used.
        const std::optional<QList<QByteArrayView>> split = json::arrayElements(body);
        QCOMPARE(split ? int(split->size()) : -1, elements);
        if (!split)
            return;
        QJsonParseError error{};
        const QJsonArray whole = QJsonDocument::fromJson(body, &error).array();
        // A body that was split must also be valid for Qt's parser, otherwise the element
        // comparison below would mean nothing.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(whole.size(), split->size());
        for (qsizetype i = 0; i < split->size(); ++i) {
            const std::optional<QJsonObject> alone = json::objectOf(split->at(i));
            // objectOf must give a value exactly for those elements that the whole array decodes
            // as objects.
            QCOMPARE(alone.has_value(), whole.at(i).isObject());
            if (alone) {
                QCOMPARE(*alone, whole.at(i).toObject());
                // Equal objects are also compared as displayed text, so a number such as 3.0 must
                // read the same whether its element was decoded alone or in the array.
                for (const QString &key : alone->keys())
                    QCOMPARE(json::readString(alone->value(key)),
                             json::readString(whole.at(i).toObject().value(key)));
            }
        }
    }

    void amounts_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("whole") << 1080.0 << QStringLiteral("$1080") << QStringLiteral("1.080");
        // pesos rounds halves away from zero, so 12500.5 gives 12501 and -2.5 gives -3. The
        // pattern does not round to whole pesos: it groups thousands with points and puts decimals
        // after a comma.
        QTest::newRow("half up") << 12500.5 << QStringLiteral("$12501") << QStringLiteral("12.500,5");
        QTest::newRow("below half") << 12500.49 << QStringLiteral("$12500") << QStringLiteral("12.500,49");
        QTest::newRow("negative half") << -2.5 << QStringLiteral("$-3") << QStringLiteral("-2,5");
        // An amount that rounds to zero loses its minus sign in pesos, while the pattern keeps it
        // because its decimals are still shown.
        QTest::newRow("small negative") << -0.4 << QStringLiteral("$0") << QStringLiteral("-0,4");
        QTest::newRow("zero") << 0.0 << QStringLiteral("$0") << QStringLiteral("0");
        QTest::newRow("millions") << 1234567.0 << QStringLiteral("$1234567") << QStringLiteral("1.234.567");
        // The pattern keeps at most three decimals and rounds the last one: 0.1239 becomes 0,124.
        QTest::newRow("three decimals") << 0.1239 << QStringLiteral("$0") << QStringLiteral("0,124");
    }
    void amounts() {
        QFETCH(double, amount);
        QFETCH(QString, pesos);
        QFETCH(QString, pattern);
        QCOMPARE(money::pesos(amount), pesos);
        QCOMPARE(money::decimalPatternCO(amount), pattern);
    }
};

QTEST_GUILESS_MAIN(TestJsonReaders)
#include "test_json_readers.moc"
