/*
 * Builds the order-history page and keeps it in step with its controller, which holds the data.
 * rebuild() creates one of two widget trees, wide or narrow, out of shared build functions, and
 * the refresh functions then fill it from the controller. User input goes the other way: clicks
 * and edits call the controller, and its change signals run the refresh functions again. The build
 * functions need a live controller and run only within rebuild(). The widget members turn null
 * when their tree is deleted, so a refresh checks a member, or one built together with it, before
 * using it.
 */
#include "app/pages/historial/historial_page.h"

#include "app/pages/historial/historial_controller.h"
#include "app/pages/historial/historial_widgets.h"
#include "app/shared/pedidos_widgets.h"
#include "app/shared/por_enviar_panel.h"
#include "common/money.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/form_field.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/spinner.h"
#include "theme/swipe_tabs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QScrollArea>

namespace {

// Creates the label without a parent, so the caller has to put it in a layout, which then gives it
// an owner. `name` becomes the object name and must be Latin-1.
QLabel *label(const QString &text, const char *name, TextRole role, bool secondary = false) {
    auto *l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(OrvaneVisuals::font(role));
    // Amounts stay on one line at their full width.
    l->setWordWrap(role != TextRole::Amount);
    if (secondary)
        l->setProperty("role", QStringLiteral("secondary"));
    return l;
}

// The centred notice that stands in for a list with nothing to show. The minimum height of 56
// keeps a one-line message from collapsing to the height of its text.
QLabel *box(const QString &text, const char *name) {
    QLabel *l = label(text, name, TextRole::Body, true);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(56);
    return l;
}

// Empties a list before its rows are built anew. It handles widgets only: an item holding a nested
// layout would be deleted without the widgets inside it.
void clear(QVBoxLayout *layout) {
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            // Later: the row's own button may be the one being clicked now.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, so both need their own release.
        delete item;
    }
}

// A full-width action button with its icon; while `busy`, disabled with `busyText` and a small
// spinner standing where the icon is.
void showBusy(QPushButton *button, Spinner *spinner, const QString &icon, const QString &text,
              const QString &busyText, bool busy, bool enabled) {
    constexpr int kIcon = 20;
    button->setIconSize(QSize(kIcon, kIcon));
    // `busy` wins over `enabled`, so a button cannot start its action a second time while the
    // first is still running.
    button->setEnabled(enabled && !busy);
    button->setText(busy ? busyText : text);
    if (busy) {
        // A blank icon keeps the room the spinner stands in.
        QPixmap blank(kIcon, kIcon);
        // A new QPixmap holds undefined pixels, so without the fill the blank icon could show
        // garbage.
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
    } else {
        // The colour is fixed when the icon is drawn, which is why a theme change has to come
        // through here again.
        button->setIcon(icons::icon(icon, OrvaneVisuals::onMint(ThemeState::current().dark()), kIcon));
    }
    spinner->setVisible(busy);
    if (busy) {
        // Centres the spinner on the blank icon, taking icon, a gap of 4 and text as one centred
        // block. With a button 300 wide and a text of 80, content is 104, the block starts at 98,
        // and a spinner of 18 sits 1 further in, at 99.
        const int content = kIcon + 4 + button->fontMetrics().horizontalAdvance(busyText);
        spinner->move((button->width() - content) / 2 + (kIcon - spinner->width()) / 2,
                      (button->height() - spinner->height()) / 2);
        spinner->raise();
    }
}

// The button and its spinner, which rides on it.
QPushButton *actionButton(const QString &text, const char *name, int height, Spinner **spinnerOut,
                          const char *spinnerName) {
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    // Set once from the idle text. showBusy() changes only the visible text, so a screen reader
    // keeps one stable name for the button.
    button->setAccessibleName(text);
    button->setFixedHeight(height);
    setButtonRole(button, ButtonRole::Primary);
    // As a child of the button the spinner moves and dies with it, and its position is counted
    // from the button's corner. It is in no layout, so showBusy() has to place it.
    auto *spinner = new Spinner(18, button);
    spinner->setObjectName(QString::fromLatin1(spinnerName));
    spinner->resize(18, 18);
    spinner->hide();
    *spinnerOut = spinner;
    return button;
}

} // namespace

