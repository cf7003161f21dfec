/*
 * Loads one day's closed accounts, keeps them in a compact shared form and sends corrections of
 * single accounts. A load asks for the date in the input, reads the raw reply through leerVentas
 * and replaces the list only when the whole body could be read as accounts. A correction tries one
 * request, falls back to a second, reports the outcome and reloads the list on success. Code after
 * a co_await may run when a newer load has begun or the controller is gone, so the load checks
 * both before it touches members. The date shown and the list held are kept in step: when a load
 * fails, the date returns to that of the list.
 */
#include "app/pages/ventas/ventas_controller.h"

#include "common/json_readers.h"
#include "common/money.h"
#include "common/thread_pool.h"
#include "net/api.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QUrlQuery>
#include <cmath>
#include <optional>
#include <utility>

namespace ventas::detail {

namespace {

// The text of a field; absent and null give the empty text.
QString texto(const QJsonValue &value) {
    return value.isUndefined() || value.isNull() ? QString() : json::readString(value);
}

} // namespace

double leerNumero(const QJsonValue &value) {
    return json::toDouble(value);
}

QString money(const QJsonValue &value) {
    return money::pesos(leerNumero(value));
}

QByteArray cuerpoEdicion(const VentasController::Edicion &edicion, double subtotal) {
    // The subtotal goes out as a number and the other three fields as trimmed text.
    return api::orderedJson({{QStringLiteral("titular"), edicion.titular.trimmed()},
                             {QStringLiteral("mesa"), edicion.mesa.trimmed()},
                             {QStringLiteral("fecha"), edicion.fecha.trimmed()},
                             {QStringLiteral("subtotal"), subtotal}});
}

// Keeps the cents of an untouched amount. An account of 12500.4 appears in the field as 12500; if
// only the holder is edited, 12500.4 is saved again, not the rounded figure. Any other text goes
// through leerPesos, which can report a failure that the caller has to check.
money::Lectura subtotalEditado(const QJsonObject &venta, const QString &typed) {
    const double propio = leerNumero(venta.value(QStringLiteral("subtotal")));
    if (typed.trimmed() == money::formatAmount(propio)) {
        money::Lectura intacto;
        intacto.valor = propio;
        intacto.texto = json::numberText(propio);
        return intacto;
    }
    return money::leerPesos(typed);
}

QString fechaTexto(QDate date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString titular(const QJsonObject &venta) {
    return json::textOr(venta.value(QStringLiteral("titular")), QStringLiteral("Sin titular"));
}

QString mesaYHora(const QJsonObject &venta) {
    return texto(venta.value(QStringLiteral("mesa"))) + QStringLiteral(" - ") +
           texto(venta.value(QStringLiteral("created_at")));
}

QList<QJsonObject> items(const QJsonObject &venta) {
    return json::mapList(venta.value(QStringLiteral("items")));
}

QString cantidad(const QJsonObject &item) {
    const QJsonValue v = item.value(QStringLiteral("cantidad"));
    return v.isUndefined() || v.isNull() ? QStringLiteral("1") : json::readString(v);
}

} // namespace ventas::detail

CuentasCerradas::CuentasCerradas(QList<QJsonObject> cuentas) {
    // One slot per account before counting, because the loop writes each item count by index. The
    // text offsets stay 0 in this form.
    m_datos->cuentas.resize(cuentas.size());
    for (qsizetype i = 0; i < cuentas.size(); ++i)
        contar(cuentas.at(i), m_datos->cuentas[i]);
    // Moved last, since the loop above still reads `cuentas`.
    m_datos->decodificadas = std::move(cuentas);
}

// Adds to the running subtotal, so it must run exactly once per account, and only while the list
// is being built: copies share this data and would see the total change.
void CuentasCerradas::contar(const QJsonObject &cuenta, Cuenta &c) {
    c.items = int(ventas::detail::items(cuenta).size());
    m_datos->subtotal += ventas::detail::leerNumero(cuenta.value(QStringLiteral("subtotal")));
}

// Decodes each account once to validate and count it, then drops the decoded object and keeps its
// place in the text. One element that is no object discards the whole attempt, including what was
// already counted.
std::optional<CuentasCerradas> CuentasCerradas::deTexto(const QByteArray &body) {
    const std::optional<QList<QByteArrayView>> elements = json::arrayElements(body);
    if (!elements)
        return std::nullopt;
    CuentasCerradas out;
    Datos &d = *out.m_datos;
    d.texto = body;
    d.cuentas.resize(elements->size());
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const QByteArrayView element = elements->at(i);
        const std::optional<QJsonObject> cuenta = json::objectOf(element);
        if (!cuenta)
            return std::nullopt;
        Cuenta &c = d.cuentas[i];
        // An offset and not a pointer, so it holds for the stored text wherever its buffer lies.
        // In [{"a":1},{"b":2}] the accounts start at 1 and 9, each 7 bytes long.
        c.inicio = element.data() - body.constData();
        c.largo = element.size();
        out.contar(*cuenta, c);
    }
    return out;
}

