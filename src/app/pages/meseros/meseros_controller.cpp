/*
 * Keeps the staff list, the selected account and the form's inputs, and sends changes to the
 * account service. Registering and modifying validate the form first; every write is posted by
 * enviarCambio, and after a success the list is loaded again before the user is told. m_elecciones
 * is read before the wait and compared after it, so an answer does not clear a form the user has
 * since filled from another row. The selection is held as a key, not a row number, and its row is
 * looked up when needed.
 */
#include "app/pages/meseros/meseros_controller.h"

#include "app/shell/restaurant_data.h"
#include "common/json_readers.h"
#include "net/api.h"

#include <QPointer>

namespace meseros {

// Mesero comes first, so a combo box filled from this list starts on the same role as m_rol.
QList<QPair<int, QString>> opcionesRol() {
    return {{kRolMesero, QStringLiteral("Mesero")},
            {kRolCaja, QStringLiteral("Caja")},
            {kRolCocina, QStringLiteral("Cocina")}};
}

QString nombreRol(qint64 rolId) {
    switch (rolId) {
    case kRolCaja:
        return QStringLiteral("Caja");
    case kRolMesero:
        return QStringLiteral("Mesero");
    case kRolCocina:
        return QStringLiteral("Cocina");
    default:
        return QStringLiteral("Usuario");
    }
}

QString tituloColumna(int columna) {
    switch (columna) {
    case ColNombre:
        return QStringLiteral("Nombre");
    case ColDocumento:
        return QStringLiteral("Documento");
    case ColUsuario:
        return QStringLiteral("Usuario");
    case ColRol:
        return QStringLiteral("Rol");
    case ColEstado:
        return QStringLiteral("Estado");
    default:
        return {};
    }
}

namespace detail {

namespace {
// A field as text; absent and null read as empty.
QString texto(const QJsonValue &value) {
    return value.isUndefined() || value.isNull() ? QString() : json::readString(value);
}
} // namespace

QJsonObject entrada(const QJsonValue &element) {
    if (element.isObject())
        return element.toObject();
    if (element.isString())
        return {{QStringLiteral("nombre"), element.toString()}};
    return {};
}

QJsonValue clave(const QJsonObject &entrada) {
    // Only an absent "id" falls back to "usuario_id"; a null one is returned as it is, and
    // seleccionarMesero then treats the entry as having no key.
    const QJsonValue id = entrada.value(QStringLiteral("id"));
    return id.isUndefined() ? entrada.value(QStringLiteral("usuario_id")) : id;
}

QString claveTexto(const QJsonValue &clave) {
    return texto(clave);
}

QString celda(const QJsonValue &element, int columna) {
    // A bare text "Ana" becomes an entry with only a name: its document and user name read empty
    // and its state reads "activo".
    const QJsonObject e = entrada(element);
    switch (columna) {
    case ColNombre:
        return texto(e.value(QStringLiteral("nombre")));
    case ColDocumento:
        return texto(e.value(QStringLiteral("documento_identidad")));
    case ColUsuario:
        return texto(e.value(QStringLiteral("username")));
    case ColRol:
        return nombreRol(json::readIntTruncated(e.value(QStringLiteral("rol_id"))));
    case ColEstado: {
        const QString estado = texto(e.value(QStringLiteral("estado")));
        return estado.isEmpty() ? QStringLiteral("activo") : estado;
    }
    default:
        return {};
    }
}

QString problemaUsuario(const QString &usuario) {
    for (const QChar c : usuario)
        if (c.isSpace())
            return QStringLiteral("El usuario no puede tener espacios");
    if (usuario.size() > kUsuarioMaximo)
        return QStringLiteral("El usuario admite máximo %1 caracteres").arg(kUsuarioMaximo);
    return {};
}

} // namespace detail

namespace {

bool soloDigitos(const QString &text) {
    if (text.isEmpty())
        return false;
    // ASCII digits only, where QChar::isDigit would also accept those of other scripts; "12.345"
    // fails at the dot.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

const QString &sinConexion() {
    static const QString text = QStringLiteral("No se pudo conectar con el servidor");
    return text;
}

} // namespace

} // namespace meseros

using namespace meseros;

MeserosController::~MeserosController() {
    api::wipe(m_password);
}

// The task is not awaited: the load runs on by itself and reports through personalCambiado.
void MeserosController::activated() {
    (void)cargarMeseros();
}

void MeserosController::dispose() {
    api::wipe(m_password);
    PageController::dispose();
}

// Worked out afresh on each call, because a reload may move the row. It is -1 also when the
// selected account is no longer listed, although haySeleccion() still holds.
int MeserosController::filaSeleccionada() const {
    if (!m_seleccionado)
        return -1;
    const QString buscada = detail::claveTexto(*m_seleccionado);
    for (qsizetype i = 0; i < m_personal.size(); ++i)
        if (detail::claveTexto(detail::clave(detail::entrada(m_personal.at(i)))) == buscada)
            return int(i);
    return -1;
}

void MeserosController::setPassword(const QString &text) {
    api::wipe(m_password);
    m_password = text;
}

QCoro::Task<> MeserosController::cargarMeseros() {
    if (isDisposed())
        co_return;
    m_cargando = true;
    emit personalCambiado();
    // An older load answering late never replaces what a newer one brought.
    PageRequest load{.url = api::account(QString::fromLatin1(api::kMeseros)), .kind = "meseros"};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    // A load that no longer counts leaves the state alone, m_cargando included, since that flag
    // then belongs to the newer load.
    if (!r)
        co_return;
    m_cargando = false;
    // A failed reload sets only the failure flag: the former list and m_cargado stay, so the table
    // can go on showing it. An empty array is a success.
    if (r->ok() && r->json.isArray()) {
        m_personal = r->array();
        m_cargado = true;
        m_cargaFallida = false;
    } else {
        m_cargaFallida = true;
    }
    emit personalCambiado();
}

void MeserosController::seleccionarMesero(const QJsonValue &entry) {
    // Tells a write still waiting for its answer that the form now belongs to another choice.
    ++m_elecciones;
    const QJsonObject e = entry.isObject() ? entry.toObject() : QJsonObject();
    // An entry without a key (a bare text) fills the form but cannot be changed or removed.
    const QJsonValue clave = detail::clave(e);
    if (clave.isUndefined() || clave.isNull())
        m_seleccionado.reset();
    else
        m_seleccionado = clave;
    m_nombre = entry.isString() ? entry.toString() : detail::celda(e, ColNombre);
    m_documento = detail::celda(e, ColDocumento);
    m_usuario = detail::celda(e, ColUsuario);
    // validar() compares the inputs with these copies to tell a typed value from a loaded one.
    m_documentoCargado = m_documento;
    m_usuarioCargado = m_usuario;
    const qint64 rol = json::readIntTruncated(e.value(QStringLiteral("rol_id")));
    // A role of 0 becomes Mesero; any other number is kept, even one that opcionesRol() does not
    // offer.
    m_rol = rol != 0 ? int(rol) : kRolMesero;
    // A password typed for the former account must not go out with this one.
    api::wipe(m_password);
    emit formularioCambiado();
}

void MeserosController::seleccionarFila(int fila) {
    if (fila < 0 || fila >= m_personal.size())
        return;
    seleccionarMesero(m_personal.at(fila));
}

QString MeserosController::validar(bool passwordObligatorio) const {
    const QString nombre = m_nombre.trimmed();
    const QString documento = m_documento.trimmed();
    const QString usuario = m_usuario.trimmed();
    const bool sinPassword = m_password.trimmed().isEmpty();
    if (nombre.isEmpty() || documento.isEmpty() || usuario.isEmpty() || (passwordObligatorio && sinPassword))
        return QStringLiteral("Completa los datos del mesero");
    // A change of a loaded account judges only what was typed: what the server holds goes back as
    // it is (a document stored with dots, say). A new account is judged whole.
    const bool cambio = !passwordObligatorio && m_seleccionado;
    // The texts are compared untrimmed. A loaded "12.345.678" left alone passes despite its dots,
    // but edited to "12.345.679" it is refused. From guardarMesero, cambio is false even with a
    // row selected, so the same text is refused there.
    if (!(cambio && m_documento == m_documentoCargado) && !soloDigitos(documento))
        return QStringLiteral("El documento debe ser numérico");
    if (QString problema = detail::problemaUsuario(usuario);
        !problema.isEmpty() && !(cambio && m_usuario == m_usuarioCargado))
        return problema;
    // A new password of blanks would be sent as none and leave the old one: say so instead.
    if (!passwordObligatorio && !m_password.isEmpty() && sinPassword)
        return QStringLiteral("La contraseña no puede ser solo espacios");
    return {};
}

// Leaves the selection and m_elecciones alone and emits nothing; the callers add what they need.
void MeserosController::limpiarFormulario() {
    m_nombre.clear();
    m_documento.clear();
    m_usuario.clear();
    api::wipe(m_password);
    m_rol = kRolMesero;
}

void MeserosController::limpiarMeseroSeleccionado() {
    ++m_elecciones;
    m_seleccionado.reset();
    limpiarFormulario();
    emit formularioCambiado();
}

// personalCambiado carries the sending state too, which is how the page comes to disable its
// buttons during a write.
void MeserosController::setEnviando(bool on) {
    m_enviando = on;
    emit personalCambiado();
}

QCoro::Task<bool> MeserosController::enviarCambio(const char *path, QByteArray body, QString fallo,
                                                  bool creado) {
    // Set before the first wait, so a second press finds m_enviando true and returns at once.
    setEnviando(true);
    // The body is moved out so that this coroutine does not hold on to a password while it waits.
    PageRequest write{.method = PageRequest::Post,
                      .url = api::account(QString::fromLatin1(path)),
                      .body = std::exchange(body, {}),
                      .secret = true};
    const std::optional<PageAnswer> r = co_await request(std::move(write));
    // The controller may be gone here, so no member is touched, m_enviando included.
    if (!r)
        co_return false;
    setEnviando(false);
    if (!r->answered) {
        notify(sinConexion(), MessageKind::Error);
        co_return false;
    }
    if (!r->ok() && !(creado && r->status == 201)) {
        // The reply's own words, else ours (a 409 is a taken user name).
        notify(r->text(r->status == 409 ? QStringLiteral("Ese usuario ya existe") : fallo),
               MessageKind::Error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> MeserosController::guardarMesero() {
    if (m_enviando)
        co_return;
    if (const QString problema = validar(true); !problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    QPointer self(this);
    // Say the counter is 4 when the form is sent. A click on a row meanwhile makes it 5, and the
    // form filled by that click survives the success of this write.
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await enviarCambio(
        api::kRegistrarMesero, api::registrarMeseroBody(m_nombre, m_documento, m_usuario, m_password, m_rol),
        QStringLiteral("No se pudo registrar"), true);
    if (!ok)
        co_return;
    // The selection stays: a row being edited is still the one "Modificar" changes.
    if (eleccion == m_elecciones) {
        limpiarFormulario();
        emit formularioCambiado();
    }
    co_await cargarMeseros();
    // The controller may go away during the reload. self is tested first because isDisposed()
    // reads the object.
    if (!self || isDisposed())
        co_return;
    notify(QStringLiteral("Mesero registrado"), MessageKind::Success);
}

QCoro::Task<> MeserosController::actualizarMesero() {
    if (m_enviando || !m_seleccionado)
        co_return;
    if (const QString problema = validar(false); !problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    QPointer self(this);
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await enviarCambio(
        api::kActualizarMesero,
        api::actualizarMeseroBody(*m_seleccionado, m_nombre, m_documento, m_usuario, m_password, m_rol),
        QStringLiteral("No se pudo actualizar"), false);
    if (!ok)
        co_return;
    // Also drops the key, so "Modificar" has nothing to change until a row is chosen again.
    if (eleccion == m_elecciones)
        limpiarMeseroSeleccionado();
    co_await cargarMeseros();
    if (!self || isDisposed())
        co_return;
    notify(QStringLiteral("Mesero actualizado"), MessageKind::Success);
}

QCoro::Task<> MeserosController::eliminarMesero() {
    if (m_enviando || !m_seleccionado)
        co_return;
    QPointer self(this);
    const quint64 eleccion = m_elecciones;
    // Only the key is sent and the form is not validated, so half-edited inputs do not hinder a
    // removal.
    const bool ok = co_await enviarCambio(api::kEliminarMesero, api::eliminarMeseroBody(*m_seleccionado),
                                          QStringLiteral("No se pudo quitar"), false);
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiarMeseroSeleccionado();
    co_await cargarMeseros();
    if (!self || isDisposed())
        co_return;
    notify(QStringLiteral("Mesero eliminado"), MessageKind::Success);
}
