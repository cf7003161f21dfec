#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class CajaController;
class MesaGrid;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class Spinner;
class TicketPage;
struct TicketData;

// The "Caja" page: the tables and the selected table's account on the left, the bill preview and
// its actions on the right; below 760 wide, one of the two under the tabs "Mesas" and "Tiquete".
// The full ticket view opens over it.
class CajaPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoDosPaneles = 760;

    explicit CajaPage(CajaController *controller, QWidget *parent = nullptr);

    bool dosPaneles() const { return m_dosPaneles; }
    TicketPage *ticketPage() const;

    // "Eliminar plato": asks, and removes the dish only on "Eliminar".
    QCoro::Task<> eliminarPedidoGrupo(QString plato);
    // "Impresora caja: ...": the printer picker for "caja".
    QCoro::Task<> seleccionarImpresoraCaja();
    void mostrarPestana(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshPedidos();
    void refreshPreview();
    void aplicarAncho();
    void abrirTicket(const TicketData &data);
    void cerrarTicket();

    QPointer<CajaController> m_controller;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_tabs = nullptr;
    QPushButton *m_tabMesas = nullptr;
    QPushButton *m_tabTiquete = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    int m_pestana = 0;
    bool m_dosPaneles = true;

    MesaGrid *m_grid = nullptr;
    Spinner *m_mesasSpinner = nullptr;
    QLabel *m_mesasVacio = nullptr;
    QVBoxLayout *m_pedidos = nullptr;
    QLabel *m_subtitulo = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QString m_previewKey;
    QPushButton *m_impresora = nullptr;
    QLabel *m_estadoImpresion = nullptr; // the station's print monitor, which prints the bills
    QPushButton *m_verTiquete = nullptr;
    QPushButton *m_cerrar = nullptr;
    QPointer<TicketPage> m_ticket;
};

namespace caja {
PageFactory factory();
}
