#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSettings;
class CredentialStore;

// The station's persistent key–value map (an INI file). The key "session_token" never reaches the
// file: it lives in the platform credential store (see CredentialStore).
class SettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto kSessionToken = "session_token";
    // Set while a delete of the stored token is not confirmed by the credential store.
    static constexpr auto kCredentialDeletePending = "orvane_credential_delete_pending";

    // The process-wide store. Call open() (main, tests) before the first use; until then it works
    // on a file in the user's configuration folder.
    static SettingsStore &instance();

    // Points the store at `iniPath` (created when missing). Resolution order used by main:
    // --settings option, ORVANE_SETTINGS environment variable, the user's configuration folder.
    void open(const QString &iniPath);
    static QString defaultPath();
    QString filePath() const;

    bool contains(const QString &key) const;

    // Typed readers: a missing key, or one holding a value of another type, gives the default.
    bool getBool(const QString &key, bool def = false) const;
    qint64 getInt(const QString &key, qint64 def = 0) const;
    QString getString(const QString &key, const QString &def = {}) const;
    QStringList getStringList(const QString &key, const QStringList &def = {}) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);

    void remove(const QString &key);
    // Removes every key, the session token in the credential store included.
    void clear();
    // Removes every key but those `keep` says to keep; the session token goes in any case.
    void clearExcept(const std::function<bool(const QString &key)> &keep);

    CredentialStore &credentials();

signals:
    void changed(const QString &key);

private:
    SettingsStore();
    ~SettingsStore() override;
    void write(const QString &key, const QString &encoded);
    QString raw(const QString &key, bool *found) const;

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<CredentialStore> m_credentials;
};