// `index` must lie within 0 and size() - 1. In text form each call parses the account again, so a
// caller needing several fields should keep the returned object.
QJsonObject CuentasCerradas::at(qsizetype index) const {
    const Datos &d = *m_datos;
    // Whether this list is empty tells the two storage forms apart.
    if (!d.decodificadas.isEmpty())
        return d.decodificadas.at(index);
    const Cuenta &c = d.cuentas.at(index);
    // Read whole once already: it decodes.
    return json::objectOf(QByteArrayView(d.texto).sliced(c.inicio, c.largo)).value_or(QJsonObject());
}

// Copies that share data are equal without reading anything. Otherwise the decoded accounts are
// compared in order, so a list kept as text can equal one decoded already, and spacing in the text
// does not matter.
bool CuentasCerradas::operator==(const CuentasCerradas &other) const {
    if (m_datos == other.m_datos)
        return true;
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (at(i) != other.at(i))
            return false;
    return true;
}

using namespace ventas;

namespace {

// What a write's answer says: the object's text (else "Listo"), or the status and the body
// when the body is no JSON object.
QString textoRespuesta(const PageAnswer &answer) {
    if (answer.json.isObject())
        return answer.text(QStringLiteral("Listo"));
    // Trimmed just for the emptiness test. An empty body with status 502 gives "Servidor 502 sin
    // respuesta".
    const QString text = QString::fromUtf8(answer.body).trimmed();
    if (text.isEmpty())
        return QStringLiteral("Servidor %1 sin respuesta").arg(answer.status);
    // The body is appended after arg() has run, so a "%1" inside it is not taken for a
    // placeholder.
    return QStringLiteral("Servidor %1: ").arg(answer.status) + QString::fromUtf8(answer.body);
}

// A day's accounts as read from the reply: the list, or why there is none.
struct Leidas {
    std::optional<CuentasCerradas> ventas; // set when the body is an array of objects
    QString error;                         // the body is not JSON
    bool noEsCuenta = false;               // an element of the array is not an object
};

// Touches nothing but its own copy of the body: it may run on a pool thread.
Leidas leerVentas(const QByteArray &body) {
    Leidas out;
    // The assignment is also the test: it is true when the compact form could be built.
    if ((out.ventas = CuentasCerradas::deTexto(body)))
        return out;
    // The slower whole parse tells apart the reasons for the refusal: broken JSON, JSON that is no
    // array, or an array with a foreign element.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        out.error = error.errorString();
        return out;
    }
    // Valid JSON that is no array leaves all three fields at their defaults, and cargarVentas then
    // keeps the list it has.
    if (!doc.isArray())
        return out;
    const QJsonArray array = doc.array();
    QList<QJsonObject> list;
    list.reserve(array.size());
    for (const QJsonValue v : array) {
        // One foreign element rejects the whole reply: skipping it would show a count and a
        // subtotal for part of the day.
        if (!v.isObject()) {
            out.noEsCuenta = true;
            return out;
        }
        list.append(v.toObject());
    }
    out.ventas = CuentasCerradas(std::move(list));
    return out;
}

} // namespace

