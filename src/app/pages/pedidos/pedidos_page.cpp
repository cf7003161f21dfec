/*
 * Builds the order-taking screen and keeps its widgets in step with a PedidosController. User
 * input goes from widget signals into controller calls; the controller's change signals come back
 * to the refresh methods, which rewrite the widgets. When the width crosses kDesktopMin, rebuild()
 * deletes the whole widget tree, makes the other layout and runs the refresh methods to fill it.
 * The widget members are QPointers, so pieces deleted with the old tree read as null and the
 * refresh methods pass over what the current layout lacks. Text is compared before it is written
 * in either direction, which stops an edit from echoing back and forth.
 */
#include "app/pages/pedidos/pedidos_page.h"

#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shared/pedidos_widgets.h"
#include "app/shared/por_enviar_panel.h"
#include "common/money.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/form_field.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/spinner.h"
#include "theme/swipe_tabs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>

namespace {

// Item role of the flag that refreshMesas and refreshFormulario put on the rows of the table
// drop-down: true on the row whose name is the controller's chosen table.
constexpr int kSelectedRole = Qt::UserRole + 1;

// The label comes back without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *heading(const QString &text, const char *name) {
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(OrvaneVisuals::font(TextRole::Heading));
    return label;
}

// The holder field, mirrored into the controller however its text changes (typed, pasted, or set
// by an assistive tool).
QLineEdit *titularInput(const QString &hint, PedidosController *controller) {
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("fieldTitular"));
    edit->setPlaceholderText(hint);
    // The controller is the context object of the connection, so the connection ends with it and
    // the raw pointer in the lambda is not used afterwards.
    QObject::connect(edit, &QLineEdit::textChanged, controller, [controller](const QString &text) {
        // refreshFormulario sets this field from the controller, which fires textChanged too; the
        // comparison stops that text from being sent back as a new edit.
        if (text != controller->titular())
            controller->setTitular(text);
    });
    return edit;
}

} // namespace

// The signals are connected once, to the page and not to single widgets, so the connections
// outlive each rebuild. They come after the first rebuild(), which fills the widgets itself and
// does not depend on a signal.
PedidosPage::PedidosPage(PedidosController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("pedidosPage"));
    // Made inside the page area: take its size now, so the layout is built once, for that width.
    if (parent)
        resize(parent->size());
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(16, 16, 16, 16);
    // Set before rebuild(), which reads it to choose the layout, and kept so that resizeEvent can
    // tell when the choice changes.
    m_desktop = width() >= kDesktopMin;
    rebuild();
    connect(controller, &PedidosController::platosChanged, this, [this] {
        if (m_grid && m_controller)
            m_grid->setPlatos(m_controller->platosMostrados());
    });
    connect(controller, &PedidosController::mesasChanged, this, &PedidosPage::refreshMesas);
    connect(controller, &PedidosController::carritoChanged, this, &PedidosPage::refreshCarrito);
    connect(controller, &PedidosController::formularioChanged, this, &PedidosPage::refreshFormulario);
    connect(controller, &PedidosController::enviandoChanged, this, &PedidosPage::refreshEnviando);
}

// Rebuilds only when the breakpoint is crossed: going from 699 to 700 swaps the layout, going from
// 800 to 900 leaves the widgets, their focus and their scroll positions alone.
void PedidosPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool desktop = width() >= kDesktopMin;
    if (desktop != m_desktop) {
        m_desktop = desktop;
        rebuild();
    }
}

