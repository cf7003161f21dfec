/*
 * Runs the cash-desk page: it loads the tables and company record, groups the chosen table's
 * orders into bill lines, and sends dish changes, account closing and ticket printing to the
 * server. Server work is written as coroutines that update the members and emit changed() so the
 * view can reread them. The timer, the debounced hub events and later activations all lead to
 * refrescarCaja, which reloads the tables and then the chosen table's lines. An empty result from
 * request() means its answer must not be applied, so each coroutine stops there. After a dish
 * change or a closed account the page reloads from the server instead of working out the new state
 * itself.
 */
#include "app/pages/caja/caja_controller.h"

#include "app/shell/event_hub.h"
#include "app/shell/shell_preferences.h"
#include "common/debouncer.h"
#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "printing/escpos.h"
#include "printing/printer_service_io.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {

const QString kCaja = QStringLiteral("caja");

QByteArray cuerpoMesa(const QString &mesa) {
    return api::orderedJson({{QStringLiteral("mesa"), mesa}});
}

} // namespace

namespace caja::detail {

// Merges the reply's rows into one line per dish, in order of first appearance. Rows of 2 "Sopa"
// at 10.0 for "Ana" and 1 "Sopa" at 5.0 for "Luis" become quantity 3, total 15.0, "Ana, Luis".
// Returns nullopt when the reply is no array or a quantity is not an integer, so callers can tell
// an unreadable bill from an empty one.
std::optional<QList<LineaPedido>> agruparPedidos(const QJsonValue &reply) {
    if (!reply.isArray())
        return std::nullopt;
    QList<LineaPedido> lineas;
    // An element that is no object (servers send the odd null) is no line; the others still bill.
    for (const QJsonObject &o : json::mapList(reply)) {
        const QString plato = json::readString(o.value(QStringLiteral("plato")));
        const QJsonValue c = o.value(QStringLiteral("cantidad"));
        // A missing or null quantity counts as one unit. Otherwise the value is parsed through its
        // text, so 3 and " 3 " both give 3, while one unreadable quantity rejects the whole reply
        // rather than billing part of it.
        int cantidad = 1;
        if (!c.isUndefined() && !c.isNull()) {
            bool ok = false;
            cantidad = json::readString(c).trimmed().toInt(&ok);
            if (!ok)
                return std::nullopt; // 2.5 units of a dish is not an order we can bill
        }
        // Taken as the total for the row: it is added up as it comes and never multiplied by the
        // quantity.
        const double total = json::toDouble(o.value(QStringLiteral("total_precio")));
        const QJsonValue t = o.value(QStringLiteral("titulares"));
        const QString titulares = t.isUndefined() || t.isNull() ? QString() : json::readString(t);

        auto it = std::find_if(lineas.begin(), lineas.end(),
                               [&](const LineaPedido &l) { return l.plato == plato; });
        if (it == lineas.end()) {
            lineas.append({plato, cantidad, total, titulares});
            continue;
        }
        it->cantidad += cantidad;
        it->total += total;
        if (!titulares.isEmpty())
            it->titulares =
                it->titulares.isEmpty() ? titulares : it->titulares + QStringLiteral(", ") + titulares;
    }
    return lineas;
}

} // namespace caja::detail

// The `context` parameter is moved into the base and hides the accessor of the same name, so the
// body asks PageController::context() instead. The company fields hold local defaults until
// cargarEmpresa gets an answer. The timer is only configured here; iniciar starts it.
CajaController::CajaController(PageContext context, const Timings &timings, QObject *parent)
    : PageController(std::move(context), parent), m_timings(timings) {
    showErrorsOnRed();
    const InstallationSettings &settings = InstallationSettings::current();
    m_empresa.nombre = QString::fromLatin1(escpos::kNegocioPredeterminado);
    m_empresa.sitioWeb = settings.defaultWeb;
    m_empresa.telefono = settings.defaultPhone;
    m_etiquetaImpresora = etiquetaPara(printer_service_io::preferredPrinterFor(kCaja));

    m_recarga.setInterval(m_timings.recarga);
    connect(&m_recarga, &QTimer::timeout, this, [this] { QCoro::Task<> t = refrescarCaja(); });
    if (ShellPreferences *preferences = PageController::context().preferences)
        connect(preferences, &ShellPreferences::printStatusChanged, this, &CajaController::changed);
    m_debounce = new Debouncer(
        int(m_timings.debounce.count()), [this] { QCoro::Task<> t = refrescarCaja(); }, this);
}

