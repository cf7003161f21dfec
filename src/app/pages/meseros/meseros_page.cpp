/*
 * Shows the staff form beside or above the staff list and keeps both in step with the controller,
 * which holds the state. Typing goes straight to the controller; its signals bring changes back,
 * and the refresh methods then read the values from it again. Since showing a value can fire the
 * same signals as the user's input, the handlers tolerate or compare repeated values so that the
 * round trip ends. Registering and modifying start at once, while removal asks first in quitar().
 * The width decides the arrangement, in aplicarAncho().
 */
#include "app/pages/meseros/meseros_page.h"

#include "app/pages/meseros/meseros_controller.h"
#include "app/pages/meseros/meseros_widgets.h"
#include "common/theme_state.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/form_field.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"
#include "theme/state_pane.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

using namespace meseros;

namespace {

// Made without a parent, like the widgets of campo() and boton(); the layout that takes it in
// gives it one, and that parent deletes it.
QLabel *encabezado(const QString &text, const QString &name) {
    auto *label = new QLabel(text);
    label->setObjectName(name);
    QFont f = OrvaneVisuals::font(TextRole::Title);
    f.setWeight(QFont::ExtraBold);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

QLineEdit *campo(const QString &name, const QString &placeholder) {
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPushButton *boton(const QString &text, const QString &name, ButtonRole role) {
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setIconSize(QSize(20, 20));
    setButtonRole(b, role);
    return b;
}

} // namespace

MeserosPage::MeserosPage(MeserosController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("meserosPage"));
    m_paneles = new QBoxLayout(QBoxLayout::TopToBottom, scrollingPageIn(this, QStringLiteral("Meseros")));
    m_paneles->setContentsMargins(0, 0, 0, 0);
    m_paneles->setSpacing(16);

    // The form.
    auto *form = new QWidget;
    auto *fv = new QVBoxLayout(form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(12);
    fv->addWidget(encabezado(QStringLiteral("Registrar personal"), QStringLiteral("meserosFormTitle")));
    auto *sub = new QLabel(QStringLiteral("Cuentas de caja, meseros y cocina del restaurante."));
    sub->setProperty("role", QStringLiteral("secondary"));
    sub->setWordWrap(true);
    fv->addWidget(sub);

    m_nombre = campo(QStringLiteral("fieldNombre"), QStringLiteral("Ej. Laura Gómez"));
    m_documento = campo(QStringLiteral("fieldDocumento"), QStringLiteral("Solo números"));
    m_documento->setInputMethodHints(Qt::ImhDigitsOnly);
    m_usuario = campo(QStringLiteral("fieldUsuario"), QStringLiteral("Sin espacios, ej. laura.gomez"));
    m_usuario->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLowercase);
    m_rol = new QComboBox;
    m_rol->setObjectName(QStringLiteral("comboRol"));
    // The role's id travels as item data, so texts and order can change without affecting what
    // setRol() receives or refrescarFormulario() looks up.
    for (const auto &[id, nombre] : opcionesRol())
        m_rol->addItem(nombre, id);
    m_password =
        campo(QStringLiteral("fieldPassword"), QStringLiteral("Al modificar, vacía conserva la actual"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    fv->addWidget(new FormField(QStringLiteral("Nombre completo"), m_nombre));
    fv->addWidget(new FormField(QStringLiteral("Documento de identidad"), m_documento));
    fv->addWidget(new FormField(QStringLiteral("Usuario"), m_usuario));
    fv->addWidget(new FormField(QStringLiteral("Rol"), m_rol));
    fv->addWidget(new FormField(QStringLiteral("Contraseña"), m_password));

    m_registrar =
        boton(QStringLiteral("Registrar personal"), QStringLiteral("btnRegistrar"), ButtonRole::Tinted);
    fv->addSpacing(4);
    fv->addWidget(m_registrar);
    m_acciones = new QGridLayout;
    m_acciones->setHorizontalSpacing(8);
    m_acciones->setVerticalSpacing(6);
    m_modificar = boton(QStringLiteral("Modificar"), QStringLiteral("btnModificar"), ButtonRole::Secondary);
    m_quitar = boton(QStringLiteral("Quitar"), QStringLiteral("btnQuitar"), ButtonRole::Destructive);
    m_limpiar = boton(QStringLiteral("Limpiar"), QStringLiteral("btnLimpiar"), ButtonRole::Text);
    m_acciones->addWidget(m_modificar, 0, 0);
    m_acciones->addWidget(m_quitar, 0, 1);
    m_acciones->setColumnStretch(0, 1);
    m_acciones->setColumnStretch(1, 1);
    fv->addLayout(m_acciones);
    fv->addStretch(1);
    m_formPanel = glassPanel(form);
    m_formPanel->setObjectName(QStringLiteral("meserosFormPanel"));

    // The list.
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(12);
    lv->addWidget(encabezado(QStringLiteral("Meseros registrados"), QStringLiteral("meserosListTitle")));
    m_tabla = new MeserosTableView;
    m_tabla->setObjectName(QStringLiteral("meserosTable"));
    m_model = new MeserosTableModel(controller, m_tabla);
    // Must run before the connection to selectionModel() below, because setting the model is what
    // gives the view its selection model.
    m_tabla->setModel(m_model);
    m_estado = new StatePane(m_tabla);
    m_estado->setObjectName(QStringLiteral("meserosState"));
    lv->addWidget(m_estado);
    lv->addStretch(1);
    auto *listPanel = glassPanel(list);
    listPanel->setObjectName(QStringLiteral("meserosListPanel"));

    // Side by side, the stretch of 1 gives the list the width the form leaves, and AlignTop keeps
    // each panel at its own height.
    m_paneles->addWidget(m_formPanel, 0, Qt::AlignTop);
    m_paneles->addWidget(listPanel, 1, Qt::AlignTop);

    // Input goes to the controller as it is typed; the controller's own changes come back below.
    connect(m_nombre, &QLineEdit::textChanged, controller, &MeserosController::setNombre);
    connect(m_documento, &QLineEdit::textChanged, controller, &MeserosController::setDocumento);
    connect(m_usuario, &QLineEdit::textChanged, controller, &MeserosController::setUsuario);
    connect(m_password, &QLineEdit::textChanged, controller, &MeserosController::setPassword);
    connect(m_rol, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the loaded role is not in the list. Ignoring it lets the controller
        // keep the role it loaded.
        if (m_controller && index >= 0)
            m_controller->setRol(m_rol->itemData(index).toInt());
    });
    // click() does nothing on a disabled button, so Enter cannot send a second registration while
    // one is on its way.
    connect(m_password, &QLineEdit::returnPressed, m_registrar, &QPushButton::click);
    connect(m_registrar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->guardarMesero();
    });
    connect(m_modificar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->actualizarMesero();
    });
    connect(m_quitar, &QPushButton::clicked, this, [this] { (void)quitar(); });
    connect(m_limpiar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->limpiarMeseroSeleccionado();
    });
    const auto elegir = [this](const QModelIndex &index) {
        if (m_controller && index.isValid())
            m_controller->seleccionarFila(index.row());
    };
    // A click on the row already selected changes no selection but still counts: it fills the form
    // again from the list and drops the edits.
    connect(m_tabla, &QAbstractItemView::clicked, this, elegir);
    connect(m_tabla, &QAbstractItemView::activated, this, elegir);
    // A row selected another way (the keyboard, an assistive tool) is chosen too; the page's own
    // showing of the controller's row changes nothing.
    connect(m_tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // When refrescarFormulario() selects the controller's row, both numbers are equal and the
        // round trip stops here. Moving with the arrows from row 1 to row 3 gives 3 against 1 and
        // goes through.
        const QModelIndexList rows = m_tabla->selectionModel()->selectedRows();
        if (m_controller && rows.size() == 1 && rows.first().row() != m_controller->filaSeleccionada())
            m_controller->seleccionarFila(rows.first().row());
    });
    connect(m_estado, &StatePane::retryRequested, this, [this] {
        if (m_controller)
            (void)m_controller->cargarMeseros();
    });

    connect(controller, &MeserosController::personalCambiado, this, &MeserosPage::refrescarLista);
    connect(controller, &MeserosController::formularioCambiado, this, &MeserosPage::refrescarFormulario);
    connect(&ThemeState::current(), &ThemeState::changed, this, &MeserosPage::refrescarIconos);

    // This first call also puts "Limpiar" into the layout, which nothing before it does. The real
    // width follows with the resize events.
    aplicarAncho(1280);
    refrescarIconos();
    // The controller may already hold a list, a selection or typed text, so the page is filled
    // from it at once rather than at the next signal.
    refrescarFormulario();
    refrescarLista();
}

