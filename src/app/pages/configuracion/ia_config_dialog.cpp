/*
 * Loads the forecast assistant's configuration into a form and sends it back when the user saves.
 * The functions in ia_config::detail only translate between server answers, request bodies and
 * plain field texts, so they work without any widget. The dialog keeps a few flags for loading,
 * loaded and saving plus an error text, and rebuild() turns them into what is visible and enabled.
 * The expected order is to show the dialog, call cargar() once and then allow guardar(), which
 * refuses to run until a load has succeeded.
 */
#include "app/pages/configuracion/ia_config_dialog.h"

#include "common/json_readers.h"
#include "common/theme_state.h"
#include "net/api.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/form_field.h"
#include "theme/icons.h"
#include "theme/spinner.h"
#include "theme/toast.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The dialog's own error red, softer than the alerts' red.
const QColor kErrorColor(0xE0, 0x6C, 0x75);
constexpr int kContentWidth = 520;
} // namespace

namespace ia_config {

namespace {

// A present, non-blank value's text, else `fallback`.
QString textoO(const QJsonValue &value, const QString &fallback) {
    // Blankness is judged on the trimmed text, but the text is returned as it came, with its outer
    // spaces.
    if (value.isUndefined() || value.isNull())
        return fallback;
    const QString text = json::readString(value);
    return text.trimmed().isEmpty() ? fallback : text;
}

// A list's elements as texts joined with ", "; empty for a missing list. False for a value that is
// there but is no list.
bool unirLista(const QJsonObject &data, const QString &key, QString *out) {
    const QJsonValue v = data.value(key);
    // `out` is left untouched here, so a missing list shows as whatever the caller put there, an
    // empty text in leerCarga().
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isArray())
        return false;
    QStringList parts;
    for (const QJsonValue e : v.toArray())
        parts << json::readString(e);
    *out = parts.join(QStringLiteral(", "));
    return true;
}

// Unlike textoO(), this keeps a blank text as it is and has no substitute message.
QString textoPlano(const QJsonValue &value) {
    return value.isUndefined() || value.isNull() ? QString() : json::readString(value);
}

} // namespace

