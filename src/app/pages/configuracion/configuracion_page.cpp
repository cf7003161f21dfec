/*
 * Builds the settings page as a title and a column of clickable rows inside a scrolling glass
 * panel, together with the dialogs several rows open. A click goes from the row to a coroutine of
 * the page or straight to the controller, which stores and applies the change. News comes back
 * through signals that all end in refresh(), where the three subtitles that vary are rewritten.
 * The coroutines are started without being awaited, so the click returns at once, and the
 * controller is held by a guarded pointer because it may be gone by the time one resumes. The
 * factory at the end creates the controller and the page for it.
 */
#include "app/pages/configuracion/configuracion_page.h"

#include "app/pages/configuracion/ia_config_dialog.h"
#include "app/shell/restaurant_data.h"

#include "app/pages/configuracion/configuracion_controller.h"
#include "app/pages/configuracion/configuracion_widgets.h"
#include "app/printing/printer_picker.h"
#include "app/shared/local_server_dialog.h"
#include "app/shell/shell_preferences.h"
#include "common/theme_state.h"
#include "theme/dialogs.h"
#include "theme/glass.h"
#include "theme/page_scroll.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds the box and its caption to the layout that `body` must already have. The checked state is
// set before the caller connects to toggled, so opening a dialog does not store the preference
// again.
QCheckBox *switchRow(QWidget *body, const QString &text, const QString &line, bool checked,
                     const QString &name) {
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    box->setChecked(checked);
    auto *caption = new QLabel(line);
    caption->setProperty("role", QStringLiteral("secondary"));
    caption->setWordWrap(true);
    body->layout()->addWidget(box);
    body->layout()->addWidget(caption);
    return box;
}

// Runs the change with the dialog's fields; the dialog closes only once it went through. Everything
// is taken by value: the dialog may close while the request runs.
QCoro::Task<> guardarPassword(QPointer<ConfiguracionController> controller, QPointer<OrvaneDialog> dialog,
                              QList<QLineEdit *> fields, QPointer<QPushButton> save) {
    // Disabled before the coroutine suspends, so a second click cannot send the same change twice.
    save->setEnabled(false);
    // The three texts are read before the first suspension. The field pointers are plain ones
    // owned by the dialog, so they must not be touched after this statement.
    const bool changed = co_await controller->cambiarPassword(fields.at(0)->text(), fields.at(1)->text(),
                                                              fields.at(2)->text());
    // The dialog may have been closed and deleted while the request ran. The controller has given
    // its message by then, so there is nothing left to do.
    if (!dialog)
        co_return;
    // After a refused change the button works again and the fields keep what was typed, ready for
    // another try.
    if (save)
        save->setEnabled(true);
    if (changed)
        dialog->accept();
}

} // namespace

