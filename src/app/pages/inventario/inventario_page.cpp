/*
 * Builds a tabbed administration page whose sub-tabs are filled in when first shown. Choosing a
 * tab runs buildTab, which swaps an empty placeholder for a scrolling column and lets the matching
 * build method fill it. Form edits go straight into fields of the sub-controllers, buttons call
 * controller methods, and a controller's formChanged signal copies the fields back into the
 * widgets. Table rows come from RestaurantData, whose change signals reload them and then restore
 * the selection mark. Tab bar, page stack and m_built share one index, so all three must keep the
 * same order and length.
 */
#include "app/pages/inventario/inventario_page.h"

#include "app/pages/inventario/inventario_controller.h"
#include "app/pages/inventario/inventario_widgets.h"
#include "app/shell/restaurant_data.h"
#include "common/theme_state.h"
#include "theme/after_frame.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

using inventario::detail::texto;

namespace {

// A label whose colour follows the theme: `color` gets the palette's darkness.
void colorear(QLabel *label, std::function<QColor(bool dark)> color) {
    // The palette is read again on each run, so just the text colour is replaced. The label is
    // also the context object of the connection below, so Qt drops the connection with the label
    // and the captured pointer is not used after that.
    const auto apply = [label, color] {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color(ThemeState::current().dark()));
        label->setPalette(p);
    };
    // Connecting emits nothing by itself, so the first colouring needs this direct call.
    apply();
    QObject::connect(&ThemeState::current(), &ThemeState::changed, label, apply);
}

QLabel *titulo(const QString &text) {
    auto *label = new QLabel(text);
    QFont f = OrvaneVisuals::font(TextRole::Title);
    f.setWeight(QFont::Black);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

// Binds the field one way: edits are written to *target, while changes made by the controller come
// back through sincronizar. `target` has to live as long as `owner`, normally as one of its
// members, because the guard watches the owner and the string itself is reached through a raw
// pointer.
QLineEdit *campo(const QString &name, const QString &placeholder, QString *target, QObject *owner) {
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setMaxLength(1000);
    // The text is set before textChanged is connected, so filling the field does not write to
    // *target. A stored text above the 1000 character limit is shown cut, while *target keeps its
    // full length at this point.
    edit->setText(*target);
    // The QPointer turns null when the owner is destroyed. Edits made in a field that outlives its
    // controller are then dropped instead of being written to freed memory.
    QPointer guard(owner);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [guard, target](const QString &t) {
        if (guard)
            *target = t;
    });
    return edit;
}

// Shows the controller's value again after a selection or a clear.
void sincronizar(QLineEdit *edit, const QString &value) {
    // setText moves the cursor to the end and clears the undo history even for equal text. Without
    // the comparison, a refresh arriving while the user types in the middle of a word would make
    // the cursor jump.
    if (edit->text() != value)
        edit->setText(value);
}

QPushButton *boton(const QString &text, const QString &name, const QString &icon, ButtonRole role) {
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setIconSize(QSize(20, 20));
    setButtonRole(b, role);
    // The icon is made in one fixed colour, so it has to be made again when the theme changes. A
    // Destructive button gets white in both themes, Primary and Secondary depend on `dark`, and
    // the remaining roles, such as the Text role of "Limpiar", fall through to mint.
    const auto apply = [b, icon, role] {
        const bool dark = ThemeState::current().dark();
        const QColor c = role == ButtonRole::Destructive ? QColor(Qt::white)
                         : role == ButtonRole::Primary   ? OrvaneVisuals::onMint(dark)
                         : role == ButtonRole::Secondary ? OrvaneVisuals::textPrimary(dark)
                                                         : OrvaneVisuals::mint();
        b->setIcon(icons::icon(icon, c, 20));
    };
    apply();
    QObject::connect(&ThemeState::current(), &ThemeState::changed, b, apply);
    return b;
}

struct Acciones {
    QPushButton *agregar, *modificar, *quitar, *limpiar;
};

