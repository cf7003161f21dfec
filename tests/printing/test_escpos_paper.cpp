// Every document kind read back the way a printer reads it: by an ESC/POS reader written here from
// the command reference, independent of the builder and of escpos_dump, that reports every command
// it cannot take whole. A line wider than the paper is the printer's to wrap: a text run stays one
// line, as the layout says.
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "loopback_listener.h"
#include "printing/escpos.h"
#include "printing/escpos_dump.h"
#include "printing/print_job_monitor.h"
#include "support/testenv.h"

#include <QCoroTask>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// The result of one reading. An empty fault list means that the stream was understood from its
// first byte to its last.
struct Paper {
    QStringList lines;  // the text lines as printed, bytes above 0x7F as <XX>
    QStringList faults; // what a printer would print wrongly or not at all
    QByteArray qrData;  // the last stored QR symbol's data
    // Counts print commands, so a symbol printed twice shows as 2 and not merely as printed.
    int qrPrints = 0;
    bool cut = false;
};

// Walks the stream once, moving the index by the full length of each command it knows. A fault
// that leaves the next command's start uncertain ends the walk; other faults are noted and the
// reading goes on, so one stream may report several. What needs the whole stream, such as a
// missing cut or a bad amount, is checked after the loop.
Paper readPaper(const QByteArray &s) {
    Paper p;
    // Bytes are compared as unsigned numbers. With a signed char, 0xF1 would be negative and the
    // test for bytes from 0x80 up would miss it.
    const auto at = [&](qsizetype i) { return static_cast<quint8>(s.at(i)); };
    // True while the last ESC t chose table 2 or 16. ESC @ clears it, so a document has to choose
    // its table after initialising.
    bool table = false;
    bool qrStored = false;
    QString current;
    // An empty line is appended too, so blank lines keep their place in the list and the index of
    // a line is its position on paper.
    const auto endLine = [&] {
        p.lines << current;
        current.clear();
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const quint8 b = at(i);
        // Looked at before the next byte is read, so a stream that ends with its cut passes, and
        // one with trailing bytes gets a single fault however many there are.
        if (p.cut) {
            p.faults << QStringLiteral("bytes after the cut");
            break;
        }
        if (b == 0x1B || b == 0x1D) {
            // The commands read here need at least three bytes, except ESC @ with two. For 1B 45
            // at the very end i + 2 equals the size, so the argument is missing and the reading
            // stops before at() would run past the end.
            if (i + 2 >= s.size() && !(b == 0x1B && i + 1 < s.size() && at(i + 1) == 0x40)) {
                p.faults << QStringLiteral("command cut short at %1").arg(i);
                break;
            }
            const quint8 c = at(i + 1);
            if (b == 0x1B && c == 0x40) { // ESC @
                if (i != 0)
                    p.faults << QStringLiteral("initialise inside the document");
                table = false;
                i += 2;
                continue;
            }
            // ESC @ has already been dealt with, so the length check above guarantees that this
            // third byte exists.
            const quint8 n = at(i + 2);
            if (b == 0x1B && (c == 0x61 || c == 0x45 || c == 0x74)) { // ESC a, ESC E, ESC t
                // A printer takes a new alignment at the start of a line, so a change after some
                // text would not act on that text.
                if (c == 0x61 && !current.isEmpty())
                    p.faults << QStringLiteral("alignment changed inside a line");
                // ESC a takes 0 to 2 and ESC E takes 0 or 1. The fault names the command by its
                // decimal code, so ESC E reads as 69.
                if ((c == 0x61 && n > 2) || (c == 0x45 && n > 1))
                    p.faults << QStringLiteral("argument %1 of ESC %2").arg(n).arg(c);
                // Choosing another table, 0 for example, sets this back to false, and a later byte
                // above ASCII is then a fault.
                if (c == 0x74)
                    table = n == 2 || n == 16;
                i += 3;
                continue;
            }
            // Size has no wrong argument here and may change inside a line; the three bytes are
            // just stepped over.
            if (b == 0x1D && c == 0x21) { // GS ! n
                i += 3;
                continue;
            }
            if (b == 0x1D && c == 0x56) { // GS V m
                // The accepted modes are 0 and 1, as numbers or as the digits 48 and 49. These
                // take no further argument, which is why the step below is three bytes.
                if (n != 0 && n != 1 && n != 48 && n != 49)
                    p.faults << QStringLiteral("cut mode %1").arg(n);
                // Text without a line feed is still waiting in the printer when the paper is cut.
                // The text stays in the current line, so the check after the loop reports it once
                // more.
                if (!current.isEmpty())
                    p.faults << QStringLiteral("cut with an unprinted line");
                p.cut = true;
                i += 3;
                continue;
            }
            if (b == 0x1D && c == 0x28 && n == 0x6B) { // GS ( k pL pH cn fn ...
                // The header up to the function code takes seven bytes, at i to i + 6. The first
                // argument behind it is covered by the minimum length of 3 below.
                if (i + 6 >= s.size()) {
                    p.faults << QStringLiteral("GS ( k cut short");
                    break;
                }
                // The length comes low byte first. FE 01 is 254 + 256 = 510, which is a QR text of
                // 507 bytes plus the three bytes before it.
                const qsizetype length = at(i + 3) + 256 * at(i + 4);
                const QByteArray body = s.mid(i + 5, length);
                // mid() returns fewer bytes when the stream ends early, so comparing sizes finds a
                // length that points past the end. Below 3 there would be no argument to read.
                // Either way the start of the next command is unknown and the walk ends.
                if (body.size() != length || length < 3) {
                    p.faults << QStringLiteral("GS ( k announces %1 bytes, %2 follow")
                                    .arg(length)
                                    .arg(body.size());
                    break;
                }
                const auto fn = static_cast<quint8>(body.at(1));
                const auto arg = static_cast<quint8>(body.at(2));
                // The length counts the two bytes before the arguments, so a function with one
                // argument takes 3. The value -1 means that no fixed length is checked, as for the
                // store function 0x50, whose data varies.
                const int expected = fn == 0x41 ? 4 : (fn == 0x43 || fn == 0x45 || fn == 0x51) ? 3 : -1;
                if (body.at(0) != 0x31 || (expected > 0 && length != expected))
                    p.faults << QStringLiteral("GS ( k function %1 with %2 bytes").arg(fn).arg(length);
                // The accepted arguments are 0x32 for the model, 1 to 16 for the size, 0x30 to
                // 0x33 for the error level and 0x30 for the store.
                if ((fn == 0x41 && arg != 0x32) || (fn == 0x43 && (arg < 1 || arg > 16)) ||
                    (fn == 0x45 && (arg < 0x30 || arg > 0x33)) || (fn == 0x50 && arg != 0x30))
                    p.faults << QStringLiteral("GS ( k function %1 argument %2").arg(fn).arg(arg);
                if (fn == 0x50) {
                    // The first three bytes of the body belong to the command; what follows is the
                    // symbol's text. A second store replaces the first.
                    p.qrData = body.mid(3);
                    qrStored = true;
                } else if (fn == 0x51) {
                    if (!qrStored)
                        p.faults << QStringLiteral("QR printed before it was stored");
                    ++p.qrPrints;
                }
                // Five bytes come before the counted part, so a print command of length 3 takes 8
                // bytes in all.
                i += 5 + length;
                continue;
            }
            // The length of an unknown command cannot be known. Two bytes are skipped and its
            // arguments, if it has some, are then read as text or control bytes, which may add
            // more faults.
            p.faults << QStringLiteral("unknown command %1 %2 at %3").arg(b).arg(c).arg(i);
            i += 2;
            continue;
        }
        if (b == 0x0A) {
            endLine();
        } else if (b < 0x20 || b == 0x7F) {
            // A control byte is reported and left out of the line, while the text on both sides of
            // it is joined.
            p.faults << QStringLiteral("control byte %1 at %2").arg(b).arg(i);
        } else {
            if (b >= 0x80 && !table)
                p.faults << QStringLiteral("byte %1 without a chosen code table").arg(b, 0, 16);
            // A byte such as 0xF1 becomes <F1>, so a line can be compared without deciding which
            // character the table gives it.
            current += b < 0x80 ? QString(QLatin1Char(static_cast<char>(b)))
                                : QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
        ++i;
    }
    if (!s.startsWith("\x1B\x40"))
        p.faults << QStringLiteral("not initialised first");
    // Reached when the last text has no line feed, whether the stream simply ended there or the
    // walk stopped early.
    if (!current.isEmpty())
        p.faults << QStringLiteral("text never printed: ") + current;
    if (!p.cut)
        p.faults << QStringLiteral("no cut");
    // Matches a dollar sign that is not followed by a whole number running to the end of the line.
    // $32659 and $-5 pass; $12.500 is reported, because a dot follows the digits.
    static const QRegularExpression money(QStringLiteral("\\$(?!-?\\d+$)"));
    for (const QString &l : std::as_const(p.lines)) {
        // This looks for the four letters in any case and also inside longer words, so test data
        // must not contain them by chance.
        if (l.contains(QLatin1String("null"), Qt::CaseInsensitive))
            p.faults << QStringLiteral("null on paper: ") + l;
        if (money.match(l).hasMatch())
            p.faults << QStringLiteral("amount not in whole pesos: ") + l;
    }
    return p;
}

// 82 characters, nearly twice the 42 columns of a line, and plain ASCII, so it prints the same
// under each code table and reads the same in Latin-1 and UTF-8.
const QString kComentario =
    QStringLiteral("sin cebolla, con extra de queso, poco picante y la salsa aparte por favor, gracias");

} // namespace

