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
    QTest::newRow("commands and lines")
        << QByteArray::fromHex("1b401b61011b45011d2111") + "ORVANE\n\n" + QByteArray::fromHex("1d21001b45001b61001d2101")
        << "[initialise]\n[centre]\n[bold on]\n[large]\n\"ORVANE\"\n\"\"\n[normal]\n[bold off]\n[left]\n[tall]\n";
    QTest::newRow("latin-1 and quotes escaped") << QByteArray("CR\xC8ME \"A\\B\"\n")
                                                << "\"CR\\xC8ME \\\"A\\\\B\\\"\"\n";
    QTest::newRow("text without line feed before a command")
        << QByteArray("2025") + QByteArray::fromHex("1d5600") << "\"2025\" (no line feed)\n[cut]\n";
    QTest::newRow("QR block")
        << QByteArray::fromHex("1d286b04003141320" "01d286b03003143041d286b03003145311d286b0500315030") + "AB" +
               QByteArray::fromHex("1d286b0300315130")
        << "[QR model 2]\n[QR size 4]\n[QR level M]\n[QR store n=2] \"AB\"\n[QR print]\n";
    QTest::newRow("unknown and truncated")
        << QByteArray::fromHex("1b7000071d28")
        << "[ESC 0x70]\n[0x00]\n[0x07]\n[truncated command] \"\\x1D(\"\n";
    QTest::newRow("QR store longer than the stream")
        << QByteArray::fromHex("1d286bfe01315030") + "AB" << "[truncated command] \"\\x1D(k\\xFE\\x011P0AB\"\n";
}

void TestEscPosDump::describe() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, expected);
    QCOMPARE(escpos_dump::describe(stream), expected);
}

QTEST_GUILESS_MAIN(TestEscPosDump)
#include "test_escpos_dump.moc"