// `controller` must not be null: its texts are read while the rows are built. The rows appear on
// screen in the order of the add() calls below.
ConfiguracionPage::ConfiguracionPage(ConfiguracionController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("configuracionPage"));
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Configuración"));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setProperty("role", QStringLiteral("pageHeading"));
    v->addWidget(title);

    // Creates one row, wires its click and appends it. `action` is generic so that each lambda
    // connects with its own type, and `this` as the receiver ends the connection with the page.
    // Names and icons go through fromLatin1, so accented text belongs in the two QString
    // parameters. The returned row is kept only where its subtitle changes later.
    const auto add = [&](const char *name, const char *icon, const QString &heading, const QString &subtitle,
                         auto action) {
        auto *r = new ConfigRow(QString::fromLatin1(icon), heading, subtitle);
        r->setObjectName(QString::fromLatin1(name));
        connect(r, &QAbstractButton::clicked, this, action);
        v->addWidget(r);
        return r;
    };
    // Discarding the task does not stop it: a QCoro task starts running at once and carries on by
    // itself, so the slot returns at the first suspension.
    add("rowPerfil", "person", QStringLiteral("Perfil de usuario"),
        QStringLiteral("Información general de la cuenta administradora."),
        [this] { (void)abrirPerfilConfig(); });
    add("rowNotificaciones", "notifications", QStringLiteral("Notificaciones"),
        QStringLiteral("Preferencias de alertas y avisos del sistema."),
        [this] { (void)abrirNotificaciones(); });
    add("rowActualizaciones", "system_update", QStringLiteral("Actualizaciones"),
        QStringLiteral("La app busca versiones nuevas y las aplica automaticamente."),
        [this] { (void)abrirActualizaciones(); });
    add("rowProbarImpresora", "print", QStringLiteral("Probar impresora"),
        QStringLiteral("Elige una impresora USB o de red y envia una prueba."),
        [this] { (void)probarImpresora(); });
    add("rowProbarTicket", "receipt", QStringLiteral("Probar ticket Orvane"),
        QStringLiteral("Usa el mismo formato ESC/POS del sistema."), [this] { (void)probarTicketOrvane(); });
    // This row and the next two are kept in members because refresh() rewrites their subtitles
    // without a null check. The text given here is only the starting value.
    m_estado = add("rowEstadoImpresion", "sync", QStringLiteral("Estado impresion"),
                   controller->printStatus(), [this] {
                       if (m_controller)
                           m_controller->forzarMonitorImpresion();
                   });
    m_servidor = add("rowServidorLocal", "router", QStringLiteral("Servidor local"),
                     controller->subtituloServidorLocal(), [this] { (void)abrirServidorLocal(); });
    m_apariencia = add("rowApariencia", "dark_mode", QStringLiteral("Apariencia"),
                       controller->subtituloApariencia(), [this] { (void)abrirApariencia(); });
    add("rowConfiguracionIA", "auto_awesome", QStringLiteral("Configuracion IA"),
        QStringLiteral("Ajusta focos del pronostico, filtros y contacto de soporte."),
        [this] { abrirConfiguracionIA(); });
    add("rowSiigo", "receipt_long", QStringLiteral("Siigo"),
        QStringLiteral("API contable en fase beta. Abre su apartado dedicado."), [this] {
            if (m_controller)
                m_controller->abrirSiigo();
        });
    // The row leads straight to the password dialog; there is no page in between.
    add("rowSeguridad", "shield", QStringLiteral("Seguridad"),
        QStringLiteral("Control de acceso, sesión y privilegios."), [this] { (void)abrirCambioPassword(); });
    add("rowCerrarSesion", "logout", QStringLiteral("Cerrar sesión"),
        QStringLiteral("Salir de la cuenta actual."), [this] {
            if (m_controller)
                m_controller->cerrarSesion();
        });

    auto *panel = glassPanel(content);
    panel->setObjectName(QStringLiteral("configuracionPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollingPage(panel, QStringLiteral("Configuración")));

    // Three sources lead to the same refresh: the controller's own changes, the shell's print
    // status and the application-wide theme, which can also be switched from outside this page.
    connect(controller, &ConfiguracionController::changed, this, &ConfiguracionPage::refresh);
    connect(controller->context().preferences, &ShellPreferences::printStatusChanged, this,
            &ConfiguracionPage::refresh);
    connect(&ThemeState::current(), &ThemeState::changed, this, &ConfiguracionPage::refresh);
}

// Searches all descendants by object name, for example "rowSiigo", and returns null when no row
// has that name.
ConfigRow *ConfiguracionPage::row(const QString &objectName) const {
    return findChild<ConfigRow *>(objectName);
}

// Cheap to call for any signal, because setSubtitle() returns early when the text is the same. The
// visible name is not drawn on the page, so a new name alters none of these lines.
void ConfiguracionPage::refresh() {
    if (!m_controller)
        return;
    m_estado->setSubtitle(m_controller->printStatus());
    m_apariencia->setSubtitle(m_controller->subtituloApariencia());
    m_servidor->setSubtitle(m_controller->subtituloServidorLocal());
}

QCoro::Task<> ConfiguracionPage::abrirPerfilConfig() {
    if (!m_controller)
        co_return;
    QPointer self(this);
    // A guarded pointer, since the dialog can be deleted while this coroutine is suspended or
    // before a click handler uses it.
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Perfil de usuario"));
    d->setFixedWidth(380 + 2 * 24 + 48);
    auto *name = new QLineEdit(m_controller->visibleName());
    name->setObjectName(QStringLiteral("fieldNombreVisible"));
    name->setPlaceholderText(QStringLiteral("Nombre visible"));
    name->setAccessibleName(QStringLiteral("Nombre visible"));
    auto *mail = new QLineEdit;
    mail->setObjectName(QStringLiteral("fieldCorreo"));
    mail->setPlaceholderText(QStringLiteral("admin@restaurante.co"));
    mail->setAccessibleName(QStringLiteral("Correo"));
    for (auto [label, field] :
         {std::pair{QStringLiteral("Nombre visible"), name}, {QStringLiteral("Correo"), mail}}) {
        auto *caption = new QLabel(label);
        caption->setProperty("role", QStringLiteral("secondary"));
        d->body()->layout()->addWidget(caption);
        d->body()->layout()->addWidget(field);
    }
    d->addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    QPushButton *save =
        d->addButton(QStringLiteral("Guardar"), OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    // An empty name keeps the dialog open: "Guardar" only closes it once the name is stored.
    QObject::disconnect(save, &QPushButton::clicked, d, &QDialog::accept);
    // guardarPerfil() trims the name and refuses an empty one: " Caja " is stored as "Caja" and
    // closes the dialog, while three spaces store nothing and leave it open.
    connect(save, &QPushButton::clicked, d, [this, d, name] {
        if (m_controller && m_controller->guardarPerfil(name->text()))
            d->accept();
    });
    name->setFocus();
    // The coroutine rests here until the dialog ends. Its result is ignored, because the handler
    // above has already stored the name.
    co_await dialogs::run(d);
}

QCoro::Task<> ConfiguracionPage::abrirNotificaciones() {
    if (!m_controller)
        co_return;
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Notificaciones"));
    QCheckBox *box = switchRow(d->body(), QStringLiteral("Activar notificaciones"),
                               QStringLiteral("Alertas del sistema y avisos importantes"),
                               m_controller->notificationsEnabled(), QStringLiteral("switchNotificaciones"));
    // The preference is stored at each toggle, so the button below has nothing to save and closing
    // the dialog in another way does not undo the change.
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        if (m_controller)
            m_controller->setNotificaciones(on);
    });
    d->addButton(QStringLiteral("Cerrar"), OrvaneDialog::Accept, QStringLiteral("dialogOk"));
    co_await dialogs::run(d);
}

