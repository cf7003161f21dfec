/*
 * Keeps the signed-in account's record through SettingsStore, which sends the token to the
 * credential store and the ids to the INI file. Until loadAtStart() has finished, token() can be
 * empty although the ids of a stored session are present.
 */
#include "common/session.h"

#include "common/credential_store.h"
#include "common/settings_store.h"

namespace session {

const QStringList &keys() {
    static const QStringList all{QLatin1String(kToken), QLatin1String(kUsuarioId), QLatin1String(kRolId),
                                 QLatin1String(kRestauranteId)};
    return all;
}

QString token() {
    return SettingsStore::instance().getString(QLatin1String(kToken));
}

std::optional<qint64> restauranteId() {
    const auto &store = SettingsStore::instance();
    // Checked first so that no stored restaurant differs from a stored 0.
    if (!store.contains(QLatin1String(kRestauranteId)))
        return std::nullopt;
    return store.getInt(QLatin1String(kRestauranteId));
}

bool recordMayExist() {
    const auto &store = SettingsStore::instance();
    // The token is not consulted: before the load, memory may not show one that the platform store
    // holds.
    return store.contains(QLatin1String(kUsuarioId)) || store.contains(QLatin1String(kRolId)) ||
           store.contains(QLatin1String(kRestauranteId));
}

QCoro::Task<> loadAtStart() {
    CredentialStore &credentials = SettingsStore::instance().credentials();
    // After a logout the ids are gone, yet an unconfirmed delete still needs load() to finish it.
    if (!recordMayExist() && !credentials.deletePending())
        co_return;
    const bool answered = co_await credentials.load();
    if (!answered)
        credentials.disablePlatform();
}

void save(const SessionRecord &record) {
    SettingsStore::instance().setString(QLatin1String(kToken), record.token);
    saveIds(record.usuarioId, record.rolId, record.restauranteId);
}

void saveIds(qint64 usuarioId, qint64 rolId, qint64 restauranteId) {
    auto &store = SettingsStore::instance();
    store.setInt(QLatin1String(kUsuarioId), usuarioId);
    store.setInt(QLatin1String(kRolId), rolId);
    store.setInt(QLatin1String(kRestauranteId), restauranteId);
}

void remove() {
    auto &store = SettingsStore::instance();
    // Goes key by key because the store's clear() would wipe the station's other settings too.
    for (const QString &key : keys())
        store.remove(key);
}

} // namespace session