HistorialPage::HistorialPage(HistorialController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("historialPage"));
    // Made inside the page area: take its size now, so the layout is built once, for that width.
    if (parent)
        resize(parent->size());
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(16, 16, 16, 16);
    // The limit itself counts as wide: 760 gives the desktop layout, 759 the tabs. resizeEvent()
    // uses the same test, so the first resize to this width does not build the page again.
    m_desktop = width() >= kDesktopMin;
    // Runs before the signals are connected, so no handler can meet a half-built page. It also
    // reads the controller's present state, which means nothing emitted earlier is missed.
    rebuild();
    connect(controller, &HistorialController::titularesChanged, this, &HistorialPage::refreshTitulares);
    connect(controller, &HistorialController::pedidosChanged, this, &HistorialPage::refreshPedidos);
    connect(controller, &HistorialController::carritoChanged, this, &HistorialPage::refreshCarrito);
    connect(controller, &HistorialController::estadoChanged, this, &HistorialPage::refreshEstado);
    connect(controller, &HistorialController::platosChanged, this, [this] {
        // m_sinPlatos needs no test of its own: buildPlatos() creates it together with m_grid, in
        // the same tree.
        if (!m_controller || !m_grid)
            return;
        const QList<api::Plato> shown = m_controller->platosMostrados();
        m_grid->setPlatos(shown);
        m_grid->setVisible(!shown.isEmpty());
        m_sinPlatos->setVisible(shown.isEmpty());
    });
    connect(controller, &HistorialController::comentarioChanged, this, [this] {
        // Typing also ends up here, through setComentario(). Without the comparison,
        // setPlainText() would replace the text being typed and send the cursor back to the start.
        if (m_controller && m_comentario && m_comentario->toPlainText() != m_controller->comentario())
            m_comentario->setPlainText(m_controller->comentario());
    });
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] {
        refreshEstado(); // the button icons are drawn in the palette's ink
        update();
    });
}

void HistorialPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool desktop = width() >= kDesktopMin;
    // Only crossing the limit rebuilds. Going from 900 to 800 just stretches the layout, while 800
    // to 700 swaps it. Rebuilding on every resize would destroy the field being typed in, along
    // with its focus and cursor.
    if (desktop != m_desktop) {
        m_desktop = desktop;
        rebuild();
    }
}

QWidget *HistorialPage::scroll(QWidget *content, const char *name, const QString &title) {
    auto *area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setAccessibleName(title);
    // The content follows the viewport's width. With the horizontal bar switched off, anything
    // wider could not be reached by a scroll bar.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background fill on. Done earlier,
    // it would be undone and the content would paint over the panel behind it.
    content->setAutoFillBackground(false);
    return area;
}

// Stacks a title bar over `content`, which takes the remaining height, and wraps both in glass.
// Pass `subtitleOut` when the subtitle has to change later; a caller with a fixed subtitle leaves
// it null.
QWidget *HistorialPage::panel(const QString &titulo, const QString &subtitulo, QWidget *content,
                              QLabel **subtitleOut) {
    auto *bar = new OrvaneSolidBar(18);
    bar->setObjectName(QStringLiteral("barraPanel"));
    auto *bv = new QVBoxLayout(bar);
    bv->setContentsMargins(16, 10, 16, 10);
    bv->setSpacing(2);
    bv->addWidget(label(titulo, "tituloPanel", TextRole::Heading));
    QLabel *sub = label(subtitulo, "subtituloPanel", TextRole::Body, true);
    bv->addWidget(sub);
    if (subtitleOut)
        *subtitleOut = sub;
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(bar);
    v->addWidget(content, 1);
    return new OrvaneGlass(w);
}

