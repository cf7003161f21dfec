/*
 * Exercises the settings store and the credential store behind it: values must survive a reopen,
 * unchanged ones must not cause a write, and the session token must stay out of the settings file.
 * Most cases run with the platform keychain switched off, so the token lives in memory. The real
 * keychain is tested by starting this same program again inside a private D-Bus session, where
 * main() hands over to keychainChild() and the result returns as an exit code.
 */
#include "common/credential_store.h"
#include "common/settings_store.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

namespace {

// Blocks until the coroutine finishes while still running the event loop, which lets plain test
// functions use the asynchronous store.
template <typename T> T runTask(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

QByteArray fileText(const QString &path) {
    // A file that cannot be opened gives the same empty result as an empty one, so a check that
    // something is not in the file needs another check that the file was read.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs inside `dbus-run-session` with an unlocked gnome-keyring: writes a token through the store,
// then reads it back with a fresh credential store, as the next start of the application would.
int keychainChild(const QString &iniPath) {
    auto &store = SettingsStore::instance();
    store.open(iniPath);
    // Each failure has its own exit code for the parent process. Code 3 makes it skip the test,
    // while 4, 5 and 6 make it fail.
    if (!runTask(store.credentials().load()))
        return 3; // no credential store answered
    store.setString(QStringLiteral("session_token"), QStringLiteral("tok-keychain-123"));
    // Setting the token does not wait for the keychain, so the pending write must finish before
    // another store reads it.
    QCoro::waitFor(store.credentials().flush());
    // A token held only in memory would still read back from this store, so the platform must be
    // confirmed after the write.
    if (!store.credentials().platformAvailable())
        return 4;
    CredentialStore fresh(QFileInfo(iniPath).absoluteFilePath());
    if (!runTask(fresh.load()) || fresh.token() != QLatin1String("tok-keychain-123"))
        return 5;
    // Clearing the settings must also delete the stored token, which another new credential store
    // confirms after the flush.
    store.clear();
    QCoro::waitFor(store.credentials().flush());
    CredentialStore afterClear(QFileInfo(iniPath).absoluteFilePath());
    runTask(afterClear.load());
    return afterClear.token().isEmpty() ? 0 : 6;
}

} // namespace

// The settings store is a single shared instance, so each case that uses it first builds a
// TestEnv, whose settings path is where the store then writes.
class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void typedValuesSurviveReopen() {
        TestEnv env;
        auto &s = SettingsStore::instance();
        s.setBool(QStringLiteral("modo_oscuro"), true);
        s.setInt(QStringLiteral("orvane_lan_discovery_last_run"), 1765000000123LL);
        s.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral("EPSON TM-T20 (copia), sala"));
        // A comma inside an element must not split it, and the empty last element must not be
        // dropped: three go in and three come back.
        s.setStringList(QStringLiteral("cache_mesas"),
                        {QStringLiteral("Mesa 1"), QStringLiteral("Mesa, 2"), QString()});
        // A list of one must come back as a list and not as a plain text.
        s.setStringList(QStringLiteral("one"), {QStringLiteral("solo")});
        s.open(env.settingsPath()); // as the next start would
        QCOMPARE(s.getBool(QStringLiteral("modo_oscuro")), true);
        QCOMPARE(s.getInt(QStringLiteral("orvane_lan_discovery_last_run")), 1765000000123LL);
        QCOMPARE(s.getString(QStringLiteral("orvane_printer_caja")),
                 QStringLiteral("EPSON TM-T20 (copia), sala"));
        QCOMPARE(s.getStringList(QStringLiteral("cache_mesas")),
                 QStringList({QStringLiteral("Mesa 1"), QStringLiteral("Mesa, 2"), QString()}));
        QCOMPARE(s.getStringList(QStringLiteral("one")), QStringList{QStringLiteral("solo")});
        s.remove(QStringLiteral("modo_oscuro"));
        QVERIFY(!s.contains(QStringLiteral("modo_oscuro")));
        QCOMPARE(s.getBool(QStringLiteral("modo_oscuro"), false), false);
    }

