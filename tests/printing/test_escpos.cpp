/*
 * Checks the byte streams that the ESC/POS builder makes from JSON payloads, by comparing them
 * with sequences spelled out here, with stored golden files, or with fragments that must or must
 * not occur. Most table-driven tests send a payload through `parse` and `build`, where variant "M"
 * selects `crearEscPos` and "C" selects `crearEscPosDesdePayload` with its company, mail and web
 * fallbacks. The remaining tests call the smaller functions directly: brand splitting, text
 * cleaning, QR encoding and the two fixed test documents. The printer code table is process-wide
 * state held by `InstallationSettings`; `codePage` sets it and `cleanup` clears it, because the
 * other expectations assume plain ASCII output.
 */
#include "common/installation_settings.h"
#include "escpos_check.h"
#include "printing/escpos.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#if __has_include(<iconv.h>)
#include <iconv.h>
// Gates both `decodeWith` and the read-back half of `codePage`; without the header that test ends
// in a skip for the rows that name a table.
#define HAVE_ICONV 1
#endif

namespace {

// Commands written out from the printer's reference, independently of the builder's constants.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}
const QByteArray INIT = hex("1b40");
const QByteArray CENTRE = hex("1b6101");
const QByteArray LEFT = hex("1b6100");
const QByteArray BOLD_ON = hex("1b4501");
const QByteArray BOLD_OFF = hex("1b4500");
// In the last byte of these three, the high four bits set the width and the low four the height:
// 11 doubles both, 01 doubles the height only and 00 returns to single size.
const QByteArray LARGE = hex("1d2111");
const QByteArray TALL = hex("1d2101");
const QByteArray NORMAL = hex("1d2100");
const QByteArray CUT = hex("1d5600");
// Just the three-byte prefix that the QR commands here share, so listing it as absent rules out
// the setup and print commands as well as the stored data. Expectations append the length and
// function bytes themselves.
const QByteArray QR_STORE = hex("1d286b");
// Three commands back to back, each with the shared prefix and a two-byte length, low byte first:
// 4, 3 and 3 bytes follow the respective lengths.
const QByteArray QR_HEAD = hex("1d286b0400314132001d286b03003143041d286b0300314531");
const QByteArray QR_PRINT = hex("1d286b0300315130");
// The 42 dashes set the width that the kitchen column header of the "C" variant also fills.
const QByteArray RULE = QByteArray(42, '-') + '\n';

// An empty argument still yields the line feed, so `line("")` stands for one blank line.
QByteArray line(const QByteArray &latin1) {
    return latin1 + '\n';
}

// Fallbacks handed to the "C" variant. They differ from the brand name that the builder supplies
// itself and from the payload values in the tables, so the output shows which source was used.
const QString kCompany = QStringLiteral("Mi Restaurante");
const QString kEmail = QStringLiteral("caja@mi.example");
const QString kWeb = QStringLiteral("www.mi.example");

// Turns fixture text into an object. Malformed JSON stops the whole run through `qFatal`, since no
// expectation would mean anything after it; valid JSON whose root is not an object comes back as
// an empty object.
QJsonObject parse(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

#ifdef HAVE_ICONV
// Reads printer bytes back with the C library's own tables, independently of the builder's.
QString decodeWith(const char *table, QByteArray bytes) {
    iconv_t cd = iconv_open("UTF-8", table);
    // `iconv_open` reports failure as -1 cast to its handle type, not as null. The returned marker
    // then fails the caller's comparison and names the table that was not available.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QStringLiteral("<no iconv table %1>").arg(QLatin1String(table));
    // One byte of a single-byte table becomes at most three bytes of UTF-8, so four per input byte
    // means `iconv` cannot run out of room.
    QByteArray out(bytes.size() * 4, '\0');
    char *in = bytes.data();
    char *to = out.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    size_t outLeft = static_cast<size_t>(out.size());
    // `iconv` moves both pointers forward and counts both sizes down, so afterwards `outLeft` is
    // the unused tail of `out`, which the truncation below cuts off.
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return QStringLiteral("<undecodable>");
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf8(out);
}
#endif

// The text of the line that follows `before` in `stream`.
QByteArray lineAfter(const QByteArray &stream, const QByteArray &before) {
    // Only the first occurrence counts, so `before` has to be something that first appears
    // directly ahead of the wanted text. The result excludes the line feed.
    const qsizetype from = stream.indexOf(before);
    if (from < 0)
        return "<missing>";
    const qsizetype start = from + before.size();
    return stream.mid(start, stream.indexOf('\n', start) - start);
}

// "M" is matched exactly and any other value takes the second function, so a mistyped variant in a
// table row would run as "C".
escpos::EscPosResult build(const QString &variant, const QJsonObject &payload) {
    return variant == QLatin1String("M") ? escpos::crearEscPos(payload)
                                         : escpos::crearEscPosDesdePayload(payload, kCompany, kEmail, kWeb);
}

} // namespace

// Qt Test runs the private slots as tests, pairing each with the `_data` slot of the same name and
// calling it once per row. `cleanup` is a reserved name: it runs after each test function or row,
// also after a failed one.
class TestEscPos : public QObject {
    Q_OBJECT
private slots:
    void minimalComandaMonitor();
    void minimalComandaCaja();
    void minimalBillMonitorWithQr();
    void golden_data();
    void golden();
    void edgeCases_data();
    void edgeCases();
    void buildErrors_data();
    void buildErrors();
    void brandLines_data();
    void brandLines();
    void safeText_data();
    void safeText();
    void controlCharactersInFields_data();
    void controlCharactersInFields();
    void qrStoreLength_data();
    void qrStoreLength();
    void systemTestTicket();
    void printerTestPage();
    void codePage_data();
    void codePage();
    void cleanup();

private:
    // Supplies the directory in which `codePage` writes its installation file.
    TestEnv env;
};

// The smallest kitchen ticket for "M". With no company in the payload the built-in two-line brand
// is printed, the item name is upper-cased, and neither a date nor a column header appears.
void TestEscPos::minimalComandaMonitor() {
    const auto r = escpos::crearEscPos(
        parse(R"({"tipo":"comanda","mesa":"3","items":[{"nombre":"Arepa","cantidad":1}]})"));
    QVERIFY(r.ok());
    // Comparing the complete stream also fixes the order of the mode switches, so swapping two
    // commands that look the same on paper still fails here.
    const QByteArray expected = INIT + CENTRE + BOLD_ON + LARGE + line("DORVA LUNETA") + line("SAMPIR") +
                                NORMAL + line("COMANDA") + BOLD_OFF + RULE + LEFT + BOLD_ON +
                                line("Mesa: 3") + BOLD_OFF + RULE + BOLD_ON + LARGE + line("x1") + TALL +
                                line("AREPA") + NORMAL + BOLD_OFF + line("") + CENTRE + RULE +
                                line("FIN COMANDA") + QByteArray(4, '\n') + CUT;
    ESCPOS_COMPARE(r.bytes, expected);
}

// The same payload as the "M" kitchen ticket, to show where "C" differs: the company comes from
// the argument, "Fecha: " is printed even without a date, a column header precedes the items, an
// extra rule follows them, and nine line feeds instead of four precede the cut.
void TestEscPos::minimalComandaCaja() {
    const auto r = escpos::crearEscPosDesdePayload(
        parse(R"({"tipo":"comanda","mesa":"3","items":[{"nombre":"Arepa","cantidad":1}]})"), kCompany, kEmail,
        kWeb);
    QVERIFY(r.ok());
    // The header fills the rule's width exactly: 4 letters, 34 spaces and 4 letters make 42
    // columns.
    const QByteArray expected = INIT + CENTRE + BOLD_ON + LARGE + line("Mi Restaurante") + NORMAL +
                                line("COMANDA") + NORMAL + BOLD_OFF + RULE + LEFT + BOLD_ON +
                                line("Mesa: 3") + line("Fecha: ") + BOLD_OFF + RULE + BOLD_ON +
                                line("ITEM" + QByteArray(34, ' ') + "CANT") + BOLD_OFF + BOLD_ON + LARGE +
                                line("x1") + TALL + line("AREPA") + NORMAL + BOLD_OFF + line("") + RULE +
                                CENTRE + RULE + line("FIN COMANDA") + QByteArray(9, '\n') + CUT;
    ESCPOS_COMPARE(r.bytes, expected);
}

// A bill rather than a kitchen ticket because `tipo` is absent; the item has no `cantidad` either
// and prints as x1.
void TestEscPos::minimalBillMonitorWithQr() {
    const auto r = escpos::crearEscPos(parse(
        R"({"mesa":"1","items":[{"nombre":"Te","total":2000}],"subtotal":2000,"servicio":160,"total":2160,"qr":{"data":"AB"}})"));
    QVERIFY(r.ok());
    // The QR length field counts the data plus three function bytes, low byte first: "AB" gives 2
    // + 3 = 5, written 05 00. The labels are padded to 16 columns so both amounts start in the
    // same place: 9 + 7 for the subtotal and 14 + 2 for the service. Centring is sent twice around
    // the code, once by the QR block and once by the footer.
    const QByteArray expected =
        INIT + CENTRE + BOLD_ON + LARGE + line("DORVA LUNETA") + line("SAMPIR") + NORMAL + BOLD_OFF + RULE +
        LEFT + BOLD_ON + line("Mesa: 1") + BOLD_OFF + RULE + BOLD_ON + TALL + line("TE") + NORMAL + BOLD_OFF +
        line("Cantidad: x1") + line("Total: $2000") + line("") + RULE + line("Subtotal:       $2000") +
        line("Servicio (8%):  $160") + CENTRE + BOLD_ON + LARGE + line("TOTAL") + line("$2160") + NORMAL +
        BOLD_OFF + RULE + line("Escanea para pagar") + CENTRE + QR_HEAD + QR_STORE + hex("0500315030") +
        "AB" + QR_PRINT + CENTRE + RULE + line("GRACIAS POR SU VISITA") + QByteArray(4, '\n') + CUT;
    ESCPOS_COMPARE(r.bytes, expected);
}

// Whole documents from realistic payloads, reviewed as dumps (golden/*.txt) and compared byte for
// byte (golden/*.bin). ORVANE_UPDATE_GOLDEN=1 rewrites both after a deliberate layout change.
void TestEscPos::golden_data() {
    // Two fixtures go through both variants. `name` is the stem shared by the `.bin` and `.txt`
    // files, so it must be unique per row or one document would overwrite another when rewriting.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("name");
    QTest::newRow("bill monitor") << "bill.json"
                                  << "M"
                                  << "bill_monitor";
    QTest::newRow("bill caja") << "bill.json"
                               << "C"
                               << "bill_caja";
    QTest::newRow("comanda monitor") << "comanda.json"
                                     << "M"
                                     << "comanda_monitor";
    QTest::newRow("comanda caja") << "comanda.json"
                                  << "C"
                                  << "comanda_caja";
}

void TestEscPos::golden() {
    QFETCH(QString, fixture);
    QFETCH(QString, variant);
    QFETCH(QString, name);
    const QByteArray json = escpos_check::readFile(qEnvironmentVariable("ORVANE_SOURCE_DIR") +
                                                   QStringLiteral("/tests/printing/fixtures/") + fixture);
    // Checked before `parse`, because empty input is a JSON error there and would abort the whole
    // run instead of failing one row.
    QVERIFY2(!json.isEmpty(), "fixture not found (ORVANE_SOURCE_DIR)");
    const auto r = build(variant, parse(json));
    QVERIFY(r.ok());
    const QString bin = escpos_check::golden(name + QStringLiteral(".bin"));
    // Only the exact value 1 rewrites, and only once the build has succeeded. The branch ends in a
    // skip, so a rewriting run does not count as a passed comparison. The text dump is there to be
    // read; the comparison below uses the binary file alone.
    if (qEnvironmentVariableIntValue("ORVANE_UPDATE_GOLDEN") == 1) {
        QFile out(bin);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(r.bytes);
        QFile dump(escpos_check::golden(name + QStringLiteral(".txt")));
        QVERIFY(dump.open(QIODevice::WriteOnly));
        dump.write(escpos_dump::describe(r.bytes).toUtf8());
        QSKIP("golden files rewritten");
    }
    const QByteArray expected = escpos_check::readFile(bin);
    // An absent or empty golden file is reported by its path here rather than as a mismatch of the
    // whole stream.
    QVERIFY2(!expected.isEmpty(), qPrintable(bin));
    ESCPOS_COMPARE(r.bytes, expected);
}

// Each entry of `present` must occur somewhere in the stream and no entry of `absent` may.
// Separate entries say nothing about their relative order; to fix order or adjacency, a row joins
// the pieces into one entry.
void TestEscPos::edgeCases_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");