void VentasController::activated() {
    if (isDisposed())
        return;
    // Before the load, which takes its date from the input.
    setFecha(detail::fechaTexto(context().today()));
    (void)cargarVentas();
}

// Changes the input only; loading is up to the caller. The early return keeps a field bound to the
// signal from setting the same text back and forth.
void VentasController::setFecha(const QString &fecha) {
    if (fecha == m_fecha)
        return;
    m_fecha = fecha;
    emit fechaChanged(m_fecha);
}

double VentasController::subtotalDia() const {
    return m_ventas.subtotal();
}

QDate VentasController::fechaInicialSelector() const {
    // M and d take one or two digits, so a typed 2024-3-5 is read like 2024-03-05.
    const QDate parsed = QDate::fromString(m_fecha.trimmed(), QStringLiteral("yyyy-M-d"));
    if (!parsed.isValid())
        return fechaMaxima();
    // A typed 2022-12-31 opens the picker at 2023-01-01, and a future date opens it at today.
    return std::clamp(parsed, fechaMinima(), fechaMaxima());
}

void VentasController::setCargando(bool on) {
    if (m_cargando == on)
        return;
    m_cargando = on;
    emit cargandoChanged(on);
}

QCoro::Task<> VentasController::cargarVentas() {
    if (isDisposed())
        co_return;
    setCargando(true);
    QUrlQuery query;
    // Copied before the wait. The user may edit the input meanwhile, and m_fechaLista must record
    // the day that was asked for.
    const QString fecha = m_fecha.trimmed();
    if (!fecha.isEmpty())
        query.addQueryItem(QStringLiteral("fecha"), fecha);
    // With `decode` off the answer is used as raw bytes, which leerVentas needs to keep the
    // accounts as text.
    PageRequest load{
        .url = api::business(QLatin1String(api::kVentasCuentas), query), .kind = "ventas", .decode = false};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    const quint64 generation = r->generation;
    // Stays false on the paths that keep the old list. The date is then put back, unless no list
    // was ever loaded and there is no day to return to.
    bool cargada = false;
    if (!r->answered) {
        // Nothing for the user: the previous list stays and a refresh tries again.
        qWarning() << "ventas: no se pudo cargar:" << r->error;
    } else if (r->ok()) {
        QPointer self(this);
        const QByteArray &body = r->body;
        // The lambda owns a copy of the byte array, which shares its buffer, so the reading does
        // not depend on this coroutine's variables.
        auto leer = [body] { return leerVentas(body); };
        Leidas leidas = co_await background::run(std::move(leer), body.size() >= background::kDecodeBytes);
        // The second wait leaves room for another load or for the controller's destruction. An
        // overtaken load returns without clearing the busy mark, which now belongs to the newer
        // one.
        if (!self || !isCurrentLoad("ventas", generation))
            co_return;
        if (!leidas.error.isEmpty()) {
            qWarning() << "ventas: respuesta ilegible:" << leidas.error;
        } else if (leidas.ventas) {
            // A CuentasCerradas that was moved from has no data block, and even size() must not be
            // called on it. The exchange puts the new list in place as it takes the old one out.
            background::release(std::exchange(m_ventas, std::move(*leidas.ventas)));
            // Set before the signal, so that its listeners find list and date already matching.
            m_fechaLista = fecha;
            cargada = true;
            emit ventasChanged();
        } else if (leidas.noEsCuenta) {
            qWarning() << "ventas: un elemento de la lista no es una cuenta";
        }
    }
    // The list that stays is another day's (a date picked, or the next morning, with no answer):
    // the date field goes back to that day, so that its figures are never read as the new one's.
    if (!cargada && m_fechaLista && *m_fechaLista != m_fecha)
        setFecha(*m_fechaLista);
    // Comes last: whoever reacts to the end of loading reads the final list and date.
    setCargando(false);
}

