#include "app/pages/historial/historial_controller.h"

#include "app/shell/event_hub.h"
#include "common/debouncer.h"
#include "common/json_readers.h"
#include "net/secure_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <chrono>

namespace historial::detail {

QString generarRequestId(int usuarioId, qint64 micros, quint32 n) {
    return QStringLiteral("%1-%2-%3").arg(usuarioId).arg(micros).arg(n);
}

QString generarRequestId(int usuarioId) {
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // generate() is uniform over the whole 32-bit range, 0 and 2^32−1 included.
    return generarRequestId(usuarioId, micros, QRandomGenerator::system()->generate());
}

std::optional<QStringList> textos(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

std::optional<QList<PedidoTitularLinea>> leerPedidos(const QJsonValue &reply) {
    if (!reply.isArray())
        return std::nullopt;
    QList<PedidoTitularLinea> out;
    for (const QJsonValue &v : reply.toArray()) {
        const QJsonObject o = v.toObject();
        PedidoTitularLinea linea;
        const QJsonValue plato = o.value(QStringLiteral("plato"));
        linea.plato = plato.isUndefined() || plato.isNull() ? QString() : json::readString(plato);
        const QJsonValue cantidad = o.value(QStringLiteral("cantidad"));
        linea.cantidad = cantidad.isUndefined() || cantidad.isNull() ? QStringLiteral("1") : json::readString(cantidad);
        linea.totalPrecio = json::toDouble(o.value(QStringLiteral("total_precio")));
        out << linea;
    }
    return out;
}

} // namespace historial::detail

using namespace historial;

namespace {

// The reply's body decoded; nothing when it is not JSON.
std::optional<QJsonValue> decodificar(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isArray())
        return QJsonValue(doc.array());
    return QJsonValue(doc.object());
}

QByteArray cuerpoTitular(const QString &titular) {
    return api::orderedJson({{QStringLiteral("titular"), titular}});
}

QByteArray cuerpoTitularMesa(const QString &titular, const QString &mesa) {
    return api::orderedJson({{QStringLiteral("titular"), titular}, {QStringLiteral("mesa"), mesa}});
}

} // namespace

PedidosTitularController::PedidosTitularController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent),
      m_resguardo(QLatin1String(kPedidoPendiente), this->context().usuarioId),
      m_realtime(new Debouncer(kRealtimeDebounceMs, [this] { (void)recargarTrasEvento(); }, this)) {
    showErrorsOnRed();
    if (this->context().events) {
        this->context().events->subscribe({QStringLiteral("orders.updated"), QStringLiteral("tables.updated"),
                                           QStringLiteral("menu.updated"), QStringLiteral("sales.updated")},
                                          this, [this](const QJsonObject &) {
                                              if (!isDisposed())
                                                  m_realtime->trigger();
                                          });
    }
}

PedidosTitularController::~PedidosTitularController() = default;

void PedidosTitularController::activated() {
    if (isDisposed() || m_iniciado)
        return;
    m_iniciado = true;
    (void)iniciar();
    (void)cargarPlatos();
}

QCoro::Task<> PedidosTitularController::iniciar() {
    QPointer self(this);
    co_await cargarTitulares();
    if (!self || isDisposed())
        co_return;
    co_await restaurarPedidoSinConfirmar();
}

QCoro::Task<> PedidosTitularController::restaurarPedidoSinConfirmar() {
    const std::optional<api::PedidoSinConfirmar> pedido = m_resguardo.leer();
    if (!pedido)
        co_return;
    m_titular = pedido->titular;
    limpiarDesdeTitular();
    QPointer self(this);
    co_await buscarMesas();
    // A holder picked meanwhile wins; the kept order stays for a discard or the next opening.
    if (!self || isDisposed() || m_titular != pedido->titular)
        co_return;
    // Selecting the table empties the cart, and starts loading its orders: the kept cart goes in after.
    if (m_mesas.contains(pedido->mesa))
        (void)seleccionarMesa(pedido->mesa);
    m_pedido.restaurar(*pedido);
    m_comentario = pedido->comentario;
    emit carritoChanged();
    emit comentarioChanged();
    notify(api::ResguardoPedido::avisoRestaurado(*pedido), MessageKind::Info, api::ResguardoPedido::kAvisoMs);
}

void PedidosTitularController::dispose() {
    m_realtime->cancel();
    PageController::dispose();
}

QList<api::Plato> PedidosTitularController::platosMostrados() const {
    const QString needle = m_busqueda.toLower();
    QList<api::Plato> out;
    for (const api::Plato &plato : m_platos)
        if (plato.nombre.toLower().contains(needle))
            out << plato;
    return out;
}

void PedidosTitularController::setBusqueda(const QString &text) {
    if (text == m_busqueda)
        return;
    m_busqueda = text;
    emit platosChanged();
}

double PedidosTitularController::totalPedidosActuales() const {
    double total = 0;
    for (const PedidoTitularLinea &linea : m_pedidos)
        total += linea.totalPrecio;
    return total;
}

