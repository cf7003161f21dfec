#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ConfigRow;
class ConfiguracionController;

// The "Configuración" page: a list of setting rows, each opening a small dialog or handing over to
// the shell. It draws the controller's state and asks it to change; it keeps nothing itself.
class ConfiguracionPage : public QWidget {
    Q_OBJECT
public:
    explicit ConfiguracionPage(ConfiguracionController *controller, QWidget *parent = nullptr);

    ConfigRow *row(const QString &objectName) const;

    QCoro::Task<> abrirPerfilConfig();
    QCoro::Task<> abrirNotificaciones();
    QCoro::Task<> abrirActualizaciones();
    QCoro::Task<> abrirApariencia();
    QCoro::Task<> abrirServidorLocal();
    QCoro::Task<> abrirCambioPassword();
    // The forecast's settings (focus, filters, support contact) open from here.
    void abrirConfiguracionIA();
    QCoro::Task<> probarImpresora();
    QCoro::Task<> probarTicketOrvane();

private:
    void refresh();

    QPointer<ConfiguracionController> m_controller;
    ConfigRow *m_estado = nullptr;
    ConfigRow *m_apariencia = nullptr;
    ConfigRow *m_servidor = nullptr;
};

namespace configuracion {
PageFactory factory();
}