Acciones acciones(const QString &prefijo) {
    // The values fill the struct by position and all have the same type, so swapping two of them
    // would compile and connect the wrong button. The prefix keeps object names distinct between
    // sub-tabs: "plato" gives "platoAgregar", "platoModificar", "platoQuitar" and "platoLimpiar".
    return {boton(QStringLiteral("Agregar"), prefijo + QStringLiteral("Agregar"), QStringLiteral("add"),
                  ButtonRole::Primary),
            boton(QStringLiteral("Modificar"), prefijo + QStringLiteral("Modificar"), QStringLiteral("save"),
                  ButtonRole::Secondary),
            boton(QStringLiteral("Quitar"), prefijo + QStringLiteral("Quitar"), QStringLiteral("delete"),
                  ButtonRole::Destructive),
            boton(QStringLiteral("Limpiar"), prefijo + QStringLiteral("Limpiar"), QStringLiteral("clear"),
                  ButtonRole::Text)};
}

// The form panel: title, fields one under the other, the four actions in a wrapping row.
QWidget *formPanel(const QString &title, const QString &name, const QList<QWidget *> &fields,
                   const Acciones &a) {
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(titulo(title));
    for (QWidget *f : fields)
        v->addWidget(f);
    v->addWidget(new InventarioFila({a.agregar, a.modificar, a.quitar, a.limpiar}));
    // The name goes on the glass panel and not on `box`, because the panel is what the caller
    // places in the column and uses as context object for its refresh connection.
    auto *panel = glassPanel(box);
    panel->setObjectName(name);
    return panel;
}

// The table block: title over the table, or over the muted empty text when there are no rows.
struct Bloque {
    // The struct holds plain pointers and owns none of the widgets. The build methods keep it in a
    // shared_ptr that their lambdas copy, which keeps the struct alive after the method returns
    // but does not extend the life of what it points to.
    QWidget *panel;
    InventarioTablaModel *model;
    InventarioTablaView *view;
    QStackedWidget *stack;
    void mostrar(const QList<QJsonObject> &rows) {
        model->setRows(rows);
        // The indexes follow the order in which tablaBloque adds the pages: 0 is the table, 1 is
        // the empty text. With three rows the stack shows page 0, with none it shows page 1.
        stack->setCurrentIndex(rows.isEmpty() ? 1 : 0);
        // Tells the layout that the view's size hint may have changed with the number of rows.
        view->updateGeometry();
    }
};

Bloque tablaBloque(const QString &title, const QString &name, QList<InventarioColumna> columnas,
                   const QString &vacio, QObject *owner) {
    Bloque b{};
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(titulo(title));
    b.model = new InventarioTablaModel(std::move(columnas), owner);
    b.view = new InventarioTablaView;
    b.view->setObjectName(name + QStringLiteral("Table"));
    b.view->setAccessibleName(title);
    // Setting a model on a Qt view does not hand over its ownership, so the model is created with
    // `owner` and not with the view.
    b.view->setModel(b.model);
    auto *empty = new QLabel(vacio);
    empty->setObjectName(name + QStringLiteral("Empty"));
    empty->setWordWrap(true);
    colorear(empty, [](bool dark) { return OrvaneVisuals::textSecondary(dark); });
    b.stack = new QStackedWidget;
    b.stack->addWidget(b.view);
    b.stack->addWidget(glassPanel(empty));
    // The block starts on the empty text and stays there until mostrar is first called with rows.
    b.stack->setCurrentIndex(1);
    v->addWidget(b.stack);
    b.panel = glassPanel(box);
    b.panel->setObjectName(name + QStringLiteral("Panel"));
    return b;
}

// A sub-tab's scrolling column, empty, named after its tab; `column` gets its layout.
QWidget *columnaDeTab(const QString &tab, QVBoxLayout **column) {
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(18);
    v->addStretch(1);
    *column = v;
    return scrollingPage(content, tab);
}

// Adds `parts` to a sub-tab's column, above its closing stretch.
void colocar(QVBoxLayout *column, const QList<QWidget *> &parts) {
    // Expects the stretch added by columnaDeTab to be the last item. In a fresh column count() is
    // 1, so the first part goes in at 0; count() is then 2 and the second goes in at 1. The parts
    // keep their order and the stretch stays at the bottom, pushing them up.
    for (QWidget *w : parts)
        column->insertWidget(column->count() - 1, w);
}

} // namespace

