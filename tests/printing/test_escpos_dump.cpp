/*
 * Feeds byte streams to escpos_dump::describe and compares the whole listing it returns with a
 * text written out by hand. The data function adds a row per case with the stream and the expected
 * text, and the test fetches the two columns by name. The rows share no state. A command read with
 * the wrong length leaves bytes that show up as further entries, so the exact comparison checks
 * lengths as well as names.
 */
#include "printing/escpos_dump.h"

#include <QTest>

class TestEscPosDump : public QObject {
    Q_OBJECT
private slots:
    void describe_data();
    void describe();
};

void TestEscPosDump::describe_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QString();
    // The second line feed ends a line without text, which is listed as an empty pair of quotes.
    QTest::newRow("commands and lines")
        << QByteArray::fromHex("1b401b61011b45011d2111") + "ORVANE\n\n" +
               QByteArray::fromHex("1d21001b45001b61001d2101")
        << "[initialise]\n[centre]\n[bold on]\n[large]\n\"ORVANE\"\n\"\"\n[normal]\n[bold "
           "off]\n[left]\n[tall]\n";
    QTest::newRow("latin-1 and quotes escaped")
        << QByteArray("CR\xC8ME \"A\\B\"\n") << "\"CR\\xC8ME \\\"A\\\\B\\\"\"\n";
    QTest::newRow("text without line feed before a command")
        << QByteArray("2025") + QByteArray::fromHex("1d5600") << "\"2025\" (no line feed)\n[cut]\n";
    // The first hex literal ends in the middle of a byte; the pieces are joined before fromHex
    // reads them. The store command announces 5 bytes, three of its own and the two of AB, hence
    // n=2.
    QTest::newRow("QR block")
        << QByteArray::fromHex("1d286b04003141320"
                               "01d286b03003143041d286b03003145311d286b0500315030") +
               "AB" + QByteArray::fromHex("1d286b0300315130")
        << "[QR model 2]\n[QR size 4]\n[QR level M]\n[QR store n=2] \"AB\"\n[QR print]\n";
    // The announced length decides where a command ends. With length 3 the fourth byte of the
    // model command is left over as [0x00]; with length 4 the size command swallows one byte more.
    QTest::newRow("QR functions whose length does not fit them")
        << QByteArray::fromHex("1d286b0300314132001d286b0400314304311d286b0300315130")
        << "[QR model 2] (length 3, the function takes 4)\n[0x00]\n[QR size 4] (length 4, the function takes "
           "3)\n"
           "[QR print]\n";
    // The line holds 42 columns. Double width counts a character twice, so 21 fit and 22 make 44;
    // double height changes nothing. ESC @ drops the large size, so 42 characters fit again.
    QTest::newRow("lines wider than the paper, in each size")
        << QByteArray(42, 'a') + "\n" + QByteArray(43, 'b') + "\n" + QByteArray::fromHex("1d2111") +
               QByteArray(21, 'c') + "\n" + QByteArray(22, 'd') + "\n" + QByteArray::fromHex("1d2101") +
               QByteArray(42, 'e') + "\n" + QByteArray::fromHex("1d21111b40") + QByteArray(42, 'f') + "\n"
        << "\"" + QString(42, QLatin1Char('a')) + "\"\n\"" + QString(43, QLatin1Char('b')) +
               "\" (43 columns: wider than the line)\n[large]\n\"" + QString(21, QLatin1Char('c')) +
               "\"\n\"" + QString(22, QLatin1Char('d')) + "\" (44 columns: wider than the line)\n[tall]\n\"" +
               QString(42, QLatin1Char('e')) + "\"\n[large]\n[initialise]\n\"" +
               QString(42, QLatin1Char('f')) + "\"\n";
    QTest::newRow("unknown and truncated")
        << QByteArray::fromHex("1b7e0007011d28")
        << "[ESC 0x7E]\n[0x00]\n[0x07]\n[0x01]\n[truncated command] \"\\x1D(\"\n";
    // What a printer does on commands the layout never sends, each with its whole length, so
    // that the text after it reads as text.
    QTest::newRow("drawer pulse") << QByteArray::fromHex("1b700019fa") + "Sopa\n"
                                  << "[ESC p: cash drawer pulse, pin 2]\n\"Sopa\"\n";
    QTest::newRow("drawer pulse, pin 5")
        << QByteArray::fromHex("1b703132c8") << "[ESC p: cash drawer pulse, pin 5]\n";
    QTest::newRow("real-time drawer pulse")
        << QByteArray::fromHex("1014010001") + "A"
        << "[DLE DC4 1: real-time cash drawer pulse, pin 2]\n\"A\" (no line feed)\n";
    // The clear command takes ten bytes, and the 0x14 among its arguments must not be read as a
    // new command.
    QTest::newRow("real-time power off and clear")
        << QByteArray::fromHex("1014020108"
                               "10140801030114010608")
        << "[DLE DC4 2: power off]\n[DLE DC4 8: clear the buffers]\n";
    QTest::newRow("status requests")
        << QByteArray::fromHex("100401100402100404")
        << "[DLE EOT 1: real-time status request]\n[DLE EOT 2: real-time status request]\n"
           "[DLE EOT 4: real-time status request]\n";
    QTest::newRow("code tables")
        << QByteArray::fromHex("1b74021b74101b7400") + "\x81\n"
        << "[code table 2 (PC850)]\n[code table 16 (WPC1252)]\n[code table 0 (PC437)]\n\"\\x81\"\n";
    QTest::newRow("cut after feed, feed lines, beeper, test print")
        << QByteArray::fromHex("1d5642031b64051b4203021d284102000202")
        << "[GS V: feed 3 and cut 0x42]\n[ESC d: feed 5 lines]\n[ESC B: sound the buzzer]\n[GS ( A: test "
           "print, 2 bytes]\n";
    QTest::newRow("printer disabled, DEL, form feed")
        << QByteArray::fromHex("1b3d007f0c")
        << "[ESC =: peripheral device 0 (printer disabled)]\n[0x7F]\n[FF: print page]\n";
    // The image is 1 byte wide and 2 rows high, so two data bytes are skipped and the last 0x0A
    // ends an empty line.
    QTest::newRow("raster image skipped whole")
        << QByteArray::fromHex("1d7630000100020041420a") << "[GS v 0: raster image 1x2 bytes]\n\"\"\n";
    QTest::newRow("drawer pulse cut short")
        << QByteArray::fromHex("1b7000") << "[truncated command] \"\\x1Bp\\x00\"\n";
    // FE 01 announces 510 bytes and five follow, so the whole rest is listed as truncated.
    QTest::newRow("QR store longer than the stream") << QByteArray::fromHex("1d286bfe01315030") + "AB"
                                                     << "[truncated command] \"\\x1D(k\\xFE\\x011P0AB\"\n";
}

void TestEscPosDump::describe() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, expected);
    QCOMPARE(escpos_dump::describe(stream), expected);
}

QTEST_GUILESS_MAIN(TestEscPosDump)
#include "test_escpos_dump.moc"
