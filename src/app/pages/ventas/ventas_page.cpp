/*
 * Shows one day's closed accounts and turns the user's gestures into calls on the controller.
 * State comes back through the controller's signals: refresh rereads the accounts and totals,
 * refreshLoading the busy state, and the date field takes its text straight from fechaChanged. The
 * page edits no account itself; it asks through dialogs and hands the answer to the controller.
 * Those dialog methods are coroutines that pause while the user decides, so they copy what they
 * need beforehand and check afterwards that the page and the controller still exist.
 */
#include "app/pages/ventas/ventas_page.h"

#include "common/json_readers.h"

#include "app/pages/ventas/ventas_controller.h"
#include "app/pages/ventas/ventas_widgets.h"
#include "common/money.h"
#include "common/theme_state.h"
#include "theme/accessible_items.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/spinner.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace ventas;

namespace {

// One figure of the day: a glass panel with its title and value.
OrvaneGlass *figura(const QString &title, QLabel *value) {
    // The caller keeps its pointer to `value` and writes the text later, in refresh; here the
    // label gets just its font and its place under the title.
    auto *panel = new OrvaneGlass(nullptr, {.padding = {16, 14, 16, 14}, .radius = 18});
    auto *v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *t = new QLabel(title);
    t->setProperty("role", QStringLiteral("secondary"));
    value->setFont(OrvaneVisuals::font(TextRole::PageHeading));
    v->addWidget(t);
    v->addWidget(value);
    panel->setContentLayout(v);
    return panel;
}

dialogs::FormFieldSpec campo(const QString &label, const QString &initial) {
    dialogs::FormFieldSpec fieldSpec;
    fieldSpec.label = label;
    fieldSpec.initial = initial;
    return fieldSpec;
}

// The edit dialog's fields, filled from the account; the subtotal rounded to whole pesos.
QList<dialogs::FormFieldSpec> camposEdicion(const QJsonObject &venta) {
    const auto text = [&venta](const QString &key) { return json::readString(venta.value(key)); };
    // The order is a contract with editarVenta, which reads the answers by position: 0 holder, 1
    // table, 2 date, 3 subtotal. A field moved here must move there too.
    return {campo(QStringLiteral("Titular"), text(QStringLiteral("titular"))),
            campo(QStringLiteral("Mesa"), text(QStringLiteral("mesa"))),
            campo(QStringLiteral("Fecha"), text(QStringLiteral("fecha"))),
            campo(QStringLiteral("Subtotal sin propina"),
                  money::formatAmount(detail::leerNumero(venta.value(QStringLiteral("subtotal")))))};
}

} // namespace

// The build order matters: colocarCabecera needs the header widgets, the grid and the figures'
// layout, and the closing refresh needs the labels, the stack and the list.
VentasPage::VentasPage(VentasController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("ventasPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(14);

    auto *bar = new VentasHeaderBar;
    bar->setObjectName(QStringLiteral("barraVentas"));
    m_barra = new QGridLayout(bar);
    m_barra->setContentsMargins(18, 12, 12, 12);
    m_barra->setHorizontalSpacing(10);
    m_barra->setVerticalSpacing(10);
    m_titulo = new QLabel(QStringLiteral("Ventas por cuenta"));
    m_titulo->setObjectName(QStringLiteral("pageTitle"));
    m_titulo->setFont(OrvaneVisuals::font(TextRole::Heading));
    // The title never holds the page wide: below the width it needs, the header stacks instead.
    m_titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fecha = new QLineEdit;
    m_fecha->setObjectName(QStringLiteral("campoFecha"));
    m_fecha->setAccessibleName(QStringLiteral("Fecha"));
    m_fecha->setReadOnly(true);
    m_fecha->setFixedWidth(155);
    m_fecha->setCursor(Qt::PointingHandCursor);
    QAction *calendario = m_fecha->addAction(
        icons::icon(QStringLiteral("calendar_today"), OrvaneVisuals::mint(), 18), QLineEdit::LeadingPosition);
    // A reader meets the icon as a button of its own: it opens the date picker as a tap on the field.
    calendario->setText(QStringLiteral("Elegir fecha"));
    // A QCoro task starts at once and carries on after its Task object is dropped, so the result
    // can be discarded here and in the other handlers.
    connect(calendario, &QAction::triggered, this, [this] { (void)seleccionarFecha(); });
    // The field is read-only, so typing cannot change the date; eventFilter turns a click or an
    // activating key on it into the date picker.
    m_fecha->installEventFilter(this);
    m_actualizar = new QPushButton(QStringLiteral("Actualizar"));
    m_actualizar->setObjectName(QStringLiteral("botonActualizar"));
    m_actualizar->setAccessibleName(QStringLiteral("Actualizar"));
    m_actualizar->setIcon(
        icons::icon(QStringLiteral("refresh"), OrvaneVisuals::onMint(ThemeState::current().dark()), 18));
    setButtonRole(m_actualizar, ButtonRole::Primary);
    m_spinner = new Spinner(18);
    m_spinner->setObjectName(QStringLiteral("spinnerVentas"));
    v->addWidget(bar);

    m_figuras = new QBoxLayout(QBoxLayout::LeftToRight);
    m_figuras->setSpacing(12);
    m_cuentas = new QLabel;
    m_cuentas->setObjectName(QStringLiteral("valorCuentas"));
    m_subtotal = new QLabel;
    m_subtotal->setObjectName(QStringLiteral("valorSubtotalDia"));
    m_figuras->addWidget(figura(QStringLiteral("Cuentas"), m_cuentas), 1);
    m_figuras->addWidget(figura(QStringLiteral("Subtotal del dia"), m_subtotal), 1);
    v->addLayout(m_figuras);
    // First placement: until this call the grid holds none of the four header widgets. Later calls
    // come from resizeEvent.
    colocarCabecera();

    m_stack = new QStackedWidget;
    m_vacio = new QLabel;
    m_vacio->setObjectName(QStringLiteral("textoVacio"));
    m_vacio->setAlignment(Qt::AlignCenter);
    m_vacio->setProperty("role", QStringLiteral("secondary"));
    m_lista = new VentasCardList;
    m_stack->addWidget(m_vacio);
    m_stack->addWidget(m_lista);
    v->addWidget(m_stack, 1);

    // The controller is held by a QPointer and may be destroyed before the page, so a click checks
    // it again instead of relying on the check made at construction.
    connect(m_actualizar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->cargarVentas();
    });
    // The list sends the position of a card, which matches the controller's accounts as of the
    // last refresh; the handlers check its range again.
    connect(m_lista, &VentasCardList::editarSolicitado, this, [this](int i) { (void)editarVenta(i); });
    connect(m_lista, &VentasCardList::eliminarSolicitado, this, [this](int i) { (void)eliminarVenta(i); });
    if (m_controller) {
        connect(m_controller, &VentasController::ventasChanged, this, &VentasPage::refresh);
        connect(m_controller, &VentasController::cargandoChanged, this, &VentasPage::refreshLoading);
        connect(m_controller, &VentasController::fechaChanged, m_fecha, &QLineEdit::setText);
        // The signal reports later changes, so the current date has to be copied once by hand.
        m_fecha->setText(m_controller->fecha());
    }
    refresh();
}

void VentasPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Lays the header out again just when the width crosses the limit: 560 still counts as wide,
    // 559 as narrow. Other resizes leave the grid alone.
    if ((width() < kAnchoEstrecho) != m_estrecho)
        colocarCabecera();
}

// Moves the same widgets between the two arrangements. What one branch sets (button size policy,
// direction of the figures, page margins) the other must set as well, or the old value survives
// the switch.
void VentasPage::colocarCabecera() {
    m_estrecho = width() < kAnchoEstrecho;
    // removeWidget takes a widget out of the grid without deleting it or changing its parent. On
    // the first call there is nothing to take out and it does nothing.
    for (QWidget *w : {static_cast<QWidget *>(m_titulo), static_cast<QWidget *>(m_fecha),
                       static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_actualizar)})
        m_barra->removeWidget(w);
    // Stretch belongs to the column and outlives the widgets in it. Without this reset, going from
    // narrow to wide would leave column 2 stretched and sharing the spare width with the title in
    // column 0.
    for (int c = 0; c < 4; ++c)
        m_barra->setColumnStretch(c, 0);
    if (m_estrecho) {
        // Phone width: the title on its own line, the date and the button under it sharing the row.
        m_barra->addWidget(m_titulo, 0, 0, 1, 3);
        m_barra->addWidget(m_fecha, 1, 0);
        m_barra->addWidget(m_spinner, 1, 1);
        m_barra->addWidget(m_actualizar, 1, 2);
        // The spare width goes to the button's column, and the Expanding policy below lets the
        // button fill it.
        m_barra->setColumnStretch(2, 1);
        m_actualizar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_figuras->setDirection(QBoxLayout::TopToBottom);
        layout()->setContentsMargins(12, 12, 12, 12);
    } else {
        m_barra->addWidget(m_titulo, 0, 0);
        m_barra->addWidget(m_fecha, 0, 1);
        m_barra->addWidget(m_spinner, 0, 2);
        m_barra->addWidget(m_actualizar, 0, 3);
        m_barra->setColumnStretch(0, 1);
        m_actualizar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_figuras->setDirection(QBoxLayout::LeftToRight);
        layout()->setContentsMargins(20, 20, 20, 20);
    }
}

void VentasPage::refresh() {
    // Without a controller the widgets keep what they show.
    if (!m_controller)
        return;
    m_lista->setVentas(m_controller->ventas());
    m_cuentas->setText(QString::number(m_controller->ventas().size()));
    m_subtotal->setText(money::pesos(m_controller->subtotalDia()));
    // The accounts decide which page of the stack is shown, so a change in them needs this step
    // too.
    refreshLoading();
}