// Replaces the whole body with the layout that m_desktop asks for. The build methods create the
// widgets mostly empty and store them in the members; the refresh calls at the end copy the
// controller's state into them, which is how a half-written order survives the swap.
void PedidosPage::rebuild() {
    if (!m_controller)
        return;
    // Deleted at once and not with deleteLater: the old children clear their QPointers here, so
    // the refresh calls below cannot reach a widget of the previous layout.
    if (m_body)
        delete m_body;
    m_tabs = nullptr;
    m_pages = nullptr;
    if (m_desktop) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("pedidosDesktop"));
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The panels go in place while still empty, then get their contents: a subtree put in a
        // new parent is restyled whole, once per level it is moved up.
        m_root->addWidget(body);
        m_body = body;
        auto *orden = new OrvaneGlass;
        orden->setObjectName(QStringLiteral("panelPedido"));
        auto *resumen = new OrvaneGlass;
        resumen->setObjectName(QStringLiteral("panelResumen"));
        // The stretch factors share out the width left after margins and spacing. On a page 748
        // wide, 32 go to the margins and 16 to the gap, leaving 700: 500 for the order and 200 for
        // the summary, if the minimum sizes allow it.
        row->addWidget(orden, 5);
        row->addWidget(resumen, 2);
        orden->setChild(buildMenu(true));
        resumen->setChild(buildResumen());
    } else {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("pedidosPhone"));
        auto *v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        m_tabs = new QTabBar;
        m_tabs->setObjectName(QStringLiteral("pedidosTabs"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(false);
        // The order of the names must match the order in which the pages are added below, because
        // the tab index is used directly as the page index.
        for (const char *name : {"Mesa", "Platos", "Resumen"})
            m_tabs->addTab(QString::fromLatin1(name));
        m_pages = new QStackedWidget;
        m_pages->setObjectName(QStringLiteral("pedidosPages"));
        auto *datos = new QScrollArea;
        datos->setObjectName(QStringLiteral("scrollMesa"));
        datos->setAccessibleName(QStringLiteral("Mesa y titular"));
        datos->setWidgetResizable(true);
        datos->setFrameShape(QFrame::NoFrame);
        datos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        datos->setWidget(buildDatosPedido());
        m_scrollMesa = datos;
        // Has to follow setWidget, which turns the background fill of the inner widget on. With
        // both fills off, the panel behind the scroll area shows through.
        datos->viewport()->setAutoFillBackground(false);
        datos->widget()->setAutoFillBackground(false);
        m_pages->addWidget(new OrvaneGlass(datos));
        // False leaves out the holder and table fields: on this layout they are on the first tab,
        // and building them twice would make m_titular point at the second copy.
        m_pages->addWidget(new OrvaneGlass(buildMenu(false)));
        m_pages->addWidget(new OrvaneGlass(buildResumen()));
        // Colours the current tab differently from the rest. Tab text colours are set by hand per
        // tab, so they have to be set again on each tab change and each theme change.
        const auto accentTab = [this](int current) {
            const bool dark = ThemeState::current().dark();
            for (int i = 0; i < m_tabs->count(); ++i)
                m_tabs->setTabTextColor(i, i == current ? OrvaneVisuals::mint()
                                                        : OrvaneVisuals::textSecondary(dark));
        };
        // Connected before the handler below it. Qt calls slots in the order of connection, so the
        // page is already the visible one when ajustarMesa lays it out.
        connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            if (index == 0)
                ajustarMesa();
        });
        connect(m_tabs, &QTabBar::currentChanged, this, accentTab);
        // The tab bar is the context object, so this connection to the long-lived theme object
        // disappears when rebuild() deletes the tabs, and repeated rebuilds do not pile up
        // handlers.
        connect(&ThemeState::current(), &ThemeState::changed, m_tabs, [this, accentTab] {
            if (m_tabs)
                accentTab(m_tabs->currentIndex());
        });
        // Needed for the first painting: the first addTab made tab 0 current before anything was
        // connected to currentChanged.
        accentTab(0);
        new SwipeTabs(m_tabs, m_pages);
        v->addWidget(m_tabs);
        v->addWidget(m_pages, 1);
        m_body = body;
        m_root->addWidget(m_body);
    }
    // Tables come first because refreshFormulario looks for the chosen table among the rows and
    // cards that refreshMesas creates.
    refreshMesas();
    refreshFormulario();
    refreshCarrito();
    refreshEnviando();
    if (m_grid)
        m_grid->setPlatos(m_controller->platosMostrados());
}

// First tab of the narrow layout: holder, table cards and status line. The trailing stretch takes
// the spare height, so the rows stay together at the top.
QWidget *PedidosPage::buildDatosPedido() {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("paginaMesa"));
    auto *v = new QVBoxLayout(w);
    v->setSpacing(12);
    v->addWidget(heading(QStringLiteral("Mesa y titular"), "tituloMesa"));
    m_titular = titularInput(QStringLiteral("Ej: Juan, Ana, Familia Pérez"), m_controller);
    v->addWidget(new FormField(QStringLiteral("Titular"), m_titular));
    v->addWidget(heading(QStringLiteral("Seleccionar mesa"), "tituloSeleccionarMesa"));
    m_mesaCards = new MesaCardsGrid;
    v->addWidget(m_mesaCards);
    m_estadoMesa = new QLabel;
    m_estadoMesa->setObjectName(QStringLiteral("labelEstadoMesa"));
    m_estadoMesa->setProperty("role", QStringLiteral("secondary"));
    v->addWidget(m_estadoMesa);
    v->addStretch(1);
    return w;
}

