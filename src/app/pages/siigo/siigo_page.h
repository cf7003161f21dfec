#pragma once

#include "app/shell/tabs.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class IconButton;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SiigoController;
class SiigoLogLine;
class Spinner;

// The "Siigo" page: the link's credentials with its status and the test buttons, then the log of
// the latest tests. It draws the controller's state and forwards input; the access key field is
// emptied whenever the controller forgets the key.
class SiigoPage : public QWidget {
    Q_OBJECT
public:
    // User and partner side by side from this panel width on.
    static constexpr int kCamposEnFilaMin = 760;

    explicit SiigoPage(SiigoController *controller, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refrescar();
    void refrescarCampos();
    void refrescarIconos();
    void aplicarAncho(int width);
    void colocarSpinner();

    QPointer<SiigoController> m_controller;
    IconButton *m_recargar = nullptr;
    QLabel *m_estadoIcono = nullptr;
    QLabel *m_estado = nullptr;
    QBoxLayout *m_camposFila = nullptr;
    QLineEdit *m_usuario = nullptr;
    QLineEdit *m_partner = nullptr;
    QLineEdit *m_clave = nullptr;
    QGridLayout *m_botones = nullptr;
    QPushButton *m_guardar = nullptr;
    Spinner *m_guardando = nullptr;
    QList<QPushButton *> m_pruebas;
    QLabel *m_logVacio = nullptr;
    QList<SiigoLogLine *> m_lineas;
    int m_columnasBotones = 0;
};