// First proves that readPaper notices faults, then uses it to judge real documents: both builders
// called directly, and after that the bytes that arrive at a printer through the monitor. The
// second part is worth only as much as the first, so a new check in readPaper needs a row in
// readerFindsFaults_data.
class TestEscPosPaper : public QObject {
    Q_OBJECT
private slots:
    void readerFindsFaults_data();
    void readerFindsFaults();
    void documentsReadClean_data();
    void documentsReadClean();
    void longTextsStayOneLine();
    void quantitiesAsWritten_data();
    void quantitiesAsWritten();
    void printedThroughTheStationReadClean();
    void cleanup();

private:
    // One environment serves all the tests of the class, so a setting changed by one is seen by
    // the next unless cleanup puts it back.
    TestEnv env;
};

// The reader's own checks, each shown to fire on a stream with that one fault.
void TestEscPosPaper::readerFindsFaults_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("fault");
    const QByteArray init = QByteArray::fromHex("1b40");
    const QByteArray cut = QByteArray::fromHex("1d5600");
    const QByteArray qrPrint = QByteArray::fromHex("1d286b0300315130");
    QTest::newRow("clean") << init + "Mesa: 1\n" + cut << QString();
    // Three bytes of data need length 6. With 4 the command ends after the a, and bc is read as
    // text that no line feed prints.
    QTest::newRow("store length one short")
        << init + QByteArray::fromHex("1d286b0400315030") + "abc" + qrPrint + cut << "text never printed: bc";
    QTest::newRow("store length past the end") << init + QByteArray::fromHex("1d286bff00315030") + "abc"
                                               << "GS ( k announces 255 bytes";
    QTest::newRow("print before store") << init + qrPrint + cut << "QR printed before it was stored";
    // Reports two faults, the cut and the text left over. The test counts those that contain the
    // expected words, so the second does no harm.
    QTest::newRow("text never printed") << init + "Mesa" + cut << "cut with an unprinted line";
    QTest::newRow("no cut") << init + "Mesa\n"
                            << "no cut";
    QTest::newRow("command cut short")
        << init + "Mesa\n" + QByteArray::fromHex("1b45") << "command cut short";
    // The literal is split after \xF1 because a hex escape takes as many hex digits as follow, and
    // the a would become part of it. The control byte row is split for the same reason.
    QTest::newRow("byte above ASCII, no table") << init +
                                                       "Pi\xF1"
                                                       "a\n" +
                                                       cut
                                                << "without a chosen code table";
    QTest::newRow("control byte") << init +
                                         "a\x07"
                                         "b\n" +
                                         cut
                                  << "control byte 7";
    QTest::newRow("null") << init + "Mesero: null\n" + cut << "null on paper";
    QTest::newRow("grouped pesos") << init + "Total: $12.500\n" + cut << "amount not in whole pesos";
    QTest::newRow("after the cut") << init + "a\n" + cut + "b\n"
                                   << "bytes after the cut";
}

