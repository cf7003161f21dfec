#pragma once

#include "common/role.h"

#include <QDate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class EventHub;
namespace api {
class PedidosPorEnviar;
}
class RestaurantData;
class ShellLayout;
class ShellPreferences;
class QWidget;
class ThemeState;

// Everything a page gets from the home shell. Pages reach the shell only through this: the
// signed-in user, the business base, the shell's shared objects and navigation to another tab.
// The objects live as long as the shell; a page's controller lives at most as long.
struct PageContext {
    int usuarioId = 0;
    int rolId = 0;
    std::optional<qint64> restauranteId;
    QUrl businessBase;

    ThemeState *theme = nullptr;                // dark or light, with a change signal
    ShellLayout *layout = nullptr;              // wide / medium / narrow, with a change signal
    EventHub *events = nullptr;                 // the station's realtime events, by type
    RestaurantData *data = nullptr;             // the administration datasets
    ShellPreferences *preferences = nullptr;    // visible name, notifications, print status
    api::PedidosPorEnviar *porEnviar = nullptr; // the signed-in user's outbox of unsent orders

    // Shows another tab (or "No tienes acceso a ..." for a tab the role lacks).
    std::function<void(const QString &tab)> goToTab;
    // Asks the user to confirm the logout and, when confirmed, ends the session.
    std::function<void()> cerrarSesion;
    // Makes the print monitor poll its queues now.
    std::function<void()> forzarMonitorImpresion;
    // Builds the page of another tab inside `parent` over the shell's one controller of that tab,
    // so both placements show one state (null where the shell has no such page): "Inventario"
    // shows "Meseros" as a sub-tab this way.
    std::function<QWidget *(const QString &tab, QWidget *parent)> embedPage;

    // The station's calendar; tests set a day of their own. Read whenever "today" is used, so that a
    // station signed in past midnight works on the new day.
    std::function<QDate()> clock;
    QDate today() const { return clock ? clock() : QDate::currentDate(); }

    std::optional<Role> role() const { return roles::fromId(rolId); }
    bool isAdmin() const { return role() == Role::Administrador; }
};