// Holder and table selection, built empty: refreshTitulares() adds the cards and refreshEstado()
// decides which of spinner, notice, retry button and grid is visible. `conResumen` appends the
// summary row, which the wide layout places in its other panel instead.
QWidget *HistorialPage::buildCuenta(bool conResumen) {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(label(QStringLiteral("Titular"), "seccionTitular", TextRole::Label));
    m_cargandoTitulares = new Spinner(28);
    m_cargandoTitulares->setObjectName(QStringLiteral("spinnerTitulares"));
    v->addWidget(m_cargandoTitulares, 0, Qt::AlignHCenter);
    m_sinTitulares = box(QStringLiteral("No hay titulares activos."), "sinTitulares");
    v->addWidget(m_sinTitulares);
    m_reintentar = new QPushButton(QStringLiteral("Reintentar"));
    m_reintentar->setObjectName(QStringLiteral("botonReintentarTitulares"));
    setButtonRole(m_reintentar, ButtonRole::Text);
    connect(m_reintentar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->reintentar();
    });
    v->addWidget(m_reintentar, 0, Qt::AlignHCenter);
    m_titulares = new HistorialCardGrid(180, 1.7);
    m_titulares->setObjectName(QStringLiteral("gridTitulares"));
    m_titulares->setAccessibleName(QStringLiteral("Titulares"));
    v->addWidget(m_titulares);
    // actionButton() writes to a plain Spinner pointer, and a QPointer member cannot be passed as
    // one, hence the local variable and the assignment after the call.
    Spinner *buscando = nullptr;
    m_buscar =
        actionButton(QStringLiteral("Buscar mesas"), "botonBuscarMesas", 48, &buscando, "spinnerBuscar");
    m_buscando = buscando;
    // The returned value is dropped on purpose. The page learns about progress and results through
    // the controller's signals, as it does for the other requests.
    connect(m_buscar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->buscarMesas();
    });
    v->addWidget(m_buscar);
    m_tituloMesa = label(QStringLiteral("Mesa"), "seccionMesa", TextRole::Label);
    v->addWidget(m_tituloMesa);
    m_mesas = new HistorialCardGrid(160, 1.55);
    m_mesas->setObjectName(QStringLiteral("gridMesas"));
    m_mesas->setAccessibleName(QStringLiteral("Mesas"));
    v->addWidget(m_mesas);
    if (conResumen) {
        v->addWidget(buildResumen());
    }
    v->addStretch(1);
    return w;
}

QWidget *HistorialPage::buildResumen() {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("resumenCuenta"));
    auto *h = new QHBoxLayout(row);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("iconoResumen"));
    icon->setPixmap(
        icons::pixmap(QStringLiteral("payments"), OrvaneVisuals::mint(), 24, devicePixelRatioF()));
    h->addWidget(icon);
    m_resumen = label(QString(), "resumenTexto", TextRole::Body);
    m_resumenTotal = new ElidedLabel(QString(), TextRole::Amount, TextTone::Accent);
    m_resumenTotal->setObjectName(QStringLiteral("resumenTotal"));
    m_resumenTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The text takes all spare width and wraps, while the amount keeps the minimum width that
    // refreshPedidos() gives it.
    h->addWidget(m_resumen, 1);
    h->addWidget(m_resumenTotal);
    return new OrvaneGlass(row);
}

QWidget *HistorialPage::buildComentario() {
    m_comentario = new QPlainTextEdit;
    m_comentario->setObjectName(QStringLiteral("fieldComentario"));
    m_comentario->setPlaceholderText(QStringLiteral("Ej: sin cebolla, para llevar..."));
    m_comentario->setTabChangesFocus(true);
    // Two lines of text plus 18: with a line spacing of 17 the field is 52 high. Longer comments
    // scroll inside it.
    m_comentario->setFixedHeight(2 * QFontMetrics(m_comentario->font()).lineSpacing() + 18);
    // Filled before textChanged is connected, so restoring the comment after a rebuild does not
    // write it back to the controller.
    m_comentario->setPlainText(m_controller->comentario());
    connect(m_comentario, &QPlainTextEdit::textChanged, this, [this] {
        if (m_controller && m_comentario)
            m_controller->setComentario(m_comentario->toPlainText());
    });
    return new FormField(QStringLiteral("Comentario"), m_comentario);
}

