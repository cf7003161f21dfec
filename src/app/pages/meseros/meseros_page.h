#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class FormField;
class MeserosController;
class MeserosTableModel;
class MeserosTableView;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class StatePane;

// The staff accounts page: the form that registers or changes an account and the table of the
// restaurant's staff. Side by side on a wide page, one above the other otherwise. It draws the
// controller's state and forwards input; removing an account asks first.
class MeserosPage : public QWidget {
    Q_OBJECT
public:
    // Form and table side by side from this width of the page on.
    static constexpr int kSideBySideMin = 980;
    // The table scrolls sideways instead of squeezing its columns below this width.
    static constexpr int kCompactTableMax = 640;

    explicit MeserosPage(MeserosController *controller, QWidget *parent = nullptr);

    MeserosController *controller() const;

    // "Quitar": asks for confirmation, then removes the selected account.
    QCoro::Task<> quitar();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refrescarLista();
    void refrescarFormulario();
    void refrescarBotones();
    void refrescarIconos();
    void aplicarAncho(int width);

    QPointer<MeserosController> m_controller;
    QBoxLayout *m_paneles = nullptr;
    QWidget *m_formPanel = nullptr;
    QLineEdit *m_nombre = nullptr;
    QLineEdit *m_documento = nullptr;
    QLineEdit *m_usuario = nullptr;
    QComboBox *m_rol = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_registrar = nullptr;
    QPushButton *m_modificar = nullptr;
    QPushButton *m_quitar = nullptr;
    QPushButton *m_limpiar = nullptr;
    QGridLayout *m_acciones = nullptr;
    StatePane *m_estado = nullptr;
    MeserosTableModel *m_model = nullptr;
    MeserosTableView *m_tabla = nullptr;
    bool m_confirmando = false;
};

namespace meseros {
// The "Meseros" tab.
PageFactory factory();
} // namespace meseros