CajaController::~CajaController() = default;

// The first activation starts the page and later ones only refresh it, so the timer and the hub
// subscription are set up once.
void CajaController::activated() {
    if (!m_iniciado) {
        iniciar();
        return;
    }
    // Kept across tab switches: a return shows what the server holds now, events or not.
    if (!isDisposed())
        QCoro::Task<> t = refrescarCaja();
}

void CajaController::iniciar() {
    if (m_iniciado || isDisposed())
        return;
    // Set before the loads, because a coroutine runs at once up to its first suspension and emits
    // changed() on the way; a listener calling back in then finds the page already started.
    m_iniciado = true;
    {
        // Both requests run side by side. Letting the Task objects go at the end of the scope does
        // not cancel them; the coroutines carry on detached.
        QCoro::Task<> mesas = cargarMesas();
        QCoro::Task<> empresa = cargarEmpresa();
    }
    m_recarga.start();
    if (EventHub *hub = context().events) {
        hub->subscribe({QStringLiteral("orders.updated"), QStringLiteral("sales.updated"),
                        QStringLiteral("tables.updated"), QStringLiteral("menu.updated")},
                       this, [this](const QJsonObject &) { onEvent(); });
    }
}

// Stops the timer, the pending debounce and the hub events, the three sources that could start
// another refresh on their own.
void CajaController::dispose() {
    PageController::dispose();
    m_recarga.stop();
    m_debounce->cancel();
    if (context().events)
        disconnect(context().events, nullptr, this, nullptr);
}

// A burst of events goes through the debouncer, so it does not start one reload per event.
void CajaController::onEvent() {
    if (!isDisposed())
        m_debounce->trigger();
}

QString CajaController::estadoImpresion() const {
    const ShellPreferences *preferences = context().preferences;
    return preferences ? preferences->printStatus() : QString();
}

// Read from the current settings on each call, so a changed payment payload applies to the next
// ticket without reloading the page.
QString CajaController::qrPayload() const {
    return InstallationSettings::current().paymentPayload.trimmed();
}

double CajaController::subtotal() const {
    double sum = 0;
    for (const LineaPedido &l : m_lineas)
        sum += l.total;
    return sum;
}

// Lists the distinct holders across all lines, falling back to the table name and then to a
// prompt. Each line is split at commas because agruparPedidos joins holders with them: "Ana, Luis"
// and "Luis" give "Ana, Luis". A name that itself contains a comma is therefore shown as two.
QString CajaController::subtituloTiquete() const {
    QStringList titulares;
    for (const LineaPedido &l : m_lineas) {
        for (const QString &part : l.titulares.split(QLatin1Char(','))) {
            const QString t = part.trimmed();
            if (!t.isEmpty() && !titulares.contains(t))
                titulares << t;
        }
    }
    if (!titulares.isEmpty())
        return titulares.join(QStringLiteral(", "));
    return hayMesa() ? m_mesa : QStringLiteral("Selecciona una mesa");
}

TicketData CajaController::ticket() const {
    return {m_mesa, m_lineas, subtotal(), servicio(), total(), m_empresa, qrPayload()};
}

QString CajaController::textoEliminar(const QString &plato) const {
    return QStringLiteral("Se eliminara \"") + plato + QStringLiteral("\" de la mesa ") + m_mesa +
           QStringLiteral(".");
}

QString CajaController::etiquetaPara(const std::optional<QString> &target) {
    if (!target || target->trimmed().isEmpty())
        return QStringLiteral("Predeterminada");
    QString label = *target;
    const qsizetype at = label.indexOf(QLatin1String("tcp://"));
    if (at >= 0)
        label.remove(at, 6);
    return label;
}

QCoro::Task<> CajaController::cargarMesas() {
    if (isDisposed())
        co_return;
    // The cached names are shown while the request is out, and stay if it fails or its reply
    // cannot be read.
    const QStringList cache = api::leerCacheMesas();
    if (!cache.isEmpty())
        m_mesas = cache;
    m_cargandoMesas = true;
    emit changed();
    PageRequest load{.url = api::business(QLatin1String(api::kMesas)),
                     .kind = "mesas",
                     .failure = QStringLiteral("Error cargando mesas"),
                     .unreachable = QStringLiteral("Error de conexión al cargar mesas")};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    if (r->ok()) {
        const std::optional<QStringList> nombres = api::leerNombresMesas(r->json);
        if (!nombres) {
            notify(QStringLiteral("Error de conexión al cargar mesas"), MessageKind::Error);
        } else {
            m_mesas = *nombres;
            // The cache stores the server's array as received, not the extracted names, and only
            // after those names could be read.
            api::guardarCacheMesas(r->array());
        }
    }
    m_cargandoMesas = false;
    emit changed();
}