    // Has no outer braces, so rows can splice it in after their own fields.
    const QByteArray item = R"("items":[{"nombre":"Arepa","cantidad":1,"total":5000}])";
    // The two footers tell which kind of document was built, whatever else it contains.
    const QByteArray footerBill = line("GRACIAS POR SU VISITA");
    const QByteArray footerKitchen = line("FIN COMANDA");

    // With no items at all "C" still prints a full bill, using the fallback name, web and mail.
    // For "M" the same situation gives no bytes, as `buildErrors_data` records.
    QTest::newRow("caja, no items: whole document") << "C" << QByteArray(R"({"subtotal":0,"total":0})")
                                                    << QByteArrayList{INIT,
                                                                      line("Mi Restaurante"),
                                                                      line("www.mi.example"),
                                                                      line("caja@mi.example"),
                                                                      line("TOTAL"),
                                                                      line("$0"),
                                                                      footerBill,
                                                                      QByteArray(9, '\n') + CUT}
                                                    << QByteArrayList{"Cantidad: x"};
    // This row and the next two fix how `tipo` is matched: only the exact lower-case "comanda"
    // gives a kitchen ticket, and a missing or differently cased value gives a bill.
    QTest::newRow("no tipo: bill") << "M"
                                   << "{" + item + "}" << QByteArrayList{footerBill, line("TOTAL")}
                                   << QByteArrayList{footerKitchen, line("COMANDA")};
    QTest::newRow("Comanda in other case: bill")
        << "M"
        << R"({"tipo":"Comanda",)" + item + "}" << QByteArrayList{footerBill}
        << QByteArrayList{footerKitchen, line("COMANDA")};
    QTest::newRow("COMANDA upper case, caja: bill")
        << "C"
        << R"({"tipo":"COMANDA",)" + item + "}" << QByteArrayList{footerBill}
        << QByteArrayList{footerKitchen};