// Reverses unirLista() for what the user typed. "prueba, , ajuste," gives "prueba" and "ajuste":
// pieces are trimmed and blank ones dropped, while order and duplicates stay. An empty text gives
// an empty list.
QStringList parseList(const QString &text) {
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

namespace detail {

// Turns an answer into field texts or one error message. `ok` is set only at the very end, so each
// early return counts as a failed load.
Carga leerCarga(const PageAnswer &answer) {
    Carga out;
    if (!answer.answered) {
        out.error = QStringLiteral("Error cargando IA: ") + answer.error;
        return out;
    }
    const QJsonObject data = answer.object();
    if (answer.status != 200) {
        out.error =
            textoO(data.value(QStringLiteral("error")), QStringLiteral("No se pudo cargar configuracion"));
        return out;
    }
    // Ties each JSON key to the field it fills, so both lists share one check and one error
    // message.
    for (const auto &[key, field] : {std::pair{"excluded_plate_terms", &out.campos.platosIgnorados},
                                     std::pair{"forecast_focus", &out.campos.enfoques}}) {
        if (!unirLista(data, QLatin1String(key), field)) {
            // The first list may already be filled when the second proves wrong. Clearing all
            // fields avoids handing out half a configuration.
            out.campos = {};
            out.error = QStringLiteral("Error cargando IA: %1 no es una lista").arg(QLatin1String(key));
            return out;
        }
    }
    // A contact that is missing or is no object becomes an empty object, so both texts end up
    // empty without an error. The two lists above are stricter.
    const QJsonObject contact = data.value(QStringLiteral("support_contact")).toObject();
    out.campos.correo = textoPlano(contact.value(QStringLiteral("email")));
    out.campos.telefono = textoPlano(contact.value(QStringLiteral("phone")));
    out.ok = true;
    return out;
}

// Builds the whole configuration, not only what changed. A cleared list field is sent as [] rather
// than left out, so "a, b" becomes ["a","b"] and an empty field empties the list.
QByteArray cuerpoGuardado(const Campos &campos) {
    const QJsonObject body{
        {QStringLiteral("excluded_plate_terms"),
         QJsonArray::fromStringList(parseList(campos.platosIgnorados))},
        {QStringLiteral("forecast_focus"), QJsonArray::fromStringList(parseList(campos.enfoques))},
        {QStringLiteral("support_contact"),
         QJsonObject{{QStringLiteral("email"), campos.correo.trimmed()},
                     {QStringLiteral("phone"), campos.telefono.trimmed()}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Checks in the same order as leerCarga(): first whether there was an answer, then its status. The
// body is read only for the error text; a 200 is enough for success.
Guardado leerGuardado(const PageAnswer &answer) {
    Guardado out;
    if (!answer.answered)
        out.error = QStringLiteral("Error guardando IA: ") + answer.error;
    else if (answer.status != 200)
        out.error =
            textoO(answer.object().value(QStringLiteral("error")), QStringLiteral("No se pudo guardar IA"));
    else
        out.ok = true;
    return out;
}

} // namespace detail

} // namespace ia_config

namespace {

// A plain-text field that shows between `minLines` and `maxLines` lines, growing with its text.
QPlainTextEdit *campoMultilinea(const QString &placeholder, const QString &name) {
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // Tab moves on to the next field instead of typing a tab character, so the form can be walked
    // with the keyboard.
    edit->setTabChangesFocus(true);
    const auto ajustar = [edit] {
        // A plain text edit's document reports its height in lines, not pixels. One line is shown
        // as two, three as three, and seven as four with scrolling.
        const int lines = std::clamp(int(edit->document()->size().height()), 2, 4);
        const QMargins m = edit->contentsMargins();
        const int frame = 2 * int(edit->document()->documentMargin()) + m.top() + m.bottom() + 20;
        edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + frame);
    };
    QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit, ajustar);
    // The signal has not fired yet, so the starting height has to be set by hand.
    ajustar();
    return edit;
}

} // namespace

IaConfigDialog::IaConfigDialog(const PageContext &context, QWidget *parent, std::function<void()> alGuardar)
    : OrvaneDialog(parent, QStringLiteral("Configuracion visual de IA")), m_base(context.businessBase),
      m_host(parent), m_alGuardar(std::move(alGuardar)) {
    setObjectName(QStringLiteral("iaConfigDialog"));
    const int side = layout()->contentsMargins().left();
    // On a phone-sized window the dialog keeps inside it.
    const int room = parent ? parent->window()->width() - 16 : kContentWidth + 2 * side;
    // With a side margin of 24 the dialog wants 520 + 48 = 568 px. A 400 px window leaves 384, and
    // the minimum width wins if that is larger.
    setFixedWidth(std::max(minimumWidth(), std::min(kContentWidth + 2 * side, room)));

    m_spinner = new Spinner(32);
    m_spinner->setObjectName(QStringLiteral("iaCargando"));
    auto *spinnerRow = new QHBoxLayout;
    spinnerRow->addStretch(1);
    spinnerRow->addWidget(m_spinner);
    spinnerRow->addStretch(1);
    auto *spinnerBox = new QWidget;
    spinnerBox->setLayout(spinnerRow);
    spinnerBox->setMinimumHeight(96);
    m_cargandoBox = spinnerBox;

    m_formulario = new QWidget;
    auto *form = new QVBoxLayout(m_formulario);
    form->setContentsMargins(0, 0, 6, 0);
    form->setSpacing(12);
    m_platos =
        campoMultilinea(QStringLiteral("ej: prueba, cortesia, ajuste"), QStringLiteral("iaPlatosIgnorados"));
    m_enfoques = campoMultilinea(QStringLiteral("ventas_por_mesa, inventario, propinas"),
                                 QStringLiteral("iaEnfoques"));
    m_correo = new QLineEdit;
    m_correo->setObjectName(QStringLiteral("iaCorreo"));
    m_telefono = new QLineEdit;
    m_telefono->setObjectName(QStringLiteral("iaTelefono"));
    form->addWidget(new FormField(QStringLiteral("Platos que la IA debe ignorar"), m_platos));
    form->addWidget(new FormField(QStringLiteral("Enfoques del pronostico"), m_enfoques));
    auto *contact = new QHBoxLayout;
    contact->setSpacing(10);
    contact->addWidget(new FormField(QStringLiteral("Correo soporte IA"), m_correo), 1);
    contact->addWidget(new FormField(QStringLiteral("Telefono soporte IA"), m_telefono), 1);
    form->addLayout(contact);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("iaError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::RichText);
    form->addWidget(m_errorLabel);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("iaFormulario"));
    scroll->setAccessibleName(QStringLiteral("Configuracion visual de IA"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_formulario);
    scroll->setMinimumHeight(330);

    // Both the spinner box and the form sit in the body; rebuild() shows one of them at a time.
    body()->layout()->addWidget(spinnerBox);
    body()->layout()->addWidget(scroll);
    m_scroll = scroll;

    m_cancelar = addButton(QStringLiteral("Cancelar"), Reject, QStringLiteral("iaCancelar"));
    m_guardar = addButton(QStringLiteral("Guardar"), Accept, QStringLiteral("iaGuardar"));
    // "Guardar" closes the dialog only once the server took the configuration.
    QObject::disconnect(m_guardar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_guardar, &QPushButton::clicked, this, [this] { (void)guardar(); });
    // A child of the button outside any layout, so rebuild() has to place it by hand.
    m_guardarSpinner = new Spinner(16, m_guardar);
    m_guardarSpinner->hide();
    rebuild();
}

// Returns the texts exactly as typed; cuerpoGuardado() does the trimming and splitting.
ia_config::Campos IaConfigDialog::campos() const {
    return {m_platos->toPlainText(), m_enfoques->toPlainText(), m_correo->text(), m_telefono->text()};
}

// Derives the state of the controls from the flags and the error text. Code that changes one of
// those has to call this afterwards, or the dialog keeps showing the old state.
void IaConfigDialog::rebuild() {
    m_cargandoBox->setVisible(m_cargando);
    m_scroll->setVisible(!m_cargando);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The label renders rich text, so the error is escaped first: a "<" in a server message must
    // appear as a character and not start a tag.
    m_errorLabel->setText(QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
                              .arg(kErrorColor.name(), m_error.toHtmlEscaped()));
    m_errorLabel->setAccessibleName(m_error);
    m_cancelar->setEnabled(!m_guardando);
    // Saving after a failed load would store the empty fields over the configuration kept.
    m_guardar->setEnabled(m_cargado && !m_guardando);
    m_guardar->setText(m_guardando ? QStringLiteral("Guardando...") : QStringLiteral("Guardar"));
    m_guardar->setAccessibleName(m_guardar->text());
    m_guardar->setIcon(m_guardando ? QIcon()
                                   : icons::icon(QStringLiteral("save"),
                                                 OrvaneVisuals::onMint(ThemeState::current().dark()), 18));
    m_guardarSpinner->setVisible(m_guardando);
    // Centred vertically: a 40 px button with a 16 px spinner gives y = 12.
    if (m_guardando)
        m_guardarSpinner->move(14, (m_guardar->height() - m_guardarSpinner->height()) / 2);
    // Locked while saving, so that what is on screen stays what was sent.
    for (QWidget *field : {static_cast<QWidget *>(m_platos), static_cast<QWidget *>(m_enfoques),
                           static_cast<QWidget *>(m_correo), static_cast<QWidget *>(m_telefono)})
        field->setEnabled(!m_guardando);
}

// Escape and the window's close button also arrive here, so disabling "Cancelar" alone would not
// keep the dialog open until the answer comes.
void IaConfigDialog::reject() {
    if (m_guardando)
        return;
    OrvaneDialog::reject();
}

QCoro::Task<> IaConfigDialog::cargar() {
    if (m_cargaIniciada)
        co_return;
    // Set before the request and not reset after a failure, so a second call does nothing and
    // another try takes a new dialog.
    m_cargaIniciada = true;
    PageRequest get{.url = api::join(m_base, QLatin1String(api::kAnalyticsIaConfig))};
    const std::optional<PageAnswer> answer = co_await requestFor(this, m_peticiones, std::move(get));
    // Without an answer the coroutine leaves before touching any member.
    if (!answer)
        co_return;
    const ia_config::Carga carga = ia_config::detail::leerCarga(*answer);
    m_cargado = carga.ok;
    // After a failed load the fields stay empty. The form still appears, because the error label
    // is part of it.
    if (carga.ok) {
        m_platos->setPlainText(carga.campos.platosIgnorados);
        m_enfoques->setPlainText(carga.campos.enfoques);
        m_correo->setText(carga.campos.correo);
        m_telefono->setText(carga.campos.telefono);
    }
    m_error = carga.error;
    m_cargando = false;
    rebuild();
}

QCoro::Task<> IaConfigDialog::guardar() {
    // The same condition that enables the button, repeated so that a direct call cannot send a
    // second or an unloaded configuration.
    if (!m_cargado || m_guardando)
        co_return;
    m_guardando = true;
    m_error.clear();
    rebuild();
    // The fields are read while the request is built, before the coroutine suspends.
    PageRequest put{.method = PageRequest::Put,
                    .url = api::join(m_base, QLatin1String(api::kAnalyticsIaConfig)),
                    .body = ia_config::detail::cuerpoGuardado(campos())};
    const std::optional<PageAnswer> answer = co_await requestFor(this, m_peticiones, std::move(put));
    if (!answer)
        co_return;
    const ia_config::Guardado r = ia_config::detail::leerGuardado(*answer);
    m_guardando = false;
    if (r.ok && m_host) {
        // The toast and the reload belong to the window behind, which outlives the dialog.
        showMessage(m_host, QStringLiteral("Configuracion IA guardada"), MessageKind::Success, 4000);
        // The callback is optional, and calling an empty std::function would throw.
        if (m_alGuardar)
            m_alGuardar();
        accept();
        co_return;
    }
    if (!r.ok)
        m_error = r.error;
    // Unlocks the form with the typed texts still in place and shows the error, so the user can
    // save again.
    rebuild();
}

// The parameters are taken by value because the coroutine outlives the call that started it. The
// result is true only when the dialog was accepted, which guardar() does after a successful save.
QCoro::Task<bool> abrirIaConfig(PageContext context, QWidget *parent, std::function<void()> alGuardar) {
    QPointer<IaConfigDialog> d = new IaConfigDialog(context, parent, std::move(alGuardar));
    // The load starts once the dialog is on screen.
    QTimer::singleShot(0, d, [d] {
        if (d)
            (void)d->cargar();
    });
    // The zero timer above fires on a later pass of the event loop, while this wait is already in
    // progress.
    co_return co_await dialogs::run(d) == QDialog::Accepted;
}