QWidget *HistorialPage::buildPlatos() {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_busqueda = new QLineEdit;
    m_busqueda->setObjectName(QStringLiteral("fieldBuscarPlato"));
    m_busqueda->setPlaceholderText(QStringLiteral("Buscar plato..."));
    m_busqueda->setAccessibleName(QStringLiteral("Buscar plato"));
    QAction *lupa = m_busqueda->addAction(
        icons::icon(QStringLiteral("search"), OrvaneVisuals::textSecondary(ThemeState::current().dark()), 20),
        QLineEdit::LeadingPosition);
    // A reader meets the icon as a button of its own: it names the search and goes to the field.
    lupa->setText(m_busqueda->accessibleName());
    connect(lupa, &QAction::triggered, m_busqueda, qOverload<>(&QWidget::setFocus));
    // Restores the search after a rebuild. As with the comment, the signal is connected
    // afterwards, so the controller is not told of a change that never happened.
    m_busqueda->setText(m_controller->busqueda());
    connect(m_busqueda, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_controller)
            m_controller->setBusqueda(text);
    });
    v->addWidget(m_busqueda);
    m_sinPlatos = box(QStringLiteral("No hay platos con ese nombre."), "sinPlatos");
    v->addWidget(m_sinPlatos);
    m_grid = new PlatoGrid;
    m_grid->setObjectName(QStringLiteral("gridPlatos"));
    m_grid->setCellLimit(190, 1.25);
    m_grid->setMinimumHeight(320);
    // The grid asks for each count by dish name instead of keeping its own copy, so
    // refreshCarrito() has to tell it when to ask again. The lambda holds a copy of the QPointer
    // and answers 0 once the controller is gone.
    m_grid->setCantidades(
        [c = m_controller](const QString &nombre) { return c ? c->cantidadEnCarrito(nombre) : 0; });
    connect(m_grid, &PlatoGrid::platoActivado, this, [this](int index) {
        // The index refers to the list the grid is showing, so the dish is looked up there and not
        // in the controller. An index outside that list is ignored.
        if (!m_controller || !m_grid || index < 0 || index >= m_grid->platos().size())
            return;
        const api::Plato &plato = m_grid->platos().at(index);
        m_controller->agregarAlCarrito(plato.nombre, plato.precio);
    });
    v->addWidget(m_grid, 1);
    // rebuild() has no refresh step for the dishes, so a new grid is filled here, just as the
    // platosChanged handler does later. An empty list swaps the grid for the notice.
    const QList<api::Plato> shown = m_controller->platosMostrados();
    m_grid->setPlatos(shown);
    m_grid->setVisible(!shown.isEmpty());
    m_sinPlatos->setVisible(shown.isEmpty());
    return w;
}

// Supplies only the empty container. refreshPedidos() adds the rows through m_pedidos, which
// belongs to this widget and turns null with it.
QWidget *HistorialPage::buildPedidos() {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("listaPedidos"));
    m_pedidos = new QVBoxLayout(w);
    m_pedidos->setContentsMargins(0, 0, 0, 0);
    m_pedidos->setSpacing(8);
    return w;
}

QWidget *HistorialPage::buildCarrito(bool conTotal) {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // The rows get a widget of their own, so clearing m_carrito removes nothing else, and
    // refreshEstado() can disable them all through the layout's parent widget.
    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("listaCarrito"));
    m_carrito = new QVBoxLayout(lines);
    m_carrito->setContentsMargins(0, 0, 0, 0);
    m_carrito->setSpacing(8);
    v->addWidget(lines);
    if (conTotal) {
        m_total = label(QString(), "labelNuevoTotal", TextRole::Amount);
        v->addWidget(m_total);
    }
    return w;
}

QWidget *HistorialPage::buildEnviar() {
    Spinner *enviando = nullptr;
    m_enviar = actionButton(QStringLiteral("Enviar pedido adicional"), "botonEnviar", 50, &enviando,
                            "spinnerEnviar");
    m_enviando = enviando;
    connect(m_enviar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->enviarPedido();
    });
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_enviar);
    PorEnviarPanel::Acciones acciones;
    // Captures a copy of the QPointer and not `this`, so the callback does not depend on the page
    // and does nothing once the controller is destroyed.
    acciones.descartar = [c = m_controller](const QString &id) {
        if (c)
            c->descartarPorEnviar(id);
    };
    m_porEnviar = new PorEnviarPanel(m_controller->porEnviar(), std::move(acciones));
    v->addWidget(m_porEnviar);
    return w;
}

