#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

class ElidedLabel;
class HistorialCardGrid;
class HistorialController;
class PlatoGrid;
class PorEnviarPanel;
class Spinner;

// The "Historial" page: at least 760 wide, the account search and dishes (3 parts) beside the
// current account (2 parts); narrower, the tabs "Cuenta", "Pedidos" and "Agregar", also switched
// by a horizontal swipe. A thin view:
// every value lives in the controller, so the layout is rebuilt freely at the breakpoint.
class HistorialPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopMin = 760;

    explicit HistorialPage(HistorialController *controller, QWidget *parent = nullptr);
    bool isDesktop() const { return m_desktop; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *panel(const QString &titulo, const QString &subtitulo, QWidget *content,
                   QLabel **subtitleOut = nullptr);
    QWidget *buildCuenta(bool conResumen);
    QWidget *buildPlatos();
    QWidget *buildResumen();
    QWidget *buildComentario();
    QWidget *buildPedidos();
    QWidget *buildCarrito(bool conTotal);
    QWidget *buildEnviar();
    // `content` in a scroll area named `name` (object) and `title` (for screen readers).
    QWidget *scroll(QWidget *content, const char *name, const QString &title);

    void refreshTitulares();
    void refreshPedidos();
    void refreshCarrito();
    void refreshEstado();

    QPointer<HistorialController> m_controller;
    bool m_desktop = true;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;

    QPointer<HistorialCardGrid> m_titulares;
    QPointer<QLabel> m_sinTitulares;
    QPointer<Spinner> m_cargandoTitulares;
    QPointer<QPushButton> m_buscar;
    QPointer<Spinner> m_buscando;
    QPointer<QLabel> m_tituloMesa;
    QPointer<HistorialCardGrid> m_mesas;
    QPointer<QLabel> m_resumen;
    QPointer<ElidedLabel> m_resumenTotal;
    QPointer<QLabel> m_subtituloCuenta;
    QPointer<QVBoxLayout> m_pedidos;
    QPointer<QVBoxLayout> m_carrito;
    QPointer<QLabel> m_total;
    QPointer<QPlainTextEdit> m_comentario;
    QPointer<QLineEdit> m_busqueda;
    QPointer<PlatoGrid> m_grid;
    QPointer<QLabel> m_sinPlatos;
    QPointer<QPushButton> m_enviar;
    QPointer<Spinner> m_enviando;
    QPointer<PorEnviarPanel> m_porEnviar;
    QPointer<QPushButton> m_reintentar;
    QPointer<QTabBar> m_tabs;
    QPointer<QStackedWidget> m_pages;
};

namespace historial {
PageFactory factory();
}
