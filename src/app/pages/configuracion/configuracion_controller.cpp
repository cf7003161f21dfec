#include "app/pages/configuracion/configuracion_controller.h"

#include "app/shell/shell_preferences.h"
#include "common/settings_store.h"
#include "theme/theme_state.h"

bool ConfiguracionController::darkMode() const {
    return context().theme && context().theme->dark();
}

bool ConfiguracionController::notificationsEnabled() const {
    return context().preferences->notificationsEnabled();
}

QString ConfiguracionController::visibleName() const {
    return context().preferences->visibleName();
}

QString ConfiguracionController::printStatus() const {
    return context().preferences->printStatus();
}

QString ConfiguracionController::subtituloApariencia() const {
    return darkMode() ? QStringLiteral("Modo oscuro activo en todo el sistema.")
                      : QStringLiteral("Modo claro activo en todo el sistema.");
}

void ConfiguracionController::setModoOscuro(bool dark) {
    SettingsStore::instance().setBool(QLatin1String(ShellPreferences::kModoOscuro), dark);
    if (context().theme)
        context().theme->setDark(dark);
    notify(dark ? QStringLiteral("Modo oscuro activado") : QStringLiteral("Modo claro activado"));
    emit changed();
}

void ConfiguracionController::setNotificaciones(bool on) {
    SettingsStore::instance().setBool(QLatin1String(ShellPreferences::kNotificaciones), on);
    context().preferences->setNotificationsEnabled(on);
    notify(on ? QStringLiteral("Notificaciones activadas") : QStringLiteral("Notificaciones desactivadas"));
    emit changed();
}

bool ConfiguracionController::guardarPerfil(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    SettingsStore::instance().setString(QLatin1String(ShellPreferences::kNombreVisible), trimmed);
    context().preferences->setVisibleName(trimmed);
    notify(QStringLiteral("Perfil actualizado"));
    emit changed();
    return true;
}

void ConfiguracionController::abrirSiigo() {
    if (context().goToTab)
        context().goToTab(QStringLiteral("Siigo"));
}

void ConfiguracionController::forzarMonitorImpresion() {
    if (context().forzarMonitorImpresion)
        context().forzarMonitorImpresion();
}

void ConfiguracionController::cerrarSesion() {
    if (context().cerrarSesion)
        context().cerrarSesion();
}