QCoro::Task<> ConfiguracionPage::abrirActualizaciones() {
    co_await dialogs::noticeAsync(
        this, QStringLiteral("Actualizaciones"),
        QStringLiteral(
            "Orvane revisa actualizaciones del sitio cada 5 minutos. Cuando Hostinger tenga una version "
            "nueva publicada, la app la aplica automaticamente al recargar."),
        QStringLiteral("Entendido"));
}

QCoro::Task<> ConfiguracionPage::abrirApariencia() {
    if (!m_controller)
        co_return;
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Apariencia"));
    QCheckBox *box = switchRow(d->body(), QStringLiteral("Modo oscuro"),
                               QStringLiteral("Cambia entre tema oscuro y claro"), m_controller->darkMode(),
                               QStringLiteral("switchModoOscuro"));
    // Applied while the dialog is still open. The theme change then reaches refresh(), which
    // updates the subtitle of the row behind it.
    connect(box, &QCheckBox::toggled, this, [this](bool dark) {
        if (m_controller)
            m_controller->setModoOscuro(dark);
    });
    d->addButton(QStringLiteral("Cerrar"), OrvaneDialog::Accept, QStringLiteral("dialogOk"));
    co_await dialogs::run(d);
}

QCoro::Task<> ConfiguracionPage::abrirServidorLocal() {
    if (!m_controller)
        co_return;
    // Only the administrator may search the network for servers.
    co_await servidor_local::abrirDesdeConfiguracion(this, m_controller->context().isAdmin());
}

