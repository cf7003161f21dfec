// Peso and quantity fields read the way people in Colombia write them; what could be read two
// ways is refused rather than guessed.

#include "common/money.h"

#include <QTest>

// Test columns store their values by metatype, and this lets the failure enum travel through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(money::Lectura::Fallo)

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void pesos_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<money::Lectura::Fallo>("fallo");
        QTest::addColumn<QString>("texto");
        using L = money::Lectura;
        QTest::newRow("plain") << "12500" << L::Ninguno << "12500";
        // A point followed by exactly three digits separates thousands, so this is 12500 and not
        // 12.5.
        QTest::newRow("grouped thousands") << "12.500" << L::Ninguno << "12500";
        QTest::newRow("grouped millions") << "1.234.567" << L::Ninguno << "1234567";
        QTest::newRow("grouped with cents") << "12.500,50" << L::Ninguno << "12500.5";
        QTest::newRow("decimal comma") << "12500,5" << L::Ninguno << "12500.5";
        // With a single digit after it, the point can only be a decimal mark.
        QTest::newRow("server form") << "12500.5" << L::Ninguno << "12500.5";
        QTest::newRow("peso sign and blanks") << " $ 12.500 " << L::Ninguno << "12500";
        QTest::newRow("dashboard form") << "$12.500" << L::Ninguno << "12500";
        QTest::newRow("zero") << "0" << L::Ninguno << "0";
        QTest::newRow("empty") << "  " << L::Vacio << "";
        // This could mean 12.5 or 12500, so it is reported as ambiguous, a different failure from
        // malformed input.
        QTest::newRow("comma before three") << "12,500" << L::Ambiguo << "";
        QTest::newRow("english grouping") << "12,500.50" << L::Ambiguo << "";
        QTest::newRow("mixed the other way") << "1.2,3.4" << L::Ambiguo << "";
        // Four digits after the point fit neither a group of three nor cents, so nothing is left
        // to be ambiguous about.
        QTest::newRow("point before four") << "12.5000" << L::Invalido << "";
        QTest::newRow("broken groups") << "1.23.456" << L::Invalido << "";
        // The grouping point already makes the comma a decimal mark, and three digits are too many
        // for cents.
        QTest::newRow("three cents") << "12.500,505" << L::Invalido << "";
        QTest::newRow("negative") << "-5" << L::Invalido << "";
        QTest::newRow("exponent") << "1e9" << L::Invalido << "";
        QTest::newRow("letters") << "doce mil" << L::Invalido << "";
        QTest::newRow("too long") << "1234567890123" << L::Invalido << "";
    }
    void pesos() {
        QFETCH(QString, typed);
        QFETCH(money::Lectura::Fallo, fallo);
        QFETCH(QString, texto);
        const money::Lectura l = money::leerPesos(typed);
        QCOMPARE(l.fallo, fallo);
        QCOMPARE(l.texto, texto);
        // After a failure only the reason and the empty text are checked; valor is compared just
        // for accepted input.
        if (l.ok())
            QCOMPARE(l.valor, texto.toDouble());
    }

    void cantidades_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("texto");
        QTest::newRow("whole") << "3" << true << "3";
        QTest::newRow("decimal point") << "2.5" << true << "2.5";
        QTest::newRow("decimal comma") << "2,5" << true << "2.5";
        // Unlike pesos, a comma before three digits is a decimal here, and the trailing zero is
        // kept: 0,150 becomes 0.150.
        QTest::newRow("as typed") << " 0,150 " << true << "0.150";
        QTest::newRow("four decimals") << "0.1234" << true << "0.1234";
        // Four decimals are the limit, and a fifth is refused rather than rounded away.
        QTest::newRow("five decimals") << "0.12345" << false << "";
        // Quantities take a single separator, so even the grouped form that pesos accept is
        // refused.
        QTest::newRow("both separators") << "1.234,5" << false << "";
        QTest::newRow("negative") << "-3" << false << "";
        QTest::newRow("exponent") << "1e9" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void cantidades() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, texto);
        const money::Lectura l = money::leerCantidad(typed);
        QCOMPARE(l.ok(), ok);
        QCOMPARE(l.texto, texto);
        if (ok)
            QCOMPARE(l.valor, texto.toDouble());
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