void CajaController::seleccionarMesa(const QString &mesa) {
    if (isDisposed())
        return;
    m_mesa = mesa;
    // Cleared before the load so the previous table's lines never appear, or get billed, under the
    // new name.
    m_lineas.clear();
    emit changed();
    QCoro::Task<> t = cargarPedidos();
}

QCoro::Task<> CajaController::cargarPedidos() {
    if (!hayMesa() || isDisposed())
        co_return;
    m_cargandoPedidos = true;
    emit changed();
    // An answer for a table that is no longer selected, or overtaken by a newer load, is dropped.
    PageRequest load{.method = PageRequest::Post,
                     .url = api::business(QLatin1String(api::kPedidosMesa)),
                     .body = cuerpoMesa(m_mesa),
                     .kind = "pedidos",
                     .failure = QStringLiteral("Error cargando pedidos"),
                     .unreachable = QStringLiteral("Error de conexión al cargar pedidos")};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    // On a failed or unreadable answer the lines already held stay as they are.
    if (r->ok()) {
        const auto lineas = caja::detail::agruparPedidos(r->json);
        if (lineas)
            m_lineas = *lineas;
        else
            notify(QStringLiteral("Error de conexión al cargar pedidos"), MessageKind::Error);
    }
    m_cargandoPedidos = false;
    emit changed();
}

// Reloads the tables first and then the chosen table's lines, which stay visible until the new
// ones arrive.
QCoro::Task<> CajaController::refrescarCaja() {
    // The controller may be destroyed while the tables load. `self` lives in the coroutine frame
    // and is tested before any member is touched again.
    QPointer self(this);
    // Bills carry the company record: one that never came (a start without servers) is asked again.
    if (!m_empresaLeida && !isDisposed())
        QCoro::Task<> empresa = cargarEmpresa();
    QCoro::Task<> mesas = cargarMesas();
    co_await mesas;
    if (!self || isDisposed() || !hayMesa())
        co_return;
    QCoro::Task<> pedidos = cargarPedidos();
    co_await pedidos;
}

QCoro::Task<> CajaController::cargarEmpresa() {
    // Left undecoded because aplicarEmpresaInfo takes the status and the raw body. A failure is
    // only logged, since the page still works with the defaults.
    PageRequest load{
        .url = api::account(QLatin1String(api::kRestauranteInfo)), .kind = "empresa", .decode = false};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    if (r->answered)
        m_empresaLeida = api::aplicarEmpresaInfo(r->status, r->body, &m_empresa) || m_empresaLeida;
    else
        qDebug().noquote() << QStringLiteral("Error cargando empresa: ") + r->error;
    emit changed();
}

// The dish is taken by value so the coroutine owns its copy across the wait. The three texts are
// matched to TextosOperacion by position, so their order matters.
QCoro::Task<> CajaController::disminuirPedido(QString plato) {
    co_await operarPlato(QLatin1String(api::kDisminuirPedido), std::move(plato),
                         {QStringLiteral("Error de conexion al modificar pedido"),
                          QStringLiteral("Pedido actualizado"), QStringLiteral("No se pudo modificar")});
}

QCoro::Task<> CajaController::eliminarPedido(QString plato) {
    co_await operarPlato(QLatin1String(api::kEliminarPedido), std::move(plato),
                         {QStringLiteral("Error de conexion al eliminar pedido"),
                          QStringLiteral("Pedido eliminado"), QStringLiteral("No se pudo eliminar")});
}

// One dish of the table changed on the server, busy while it runs; the texts say which change.
QCoro::Task<> CajaController::operarPlato(QString path, QString plato, TextosOperacion textos) {
    // Busy is kept per dish: a second tap on the same dish is ignored while the first runs, but
    // another dish can be changed meanwhile.
    if (!hayMesa() || plato.isEmpty() || m_ocupados.contains(plato) || isDisposed())
        co_return;
    m_ocupados.insert(plato);
    emit changed();
    PageRequest change{.method = PageRequest::Post,
                       .url = api::business(path),
                       .body = api::disminuirPedidoBody(m_mesa, plato),
                       .failure = textos.fallo,
                       .unreachable = textos.sinConexion};
    const std::optional<PageAnswer> r = co_await request(std::move(change));
    if (!r)
        co_return;
    m_ocupados.remove(plato);
    emit changed();
    if (r->ok()) {
        notify(r->field("message", textos.hecho), MessageKind::Success);
        // The lines are read again from the server, so quantity and total are not adjusted
        // locally.
        QCoro::Task<> t = cargarPedidos();
    }
}

