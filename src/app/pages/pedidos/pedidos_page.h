#pragma once

#include "app/shell/tabs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

class FormField;
class MesaCardsGrid;
class PedidosController;
class PlatoGrid;
class PorEnviarPanel;
class QVBoxLayout;
class Spinner;

// The "Pedidos" page: at least 700 wide, the order panel (5 parts) beside the summary (2 parts);
// narrower, the tabs "Mesa", "Platos" and "Resumen", also switched by a horizontal swipe. A thin
// view: every value lives in the controller, so the layout is rebuilt freely at the breakpoint.
class PedidosPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopMin = 700;

    explicit PedidosPage(PedidosController *controller, QWidget *parent = nullptr);

    bool isDesktop() const { return m_desktop; }
    QTabBar *tabBar() const { return m_tabs; }
    QStackedWidget *pages() const { return m_pages; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildDatosPedido();
    QWidget *buildMenu(bool conTitularYMesa);
    QWidget *buildResumen();
    QWidget *buildComboMesa();

    void refreshMesas();
    void ajustarMesa();
    void refreshCarrito();
    void refreshFormulario();
    void refreshEnviando();
    QWidget *filaCarrito(const QString &nombre, double precio, int cantidad);

    QPointer<PedidosController> m_controller;
    bool m_desktop = true;
    bool m_built = false;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;

    // Pieces of the layout shown now (null when that layout does not have them).
    QPointer<QLineEdit> m_titular;
    QPointer<QComboBox> m_comboMesa;
    QPointer<QScrollArea> m_scrollMesa;
    QPointer<MesaCardsGrid> m_mesaCards;
    QPointer<QLabel> m_estadoMesa;
    QPointer<QLineEdit> m_busqueda;
    QPointer<QPlainTextEdit> m_comentario;
    QPointer<PlatoGrid> m_grid;
    QPointer<QWidget> m_filas;
    QPointer<QLabel> m_vacio;
    QPointer<QLabel> m_total;
    QPointer<QPushButton> m_enviar;
    QPointer<Spinner> m_spinner;
    QPointer<PorEnviarPanel> m_porEnviar;
    QPointer<QTabBar> m_tabs;
    QPointer<QStackedWidget> m_pages;
};

namespace pedidos {
PageFactory factory();
}
