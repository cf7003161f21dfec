/*
 * Loads, saves and probes the Siigo settings through the account API and turns each result into a
 * status text and log lines. Each operation is a coroutine that updates the state, emits cambiado,
 * awaits the request and emits cambiado again with the result. Status and log texts pass through
 * sinClave, which masks the access key held in m_clave, so the key must not be cleared before the
 * texts of its own request are written.
 */
#include "app/pages/siigo/siigo_controller.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "net/api.h"

namespace siigo {

// Each entry pairs a label with a request path, the two arguments probarSiigo takes. The list is
// built on the first call and lives until the program ends, so the reference stays valid.
const QList<Prueba> &pruebas() {
    static const QList<Prueba> list = {
        {QStringLiteral("Tipos factura"), QStringLiteral("/v1/document-types?type=FV")},
        {QStringLiteral("Clientes"), QStringLiteral("/v1/customers?page=1&page_size=5")},
        {QStringLiteral("Productos"), QStringLiteral("/v1/products?page=1&page_size=5")},
    };
    return list;
}

namespace detail {

namespace {
// A field as text; absent, null and blank count as nothing.
QString texto(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    const QString t = json::readString(v);
    // Blank text becomes empty so that lineaPrueba can move on to its next choice; other text is
    // returned with its spaces untouched.
    return t.trimmed().isEmpty() ? QString() : t;
}
} // namespace

// Puts both results on one line: the HTTP status of our own API and the code the body reports for
// Siigo. Status 200 with status_code "401" and error "x" gives "Clientes: HTTP 200 / Siigo 401 -
// x"; without those fields the line ends in "Siigo -". The message field is used only when error
// is empty.
QString lineaPrueba(const QString &label, int status, const QByteArray &body) {
    const QJsonObject o = json::safeJsonMap(body);
    const QString codigo = texto(o, QStringLiteral("status_code"));
    QString detalle = texto(o, QStringLiteral("error"));
    if (detalle.isEmpty())
        detalle = texto(o, QStringLiteral("message"));
    QString line = label + QStringLiteral(": HTTP ") + QString::number(status) + QStringLiteral(" / Siigo ") +
                   (codigo.isEmpty() ? QStringLiteral("-") : codigo);
    if (!detalle.isEmpty())
        line += QStringLiteral(" - ") + detalle;
    return line;
}

} // namespace detail

} // namespace siigo

using namespace siigo;

SiigoController::~SiigoController() {
    api::wipe(m_clave);
}

// The task is dropped on purpose: a QCoro coroutine starts at the call and runs on without its
// handle.
void SiigoController::activated() {
    (void)cargarSiigoConfig();
}

void SiigoController::dispose() {
    api::wipe(m_clave);
    PageController::dispose();
}

void SiigoController::setClave(const QString &text) {
    // The old key is wiped before the new one is assigned, since assignment alone would release
    // its characters as they are.
    api::wipe(m_clave);
    m_clave = text;
}

void SiigoController::olvidarClave() {
    api::wipe(m_clave);
}

QString SiigoController::sinClave(QString text) const {
    const QString clave = m_clave.trimmed();
    // An empty search text would match between all characters, and one or two characters would hit
    // ordinary words, so masking starts at three.
    if (clave.size() >= 3)
        text.replace(clave, QStringLiteral("••••"));
    return text;
}

// Stores the text without a signal; the callers emit cambiado once their other changes are made as
// well.
void SiigoController::setEstado(const QString &text) {
    m_estado = sinClave(text);
}

// Newest line first, so trimming takes lines from the end.
void SiigoController::registrar(const QString &line) {
    m_log.prepend(sinClave(line));
    // Only the newest lines matter; the log never grows beyond them.
    while (m_log.size() > kLogGuardado)
        m_log.removeLast();
}

