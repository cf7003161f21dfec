/*
 * Turns rows picked and text typed in the administration forms into JSON writes, then reloads the
 * lists they affect. The detail helpers judge each field: a value untouched since loading goes
 * back as it was, anything else is checked and normalised. A save passes its fields through
 * primero, which stops it at the first refusal, and then to escribir, which sends it and handles
 * failure. A choice counter copied before sending decides whether the form may be cleared
 * afterwards. InventarioController owns the four sub-tab controllers, while the lists stay in the
 * shared RestaurantData, whose pointer may be null.
 */
#include "app/pages/inventario/inventario_controller.h"

#include "app/shell/restaurant_data.h"
#include "common/json_readers.h"
#include "common/money.h"
#include "net/api.h"

#include <QDate>
#include <QDebug>
#include <QJsonDocument>
#include <vector>

namespace inventario {

namespace detail {

// Decodes the whole body before cutting, so the 90 counts QString's UTF-16 units and the cut
// cannot split a UTF-8 byte sequence.
QString shortBody(const QByteArray &body) {
    return QString::fromUtf8(body).left(90);
}

// Forms are filled through this function and intacto compares through it again, so both sides of
// that comparison format a JSON value the same way.
QString texto(const QJsonObject &row, const QString &key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return QString();
    return json::readString(v);
}

// Accepts both JSON numbers and text because ids may come in either form: 7, 7.0 and " 7 " give 7,
// while 7.5, "7a", null and a missing key give nullopt.
std::optional<qint64> entero(const QJsonValue &value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The round trip through qint64 drops any fraction, so 7.5 comes back as 7.0, differs and
        // is refused instead of being cut to a wrong id.
        if (d != double(qint64(d)))
            return std::nullopt;
        return qint64(d);
    }
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Only an explicit JSON false hides a table; an absent key, null or a number reads as visible.
// MesasAdminController::seleccionar applies the same rule, so the cell and the form agree.
QString reservasMesa(const QJsonObject &mesa) {
    const QJsonValue v = mesa.value(QStringLiteral("reservable"));
    return v.isBool() && !v.toBool() ? QStringLiteral("Oculta") : QStringLiteral("Visible");
}

// A true "reservada" wins over whatever "reserva_estado" says; toBool() gives false for a missing
// or non-boolean value, which falls through to the state text.
QString estadoMesa(const QJsonObject &mesa) {
    if (mesa.value(QStringLiteral("reservada")).toBool())
        return QStringLiteral("Reservada");
    const QString estado = texto(mesa, QStringLiteral("reserva_estado"));
    return estado.isEmpty() ? QStringLiteral("disponible") : estado;
}

// Exactly kMaxTexto characters still pass: 120 is accepted, 121 refused. Length is judged before
// markup, so a long text containing < gets the length message. Nothing is trimmed here, so callers
// pass the text as it will be sent.
QString problemaTexto(const QString &valor) {
    if (valor.size() > kMaxTexto)
        return QStringLiteral("El texto es demasiado largo (máximo %1 caracteres)").arg(kMaxTexto);
    if (valor.contains(QLatin1Char('<')) || valor.contains(QLatin1Char('>')))
        return QStringLiteral("El texto no puede contener < ni >");
    return QString();
}

// Judges the trimmed name because that is what gets sent: spaces alone count as empty, and padding
// does not use up the length limit.
QString problemaNombre(const QString &valor) {
    if (valor.trimmed().isEmpty())
        return QStringLiteral("El nombre es obligatorio");
    return problemaTexto(valor.trimmed());
}

// An empty reading gets its own message before the general test, so a blank field is reported as
// missing and not as malformed.
QString problemaCantidad(const QString &valor) {
    const money::Lectura l = money::leerCantidad(valor);
    if (l.fallo == money::Lectura::Vacio)
        return QStringLiteral("La cantidad es obligatoria");
    if (!l.ok())
        return QStringLiteral("Cantidad inválida: usa un número positivo, p. ej. 2.5");
    return QString();
}

// The specific refusals are tested before the general one so that each keeps its own message. The
// upper limit is inclusive: 100000000 passes and anything above it gets the general message.
QString problemaPrecio(const QString &valor) {
    const money::Lectura l = money::leerPesos(valor);
    if (l.fallo == money::Lectura::Vacio)
        return QStringLiteral("El precio es obligatorio");
    if (l.fallo == money::Lectura::Ambiguo)
        return money::textoAmbiguo();
    if (!l.ok() || l.valor > 100000000.0)
        return QStringLiteral("Precio inválido: usa solo números, con hasta dos decimales");
    return QString();
}

// QDate checks the calendar as well as the layout, so "2024-02-30" is refused. A blank text is not
// a valid date either, which makes the field required.
QString problemaFecha(const QString &valor) {
    const QDate d = QDate::fromString(valor.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QString() : QStringLiteral("Fecha inválida: usa el formato AAAA-MM-DD");
}

// An empty row stands for a new record, where nothing is untouched. The contains test keeps an
// absent key from matching an empty field, since texto reads both as ""; a key present with null
// does match an empty field.
bool intacto(const QJsonObject &row, const QString &key, const QString &valor) {
    return !row.isEmpty() && row.contains(key) && valor == texto(row, key);
}

namespace {

// Shared path of the campo functions: `problema` judges and `enviado` produces the text to send.
// The two must normalise alike, or the text sent would not be the text judged. Either texto or
// problema is filled, never both.
Campo campo(const QJsonObject &row, const QString &key, const QString &valor,
            QString (*problema)(const QString &), QString (*enviado)(const QString &)) {
    // This test comes before any check so that old data can be saved again: a loaded name of 130
    // characters goes back unchanged while another field is edited, but typing a new one of that
    // length is refused.
    if (intacto(row, key, valor))
        return {valor, {}};
    // `enviado` runs only once `problema` has accepted the value, so the money conversions below
    // do not handle refused text.
    const QString p = problema(valor);
    return p.isEmpty() ? Campo{enviado(valor), {}} : Campo{{}, p};
}

QString recortado(const QString &v) {
    return v.trimmed();
}
// Trims before judging to match recortado: 118 characters plus 5 trailing spaces pass, because
// only 118 are sent.
QString problemaRecortado(const QString &v) {
    return problemaTexto(v.trimmed());
}
// Reads the value a second time, now for its normalised text; the first reading, in
// problemaCantidad, only decided whether to accept it.
QString cantidadEnviada(const QString &v) {
    return money::leerCantidad(v).texto;
}
QString pesosEnviados(const QString &v) {
    return money::leerPesos(v).texto;
}

} // namespace

Campo campoTexto(const QJsonObject &row, const QString &key, const QString &valor) {
    return campo(row, key, valor, problemaRecortado, recortado);
}
Campo campoNombre(const QJsonObject &row, const QString &key, const QString &valor) {
    return campo(row, key, valor, problemaNombre, recortado);
}
Campo campoCantidad(const QJsonObject &row, const QString &key, const QString &valor) {
    return campo(row, key, valor, problemaCantidad, cantidadEnviada);
}
Campo campoPrecio(const QJsonObject &row, const QString &key, const QString &valor) {
    return campo(row, key, valor, problemaPrecio, pesosEnviados);
}
Campo campoFecha(const QJsonObject &row, const QString &key, const QString &valor) {
    return campo(row, key, valor, problemaFecha, recortado);
}

} // namespace detail

} // namespace inventario

using inventario::detail::Campo;
using inventario::detail::texto;

namespace {

// The first of the refusals of a form's fields, or "" when every field may be sent.
QString primero(std::initializer_list<Campo> campos) {
    // The caller's order decides which message wins, so fields are listed in the order in which
    // the user should be told about them.
    for (const Campo &c : campos)
        if (!c.problema.isEmpty())
            return c.problema;
    return QString();
}

const QString kNoGuardado = QStringLiteral("No se pudo guardar en el servidor");

} // namespace

// --- Database administration sub-tabs ----------------------------------------------------------

QCoro::Task<bool> DbAdminController::escribir(PageRequest::Method method, QString path, QJsonObject cuerpo,
                                              QString fallo) {
    // The body is serialised before the first suspension, so later changes to the form cannot
    // reach a request already under way.
    PageRequest write{.method = method,
                      .url = api::business(path),
                      .body = QJsonDocument(cuerpo).toJson(QJsonDocument::Compact)};
    const std::optional<PageAnswer> r = co_await request(std::move(write));
    // An empty optional means the controller was disposed or destroyed while waiting. This must be
    // tested before anything else, because neither *r nor any member may be used in that case.
    if (!r)
        co_return false;
    if (!r->answered) {
        qDebug().noquote() << QStringLiteral("Error guardando en ") + path + QStringLiteral(": ") + r->error;
        co_return false;
    }
    // Any 2xx counts as success, so 200, 201 and 204 all pass, while 304 or 404 ends in the
    // caller's message.
    if (r->status < 200 || r->status > 299) {
        if (!fallo.isEmpty())
            notify(fallo, MessageKind::Error);
        co_return false;
    }
    // Callers rely on true also meaning that the controller is still there: they touch their
    // members right after it without a check of their own.
    co_return true;
}

// --- Ventas ------------------------------------------------------------------------------------

void VentasAdminController::seleccionar(const QJsonObject &row) {
    // Counted even when the same row is picked again, so a write still waiting for its answer will
    // not clear what was just chosen.
    ++m_elecciones;
    const QString f = texto(row, QStringLiteral("fecha"));
    // Selection follows the presence of the key, not its text. A row without a date fills the form
    // but selects nothing, so guardar would create and eliminar would do nothing.
    seleccion = row.contains(QStringLiteral("fecha")) ? std::optional<QString>(f) : std::nullopt;
    cargada = row;
    fecha = f;
    total = texto(row, QStringLiteral("total"));
    // Emitted last, once the fields, the selection and the loaded row agree, since directly
    // connected listeners run inside this call.
    emit formChanged();
}

// Clearing also counts as a choice. The loaded row must go together with the selection, or a value
// typed later that equals the old one would pass as untouched and skip its check.
void VentasAdminController::limpiar() {
    ++m_elecciones;
    seleccion.reset();
    cargada = {};
    fecha.clear();
    total.clear();
    emit formChanged();
}

QCoro::Task<> VentasAdminController::guardar() {
    const Campo f = inventario::detail::campoFecha(cargada, QStringLiteral("fecha"), fecha);
    const Campo t = inventario::detail::campoPrecio(cargada, QStringLiteral("total"), total);
    // With both fields wrong only the date is reported; the total's message appears on the next
    // attempt.
    const QString problema = primero({f, t});
    if (!problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    const QJsonObject body{{QStringLiteral("fecha"), f.texto}, {QStringLiteral("total"), t.texto}};
    // Copied before the wait. If it is 4 and the user picks another row meanwhile, the counter
    // becomes 5, the form is left alone below and the lists still reload. Only choices are
    // counted, not typing.
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(seleccion ? PageRequest::Put : PageRequest::Post,
                                      QLatin1String(api::kDbAdminVentas), body, kNoGuardado);
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiar();
    // The loads run one after the other. The pointer is kept in a local so that the second load
    // does not read context() after a suspension.
    if (RestaurantData *data = context().data) {
        co_await data->cargarVentasAdmin();
        co_await data->cargarVentasUltimaFecha();
    }
}

QCoro::Task<> VentasAdminController::eliminar() {
    if (!seleccion)
        co_return;
    // Uses the date selected when the row was loaded, not the editable field, so changing the date
    // before deleting does not aim at another sale.
    const QJsonObject cuerpo{{QStringLiteral("fecha"), *seleccion}};
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(PageRequest::Delete, QLatin1String(api::kDbAdminVentas), cuerpo,
                                      QStringLiteral("No se pudo eliminar"));
    if (!ok)
        co_return;
    // The counter check matters here too: without it, a slow delete would wipe a row picked while
    // it was running.
    if (eleccion == m_elecciones)
        limpiar();
    if (RestaurantData *data = context().data) {
        co_await data->cargarVentasAdmin();
        co_await data->cargarVentasUltimaFecha();
    }
}

// --- Mesas -------------------------------------------------------------------------------------

void MesasAdminController::seleccionar(const QJsonObject &row) {
    ++m_elecciones;
    // Always sets a selection, even when the row has no name, unlike the sales form, which tests
    // for its key.
    seleccion = texto(row, QStringLiteral("nombre"));
    cargada = row;
    nombre = *seleccion;
    const QJsonValue r = row.value(QStringLiteral("reservable"));
    // Anything but an explicit false leaves the box ticked, matching the "Visible" cell of
    // reservasMesa.
    reservable = !(r.isBool() && !r.toBool());
    emit formChanged();
}

void MesasAdminController::limpiar() {
    ++m_elecciones;
    seleccion.reset();
    cargada = {};
    nombre.clear();
    // A new table starts as reservable, the same value the member is initialised with.
    reservable = true;
    emit formChanged();
}

QCoro::Task<> MesasAdminController::recargarMesas() {
    RestaurantData *data = context().data;
    if (!data)
        co_return;
    // request() is a member call, so the controller must still exist after the first wait; the
    // QPointer becomes null if it was destroyed meanwhile.
    QPointer self(this);
    co_await data->cargarMesasAdmin();
    if (!self)
        co_return;
    // Asks the cash desk's list once more so the server refreshes its own view of the tables.
    PageRequest get{.url = api::business(QLatin1String(api::kMesas))};
    (void)co_await request(std::move(get));
}

QCoro::Task<> MesasAdminController::guardar() {
    const Campo n = inventario::detail::campoNombre(cargada, QStringLiteral("nombre"), nombre);
    if (!n.problema.isEmpty()) {
        notify(n.problema, MessageKind::Error);
        co_return;
    }
    // The new name travels as "nombre" and the selected one as "nombre_actual", so the server can
    // find the row: renaming "Mesa 1" to "Mesa 7" sends "Mesa 7" and "Mesa 1". A new table has no
    // "nombre_actual".
    QJsonObject body{{QStringLiteral("nombre"), n.texto}, {QStringLiteral("reservable"), reservable}};
    if (seleccion)
        body.insert(QStringLiteral("nombre_actual"), *seleccion);
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(seleccion ? PageRequest::Put : PageRequest::Post,
                                      QLatin1String(api::kDbAdminMesas), body, kNoGuardado);
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiar();
    co_await recargarMesas();
}

QCoro::Task<> MesasAdminController::eliminar() {
    if (!seleccion)
        co_return;
    // The key is the name as loaded; a new name typed but not saved plays no part in the delete.
    const QJsonObject cuerpo{{QStringLiteral("nombre"), *seleccion}};
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(PageRequest::Delete, QLatin1String(api::kDbAdminMesas), cuerpo,
                                      QStringLiteral("No se pudo eliminar"));
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiar();
    co_await recargarMesas();
}

// --- Platos ------------------------------------------------------------------------------------

void PlatosAdminController::seleccionar(const QJsonObject &row) {
    ++m_elecciones;
    // A row whose id is not a whole number still fills the form but selects nothing, so saving it
    // creates a dish instead of updating one.
    seleccion = inventario::detail::entero(row.value(QStringLiteral("id")));
    cargada = row;
    nombre = texto(row, QStringLiteral("nombre"));
    precio = texto(row, QStringLiteral("precio"));
    categoria = texto(row, QStringLiteral("categoria"));
    emit formChanged();
}

void PlatosAdminController::limpiar() {
    ++m_elecciones;
    seleccion.reset();
    cargada = {};
    nombre.clear();
    precio.clear();
    categoria.clear();
    emit formChanged();
}

QCoro::Task<> PlatosAdminController::guardar() {
    // Only a dish being edited has loaded values; a new one is judged whole.
    const QJsonObject &fila = seleccion ? cargada : QJsonObject();
    // `fila` is a copy, not an alias of cargada: the conditional mixes an object with a temporary,
    // so it yields a new object that the reference keeps alive. When it is empty, intacto fails
    // and all three fields are checked.
    const Campo n = inventario::detail::campoNombre(fila, QStringLiteral("nombre"), nombre);
    const Campo p = inventario::detail::campoPrecio(fila, QStringLiteral("precio"), precio);
    const Campo c = inventario::detail::campoTexto(fila, QStringLiteral("categoria"), categoria);
    const QString problema = primero({n, p, c});
    if (!problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    QJsonObject body{{QStringLiteral("nombre"), n.texto},
                     {QStringLiteral("precio"), p.texto},
                     {QStringLiteral("categoria"), c.texto},
                     {QStringLiteral("disponible"), true}};
    if (seleccion)
        body.insert(QStringLiteral("id"), *seleccion);
    // Taken after the checks and before the wait, with no suspension in between, so it matches the
    // form state the body was built from.
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(seleccion ? PageRequest::Put : PageRequest::Post,
                                      QLatin1String(api::kDbAdminPlatos), body, kNoGuardado);
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiar();
    if (RestaurantData *data = context().data)
        co_await data->cargarPlatosAdmin();
}

QCoro::Task<> PlatosAdminController::eliminar() {
    if (!seleccion)
        co_return;
    // The id is copied into the body here, so a selection changed while waiting does not alter
    // which dish is deleted.
    const QJsonObject cuerpo{{QStringLiteral("id"), *seleccion}};
    const quint64 eleccion = m_elecciones;
    const bool ok = co_await escribir(PageRequest::Delete, QLatin1String(api::kDbAdminPlatos), cuerpo,
                                      QStringLiteral("No se pudo eliminar"));
    if (!ok)
        co_return;
    if (eleccion == m_elecciones)
        limpiar();
    if (RestaurantData *data = context().data)
        co_await data->cargarPlatosAdmin();
}

// --- Inventario y recetas ----------------------------------------------------------------------

QList<QPair<qint64, QString>> ProductosController::productosElegibles() const {
    // Products without a whole id are skipped, because a recipe stores its product as the integer
    // "inventario_id". Without shared data the list is empty.
    QList<QPair<qint64, QString>> out;
    if (!context().data)
        return out;
    for (const QJsonObject &p : context().data->inventario()) {
        const QJsonValue id = p.value(QStringLiteral("id"));
        const auto n = inventario::detail::entero(id);
        if (n)
            out.append({*n, texto(p, QStringLiteral("nombre"))});
    }
    return out;
}

// The role is checked here as well as in the writes, so for a user who cannot edit, a click on a
// row leaves the form untouched.
void ProductosController::seleccionarProducto(const QJsonObject &row) {
    if (!puedeEditar())
        return;
    // Products and recipes have separate counters, so picking a recipe does not stop a finished
    // product write from clearing the product form. Both forms share the formChanged signal.
    ++m_eleccionesProducto;
    seleccion = inventario::detail::entero(row.value(QStringLiteral("id")));
    productoCargado = row;
    nombre = texto(row, QStringLiteral("nombre"));
    cantidad = texto(row, QStringLiteral("cantidad"));
    comentario = texto(row, QStringLiteral("comentario"));
    emit formChanged();
}

void ProductosController::limpiarProducto() {
    ++m_eleccionesProducto;
    seleccion.reset();
    productoCargado = {};
    nombre.clear();
    cantidad.clear();
    comentario.clear();
    emit formChanged();
}

QCoro::Task<> ProductosController::guardarProducto() {
    if (!puedeEditar())
        co_return;
    // A blank field (as typed) means the form is not filled in yet: nothing happens.
    if (nombre.isEmpty() || cantidad.isEmpty() || comentario.isEmpty())
        co_return;
    // "Agregar" always creates: every field is new, whatever row is selected.
    const Campo n = inventario::detail::campoNombre({}, QStringLiteral("nombre"), nombre);
    const Campo q = inventario::detail::campoCantidad({}, QStringLiteral("cantidad"), cantidad);
    // The blank test above looks at the raw text, so a comment made only of spaces gets past it
    // and is sent as "". A name made only of spaces is refused by campoNombre instead.
    const Campo c = inventario::detail::campoTexto({}, QStringLiteral("comentario"), comentario);
    const QString problema = primero({n, q, c});
    if (!problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    // Taken before the first suspension. escribir vouches for the controller only up to its own
    // return; the reload below suspends again, so notify needs this second check.
    QPointer self(this);
    const QJsonObject cuerpo{{QStringLiteral("nombre"), n.texto},
                             {QStringLiteral("cantidad"), q.texto},
                             {QStringLiteral("comentario"), c.texto}};
    const quint64 eleccion = m_eleccionesProducto;
    const bool ok =
        co_await escribir(PageRequest::Post, QLatin1String(api::kInventario), cuerpo, kNoGuardado);
    if (!ok)
        co_return;
    // Clearing comes before the reload, so the form empties as soon as the server accepts and does
    // not wait for the list.
    if (eleccion == m_eleccionesProducto)
        limpiarProducto();
    if (RestaurantData *data = context().data)
        co_await data->cargarProductos();
    if (self)
        notify(QStringLiteral("Producto agregado correctamente"), MessageKind::Success);
}

QCoro::Task<> ProductosController::actualizarProducto() {
    if (!puedeEditar())
        co_return;
    if (!seleccion) {
        notify(QStringLiteral("Selecciona un producto"), MessageKind::Info);
        co_return;
    }
    // Runs before the field checks and also covers untouched values: a product loaded with a blank
    // name cannot be saved until it gets one. The comment may stay empty.
    if (nombre.trimmed().isEmpty() || cantidad.trimmed().isEmpty()) {
        notify(QStringLiteral("Nombre y cantidad son obligatorios"), MessageKind::Info);
        co_return;
    }
    // Unlike guardarProducto, this passes the loaded row, so fields left alone go back as they
    // came and only the edited ones are judged.
    const Campo n = inventario::detail::campoNombre(productoCargado, QStringLiteral("nombre"), nombre);
    const Campo q = inventario::detail::campoCantidad(productoCargado, QStringLiteral("cantidad"), cantidad);
    const Campo c = inventario::detail::campoTexto(productoCargado, QStringLiteral("comentario"), comentario);
    const QString problema = primero({n, q, c});
    if (!problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    QPointer self(this);
    const QJsonObject cuerpo{{QStringLiteral("id"), *seleccion},
                             {QStringLiteral("nombre"), n.texto},
                             {QStringLiteral("cantidad"), q.texto},
                             {QStringLiteral("comentario"), c.texto}};
    const quint64 eleccion = m_eleccionesProducto;
    const bool ok = co_await escribir(PageRequest::Put, QLatin1String(api::kInventario), cuerpo,
                                      QStringLiteral("No se pudo actualizar"));
    if (!ok)
        co_return;
    if (eleccion == m_eleccionesProducto)
        limpiarProducto();
    if (RestaurantData *data = context().data)
        co_await data->cargarProductos();
    // The success message waits for the reload, so it follows the refreshed list; it is also shown
    // when there is no shared data to reload.
    if (self)
        notify(QStringLiteral("Producto actualizado"), MessageKind::Success);
}

QCoro::Task<> ProductosController::eliminarProducto() {
    if (!puedeEditar())
        co_return;
    if (!seleccion) {
        notify(QStringLiteral("Selecciona un producto"), MessageKind::Info);
        co_return;
    }
    QPointer self(this);
    // Only the id is sent, so edits left in the form have no effect on the delete and are not
    // checked.
    const QJsonObject cuerpo{{QStringLiteral("id"), *seleccion}};
    const quint64 eleccion = m_eleccionesProducto;
    const bool ok = co_await escribir(PageRequest::Delete, QLatin1String(api::kInventario), cuerpo,
                                      QStringLiteral("No se pudo eliminar"));
    if (!ok)
        co_return;
    if (eleccion == m_eleccionesProducto)
        limpiarProducto();
    if (RestaurantData *data = context().data)
        co_await data->cargarProductos();
    if (self)
        notify(QStringLiteral("Producto eliminado"), MessageKind::Success);
}

void ProductosController::seleccionarReceta(const QJsonObject &row) {
    if (!puedeEditar())
        return;
    ++m_eleccionesReceta;
    seleccionReceta = inventario::detail::entero(row.value(QStringLiteral("id")));
    recetaCargada = row;
    platoReceta = texto(row, QStringLiteral("plato_nombre"));
    // If the recipe's product id is not a whole number the chooser stays empty, and guardarReceta
    // then asks for a product before saving.
    productoReceta = inventario::detail::entero(row.value(QStringLiteral("inventario_id")));
    cantidadReceta = texto(row, QStringLiteral("cantidad_por_plato"));
    emit formChanged();
}

void ProductosController::limpiarReceta() {
    ++m_eleccionesReceta;
    seleccionReceta.reset();
    recetaCargada = {};
    platoReceta.clear();
    productoReceta.reset();
    cantidadReceta.clear();
    emit formChanged();
}

QCoro::Task<> ProductosController::guardarReceta() {
    if (!puedeEditar())
        co_return;
    // productoReceta is tested for presence, not for its value, so an id of 0 would count as
    // chosen.
    if (platoReceta.trimmed().isEmpty() || !productoReceta || cantidadReceta.trimmed().isEmpty()) {
        notify(QStringLiteral("Completa plato, unidad y cantidad"), MessageKind::Info);
        co_return;
    }
    // As with dishes, the loaded row counts only while a recipe is selected; otherwise an empty
    // copy makes both fields new and fully checked.
    const QJsonObject &fila = seleccionReceta ? recetaCargada : QJsonObject();
    const Campo plato = inventario::detail::campoNombre(fila, QStringLiteral("plato_nombre"), platoReceta);
    const Campo usa =
        inventario::detail::campoCantidad(fila, QStringLiteral("cantidad_por_plato"), cantidadReceta);
    const QString problema = primero({plato, usa});
    if (!problema.isEmpty()) {
        notify(problema, MessageKind::Error);
        co_return;
    }
    QJsonObject body{{QStringLiteral("plato_nombre"), plato.texto},
                     {QStringLiteral("inventario_id"), *productoReceta},
                     {QStringLiteral("cantidad_por_plato"), usa.texto},
                     {QStringLiteral("activo"), true}};
    // The id goes along only for an update, in step with the choice of PUT or POST below; both
    // read the same selection with no suspension between them.
    if (seleccionReceta)
        body.insert(QStringLiteral("id"), *seleccionReceta);
    const quint64 eleccion = m_eleccionesReceta;
    const bool ok = co_await escribir(seleccionReceta ? PageRequest::Put : PageRequest::Post,
                                      QLatin1String(api::kInventarioRecetas), body,
                                      QStringLiteral("No se pudo guardar la receta"));
    if (!ok)
        co_return;
    if (eleccion == m_eleccionesReceta)
        limpiarReceta();
    if (RestaurantData *data = context().data)
        co_await data->cargarRecetasInventario();
}

QCoro::Task<> ProductosController::eliminarReceta() {
    if (!puedeEditar() || !seleccionReceta)
        co_return;
    const QJsonObject cuerpo{{QStringLiteral("id"), *seleccionReceta}};
    const quint64 eleccion = m_eleccionesReceta;
    // No failure text is passed, so escribir returns false without telling the user when the
    // server refuses; the recipe then stays selected in the form.
    const bool ok =
        co_await escribir(PageRequest::Delete, QLatin1String(api::kInventarioRecetas), cuerpo, QString());
    if (!ok)
        co_return;
    if (eleccion == m_eleccionesReceta)
        limpiarReceta();
    if (RestaurantData *data = context().data)
        co_await data->cargarRecetasInventario();
}

// --- The page ----------------------------------------------------------------------------------

InventarioController::InventarioController(PageContext context, QObject *parent)
    : PageController(context, parent), m_ventas(new VentasAdminController(context, this)),
      m_mesas(new MesasAdminController(context, this)), m_platos(new PlatosAdminController(context, this)),
      m_productos(new ProductosController(context, this)) {
    // Chains signal to signal, so a listener connected to the page alone also receives the
    // sub-tabs' messages. The list type is spelled out because the members are QPointers to
    // different classes and need converting to one pointer type.
    for (PageController *c :
         std::initializer_list<PageController *>{m_ventas, m_mesas, m_platos, m_productos})
        connect(c, &PageController::message, this, &PageController::message);
}

// Starts the loads without waiting for them. Dropping a QCoro task does not cancel it; the
// coroutine runs on to its end.
void InventarioController::activated() {
    (void)refrescarDbAdmin();
}

// Disposes the children before the page itself, which makes their pending writes come back as
// false. The null test is needed because a QPointer clears itself when its object is destroyed.
void InventarioController::dispose() {
    for (PageController *c :
         std::initializer_list<PageController *>{m_ventas, m_mesas, m_platos, m_productos})
        if (c)
            c->dispose();
    PageController::dispose();
}

// The role is read on each call, so the titles follow the context of that moment.
QStringList InventarioController::pestanas() const {
    if (!context().isAdmin())
        return {QStringLiteral("Inventario")};
    return {QStringLiteral("Inventario"), QStringLiteral("Platos y precios"), QStringLiteral("Mesas"),
            QStringLiteral("Meseros"), QStringLiteral("Ventas")};
}

QCoro::Task<> InventarioController::refrescarDbAdmin() {
    RestaurantData *data = context().data;
    if (!data)
        co_return;
    // Every load starts at once; each applies its own list when it arrives.
    std::vector<QCoro::Task<>> loads;
    // QCoro tasks start running when called, so these lines launch the requests side by side;
    // awaiting each one here instead would make them run in sequence.
    loads.push_back(data->cargarProductos());
    loads.push_back(data->cargarPlatosAdmin());
    loads.push_back(data->cargarMesasAdmin());
    loads.push_back(data->cargarVentasAdmin());
    // Waiter accounts are requested only for administrators; the other lists load for any role.
    if (context().isAdmin())
        loads.push_back(data->cargarMeseros());
    // Only collects the ends, so the total wait is about that of the slowest load. The loop uses
    // the local vector and no member, so it does not depend on the controller after a suspension.
    for (auto &load : loads)
        co_await load;
}