void VentasPage::refreshLoading() {
    const bool loading = m_controller && m_controller->cargando();
    m_actualizar->setEnabled(!loading);
    m_spinner->setVisible(loading);
    // Loading does not hide accounts already on screen: the list stays, with the spinner on and
    // the button disabled. The text shows just when there are no accounts, and says whether they
    // are still loading or there are none.
    const bool empty = !m_controller || m_controller->ventas().isEmpty();
    m_vacio->setText(loading ? QStringLiteral("Cargando ventas...")
                             : QStringLiteral("No hay cuentas cerradas en esta fecha."));
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_vacio) : m_lista);
}

bool VentasPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_fecha) {
        const bool tap = event->type() == QEvent::MouseButtonRelease;
        // The type test comes first because the cast to QKeyEvent is valid only for a key event;
        // && stops before the casts for anything else.
        const bool key =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter ||
                                                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
        if (tap || key) {
            (void)seleccionarFecha();
            // The event is consumed, so the field does not handle it as well. Other events, such
            // as Tab or the mouse press, go on to it as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> VentasPage::seleccionarFecha() {
    if (!m_controller)
        co_return;
    // Becomes null if the page is destroyed while the dialog is open; `this` alone could not tell.
    QPointer self(this);
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Seleccionar fecha"));
    auto *calendar = new QCalendarWidget(d->body());
    calendar->setObjectName(QStringLiteral("calendarioVentas"));
    accessible::nameWithParts(calendar, QStringLiteral("Seleccionar fecha"));
    // The range is set before the selection and limits which dates the user can accept.
    calendar->setMinimumDate(VentasController::fechaMinima());
    calendar->setMaximumDate(m_controller->fechaMaxima());
    calendar->setSelectedDate(m_controller->fechaInicialSelector());
    d->body()->layout()->addWidget(calendar);
    d->addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(QStringLiteral("Aceptar"), OrvaneDialog::Accept, QStringLiteral("dialogOk"));
    // Lives in the coroutine's frame, which is kept while it is suspended, so the lambda below can
    // hold it by reference. The date is copied out at each change, and the calendar need not be
    // read once the dialog has closed.
    QDate picked;
    connect(calendar, &QCalendarWidget::selectionChanged, calendar,
            [&picked, calendar] { picked = calendar->selectedDate(); });
    // Covers a user who accepts without touching the calendar: no selectionChanged comes then, and
    // `picked` would stay an invalid date.
    picked = calendar->selectedDate();
    const int result = co_await dialogs::run(d);
    // `self` must be tested first: m_controller is a member of the page and cannot be read once
    // the page is gone.
    if (!self || !m_controller || result != QDialog::Accepted)
        co_return;
    co_await m_controller->seleccionarFecha(picked);
}

QCoro::Task<> VentasPage::editarVenta(int index) {
    if (!m_controller || index < 0 || index >= m_controller->ventas().size())
        co_return;
    QPointer self(this);
    // A copy taken before the dialog opens. The accounts may be reloaded while it is up, and the
    // same index could then name another account.
    const QJsonObject venta = m_controller->ventas().at(index);
    const std::optional<QStringList> answer =
        co_await dialogs::formAsync(this, QStringLiteral("Editar venta"), camposEdicion(venta),
                                    QStringLiteral("Guardar"), QStringLiteral("Cancelar"));
    // No answer, or fewer than the four values read below, ends here with nothing written.
    if (!self || !m_controller || !answer || answer->size() < 4)
        co_return;
    // Built apart: a braced temporary inside a co_await expression is miscompiled by some compilers.
    VentasController::Edicion edicion;
    edicion.titular = answer->at(0);
    edicion.mesa = answer->at(1);
    edicion.fecha = answer->at(2);
    // The subtotal is handed on as the text that came from the form; it is not parsed here.
    edicion.subtotal = answer->at(3);
    co_await m_controller->editarVenta(venta, edicion);
}

QCoro::Task<> VentasPage::eliminarVenta(int index) {
    if (!m_controller || index < 0 || index >= m_controller->ventas().size())
        co_return;
    QPointer self(this);
    // Copied for the same reason as in editarVenta: what gets deleted is the account named in the
    // question, even if the list changes meanwhile.
    const QJsonObject venta = m_controller->ventas().at(index);
    const QString texto = QStringLiteral("Se eliminara la venta de ") + detail::titular(venta) +
                          QStringLiteral(" por ") + detail::money(venta.value(QStringLiteral("subtotal"))) +
                          QStringLiteral(".");
    const bool ok =
        co_await dialogs::confirmAsync(this, QStringLiteral("Eliminar venta"), texto,
                                       QStringLiteral("Eliminar"), QStringLiteral("Cancelar"), true);
    if (!self || !m_controller || !ok)
        co_return;
    co_await m_controller->eliminarVenta(venta);
}

namespace ventas {

PageFactory factory() {
    return {[](const PageContext &context) { return new VentasController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // The controller comes back as its base type. If it is not a VentasController the
                // cast gives null, and so does the factory instead of a page.
                auto *c = qobject_cast<VentasController *>(controller);
                return c ? new VentasPage(c, parent) : nullptr;
            }};
}

} // namespace ventas