void HistorialPage::rebuild() {
    // The build functions use m_controller without checking it, so this test protects all of them.
    if (!m_controller)
        return;
    // Deleted at once and not later: the QPointer members of the old tree turn null before new
    // ones are assigned, and the two bodies never share m_root. Text and selection survive because
    // they are read back from the controller.
    if (m_body)
        delete m_body;
    if (m_desktop) {
        // Containers go in place while still empty, then get their contents: a subtree put in a
        // new parent is restyled whole, so a page built from the inside out pays for that once
        // per level.
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("historialDesktop"));
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        m_root->addWidget(body);
        m_body = body;
        auto *left = new QWidget;
        // QScrollArea expects the widget's layout to exist before setWidget(), so the layout is
        // made before scroll() is called. Widgets added to it afterwards are still picked up.
        auto *lv = new QVBoxLayout(left);
        lv->setContentsMargins(0, 0, 0, 0);
        row->addWidget(panel(QStringLiteral("Historial de pedidos"),
                             QStringLiteral("Busca titulares, selecciona mesa y agrega platos."),
                             scroll(left, "scrollIzquierda", QStringLiteral("Historial de pedidos"))),
                       3);
        lv->addWidget(buildCuenta(false));
        lv->addWidget(buildComentario());
        lv->addWidget(label(QStringLiteral("Agregar platos"), "seccionAgregar", TextRole::Label));
        lv->addWidget(buildPlatos(), 1);
        auto *col = new QWidget;
        auto *cv = new QVBoxLayout(col);
        cv->setContentsMargins(0, 0, 0, 0);
        // Both layouts keep the account subtitle in m_subtituloCuenta, where refreshTitulares()
        // replaces the placeholder with the selected table.
        QLabel *sub = nullptr;
        row->addWidget(
            panel(QStringLiteral("Cuenta actual"), QStringLiteral("Selecciona una mesa"), col, &sub), 2);
        m_subtituloCuenta = sub;
        auto *right = new QWidget;
        auto *rv = new QVBoxLayout(right);
        rv->setContentsMargins(0, 0, 0, 0);
        cv->addWidget(scroll(right, "scrollDerecha", QStringLiteral("Cuenta actual")), 1);
        rv->addWidget(buildResumen());
        rv->addWidget(label(QStringLiteral("Pedidos actuales"), "seccionPedidos", TextRole::Label));
        rv->addWidget(buildPedidos());
        rv->addWidget(label(QStringLiteral("Nuevo pedido"), "seccionNuevo", TextRole::Label));
        rv->addWidget(buildCarrito(false));
        rv->addStretch(1);
        // Total and send area go into the column below the scroll area, so they stay in view
        // however long the order and cart lists grow.
        m_total = label(QString(), "labelNuevoTotal", TextRole::Amount);
        cv->addWidget(m_total);
        cv->addWidget(buildEnviar());
        m_tabs = nullptr;
        m_pages = nullptr;
    } else {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("historialPhone"));
        auto *v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        m_tabs = new QTabBar;
        m_tabs->setObjectName(QStringLiteral("historialTabs"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(false);
        const QColor ic = OrvaneVisuals::textSecondary(ThemeState::current().dark());
        m_tabs->addTab(icons::icon(QStringLiteral("person_search"), ic, 20), QStringLiteral("Cuenta"));
        m_tabs->addTab(icons::icon(QStringLiteral("receipt_long"), ic, 20), QStringLiteral("Pedidos"));
        m_tabs->addTab(icons::icon(QStringLiteral("add_shopping_cart"), ic, 20), QStringLiteral("Agregar"));
        m_pages = new QStackedWidget;
        m_pages->setObjectName(QStringLiteral("historialPages"));
        m_pages->addWidget(panel(QStringLiteral("Cuenta"), QStringLiteral("Selecciona titular y mesa."),
                                 scroll(buildCuenta(true), "scrollCuenta", QStringLiteral("Cuenta"))));
        QLabel *sub = nullptr;
        m_pages->addWidget(
            panel(QStringLiteral("Pedidos de la mesa"), QStringLiteral("Selecciona una mesa"),
                  scroll(buildPedidos(), "scrollPedidos", QStringLiteral("Pedidos de la mesa")), &sub));
        m_subtituloCuenta = sub;
        auto *agregar = new QWidget;
        auto *av = new QVBoxLayout(agregar);
        av->setContentsMargins(0, 0, 0, 0);
        av->addWidget(label(QStringLiteral("Nuevo pedido"), "seccionNuevo", TextRole::Label));
        av->addWidget(buildCarrito(false));
        av->addWidget(buildComentario());
        av->addWidget(buildEnviar());
        av->addWidget(label(QStringLiteral("Platos"), "seccionPlatos", TextRole::Label));
        av->addWidget(buildPlatos(), 1);
        m_pages->addWidget(panel(QStringLiteral("Agregar o quitar"),
                                 QStringLiteral("Ajusta pedidos de la cuenta."),
                                 scroll(agregar, "scrollAgregar", QStringLiteral("Agregar o quitar"))));
        m_total = nullptr;
        // Tab bar and stack both start at index 0 and are filled in the same order, so an index
        // means the same page in each. A new tab needs its page at the same position.
        connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
        new SwipeTabs(m_tabs, m_pages);
        v->addWidget(m_tabs);
        v->addWidget(m_pages, 1);
        m_body = body;
        m_root->addWidget(m_body);
    }
    // The new widgets are still empty and no signal announces a rebuild, so each refresh is called
    // by hand.
    refreshTitulares();
    refreshPedidos();
    refreshCarrito();
    refreshEstado();
}