MeserosController *MeserosPage::controller() const {
    return m_controller;
}

// An icon gets its colour when it is built, so a change of theme has to build the icons again.
void MeserosPage::refrescarIconos() {
    const bool dark = ThemeState::current().dark();
    m_registrar->setIcon(icons::icon(QStringLiteral("person_add"), OrvaneVisuals::mint(), 20));
    m_modificar->setIcon(icons::icon(QStringLiteral("save"), OrvaneVisuals::textPrimary(dark), 20));
    m_quitar->setIcon(icons::icon(QStringLiteral("delete"), QColor(Qt::white), 20));
    m_limpiar->setIcon(icons::icon(QStringLiteral("clear"), OrvaneVisuals::mint(), 20));
}

void MeserosPage::refrescarFormulario() {
    if (!m_controller)
        return;
    // A changed text comes back through textChanged to the controller's setter, which stores the
    // value it already had, so nothing further happens.
    m_nombre->setText(m_controller->nombre());
    m_documento->setText(m_controller->documento());
    m_usuario->setText(m_controller->usuario());
    // The controller tells only whether it holds a password, not the text, so the input can be
    // emptied from here but not filled.
    if (!m_controller->hayPassword())
        m_password->clear();
    // findData() gives -1 for a role the list lacks, such as 1. The box then shows no choice, and
    // the handler above leaves the controller's role alone.
    m_rol->setCurrentIndex(m_rol->findData(m_controller->rol()));
    // The table shows the selected row, or none.
    const int fila = m_controller->filaSeleccionada();
    if (fila >= 0)
        m_tabla->selectRow(fila);
    else
        m_tabla->clearSelection();
    refrescarBotones();
}

