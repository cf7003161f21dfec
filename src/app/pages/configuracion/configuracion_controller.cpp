#include "app/shell/main_controller.h"

#include "common/settings_store.h"

// The settings page's share of the shell: preferences, online notifications and the update check.

void MainController::_cargarPreferenciasConfiguracion() {
    const auto &store = SettingsStore::instance();
    setDarkMode(store.getBool(QStringLiteral("modo_oscuro"), false));
    setNotificationsEnabled(store.getBool(QStringLiteral("notificaciones_activas"), true));
    setVisibleName(store.getString(QStringLiteral("nombre_visible"), QStringLiteral("Admin")));
}

// Fetching and showing the notices arrives with the settings page.
QCoro::Task<> MainController::_cargarNotificacionesOnline() {
    co_return;
}

// The version check arrives with the settings page.
QCoro::Task<> MainController::_revisarActualizaciones() {
    co_return;
}