    // Pages store their lists on every load; an unchanged value must not rewrite the whole file,
    // and a changed one still reaches the disk at once.
    void unchangedValueLeavesTheFileAlone() {
        TestEnv env;
        auto &s = SettingsStore::instance();
        const QStringList mesas{QStringLiteral("Mesa 1"), QStringLiteral("Terraza 2")};
        s.setStringList(QStringLiteral("cache_mesas"), mesas);
        s.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral("Caja 1"));
        QVERIFY(QFile::exists(env.settingsPath()));
        // The deleted file acts as a probe: any write would create it again, so its absence after
        // the repeated calls proves that none happened.
        QVERIFY(QFile::remove(env.settingsPath()));
        s.setStringList(QStringLiteral("cache_mesas"), mesas);
        s.setString(QStringLiteral("orvane_printer_caja"), QStringLiteral("Caja 1"));
        QVERIFY(!QFile::exists(env.settingsPath()));
        s.setStringList(QStringLiteral("cache_mesas"), mesas + QStringList{QStringLiteral("Barra")});
        QVERIFY(fileText(env.settingsPath()).contains("Barra"));
    }

    void wrongTypeGivesDefault() {
        TestEnv env;
        auto &s = SettingsStore::instance();
        // A stored value of another type is not converted; the reader returns the default its
        // caller passed.
        s.setString(QStringLiteral("k"), QStringLiteral("abc"));
        QCOMPARE(s.getBool(QStringLiteral("k"), true), true);
        QCOMPARE(s.getInt(QStringLiteral("k"), 7), 7);
        QCOMPARE(s.getStringList(QStringLiteral("k"), {QStringLiteral("d")}),
                 QStringList{QStringLiteral("d")});
        // Even true is not read as 1: asking for an integer gives the default, -1.
        s.setBool(QStringLiteral("b"), true);
        QCOMPARE(s.getInt(QStringLiteral("b"), -1), -1);
        s.setStringList(QStringLiteral("l"), {QStringLiteral("x")});
        QCOMPARE(s.getBool(QStringLiteral("l"), false), false);
        // A file edited by hand with a broken list and odd values.
        s.setString(QStringLiteral("cache_mesas"), QStringLiteral("[1, 2"));
        QVERIFY(s.getStringList(QStringLiteral("cache_mesas")).isEmpty());
        // This one is a complete array, but its elements are numbers rather than texts, so the
        // result is still the empty default.
        s.setString(QStringLiteral("cache_mesas"), QStringLiteral("[1, 2]"));
        QVERIFY(s.getStringList(QStringLiteral("cache_mesas")).isEmpty());
    }

    void tokenNeverReachesTheFile() {
        TestEnv env;
        auto &s = SettingsStore::instance();
        const QString token = QStringLiteral("secreto-9f8e7d6c");
        s.setString(QStringLiteral("session_token"), token);
        // An ordinary key makes sure the file gets written, so the checks below that the token is
        // missing do not pass on an absent file.
        s.setInt(QStringLiteral("usuario_id"), 7);
        QCOMPARE(s.getString(QStringLiteral("session_token")), token);
        QVERIFY(s.contains(QStringLiteral("session_token")));
        const QByteArray ini = fileText(env.settingsPath());
        QVERIFY(ini.contains("usuario_id"));
        QVERIFY(!ini.contains(token.toUtf8()));
        // The key name must be missing too, not only its value.
        QVERIFY(!ini.contains("session_token"));

        s.remove(QStringLiteral("session_token"));
        QVERIFY(!s.contains(QStringLiteral("session_token")));
        QCOMPARE(s.getString(QStringLiteral("session_token")), QString());

        s.setString(QStringLiteral("session_token"), token);
        // One clear() has to empty both places, the credential store and the settings file.
        s.clear();
        QVERIFY(s.getString(QStringLiteral("session_token")).isEmpty());
        QVERIFY(!s.contains(QStringLiteral("usuario_id")));
    }

    void tokenWrittenByHandIsMovedOut() {
        TestEnv env;
        {
            // The inner block destroys the QFile, which flushes and closes it before the store
            // opens the same path.
            QFile f(env.settingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nsession_token=viejo-123\nrol_id=3\n");
        }
        auto &s = SettingsStore::instance();
        // Opening moves the token: it stays readable through the same key but is gone from the
        // file, while the unrelated rol_id is kept.
        s.open(env.settingsPath());
        QCOMPARE(s.getString(QStringLiteral("session_token")), QStringLiteral("viejo-123"));
        QCOMPARE(s.getInt(QStringLiteral("rol_id")), 3);
        QVERIFY(!fileText(env.settingsPath()).contains("viejo-123"));
    }

    // Without a credential store the token lives for this run only.
    void memoryFallback() {
        TestEnv env;
        auto &s = SettingsStore::instance();
        QVERIFY(!s.credentials().platformAvailable()); // ORVANE_KEYCHAIN=off in the test environment
        s.setString(QStringLiteral("session_token"), QStringLiteral("solo-memoria"));
        QCOMPARE(s.getString(QStringLiteral("session_token")), QStringLiteral("solo-memoria"));
        s.open(env.settingsPath()); // a restart
        // After the reopen there is no platform store to load from, so load() reports false and
        // the token is gone.
        QVERIFY(runTask(s.credentials().load()) == false);
        QCOMPARE(s.getString(QStringLiteral("session_token")), QString());
    }

    // A headless machine without Secret Service: the platform store fails and we fall back.
    void headlessPlatformFailsOver() {
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("a session bus is present; this case needs a machine without one");
        TestEnv env;
        // The variable is read when the store is constructed, so it is unset only for that line
        // and put back at once for the cases that follow.
        qunsetenv("ORVANE_KEYCHAIN");
        CredentialStore store(env.settingsPath());
        qputenv("ORVANE_KEYCHAIN", "off");
        // The platform counts as available until it is tried; the failed load() switches it off,
        // and the token set afterwards is kept in memory.
        QVERIFY(store.platformAvailable());
        QVERIFY(!runTask(store.load()));
        QVERIFY(!store.platformAvailable());
        store.setToken(QStringLiteral("t"));
        QCOMPARE(store.token(), QStringLiteral("t"));
    }

    void realKeychain() {
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbus.isEmpty() || keyring.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
        TestEnv env;
        // The sh after the script fills $0, so $1 is the temporary home, $2 this program and $3
        // the settings path. HOME is moved so that the keyring is created in the temporary
        // directory, and exec makes the child's exit code the shell's own.
        const QString script = QStringLiteral(
            "export HOME=\"$1\"; mkdir -p \"$HOME/.local/share/keyrings\"; "
            "echo -n orvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
            "unset ORVANE_KEYCHAIN; exec \"$2\" --keychain-child \"$3\"");
        QProcess p;
        // Merging the channels puts the child's error output into the message shown when the test
        // fails.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(dbus, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                       QStringLiteral("sh"), env.dir(), QCoreApplication::applicationFilePath(),
                       env.settingsPath()});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAll();
        if (p.exitCode() == 3)
            QSKIP("the keyring daemon did not answer on this machine");
        QVERIFY2(p.exitCode() == 0, out.constData());
        QVERIFY(!fileText(env.settingsPath()).contains("tok-keychain-123"));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The child mode must be handled before QTest sees the arguments, since it does not know this
    // option. The application object already exists because both modes need an event loop.
    if (argc == 3 && qstrcmp(argv[1], "--keychain-child") == 0)
        return keychainChild(QString::fromLocal8Bit(argv[2]));
    TestSettingsStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_settings_store.moc"