InventarioPage::InventarioPage(InventarioController *controller, const PageContext &context, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_context(context) {
    setObjectName(QStringLiteral("inventarioPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("inventarioTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_pages = new QStackedWidget;
    v->addWidget(m_tabs);
    v->addWidget(m_pages, 1);
    // Only the sub-tab on show is built; the others when first chosen (each is a page of forms
    // and tables over the whole restaurant).
    for (const QString &t : controller->pestanas()) {
        // Every tab gets an empty widget and a false flag in the same step, so a tab index is
        // valid in the stack and in m_built before anything has been built.
        m_tabs->addTab(t);
        m_pages->addWidget(new QWidget);
        m_built.append(false);
    }
    // The sub-tab on show is built in a turn of its own, after the page's.
    after_frame::nextTurn(this, [this] { buildTab(m_tabs->currentIndex()); });
    // Connected after the loop because QTabBar emits currentChanged as soon as its first tab is
    // added. That emission goes unheard, and the deferred call above builds the first tab instead.
    // It reads the current index when it runs, so a quick change of tab in between is respected.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        // The waiters' sub-tab is the "Meseros" tab's page: shown again, it is built again over that
        // tab's controller, a visit as each of the tab's own is.
        if (i >= 0 && i < m_built.size() && m_built.at(i) && m_tabs->tabText(i) == QLatin1String("Meseros") &&
            m_context.embedPage)
            m_built[i] = false;
        // The build comes before the switch, so the stack turns to the finished page and not to
        // its placeholder. For a tab that is already built the call returns at once.
        buildTab(i);
        m_pages->setCurrentIndex(i);
    });
}

void InventarioPage::buildTab(int index) {
    if (index < 0 || index >= m_built.size() || m_built.at(index))
        return;
    // Set before the work starts, so a call that arrives for the same tab while it is being built
    // returns at the guard above.
    m_built[index] = true;
    const QString t = m_tabs->tabText(index);
    // The tab's column is placed first and filled in place: under the application's style sheet a
    // widget placed into a parent is restyled with everything it holds, and a tab built apart was
    // restyled once for every level it was placed through.
    QVBoxLayout *column = nullptr;
    QWidget *page =
        t == QLatin1String("Meseros") && m_context.embedPage ? m_context.embedPage(t, m_pages) : nullptr;
    // For an embedded page `column` stays null, which is why "Meseros" is kept out of every build
    // call below. If embedPage is unset or returns null, that tab gets a column with nothing in
    // it.
    if (!page)
        page = columnaDeTab(t, &column);
    placeTab(index, page);
    // The titles are compared literally, so they must match the strings from pestanas(). Sales is
    // the fall-through case: a new title without a branch of its own here would show the sales
    // form.
    if (t == QLatin1String("Inventario"))
        buildInventario(column);
    else if (t == QLatin1String("Platos y precios"))
        buildPlatos(column);
    else if (t == QLatin1String("Mesas"))
        buildMesas(column);
    else if (t != QLatin1String("Meseros"))
        buildVentas(column);
}

void InventarioPage::placeTab(int index, QWidget *page) {
    // The new page is inserted before the old one is removed, so the other sub-tabs keep their
    // indexes. Replacing page 2 of 5 gives 6 pages for a moment, with the old one at 3, and then 5
    // again with the new one at 2. removeWidget does not delete the widget, hence the separate
    // deleteLater. On a rebuild of "Meseros" the page replaced is the earlier embedded one.
    QWidget *placeholder = m_pages->widget(index);
    m_pages->insertWidget(index, page);
    m_pages->removeWidget(placeholder);
    placeholder->deleteLater();
    // Removing the placeholder shown made the stack show a neighbour.
    if (m_tabs->currentIndex() == index)
        m_pages->setCurrentIndex(index);
}

InventarioController *InventarioPage::controller() const {
    return m_controller;
}

// Each call makes a new banner, so every sub-tab that asks for one has its own. They show the same
// text because all of them read adminError() from the same RestaurantData.
QWidget *InventarioPage::errorBanner() {
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("inventarioErrorText"));
    label->setWordWrap(true);
    QFont f = OrvaneVisuals::font(TextRole::Body);
    f.setBold(true);
    label->setFont(f);
    colorear(label, [](bool) { return OrvaneVisuals::errorSoft(); });
    auto *panel = new OrvaneGlass(label, {.tinted = true});
    panel->setObjectName(QStringLiteral("inventarioErrorBanner"));
    RestaurantData *datos = m_context.data;
    // An empty error text hides the whole panel, so no blank strip is left in the column. Without
    // RestaurantData the text is empty and the banner stays hidden.
    const auto apply = [label, panel, datos] {
        const QString text = datos ? datos->adminError() : QString();
        label->setText(text);
        panel->setVisible(!text.isEmpty());
    };
    // Run once now so that an error already present before this sub-tab was built is shown too.
    apply();
    if (datos)
        connect(datos, &RestaurantData::adminErrorChanged, panel, apply);
    return panel;
}

