/*
 * Checks how installation settings are loaded from an INI file, which host addresses are derived
 * from them, and how the path of that file is chosen. Loading fills a caller-owned settings object
 * and an error text; the failure cases demand false plus an error naming both the file and the
 * offending key. The host name case skips loading and sets fields directly, so it covers only the
 * derivation. The path case drives the lookup through an argument list and one environment
 * variable.
 */
#include "common/installation_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestInstallationSettings : public QObject {
    Q_OBJECT
private slots:
    void demoFile() {
        InstallationSettings s;
        QString error;
        // The path starts from ORVANE_SOURCE_DIR, so the variable must point at the source tree;
        // unset, it would become /assets/demo.ini and the load error would be printed.
        QVERIFY2(InstallationSettings::load(qEnvironmentVariable("ORVANE_SOURCE_DIR") +
                                                QStringLiteral("/assets/demo.ini"),
                                            &s, &error),
                 qPrintable(error));
        QCOMPARE(s.accountBase.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(s.businessBase.host(), QStringLiteral("127.0.0.2"));
        QCOMPARE(s.defaultLocalBase(), QStringLiteral("http://127.0.0.3:5000"));
        QVERIFY(!s.subnetScans); // the demo never probes real subnets
        for (const QUrl &u : {s.accountBase, s.businessBase, s.productSite, s.qrService})
            QVERIFY(u.host().startsWith(QLatin1String("127.")));
    }

    void hostNames() {
        InstallationSettings s;
        s.localHostName = QStringLiteral("servidor-orvane.local");
        s.secondHostName = QStringLiteral("zelto.local");
        QCOMPARE(s.defaultLocalBase(), QStringLiteral("http://servidor-orvane.local:5000"));
        QCOMPARE(s.fallbackLocalBase(), QStringLiteral("http://servidor-orvane:5000"));
        QCOMPARE(s.fixedHostNames(),
                 QStringList({QStringLiteral("servidor-orvane.local"), QStringLiteral("servidor-orvane"),
                              QStringLiteral("zelto.local")}));
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mentions");
        // Rows pair a file's content with the section/key its error must mention, here because
        // account_base is absent.
        QTest::newRow("missing account")
            << QByteArray("[services]\nbusiness_base=https://a.example\n[local_server]\nhost_name=x.local\n")
            << QStringLiteral("services/account_base");
        QTest::newRow("bad scheme") << QByteArray(
                                           "[services]\naccount_base=ftp://a.example\nbusiness_base=https://"
                                           "b.example\n[local_server]\nhost_name=x.local\n")
                                    << QStringLiteral("services/account_base");
        QTest::newRow("no host name")
            << QByteArray("[services]\naccount_base=https://a.example\nbusiness_base=https://b.example\n")
            << QStringLiteral("local_server/host_name");
        QTest::newRow("bad switch")
            << QByteArray("[services]\naccount_base=https://a.example\nbusiness_base=https://"
                          "b.example\n[local_server]\nhost_name=x.local\n[discovery]\nsubnet_scans=maybe\n")
            << QStringLiteral("discovery/subnet_scans");
        // The explicit length 9 is needed because the content starts with a zero byte; without it
        // the array would end there and be empty.
        QTest::newRow("binary garbage")
            << QByteArray("\x00\xff\xfe[[[\n=\n", 9) << QStringLiteral("services/account_base");
    }
    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("installation.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered bytes, so load() sees the whole content.
        f.close();
        InstallationSettings s;
        QString error;
        QVERIFY(!InstallationSettings::load(path, &s, &error));
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("installation.ini")), qPrintable(error));
    }

    void missingFile() {
        InstallationSettings s;
        QString error;
        QVERIFY(!InstallationSettings::load(QStringLiteral("/nonexistent/orvane.ini"), &s, &error));
        QVERIFY(error.contains(QStringLiteral("/nonexistent/orvane.ini")));
    }

    void locateOrder() {
        // The variable stays set during all three lookups, so the first two prove that either
        // spelling of the argument wins over it.
        qputenv("ORVANE_INSTALLATION", "/from/env.ini");
        QCOMPARE(InstallationSettings::locate(
                     {QStringLiteral("orvane"), QStringLiteral("--installation"), QStringLiteral("/a.ini")}),
                 QStringLiteral("/a.ini"));
        QCOMPARE(
            InstallationSettings::locate({QStringLiteral("orvane"), QStringLiteral("--installation=/b.ini")}),
            QStringLiteral("/b.ini"));
        QCOMPARE(InstallationSettings::locate({QStringLiteral("orvane")}), QStringLiteral("/from/env.ini"));
        qunsetenv("ORVANE_INSTALLATION");
    }
};

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "test_installation_settings.moc"