void TestEscPosPaper::readerFindsFaults() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, fault);
    const QStringList faults = readPaper(stream).faults;
    // An empty text stands for a stream without faults. Otherwise exactly one fault must contain
    // the text, and different ones may stand beside it.
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    else
        QVERIFY2(faults.filter(fault).size() == 1, qPrintable(faults.join(QLatin1Char('\n'))));
}

// Each document kind, in both builders, with the data real servers send: long texts, binary
// fractions, nulls, accents and the payment QR, read clean under each code table.
void TestEscPosPaper::documentsReadClean_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("payload"); // empty: the two fixed test documents
    // 14 + 493 = 507 characters, already in quotes so that the text can be put into the JSON of
    // the bill as it is.
    const QByteArray qr = "\"" + QByteArray("00020101021226") + QByteArray(493, 'X') + "\"";
    const QList<QPair<const char *, QByteArray>> payloads{
        {"comanda",
         R"({"tipo":"comanda","mesa":"Terraza del segundo piso junto a la ventana grande",
             "mesero":"Maria Fernanda de los Angeles Gutierrez","mesero_id":null,"titular":null,
             "fecha":"2025-03-07 14:30:00","comentario":")" +
             kComentario.toLatin1() + R"(",
             "empresa":{"nombre":"Restaurante El Gran Sabor de la Abuela"},
             "items":[{"nombre":"Bandeja paisa con chicharrón, huevo y aguacate extra grande",
                       "cantidad":0.30000000000000004},
                      {"nombre":"Ajiaco","cantidad":2.3},{"nombre":null,"cantidad":null}]})"},
        {"comanda sin items", R"({"tipo":"comanda","mesa":"Mesa 4","items":[]})"},
        {"bill",
         R"({"tipo":"ticket","mesa":7,"fecha":"2025-03-07 14:30:00",
             "empresa":{"nombre":"Pingüino ¿Qué? ¡Olé! € Ñandú","correo":null,
                        "sitio_web":"https://www.restaurante-el-gran-sabor-de-la-abuela.example.com/carta"},
             "items":[{"nombre":"Crème brûlée con helado de maracuyá y frutos rojos del día",
                       "cantidad":1.1,"total":30240.000000000004},
                      {"plato":"Limonada","total":"2.3"},{"nombre":"Agua","total":null}],
             "subtotal":30242.3,"servicio":2419.384,"total":32661.684000000001,"qr":{"data":)" +
             qr + "}}"},
    };
    // Three tables with three payloads and the fixed documents give 12 rows. The empty name means
    // that no table is chosen, and the reader then reports a byte above ASCII.
    for (const char *table : {"", "PC850", "WPC1252"}) {
        for (const auto &[name, payload] : payloads)
            QTest::addRow("%s %s", name, *table ? table : "ASCII") << QString::fromLatin1(table) << payload;
        QTest::addRow("test documents %s", *table ? table : "ASCII")
            << QString::fromLatin1(table) << QByteArray();
    }
}