// Sets the pattern that tables and sales repeat: fields bound to the controller, a table block,
// `refrescar` to copy controller state into the widgets, and `lista` to load rows and then
// refresh.
void InventarioPage::buildPlatos(QVBoxLayout *column) {
    PlatosAdminController *c = m_controller->platos();
    auto *nombre = campo(QStringLiteral("platoNombre"), QStringLiteral("Nombre del plato"), &c->nombre, c);
    auto *precio = campo(QStringLiteral("platoPrecio"), QStringLiteral("Precio"), &c->precio, c);
    // The hint suggests a keyboard layout to input methods and validates nothing. Letters typed on
    // a hardware keyboard still reach c->precio.
    precio->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *categoria = campo(QStringLiteral("platoCategoria"), QStringLiteral("Categoría"), &c->categoria, c);
    const Acciones a = acciones(QStringLiteral("plato"));
    QWidget *form = formPanel(QStringLiteral("Platos y precios"), QStringLiteral("platosForm"),
                              {nombre, precio, categoria}, a);
    auto bloque = std::make_shared<Bloque>(tablaBloque(
        QStringLiteral("Platos registrados"), QStringLiteral("platos"),
        {{QStringLiteral("Plato"), [](const QJsonObject &r) { return texto(r, QStringLiteral("nombre")); }},
         {QStringLiteral("Precio"), [](const QJsonObject &r) { return texto(r, QStringLiteral("precio")); }},
         {QStringLiteral("Categoría"),
          [](const QJsonObject &r) { return texto(r, QStringLiteral("categoria")); }}},
        QStringLiteral("No hay platos registrados."), this));
    RestaurantData *datos = m_context.data;
    // Can run at any time, since it just reads the controller. Where a field differs, setText
    // fires textChanged, which writes the same value back into the controller. "Modificar" and
    // "Quitar" are enabled only while a row is selected.
    const auto refrescar = [c, nombre, precio, categoria, a, bloque] {
        sincronizar(nombre, c->nombre);
        sincronizar(precio, c->precio);
        sincronizar(categoria, c->categoria);
        a.modificar->setEnabled(c->seleccion.has_value());
        a.quitar->setEnabled(c->seleccion.has_value());
        // The selection is a number while marcar takes text, so id 7 is passed as "7". Without a
        // selection it is passed nullopt.
        bloque->view->marcar(QStringLiteral("id"),
                             c->seleccion ? std::optional<QString>(QString::number(*c->seleccion))
                                          : std::nullopt);
    };
    // The refresh follows mostrar because the rows have just been replaced and the mark has to be
    // set on the new ones.
    const auto lista = [datos, bloque, refrescar] {
        bloque->mostrar(datos ? datos->platos() : QList<QJsonObject>());
        refrescar();
    };
    lista();
    if (datos)
        connect(datos, &RestaurantData::platosChanged, bloque->panel, lista);
    connect(c, &PlatosAdminController::formChanged, form, refrescar);
    // QList::value returns an empty object for an index outside the list, so a row number of -1 or
    // one past the end reaches seleccionar as an empty row instead of reading out of bounds.
    connect(bloque->view, &InventarioTablaView::filaElegida, c,
            [c, bloque](int fila) { c->seleccionar(bloque->model->rows().value(fila)); });
    // Both buttons call the same method, and the click does not tell it which one was pressed. The
    // controller is the context object here, so these connections end when it is destroyed.
    connect(a.agregar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.modificar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.quitar, &QPushButton::clicked, c, [c] { (void)c->eliminar(); });
    connect(a.limpiar, &QPushButton::clicked, c, &PlatosAdminController::limpiar);
    colocar(column, {errorBanner(), form, bloque->panel});
}

