/*
 * Carries out the settings page's actions. Preference changes are written to the settings store,
 * then applied to the live objects in the page context, and only then announced with a message and
 * changed(), so listeners read the new values. The printer tests and the password change are
 * coroutines that wait on outside work, so after waiting they check the controller or the
 * request's result before going on.
 */
#include "app/pages/configuracion/configuracion_controller.h"

#include "app/shell/shell_preferences.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "printing/escpos.h"
#include "printing/print_job_monitor.h"
#include "printing/raw_printer.h"

#include "common/theme_state.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

bool ConfiguracionController::darkMode() const {
    // With no theme in the context this reads as light mode.
    return context().theme && context().theme->dark();
}

bool ConfiguracionController::notificationsEnabled() const {
    // Unlike the theme, preferences is used without a null check here and below, so the context
    // must carry it.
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

QString ConfiguracionController::subtituloServidorLocal() const {
    return context().isAdmin() ? QStringLiteral("Modo LAN y busqueda de servidores en el modem.")
                               : QStringLiteral("Conexion manual al servidor si falla el modo automatico.");
}

void ConfiguracionController::setModoOscuro(bool dark) {
    // Stored even when there is no live theme to switch; darkMode() reads that theme, not the
    // store.
    SettingsStore::instance().setBool(QLatin1String(ThemeState::kModoOscuro), dark);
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
    // A blank name changes nothing and shows no message; the false result is the caller's only
    // sign of it.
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

QCoro::Task<> ConfiguracionController::probarImpresora(std::optional<QString> target) {
    // The controller may be destroyed while the print is awaited. This pointer lives in the
    // coroutine's frame and turns null in that case, so it must be tested before isDisposed(),
    // which needs a live object.
    QPointer self(this);
    const QString printer = target.value_or(QString());
    const raw_printer::RawPrintResult r = co_await raw_printer::printRaw(
        escpos::crearPaginaPruebaImpresora(), QStringLiteral("Orvane Prueba Impresora"), printer);
    if (!self || isDisposed())
        co_return;
    if (!r.ok()) {
        notify(QStringLiteral("No se pudo imprimir: ") + r.errorText(), MessageKind::Error);
        co_return;
    }
    // A printer that prints again is no longer held back by the monitor.
    BackgroundPrintService::impresoraProbada(printer);
    notify(QStringLiteral("Prueba enviada a impresora"), MessageKind::Success);
}

QCoro::Task<> ConfiguracionController::probarTicketOrvane(std::optional<QString> target) {
    QPointer self(this);
    const escpos::EscPosResult doc = escpos::crearEscPosPruebaSistema();
    // The ticket can fail while it is being built, before anything is sent. Nothing has been
    // awaited yet, so self needs no test here.
    if (!doc.ok()) {
        notify(QStringLiteral("No se pudo imprimir: ") + raw_printer::exceptionText(doc.error),
               MessageKind::Error);
        co_return;
    }
    const QString printer = target.value_or(QString());
    const raw_printer::RawPrintResult r =
        co_await raw_printer::printRaw(doc.bytes, QStringLiteral("Orvane Prueba Sistema"), printer);
    if (!self || isDisposed())
        co_return;
    if (!r.ok()) {
        notify(QStringLiteral("No se pudo imprimir: ") + r.errorText(), MessageKind::Error);
        co_return;
    }
    BackgroundPrintService::impresoraProbada(printer);
    notify(QStringLiteral("Ticket Orvane enviado"), MessageKind::Success);
}

QCoro::Task<bool> ConfiguracionController::cambiarPassword(QString actual, QString nueva,
                                                           QString confirmacion) {
    if (actual.trimmed().isEmpty() || nueva.trimmed().isEmpty() || confirmacion.trimmed().isEmpty()) {
        notify(QStringLiteral("Completa todos los campos"), MessageKind::Error);
        co_return false;
    }
    // Compared untrimmed, so a trailing space in just one of them counts as a mismatch, although
    // the trimmed text is what gets checked and sent.
    if (nueva != confirmacion) {
        notify(QStringLiteral("Las contraseñas no coinciden"), MessageKind::Error);
        co_return false;
    }
    if (!configuracion::passwordAdminSegura(nueva.trimmed())) {
        notify(QStringLiteral("Usa minimo 10 caracteres, numero, mayuscula y simbolo"), MessageKind::Error);
        co_return false;
    }
    PageRequest change{.method = PageRequest::Post,
                       .url = api::account(QString::fromLatin1(api::kCambiarPassword)),
                       .body =
                           QJsonDocument(QJsonObject{{QStringLiteral("password_actual"), actual.trimmed()},
                                                     {QStringLiteral("password_nueva"), nueva.trimmed()}})
                               .toJson(QJsonDocument::Compact),
                       .secret = true};
    // The body above is built from these strings, so wiping them has to follow it; it is done
    // before the wait rather than after the answer.
    api::wipe(actual);
    api::wipe(nueva);
    api::wipe(confirmacion);
    const std::optional<PageAnswer> r = co_await request(std::move(change));
    // No result at all ends without a message and without touching the controller; a result that
    // was not answered is reported as a connection error.
    if (!r)
        co_return false;
    if (!r->answered) {
        notify(QStringLiteral("Error de conexion al cambiar contrasena"), MessageKind::Error);
        co_return false;
    }
    // Only 200 to 299 counts as success: 204 passes, 302 and 401 do not.
    if (r->status < 200 || r->status > 299) {
        notify(QStringLiteral("No se pudo cambiar la contrasena"), MessageKind::Error);
        co_return false;
    }
    notify(QStringLiteral("Contraseña actualizada"), MessageKind::Success);
    co_return true;
}

namespace configuracion {

bool passwordAdminSegura(const QString &text) {
    // The size counts UTF-16 units, so an emoji outside the basic plane counts as two.
    if (text.size() < 10)
        return false;
    bool upper = false, lower = false, digit = false, other = false;
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
        // Only ASCII letters and digits fill their own classes; anything else that is not a space
        // counts as the symbol, even ñ or É. "Clave-2024" passes with exactly 10 characters, while
        // "clave-2024" fails for lack of an uppercase letter.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            upper = true;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            lower = true;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else
            other = true;
    }
    return upper && lower && digit && other;
}

} // namespace configuracion