void TestEscPosPaper::documentsReadClean() {
    QFETCH(QString, codePage);
    QFETCH(QByteArray, payload);
    // The builders take no code page argument, so it is set in the shared settings before a
    // document is built. The rest of the settings is kept.
    InstallationSettings settings = InstallationSettings::current();
    settings.printerCodePage = codePage;
    InstallationSettings::setCurrent(settings);

    QList<QPair<QString, QByteArray>> documents;
    if (payload.isEmpty()) {
        const QDateTime at(QDate(2025, 12, 31), QTime(23, 59, 58, 7));
        const escpos::EscPosResult ticket =
            escpos::crearEscPosPruebaSistema(at, QStringLiteral("www.example.co"));
        QVERIFY(ticket.ok());
        documents << qMakePair(QStringLiteral("system test ticket"), ticket.bytes)
                  << qMakePair(QStringLiteral("printer test page"), escpos::crearPaginaPruebaImpresora(at));
    } else {
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(payload, &error).object();
        // Without this check a typing error in a payload would give an empty object, and the test
        // would go on with a document that has none of the intended data.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const escpos::EscPosResult monitor = escpos::crearEscPos(object);
        const escpos::EscPosResult caja = escpos::crearEscPosDesdePayload(
            object, QStringLiteral("Mi Restaurante"), QStringLiteral("caja@mi.example"),
            QStringLiteral("www.mi.example"));
        QVERIFY(monitor.ok() && caja.ok());
        // The monitor's builder gives no bytes for a comanda without items and still reports
        // success, while the other builder's document is read in both cases.
        if (!object.value(QStringLiteral("items")).toArray().isEmpty())
            documents << qMakePair(QStringLiteral("monitor"), monitor.bytes);
        else
            QVERIFY(monitor.bytes.isEmpty());
        documents << qMakePair(QStringLiteral("caja"), caja.bytes);
    }
    for (const auto &[name, bytes] : std::as_const(documents)) {
        const Paper paper = readPaper(bytes);
        QVERIFY2(paper.faults.isEmpty(),
                 qPrintable(name + QStringLiteral(":\n  ") + paper.faults.join(QStringLiteral("\n  ")) +
                            QLatin1Char('\n') + escpos_dump::describe(bytes)));
        if (payload.contains("\"qr\"")) {
            QCOMPARE(paper.qrPrints, 1);
            // The reader has already taken off the three command bytes, so this is the length of
            // the text alone, 14 + 493.
            QCOMPARE(paper.qrData.size(), 507);
            QVERIFY(paper.qrData.startsWith("00020101021226"));
        } else {
            QCOMPARE(paper.qrPrints, 0);
        }
    }
}