    // Four rows, covering both variants and both document kinds. The name is compared after
    // trimming and without regard to case, then replaced by the built-in upper-case lines, so the
    // payload's own spelling must not show up.
    for (const char *v : {"M", "C"}) {
        for (const char *tipo : {"ticket", "comanda"}) {
            QTest::addRow("special name mixed case, %s %s", v, tipo)
                << v
                << R"({"tipo":")" + QByteArray(tipo) + R"(","empresa":{"nombre":"  dOrVa LuNeTa SaMpIr "},)" +
                       item + "}"
                << QByteArrayList{LARGE + line("DORVA LUNETA") + line("SAMPIR") + NORMAL}
                << QByteArrayList{"dOrVa"};
        }
    }
    // A blank name counts as missing, but what replaces it depends on the variant: "M" uses the
    // built-in brand and "C" the company argument.
    QTest::newRow("blank company name, monitor")
        << "M"
        << R"({"empresa":{"nombre":"   "},)" + item + "}"
        << QByteArrayList{line("DORVA LUNETA") + line("SAMPIR")} << QByteArrayList{"Mi Restaurante"};
    QTest::newRow("blank company name, caja")
        << "C"
        << R"({"empresa":{"nombre":"   "},)" + item + "}"
        << QByteArrayList{LARGE + line("Mi Restaurante") + NORMAL} << QByteArrayList{"DORVA"};
    QTest::newRow("empresa not an object") << "M"
                                           << R"({"empresa":"Otra",)" + item + "}"
                                           << QByteArrayList{line("DORVA LUNETA")} << QByteArrayList{"Otra"};
    // A run of two or more spaces breaks the name into lines in the "C" kitchen ticket. The "M"
    // kitchen ticket in the next row keeps the name, including its double space, on one line.
    QTest::newRow("two spaces in name, caja kitchen: brand lines")
        << "C"
        << R"({"tipo":"comanda","empresa":{"nombre":"La  Casa   Vieja"},)" + item + "}"
        << QByteArrayList{LARGE + line("La") + line("Casa") + line("Vieja") + NORMAL} << QByteArrayList{};
    QTest::newRow("two spaces in name, monitor kitchen: one line")
        << "M"
        << R"({"tipo":"comanda","empresa":{"nombre":"La  Casa"},)" + item + "}"
        << QByteArrayList{LARGE + line("La  Casa") + NORMAL} << QByteArrayList{};

