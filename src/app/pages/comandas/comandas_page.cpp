/*
 * Builds the kitchen's page out of three panels (queue status, recent comandas, history) and keeps
 * them in step with one controller. The page holds no job data: a click starts a controller
 * operation, the controller signals a change, and a refresh method reads the state again and
 * redraws its panel. The printer, category and date choosers are coroutines that wait for a dialog
 * and then hand the choice to the controller. Page or controller may go away during such a wait,
 * so both are checked again before they are used.
 */
#include "app/pages/comandas/comandas_page.h"

#include "app/pages/comandas/comandas_controller.h"
#include "app/pages/comandas/comandas_widgets.h"
#include "common/json_readers.h"
#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/accessible_items.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"
#include "theme/spinner.h"

#include <QAction>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMaxWidth = 980;
// Below this width the buttons of the status panel and the history header stack.
constexpr int kStackBelow = 700;

// The role goes into the dynamic property "role", and neither property nor object name is set when
// it is not given. The label is made without a parent, so the caller has to put it in a layout or
// panel that takes it over.
QLabel *label(const QString &text, const char *role = nullptr, const QString &name = {}) {
    auto *l = new QLabel(text);
    if (role)
        l->setProperty("role", QString::fromLatin1(role));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A push button that shows a small spinner at its left while its work runs.
QPushButton *spinnerButton(const QString &text, const QString &name, ButtonRole role, Spinner **spinner) {
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    setButtonRole(b, role);
    // The layout sits inside the button, so the spinner is drawn over the button's own face; the
    // stretch after it keeps it at the left edge. The spinner goes back through the out parameter
    // because setBusy() needs it together with the button.
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(14, 0, 0, 0);
    *spinner = new Spinner(16);
    (*spinner)->setVisible(false);
    row->addWidget(*spinner, 0, Qt::AlignVCenter);
    row->addStretch();
    return b;
}

// Text, accessible name, enabled state and spinner change together, so a screen reader hears the
// same state that is on show. The button is disabled while busy, which keeps a second click from
// starting the work again.
void setBusy(QPushButton *button, Spinner *spinner, bool busy, const QString &idle, const QString &working) {
    button->setText(busy ? working : idle);
    button->setAccessibleName(busy ? working : idle);
    button->setEnabled(!busy);
    spinner->setVisible(busy);
}

// "nombre" wins over "plato", and an empty or non-text value counts as missing: {"nombre": "",
// "plato": "Ajiaco"} gives "Ajiaco". With neither, the result is an empty string.
QString itemNombre(const QJsonObject &item) {
    for (const char *key : {"nombre", "plato"}) {
        const QJsonValue v = item.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return {};
}

// Takes a JSON number first, then a text that is not blank, trimmed: " 2 " gives "2". A missing,
// null or blank quantity reads "1", so a row on a card always shows an amount.
QString itemCantidad(const QJsonObject &item) {
    const QJsonValue v = item.value(QStringLiteral("cantidad"));
    if (v.isDouble())
        return json::readString(v); // 2.3 reads "2.3", 1500 "1500", as anywhere else
    if (v.isString() && !v.toString().trimmed().isEmpty())
        return v.toString().trimmed();
    return QStringLiteral("1");
}

} // namespace

// Builds every widget once; later changes go through the refresh methods. Without a controller the
// page still comes up, but those methods return at once and the values stay blank.
ComandasPage::ComandasPage(ComandasController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("comandasPage"));

    // --- Status panel -------------------------------------------------------------------------------
    auto *status = new QWidget;
    auto *sv = new QVBoxLayout(status);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("comandasIcon"));
    icon->setFixedSize(34, 34);
    head->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = label(QStringLiteral("Comandas de cocina"), "title", QStringLiteral("comandasTitle"));
    titles->addWidget(title);
    m_status = label(QString(), "secondary", QStringLiteral("comandasStatus"));
    m_status->setWordWrap(true);
    titles->addWidget(m_status);
    head->addLayout(titles, 1);
    sv->addLayout(head);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(6);
    // The second text of each pair is both the label's object name and its key in m_values.
    // refreshStatus() looks the labels up by these same texts and uses the result without a null
    // check, so a key renamed here must be renamed there too.
    const QList<std::pair<QString, QString>> filas = {
        {QStringLiteral("Estado"), QStringLiteral("valueEstado")},
        {QStringLiteral("Ultima consulta"), QStringLiteral("valueUltimaConsulta")},
        {QStringLiteral("Comandas impresas"), QStringLiteral("valueComandasImpresas")},
        {QStringLiteral("Pendientes"), QStringLiteral("valuePendientes")},
        {QStringLiteral("Restaurante"), QStringLiteral("valueRestaurante")},
    };
    for (int i = 0; i < filas.size(); ++i) {
        rows->addWidget(label(filas.at(i).first + QLatin1Char(':'), "secondary"), i, 0);
        QLabel *value = label(QString(), nullptr, filas.at(i).second);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = value->font();
        f.setWeight(QFont::Bold);
        value->setFont(f);
        rows->addWidget(value, i, 1);
        m_values.insert(filas.at(i).second, value);
    }
    rows->setColumnStretch(1, 1);
    sv->addLayout(rows);

    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept as a member so that applyWidth() can turn the row into a column when the page gets
    // narrow; the history header below is kept for the same reason.
    m_statusButtons = buttons;
    buttons->setSpacing(10);
    m_impresora = new QPushButton;
    m_impresora->setObjectName(QStringLiteral("btnImpresoraCocina"));
    setButtonRole(m_impresora, ButtonRole::Secondary);
    m_categorias = new QPushButton;
    m_categorias->setObjectName(QStringLiteral("btnCategorias"));
    setButtonRole(m_categorias, ButtonRole::Secondary);
    m_buscar = spinnerButton(QStringLiteral("Buscar comandas ahora"), QStringLiteral("btnBuscarComandas"),
                             ButtonRole::Primary, &m_buscarSpinner);
    for (QPushButton *b : {m_impresora, m_categorias, m_buscar})
        buttons->addWidget(b);
    sv->addLayout(buttons);
    // The cast drops the returned task on purpose: a QCoro task starts running at the call and
    // goes on after its handle is gone, so nothing has to wait for it here.
    connect(m_impresora, &QPushButton::clicked, this, [this] { (void)seleccionarImpresoraCocina(); });
    connect(m_categorias, &QPushButton::clicked, this, [this] { (void)abrirCategoriasComanda(); });
    connect(m_buscar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->consultarPrintJobs();
    });
    auto *statusPanel = glassPanel(status);
    statusPanel->setObjectName(QStringLiteral("statusPanel"));

    // --- Recent comandas ----------------------------------------------------------------------------
    auto *recentHolder = new QWidget;
    // This holder stays for the life of the page, between the two glass panels. refreshRecent()
    // only swaps the content box inside it, so the cards keep their place in the column.
    recentHolder->setObjectName(QStringLiteral("recientes"));
    m_recentBox = new QVBoxLayout(recentHolder);
    m_recentBox->setContentsMargins(0, 0, 0, 0);

    // --- History ------------------------------------------------------------------------------------
    auto *history = new QWidget;
    auto *hv = new QVBoxLayout(history);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(10);
    auto *hhead = new QBoxLayout(QBoxLayout::LeftToRight);
    m_historyHeader = hhead;
    hhead->setSpacing(10);
    hhead->addWidget(
        label(QStringLiteral("Historial de comandas"), "heading", QStringLiteral("historyTitle")), 1);
    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    m_fecha = new QLineEdit;
    m_fecha->setObjectName(QStringLiteral("fieldFechaHistorial"));
    m_fecha->setAccessibleName(QStringLiteral("Fecha del historial"));
    m_fecha->setPlaceholderText(QStringLiteral("Todas las fechas"));
    // The text is written by refreshHistory() alone. Since the user cannot type, a click or a key
    // press on the field opens the calendar instead, by way of the event filter installed below.
    m_fecha->setReadOnly(true);
    m_fecha->setMinimumWidth(190);
    m_fecha->installEventFilter(this);
    QAction *calendar = m_fecha->addAction(QIcon(), QLineEdit::LeadingPosition);
    calendar->setObjectName(QStringLiteral("actionCalendario"));
    calendar->setText(QStringLiteral("Elegir fecha"));
    calendar->setToolTip(calendar->text());
    connect(calendar, &QAction::triggered, this, [this] { (void)seleccionarFechaHistorial(); });
    // The field takes no typing; emptying it lists every date.
    QAction *clear = m_fecha->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("actionQuitarFecha"));
    clear->setText(QStringLiteral("Quitar fecha"));
    clear->setToolTip(clear->text());
    connect(clear, &QAction::triggered, this, [this] {
        if (!m_controller)
            return;
        // The field has to be emptied before the load starts, because the load takes its date from
        // the field; the other way round it would fetch the old day once more.
        m_controller->setFechaHistorial(QString());
        (void)m_controller->cargarHistorialComandas();
    });
    dateRow->addWidget(m_fecha, 1);
    auto *refresh = new IconButton(QStringLiteral("refresh"), 22, QStringLiteral("Actualizar historial"));
    refresh->setObjectName(QStringLiteral("btnActualizarHistorial"));
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->cargarHistorialComandas();
    });
    dateRow->addWidget(refresh);
    hhead->addLayout(dateRow);
    hv->addLayout(hhead);
    m_mostrando = label(QString(), "secondary", QStringLiteral("historyShowing"));
    hv->addWidget(m_mostrando);
    m_historyEmpty = label(QStringLiteral("Aun no hay historial de comandas para esta fecha."), "secondary",
                           QStringLiteral("historyEmpty"));
    m_historyEmpty->setWordWrap(true);
    hv->addWidget(m_historyEmpty);
    m_history = new HistorialComandasList;
    m_history->setObjectName(QStringLiteral("historyList"));
    hv->addWidget(m_history);
    auto *historyPanel = glassPanel(history);
    historyPanel->setObjectName(QStringLiteral("historyPanel"));

    // One centred column, at most 980 wide.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("comandasColumn"));
    column->setMaximumWidth(kMaxWidth);
    auto *cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(16);
    cv->addWidget(statusPanel);
    cv->addWidget(recentHolder);
    cv->addWidget(historyPanel);
    auto *centred = new QWidget;
    auto *ch = new QHBoxLayout(centred);
    ch->setContentsMargins(0, 0, 0, 0);
    // The column's stretch of 100 against 0 for the sides gives it all the width up to its
    // maximum; only what is left over goes to the sides. At 1400 px the column takes 980 and each
    // side about 210; at 800 px the sides get nothing.
    ch->addStretch();
    ch->addWidget(column, 100);
    ch->addStretch();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollingPage(centred, QStringLiteral("Comandas")));

    // The icons are drawn in fixed colours, so they have to be made again when the theme changes.
    // The lambda copies the local pointers, which stay valid because the widgets belong to the
    // page, and the connection ends with the page too.
    const auto restyle = [this, icon, calendar, clear] {
        const bool dark = ThemeState::current().dark();
        icon->setPixmap(
            icons::pixmap(QStringLiteral("receipt_long"), OrvaneVisuals::mint(), 32, devicePixelRatioF()));
        calendar->setIcon(
            icons::icon(QStringLiteral("calendar_today"), OrvaneVisuals::textSecondary(dark), 20));
        clear->setIcon(icons::icon(QStringLiteral("close"), OrvaneVisuals::textSecondary(dark), 18));
    };
    restyle();
    connect(&ThemeState::current(), &ThemeState::changed, this, restyle);

    if (controller) {
        connect(controller, &ComandasController::changed, this, &ComandasPage::refreshStatus);
        connect(controller, &ComandasController::recentChanged, this, &ComandasPage::refreshRecent);
        connect(controller, &ComandasController::historyChanged, this, &ComandasPage::refreshHistory);
    }
    // The signals only tell of later changes, so the first fill is done by hand. It comes last
    // because the refresh methods write into widgets created above.
    refreshStatus();
    refreshRecent();
    refreshHistory();
}