// Table chooser of the wide layout, standing in for the cards of the narrow one. It starts without
// rows; refreshMesas supplies the model.
QWidget *PedidosPage::buildComboMesa() {
    m_comboMesa = new QComboBox;
    m_comboMesa->setObjectName(QStringLiteral("comboMesa"));
    m_comboMesa->setAccessibleName(QStringLiteral("Mesa"));
    auto *view = new QListView;
    // The view goes in before the delegate, because setItemDelegate acts on the view the drop-down
    // has at that moment.
    m_comboMesa->setView(view);
    m_comboMesa->setItemDelegate(new MesaOptionDelegate(view));
    // Integer division: as many whole rows as fit in 360 pixels, after which the list scrolls.
    m_comboMesa->setMaxVisibleItems(360 / MesaOptionDelegate::kRowHeight);
    m_comboMesa->setPlaceholderText(QStringLiteral("Mesa"));
    // Any change of the choice counts: the pointer, the keyboard, or an assistive tool's selection.
    connect(m_comboMesa, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when no table is chosen, as refreshFormulario sets it for an empty name;
        // there is no row to read then.
        if (!m_controller || index < 0)
            return;
        const QString nombre = m_comboMesa->itemText(index);
        // Setting the index from refreshFormulario lands here as well. A name the controller
        // already holds is not reported as a new choice.
        if (nombre == m_controller->mesaSeleccionadaNombre())
            return;
        // The drop-down keys the choice by name, as the order carries it.
        m_controller->seleccionarMesa(nombre, nombre);
    });
    return m_comboMesa;
}

// Builds the search field, the order comment and the dish grid, with holder and table above them
// when conTitularYMesa is true. Reads the controller directly, so it must be called only while the
// controller exists; rebuild() checks that first.
QWidget *PedidosPage::buildMenu(bool conTitularYMesa) {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("menuPedido"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (conTitularYMesa) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        m_titular = titularInput(QStringLiteral("Ej: Juan, Ana, Familia Perez"), m_controller);
        row->addWidget(new FormField(QStringLiteral("Titular"), m_titular), 1);
        row->addWidget(new FormField(QStringLiteral("Mesa"), buildComboMesa()), 1);
        v->addLayout(row);
    }
    m_busqueda = new QLineEdit;
    m_busqueda->setObjectName(QStringLiteral("fieldBuscar"));
    m_busqueda->setPlaceholderText(QStringLiteral("Buscar plato..."));
    m_busqueda->setAccessibleName(QStringLiteral("Buscar plato"));
    QAction *lupa = m_busqueda->addAction(
        icons::icon(QStringLiteral("search"), OrvaneVisuals::textSecondary(ThemeState::current().dark()), 20),
        QLineEdit::LeadingPosition);
    // A reader meets the icon as a button of its own: it names the search and goes to the field.
    lupa->setText(m_busqueda->accessibleName());
    connect(lupa, &QAction::triggered, m_busqueda, qOverload<>(&QWidget::setFocus));
    // Set before textChanged is connected: after a rebuild the earlier search text is back in the
    // field without filtering the dishes again.
    m_busqueda->setText(m_controller->busqueda());
    connect(m_busqueda, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_controller && text != m_controller->busqueda())
            m_controller->filtrarPlatos(text);
    });
    v->addWidget(m_busqueda);

    m_comentario = new QPlainTextEdit;
    m_comentario->setObjectName(QStringLiteral("fieldComentario"));
    m_comentario->setPlaceholderText(QStringLiteral("Ej: sin cebolla, para llevar..."));
    // Tab moves on to the next field instead of typing a tab character, so the keyboard does not
    // get stuck in the comment.
    m_comentario->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels for frame and padding: with a line spacing of 17
    // the field is 2 * 17 + 18 = 52 high.
    const int line = QFontMetrics(m_comentario->font()).lineSpacing();
    m_comentario->setFixedHeight(2 * line + 18);
    connect(m_comentario, &QPlainTextEdit::textChanged, this, [this] {
        if (m_controller && m_comentario)
            m_controller->setComentario(m_comentario->toPlainText());
    });
    v->addWidget(new FormField(QStringLiteral("Comentario del pedido"), m_comentario));

    m_grid = new PlatoGrid;
    // The grid asks for each dish's quantity through this callback, so refreshCarrito only has to
    // tell it to refresh. The lambda holds a copy of the QPointer and answers 0 once the
    // controller is gone.
    m_grid->setCantidades(
        [c = m_controller](const QString &nombre) { return c ? c->cantidadEnCarrito(nombre) : 0; });
    // The index counts within the dishes the grid is showing, which a search may have narrowed, so
    // the dish is looked up in the grid's own list and not in the controller's.
    connect(m_grid, &PlatoGrid::platoActivado, this, [this](int index) {
        if (!m_controller || !m_grid || index < 0 || index >= m_grid->platos().size())
            return;
        const api::Plato &plato = m_grid->platos().at(index);
        m_controller->agregarAlCarrito(plato.nombre, plato.precio);
    });
    v->addWidget(m_grid, 1);
    return w;
}