void PedidosTitularController::limpiarCarrito() {
    m_pedido.vaciar();
    emit carritoChanged();
}

void PedidosTitularController::limpiarDesdeTitular() {
    m_mesas.clear();
    m_mesa.reset();
    m_pedidos.clear();
    limpiarCarrito();
    emit titularesChanged();
    emit pedidosChanged();
}

void PedidosTitularController::seleccionarTitular(const QString &titular) {
    if (isDisposed())
        return;
    m_titular = titular;
    limpiarDesdeTitular();
}

QCoro::Task<> PedidosTitularController::seleccionarMesa(QString mesa) {
    if (isDisposed())
        co_return;
    m_mesa = mesa;
    m_pedidos.clear();
    limpiarCarrito();
    emit titularesChanged();
    emit pedidosChanged();
    co_await cargarPedidos();
}

QCoro::Task<> PedidosTitularController::cargarTitulares() {
    if (isDisposed())
        co_return;
    m_cargandoTitulares = true;
    emit estadoChanged();
    QPointer self(this);
    const secure_http::Result r =
        co_await secure_http::get(api::join(context().businessBase, QLatin1String(api::kTitulares)));
    if (!self || isDisposed())
        co_return;
    if (r.ok && r.status() != 200) {
        notify(QStringLiteral("No se pudieron cargar los titulares"), MessageKind::Error);
    } else {
        const std::optional<QJsonValue> body = r.ok ? decodificar(r.body()) : std::nullopt;
        const std::optional<QStringList> titulares =
            body && body->isObject() ? detail::textos(body->toObject().value(QStringLiteral("titulares"))) : std::nullopt;
        if (!titulares) {
            notify(QStringLiteral("Error de conexión al cargar titulares"), MessageKind::Error);
        } else {
            m_titulares = *titulares;
            m_titular.reset();
            limpiarDesdeTitular();
        }
    }
    m_cargandoTitulares = false;
    emit estadoChanged();
}

QCoro::Task<> PedidosTitularController::cargarPlatos() {
    if (isDisposed())
        co_return;
    QPointer self(this);
    const secure_http::Result r =
        co_await secure_http::get(api::join(context().businessBase, QLatin1String(api::kPlatos)));
    if (!self || isDisposed())
        co_return;
    if (r.ok && r.status() != 200) {
        notify(QStringLiteral("Error cargando platos"), MessageKind::Error);
        co_return;
    }
    const std::optional<QJsonValue> body = r.ok ? decodificar(r.body()) : std::nullopt;
    if (!body || !body->isArray()) {
        notify(QStringLiteral("Error de conexión al cargar platos"), MessageKind::Error);
        co_return;
    }
    m_platos = api::leerPlatos(*body);
    emit platosChanged();
}

QCoro::Task<> PedidosTitularController::buscarMesas() {
    if (isDisposed())
        co_return;
    if (!m_titular) {
        notify(QStringLiteral("Selecciona un titular primero"), MessageKind::Error);
        co_return;
    }
    m_buscandoMesas = true;
    emit estadoChanged();
    const QByteArray cuerpo = cuerpoTitular(*m_titular);
    QPointer self(this);
    const secure_http::Result r = co_await secure_http::post(
        api::join(context().businessBase, QLatin1String(api::kBuscarMesasPorTitular)), cuerpo, api::jsonHeaders());
    if (!self || isDisposed())
        co_return;
    if (r.ok && r.status() != 200) {
        notify(QStringLiteral("Error buscando mesas"), MessageKind::Error);
    } else {
        const std::optional<QJsonValue> body = r.ok ? decodificar(r.body()) : std::nullopt;
        const std::optional<QStringList> mesas =
            body && body->isObject() ? detail::textos(body->toObject().value(QStringLiteral("mesas"))) : std::nullopt;
        if (!mesas) {
            notify(QStringLiteral("Error de conexión al buscar mesas"), MessageKind::Error);
        } else {
            m_mesas = *mesas;
            m_mesa.reset();
            m_pedidos.clear();
            limpiarCarrito();
            emit titularesChanged();
            emit pedidosChanged();
        }
    }
    m_buscandoMesas = false;
    emit estadoChanged();
}

QCoro::Task<> PedidosTitularController::cargarPedidos() {
    if (isDisposed() || !m_titular || !m_mesa)
        co_return;
    m_cargandoPedidos = true;
    emit pedidosChanged();
    const QByteArray cuerpo = cuerpoTitularMesa(*m_titular, *m_mesa);
    QPointer self(this);
    const secure_http::Result r = co_await secure_http::post(
        api::join(context().businessBase, QLatin1String(api::kPedidosTitular)), cuerpo, api::jsonHeaders());
    if (!self || isDisposed())
        co_return;
    if (r.ok && r.status() != 200) {
        notify(QStringLiteral("Error cargando pedidos"), MessageKind::Error);
    } else {
        const std::optional<QJsonValue> body = r.ok ? decodificar(r.body()) : std::nullopt;
        const std::optional<QList<PedidoTitularLinea>> pedidos = body ? detail::leerPedidos(*body) : std::nullopt;
        if (!pedidos)
            notify(QStringLiteral("Error de conexión al cargar pedidos"), MessageKind::Error);
        else
            m_pedidos = *pedidos;
    }
    m_cargandoPedidos = false;
    emit pedidosChanged();
}