// A text wider than the paper stays one line with every word (the printer wraps it), in normal
// size and in double width (the business name).
void TestEscPosPaper::longTextsStayOneLine() {
    // 58 characters without a space, so a builder that broke lines at 42 columns would split the
    // word.
    const QString name = QStringLiteral("Ensalada") + QString(50, QLatin1Char('X'));
    const QJsonObject payload{
        {QStringLiteral("tipo"), QStringLiteral("comanda")},
        {QStringLiteral("mesa"), QStringLiteral("Mesa 12")},
        {QStringLiteral("comentario"), kComentario},
        {QStringLiteral("empresa"),
         QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Restaurante El Gran Sabor de la Abuela")}}},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), name}}}},
    };
    const Paper paper = readPaper(escpos::crearEscPos(payload).bytes);
    QVERIFY2(paper.faults.isEmpty(), qPrintable(paper.faults.join(QLatin1Char('\n'))));
    QCOMPARE(paper.lines.value(0), QStringLiteral("Restaurante El Gran Sabor de la Abuela"));
    const qsizetype nota = paper.lines.indexOf(QStringLiteral("NOTA:"));
    QVERIFY(nota > 0);
    QCOMPARE(paper.lines.value(nota + 1), kComentario);
    QVERIFY(paper.lines.contains(name.toUpper()));
}

// A quantity prints as the shortest text that reads back as the server's number, as on screen:
// a binary fraction keeps the digits that make it that number. Text quantities print as they come.
void TestEscPosPaper::quantitiesAsWritten_data() {
    QTest::addColumn<QJsonValue>("cantidad");
    QTest::addColumn<QString>("printed");
    // The sum is not the same double as 0.3, so its shortest exact text has 17 decimals.
    QTest::newRow("0.1 + 0.2") << QJsonValue(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("2.3") << QJsonValue(2.3) << "2.3";
    QTest::newRow("noise on a whole number") << QJsonValue(30240.000000000004) << "30240.000000000004";
    QTest::newRow("four decimals kept") << QJsonValue(1.2345) << "1.2345";
    QTest::newRow("whole") << QJsonValue(3) << "3";
    QTest::newRow("text as it comes") << QJsonValue(QStringLiteral("2,5")) << "2,5";
    // A missing quantity counts as one portion.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "1";
}

void TestEscPosPaper::quantitiesAsWritten() {
    QFETCH(QJsonValue, cantidad);
    QFETCH(QString, printed);
    // Two kinds of document in two builders give four documents per row. The kinds differ in the
    // words before the number, which the expected line below allows for.
    for (const char *tipo : {"comanda", "ticket"}) {
        const QJsonObject payload{
            {QStringLiteral("tipo"), QString::fromLatin1(tipo)},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                                    {QStringLiteral("cantidad"), cantidad},
                                    {QStringLiteral("total"), 100}}}},
        };
        const QString expected =
            (QLatin1String(tipo) == QLatin1String("comanda") ? QStringLiteral("x")
                                                             : QStringLiteral("Cantidad: x")) +
            printed;
        for (const QByteArray &bytes : {escpos::crearEscPos(payload).bytes,
                                        escpos::crearEscPosDesdePayload(payload, {}, {}, {}).bytes}) {
            const Paper paper = readPaper(bytes);
            QVERIFY2(paper.lines.contains(expected), qPrintable(paper.lines.join(QLatin1Char('\n'))));
        }
    }
}

