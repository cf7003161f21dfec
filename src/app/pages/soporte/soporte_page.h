#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ChatBubbleList;
class QLabel;
class QLineEdit;
class QPushButton;
class SoporteController;

// The "Soporte" page: the chat with the AI assistant in one full-height panel (header with the logo
// and "En línea", the conversation, the input row). Enter or the send button sends.
class SoportePage : public QWidget {
    Q_OBJECT
public:
    explicit SoportePage(SoporteController *controller, QWidget *parent = nullptr);

    ChatBubbleList *conversacion() const { return m_lista; }
    QLineEdit *campo() const { return m_campo; }
    QPushButton *botonEnviar() const { return m_enviar; }

    // Sends what the field holds (nothing for a blank text).
    void enviarMensaje();
    // Brings the newest message into view (after it has been laid out).
    void scrollToBottom();

private:
    QCoro::Task<> aplicarTema();

    QPointer<SoporteController> m_controller;
    QLabel *m_logo = nullptr;
    quint64 m_logoAsked = 0; // the last decode asked for is the one shown
    ChatBubbleList *m_lista = nullptr;
    QLineEdit *m_campo = nullptr;
    QPushButton *m_enviar = nullptr;
};

namespace soporte {
PageFactory factory();
}
