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

    void abrirSiigo();
    void forzarMonitorImpresion();
    void cerrarSesion();

signals:
    // Something the page shows changed (look, name, print status...).
    void changed();
};