void InventarioPage::buildMesas(QVBoxLayout *column) {
    MesasAdminController *c = m_controller->mesas();
    auto *nombre = campo(QStringLiteral("mesaNombre"), QStringLiteral("Nombre de mesa"), &c->nombre, c);
    auto *reservable = new QCheckBox(QStringLiteral("Disponible para reservas web"));
    reservable->setObjectName(QStringLiteral("mesaReservable"));
    // The state is set before toggled is connected, so showing the stored value does not count as
    // a change by the user.
    reservable->setChecked(c->reservable);
    auto *sub = new QLabel(QStringLiteral("Si esta activo, los clientes podran verla en la web."));
    sub->setWordWrap(true);
    colorear(sub, [](bool dark) { return OrvaneVisuals::textSecondary(dark); });
    connect(reservable, &QCheckBox::toggled, c, [c](bool on) { c->reservable = on; });
    const Acciones a = acciones(QStringLiteral("mesa"));
    QWidget *form =
        formPanel(QStringLiteral("Mesas"), QStringLiteral("mesasForm"), {nombre, reservable, sub}, a);
    auto bloque = std::make_shared<Bloque>(tablaBloque(
        QStringLiteral("Mesas registradas"), QStringLiteral("mesas"),
        {{QStringLiteral("Mesa"), [](const QJsonObject &r) { return texto(r, QStringLiteral("nombre")); }},
         {QStringLiteral("Reservas"), &inventario::detail::reservasMesa},
         {QStringLiteral("Estado"), &inventario::detail::estadoMesa}},
        QStringLiteral("No hay mesas registradas."), this));
    RestaurantData *datos = m_context.data;
    const auto refrescar = [c, nombre, reservable, a, bloque] {
        sincronizar(nombre, c->nombre);
        // setChecked emits toggled only when the state really changes, and the handler then stores
        // the value the controller already has, so this does not loop.
        reservable->setChecked(c->reservable);
        a.modificar->setEnabled(c->seleccion.has_value());
        a.quitar->setEnabled(c->seleccion.has_value());
        // Tables are marked by "nombre", so the selection is already text and needs no conversion,
        // unlike the numeric ids of the dishes.
        bloque->view->marcar(QStringLiteral("nombre"), c->seleccion);
    };
    const auto lista = [datos, bloque, refrescar] {
        bloque->mostrar(datos ? datos->mesas() : QList<QJsonObject>());
        refrescar();
    };
    lista();
    if (datos)
        connect(datos, &RestaurantData::mesasChanged, bloque->panel, lista);
    connect(c, &MesasAdminController::formChanged, form, refrescar);
    connect(bloque->view, &InventarioTablaView::filaElegida, c,
            [c, bloque](int fila) { c->seleccionar(bloque->model->rows().value(fila)); });
    connect(a.agregar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.modificar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.quitar, &QPushButton::clicked, c, [c] { (void)c->eliminar(); });
    connect(a.limpiar, &QPushButton::clicked, c, &MesasAdminController::limpiar);
    colocar(column, {errorBanner(), form, bloque->panel});
}

