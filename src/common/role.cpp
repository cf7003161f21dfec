/*
 * Gives the display name of a role, with a general word when there is none.
 */
#include "common/role.h"

namespace roles {

QString name(std::optional<Role> role) {
    if (!role)
        return QStringLiteral("Usuario");
    switch (*role) {
    case Role::Administrador:
        return QStringLiteral("Administrador");
    case Role::Caja:
        return QStringLiteral("Caja");
    case Role::Mesero:
        return QStringLiteral("Mesero");
    case Role::Cocina:
        return QStringLiteral("Cocina");
    }
    // Reached only by a Role value outside the four enumerators.
    return QStringLiteral("Usuario");
}

} // namespace roles