    for (const char *v : {"M", "C"}) {
        // With no code table set, accents are folded to plain letters. The absent bytes are the
        // Latin-1 codes of the upper- and lower-case ñ, which would show that folding had been
        // missed.
        QTest::addRow("Pina colada, %s", v)
            << v << QByteArray(R"({"tipo":"comanda","items":[{"nombre":"Piña colada","cantidad":2}]})")
            << QByteArrayList{BOLD_ON + LARGE + line("x2") + TALL + line("PINA COLADA") + NORMAL + BOLD_OFF +
                              line("")}
            << QByteArrayList{"\xD1", "\xF1"};
        QTest::addRow("Creme brulee, %s", v)
            << v << QByteArray(R"({"tipo":"comanda","items":[{"nombre":"Crème brûlée","cantidad":1}]})")
            << QByteArrayList{line("CREME BRULEE")} << QByteArrayList{"\xC8", "\xC9", "\xDB"};
        QTest::addRow("euro and emoji, %s", v)
            << v << QByteArray(R"({"items":[{"nombre":"Café 5€ 🍕 ü","total":1}]})")
            << QByteArrayList{TALL + line("CAFE 5? ? U")} << QByteArrayList{"??", "\xDC"};
        // Upper-casing can lengthen the text: ß becomes SS, so six letters turn into seven.
        QTest::addRow("full case mapping, %s", v)
            << v << QByteArray(R"({"items":[{"nombre":"straße","total":1}]})")
            << QByteArrayList{line("STRASSE")} << QByteArrayList{};
    }
    // A missing quantity, and in the next row a null one, both count as one.
    QTest::newRow("no cantidad, kitchen")
        << "M" << QByteArray(R"({"tipo":"comanda","items":[{"nombre":"Arepa"}]})")
        << QByteArrayList{LARGE + line("x1")} << QByteArrayList{};
    QTest::newRow("null cantidad, bill")
        << "C" << QByteArray(R"({"items":[{"nombre":"Arepa","cantidad":null}]})")
        << QByteArrayList{line("Cantidad: x1")} << QByteArrayList{};
    QTest::newRow("cantidad as text")
        << "M" << QByteArray(R"({"items":[{"nombre":"Arepa","cantidad":"3 u"}]})")
        << QByteArrayList{line("Cantidad: x3 u")} << QByteArrayList{};
    // Amounts may arrive as numbers or as text, and surrounding spaces are ignored: " 1080 "
    // prints as $1080. Text that is not a number, as in the next row, prints as $0.
    QTest::newRow("amounts as text and number")
        << "M"
        << R"({"subtotal":"1000","servicio":80,"total":" 1080 ",)" + item + "}"
        << QByteArrayList{line("Subtotal:       $1000") + line("Servicio (8%):  $80"),
                          line("TOTAL") + line("$1080")}
        << QByteArrayList{};
    QTest::newRow("unparsable amount")
        << "C"
        << R"({"subtotal":"mil","servicio":null,)" + item + "}"
        << QByteArrayList{line("Subtotal:       $0") + line("Servicio (8%):  $0")} << QByteArrayList{};
    // 12500.5 and -3.5 are exact in binary, so the row tests the rounding rule and not a stored
    // approximation. Rounding halves to even would give 12500, and rounding halves upward would
    // give -3; only rounding away from zero yields both 12501 and -4.
    QTest::newRow("rounding halves away from zero")
        << "M"
        << QByteArray(R"({"items":[{"nombre":"A","total":12500.5},{"nombre":"B","total":-3.5}],"total":0.4})")
        << QByteArrayList{line("Total: $12501"), line("Total: $-4"), line("TOTAL") + line("$0")}
        << QByteArrayList{};
    // The variants differ on a missing item total: "M" prints $0, while "C" in the next row leaves
    // the amount and its dollar sign out.
    QTest::newRow("item without total, monitor") << "M" << QByteArray(R"({"items":[{"nombre":"A"}]})")
                                                 << QByteArrayList{line("Total: $0")} << QByteArrayList{};
    QTest::newRow("item without total, caja")
        << "C" << QByteArray(R"({"items":[{"nombre":"A","total":null}]})") << QByteArrayList{line("Total: ")}
        << QByteArrayList{"Total: $"};
    // Only "C" falls back to `plato` when `nombre` is missing; "M" prints an empty name line
    // instead.
    QTest::newRow("plato fallback, caja") << "C" << QByteArray(R"({"items":[{"plato":"Sopa del día"}]})")
                                          << QByteArrayList{TALL + line("SOPA DEL DIA")} << QByteArrayList{};
    QTest::newRow("plato ignored, monitor") << "M" << QByteArray(R"({"items":[{"plato":"Sopa"}]})")
                                            << QByteArrayList{TALL + line("")} << QByteArrayList{"SOPA"};
    // "M" trims the QR data before testing it for emptiness, so blanks mean no code and no
    // caption. "C" in the next row does not trim: the three spaces are encoded, with length 3 + 3
    // = 6.
    QTest::newRow("QR of three spaces, monitor: none")
        << "M"
        << R"({"qr":{"data":"   "},)" + item + "}" << QByteArrayList{footerBill}
        << QByteArrayList{"Escanea para pagar", QR_STORE};
    QTest::newRow("QR of three spaces, caja: encoded as is")
        << "C"
        << R"({"qr":{"data":"   "},)" + item + "}"
        << QByteArrayList{RULE + line("Escanea para pagar") + QR_HEAD + QR_STORE + hex("0600315030") + "   " +
                          QR_PRINT + CENTRE + RULE}
        << QByteArrayList{};
    QTest::newRow("QR trimmed, monitor")
        << "M"
        << R"({"qr":{"data":" AB "},)" + item + "}"
        << QByteArrayList{CENTRE + QR_HEAD + QR_STORE + hex("0500315030") + "AB" + QR_PRINT}
        << QByteArrayList{};
    // QR data is treated differently from printed text: ñ is folded to n, but ü stays as its
    // Latin-1 byte FC, where printed text would have u. Five data bytes plus three give the length
    // 8.
    QTest::newRow("QR data folded, not replaced")
        << "C"
        << R"({"qr":{"data":"Año ü"},)" + item + "}"
        << QByteArrayList{QR_STORE + hex("0800315030") + "Ano \xFC" + QR_PRINT} << QByteArrayList{};
    QTest::newRow("qr not an object")
        << "M"
        << R"({"qr":"AB",)" + item + "}" << QByteArrayList{footerBill} << QByteArrayList{QR_STORE};
    QTest::newRow("comanda QR ignored")
        << "M"
        << R"({"tipo":"comanda","qr":{"data":"AB"},)" + item + "}" << QByteArrayList{footerKitchen}
        << QByteArrayList{QR_STORE, "Subtotal"};

