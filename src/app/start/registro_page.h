#pragma once

#include "app/start/registro_controller.h"

#include <QList>
#include <QWidget>

class ElidedLabel;
class IconButton;
class OrvaneGlass;
class QLineEdit;
class QPushButton;
class QScrollArea;
class Spinner;

// The sign-up screen, opened over the login screen: a transparent top bar with the back arrow and
// the title "Registro", and a centred glass card with the company's seven fields, a divider, the
// administrator's three fields and the "Registrar" button. Controls: "registroBack", the fields
// "restauranteNombreInput", "nitInput", "telefonoInput", "direccionInput", "correoInput",
// "documentoIdentidadInput", "sitioWebInput", "adminNombreInput", "usernameInput",
// "passwordInput", and "registrarButton".
class RegistroPage : public QWidget {
    Q_OBJECT
public:
    // The card's width when the window leaves room for it.
    static constexpr int kCardWidth = 430;

    explicit RegistroPage(QWidget *parent = nullptr);
    ~RegistroPage() override;

    RegistroController *controller() const { return m_controller; }
    // The form as typed now.
    registro::Formulario formulario() const;

signals:
    // The session record is stored; the screen gives way to the role check.
    void sesionIniciada(qint64 usuarioId, qint64 rolId);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildCard();
    void applyLook();
    void relayout();
    void showBusy(bool busy);
    void placeSpinner();
    void registrar();
    void volver();
    void entrar(qint64 usuarioId, qint64 rolId);

    RegistroController *m_controller;
    QScrollArea *m_scroll = nullptr;
    class QBoxLayout *m_bodyLayout = nullptr;
    OrvaneGlass *m_card = nullptr;
    IconButton *m_back = nullptr;
    QList<QLineEdit *> m_fields;
    QPushButton *m_button = nullptr;
    Spinner *m_spinner = nullptr;
    bool m_focused = false;
};
