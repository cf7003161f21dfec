/*
 * Builds the cash desk's widgets and keeps them in step with CajaController: its changed signal
 * runs refresh(), which rereads the controller's state, and taps go back as calls on the
 * controller. The page keeps no account data, just the widgets, the chosen tab and the keys that
 * tell whether the dish cards or the preview need rebuilding. A stacked layout holds the main view
 * and, in front of it, at most one TicketPage made from the snapshot that ticketRequested carries.
 * Removing a dish and choosing a printer are coroutines, which check after their wait that page
 * and controller still exist.
 */
#include "app/pages/caja/caja_page.h"

#include "app/pages/caja/caja_controller.h"
#include "app/pages/caja/caja_widgets.h"
#include "app/pages/caja/ticket_page.h"
#include "app/printing/printer_picker.h"
#include "common/theme_state.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/page_scroll.h"
#include "theme/spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Word wrap is on for the labels made here, so a long text grows downwards instead of widening its
// panel. The label has no parent until a layout takes it.
QLabel *label(const QString &text, const char *role, const QString &name = {}) {
    auto *l = new QLabel(text);
    l->setProperty("role", QString::fromLatin1(role));
    l->setWordWrap(true);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A header bar: title over subtitle.
OrvaneSolidBar *header(const QString &title, const QString &subtitle, QLabel **subtitleOut,
                       const QString &name) {
    auto *bar = new OrvaneSolidBar(20);
    bar->setObjectName(name);
    auto *v = new QVBoxLayout(bar);
    v->setContentsMargins(18, 12, 18, 12);
    v->setSpacing(2);
    v->addWidget(label(title, "title"));
    QLabel *sub = label(subtitle, "secondary", name + QStringLiteral("Subtitle"));
    sub->setMinimumWidth(1); // it names the table's holders: a long one wraps or is cut, never widens the bar
    v->addWidget(sub);
    // A caller whose subtitle stays the same passes nullptr; the bill's header keeps the pointer,
    // because refresh() rewrites that text with the holders' names.
    if (subtitleOut)
        *subtitleOut = sub;
    return bar;
}

QPushButton *fullWidth(const QString &text, const QString &name, ButtonRole role) {
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    // The accessible name is copied once. Code that changes the text later has to set the name
    // again, as refresh() does, or a screen reader goes on reading the old words.
    b->setAccessibleName(text);
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setButtonRole(b, role);
    return b;
}

// Later, not now: the old cards may be in the middle of handling their own click.
void clear(QLayout *layout) {
    // takeAt() hands the item over to the caller, so it is deleted here. Its widget is hidden at
    // once, so that it doesn't show beside the new cards, and is deleted later from the event
    // loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

CajaPage::CajaPage(CajaController *controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("cajaPage"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_main = new QWidget;
    auto *mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(10);

    // Narrow: the two panels under two tabs.
    m_tabs = new QWidget;
    m_tabs->setObjectName(QStringLiteral("cajaTabs"));
    auto *tabsRow = new QHBoxLayout(m_tabs);
    tabsRow->setContentsMargins(20, 12, 20, 0);
    tabsRow->setSpacing(8);
    // Primary marks the tab in front, which matches m_pestana's starting value of 0;
    // mostrarPestana() swaps the two roles.
    m_tabMesas = fullWidth(QStringLiteral("Mesas"), QStringLiteral("tabMesas"), ButtonRole::Primary);
    m_tabTiquete = fullWidth(QStringLiteral("Tiquete"), QStringLiteral("tabTiquete"), ButtonRole::Secondary);
    tabsRow->addWidget(m_tabMesas);
    tabsRow->addWidget(m_tabTiquete);
    connect(m_tabMesas, &QPushButton::clicked, this, [this] { mostrarPestana(0); });
    connect(m_tabTiquete, &QPushButton::clicked, this, [this] { mostrarPestana(1); });
    mainColumn->addWidget(m_tabs);

    // Left: tables and the account's dishes.
    auto *leftContent = new QWidget;
    auto *left = new QVBoxLayout(leftContent);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(12);
    left->addWidget(header(QStringLiteral("Caja"),
                           QStringLiteral("Selecciona una mesa y revisa los titulares de la cuenta."),
                           nullptr, QStringLiteral("cajaHeader")));
    left->addWidget(label(QStringLiteral("Mesas"), "heading"));
    // The spinner, the "no tables" label and the grid share this place: refresh() shows exactly
    // one of them.
    m_mesasSpinner = new Spinner(32);
    m_mesasSpinner->setObjectName(QStringLiteral("mesasSpinner"));
    left->addWidget(m_mesasSpinner, 0, Qt::AlignHCenter);
    m_mesasVacio =
        label(QStringLiteral("No hay mesas disponibles."), "secondary", QStringLiteral("mesasVacio"));
    left->addWidget(m_mesasVacio);
    m_grid = new MesaGrid;
    connect(m_grid, &MesaGrid::mesaElegida, this, [this](const QString &mesa) {
        // The controller is held in a QPointer and may be destroyed before the page, so the
        // handlers test it before each use.
        if (m_controller)
            m_controller->seleccionarMesa(mesa);
    });
    left->addWidget(m_grid);
    left->addWidget(label(QStringLiteral("Pedidos de la cuenta"), "heading"));
    // This box is also where refreshPedidos() keeps its key, as a property of the layout's parent
    // widget.
    auto *pedidosBox = new QWidget;
    pedidosBox->setObjectName(QStringLiteral("pedidosBox"));
    m_pedidos = new QVBoxLayout(pedidosBox);
    m_pedidos->setContentsMargins(0, 0, 0, 0);
    m_pedidos->setSpacing(10);
    left->addWidget(pedidosBox);
    m_left = scrollingPage(leftContent, QStringLiteral("Mesas y pedidos de la cuenta"));
    m_left->setObjectName(QStringLiteral("cajaMesasPanel"));

    // Right: the bill preview and its actions.
    m_right = new QWidget;
    m_right->setObjectName(QStringLiteral("cajaTiquetePanel"));
    auto *right = new QVBoxLayout(m_right);
    right->setContentsMargins(20, 20, 20, 20);
    right->setSpacing(12);
    right->addWidget(
        header(QStringLiteral("Tiquete"), QString(), &m_subtitulo, QStringLiteral("tiqueteHeader")));
    m_previewScroll = new QScrollArea;
    m_previewScroll->setObjectName(QStringLiteral("previewScroll"));
    m_previewScroll->setAccessibleName(QStringLiteral("Tiquete"));
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    m_previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_previewScroll->viewport()->setAutoFillBackground(false);
    // The stretch of 1 gives the preview the height that is left over, so the buttons below keep
    // their full size on a low window and the paper scrolls.
    right->addWidget(m_previewScroll, 1);
    m_impresora = fullWidth(QString(), QStringLiteral("impresoraCaja"), ButtonRole::Secondary);
    m_verTiquete =
        fullWidth(QStringLiteral("Ver tiquete completo"), QStringLiteral("verTiquete"), ButtonRole::Tinted);
    m_cerrar =
        fullWidth(QStringLiteral("Cerrar cuenta"), QStringLiteral("cerrarCuenta"), ButtonRole::Primary);
    m_estadoImpresion = label(QString(), "secondary", QStringLiteral("estadoImpresion"));
    m_estadoImpresion->setWordWrap(true);
    right->addWidget(m_impresora);
    right->addWidget(m_estadoImpresion);
    right->addWidget(m_verTiquete);
    right->addWidget(m_cerrar);
    // The task object dies at the end of the handler, but a QCoro coroutine runs on without it.
    // The click is therefore finished while the picker still waits for an answer.
    connect(m_impresora, &QPushButton::clicked, this,
            [this] { QCoro::Task<> t = seleccionarImpresoraCaja(); });
    connect(m_verTiquete, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->abrirVistaTicket();
    });
    connect(m_cerrar, &QPushButton::clicked, this, [this] {
        if (m_controller) {
            QCoro::Task<> t = m_controller->cerrarCuenta();
        }
    });

    // The stretches share the width 3 to 2, as far as the panels' minimum widths allow: 1000
    // pixels give 600 for the tables and 400 for the bill. When one panel is hidden, the other
    // gets the whole width.
    auto *panels = new QHBoxLayout;
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(m_left, 3);
    panels->addWidget(m_right, 2);
    mainColumn->addLayout(panels, 1);
    m_stack->addWidget(m_main);

    // The controller must not be null here; factory() makes sure of that before it creates the
    // page.
    connect(controller, &CajaController::changed, this, &CajaPage::refresh);
    connect(controller, &CajaController::ticketRequested, this, &CajaPage::abrirTicket);
    // These two come last because they use the widget pointers without a check, so the widgets
    // have to exist by now. The call to refresh() also shows state that the controller had before
    // the page was connected.
    aplicarAncho();
    refresh();
}

TicketPage *CajaPage::ticketPage() const {
    // Null while no bill is open, since cerrarTicket() clears the pointer before the widget itself
    // is gone.
    return m_ticket;
}

void CajaPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    aplicarAncho();
}

void CajaPage::aplicarAncho() {
    // At 760 both panels show and the tabs go; at 759 the tabs appear and just the panel of
    // m_pestana stays. m_pestana is left alone here, so narrowing the window again brings back the
    // tab chosen last.
    m_dosPaneles = width() >= kAnchoDosPaneles;
    m_tabs->setVisible(!m_dosPaneles);
    m_left->setVisible(m_dosPaneles || m_pestana == 0);
    m_right->setVisible(m_dosPaneles || m_pestana == 1);
}

void CajaPage::mostrarPestana(int index) {
    // An index other than 1 counts as 0. Were another value kept, aplicarAncho() would hide both
    // panels on a narrow page.
    m_pestana = index == 1 ? 1 : 0;
    setButtonRole(m_tabMesas, m_pestana == 0 ? ButtonRole::Primary : ButtonRole::Secondary);
    setButtonRole(m_tabTiquete, m_pestana == 1 ? ButtonRole::Primary : ButtonRole::Secondary);
    aplicarAncho();
}

void CajaPage::refresh() {
    // Runs on each changed signal, however small the change, so it has to be cheap and repeatable.
    // The grid, the dishes and the preview compare old with new before they rebuild.
    if (!m_controller)
        return;
    const CajaController &c = *m_controller;
    const bool sinMesas = c.mesas().isEmpty();
    // While a reload runs, the tables already known stay on view; the spinner is for an empty list
    // alone.
    m_mesasSpinner->setVisible(sinMesas && c.cargandoMesas());
    m_mesasVacio->setVisible(sinMesas && !c.cargandoMesas());
    m_grid->setMesas(c.mesas(), c.mesaSeleccionada());
    m_grid->setVisible(!sinMesas);
    refreshPedidos();
    refreshPreview();
    m_subtitulo->setText(c.subtituloTiquete());
    m_impresora->setText(QStringLiteral("Impresora caja: ") + c.etiquetaImpresora());
    m_impresora->setAccessibleName(m_impresora->text());
    m_estadoImpresion->setText(c.estadoImpresion());
    m_estadoImpresion->setVisible(!c.estadoImpresion().isEmpty());
    m_verTiquete->setEnabled(c.puedeVerTiquete());
    // puedeCerrar() is false while the account is being closed, so a second tap can't start
    // another closing.
    m_cerrar->setEnabled(c.puedeCerrar());
    m_cerrar->setText(c.cerrando() ? QStringLiteral("Cerrando...") : QStringLiteral("Cerrar cuenta"));
    m_cerrar->setAccessibleName(m_cerrar->text());
}

void CajaPage::refreshPedidos() {
    const CajaController &c = *m_controller;
    // Rebuilt only when what it shows changed, so a card under the pointer stays put.
    QString key = c.mesaSeleccionada() + QLatin1Char('\x1f') + QString::number(int(c.cargandoPedidos()));
    // '\x1e' opens each dish and '\x1f' parts its fields, so neighbouring values can't run
    // together. Two "Sopa" for 24000 held by Ana give Sopa, 2, 24000.00, Ana, 0. The last field is
    // the busy flag: without it the card would not change to its spinner.
    for (const LineaPedido &l : c.lineas())
        key += QLatin1Char('\x1e') + l.plato + QLatin1Char('\x1f') + QString::number(l.cantidad) +
               QLatin1Char('\x1f') + QString::number(l.total, 'f', 2) + QLatin1Char('\x1f') + l.titulares +
               QLatin1Char('\x1f') + QString::number(int(c.platoOcupado(l.plato)));
    // A property not yet set reads as an empty string, which equals no key, as each key has at
    // least one separator. The first call therefore builds the box.
    if (m_pedidos->parentWidget()->property("key").toString() == key && m_pedidos->count() > 0)
        return;
    m_pedidos->parentWidget()->setProperty("key", key);
    clear(m_pedidos);
    // The order of these cases matters. Loading is tested before the empty list, or the page would
    // say that the table has no orders while they are still on their way. A reload with dishes on
    // view keeps their cards.
    if (!c.hayMesa()) {
        m_pedidos->addWidget(label(QStringLiteral("Selecciona una mesa para ver sus pedidos."), "secondary",
                                   QStringLiteral("pedidosMensaje")));
    } else if (c.cargandoPedidos() && c.lineas().isEmpty()) {
        auto *spinner = new Spinner(32);
        spinner->setObjectName(QStringLiteral("pedidosSpinner"));
        m_pedidos->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (c.lineas().isEmpty()) {
        m_pedidos->addWidget(label(QStringLiteral("Esta mesa no tiene pedidos."), "secondary",
                                   QStringLiteral("pedidosMensaje")));
    } else {
        // Made after the tables, from data that came later: Tab reaches their buttons right after
        // the last table card, not after everything else in the window.
        QWidget *before = m_left;
        for (MesaCard *mesa : m_grid->cards())
            before = mesa;
        for (const LineaPedido &l : c.lineas()) {
            auto *card = new PedidoCard(l, c.platoOcupado(l.plato));
            // The dish's name is what identifies it to the controller. Taking one off starts at
            // once, while removing the whole dish goes through the question in
            // eliminarPedidoGrupo().
            connect(card, &PedidoCard::restarPedido, this, [this](const QString &plato) {
                if (m_controller) {
                    QCoro::Task<> t = m_controller->disminuirPedido(plato);
                }
            });
            connect(card, &PedidoCard::eliminarPedido, this,
                    [this](const QString &plato) { QCoro::Task<> t = eliminarPedidoGrupo(plato); });
            m_pedidos->addWidget(card);
            // In the window now: the tab order joins only widgets of one window.
            for (QWidget *button :
                 {static_cast<QWidget *>(card->restar()), static_cast<QWidget *>(card->eliminar())}) {
                // Each button is placed right after the one before it. Two dishes give: last table
                // card, first minus, first delete, second minus, second delete. Without table
                // cards the chain starts at the left panel.
                QWidget::setTabOrder(before, button);
                before = button;
            }
        }
    }
}

void CajaPage::refreshPreview() {
    const CajaController &c = *m_controller;
    const TicketData ticket = c.ticket();
    QString key = ticket.mesa + QLatin1Char('\x1f') + ticket.empresa.nombre + ticket.empresa.correo +
                  ticket.empresa.sitioWeb;
    // The company's phone is left out of the key because this paper is made without the contact
    // row, so a new phone number would change nothing on it.
    for (const LineaPedido &l : ticket.lineas)
        key += QLatin1Char('\x1e') + l.plato + QString::number(l.cantidad) + QString::number(l.total, 'f', 2);
    // widget() is null before the first build. Returning early also spares a new TicketPaper,
    // which would load its payment code again.
    if (key == m_previewKey && m_previewScroll->widget())
        return;
    m_previewKey = key;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 4, 0, 4);
    if (!c.hayMesa()) {
        v->addWidget(label(QStringLiteral("Selecciona una mesa para generar el tiquete."), "secondary",
                           QStringLiteral("previewMensaje")));
    } else if (ticket.lineas.isEmpty()) {
        v->addWidget(label(QStringLiteral("No hay pedidos para mostrar en el tiquete."), "secondary",
                           QStringLiteral("previewMensaje")));
    } else {
        v->addWidget(new TicketPaper(ticket, false), 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    // The layout has to be in place before this call, or the content would stay invisible. The
    // scroll area takes ownership and deletes the earlier content; a paper deleted while its code
    // was loading is caught by the QPointer in cargarQr().
    m_previewScroll->setWidget(content);
}

QCoro::Task<> CajaPage::eliminarPedidoGrupo(QString plato) {
    // The name comes in by value because the coroutine outlives the card's signal; a reference
    // could be dead by the time the answer arrives.
    if (!m_controller || !m_controller->hayMesa() || plato.isEmpty())
        co_return;
    QPointer self(this);
    QCoro::Task<bool> asking =
        dialogs::confirmAsync(this, QStringLiteral("Eliminar plato"), m_controller->textoEliminar(plato),
                              QStringLiteral("Eliminar"), QStringLiteral("Cancelar"), true);
    const bool ok = co_await asking;
    // self goes first: m_controller is a member, and reading it after the page was deleted during
    // the dialog would touch freed memory.
    if (!self || !ok || !m_controller)
        co_return;
    QCoro::Task<> removing = m_controller->eliminarPedido(plato);
    co_await removing;
}

QCoro::Task<> CajaPage::seleccionarImpresoraCaja() {
    QPointer self(this);
    QCoro::Task<std::optional<QString>> picking =
        printer_picker::pickPrinterForPrint(this, QStringLiteral("caja"));
    const std::optional<QString> target = co_await picking;
    if (!self || !m_controller)
        co_return;
    // An empty target is passed on too, as it is a valid choice and not a cancelled step.
    m_controller->impresoraElegida(target);
}

void CajaPage::abrirTicket(const TicketData &ticket) {
    // A bill still open is closed first, so a second request replaces the first and the stack
    // never holds two.
    cerrarTicket();
    m_ticket = new TicketPage(ticket);
    connect(m_ticket, &TicketPage::cerrar, this, &CajaPage::cerrarTicket);
    connect(m_ticket, &TicketPage::imprimirSolicitado, this, [this] {
        if (!m_controller)
            return;
        // The request isn't awaited, so the notice below appears without regard to its outcome.
        QCoro::Task<> t = m_controller->enviarTicketAImpresion();
        m_controller->avisarTicketEnviado();
    });
    // The stack becomes the bill's parent. Adding it doesn't bring it to the front, which is why
    // it is made the current widget before it gets the focus.
    m_stack->addWidget(m_ticket);
    m_stack->setCurrentWidget(m_ticket);
    // The keyboard goes on in the bill, where the print button is the next thing to do.
    m_ticket->imprimirButton()->setFocus(Qt::OtherFocusReason);
}

void CajaPage::cerrarTicket() {
    if (!m_ticket)
        return;
    // Asked before the views change, because hiding the bill moves the focus elsewhere and the
    // answer would be lost.
    const bool hadFocus = m_ticket->isAncestorOf(QApplication::focusWidget());
    m_stack->setCurrentWidget(m_main);
    m_stack->removeWidget(m_ticket);
    // The bill's own cerrar signal can lead here, so the object must outlive this call. m_ticket
    // is cleared right away, and a second call then returns at the top.
    m_ticket->deleteLater();
    m_ticket = nullptr;
    // The focus goes back to the button that opens the bill, but not if the user was typing or
    // tabbing elsewhere, where moving it would interrupt them.
    if (hadFocus)
        m_verTiquete->setFocus(Qt::OtherFocusReason);
}

namespace caja {

PageFactory factory() {
    return {[](const PageContext &context) { return new CajaController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // The factory hands over the base type. A controller of another class makes the
                // cast null, and no page is created, since CajaPage's constructor needs a real
                // CajaController.
                auto *c = qobject_cast<CajaController *>(controller);
                return c ? new CajaPage(c, parent) : nullptr;
            }};
}

} // namespace caja