    // Mixes numeric and text values, a blank `titular` and a padded comment, so the next two rows
    // can show how each variant treats the same fields.
    const QByteArray kitchenFields =
        R"({"tipo":"comanda","mesa":5,"mesero":"Ana","mesero_id":9,"titular":"  ","comentario":"  sin sal  ",)" +
        item + "}";
    // "M" leaves out the waiter's id, the blank `titular` and the missing date, and it trims the
    // comment. The absent "ITEM " confirms that it has no column header.
    QTest::newRow("kitchen fields, monitor")
        << "M" << kitchenFields
        << QByteArrayList{line("Mesa: 5") + line("Mesero: Ana") + BOLD_OFF,
                          BOLD_ON + line("NOTA:") + BOLD_OFF + line("sin sal") + RULE}
        << QByteArrayList{"ID Mesero", "Titular", "Fecha", "ITEM "};
    // "C" prints the id and an empty date line, and keeps the comment's surrounding spaces; the
    // blank `titular` is still left out.
    QTest::newRow("kitchen fields, caja")
        << "C" << kitchenFields
        << QByteArrayList{line("Mesa: 5") + line("Mesero: Ana") + line("ID Mesero: 9") + line("Fecha: ") +
                              BOLD_OFF,
                          line("NOTA:") + BOLD_OFF + line("  sin sal  ") + RULE}
        << QByteArrayList{"Titular"};
    // The table line is printed even with no value, whereas a null waiter and an empty date each
    // lose their whole line.
    QTest::newRow("null mesero and fecha")
        << "M"
        << R"({"tipo":"comanda","mesero":null,"titular":" Juan ","fecha":"",)" + item + "}"
        << QByteArrayList{line("Mesa: ") + line("Titular: Juan") + BOLD_OFF}
        << QByteArrayList{"Mesero", "Fecha"};
    QTest::newRow("blank comment: no note") << "C"
                                            << R"({"tipo":"comanda","comentario":"   ",)" + item + "}"
                                            << QByteArrayList{footerKitchen} << QByteArrayList{"NOTA:"};
    QTest::newRow("bill ignores kitchen fields")
        << "M"
        << R"({"mesero":"Ana","comentario":"x",)" + item + "}" << QByteArrayList{footerBill}
        << QByteArrayList{"Mesero", "NOTA"};
    QTest::newRow("kitchen rule lines before footer, monitor: one")
        << "M"
        << R"({"tipo":"comanda",)" + item + "}" << QByteArrayList{BOLD_OFF + line("") + CENTRE + RULE}
        << QByteArrayList{RULE + CENTRE + RULE};
    // "C" closes the item list with a rule of its own before the centred footer rule, so two
    // appear in a row; the row above checks that "M" has just one.
    QTest::newRow("kitchen rule lines before footer, caja: two")
        << "C"
        << R"({"tipo":"comanda",)" + item + "}" << QByteArrayList{BOLD_OFF + line("") + RULE + CENTRE + RULE}
        << QByteArrayList{};
    QTest::newRow("bill contact lines, monitor: web only")
        << "M"
        << R"({"empresa":{"nombre":"X","sitio_web":" w.example ","correo":"a@b"},)" + item + "}"
        << QByteArrayList{BOLD_OFF + line("w.example") + RULE} << QByteArrayList{"a@b"};
    QTest::newRow("bill contact lines, monitor: no web")
        << "M"
        << R"({"empresa":{"nombre":"X"},)" + item + "}" << QByteArrayList{NORMAL + BOLD_OFF + RULE}
        << QByteArrayList{};
    // The payload's contact data replaces the fallbacks and is trimmed. Both fallbacks contain
    // "mi.example", so one absent entry covers the two of them.
    QTest::newRow("bill contact lines, caja: payload's")
        << "C"
        << R"({"empresa":{"nombre":"X","sitio_web":"w.example","correo":" a@b "},)" + item + "}"
        << QByteArrayList{BOLD_OFF + line("w.example") + line("a@b") + RULE} << QByteArrayList{"mi.example"};
    // For bills, "C" switches bold off before restoring the size and centres after setting bold
    // and large. "M" does both the other way round, as the next row shows, so sharing this code
    // between the variants would change the bytes.
    QTest::newRow("bill column header and TOTAL order, caja")
        << "C"
        << "{" + item + "}"
        << QByteArrayList{BOLD_ON + line("ITEM" + QByteArray(25, ' ') + "CANT/TOTAL") + BOLD_OFF,
                          TALL + line("AREPA") + BOLD_OFF + NORMAL, BOLD_ON + LARGE + CENTRE + line("TOTAL")}
        << QByteArrayList{};
    QTest::newRow("TOTAL order, monitor")
        << "M"
        << "{" + item + "}"
        << QByteArrayList{TALL + line("AREPA") + NORMAL + BOLD_OFF, CENTRE + BOLD_ON + LARGE + line("TOTAL")}
        << QByteArrayList{"ITEM"};
}

void TestEscPos::edgeCases() {
    QFETCH(QString, variant);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    const auto r = build(variant, parse(payload));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(!r.bytes.isEmpty());
    // Nothing may stand between initialise and centre here, which holds only while no code table
    // is set; `codePage` checks the same prefix with the selection command in that place.
    QVERIFY(r.bytes.startsWith(QByteArray(INIT + CENTRE + BOLD_ON + LARGE)));
    QVERIFY(r.bytes.endsWith(CUT));
    for (const QByteArray &part : present)
        ESCPOS_CONTAINS(r.bytes, part);
    // Both the fragment and the stream go through the dump, as raw control bytes would make the
    // failure message unreadable.
    for (const QByteArray &part : absent)
        QVERIFY2(!r.bytes.contains(part),
                 qPrintable(QStringLiteral("unexpected ") + escpos_dump::describe(part) +
                            QStringLiteral("in:\n") + escpos_dump::describe(r.bytes)));
}

// `fails` and `empty` are separate because there are three outcomes: a document, a success with
// nothing to print, and an error. A caller that looks only at `ok()` can therefore still be handed
// zero bytes.
void TestEscPos::buildErrors_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("empty");

    QTest::newRow("monitor, no items: nothing")
        << "M" << QByteArray(R"({"tipo":"comanda"})") << false << true;
    QTest::newRow("monitor, empty items: nothing") << "M" << QByteArray(R"({"items":[]})") << false << true;
    QTest::newRow("monitor, null items: nothing") << "M" << QByteArray(R"({"items":null})") << false << true;
    QTest::newRow("caja, no items: a document") << "C" << QByteArray(R"({"items":[]})") << false << false;
    for (const char *v : {"M", "C"}) {
        // The first item is valid, yet no bytes come back: one bad item rejects the whole document
        // instead of printing part of it.
        QTest::addRow("item not an object, %s", v)
            << v << QByteArray(R"({"items":[{"nombre":"A"},"B"]})") << true << true;
        QTest::addRow("items not a list, %s", v) << v << QByteArray(R"({"items":"A"})") << true << true;
        // Printed text would turn the euro sign into a question mark, but in a QR code that would
        // silently change the data, so the build fails instead.
        QTest::addRow("QR beyond ISO 8859-1, %s", v)
            << v << QByteArray(R"({"items":[{"nombre":"A"}],"qr":{"data":"PAGO €5"}})") << true << true;
    }
}