void HistorialPage::refreshTitulares() {
    if (!m_controller)
        return;
    // Both selections are optional. They are read once here and used for the cards, the summary
    // and the subtitle, so these agree with each other.
    const std::optional<QString> titular = m_controller->titularSeleccionado();
    const std::optional<QString> mesa = m_controller->mesaSeleccionada();
    if (m_titulares) {
        QList<HistorialCard *> cards;
        for (const QString &nombre : m_controller->titulares()) {
            auto *card = new HistorialCard(QStringLiteral("person"), nombre);
            card->setObjectName(QStringLiteral("titularCard"));
            // An empty optional equals no name, not even an empty one, so without a selection no
            // card is marked. The name is the only key: two holders with equal names would both be
            // marked.
            card->setSelected(titular == nombre);
            // The name is captured by value because the loop's reference is gone by the time of
            // the click. The handler only informs the controller; the marking changes when
            // titularesChanged builds the cards again.
            connect(card, &QAbstractButton::clicked, this, [this, nombre] {
                if (m_controller)
                    m_controller->seleccionarTitular(nombre);
            });
            cards << card;
        }
        m_titulares->setCards(cards);
    }
    if (m_mesas) {
        QList<HistorialCard *> cards;
        for (const QString &nombre : m_controller->mesasTitular()) {
            auto *card = new HistorialCard(QStringLiteral("table_restaurant"), nombre);
            card->setObjectName(QStringLiteral("mesaCard"));
            card->setSelected(mesa == nombre);
            connect(card, &QAbstractButton::clicked, this, [this, nombre] {
                if (m_controller)
                    (void)m_controller->seleccionarMesa(nombre);
            });
            cards << card;
        }
        m_mesas->setCards(cards);
        // Before a search, or after one that finds nothing, there are no tables, so the grid and
        // its heading disappear together.
        m_mesas->setVisible(!cards.isEmpty());
        m_tituloMesa->setVisible(!cards.isEmpty());
    }
    // Three cases: no holder gives the prompt alone, a holder without a table gives "Mesa: sin
    // seleccionar" on the second line, and with both chosen the two names are shown. *titular is
    // read only in the branch where it has a value.
    if (m_resumen)
        m_resumen->setText(!titular
                               ? QStringLiteral("Selecciona un titular")
                               : QString(QStringLiteral("Titular: ") + *titular + QStringLiteral("\nMesa: ") +
                                         mesa.value_or(QStringLiteral("sin seleccionar"))));
    if (m_subtituloCuenta)
        m_subtituloCuenta->setText(mesa.value_or(QStringLiteral("Selecciona una mesa")));
    // The grid's visibility depends on the list of holders and the search button on the selection,
    // and both may just have changed.
    refreshEstado();
}