// Builds the summary: empty notice, list of cart rows, total, send button and the panel behind
// m_porEnviar. Both layouts use it, and the rows themselves are left to refreshCarrito.
QWidget *PedidosPage::buildResumen() {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("resumenPedido"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(heading(QStringLiteral("Resumen"), "tituloResumen"));

    m_vacio = new QLabel(QStringLiteral("Agrega platos para revisar cantidades."));
    m_vacio->setObjectName(QStringLiteral("labelCarritoVacio"));
    m_vacio->setAlignment(Qt::AlignCenter);
    m_vacio->setWordWrap(true);
    m_vacio->setProperty("role", QStringLiteral("secondary"));
    // Notice and list both get stretch 1, but refreshCarrito shows only one of them at a time, so
    // whichever is visible takes all the spare height.
    v->addWidget(m_vacio, 1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("listaCarrito"));
    scroll->setAccessibleName(QStringLiteral("Resumen"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_filas = new QWidget;
    m_filas->setObjectName(QStringLiteral("filasCarrito"));
    auto *rows = new QVBoxLayout(m_filas);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // This stretch keeps a short list at the top. It must remain the last item of the layout:
    // refreshCarrito inserts rows before it and counts on it being there.
    rows->addStretch(1);
    scroll->setWidget(m_filas);
    scroll->viewport()->setAutoFillBackground(false);
    m_filas->setAutoFillBackground(false);
    v->addWidget(scroll, 1);

    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("labelTotal"));
    m_total->setFont(OrvaneVisuals::font(TextRole::Amount));
    v->addWidget(m_total);

    m_enviar = new QPushButton(QStringLiteral("Enviar Pedido"));
    m_enviar->setObjectName(QStringLiteral("botonEnviar"));
    m_enviar->setAccessibleName(QStringLiteral("Enviar Pedido"));
    m_enviar->setFixedHeight(50);
    setButtonRole(m_enviar, ButtonRole::Primary);
    // A child of the button and outside any layout; refreshEnviando places it by hand.
    m_spinner = new Spinner(24, m_enviar);
    m_spinner->setObjectName(QStringLiteral("spinnerEnviar"));
    m_spinner->hide();
    // The result is dropped here: the button, the spinner and the fields follow enviandoChanged
    // instead.
    connect(m_enviar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->enviarPedido();
    });
    v->addWidget(m_enviar);

    PorEnviarPanel::Acciones acciones;
    // Both callbacks carry their own copy of the QPointer and not the page, so they check for a
    // vanished controller themselves; corregir then answers false.
    acciones.descartar = [c = m_controller](const QString &id) {
        if (c)
            c->descartarPorEnviar(id);
    };
    acciones.corregir = [c = m_controller](const QString &id) { return c && c->corregirPorEnviar(id); };
    m_porEnviar = new PorEnviarPanel(m_controller->porEnviar(), std::move(acciones));
    v->addWidget(m_porEnviar);
    return w;
}

// Makes one cart row with its minus and plus buttons. The subtitle shows quantity and unit price,
// not their product: three of a dish read "x3  $" followed by the price of one.
QWidget *PedidosPage::filaCarrito(const QString &nombre, double precio, int cantidad) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("filaCarrito"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(nombre);
    title->setObjectName(QStringLiteral("filaTitulo"));
    title->setFont(OrvaneVisuals::font(TextRole::Label));
    auto *subtitle = new QLabel(QStringLiteral("x%1  $%2")
                                    .arg(cantidad)
                                    .arg(QString::fromLatin1(pedidos::detail::precioJson(precio))));
    subtitle->setObjectName(QStringLiteral("filaSubtitulo"));
    subtitle->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto *minus =
        new IconButton(QStringLiteral("remove_circle_outline"), 22, QStringLiteral("Quitar ") + nombre);
    minus->setObjectName(QStringLiteral("botonMenos"));
    auto *plus =
        new IconButton(QStringLiteral("add_circle_outline"), 22, QStringLiteral("Agregar ") + nombre);
    plus->setObjectName(QStringLiteral("botonMas"));
    // The name is captured by value. The click changes the cart, which can rebuild the rows while
    // this handler is still running, so a reference to the cart line could not be relied on.
    connect(minus, &QAbstractButton::clicked, this, [this, nombre] {
        if (m_controller)
            m_controller->quitarDelCarrito(nombre);
    });
    // Adds with the price this row was built with, so the dish does not have to be among those
    // currently shown in the grid.
    connect(plus, &QAbstractButton::clicked, this, [this, nombre, precio] {
        if (m_controller)
            m_controller->agregarAlCarrito(nombre, precio);
    });
    h->addWidget(minus);
    h->addWidget(plus);
    return row;
}

// Rebuilds the table choices in whichever form the layout has, drop-down rows or cards. Runs from
// rebuild() and each time the controller reports new tables.
void PedidosPage::refreshMesas() {
    if (!m_controller)
        return;
    const QList<api::Mesa> &mesas = m_controller->mesas();
    if (m_comboMesa) {
        // A fresh model is filled completely before the drop-down gets it, so the view never works
        // through a half-built list.
        auto *model = new QStandardItemModel(m_comboMesa);
        for (const api::Mesa &mesa : mesas) {
            auto *item = new QStandardItem(mesa.nombre);
            item->setData(mesa.nombre == m_controller->mesaSeleccionadaNombre(), kSelectedRole);
            model->appendRow(item);
        }
        // The combo deletes the model it owned before.
        m_comboMesa->setModel(model);
    }
    if (m_mesaCards) {
        QList<PedidosMesaCard *> cards;
        for (const api::Mesa &mesa : mesas) {
            auto *card = new PedidosMesaCard(mesa);
            card->setObjectName(QStringLiteral("mesaCard"));
            // The card keeps its own copy of the table, so a click still has the id and name after
            // the controller's list has been replaced. Unlike the drop-down, it passes the real
            // id.
            connect(card, &QAbstractButton::clicked, this, [this, mesa] {
                if (m_controller)
                    m_controller->seleccionarMesa(mesa.id, mesa.nombre);
            });
            cards << card;
        }
        m_mesaCards->setCards(cards);
        ajustarMesa();
    }
    // The new cards have not been told which table is chosen; this marks the matching one and
    // brings the status line up to date.
    refreshFormulario();
}

// Does nothing in the wide layout, where m_scrollMesa is null. Called when cards are replaced and
// when the first tab becomes current.
void PedidosPage::ajustarMesa() {
    // The card grid's height follows its width; a page shown or filled now would otherwise keep the
    // old height until the next layout pass and draw the status line over the cards. The scroll
    // area sizes its page on a layout request, and the page's own layout then places its rows.
    if (!m_scrollMesa || !m_scrollMesa->widget())
        return;
    // sendEvent handles the request before it returns, so the event can live on the stack and the
    // page has its new size when its layout is activated below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scrollMesa, &request);
    if (QLayout *layout = m_scrollMesa->widget()->layout())
        layout->activate();
}

// Copies holder, comment and chosen table from the controller into the widgets. It runs while the
// user types, so it must leave a field alone when the text already agrees.
void PedidosPage::refreshFormulario() {
    if (!m_controller)
        return;
    if (m_titular && m_titular->text() != m_controller->titular())
        m_titular->setText(m_controller->titular());
    // setPlainText puts the cursor back at the start and clears the undo history; without the
    // comparison that could happen on every keystroke.
    if (m_comentario && m_comentario->toPlainText() != m_controller->comentario())
        m_comentario->setPlainText(m_controller->comentario());
    const QString nombre = m_controller->mesaSeleccionadaNombre();
    if (m_comboMesa) {
        // Index -1 shows the placeholder. An empty name gives it directly, and findText returns it
        // for a name that is not in the list.
        const int index = nombre.isEmpty() ? -1 : m_comboMesa->findText(nombre);
        m_comboMesa->setCurrentIndex(index);
        // Moves the flag on the existing rows, so a change of choice needs no new model.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_comboMesa->model()))
            for (int i = 0; i < model->rowCount(); ++i)
                model->item(i)->setData(model->item(i)->text() == nombre, kSelectedRole);
    }
    // With nothing chosen the id is empty; testing for that first keeps a table with an empty id
    // from being marked as chosen.
    if (m_mesaCards)
        for (PedidosMesaCard *card : m_mesaCards->cards())
            card->setSelected(!m_controller->mesaSeleccionadaId().isEmpty() &&
                              card->mesa().id == m_controller->mesaSeleccionadaId());
    if (m_estadoMesa)
        m_estadoMesa->setText(nombre.isEmpty()
                                  ? QStringLiteral("Define mesa y titular antes de enviar.")
                                  : QStringLiteral("Mesa ") + nombre + QStringLiteral(" lista."));
}

// Brings everything that depends on the cart up to date: quantities in the grid, the rows, the
// empty notice and the total. The rows are made anew each time instead of being matched with the
// old ones.
void PedidosPage::refreshCarrito() {
    if (!m_controller)
        return;
    if (m_grid)
        m_grid->refreshCantidades();
    if (m_filas) {
        auto *rows = static_cast<QVBoxLayout *>(m_filas->layout());
        // Takes the first item until only the closing stretch is left: three rows and the stretch
        // count 4, so the loop runs three times.
        while (rows->count() > 1) {
            QLayoutItem *item = rows->takeAt(0);
            // Later: the row's own plus or minus button may be the one being clicked now.
            if (QWidget *row = item->widget()) {
                // The widget outlives this call and is still a child of the list, so it is hidden
                // now or it would be drawn under the new rows until it is deleted.
                row->hide();
                row->deleteLater();
            }
            // takeAt hands the layout item over to the caller. Deleting it does not delete the row
            // widget, which deleteLater takes care of.
            delete item;
        }
        int i = 0;
        for (const LineaCarrito &linea : m_controller->carrito()) {
            QWidget *row = filaCarrito(linea.nombre, linea.precio, linea.cantidad);
            rows->insertWidget(i++, row);
            row->show(); // at once, not at the layout's next pass: the summary is read right after a tap
        }
    }
    // The empty text goes before the list shows: showing lays the column out at once, hiding waits
    // for the next pass, and the rows would start halfway down the panel until then.
    if (m_vacio)
        m_vacio->setVisible(m_controller->carrito().isEmpty());
    // The parent of the rows widget is the scroll area's viewport, and the parent of that is the
    // scroll area itself, which is what has to be shown or hidden.
    if (m_filas)
        m_filas->parentWidget()->parentWidget()->setVisible(!m_controller->carrito().isEmpty());
    if (m_total)
        m_total->setText(QStringLiteral("Total: ") + money::pesos(m_controller->calcularTotal()));
}

// Switches the page between editing and sending. Disabling m_filas covers its child buttons too,
// including those of rows added meanwhile. The search field and the panel behind m_porEnviar are
// not in the list below and stay usable.
void PedidosPage::refreshEnviando() {
    if (!m_controller || !m_enviar)
        return;
    const bool sending = m_controller->enviando();
    m_enviar->setEnabled(!sending);
    m_enviar->setText(sending ? QString() : QStringLiteral("Enviar Pedido"));
    // Centres the spinner from the sizes at this moment: in the button's height of 50, a spinner
    // 24 high sits at y = (50 - 24) / 2 = 13.
    m_spinner->move((m_enviar->width() - m_spinner->width()) / 2,
                    (m_enviar->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(sending);
    // The order in flight is what is on screen: holder, table, comment and cart wait for its answer.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_titular, m_comboMesa, m_mesaCards, m_comentario, m_grid, m_filas})
        if (w)
            w->setEnabled(!sending);
}

namespace pedidos {

// Returns two functions: one makes the controller, the other makes the page for it. The second
// gets only the base type, so it casts back and returns null for a controller of another class.
PageFactory factory() {
    return {[](const PageContext &context) { return new PedidosController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                auto *c = qobject_cast<PedidosController *>(controller);
                return c ? new PedidosPage(c, parent) : nullptr;
            }};
}

} // namespace pedidos
