#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>

// Keeps the session token in the platform credential store (Windows Credential Manager, macOS
// Keychain, Secret Service). Reads are served from memory; writes go to memory at once and to the
// platform store in the background. When the platform store does not answer (a headless Linux
// machine without Secret Service), the token lives in memory for this run only.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    // `account` tells installations apart (the settings file's path), so a test never sees or
    // overwrites the token of a real user.
    explicit CredentialStore(QString account, QObject *parent = nullptr);

    // Loads the stored token from the platform store; main awaits it before the session check.
    QCoro::Task<bool> load();

    QString token() const { return m_token; }
    bool hasToken() const { return !m_token.isEmpty(); }
    void setToken(const QString &token);
    void clearToken();

    // False once the platform store has failed: the token is then memory-only.
    bool platformAvailable() const { return m_platformAvailable; }
    // Turns the platform store off (ORVANE_KEYCHAIN=off, or tests of the fallback).
    void disablePlatform() { m_platformAvailable = false; }

    // Waits until every background write issued so far has finished (tests, orderly exit).
    QCoro::Task<void> flush();

signals:
    void written(bool ok);

private:
    void persist(const QString &value, bool remove);

    QString m_account;
    QString m_token;
    bool m_platformAvailable = true;
    int m_pendingWrites = 0;
};