// What reaches a printer on loopback from the station's own monitor, fed by the development
// server: the kitchen's comanda and the cash desk's bill, each read back whole.
void TestEscPosPaper::printedThroughTheStationReadClean() {
    // The server has to run before the sign-in, and the ports of the printers have to be known
    // before their addresses can be stored.
    DevServer &server = env.startServer();
    TestEnv::shortRetries();
    env.signIn(QStringLiteral("admin"));
    LoopbackListener cocina;
    LoopbackListener caja;
    for (LoopbackListener *printer : {&cocina, &caja})
        printer->answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}});
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"),
                                        QStringLiteral("tcp://127.0.0.1:%1").arg(cocina.port()));
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"),
                                        QStringLiteral("tcp://127.0.0.1:%1").arg(caja.port()));
    // Empties the queue, so that the two jobs added below are the ones the monitor finds.
    server.data().printJobs = QJsonArray();
    const QJsonObject comanda{
        {QStringLiteral("tipo"), QStringLiteral("comanda")},
        {QStringLiteral("mesa"), QStringLiteral("Terraza del segundo piso junto a la ventana")},
        {QStringLiteral("mesero"), QJsonValue::Null},
        {QStringLiteral("titular"), QJsonValue::Null},
        {QStringLiteral("comentario"), kComentario},
        {QStringLiteral("items"),
         QJsonArray{
             QJsonObject{{QStringLiteral("nombre"),
                          QStringLiteral("Bandeja paisa con chicharrón, huevo y aguacate extra grande")},
                         {QStringLiteral("cantidad"), 0.1 + 0.2},
                         {QStringLiteral("categoria"), QStringLiteral("Comida")}}}},
    };
    const QString qr = QStringLiteral("00020101021226") + QString(493, QLatin1Char('X'));
    const QJsonObject bill{
        {QStringLiteral("tipo"), QStringLiteral("ticket")},
        {QStringLiteral("mesa"), QStringLiteral("Mesa 3")},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{
             {QStringLiteral("nombre"), QStringLiteral("Crème brûlée con helado de maracuyá y frutos")},
             {QStringLiteral("cantidad"), 2.3},
             {QStringLiteral("total"), 30240.000000000004}}}},
        {QStringLiteral("subtotal"), 30240.000000000004},
        {QStringLiteral("servicio"), 2419.2000000000003},
        {QStringLiteral("total"), 32659.200000000004},
        {QStringLiteral("qr"), QJsonObject{{QStringLiteral("data"), qr}}},
    };
    // Both jobs are queued before the poll, so a single poll serves both printers.
    server.data().encolarPrintJob(QStringLiteral("cocina"), comanda);
    server.data().encolarPrintJob(QStringLiteral("caja"), bill);
    BackgroundPrintService monitor({QStringLiteral("caja"), QStringLiteral("cocina")},
                                   [](const QString &) {});
    // Without its own event connection the monitor does nothing by itself, and the poll below is
    // the one that prints.
    monitor.setOwnRealtime(false);
    QCoro::waitFor(monitor.poll());
    // The bytes are read after the printer has seen its connection close; earlier the document
    // might still be arriving.
    QTRY_VERIFY(cocina.closed(0));
    QTRY_VERIFY(caja.closed(0));

    for (LoopbackListener *printer : {&cocina, &caja}) {
        const QByteArray document = documentOf(printer->received(0));
        const Paper paper = readPaper(document);
        QVERIFY2(paper.faults.isEmpty(), qPrintable(paper.faults.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                                                    escpos_dump::describe(document)));
    }
    const Paper kitchen = readPaper(documentOf(cocina.received(0)));
    QVERIFY(kitchen.lines.contains(QStringLiteral("x0.30000000000000004")));
    QCOMPARE(kitchen.lines.value(kitchen.lines.indexOf(QStringLiteral("NOTA:")) + 1), kComentario);
    const Paper cash = readPaper(documentOf(caja.received(0)));
    QCOMPARE(cash.qrPrints, 1);
    QCOMPARE(cash.qrData, qr.toLatin1());
    QVERIFY(cash.lines.contains(QStringLiteral("Cantidad: x2.3")));
    // The total is 32659.200000000004 and goes on paper in whole pesos. contains() compares whole
    // lines, so nothing may stand beside the amount.
    QVERIFY(cash.lines.contains(QStringLiteral("$32659")));
}

void TestEscPosPaper::cleanup() {
    // Qt Test calls this after each test and each data row, also when it failed, so a code page
    // cannot leak into the next one.
    InstallationSettings s = InstallationSettings::current();
    s.printerCodePage.clear();
    InstallationSettings::setCurrent(s);
}

QTEST_GUILESS_MAIN(TestEscPosPaper)
#include "test_escpos_paper.moc"
