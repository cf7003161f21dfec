#pragma once

#include "common/settings_store.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The signed-in account as the station keeps it.
struct SessionRecord {
    QString token;
    qint64 usuarioId = 0;
    qint64 rolId = 0;
    qint64 restauranteId = 0;
};

// The one reader and writer of the session record in the settings store. The token goes to the
// credential store (the settings store routes "session_token" there); the ids are plain keys.
namespace session {

inline constexpr const char *kToken = SettingsStore::kSessionToken;
inline constexpr char kUsuarioId[] = "usuario_id";
inline constexpr char kRolId[] = "rol_id";
inline constexpr char kRestauranteId[] = "restaurante_id";

// The four keys, in the order they are written.
const QStringList &keys();

// The stored token (empty when none).
QString token();
// The stored restaurant id, when there is one.
std::optional<qint64> restauranteId();
// Whether a record may be stored: one of the ids is present. The token is only ever written with
// them and removed with them, so without one no stored token belongs to a session.
bool recordMayExist();
// The start's read of the platform credential store, before the session check. Skipped when no
// record may exist (the login then comes up without loading or waiting for the platform store),
// unless a delete is still to be finished. A store that does not answer is off for the run.
QCoro::Task<> loadAtStart();
// Writes the whole record: token, user, role, restaurant, in that order.
void save(const SessionRecord &record);
// Writes the three ids only (a session check that confirmed the stored token).
void saveIds(qint64 usuarioId, qint64 rolId, qint64 restauranteId);
// Removes exactly the four keys; every other setting of the station stays.
void remove();

} // namespace session
