#pragma once

#include "app/pages/caja/caja_controller.h"

#include <QWidget>

class IconButton;
class QPushButton;
class TicketPaper;

// The full bill of a table, as it will be printed, with "Imprimir tiquete". It holds a snapshot
// taken when it was opened and follows no later change of the table.
class TicketPage : public QWidget {
    Q_OBJECT
public:
    explicit TicketPage(const TicketData &data, QWidget *parent = nullptr);

    TicketPaper *paper() const { return m_paper; }
    QPushButton *imprimirButton() const { return m_imprimir; }
    IconButton *backButton() const { return m_back; }

signals:
    // Each tap of "Imprimir tiquete": one more bill request.
    void imprimirSolicitado();
    void cerrar();

private:
    TicketPaper *m_paper;
    QPushButton *m_imprimir;
    IconButton *m_back;
};
