#include "common/credential_store.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "support/testenv.h"

#include <QCoroSignal>
#include <QFile>
#include <QHash>
#include <QTest>

using namespace std::chrono_literals;
using Status = CredentialBackend::Status;

namespace {

// A platform credential store of the test's own. Its entries outlive the CredentialStore objects,
// as the real one outlives a restart; each kind of operation answers at once, fails, or stalls
// until release() (and then does what its mode says at that moment).
class FakePlatform : public QObject, public CredentialBackend {
    Q_OBJECT
public:
    enum Mode { Answer, Fail, Stall };
    QHash<QString, QString> entries;
    Mode readMode = Answer;
    Mode writeMode = Answer;
    Mode removeMode = Answer;
    int removes = 0;
    int reads = 0; // reads that have answered

    void release() { emit released(); }

    QCoro::Task<ReadResult> read(QString account) override {
        const Mode mode = co_await settled(&readMode);
        ++reads;
        if (mode == Fail)
            co_return ReadResult{Status::Failed, {}};
        if (!entries.contains(account))
            co_return ReadResult{Status::NotFound, {}};
        co_return ReadResult{Status::Ok, entries.value(account)};
    }
    QCoro::Task<Status> write(QString account, QString value) override {
        const Mode mode = co_await settled(&writeMode);
        if (mode == Fail)
            co_return Status::Failed;
        entries.insert(account, value);
        co_return Status::Ok;
    }
    QCoro::Task<Status> remove(QString account) override {
        ++removes;
        const Mode mode = co_await settled(&removeMode);
        if (mode == Fail)
            co_return Status::Failed;
        co_return entries.remove(account) ? Status::Ok : Status::NotFound;
    }

signals:
    void released();

private:
    // The mode in force once the operation may go on.
    QCoro::Task<Mode> settled(const Mode *mode) {
        while (*mode == Stall)
            co_await qCoro(this, &FakePlatform::released);
        co_return *mode;
    }
};

QByteArray fileText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SettingsStore &store() {
    return SettingsStore::instance();
}

// The next start of the application on the same settings file and platform store.
void restart(const TestEnv &env, const std::shared_ptr<FakePlatform> &platform) {
    store().open(env.settingsPath());
    store().credentials().setBackend(platform);
    store().credentials().setLoadTimeout(200ms);
}

const QString kOld = QStringLiteral("token-admin-anterior");
const QString kNew = QStringLiteral("token-mesero-nuevo");

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT
private slots:
    // A read that answers after the load gave up must not sign anybody in: neither when the
    // store's own limit ran out nor when the caller turned the store off meanwhile.
    void lateReadIsIgnored_data() {
        QTest::addColumn<bool>("callerGivesUp");
        QTest::newRow("load limit") << false;
        QTest::newRow("caller turns the store off") << true;
    }
    void lateReadIsIgnored() {
        QFETCH(bool, callerGivesUp);
        TestEnv env;
        auto platform = std::make_shared<FakePlatform>();
        platform->readMode = FakePlatform::Stall;
        CredentialStore credentials(QStringLiteral("cuenta"));
        credentials.setBackend(platform);
        platform->entries.insert(QStringLiteral("cuenta"), kOld);
        credentials.setLoadTimeout(callerGivesUp ? 1h : 50ms);
        bool loaded = true;
        bool done = false;
        auto loading = [&]() -> QCoro::Task<> {
            loaded = co_await credentials.load();
            done = true;
        };
        loading();
        if (callerGivesUp) {
            QTest::qWait(20);
            credentials.disablePlatform();
        } else {
            QTRY_VERIFY(done);
            QVERIFY(!loaded);
        }
        QVERIFY(!credentials.platformAvailable());
        platform->readMode = FakePlatform::Answer;
        platform->release();
        QTRY_COMPARE(platform->reads, 1);
        QTRY_VERIFY(done);
        QVERIFY(!credentials.hasToken());
        QCOMPARE(credentials.token(), QString());
    }

