/*
 * Keeps the station's settings as text in an INI file and sends the session token to the
 * credential store instead. Typed setters encode their value and pass it to write(), which saves
 * it at once and emits changed(); typed getters decode what raw() returns and fall back to the
 * caller's default. The token key is singled out in contains(), getString(), setString() and
 * remove(), so those are the methods to use for it. open() replaces both stores together, and the
 * constructor calls it, so neither pointer is null afterwards.
 */
#include "common/settings_store.h"

#include "common/credential_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

// Values are kept as text in the INI file so that it stays readable and portable: booleans as
// "true"/"false", integers in decimal, lists as a JSON array. A reader of the wrong type gets its
// default instead of a guess.

SettingsStore &SettingsStore::instance() {
    static auto *store = new SettingsStore; // lives as long as the process
    return *store;
}

SettingsStore::SettingsStore() {
    open(defaultPath());
}
// Defined here because the header only forward-declares QSettings and CredentialStore, and
// unique_ptr needs the complete types to delete them.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.config/orvane") : dir)
        .filePath(QStringLiteral("settings.ini"));
}

// The path is made absolute so that a later change of working directory does not move the file.
// The credential store gets the same path and two callbacks for its pending-delete mark.
void SettingsStore::open(const QString &iniPath) {
    const QString path = QFileInfo(iniPath).absoluteFilePath();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_credentials = std::make_unique<CredentialStore>(path);
    const QString mark = QLatin1String(kCredentialDeletePending);
    // The callbacks reach m_settings through this at the time they run, so they use whichever file
    // is open then. They bypass write(), so a change of the mark emits no changed().
    m_credentials->setPendingDeleteMark(
        {[this, mark] { return m_settings->value(mark).toString() == QLatin1String("true"); },
         [this, mark](bool on) {
             if (on)
                 m_settings->setValue(mark, QStringLiteral("true"));
             else
                 m_settings->remove(mark);
             // Synced at once so that the mark is on disk if the process stops before the delete
             // is finished.
             m_settings->sync();
         }});
    // A token written by an older build into the file is moved out of it.
    if (m_settings->contains(QLatin1String(kSessionToken))) {
        const QString legacy = m_settings->value(QLatin1String(kSessionToken)).toString();
        // The key is removed even when its value is empty; the value has to be read before this
        // line.
        m_settings->remove(QLatin1String(kSessionToken));
        m_settings->sync();
        if (!legacy.isEmpty())
            m_credentials->setToken(legacy);
    }
}

QString SettingsStore::filePath() const {
    return m_settings->fileName();
}

CredentialStore &SettingsStore::credentials() {
    return *m_credentials;
}

bool SettingsStore::contains(const QString &key) const {
    if (key == QLatin1String(kSessionToken))
        return m_credentials->hasToken();
    return m_settings->contains(key);
}

// *found separates a missing key from one that holds an empty text. A hand-written a,b arrives
// from QSettings as a list, on which toString() would give nothing, so it is joined again.
QString SettingsStore::raw(const QString &key, bool *found) const {
    const QVariant v = m_settings->value(key);
    *found = v.isValid();
    if (v.typeId() == QMetaType::QStringList) // an INI value with commas, written by hand
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool SettingsStore::getBool(const QString &key, bool def) const {
    bool found = false;
    const QString v = raw(key, &found);
    if (!found)
        return def;
    if (v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("false"))
        return false;
    // Any other spelling, such as "True" or "1", counts as a value of the wrong type.
    return def;
}

qint64 SettingsStore::getInt(const QString &key, qint64 def) const {
    bool found = false;
    const QString v = raw(key, &found);
    if (!found)
        return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : def;
}

QString SettingsStore::getString(const QString &key, const QString &def) const {
    if (key == QLatin1String(kSessionToken))
        return m_credentials->hasToken() ? m_credentials->token() : def;
    bool found = false;
    const QString v = raw(key, &found);
    return found ? v : def;
}

QStringList SettingsStore::getStringList(const QString &key, const QStringList &def) const {
    bool found = false;
    const QString v = raw(key, &found);
    if (!found)
        return def;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(v.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return def;
    QStringList out;
    for (const QJsonValue item : doc.array()) {
        // One element that is not a string discards the whole list: ["a",1] gives the default, not
        // ["a"].
        if (!item.isString())
            return def;
        out << item.toString();
    }
    return out;
}

void SettingsStore::write(const QString &key, const QString &encoded) {
    // The file holds the menu's cache (hundreds of kilobytes with a big menu) and every write
    // rewrites all of it; pages store their lists on each load, mostly unchanged.
    const QVariant stored = m_settings->value(key);
    // An unchanged value returns without a write and without changed(). The type test matters for
    // a missing key: its invalid variant also reads as an empty text, yet storing "" must still
    // create the key.
    if (stored.typeId() == QMetaType::QString && stored.toString() == encoded)
        return;
    QDir().mkpath(QFileInfo(m_settings->fileName()).absolutePath());
    m_settings->setValue(key, encoded);
    m_settings->sync(); // a till may lose power at any moment
    emit changed(key);
}

void SettingsStore::setBool(const QString &key, bool value) {
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsStore::setInt(const QString &key, qint64 value) {
    write(key, QString::number(value));
}

void SettingsStore::setString(const QString &key, const QString &value) {
    if (key == QLatin1String(kSessionToken)) {
        // Unlike write(), this path does not compare with the old value, so changed() is emitted
        // even when the same token is set again.
        m_credentials->setToken(value);
        emit changed(key);
        return;
    }
    write(key, value);
}

void SettingsStore::setStringList(const QString &key, const QStringList &value) {
    // The JSON form keeps commas inside an element: the list "a,b" and "c" is read back as two
    // elements, not three.
    write(key,
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

void SettingsStore::remove(const QString &key) {
    if (key == QLatin1String(kSessionToken))
        m_credentials->clearToken();
    else {
        // QSettings also removes the keys below this one, so removing "a" takes "a/b" with it.
        // changed() follows even if the key did not exist.
        m_settings->remove(key);
        m_settings->sync();
    }
    emit changed(key);
}

void SettingsStore::clear() {
    m_settings->clear();
    m_settings->sync();
    // Comes after the file is emptied: a pending-delete mark set through the callback from open()
    // during this call would be wiped by a later clear().
    m_credentials->clearToken();
    // An empty key tells listeners that more than one setting may have changed.
    emit changed(QString());
}

void SettingsStore::clearExcept(const std::function<bool(const QString &key)> &keep) {
    // allKeys() returns a copy, so removing entries does not disturb the loop. The pending-delete
    // mark is in this list too and is put to keep() like any other key.
    const QStringList keys = m_settings->allKeys();
    for (const QString &key : keys)
        if (!keep(key))
            m_settings->remove(key);
    m_settings->sync();
    m_credentials->clearToken();
    emit changed(QString());
}