void InventarioPage::buildVentas(QVBoxLayout *column) {
    VentasAdminController *c = m_controller->ventas();
    auto *fecha = campo(QStringLiteral("ventaFecha"), QStringLiteral("Fecha (YYYY-MM-DD)"), &c->fecha, c);
    fecha->setInputMethodHints(Qt::ImhDate);
    auto *total = campo(QStringLiteral("ventaTotal"), QStringLiteral("Total"), &c->total, c);
    total->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const Acciones a = acciones(QStringLiteral("venta"));
    QWidget *form = formPanel(QStringLiteral("Ventas"), QStringLiteral("ventasForm"), {fecha, total}, a);
    auto bloque = std::make_shared<Bloque>(tablaBloque(
        QStringLiteral("Ventas registradas"), QStringLiteral("ventas"),
        {{QStringLiteral("Fecha"), [](const QJsonObject &r) { return texto(r, QStringLiteral("fecha")); }},
         {QStringLiteral("Total"), [](const QJsonObject &r) { return texto(r, QStringLiteral("total")); }}},
        QStringLiteral("No hay ventas registradas."), this));
    RestaurantData *datos = m_context.data;
    const auto refrescar = [c, fecha, total, a, bloque] {
        sincronizar(fecha, c->fecha);
        sincronizar(total, c->total);
        a.modificar->setEnabled(c->seleccion.has_value());
        a.quitar->setEnabled(c->seleccion.has_value());
        // Sales are marked by their date text, so the selection is passed on as it is.
        bloque->view->marcar(QStringLiteral("fecha"), c->seleccion);
    };
    const auto lista = [datos, bloque, refrescar] {
        // ventasAdmin() goes through filas to become the list of rows that mostrar takes; the
        // other lists are passed directly.
        bloque->mostrar(datos ? filas(datos->ventasAdmin()) : QList<QJsonObject>());
        refrescar();
    };
    lista();
    if (datos)
        connect(datos, &RestaurantData::ventasAdminChanged, bloque->panel, lista);
    connect(c, &VentasAdminController::formChanged, form, refrescar);
    connect(bloque->view, &InventarioTablaView::filaElegida, c,
            [c, bloque](int fila) { c->seleccionar(bloque->model->rows().value(fila)); });
    connect(a.agregar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.modificar, &QPushButton::clicked, c, [c] { (void)c->guardar(); });
    connect(a.quitar, &QPushButton::clicked, c, [c] { (void)c->eliminar(); });
    connect(a.limpiar, &QPushButton::clicked, c, &VentasAdminController::limpiar);
    colocar(column, {errorBanner(), form, bloque->panel});
}