// Turns the read-only date field into a button: a mouse release, Enter, Return or Space opens the
// calendar. The key press is swallowed, while the mouse release still goes on to the line edit so
// that it can finish its own handling of the click.
bool ComandasPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_fecha) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        bool key = false;
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        if (click || key) {
            (void)seleccionarFechaHistorial();
            return key;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComandasPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// Measures the page itself, not the window: at 699 px both rows stack, at 700 px they lie side by
// side. It runs after every resize, so the layout follows the width in both directions.
void ComandasPage::applyWidth() {
    // Narrow pages stack the buttons.
    const auto direction = width() < kStackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    m_statusButtons->setDirection(direction);
    m_historyHeader->setDirection(direction);
}

// Reads the whole status again on each change instead of tracking what changed, so it can be
// called at any time and as often as needed.
void ComandasPage::refreshStatus() {
    if (!m_controller)
        return;
    const ComandasController &c = *m_controller;
    m_status->setText(c.statusText());
    m_values.value(QStringLiteral("valueEstado"))
        ->setText(c.loopActive() ? QStringLiteral("Activo") : QStringLiteral("Detenido"));
    m_values.value(QStringLiteral("valueUltimaConsulta"))->setText(c.ultimaConsultaTexto());
    m_values.value(QStringLiteral("valueComandasImpresas"))->setText(QString::number(c.comandasImpresas()));
    // Counts every pending job, also those without a card below because no item of theirs passes
    // the kitchen's categories. The number can therefore be higher than the count of cards.
    m_values.value(QStringLiteral("valuePendientes"))->setText(QString::number(c.pending().size()));
    m_values.value(QStringLiteral("valueRestaurante"))->setText(c.empresa().nombre);
    const QString impresora = QStringLiteral("Impresora cocina: ") + c.printerLabel();
    m_impresora->setText(impresora);
    m_impresora->setAccessibleName(impresora);
    m_categorias->setText(c.categoriasTexto());
    m_categorias->setAccessibleName(c.categoriasTexto());
    setBusy(m_buscar, m_buscarSpinner, c.loading(), QStringLiteral("Buscar comandas ahora"),
            QStringLiteral("Consultando..."));
}

// Works in two ways: when the same cards stay on show it only updates their buttons, otherwise it
// builds a new content box and drops the old one. This matters because the refresh often follows a
// click on one of these very buttons, which must not vanish under the user's hand.
void ComandasPage::refreshRecent() {
    if (!m_controller)
        return;
    const ComandasController &c = *m_controller;
    // Ids of the comandas that get a card, in display order; the order counts in the comparison,
    // so 7, 5 against 5, 7 leads to a rebuild. An empty list always rebuilds, since it can mean
    // either no recent comandas or only hidden ones, and the two look different.
    QList<qint64> shown;
    for (const ComandaReciente &r : c.recent()) {
        if (!c.itemsVisibles(r.items).isEmpty())
            shown << r.id;
    }
    // Same cards: only the busy marks change, in place (the pressed button stays).
    if (m_recent && shown == m_recentShown && !shown.isEmpty()) {
        // The buttons are found again by object name, which carries the job id: job 42 has
        // "btnAutorizar_42" and "btnLimpiar_42". The names given while building the cards below
        // must match these.
        for (qint64 id : shown) {
            const bool busy = c.isBusy(id);
            auto *authorize = m_recent->findChild<QPushButton *>(QStringLiteral("btnAutorizar_%1").arg(id));
            auto *spinner = authorize ? authorize->findChild<Spinner *>() : nullptr;
            if (authorize && spinner)
                setBusy(authorize, spinner, busy, QStringLiteral("Autorizar e imprimir"),
                        QStringLiteral("Procesando..."));
            if (auto *clear = m_recent->findChild<QAbstractButton *>(QStringLiteral("btnLimpiar_%1").arg(id)))
                clear->setEnabled(!busy);
        }
        return;
    }
    m_recentShown = shown;
    // Later: a button of the old cards may be the one whose click led here.
    if (m_recent)
        m_recent->deleteLater();

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("recientesContent"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (c.recent().isEmpty()) {
        auto *empty = label(QStringLiteral("Aun no hay comandas nuevas para mostrar."), "secondary",
                            QStringLiteral("recientesVacio"));
        empty->setWordWrap(true);
        auto *panel = glassPanel(empty);
        panel->setObjectName(QStringLiteral("recientesVacioPanel"));
        v->addWidget(panel);
    } else {
        v->addWidget(
            label(QStringLiteral("Comandas recientes"), "heading", QStringLiteral("recientesTitle")));
        // Applies the same test as the list of shown ids above. The two have to agree, or
        // m_recentShown would no longer describe the cards on the page and the next refresh could
        // choose the wrong way.
        for (const ComandaReciente &r : c.recent()) {
            const QJsonArray items = c.itemsVisibles(r.items);
            if (items.isEmpty())
                continue; // nothing of it passes the kitchen's categories now
            auto *card = new QWidget;
            const QString mesa = r.mesa.isEmpty() ? QStringLiteral("Mesa sin nombre") : r.mesa;
            // Each card's buttons are named alike: a reader tells the comandas apart by their group.
            accessible::setAccessibleRole(card, QAccessible::Grouping);
            card->setAccessibleName(r.titular.isEmpty() ? mesa : mesa + QStringLiteral(" · ") + r.titular);
            auto *cv = new QVBoxLayout(card);
            cv->setContentsMargins(0, 0, 0, 0);
            cv->setSpacing(8);
            auto *top = new QHBoxLayout;
            top->addWidget(new MesaChip(mesa));
            top->addStretch();
            top->addWidget(label(r.fecha, "caption", QStringLiteral("fecha_%1").arg(r.id)));
            cv->addLayout(top);
            if (!r.titular.isEmpty())
                cv->addWidget(label(QStringLiteral("Titular: ") + r.titular, "secondary"));
            for (const QJsonValue v2 : items) {
                const QJsonObject item = v2.toObject();
                auto *row = new QHBoxLayout;
                auto *name = label(itemNombre(item));
                name->setWordWrap(true);
                row->addWidget(name, 1);
                row->addWidget(label(QStringLiteral("x") + itemCantidad(item), "heading"));
                cv->addLayout(row);
            }
            if (!r.comentario.isEmpty()) {
                auto *nota = label(QStringLiteral("Nota: ") + r.comentario, "secondary");
                nota->setWordWrap(true);
                cv->addWidget(nota);
            }
            auto *actions = new QHBoxLayout;
            actions->setSpacing(8);
            Spinner *spinner = nullptr;
            // The click handlers capture this copy and not the loop's reference, because the
            // controller's list can change long before the button is pressed.
            const qint64 id = r.id;
            auto *authorize =
                spinnerButton(QStringLiteral("Autorizar e imprimir"),
                              QStringLiteral("btnAutorizar_%1").arg(id), ButtonRole::Primary, &spinner);
            // A rebuild can happen while a request for this job is still running, for instance
            // when another comanda arrives. The new button must then start out busy, not ready for
            // a click.
            setBusy(authorize, spinner, c.isBusy(id), QStringLiteral("Autorizar e imprimir"),
                    QStringLiteral("Procesando..."));
            connect(authorize, &QPushButton::clicked, this, [this, id] {
                if (m_controller)
                    (void)m_controller->procesarPrintJob(id);
            });
            actions->addWidget(authorize, 1);
            auto *clear = new IconButton(QStringLiteral("done_all"), 22,
                                         QStringLiteral("Marcar como impresa sin reimprimir"));
            clear->setObjectName(QStringLiteral("btnLimpiar_%1").arg(id));
            // Authorizing and clearing are two ways to settle the same job, so a request for
            // either one blocks both buttons.
            clear->setEnabled(!c.isBusy(id));
            connect(clear, &QAbstractButton::clicked, this, [this, id] {
                if (m_controller)
                    (void)m_controller->marcarJobComoImpreso(id);
            });
            actions->addWidget(clear);
            cv->addLayout(actions);
            GlassOptions options;
            options.padding = {16, 14, 16, 14};
            options.radius = 20;
            options.strong = true;
            auto *panel = new OrvaneGlass(card, options);
            panel->setObjectName(QStringLiteral("comandaCard_%1").arg(id));
            v->addWidget(panel);
        }
    }
    // From here on the new box is the one the next refresh searches or replaces. The old box may
    // still exist until the event loop deletes it, but its buttons, which can bear the same names,
    // are no longer looked up.
    m_recentBox->addWidget(box);
    m_recent = box;
}

void ComandasPage::refreshHistory() {
    if (!m_controller)
        return;
    const ComandasController &c = *m_controller;
    m_fecha->setText(c.fechaHistorial());
    m_mostrando->setText(QStringLiteral("Mostrando comandas del ") + c.fechaHistorial());
    // Decided by the loaded history, not by the cards left after the category filter. A day whose
    // jobs are all filtered out therefore shows an empty list, and not the message that there is
    // no history.
    const bool none = c.history().isEmpty();
    m_historyEmpty->setVisible(none);
    m_history->setVisible(!none);
    m_history->setCards(none ? QList<ComandaHistorial>() : c.historialVisible());
}

QCoro::Task<> ComandasPage::seleccionarImpresoraCocina() {
    if (!m_controller)
        co_return;
    // The page can be destroyed while the picker is open, and the coroutine would then resume with
    // a dangling "this". The guard is tested first, before any member is touched.
    QPointer self(this);
    const std::optional<QString> target =
        co_await printer_picker::pickPrinterForPrint(this, QStringLiteral("cocina"), m_discover);
    if (!self || !m_controller)
        co_return;
    // The target is passed on as it comes, also when it holds none.
    m_controller->setImpresoraElegida(target);
}

QCoro::Task<> ComandasPage::abrirCategoriasComanda() {
    if (!m_controller)
        co_return;
    QPointer self(this);
    QPointer<OrvaneDialog> d =
        new OrvaneDialog(this, QStringLiteral("Categorias en comandas"),
                         QStringLiteral("Solo estas categorias se mostraran e imprimiran en cocina."));
    d->setObjectName(QStringLiteral("categoriasDialog"));
    // A working copy of the current categories, so nothing reaches the controller until the dialog
    // is accepted. It is shared because the chip handlers, the "Solo comidas" handler and this
    // coroutine all use the same set, and the handlers may outlive the coroutine.
    auto working = std::make_shared<QSet<QString>>(m_controller->categorias());
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    QList<QPushButton *> chips;
    const QStringList disponibles = m_controller->categoriasDisponibles();
    // The set decides and the chip only displays it. A checkable button flips its own mark when
    // clicked, so painting from the set afterwards keeps mark, colour and set in agreement.
    const auto paint = [working](QPushButton *chip) {
        const bool on = working->contains(chip->property("categoria").toString());
        chip->setChecked(on);
        setButtonRole(chip, on ? ButtonRole::Tinted : ButtonRole::Secondary);
    };
    for (int i = 0; i < disponibles.size(); ++i) {
        auto *chip = new QPushButton(disponibles.at(i));
        chip->setObjectName(QStringLiteral("chip_") + disponibles.at(i));
        chip->setAccessibleName(disponibles.at(i));
        chip->setCheckable(true);
        chip->setProperty("categoria", disponibles.at(i));
        paint(chip);
        connect(chip, &QPushButton::clicked, chip, [working, chip, paint] {
            const QString categoria = chip->property("categoria").toString();
            // remove() tells whether the category was there, which makes this a toggle: a chosen
            // one is taken out, and one that was not there is put in.
            if (!working->remove(categoria))
                working->insert(categoria);
            paint(chip);
        });
        // Three chips to a row: the fifth one, with i = 4, lands in row 1, column 1.
        grid->addWidget(chip, i / 3, i % 3);
        chips << chip;
    }
    auto *chipsBox = new QWidget;
    chipsBox->setLayout(grid);
    d->body()->layout()->addWidget(chipsBox);
    QPushButton *solo = d->addButton(QStringLiteral("Solo comidas"), OrvaneDialog::Accept,
                                     QStringLiteral("dialogSoloComidas"));
    // "Solo comidas" keeps the dialog open. Only its click is taken back: a plain disconnect() would
    // also cut the style's watch on the button's destruction.
    QObject::disconnect(solo, &QPushButton::clicked, nullptr, nullptr);
    // Replaces the whole selection instead of adding to it, so any other chip loses its mark. Both
    // spellings go into the set even when only one of them, or neither, has a chip, and they are
    // saved like the rest.
    connect(solo, &QPushButton::clicked, d, [working, chips, paint] {
        *working = {QStringLiteral("comida"), QStringLiteral("comidas")};
        for (QPushButton *chip : chips)
            paint(chip);
    });
    setButtonRole(solo, ButtonRole::Secondary);
    d->addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(QStringLiteral("Guardar"), OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    const int result = co_await dialogs::run(d);
    if (!self || !m_controller || result != QDialog::Accepted)
        co_return;
    // A set has no fixed order, so the list arrives in any order. An empty choice is passed on as
    // well: only leaving the dialog without accepting keeps the old categories.
    m_controller->guardarCategoriasComanda(QStringList(working->begin(), working->end()));
}

// The field and its calendar icon both lead here. m_pickingDate lets one dialog open at a time,
// and a further call ends without effect.
QCoro::Task<> ComandasPage::seleccionarFechaHistorial() {
    if (!m_controller || m_pickingDate)
        co_return;
    QPointer self(this);
    m_pickingDate = true;
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Fecha del historial"));
    d->setObjectName(QStringLiteral("fechaDialog"));
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("calendarHistorial"));
    accessible::nameWithParts(calendar, QStringLiteral("Fecha del historial"));
    // The range and the starting day both come from the controller, which keeps the starting day
    // within these same limits, so the calendar opens on a day it can select.
    calendar->setDateRange(ComandasController::primeraFechaSelector(), m_controller->hoy());
    calendar->setSelectedDate(m_controller->fechaInicialSelector());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    d->body()->layout()->addWidget(calendar);
    // A double click or Enter on a day accepts the dialog at once, just like the "Aceptar" button.
    connect(calendar, &QCalendarWidget::activated, d, &QDialog::accept);
    d->addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(QStringLiteral("Aceptar"), OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    const QPointer<QCalendarWidget> cal = calendar;
    const int result = co_await dialogs::run(d);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that the calendar can be opened again after a
    // cancel as well. If the page is gone the flag went with it, hence the check just above.
    m_pickingDate = false;
    if (!m_controller || result != QDialog::Accepted)
        co_return;
    // The dialog is deleted later, not yet: its calendar still holds the choice.
    const QDate chosen = cal ? cal->selectedDate() : QDate();
    // Nothing may use the page after this wait without a new check, since it can be closed while
    // the history loads.
    co_await m_controller->seleccionarFechaHistorial(chosen);
}

namespace comandas {

// Pairs the two creators the shell needs: one for the controller, one for its page. The controller
// is made without a parent, so the caller has to take care of its lifetime. A controller of
// another type gives no page, because the cast then yields null.
PageFactory factory() {
    return {[](const PageContext &context) { return new ComandasController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                auto *c = qobject_cast<ComandasController *>(controller);
                return c ? new ComandasPage(c, parent) : nullptr;
            }};
}

} // namespace comandas