    // The platform store held the previous user's token when it stopped taking orders for the
    // run; a logout (or a whole-store clear) then reaches only memory. The next start deletes the
    // stored token before anything can read it.
    void logoutWithTheStoreOffLeavesNoToken_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("load limit ran out, logout") << "stalled load";
        QTest::newRow("a write failed, logout") << "failed write";
        QTest::newRow("the delete failed") << "failed delete";
        QTest::newRow("load limit ran out, clear") << "stalled load, clear";
    }
    void logoutWithTheStoreOffLeavesNoToken() {
        QFETCH(QString, how);
        TestEnv env;
        auto platform = std::make_shared<FakePlatform>();
        restart(env, platform);
        QVERIFY(QCoro::waitFor(store().credentials().load()));
        store().setString(QString::fromLatin1(SettingsStore::kSessionToken), kOld);
        QCoro::waitFor(store().credentials().flush());
        QCOMPARE(platform->entries.size(), 1);

        // Next run: the platform store misbehaves.
        restart(env, platform);
        if (how.startsWith(QLatin1String("stalled load"))) {
            platform->readMode = FakePlatform::Stall;
            QVERIFY(!QCoro::waitFor(store().credentials().load()));
            QVERIFY(!store().contains(QString::fromLatin1(SettingsStore::kSessionToken)));
            store().setString(QString::fromLatin1(SettingsStore::kSessionToken), kNew); // memory only
        } else {
            QVERIFY(QCoro::waitFor(store().credentials().load()));
            QCOMPARE(store().getString(QString::fromLatin1(SettingsStore::kSessionToken)), kOld);
            if (how == QLatin1String("failed write")) {
                platform->writeMode = FakePlatform::Fail;
                store().setString(QString::fromLatin1(SettingsStore::kSessionToken), kNew);
                QCoro::waitFor(store().credentials().flush());
            } else {
                platform->removeMode = FakePlatform::Fail;
            }
        }
        if (how.endsWith(QLatin1String("clear")))
            store().clear();
        else
            store().remove(QString::fromLatin1(SettingsStore::kSessionToken));
        QCoro::waitFor(store().credentials().flush());
        QVERIFY(!store().credentials().platformAvailable());
        QCOMPARE(platform->entries.value(store().filePath()), kOld); // still there, for now
        const QByteArray file = fileText(env.settingsPath());
        QVERIFY(file.contains(SettingsStore::kCredentialDeletePending));
        QVERIFY(!file.contains(kOld.toUtf8()));
        QVERIFY(!file.contains(kNew.toUtf8()));

        // The next start: the store answers again; the stale token goes before it is read.
        platform->readMode = platform->writeMode = platform->removeMode = FakePlatform::Answer;
        platform->release(); // the stalled read ends, unheard
        restart(env, platform);
        QVERIFY(QCoro::waitFor(store().credentials().load()));
        QVERIFY(!store().contains(QString::fromLatin1(SettingsStore::kSessionToken)));
        QVERIFY(platform->entries.isEmpty());
        QVERIFY(!fileText(env.settingsPath()).contains(SettingsStore::kCredentialDeletePending));

        // And the start after that reads normally again.
        const int removes = platform->removes;
        restart(env, platform);
        QVERIFY(QCoro::waitFor(store().credentials().load()));
        QCOMPARE(platform->removes, removes);
    }

    // While the pending delete keeps failing or stalling, the stored token is never read.
    void pendingDeleteThatFailsAgainReadsNothing_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("fails") << int(FakePlatform::Fail);
        QTest::newRow("stalls") << int(FakePlatform::Stall);
    }
    void pendingDeleteThatFailsAgainReadsNothing() {
        QFETCH(int, mode);
        TestEnv env;
        auto platform = std::make_shared<FakePlatform>();
        restart(env, platform);
        platform->entries.insert(store().filePath(), kOld);
        store().credentials().disablePlatform();
        store().remove(QString::fromLatin1(SettingsStore::kSessionToken));

        platform->removeMode = FakePlatform::Mode(mode);
        restart(env, platform);
        QVERIFY(!QCoro::waitFor(store().credentials().load()));
        QVERIFY(!store().contains(QString::fromLatin1(SettingsStore::kSessionToken)));
        QVERIFY(!store().credentials().platformAvailable());
        QVERIFY(fileText(env.settingsPath()).contains(SettingsStore::kCredentialDeletePending));
        // A stalled delete that ends after the limit changes nothing in this run either.
        platform->removeMode = FakePlatform::Answer;
        platform->release();
        QTest::qWait(20);
        QVERIFY(!store().contains(QString::fromLatin1(SettingsStore::kSessionToken)));
        QVERIFY(fileText(env.settingsPath()).contains(SettingsStore::kCredentialDeletePending));
    }

    // The start reads the platform store only when a session record may exist (or a delete is to
    // be finished): a station nobody signed in on comes up without loading the store.
    void startReadsTheStoreOnlyForARecord_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("removes");
        QTest::addColumn<QString>("token");
        QTest::newRow("never signed in") << "empty" << 0 << 0 << QString();
        QTest::newRow("signed in") << "record" << 1 << 0 << kOld;
        QTest::newRow("only a restaurant id left") << "restaurant id" << 1 << 0 << kOld;
        QTest::newRow("logged out") << "logged out" << 0 << 0 << QString();
        QTest::newRow("delete to finish") << "delete pending" << 0 << 1 << QString();
    }
    void startReadsTheStoreOnlyForARecord() {
        QFETCH(QString, station);
        QFETCH(int, reads);
        QFETCH(int, removes);
        QFETCH(QString, token);
        TestEnv env;
        auto platform = std::make_shared<FakePlatform>();
        restart(env, platform);
        QVERIFY(QCoro::waitFor(store().credentials().load())); // whatever an earlier run left
        if (station != QLatin1String("empty")) {
            session::save({kOld, 7, 1, 3});
            QCoro::waitFor(store().credentials().flush());
        }
        if (station == QLatin1String("restaurant id")) {
            store().remove(QString::fromLatin1(session::kUsuarioId));
            store().remove(QString::fromLatin1(session::kRolId));
        } else if (station == QLatin1String("logged out")) {
            session::remove();
            QCoro::waitFor(store().credentials().flush());
            platform->entries.insert(store().filePath(), kOld); // left behind by another program
        } else if (station == QLatin1String("delete pending")) {
            platform->removeMode = FakePlatform::Fail;
            session::remove();
            QCoro::waitFor(store().credentials().flush());
            QVERIFY(store().credentials().deletePending());
            platform->removeMode = FakePlatform::Answer;
        }
        const int readsBefore = platform->reads;
        const int removesBefore = platform->removes;
        restart(env, platform);
        QCoro::waitFor(session::loadAtStart());
        QCOMPARE(platform->reads - readsBefore, reads);
        QCOMPARE(platform->removes - removesBefore, removes);
        QCOMPARE(session::token(), token);
        QVERIFY(store().credentials().platformAvailable());
        // A sign-in after a skipped load still reaches the platform store.
        session::save({kNew, 7, 1, 3});
        QCoro::waitFor(store().credentials().flush());
        QCOMPARE(platform->entries.value(store().filePath()), kNew);
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "test_credential_store.moc"