void TestEscPos::buildErrors() {
    QFETCH(QString, variant);
    QFETCH(QByteArray, payload);
    QFETCH(bool, fails);
    QFETCH(bool, empty);
    const auto r = build(variant, parse(payload));
    QCOMPARE(!r.ok(), fails);
    QCOMPARE(r.bytes.isEmpty(), empty);
    // An error has to carry a message that is more than blanks.
    if (fails)
        QVERIFY(!r.error.trimmed().isEmpty());
}

// The rule these rows trace: trim the name, use the built-in pair if it is blank or is the special
// name in any case, and otherwise split at runs of two or more whitespace characters.
void TestEscPos::brandLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("blank") << "  " << QStringList{"DORVA LUNETA", "SAMPIR"};
    QTest::newRow("special, mixed case") << " Dorva luneta SAMPIR " << QStringList{"DORVA LUNETA", "SAMPIR"};
    QTest::newRow("one space keeps one line") << "Casa Vieja" << QStringList{"Casa Vieja"};
    QTest::newRow("two spaces split") << "Casa  Vieja" << QStringList{"Casa", "Vieja"};
    // A space followed by a tab is a run of two, so it splits just as the three spaces do.
    QTest::newRow("tab and space split") << "Casa \tVieja   Sur" << QStringList{"Casa", "Vieja", "Sur"};
    // Inner double spaces are not collapsed before the comparison, so this is not taken for the
    // special name and splits into three lines instead of two.
    QTest::newRow("special with two spaces")
        << "DORVA  LUNETA  SAMPIR" << QStringList{"DORVA", "LUNETA", "SAMPIR"};
}

void TestEscPos::brandLines() {
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QCOMPARE(escpos::brandLines(name), lines);
}

void TestEscPos::safeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("the twelve Spanish letters") << "áéíóúÁÉÍÓÚñÑ" << QByteArray("aeiouAEIOUnN");
    // Some letters expand, such as Æ to AE, Þ to TH and ß to ss, so the result can be longer than
    // the input and must not be sized from it.
    QTest::newRow("every other Latin-1 letter")
        << "ÀÂÃÄÅÆÇÈÊËÌÎÏÐÒÔÕÖØÙÛÜÝÞß àâãäåæçèêëìîïðòôõöøùûüýþÿ"
        << QByteArray("AAAAAAECEEEIIIDOOOOOUUUYTHss aaaaaaeceeeiiidooooouuuythy");
    QTest::newRow("common symbols") << "¿frío? ¡sí! 15°C nº3 1ª «x»\u00A0fin"
                                    << QByteArray("?frio? !si! 15oC no3 1a \"x\" fin");
    // One question mark per character: the euro sign and the emoji give two, although the emoji
    // takes two UTF-16 units, and the four symbols at the end give four.
    QTest::newRow("anything else beyond ASCII") << "Ñandú ü€😀 ©§½÷" << QByteArray("Nandu u?? ????");
    // Only the control characters go, so the printable V of the cut command stays as ordinary
    // text. The rows that contain a NUL use `QStringLiteral`, since converting a plain C string
    // would stop at the NUL and cut the input short.
    QTest::newRow("cut and NUL dropped")
        << QStringLiteral(u"Arepa\u001dV\u0000rellena") << QByteArray("ArepaVrellena");
    QTest::newRow("initialise dropped") << "Sopa\u001b@del dia" << QByteArray("Sopa@del dia");
    QTest::newRow("drawer pulse dropped") << QStringLiteral(u"\u001bp\u0000\u0019\u00fa") << QByteArray("pu");
    QTest::newRow("real-time commands dropped")
        << QStringLiteral(u"A\u0010\u0014\u0001\u0000\u0001B\u0010\u0004\u0001C") << QByteArray("ABC");
    QTest::newRow("DEL and other C0 dropped")
        << QStringLiteral(u"a\u007fb\u0007c\u001cd\u0018e\u0000") << QByteArray("abcde");
    // A carriage return with its line feed counts as one break and gives one space, while two line
    // feeds give two, hence the double space before the last letter.
    QTest::newRow("line breaks and tabs: one space each")
        << "a\nb\r\nc\rd\te\u000bf\u000cg\u2028h\n\ni" << QByteArray("a b c d e f g h  i");
    QTest::newRow("plain ASCII unchanged") << " Mesa: 7 (x2) ~!" << QByteArray(" Mesa: 7 (x2) ~!");
}

void TestEscPos::safeText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, printed);
    QCOMPARE(escpos::safeText(text), QString::fromLatin1(printed));
    // The encoded bytes equal the cleaned text only because no code table is set during this test.
    QCOMPARE(escpos::encodeText(text), printed);
}

// Control characters in any field that the server or the staff fill in never reach the printer as
// commands: read back, the stream holds only the commands the layout itself sends.
void TestEscPos::controlCharactersInFields_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("tipo");
    for (const char *v : {"M", "C"})
        for (const char *tipo : {"ticket", "comanda"})
            QTest::addRow("%s %s", v, tipo) << v << tipo;
}