QCoro::Task<> PedidosTitularController::disminuirPedido(QString nombre) {
    if (isDisposed() || !m_mesa)
        co_return;
    m_disminuyendo.insert(nombre);
    emit pedidosChanged();
    QPointer self(this);
    const secure_http::Result r =
        co_await secure_http::post(api::join(context().businessBase, QLatin1String(api::kDisminuirPedido)),
                                   api::disminuirPedidoBody(*m_mesa, nombre), api::jsonHeaders());
    if (!self || isDisposed())
        co_return;
    if (!r.ok)
        notify(QStringLiteral("Error de conexión al disminuir cantidad"), MessageKind::Error);
    else if (r.status() != 200)
        notify(QStringLiteral("Error al disminuir cantidad"), MessageKind::Error);
    else
        co_await cargarPedidos();
    if (!self || isDisposed())
        co_return;
    m_disminuyendo.remove(nombre);
    emit pedidosChanged();
}

void PedidosTitularController::agregarAlCarrito(const QString &nombre, double precio) {
    if (isDisposed())
        return;
    m_pedido.agregar(nombre, precio);
    emit carritoChanged();
}

void PedidosTitularController::quitarDelCarrito(const QString &nombre) {
    if (isDisposed())
        return;
    m_pedido.quitar(nombre);
    emit carritoChanged();
}

QCoro::Task<> PedidosTitularController::enviarPedido() {
    if (isDisposed() || m_enviando)
        co_return;
    if (!m_titular || !m_mesa) {
        notify(QStringLiteral("Selecciona titular y mesa"), MessageKind::Error);
        co_return;
    }
    if (m_pedido.carrito().isEmpty()) {
        notify(QStringLiteral("Agrega al menos un plato"), MessageKind::Error);
        co_return;
    }
    m_enviando = true;
    emit estadoChanged();
    const int usuarioId = context().usuarioId;
    const QString requestId =
        m_pedido.requestIdParaEnviar([usuarioId] { return detail::generarRequestId(usuarioId); });
    // Kept before it leaves: if the station stops now, the next opening offers it again under the
    // same id, and the server's de-duplication keeps it to one order.
    m_resguardo.guardar({requestId, *m_titular, *m_mesa, *m_mesa, m_comentario, m_pedido.carrito()});
    const QByteArray body =
        api::cuerpoPedido(requestId, *m_titular, *m_mesa, m_comentario, m_pedido.carrito());
    QPointer self(this);
    const secure_http::Result r = co_await secure_http::post(
        api::join(context().businessBase, QLatin1String(api::kRealizarPedido)), body, api::jsonHeaders());
    if (!self || isDisposed())
        co_return;
    const std::optional<QJsonValue> reply = r.ok ? decodificar(r.body()) : std::nullopt;
    if (!reply) {
        // Cart and request id stay: a resend is recognised by the server.
        notify(QStringLiteral("Error de conexión al enviar pedido"), MessageKind::Error);
    } else if (r.status() == 200) {
        notify(json::textOr(reply->toObject().value(QStringLiteral("message")),
                            QStringLiteral("Pedido enviado correctamente")),
               MessageKind::Success);
        m_resguardo.quitar();
        m_comentario.clear();
        emit comentarioChanged();
        limpiarCarrito();
        co_await cargarPedidos();
        if (!self || isDisposed())
            co_return;
    } else {
        notify(json::textOr(reply->toObject().value(QStringLiteral("error")), QStringLiteral("No se pudo enviar el pedido")),
               MessageKind::Error);
    }
    m_enviando = false;
    emit estadoChanged();
}

void PedidosTitularController::descartarPedidoSinConfirmar() {
    if (isDisposed() || !m_resguardo.existe())
        return;
    m_resguardo.quitar();
    m_comentario.clear();
    emit comentarioChanged();
    limpiarCarrito();
}

QCoro::Task<> PedidosTitularController::recargarTrasEvento() {
    if (isDisposed())
        co_return;
    const std::optional<QString> titular = m_titular;
    const std::optional<QString> mesa = m_mesa;
    QPointer self(this);
    co_await cargarTitulares();
    if (!self || isDisposed())
        co_return;
    co_await cargarPlatos();
    if (!self || isDisposed())
        co_return;
    if (titular && m_titulares.contains(*titular)) {
        m_titular = titular;
        emit titularesChanged();
        co_await buscarMesas();
        if (!self || isDisposed())
            co_return;
    }
    if (mesa && m_mesas.contains(*mesa)) {
        m_mesa = mesa;
        emit titularesChanged();
    }
    if (m_titular && m_mesa)
        co_await cargarPedidos();
}