void ConfiguracionPage::abrirConfiguracionIA() {
    if (!m_controller)
        return;
    // A saved configuration changes what the summary and its forecast say.
    QPointer<RestaurantData> datos = m_controller->context().data;
    (void)abrirIaConfig(m_controller->context(), this, [datos] {
        // Runs after the server has accepted the new configuration. The callback holds the data
        // object rather than the page, and skips the reload if that object is gone.
        if (datos)
            (void)datos->cargarResumenAnalytics();
    });
}

QCoro::Task<> ConfiguracionPage::abrirCambioPassword() {
    if (!m_controller)
        co_return;
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Cambiar contraseña"));
    d->setObjectName(QStringLiteral("passwordDialog"));
    // Rounded dialogs want 380 + 48 + 48 = 476 px, the others 428. The window caps this: 400 px
    // wide gives 384. The cap itself never drops below 300, so a 250 px window still gets 300.
    d->setFixedWidth(qMin(380 + 2 * 24 + (d->isRounded() ? 48 : 0), qMax(300, window()->width() - 16)));
    QList<QLineEdit *> fields;
    // The order is a contract: guardarPassword() reads the fields by position as current password,
    // new password and confirmation. Reordering these entries means changing the indexes there.
    const std::pair<const char *, QString> campos[] = {
        {"fieldPasswordActual", QStringLiteral("Contraseña actual")},
        {"fieldPasswordNueva", QStringLiteral("Nueva contraseña")},
        {"fieldPasswordConfirmar", QStringLiteral("Confirmar nueva contraseña")}};
    for (const auto &[name, label] : campos) {
        auto *field = new QLineEdit;
        field->setObjectName(QString::fromLatin1(name));
        field->setEchoMode(QLineEdit::Password);
        field->setAccessibleName(label);
        auto *caption = new QLabel(label);
        caption->setProperty("role", QStringLiteral("secondary"));
        caption->setBuddy(field);
        d->body()->layout()->addWidget(caption);
        d->body()->layout()->addWidget(field);
        fields << field;
    }
    d->addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    QPushButton *save =
        d->addButton(QStringLiteral("Guardar"), OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    // The dialog stays open until the change went through.
    QObject::disconnect(save, &QPushButton::clicked, d, &QDialog::accept);
    // The dialog is the receiver, so this cannot run after it is destroyed, which keeps the plain
    // pointers in `fields` valid on entry. The controller is checked here because
    // guardarPassword() uses it without a check.
    connect(save, &QPushButton::clicked, d, [this, d, fields, save] {
        if (m_controller)
            (void)guardarPassword(m_controller, d, fields, save);
    });
    fields.first()->setFocus();
    co_await dialogs::run(d);
}

// Lets the user pick a printer, then hands the choice to the controller unchanged. An empty choice
// is not stopped here; the controller takes it as the default printer.
QCoro::Task<> ConfiguracionPage::probarImpresora() {
    // The page may be destroyed while the picker is open, and m_controller is one of its members.
    // So `self` has to be tested first after the wait, before any member is read.
    QPointer self(this);
    const std::optional<QString> target =
        co_await printer_picker::pickPrinterForPrint(this, QStringLiteral("caja"));
    // The test goes out only while the shell is still open.
    if (!self || !m_controller)
        co_return;
    co_await m_controller->probarImpresora(target);
}

QCoro::Task<> ConfiguracionPage::probarTicketOrvane() {
    QPointer self(this);
    const std::optional<QString> target =
        co_await printer_picker::pickPrinterForPrint(this, QStringLiteral("caja"));
    // The order of the two tests matters: with the page gone, reading m_controller would already
    // touch freed memory.
    if (!self || !m_controller)
        co_return;
    co_await m_controller->probarTicketOrvane(target);
}

namespace configuracion {

// Pairs two functions: the first creates the controller from the context, the second a page for
// that controller. A controller of another type fails the cast and yields no page instead of a
// wrongly typed one.
PageFactory factory() {
    return {[](const PageContext &context) { return new ConfiguracionController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                auto *c = qobject_cast<ConfiguracionController *>(controller);
                return c ? new ConfiguracionPage(c, parent) : nullptr;
            }};
}

} // namespace configuracion
