#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// Where the token is really kept: the platform credential store (QtKeychain) in the application, a
// store of their own in tests. Every operation completes asynchronously.
class CredentialBackend {
public:
    enum class Status { Ok, NotFound, Failed };
    struct ReadResult {
        Status status = Status::Failed;
        QString value;
    };
    virtual ~CredentialBackend() = default;
    virtual QCoro::Task<ReadResult> read(QString account) = 0;
    virtual QCoro::Task<Status> write(QString account, QString value) = 0;
    virtual QCoro::Task<Status> remove(QString account) = 0;

    // Windows Credential Manager, macOS Keychain, Secret Service.
    static std::shared_ptr<CredentialBackend> platform();
};

// Keeps the session token in the platform credential store. Reads are served from memory; writes
// go to memory at once and to the platform store in the background. When the platform store does
// not answer (a headless Linux machine without Secret Service), the token lives in memory for this
// run only.
//
// No token outlives a logout, whatever the platform store does: a delete that the store did not
// confirm (it was off for the run, failed or stalled) leaves a mark in the settings file (never the
// token), and the next load deletes the stored entry before anything reads it.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    // `account` tells installations apart (the settings file's path), so a test never sees or
    // overwrites the token of a real user.
    explicit CredentialStore(QString account, QObject *parent = nullptr);

    // Where the pending-delete mark is kept (the settings store wires its file in).
    struct PendingDeleteMark {
        std::function<bool()> isSet;
        std::function<void(bool)> set;
    };
    void setPendingDeleteMark(PendingDeleteMark mark) { m_mark = std::move(mark); }

    // Replaces the platform store (tests); the new one counts as available.
    void setBackend(std::shared_ptr<CredentialBackend> backend);

    // First finishes a pending delete, then loads the stored token; main awaits it before the
    // session check. After the load limit (5 s) it gives up: the platform store is off for the run
    // and an answer that comes later is ignored. The same holds when disablePlatform() is called
    // while the load runs. True when the platform store answered.
    QCoro::Task<bool> load();
    std::chrono::milliseconds loadTimeout() const { return m_loadTimeout; }
    void setLoadTimeout(std::chrono::milliseconds timeout) { m_loadTimeout = timeout; }

    // A delete of the stored entry is still to be finished (the next load does it first).
    bool deletePending() const { return markSet(); }

    QString token() const { return m_token; }
    bool hasToken() const { return !m_token.isEmpty(); }
    void setToken(const QString &token);
    void clearToken();

    // False once the platform store has failed: the token is then memory-only.
    bool platformAvailable() const { return m_platformAvailable; }
    // Turns the platform store off (ORVANE_KEYCHAIN=off, a load that took too long, tests).
    void disablePlatform() { m_platformAvailable = false; }

    // Waits until every background write issued so far has finished (tests, orderly exit).
    QCoro::Task<void> flush();

signals:
    void written(bool ok);

private:
    struct LoadState;
    QCoro::Task<> runLoad(std::shared_ptr<LoadState> state);
    QCoro::Task<> runWrite(QString value, bool remove);
    void persist(const QString &value, bool remove);
    bool markSet() const { return m_mark.isSet && m_mark.isSet(); }
    void setMark(bool on);

    QString m_account;
    QString m_token;
    std::shared_ptr<CredentialBackend> m_backend;
    PendingDeleteMark m_mark;
    bool m_platformAvailable = true;
    int m_pendingWrites = 0;
    std::chrono::milliseconds m_loadTimeout{5000};
};