void HistorialPage::refreshPedidos() {
    if (!m_controller)
        return;
    if (m_resumenTotal) {
        // The total is updated before the early returns below, so it stays correct while the list
        // is loading or empty. The text must be set before the size hint is read, or the minimum
        // width would belong to the previous amount.
        const QString total = money::pesos(m_controller->totalPedidosActuales());
        m_resumenTotal->setText(total); // in the accent: the labels' style would override a palette
        // Never cut: the glass card does not re-measure its content on a text change.
        m_resumenTotal->setMinimumWidth(m_resumenTotal->sizeHint().width());
    }
    if (!m_pedidos)
        return;
    clear(m_pedidos);
    // Tested before the empty case; otherwise a reload that starts with an empty list would claim
    // there are no orders while they are still on their way.
    if (m_controller->cargandoPedidos()) {
        m_pedidos->addWidget(new Spinner(28), 0, Qt::AlignHCenter);
        return;
    }
    if (m_controller->pedidosActuales().isEmpty()) {
        m_pedidos->addWidget(box(QStringLiteral("No hay pedidos cargados para este titular."), "sinPedidos"));
        return;
    }
    for (const PedidoTitularLinea &linea : m_controller->pedidosActuales()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("lineaPedido"));
        auto *h = new QHBoxLayout(row);
        auto *icon = new QLabel;
        icon->setPixmap(
            icons::pixmap(QStringLiteral("receipt_long"), OrvaneVisuals::mint(), 22, devicePixelRatioF()));
        h->addWidget(icon);
        // totalPrecio is printed as it stands, without multiplying by the quantity, unlike the
        // cart rows in refreshCarrito().
        h->addWidget(label(QString(linea.plato + QStringLiteral("\nx") + linea.cantidad +
                                   QStringLiteral(" · ") + money::pesos(linea.totalPrecio)),
                           "lineaTexto", TextRole::Body),
                     1);
        // While this dish is being reduced, a spinner takes the place of its button, so the row
        // offers nothing to click twice. The other rows keep their buttons. The check goes by dish
        // name, so two rows of one dish would both show the spinner.
        if (m_controller->disminuyendo(linea.plato)) {
            auto *spin = new Spinner(20);
            spin->setObjectName(QStringLiteral("spinnerDisminuir"));
            h->addWidget(spin);
        } else {
            auto *minus = new IconButton(QStringLiteral("remove_circle_outline"), 22,
                                         QStringLiteral("Disminuir ") + linea.plato);
            minus->setObjectName(QStringLiteral("botonDisminuir"));
            // A copy for the handler: `linea` points into the controller's list, which may have
            // been replaced before the click.
            const QString nombre = linea.plato;
            connect(minus, &QAbstractButton::clicked, this, [this, nombre] {
                if (m_controller)
                    (void)m_controller->disminuirPedido(nombre);
            });
            h->addWidget(minus);
        }
        auto *card = new OrvaneGlass(row);
        m_pedidos->addWidget(card);
        card->show(); // at once, not at the layout's next pass: the account is read right after a reload
    }
}

void HistorialPage::refreshCarrito() {
    if (!m_controller)
        return;
    // Dish counters and total come before the early return for an empty cart. Emptying the cart
    // must still bring both back to zero.
    if (m_grid)
        m_grid->refreshCantidades();
    if (m_total)
        m_total->setText(QStringLiteral("Nuevo total: ") + money::pesos(m_controller->totalCarrito()));
    if (!m_carrito)
        return;
    clear(m_carrito);
    if (m_controller->carrito().isEmpty()) {
        // The hint says where the dishes are: in the left panel when wide, further down the same
        // tab when narrow. Moving buildPlatos() in rebuild() means changing these texts too.
        m_carrito->addWidget(box(m_desktop ? QStringLiteral("Agrega platos desde el panel izquierdo.")
                                           : QStringLiteral("Agrega platos desde abajo."),
                                 "carritoVacio"));
        return;
    }
    for (const api::LineaCarrito &linea : m_controller->carrito()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("lineaCarrito"));
        auto *h = new QHBoxLayout(row);
        auto *icon = new QLabel;
        icon->setPixmap(icons::pixmap(QStringLiteral("add_shopping_cart"), OrvaneVisuals::mint(), 22,
                                      devicePixelRatioF()));
        h->addWidget(icon);
        // The amount is unit price times quantity: 2 units at 4500 are shown as the price of 9000.
        h->addWidget(label(QString(linea.nombre + QStringLiteral("\nx") + QString::number(linea.cantidad) +
                                   QStringLiteral(" · ") + money::pesos(linea.precio * linea.cantidad)),
                           "carritoTexto", TextRole::Body),
                     1);
        auto *minus = new IconButton(QStringLiteral("remove_circle_outline"), 22,
                                     QStringLiteral("Quitar ") + linea.nombre);
        minus->setObjectName(QStringLiteral("botonMenos"));
        auto *plus = new IconButton(QStringLiteral("add_circle_outline"), 22,
                                    QStringLiteral("Agregar ") + linea.nombre);
        plus->setObjectName(QStringLiteral("botonMas"));
        // Name and price are copied for the handlers, which outlive the loop's reference. The plus
        // button adds the dish at the price already on this line, not at one looked up again in
        // the menu.
        const QString nombre = linea.nombre;
        const double precio = linea.precio;
        connect(minus, &QAbstractButton::clicked, this, [this, nombre] {
            if (m_controller)
                m_controller->quitarDelCarrito(nombre);
        });
        connect(plus, &QAbstractButton::clicked, this, [this, nombre, precio] {
            if (m_controller)
                m_controller->agregarAlCarrito(nombre, precio);
        });
        h->addWidget(minus);
        h->addWidget(plus);
        auto *card = new OrvaneGlass(row);
        m_carrito->addWidget(card);
        card->show();
    }
}