void InventarioPage::buildInventario(QVBoxLayout *column) {
    ProductosController *c = m_controller->productos();
    RestaurantData *datos = m_context.data;
    // Read once, when the sub-tab is built. It decides whether the forms and the recipe editor
    // exist at all, so a later change of rights does not alter a tab that is already built.
    const bool admin = c->puedeEditar();
    QList<QWidget *> parts{errorBanner()};

    auto stock = std::make_shared<Bloque>(
        tablaBloque(QStringLiteral("Inventario actual"), QStringLiteral("productos"),
                    {{QStringLiteral("Producto"),
                      [](const QJsonObject &r) { return texto(r, QStringLiteral("nombre")); }},
                     {QStringLiteral("Cantidad"),
                      [](const QJsonObject &r) { return texto(r, QStringLiteral("cantidad")); }},
                     {QStringLiteral("Comentario"),
                      [](const QJsonObject &r) { return texto(r, QStringLiteral("comentario")); }}},
                    QStringLiteral("No hay productos cargados todavía."), this));
    // Without edit rights the tab ends here with the banner and a table whose rows can't be
    // selected. The rows are loaded at once, in the same turn, and no selection has to be restored
    // after a reload.
    if (!admin) {
        stock->view->setSelectionMode(QAbstractItemView::NoSelection);
        const auto lista = [datos, stock] {
            stock->mostrar(datos ? datos->inventario() : QList<QJsonObject>());
        };
        lista();
        if (datos)
            connect(datos, &RestaurantData::inventarioChanged, stock->panel, lista);
        parts.append(stock->panel);
        colocar(column, parts);
        return;
    }

    // Product form.
    auto *nombre =
        campo(QStringLiteral("productoNombre"), QStringLiteral("Nombre del producto"), &c->nombre, c);
    auto *cantidad = campo(QStringLiteral("productoCantidad"), QStringLiteral("Cantidad"), &c->cantidad, c);
    cantidad->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *comentario =
        campo(QStringLiteral("productoComentario"), QStringLiteral("Comentario"), &c->comentario, c);
    const Acciones a = acciones(QStringLiteral("producto"));
    QWidget *form = formPanel(QStringLiteral("Inventario"), QStringLiteral("productosForm"),
                              {nombre, cantidad, comentario}, a);

    // Recipe editor.
    auto *plato = campo(QStringLiteral("recetaPlato"), QStringLiteral("Plato exacto"), &c->platoReceta, c);
    plato->setProperty(InventarioFila::kAnchoPreferido, 280);
    auto *producto = new QComboBox;
    producto->setObjectName(QStringLiteral("recetaProducto"));
    producto->setAccessibleName(QStringLiteral("Unidad de inventario"));
    producto->setPlaceholderText(QStringLiteral("Unidad de inventario"));
    producto->setProperty(InventarioFila::kAnchoPreferido, 260);
    // Thousands of products: the list measures one row for all, and the box is as wide as the row
    // gives it rather than its longest name.
    if (auto *list = qobject_cast<QListView *>(producto->view()))
        list->setUniformItemSizes(true);
    producto->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    producto->setMinimumContentsLength(12);
    auto *usa =
        campo(QStringLiteral("recetaCantidad"), QStringLiteral("Cantidad usada"), &c->cantidadReceta, c);
    usa->setProperty(InventarioFila::kAnchoPreferido, 170);
    usa->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *guardar = boton(QStringLiteral("Guardar"), QStringLiteral("recetaGuardar"), QStringLiteral("save"),
                          ButtonRole::Primary);
    auto *eliminar = boton(QStringLiteral("Eliminar"), QStringLiteral("recetaEliminar"),
                           QStringLiteral("delete"), ButtonRole::Secondary);
    auto recetas = std::make_shared<Bloque>(tablaBloque(
        QStringLiteral("Recetas de inventario"), QStringLiteral("recetas"),
        {{QStringLiteral("Plato"),
          [](const QJsonObject &r) { return texto(r, QStringLiteral("plato_nombre")); }},
         {QStringLiteral("Inventario"),
          [](const QJsonObject &r) { return texto(r, QStringLiteral("inventario_nombre")); }},
         {QStringLiteral("Usa"),
          [](const QJsonObject &r) { return texto(r, QStringLiteral("cantidad_por_plato")); }}},
        QStringLiteral("Liga platos a inventario para descuentos precisos al cerrar caja."), this));
    // The recipe block's own title sits above the editor's row.
    if (auto *box = qobject_cast<OrvaneGlass *>(recetas->panel)) {
        // Item 0 of the block's layout is its title and item 1 the table stack, so inserting at 1
        // puts the editor between them. This depends on the panel being an OrvaneGlass whose child
        // has a QVBoxLayout; otherwise the editor row is not created.
        if (auto *v = qobject_cast<QVBoxLayout *>(box->child() ? box->child()->layout() : nullptr))
            v->insertWidget(1, new InventarioFila({plato, producto, usa, guardar, eliminar}));
    }

    const auto elegibles = [c, producto] {
        // clear() resets the current index to -1. Unblocked, that would run the
        // currentIndexChanged handler below and erase c->productoReceta before the last line of
        // this lambda reads it to restore the choice.
        const QSignalBlocker block(producto);
        producto->clear();
        for (const auto &p : c->productosElegibles())
            producto->addItem(p.second, p.first);
        // The id is each item's data and the name its text. If the chosen product is no longer in
        // the list, findData returns -1 and the box shows its placeholder, while the controller
        // keeps the id.
        producto->setCurrentIndex(c->productoReceta ? producto->findData(*c->productoReceta) : -1);
    };
    const auto refrescar = [c, nombre, cantidad, comentario, a, plato, usa, producto, guardar, eliminar,
                            stock, recetas] {
        sincronizar(nombre, c->nombre);
        sincronizar(cantidad, c->cantidad);
        sincronizar(comentario, c->comentario);
        a.modificar->setEnabled(c->seleccion.has_value());
        a.quitar->setEnabled(c->seleccion.has_value());
        sincronizar(plato, c->platoReceta);
        sincronizar(usa, c->cantidadReceta);
        {
            // This refresh also runs before the product list is loaded. findData then gives -1,
            // and without the blocker the handler would take that for a user clearing the choice
            // and erase it in the controller. The inner scope lets signals through again right
            // after.
            const QSignalBlocker block(producto);
            producto->setCurrentIndex(c->productoReceta ? producto->findData(*c->productoReceta) : -1);
        }
        // The button's text tells whether a stored recipe is selected. The accessible name has to
        // be set along with it, because boton sets it just once, at creation.
        guardar->setText(c->seleccionReceta ? QStringLiteral("Actualizar") : QStringLiteral("Guardar"));
        guardar->setAccessibleName(guardar->text());
        eliminar->setEnabled(c->seleccionReceta.has_value());
        stock->view->marcar(QStringLiteral("id"), c->seleccion
                                                      ? std::optional<QString>(QString::number(*c->seleccion))
                                                      : std::nullopt);
        recetas->view->marcar(
            QStringLiteral("id"),
            c->seleccionReceta ? std::optional<QString>(QString::number(*c->seleccionReceta)) : std::nullopt);
    };
    // An inventory change feeds two places, the stock table and the recipe editor's product box.
    // The box is refilled before the refresh so that the ids it looks up are there to be found.
    const auto listaStock = [datos, stock, elegibles, refrescar] {
        stock->mostrar(datos ? datos->inventario() : QList<QJsonObject>());
        elegibles();
        refrescar();
    };
    const auto listaRecetas = [datos, recetas, refrescar] {
        recetas->mostrar(datos ? datos->recetas() : QList<QJsonObject>());
        refrescar();
    };
    // Fills the recipes and the form now; the stock rows and the product box stay empty until the
    // deferred call further down or an earlier inventarioChanged.
    listaRecetas();
    if (datos) {
        connect(datos, &RestaurantData::inventarioChanged, stock->panel, listaStock);
        connect(datos, &RestaurantData::recetasChanged, recetas->panel, listaRecetas);
    }
    connect(c, &ProductosController::formChanged, form, refrescar);
    // Carries the user's choice to the controller. Index -1, nothing chosen, becomes nullopt; an
    // item whose data is 42 stores 42. Changes made by elegibles and refrescar do not get here, as
    // both block the box's signals.
    connect(producto, &QComboBox::currentIndexChanged, c, [c, producto](int i) {
        c->productoReceta = i < 0 ? std::nullopt : std::optional<qint64>(producto->itemData(i).toLongLong());
    });
    connect(stock->view, &InventarioTablaView::filaElegida, c,
            [c, stock](int fila) { c->seleccionarProducto(stock->model->rows().value(fila)); });
    connect(recetas->view, &InventarioTablaView::filaElegida, c,
            [c, recetas](int fila) { c->seleccionarReceta(recetas->model->rows().value(fila)); });
    // Products have separate methods for adding and changing, so here the button pressed decides
    // which one runs.
    connect(a.agregar, &QPushButton::clicked, c, [c] { (void)c->guardarProducto(); });
    connect(a.modificar, &QPushButton::clicked, c, [c] { (void)c->actualizarProducto(); });
    connect(a.quitar, &QPushButton::clicked, c, [c] { (void)c->eliminarProducto(); });
    connect(a.limpiar, &QPushButton::clicked, c, &ProductosController::limpiarProducto);
    connect(guardar, &QPushButton::clicked, c, [c] { (void)c->guardarReceta(); });
    connect(eliminar, &QPushButton::clicked, c, [c] { (void)c->eliminarReceta(); });
    // The stock panel is left out on purpose of this list, as it is placed later; the column holds
    // the banner, the product form and the recipes until then.
    parts << form << recetas->panel;
    colocar(column, parts);
    // The stock (thousands of products, and the recipe box's list of them) comes in a turn of its
    // own, below the forms: the whole tab built in one turn held the window longer than a frame.
    QWidget *tab = column->parentWidget();
    // By then the column holds banner, form, recipes and stretch, four items, so the panel goes in
    // at index 3, below the recipes. It is placed before listaStock fills it.
    after_frame::nextTurn(tab, [column, stock, listaStock] {
        column->insertWidget(column->count() - 1, stock->panel);
        listaStock();
    });
    // Until it is placed the panel has no parent: a tab gone before that takes it along.
    connect(tab, &QObject::destroyed, stock->panel, [panel = stock->panel] {
        // Once placed, the panel has a parent, and Qt deletes it along with that parent. Deleting
        // it here as well would free it twice, so this is limited to the case without a parent.
        if (!panel->parentWidget())
            delete panel;
    });
}

namespace inventario {

PageFactory factory() {
    // The first function makes the controller and the second builds a page over it. The page keeps
    // the controller in a QPointer and does not delete it.
    return {[](const PageContext &context) { return new InventarioController(context); },
            [](PageController *controller, const PageContext &context, QWidget *parent) -> QWidget * {
                // The static_cast does no check at run time, so the second function must be given
                // a controller made by the first.
                return new InventarioPage(static_cast<InventarioController *>(controller), context, parent);
            }};
}

} // namespace inventario
