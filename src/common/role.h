#pragma once

#include <QString>
#include <optional>

// The roles an account can have ("rol_id" on the wire). Any other id is not admitted.
enum class Role { Administrador = 1, Caja = 2, Mesero = 3, Cocina = 4 };

namespace roles {

// The role of a wire id, or nothing for an id that is not a role.
constexpr std::optional<Role> fromId(qint64 id) {
    if (id >= 1 && id <= 4)
        return static_cast<Role>(id);
    return std::nullopt;
}
constexpr int toId(Role role) {
    return static_cast<int>(role);
}
// Whether the role check lets this id into the home shell.
constexpr bool isAdmitted(qint64 id) {
    return fromId(id).has_value();
}
// "Administrador", "Caja", "Mesero", "Cocina"; "Usuario" for anything else.
QString name(std::optional<Role> role);
inline QString name(qint64 id) {
    return name(fromId(id));
}

} // namespace roles