void TestEscPos::controlCharactersInFields() {
    QFETCH(QString, variant);
    QFETCH(QString, tipo);
    // Cut, initialise, drawer pulse, real-time and table-selection sequences in one string.
    // Dropping the controls leaves x, V, @, p, ú and t; the form feed and the line feed each
    // become a space and the y closes it, so it prints as "xV@put  y" once the accent is folded.
    const QString evil =
        QStringLiteral(u"x\u001dV\u0000\u001b@\u001bp\u0000\u0019\u00fa\u0010\u0014\u0001\u0000\u0001"
                       u"\u0010\u0004\u0001\u001b\u0074\u0010\u007f\u0007\u000c\u0018\ny");
    QJsonObject empresa{{QStringLiteral("nombre"), evil},
                        {QStringLiteral("sitio_web"), evil},
                        {QStringLiteral("correo"), evil}};
    const QJsonObject payload{
        {QStringLiteral("tipo"), tipo},
        {QStringLiteral("mesa"), evil},
        {QStringLiteral("fecha"), evil},
        {QStringLiteral("mesero"), evil},
        {QStringLiteral("mesero_id"), evil},
        {QStringLiteral("titular"), evil},
        {QStringLiteral("comentario"), evil},
        {QStringLiteral("empresa"), empresa},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), evil},
                                                         {QStringLiteral("cantidad"), evil},
                                                         {QStringLiteral("total"), 1}}}},
    };
    const auto r = build(variant, payload);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The payload has no QR data, so these nine are the commands the layouts may send; a new
    // layout command has to be added here as well.
    const QStringList layoutCommands{"[initialise]", "[centre]", "[left]",   "[bold on]", "[bold off]",
                                     "[large]",      "[tall]",   "[normal]", "[cut]"};
    // The dump has one entry per line: text starts with a quote and the rest are commands. An
    // injected command would appear as an entry outside the list, and a raw byte as an escape
    // inside a text.
    const QStringList dump = escpos_dump::describe(r.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int texts = 0;
    for (const QString &entry : dump) {
        if (entry.startsWith(QLatin1Char('"'))) {
            QVERIFY2(!entry.contains(QLatin1String("\\x")), qPrintable(entry));
            // Ignores case because item names are upper-cased before printing.
            texts +=
                entry.contains(QLatin1String("xV@put  y"), Qt::CaseInsensitive) ? 1 : 0; // FF and LF: spaces
        } else {
            QVERIFY2(layoutCommands.contains(entry),
                     qPrintable(entry + QStringLiteral(" in:\n") + dump.join('\n')));
        }
    }
    // A lower bound rather than an exact count, because bills print fewer of these fields than
    // kitchen tickets do.
    QVERIFY2(texts >= 5, qPrintable(dump.join('\n'))); // the text itself still prints, without its controls
    QCOMPARE(r.bytes.count("\x1D\x56"), 1);            // one cut, the layout's own
}

// The length field is the data size plus three function bytes, low byte first. 507 + 3 = 510 is
// 01FE in hex, written fe 01; 252 + 3 = 255 still fits in the low byte; 253 + 3 = 256 gives 00 01,
// the first size to use the high byte.
void TestEscPos::qrStoreLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("507 (payment payload)") << 507 << hex("1d286bfe01315030");
    QTest::newRow("252") << 252 << hex("1d286bff00315030");
    QTest::newRow("253: carries into pH") << 253 << hex("1d286b0001315030");
    QTest::newRow("0") << 0 << hex("1d286b0300315030");
}

void TestEscPos::qrStoreLength() {
    QFETCH(int, length);
    QFETCH(QByteArray, header);
    QString data;
    for (int i = 0; i < length; ++i)
        data += QLatin1Char(static_cast<char>('0' + i % 10));
    // The "x" already in the buffer shows that `addQr` appends instead of replacing. The only
    // difference between the variants is the centring command, which Monitor sends and Caja leaves
    // out.
    for (const auto variante : {escpos::Variante::Monitor, escpos::Variante::Caja}) {
        QByteArray buffer("x");
        QString error;
        QVERIFY(escpos::addQr(buffer, data, variante, &error));
        const QByteArray expected = QByteArray("x") +
                                    (variante == escpos::Variante::Monitor ? CENTRE : QByteArray()) +
                                    QR_HEAD + header + data.toLatin1() + QR_PRINT;
        ESCPOS_COMPARE(buffer, expected);
    }
    QByteArray untouched("x");
    QString error;
    // On failure the buffer keeps its old content and the error is set, so no half-written command
    // sequence is left behind for the printer.
    QVERIFY(!escpos::addQr(untouched, data + QStringLiteral("€"), escpos::Variante::Caja, &error));
    QCOMPARE(untouched, QByteArray("x"));
    QVERIFY(!error.isEmpty());
}

void TestEscPos::systemTestTicket() {
    // A fixed time with 42 milliseconds, to check that the fraction is padded to three digits:
    // .042.
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5, 3, 42));
    const auto r = escpos::crearEscPosPruebaSistema(at, QStringLiteral("www.dorva.example"));
    QVERIFY(r.ok());
    const QByteArray expected = INIT + CENTRE + BOLD_ON + LARGE + line("DORVA LUNETA") + line("SAMPIR") +
                                NORMAL + BOLD_OFF + line("www.dorva.example") + RULE + LEFT + BOLD_ON +
                                line("Mesa: mesa_prueba") + line("Fecha: 2025-03-07 09:05:03.042") +
                                BOLD_OFF + RULE + BOLD_ON + TALL + line("PRUEBA CAJA") + NORMAL + BOLD_OFF +
                                line("Cantidad: x1") + line("Total: $1000") + line("") + RULE +
                                line("Subtotal:       $1000") + line("Servicio (8%):  $80") + CENTRE +
                                BOLD_ON + LARGE + line("TOTAL") + line("$1080") + NORMAL + BOLD_OFF + CENTRE +
                                RULE + line("GRACIAS POR SU VISITA") + QByteArray(4, '\n') + CUT;
    ESCPOS_COMPARE(r.bytes, expected);

    // The default overload stamps the current time and the installation's web address.
    const auto now = escpos::crearEscPosPruebaSistema();
    QVERIFY(now.ok());
    ESCPOS_CONTAINS(now.bytes, line(InstallationSettings::current().defaultWeb.toLatin1()));
    // Compares only the day, as the document carries a time of day that the test cannot predict.
    ESCPOS_CONTAINS(now.bytes,
                    "Fecha: " + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
}