QCoro::Task<> SiigoController::cargarSiigoConfig() {
    // The flag is set before the first co_await, so a second call made during the wait returns
    // here instead of sending another request.
    if (m_cargando)
        co_return;
    m_cargando = true;
    setEstado(QStringLiteral("Cargando configuracion..."));
    emit cambiado();
    PageRequest load{.url = api::account(QString::fromLatin1(api::kSiigoConfig)), .kind = "config"};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    m_cargando = false;
    if (!r->answered) {
        setEstado(QStringLiteral("Error cargando Siigo"));
        registrar(QStringLiteral("Config: error ") + r->error);
    } else {
        const QJsonObject o = r->object();
        // An error status changes only the status text; user, partner and the configured flag keep
        // their earlier values.
        if (!r->ok()) {
            setEstado(r->text(QStringLiteral("No se pudo cargar Siigo")));
        } else {
            // Only the boolean true counts; a text "true" is no configuration.
            const QJsonValue configured = o.value(QStringLiteral("configured"));
            const QJsonValue activo = o.value(QStringLiteral("activo"));
            m_configurado = configured.isBool() && configured.toBool();
            const bool activa = activo.isBool() && activo.toBool();
            const QJsonValue usuario = o.value(QStringLiteral("username"));
            const QJsonValue partner = o.value(QStringLiteral("partner_id"));
            m_usuario = usuario.isUndefined() || usuario.isNull() ? QString() : json::readString(usuario);
            // A missing or null partner gets the default, while a missing user name becomes empty.
            m_partner = partner.isUndefined() || partner.isNull()
                            ? QString::fromLatin1(api::kPartnerPorDefecto)
                            : json::readString(partner);
            olvidarClave();
            // The configured flag is tested first, so an active flag without a configuration still
            // reads "Sin configurar".
            setEstado(!m_configurado ? QStringLiteral("Sin configurar")
                      : activa       ? QStringLiteral("Configurado y activo")
                                     : QStringLiteral("Configurado, pero inactivo"));
            // Sent only when the fields were replaced, while cambiado below covers each outcome
            // that gets this far.
            emit camposCambiados();
        }
    }
    emit cambiado();
}

QCoro::Task<> SiigoController::guardarSiigoConfig() {
    if (m_guardando)
        co_return;
    m_guardando = true;
    setEstado(QStringLiteral("Guardando configuracion..."));
    emit cambiado();
    // The body holds the access key: the request path overwrites it once sent.
    PageRequest save{.method = PageRequest::Put,
                     .url = api::account(QString::fromLatin1(api::kSiigoConfig)),
                     .body = api::siigoConfigBody(m_usuario, m_clave, m_partner,
                                                  InstallationSettings::current().siigoApiBase.toString()),
                     .secret = true};
    const std::optional<PageAnswer> r = co_await request(std::move(save));
    if (!r)
        co_return;
    m_guardando = false;
    if (!r->answered) {
        setEstado(QStringLiteral("Error guardando Siigo"));
        registrar(QStringLiteral("Guardar config: error ") + r->error);
    } else {
        m_configurado = r->ok();
        if (m_configurado)
            setEstado(QStringLiteral("Configuracion Siigo guardada"));
        else
            setEstado(r->field("error", QStringLiteral("No se pudo guardar Siigo")));
        registrar(QStringLiteral("Guardar config: HTTP ") + QString::number(r->status));
        // Cleared only after the status and log texts above, which need the key to mask it. After
        // a refused save the key stays, so saving can be tried again without typing it.
        if (m_configurado) {
            olvidarClave();
            emit camposCambiados();
        }
    }
    emit cambiado();
}

// Label and path are taken by value because the coroutine outlives the caller's statement, and
// references could dangle after the co_await. No flag blocks a second probe; the label tells the
// log lines apart.
QCoro::Task<> SiigoController::probarSiigo(QString label, QString path) {
    registrar(QStringLiteral("Probando ") + label + QStringLiteral("..."));
    emit cambiado();
    // The path travels in the body of a POST to our own API and is not requested directly.
    // Decoding is off because lineaPrueba parses the raw body itself.
    PageRequest probe{.method = PageRequest::Post,
                      .url = api::account(QString::fromLatin1(api::kSiigoRequest)),
                      .body = api::siigoRequestBody(path),
                      .decode = false};
    const std::optional<PageAnswer> r = co_await request(std::move(probe));
    if (!r)
        co_return;
    if (!r->answered)
        registrar(label + QStringLiteral(": error ") + r->error);
    else
        registrar(detail::lineaPrueba(label, r->status, r->body));
    emit cambiado();
}
