#pragma once

#include "app/shell/page_controller.h"

#include <QCoroTask>
#include <optional>

// The "Configuración" page's state and operations: the user's preferences (look, notifications,
// visible name) and the rows that hand over to the shell.
class ConfiguracionController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;

    bool darkMode() const;
    bool notificationsEnabled() const;
    QString visibleName() const;
    QString printStatus() const;

    // The local-server row's line: the administrator may search the network, the others type it.
    QString subtituloServidorLocal() const;

    // "Modo oscuro activo en todo el sistema." / "Modo claro activo en todo el sistema."
    QString subtituloApariencia() const;

    // Each stores its preference at once, applies it and says so.
    void setModoOscuro(bool dark);
    void setNotificaciones(bool on);
    // Stores the trimmed name; an empty one changes nothing and returns false.
    bool guardarPerfil(const QString &name);

    // The printer test page ("Orvane Prueba Impresora") and the system test ticket ("Orvane Prueba
    // Sistema") to `target` (nothing: the default printer); each ends in its message.
    QCoro::Task<> probarImpresora(std::optional<QString> target);
    QCoro::Task<> probarTicketOrvane(std::optional<QString> target);

    // Checks the three fields, then asks the account service to change the password; true when it
    // was changed (the dialog then closes). Every outcome ends in its message.
    QCoro::Task<bool> cambiarPassword(QString actual, QString nueva, QString confirmacion);

    void abrirSiigo();
    void forzarMonitorImpresion();
    void cerrarSesion();

signals:
    // Something the page shows changed (look, name, print status...).
    void changed();
};

namespace configuracion {
// An administrator's password: at least 10 characters, no space, a capital and a small letter (A-Z,
// a-z), a digit and one character that is none of those (an accented letter counts as such).
bool passwordAdminSegura(const QString &text);
} // namespace configuracion