QCoro::Task<> VentasController::seleccionarFecha(QDate fecha) {
    // An invalid date leaves the input and the list as they are.
    if (isDisposed() || !fecha.isValid())
        co_return;
    setFecha(detail::fechaTexto(fecha));
    co_await cargarVentas();
}

// A correction of a closed account: the REST method first, then `respaldo` (a POST) when the
// server answered anything but 200; the answer's text, and a reload when it was applied.
QCoro::Task<> VentasController::corregir(PageRequest primero, PageRequest respaldo, QString sinConexion) {
    std::optional<PageAnswer> r = co_await request(primero);
    if (!r)
        co_return;
    // Only an answered refusal leads to the fallback. If PUT gets 405 and the POST gets 200, the
    // user sees one success message. Without any answer no second write is sent, and the error is
    // reported.
    if (r->answered && !r->ok()) {
        r = co_await request(respaldo);
        if (!r)
            co_return;
    }
    // `r` now holds the answer of the last request made, so this covers a lost connection in
    // either attempt.
    if (!r->answered) {
        notify(sinConexion + r->error, MessageKind::Error);
        co_return;
    }
    notify(textoRespuesta(*r), r->ok() ? MessageKind::Success : MessageKind::Error);
    // Reloading shows the account as the server stored it, and the subtotal of the day with it.
    if (r->ok())
        co_await cargarVentas();
}

// Both parameters are taken by value: they live in the coroutine's frame, so they stay valid
// across the waits even if the dialog that supplied them has closed.
QCoro::Task<> VentasController::editarVenta(QJsonObject venta, Edicion edicion) {
    if (isDisposed())
        co_return;
    // A subtotal that reads as no number would be stored as 0 and erase what the account was paid.
    const money::Lectura subtotal = detail::subtotalEditado(venta, edicion.subtotal);
    if (!subtotal.ok()) {
        notify(subtotal.fallo == money::Lectura::Ambiguo ? money::textoAmbiguo()
                                                         : QStringLiteral("El subtotal debe ser un numero"),
               MessageKind::Error);
        co_return;
    }
    const QString id = json::readString(venta.value(QStringLiteral("id")));
    // Built once from the amount as read, not as typed, and used for both attempts, so the
    // fallback repeats the same correction.
    const QByteArray body = detail::cuerpoEdicion(edicion, subtotal.valor);
    PageRequest put{.method = PageRequest::Put, .url = api::business(api::ventaCuenta(id)), .body = body};
    PageRequest post{
        .method = PageRequest::Post, .url = api::business(api::ventaCuentaUpdate(id)), .body = body};
    QString sinConexion = QStringLiteral("No se pudo actualizar: ");
    co_await corregir(std::move(put), std::move(post), std::move(sinConexion));
}

QCoro::Task<> VentasController::eliminarVenta(QJsonObject venta) {
    if (isDisposed())
        co_return;
    // Kept as JSON beside its text form: a numeric id of 42 becomes text in the path but stays the
    // number 42 in the body of the POST.
    const QJsonValue idValue = venta.value(QStringLiteral("id"));
    const QString id = json::readString(idValue);
    PageRequest del{.method = PageRequest::Delete, .url = api::business(api::ventaCuenta(id))};
    PageRequest post{.method = PageRequest::Post,
                     .url = api::business(api::ventaCuentaDelete(id)),
                     .body = api::orderedJson({{QStringLiteral("id"), idValue}})};
    QString sinConexion = QStringLiteral("No se pudo eliminar: ");
    co_await corregir(std::move(del), std::move(post), std::move(sinConexion));
}
