/*
 * Starts its own executable again as a child process and checks which log lines that child lets
 * through to stderr. main picks the role: with the single argument --child it installs the handler
 * and logs at four levels, otherwise it runs the test cases. Each data row decides the child's
 * ORVANE_DEBUG value, and the parent compares the captured streams with the row's expectation.
 */
#include "common/diagnostics.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>

// The child prints a secret-looking line through every Qt channel after installing the handler.
static int child() {
    diagnostics::install();
    qDebug("debug-line token=abc123");
    qInfo("info-line");
    qWarning("warning-line");
    qCritical("critical-line");
    std::fputs("child-done\n", stdout);
    return 0;
}

class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    void output_data() {
        QTest::addColumn<QString>("debugVar");
        QTest::addColumn<bool>("visible");
        QTest::newRow("default") << QString() << false;
        QTest::newRow("ORVANE_DEBUG=0") << QStringLiteral("0") << false;
        QTest::newRow("ORVANE_DEBUG=1") << QStringLiteral("1") << true;
    }
    void output() {
        QFETCH(QString, debugVar);
        QFETCH(bool, visible);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are dropped first so the developer's own shell can't change a result; the
        // default row then leaves ORVANE_DEBUG unset rather than empty.
        env.remove(QStringLiteral("ORVANE_DEBUG"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!debugVar.isEmpty())
            env.insert(QStringLiteral("ORVANE_DEBUG"), debugVar);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(p.waitForFinished(20000));
        // The exact match shows two things: the child ran to its end, and no log line landed on
        // stdout.
        QCOMPARE(p.readAllStandardOutput(), QByteArray("child-done\n"));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(err.contains("debug-line"), visible);
        QCOMPARE(err.contains("warning-line"), visible);
        QCOMPARE(err.contains("critical-line"), visible);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return child();
    TestDiagnostics t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_diagnostics.moc"