void MeserosPage::refrescarBotones() {
    // The three buttons stay off while a write is on its way or the question of quitar() is open.
    // "Limpiar" is not among them and stays usable.
    const bool libre = m_controller && !m_controller->enviando() && !m_confirmando;
    const bool fila = m_controller && m_controller->haySeleccion();
    m_registrar->setEnabled(libre);
    m_modificar->setEnabled(libre && fila);
    m_quitar->setEnabled(libre && fila);
}

void MeserosPage::refrescarLista() {
    if (!m_controller)
        return;
    const int gen = m_estado->generation();
    // Once a list has been received, a failed reload shows no error here and the last list stays
    // on view. During a retry of a failed first load cargaFallida() is still true, so cargando()
    // is what turns the error back into the loading state.
    if (!m_controller->cargado()) {
        // Until a first list arrives: loading (the tab's visit starts it), or the failure with a retry.
        if (m_controller->cargaFallida() && !m_controller->cargando())
            m_estado->showError(gen, QStringLiteral("No se pudo cargar el personal"));
        else if (m_estado->state() != StatePane::State::Loading)
            m_estado->begin(QStringLiteral("Cargando personal..."));
    } else if (m_controller->personal().isEmpty()) {
        m_estado->showEmpty(gen, QStringLiteral("No hay meseros registrados todavía."));
    } else {
        m_estado->showContent(gen);
    }
    // The height is fixed from the hint, so it has to be taken again when the list may have
    // changed.
    m_tabla->setFixedHeight(m_tabla->sizeHint().height());
    // After a reload the selected key may sit in another row or be gone, so its row is looked up
    // again.
    const int fila = m_controller->filaSeleccionada();
    if (fila >= 0)
        m_tabla->selectRow(fila);
    else
        m_tabla->clearSelection();
    refrescarBotones();
}

QCoro::Task<> MeserosPage::quitar() {
    if (!m_controller || !m_controller->haySeleccion() || m_confirmando)
        co_return;
    // The page can be destroyed while the question is open. self is then null and no member may be
    // touched.
    QPointer self(this);
    const int fila = m_controller->filaSeleccionada();
    // The listed name comes first, since the form may hold an edited one. The form's name serves
    // when the account has left the list.
    const QString nombre = fila >= 0 ? detail::celda(m_controller->personal().at(fila), ColNombre)
                                     : m_controller->nombre().trimmed();
    m_confirmando = true;
    refrescarBotones();
    // Texts built before the await: GCC 12 mishandles temporaries inside a co_await expression.
    const QString quien = nombre.isEmpty() ? QStringLiteral("este usuario") : nombre;
    const QString pregunta =
        QStringLiteral("¿Quitar la cuenta de %1? Ya no podrá iniciar sesión.").arg(quien);
    const QString titulo = QStringLiteral("Quitar personal");
    const QString confirmar = QStringLiteral("Quitar");
    const QString cancelar = QStringLiteral("Cancelar");
    const bool ok = co_await dialogs::confirmAsync(this, titulo, pregunta, confirmar, cancelar, true);
    if (!self)
        co_return;
    // Cleared whatever the answer, or the buttons would stay off. After a yes, eliminarMesero()
    // turns them off again through enviando().
    m_confirmando = false;
    refrescarBotones();
    if (ok && m_controller)
        co_await m_controller->eliminarMesero();
}

void MeserosPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    aplicarAncho(event->size().width());
}

void MeserosPage::aplicarAncho(int width) {
    const bool lado = width >= kSideBySideMin;
    m_paneles->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (lado) {
        m_formPanel->setFixedWidth(400);
    } else {
        // setFixedWidth() set both limits to 400, so both have to be lifted for the form to take
        // the full width. QWIDGETSIZE_MAX is Qt's value for no limit.
        m_formPanel->setMinimumWidth(0);
        m_formPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // On a phone "Limpiar" goes under the two actions so that none is cut.
    m_acciones->removeWidget(m_limpiar);
    if (width < kCompactTableMax)
        m_acciones->addWidget(m_limpiar, 1, 0, 1, 2);
    else
        m_acciones->addWidget(m_limpiar, 0, 2);
    // The compact mode goes first, so that the height below is measured for the mode just set.
    m_tabla->setCompact(width < kCompactTableMax);
    m_tabla->setFixedHeight(m_tabla->sizeHint().height());
}

namespace meseros {

PageFactory factory() {
    // The first function makes the controller, and the second makes a page over a controller
    // handed to it, so more than one page can share the same state.
    return {[](const PageContext &context) -> PageController * { return new MeserosController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // A controller of another class yields no page, so the caller has to expect null.
                auto *c = qobject_cast<MeserosController *>(controller);
                return c ? new MeserosPage(c, parent) : nullptr;
            }};
}

} // namespace meseros
