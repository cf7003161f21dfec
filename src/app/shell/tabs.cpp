#include "app/shell/tabs.h"

#include "app/pages/caja/caja_page.h"
#include "app/pages/comandas/comandas_page.h"
#include "app/pages/configuracion/configuracion_page.h"
#include "app/pages/historial/historial_page.h"
#include "app/pages/inicio/inicio_page.h"
#include "app/pages/inventario/inventario_page.h"
#include "app/pages/meseros/meseros_page.h"
#include "app/pages/pedidos/pedidos_page.h"
#include "app/pages/siigo/siigo_controller.h"
#include "app/pages/soporte/soporte_page.h"
#include "app/pages/ventas/ventas_page.h"

namespace tabs {
namespace {

using enum Role;

QList<TabEntry> builtIn() {
    return {
        {QStringLiteral("Inicio"), QStringLiteral("dashboard"), {}, true, inicio::factory()},
        {QStringLiteral("Inventario"),
         QStringLiteral("inventory_2"),
         {Administrador, Cocina},
         false,
         inventario::factory()},
        {QStringLiteral("Pedidos"),
         QStringLiteral("restaurant_menu"),
         {Administrador, Mesero},
         false,
         pedidos::factory()},
        {QStringLiteral("Historial"),
         QStringLiteral("history"),
         {Administrador, Caja, Mesero},
         false,
         historial::factory()},
        {QStringLiteral("Ventas"),
         QStringLiteral("receipt"),
         {Administrador, Caja},
         false,
         ventas::factory()},
        {QStringLiteral("Caja"),
         QStringLiteral("point_of_sale"),
         {Administrador, Caja},
         false,
         caja::factory()},
        {QStringLiteral("Comandas"),
         QStringLiteral("receipt_long"),
         {Administrador, Mesero, Cocina},
         false,
         comandas::factory()},
        {QStringLiteral("Meseros"), QStringLiteral("badge"), {Administrador}, false, meseros::factory()},
        {QStringLiteral("Soporte"),
         QStringLiteral("support_agent"),
         {Administrador, Mesero},
         false,
         soporte::factory()},
        // The icon font has no outlined long receipt; its outlined-looking sibling stands in.
        {QStringLiteral("Siigo"), QStringLiteral("request_quote"), {Administrador}, false, siigo::factory()},
        {QStringLiteral("Configuración"), QStringLiteral("settings"), {}, true, configuracion::factory()},
    };
}

// A function-local static, so the page factories are first asked for when some caller needs the
// table, not during static initialisation.
QList<TabEntry> &mutableTable() {
    static QList<TabEntry> rows = builtIn();
    return rows;
}

} // namespace

const QList<TabEntry> &table() {
    return mutableTable();
}

QStringList namesFor(int rolId) {
    const std::optional<Role> role = roles::fromId(rolId);
    QStringList names;
    for (const TabEntry &row : table()) {
        // An id without a role leaves `role` empty and yields just Inicio and Configuración;
        // Mesero yields Inicio, Pedidos, Historial, Comandas, Soporte and Configuración.
        if (row.everyRole || (role && row.roles.contains(*role)))
            names << row.tab;
    }
    return names;
}

// The pointer leads into the shared table: do not keep it across resetFactories, which replaces
// the rows.
const TabEntry *entry(const QString &tab) {
    for (const TabEntry &row : table()) {
        if (row.tab == tab)
            return &row;
    }
    return nullptr;
}

QString iconFor(const QString &tab) {
    const TabEntry *row = entry(tab);
    return row ? row->icon : QStringLiteral("help_outline");
}

void overrideFactory(const QString &tab, PageFactory factory) {
    for (TabEntry &row : mutableTable()) {
        if (row.tab == tab) {
            row.factory = std::move(factory);
            return; // tab names are unique; the factory is spent
        }
    }
}

void resetFactories() {
    mutableTable() = builtIn();
}

} // namespace tabs
