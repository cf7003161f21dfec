#include "app/start/login.h"

#include "common/display_flags.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/api.h"

#include <QDesktopServices>
#include <QPointer>

namespace {
// A reply may carry any amount of text; a notice shows a readable part of it.
QString shown(const QString &text) {
    // A text of 400 characters passes whole; one of 401 is cut to 400, trimmed and given the
    // ellipsis.
    if (text.size() <= InitSesionController::kMaxShownText)
        return text;
    return text.left(InitSesionController::kMaxShownText).trimmed() + QStringLiteral("…");
}
} // namespace

InitSesionController::InitSesionController(QObject *parent)
    : QObject(parent), m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {}

// Loading a stored light look into a new controller emits nothing, so a view has to apply the
// first look itself.
void InitSesionController::setDark(bool dark) {
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged(dark);
}

void InitSesionController::avisar(const QString &text) {
    emit message(text, MessageKind::Info, 0);
}

bool InitSesionController::loadStoredLook() {
    const bool dark = SettingsStore::instance().getBool(QLatin1String(ThemeState::kModoOscuro), false);
    loginDarkMode().set(dark);
    return dark;
}

void InitSesionController::loadTheme() {
    setDark(loadStoredLook());
}

void InitSesionController::toggleTheme() {
    const bool dark = !m_dark;
    SettingsStore::instance().setBool(QLatin1String(ThemeState::kModoOscuro), dark);
    loginDarkMode().set(dark);
    setDark(dark);
}

QJsonObject InitSesionController::safeMapFromBody(const QByteArray &text) {
    return api::replyObject(text);
}

QCoro::Task<> InitSesionController::login(QString usuario, QString password) {
    // Trimmed before the check, so spaces alone count as empty.
    usuario = usuario.trimmed();
    password = password.trimmed();
    if (usuario.isEmpty() || password.isEmpty()) {
        avisar(QStringLiteral("Ingresa usuario y contrasena."));
        co_return;
    }
    QPointer self(this);
    ++m_loginsRunning;
    const api::LoginResult r = co_await api::iniciarSesion(usuario, password);
    // The controller may be gone after the wait, and its counter with it, so this check comes
    // before the decrement.
    if (!self)
        co_return;
    --m_loginsRunning;
    switch (r.kind) {
    case api::LoginResult::Ok:
        // Stored before the signal, because its listeners move on to the role check at once.
        api::guardarSesion(r.sesion);
        emit sesionIniciada(r.sesion.usuarioId, r.sesion.rolId);
        break;
    case api::LoginResult::SesionInvalida:
        avisar(QStringLiteral("El servidor no devolvio una sesion valida."));
        break;
    case api::LoginResult::NoExiste:
        avisar(QStringLiteral("Usuario no encontrado. Tienes que registrarte, presiona el botón en la parte "
                              "superior derecha para realizar tu registro"));
        break;
    case api::LoginResult::Rechazado:
        avisar(r.message.isEmpty() ? QStringLiteral("No se pudo iniciar sesión.") : shown(r.message));
        break;
    case api::LoginResult::OtroCodigo:
        avisar(r.message.isEmpty() ? QStringLiteral("No se pudo iniciar sesion. Codigo %1.").arg(r.status)
                                   : shown(r.message));
        break;
    case api::LoginResult::SinConexion:
        avisar(QStringLiteral("No se pudo conectar con el servidor: ") + shown(r.message));
        break;
    }
}

bool InitSesionController::instalarAndroid() {
    // An empty opener would throw when called, so it is tested first and counts as a refusal.
    const bool opened = m_openUrl && m_openUrl(api::androidDownload());
    if (!opened)
        avisar(QStringLiteral("No se pudo abrir la descarga de Android."));
    return opened;
}