QCoro::Task<> CajaController::cerrarCuenta() {
    if (isDisposed() || m_cerrando)
        co_return;
    if (!hayMesa() || m_lineas.isEmpty()) {
        notify(QStringLiteral("Selecciona una mesa con pedidos"), MessageKind::Error);
        co_return;
    }
    m_cerrando = true;
    emit changed();
    // Copied because m_mesa can change during the wait; the copy tells afterwards whether the
    // closed table is still the chosen one.
    const QString cerrada = m_mesa;
    PageRequest close{.method = PageRequest::Post,
                      .url = api::business(QLatin1String(api::kCerrarCuenta)),
                      .body = cuerpoMesa(cerrada)};
    const std::optional<PageAnswer> r = co_await request(std::move(close));
    if (!r)
        co_return;
    m_cerrando = false;
    // Success needs both a good status and a JSON `ok` that is the boolean true; 1 or "true" does
    // not count. A reply that is no object is reported as a connection error.
    if (!r->json.isObject()) {
        notify(QStringLiteral("Error de conexión al cerrar cuenta"), MessageKind::Error);
    } else if (r->ok() && r->object().value(QStringLiteral("ok")) == QJsonValue(true)) {
        notify(r->field("message", QStringLiteral("Cuenta cerrada")), MessageKind::Success);
        // A table tapped while the close was out stays chosen, with its lines.
        if (m_mesa == cerrada) {
            m_mesa.clear();
            m_lineas.clear();
            // A load still out for this table would put the closed lines back. Its tag must match
            // the `kind` used in cargarPedidos, and since a dropped load never reaches its own
            // reset, the loading flag is cleared here.
            dropLoads("pedidos");
            m_cargandoPedidos = false;
        }
        QCoro::Task<> t = refrescarCaja();
    } else {
        notify(r->field("error", QStringLiteral("No se pudo cerrar la cuenta")), MessageKind::Error);
    }
    emit changed();
}

// Asks the server to produce the ticket. Only the table, the QR data and the company record are
// sent, not the lines held here, and no local state changes.
QCoro::Task<> CajaController::enviarTicketAImpresion() {
    if (isDisposed())
        co_return;
    if (!hayMesa() || m_lineas.isEmpty()) {
        notify(QStringLiteral("Selecciona una mesa con pedidos"), MessageKind::Error);
        co_return;
    }
    const QJsonObject empresa{{QStringLiteral("nombre"), m_empresa.nombre},
                              {QStringLiteral("correo"), m_empresa.correo},
                              {QStringLiteral("sitio_web"), m_empresa.sitioWeb},
                              {QStringLiteral("telefono"), m_empresa.telefono}};
    PageRequest bill{
        .method = PageRequest::Post,
        .url = api::business(QLatin1String(api::kGenerarTicketCaja)),
        .body = api::orderedJson({{QStringLiteral("mesa"), m_mesa},
                                  {QStringLiteral("qr"), QJsonObject{{QStringLiteral("data"), qrPayload()}}},
                                  {QStringLiteral("empresa"), empresa}})};
    const std::optional<PageAnswer> r = co_await request(std::move(bill));
    if (!r)
        co_return;
    if (!r->json.isObject())
        notify(QStringLiteral("Error de conexión al enviar impresión"), MessageKind::Error);
    else if (r->ok() && r->object().value(QStringLiteral("ok")) == QJsonValue(true))
        notify(QStringLiteral("Ticket enviado a impresión"), MessageKind::Success);
    else
        notify(r->field("error", QStringLiteral("No se pudo enviar a impresión")), MessageKind::Error);
}

// Hands the view the ticket as it stands now, built from the loaded lines without asking the
// server.
void CajaController::abrirVistaTicket() {
    if (!puedeVerTiquete() || isDisposed())
        return;
    emit ticketRequested(ticket());
}

// Updates only the label shown; nothing is stored here.
void CajaController::impresoraElegida(const std::optional<QString> &target) {
    m_etiquetaImpresora = etiquetaPara(target);
    emit changed();
}