// This function returns the bytes themselves, with no result object to check. The timestamp has no
// line end of its own: the first of the three line feeds ends it and the other two feed paper
// before the cut.
void TestEscPos::printerTestPage() {
    const QDateTime at(QDate(2025, 12, 31), QTime(23, 59, 58, 7));
    const QByteArray expected = INIT + CENTRE + BOLD_ON + line("ORVANE") + BOLD_OFF +
                                line("Prueba impresora predeterminada") + "2025-12-31 23:59:58.007" +
                                QByteArray(3, '\n') + CUT;
    ESCPOS_COMPARE(escpos::crearPaginaPruebaImpresora(at), expected);
    QVERIFY(escpos::crearPaginaPruebaImpresora().startsWith(
        QByteArray(INIT + CENTRE + BOLD_ON + line("ORVANE"))));
}

// Copies the current settings and clears just the code table, so the other values that `codePage`
// loaded stay in force. Without this, a table left over from one row would put an extra command
// and accented bytes into whatever runs next.
void TestEscPos::cleanup() {
    InstallationSettings s = InstallationSettings::current();
    s.printerCodePage.clear();
    InstallationSettings::setCurrent(s);
}

// The installation names its printers' code table: each document selects it right after
// initialising, and accented text is written in it, so it prints (and reads back) as written.
void TestEscPos::codePage_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("select");  // ESC t n, from the printer's reference
    QTest::addColumn<QByteArray>("accents"); // "Pequeña è ü €" as the printer gets it
    QTest::addColumn<QString>("iconvTable");
    // The table name is accepted in lower case here and with surrounding spaces in the next row.
    // The literal is split after `\xA4` because the following "a" is a hex digit and would be read
    // as part of the escape. PC850 has no euro sign, hence the question mark, while WPC1252 has
    // one at 80.
    QTest::newRow("PC850") << "pc850" << hex("1b7402")
                           << QByteArray("Peque\xA4"
                                         "a \x8A \x81 ?")
                           << "CP850";
    QTest::newRow("WPC1252") << " WPC1252 " << hex("1b7410")
                             << QByteArray("Peque\xF1"
                                           "a \xE8 \xFC \x80")
                             << "CP1252";
    QTest::newRow("empty: plain ASCII") << "" << QByteArray() << QByteArray("Pequena e u ?") << "";
    // An unknown table behaves like an empty setting: no selection command is sent and accents are
    // folded.
    QTest::newRow("unknown table: plain ASCII")
        << "PC437" << QByteArray() << QByteArray("Pequena e u ?") << "";
}

void TestEscPos::codePage() {
    QFETCH(QString, setting);
    QFETCH(QByteArray, select);
    QFETCH(QByteArray, accents);
    QFETCH(QString, iconvTable);

    // Through a real installation file, as the station reads it at start.
    QFile ini(env.dir() + QStringLiteral("/installation.ini"));
    // Each row writes to the same path, so the previous row's content is truncated first.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[services]\naccount_base=http://127.0.0.1:1\nbusiness_base=http://127.0.0.2:1\n"
              "[local_server]\nhost_name=127.0.0.3\n[printing]\ncode_page=" +
              setting.toUtf8() + "\n");
    // Closing flushes the buffered text, which has to be on disk before `load` opens the file by
    // name.
    ini.close();
    InstallationSettings loaded;
    QString error;
    QVERIFY2(InstallationSettings::load(ini.fileName(), &loaded, &error), qPrintable(error));
    // From here on the builder uses this table, although nothing about it is passed to the calls
    // below.
    InstallationSettings::setCurrent(loaded);

    // Uses characters found in both tables, so it must read back unchanged. It has no outer
    // spaces, so the trimming that "M" does makes no difference.
    const QString comment = QStringLiteral("Crème brûlée ¿frío? ¡sí! Pequeña, 15°C nº3 1ª «x» Ü ç");
    const QString evil = QStringLiteral(u"Pequeña è ü €\u001bp\u0000\u0019x");
    const QJsonObject payload{
        {QStringLiteral("tipo"), QStringLiteral("comanda")},
        {QStringLiteral("mesa"), evil},
        {QStringLiteral("comentario"), comment},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Piña colada")}}}}};
    for (const char *variant : {"M", "C"}) {
        const auto r = build(QLatin1String(variant), payload);
        QVERIFY(r.ok());
        // The selection must follow initialise and precede all text. For the plain ASCII rows
        // `select` is empty and this becomes the ordinary prefix.
        QVERIFY2(r.bytes.startsWith(QByteArray(INIT + select + CENTRE + BOLD_ON + LARGE)),
                 qPrintable(escpos_dump::describe(r.bytes)));
        // Exactly one selection per document, or none for the ASCII rows, so the check also
        // catches a second one further down.
        QCOMPARE(r.bytes.count(hex("1b74")), select.isEmpty() ? 0 : 1);
        // The text rule holds in every table: the drawer pulse in the table name is dropped.
        QCOMPARE(lineAfter(r.bytes, "Mesa: "), accents + "px");
        if (iconvTable.isEmpty()) {
            // In a kitchen ticket the first switch to tall type comes right before the item name,
            // which is why `lineAfter` finds the name there.
            QCOMPARE(lineAfter(r.bytes, TALL), QByteArray("PINA COLADA"));
            continue;
        }
#ifdef HAVE_ICONV
        const QByteArray table = iconvTable.toLatin1();
        // Shows that the upper-cased Ñ is written in the selected table instead of being folded to
        // N.
        QCOMPARE(decodeWith(table, lineAfter(r.bytes, TALL)), QStringLiteral("PIÑA COLADA"));
        QCOMPARE(decodeWith(table, lineAfter(r.bytes, line("NOTA:") + BOLD_OFF)), comment);
#else
        // A skip returns from the test at once, so for these rows the second variant and the
        // checks after the loop do not run either.
        QSKIP("no iconv to read the bytes back");
#endif
    }
    // The fixed test documents select it too.
    QVERIFY(escpos::crearPaginaPruebaImpresora(QDateTime::currentDateTime())
                .startsWith(QByteArray(INIT + select + CENTRE)));
    QVERIFY(escpos::crearEscPosPruebaSistema().bytes.startsWith(QByteArray(INIT + select + CENTRE)));
}

// Provides a `main` with a core application and no GUI, so the tests need no display. The include
// below it is required because the `Q_OBJECT` class is declared in a source file, so its generated
// code must be compiled in here.
QTEST_GUILESS_MAIN(TestEscPos)
#include "test_escpos.moc"
