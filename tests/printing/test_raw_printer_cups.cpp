#include "cups_daemon.h"
#include "loopback_listener.h"
#include "printing/printer_service_io.h"
#include "printing/raw_printer.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QTest>

// The spooler path and the installed-printer listing against a real CUPS server of the test's own,
// whose raw queues deliver to loopback listeners.
class TestRawPrinterCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noDefaultPrinter();
    void unknownPrinter_data();
    void unknownPrinter();
    void namedRawQueue();
    void defaultRawQueue();
    void installedPrinters();

private:
    static QByteArray everyByte() {
        QByteArray bytes;
        for (int round = 0; round < 4; ++round)
            for (int i = 0; i < 256; ++i)
                bytes.append(static_cast<char>(i));
        return bytes;
    }
    static raw_printer::RawPrintResult print(const QByteArray &bytes, const QString &target) {
        return QCoro::waitFor(raw_printer::printRaw(bytes, QStringLiteral("Orvane Ticket"), target));
    }

    TestEnv env;
    CupsDaemon cups;
    LoopbackListener printer;
};

void TestRawPrinterCups::initTestCase() {
    if (CupsDaemon::executable().isEmpty())
        QSKIP("cupsd is not installed: the CUPS spooler path is not exercised");
    QVERIFY(printer.isListening());
    const QString error = cups.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRawPrinterCups::noDefaultPrinter() {
    QCOMPARE(print(everyByte(), QString()).error, QStringLiteral("No se encontro impresora predeterminada"));
    QCOMPARE(print(everyByte(), QString()).errorText(),
             QStringLiteral("Exception: No se encontro impresora predeterminada"));
}

void TestRawPrinterCups::unknownPrinter_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("unknown name") << "Impresora Fantasma";
    QTest::newRow("upper-case scheme") << "TCP://10.0.0.5";
}

void TestRawPrinterCups::unknownPrinter() {
    QFETCH(QString, target);
    QCOMPARE(print(everyByte(), target).error,
             QStringLiteral("No se pudo abrir la impresora predeterminada: ") + target);
    QCOMPARE(printer.connections(), 0);
}

void TestRawPrinterCups::namedRawQueue() {
    const QString added = cups.addRawQueue(QStringLiteral("orvane_caja"),
                                           QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()));
    QVERIFY2(added.isEmpty(), qPrintable(added));
    const auto r = print(everyByte(), QStringLiteral("  orvane_caja "));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTRY_VERIFY2_WITH_TIMEOUT(printer.closed(0), qPrintable(cups.log()), 30000);
    QCOMPARE(printer.received(0), everyByte());
}

void TestRawPrinterCups::defaultRawQueue() {
    const QString set = cups.setDefault(QStringLiteral("orvane_caja"));
    QVERIFY2(set.isEmpty(), qPrintable(set));
    const QByteArray ticket = QByteArray::fromHex("1b401b6101") + "Prueba\n" + QByteArray::fromHex("1d5600");
    const auto r = print(ticket, QString());
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTRY_VERIFY2_WITH_TIMEOUT(printer.closed(1), qPrintable(cups.log()), 30000);
    QCOMPARE(printer.received(1), ticket);
}

void TestRawPrinterCups::installedPrinters() {
    QVERIFY(cups.addRawQueue(QStringLiteral("Termica_USB"), QStringLiteral("usb://EPSON/TM-T20?serial=1"))
                .isEmpty());
    QVERIFY(cups.addRawQueue(QStringLiteral("Oficina"),
                             QStringLiteral("ipp://admin:secreto@127.0.0.1:1/ipp/print"))
                .isEmpty());

    const QList<OrvanePrinter> list = QCoro::waitFor(printer_service_io::installedWindowsPrinters());
    QCOMPARE(list.size(), 3);
    QHash<QString, OrvanePrinter> byName;
    for (const OrvanePrinter &p : list)
        byName.insert(p.id, p);

    const OrvanePrinter caja = byName.value(QStringLiteral("orvane_caja"));
    QCOMPARE(caja.displayName, QStringLiteral("orvane_caja"));
    QCOMPARE(caja.kind, QStringLiteral("Red"));
    QCOMPARE(caja.port, std::optional<QString>(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port())));
    QVERIFY(caja.isDefault);

    const OrvanePrinter usb = byName.value(QStringLiteral("Termica_USB"));
    QCOMPARE(usb.kind, QStringLiteral("USB"));
    QVERIFY(!usb.isDefault);

    const OrvanePrinter oficina = byName.value(QStringLiteral("Oficina"));
    QCOMPARE(oficina.kind, QStringLiteral("Red"));
    QVERIFY(oficina.port.has_value());
    QVERIFY2(!oficina.port->contains(QLatin1String("secreto")), qPrintable(*oficina.port));
}

QTEST_GUILESS_MAIN(TestRawPrinterCups)
#include "test_raw_printer_cups.moc"
