#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Spinner;
class VentasCardList;
class VentasController;

// The "Ventas" page: the header bar (title, date field, refresh), the day's two figures and the
// closed accounts as painted cards. It draws the controller's state and asks it to change.
class VentasPage : public QWidget {
    Q_OBJECT
public:
    // Narrower, the header puts its title above the date and the button, and the figures stack.
    static constexpr int kAnchoEstrecho = 560;

    explicit VentasPage(VentasController *controller, QWidget *parent = nullptr);

    VentasCardList *lista() const { return m_lista; }

    // The date picker (1 January 2023 to today); a picked date is loaded.
    QCoro::Task<> seleccionarFecha();
    // The edit and delete dialogs of account `index`, then the controller's write.
    QCoro::Task<> editarVenta(int index);
    QCoro::Task<> eliminarVenta(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshLoading();
    void colocarCabecera();

    QPointer<VentasController> m_controller;
    bool m_estrecho = false;
    QGridLayout *m_barra = nullptr;
    QBoxLayout *m_figuras = nullptr;
    QLabel *m_titulo = nullptr;
    QLineEdit *m_fecha = nullptr;
    QPushButton *m_actualizar = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_cuentas = nullptr;
    QLabel *m_subtotal = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_vacio = nullptr;
    VentasCardList *m_lista = nullptr;
};

namespace ventas {
PageFactory factory();
}