// Derives visibility and enabled state from the controller alone, without remembering what was
// shown before, so it can be called at any time and as often as needed.
void HistorialPage::refreshEstado() {
    if (!m_controller)
        return;
    const bool cargando = m_controller->cargandoTitulares();
    if (m_cargandoTitulares)
        m_cargandoTitulares->setVisible(cargando);
    if (m_sinTitulares) {
        // While loading, only the spinner shows. Afterwards an empty list brings up this box,
        // worded as a failure or as having no active holders, and a list with names brings up the
        // grid.
        m_sinTitulares->setVisible(!cargando && m_controller->titulares().isEmpty());
        const QString text = m_controller->errorTitulares()
                                 ? QStringLiteral("No se pudieron cargar los titulares")
                                 : QStringLiteral("No hay titulares activos.");
        m_sinTitulares->setText(text);
    }
    if (m_titulares)
        m_titulares->setVisible(!cargando && !m_controller->titulares().isEmpty());
    // Needs a selected holder as well as no search in progress. Text, icon and spinner are set
    // together by showBusy(), so they cannot disagree.
    if (m_buscar && m_buscando)
        showBusy(m_buscar, m_buscando, QStringLiteral("search"), QStringLiteral("Buscar mesas"),
                 QStringLiteral("Buscando..."), m_controller->buscandoMesas(),
                 m_controller->titularSeleccionado().has_value());
    // The constant true means that only a send in progress disables this button; neither the table
    // nor the cart is checked here.
    if (m_enviar && m_enviando)
        showBusy(m_enviar, m_enviando, QStringLiteral("send"), QStringLiteral("Enviar pedido adicional"),
                 QStringLiteral("Enviando..."), m_controller->enviando(), true);
    if (m_reintentar)
        m_reintentar->setVisible(!cargando && m_controller->errorTitulares());
    // The order in flight is what is on screen: holder, table, comment and cart wait for its answer.
    const bool libre = !m_controller->enviando();
    // The explicit element type turns the different QPointers into plain QWidget pointers, null
    // for a part that is not built. The dish search field is not among them, so filtering still
    // works during a send.
    for (QWidget *w : std::initializer_list<QWidget *>{m_titulares, m_mesas, m_comentario, m_grid})
        if (w)
            w->setEnabled(libre);
    // A layout cannot grey out its rows: QLayout::setEnabled() only stops it from arranging them.
    // The widget that holds it is disabled instead, and rows added to it meanwhile are disabled
    // too.
    if (m_carrito && m_carrito->parentWidget())
        m_carrito->parentWidget()->setEnabled(libre);
}

namespace historial {

// Pairs the two creation steps: first the controller from the context, then a page for that
// controller. The page does not own the controller; it only watches it through a QPointer.
PageFactory factory() {
    return {[](const PageContext &context) { return new HistorialController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // The page function receives the base type. A controller of another class, or a
                // null one, gives no page instead of a wrong cast.
                auto *c = qobject_cast<HistorialController *>(controller);
                return c ? new HistorialPage(c, parent) : nullptr;
            }};
}

} // namespace historial
