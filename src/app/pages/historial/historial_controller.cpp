#include "app/pages/historial/historial_controller.h"

#include "app/shell/event_hub.h"
#include "common/debouncer.h"
#include "common/json_readers.h"

#include <QJsonArray>
#include <QPointer>

namespace historial::detail {

std::optional<QStringList> textos(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue v : value.toArray()) {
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
    for (const QJsonObject &o : json::mapList(reply)) { // an element that is no object is no line
        PedidoTitularLinea linea;
        const QJsonValue plato = o.value(QStringLiteral("plato"));
        linea.plato = plato.isUndefined() || plato.isNull() ? QString() : json::readString(plato);
        const QJsonValue cantidad = o.value(QStringLiteral("cantidad"));
        linea.cantidad =
            cantidad.isUndefined() || cantidad.isNull() ? QStringLiteral("1") : json::readString(cantidad);
        linea.totalPrecio = json::toDouble(o.value(QStringLiteral("total_precio")));
        out << linea;
    }
    return out;
}

} // namespace historial::detail

using namespace historial;

namespace {

QByteArray cuerpoTitular(const QString &titular) {
    return api::orderedJson({{QStringLiteral("titular"), titular}});
}

QByteArray cuerpoTitularMesa(const QString &titular, const QString &mesa) {
    return api::orderedJson({{QStringLiteral("titular"), titular}, {QStringLiteral("mesa"), mesa}});
}

} // namespace

HistorialController::HistorialController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent),
      m_porEnviar(api::porEnviarPara(this->context().porEnviar, this->context().usuarioId,
                                     this->context().businessBase, this)),
      m_realtime(new Debouncer(
          kRealtimeDebounceMs, [this] { pedirRecarga(Recarga::Evento); }, this)) {
    showErrorsOnRed();
    connect(m_porEnviar, &api::PedidosPorEnviar::changed, this, &HistorialController::porEnviarChanged);
    // The shell shows the messages of its own outbox; one of our own speaks through this page.
    if (m_porEnviar->parent() == this)
        connect(m_porEnviar, &api::PedidosPorEnviar::message, this,
                [this](const QString &text, MessageKind kind, int ms) { notify(text, kind, ms); });
    if (this->context().events) {
        this->context().events->subscribe({QStringLiteral("orders.updated"), QStringLiteral("tables.updated"),
                                           QStringLiteral("menu.updated"), QStringLiteral("sales.updated")},
                                          this, [this](const QJsonObject &) {
                                              if (!isDisposed())
                                                  m_realtime->trigger();
                                          });
    }
}

HistorialController::~HistorialController() {
    // A send still waiting for its answer is the outbox's from now on.
    if (m_enviando && m_pedido.requestId() && m_porEnviar && m_porEnviar->parent() != this)
        m_porEnviar->encolar(*m_pedido.requestId(), {});
}

void HistorialController::activated() {
    if (isDisposed())
        return;
    if (!m_visto) {
        m_visto = true;
        (void)cargarTitulares();
        (void)cargarPlatos();
        return;
    }
    pedirRecarga(Recarga::Visita);
}

void HistorialController::dispose() {
    m_realtime->cancel();
    PageController::dispose();
}

QList<api::Plato> HistorialController::platosMostrados() const {
    const QString needle = m_busqueda.toLower();
    QList<api::Plato> out;
    for (const api::Plato &plato : m_platos)
        if (plato.nombre.toLower().contains(needle))
            out << plato;
    return out;
}

void HistorialController::setBusqueda(const QString &text) {
    if (text == m_busqueda)
        return;
    m_busqueda = text;
    emit platosChanged();
}

void HistorialController::setComentario(const QString &text) {
    if (!m_enviando)
        m_comentario = text;
}

double HistorialController::totalPedidosActuales() const {
    double total = 0;
    for (const PedidoTitularLinea &linea : m_pedidos)
        total += linea.totalPrecio;
    return total;
}

void HistorialController::limpiarCarrito() {
    m_pedido.vaciar();
    emit carritoChanged();
}

void HistorialController::limpiarDesdeMesa() {
    m_mesa.reset();
    m_pedidos.clear();
    // Orders still coming are for the table just left.
    dropLoads("pedidos");
    m_cargandoPedidos = false;
    limpiarCarrito();
}

void HistorialController::limpiarDesdeTitular() {
    m_mesas.clear();
    // Tables still coming are the previous holder's.
    dropLoads("mesas");
    const bool buscaba = std::exchange(m_buscandoMesas, false);
    limpiarDesdeMesa();
    emit titularesChanged();
    emit pedidosChanged();
    if (buscaba)
        emit estadoChanged();
}

void HistorialController::cancelarRecarga() {
    dropLoads("recarga");
    m_recargando = false;
}

void HistorialController::seleccionarTitular(const QString &titular) {
    if (isDisposed() || m_enviando)
        return;
    cancelarRecarga();
    m_titular = titular;
    limpiarDesdeTitular();
}

QCoro::Task<> HistorialController::seleccionarMesa(QString mesa) {
    if (isDisposed() || m_enviando)
        co_return;
    cancelarRecarga();
    limpiarDesdeMesa();
    m_mesa = mesa;
    emit titularesChanged();
    emit pedidosChanged();
    co_await cargarPedidos();
}

PageRequest HistorialController::carga(const char *kind, const char *path, const QByteArray &cuerpo) const {
    PageRequest r;
    r.method = cuerpo.isEmpty() ? PageRequest::Get : PageRequest::Post;
    r.url = api::join(context().businessBase, QLatin1String(path));
    r.body = cuerpo;
    r.kind = kind;
    return r;
}

QCoro::Task<> HistorialController::cargarTitulares() {
    return cargarTitularesLista(false);
}

QCoro::Task<> HistorialController::cargarTitularesLista(bool conservar) {
    if (isDisposed())
        co_return;
    m_cargandoTitulares = true;
    emit estadoChanged();
    QCoro::Task<std::optional<PageAnswer>> pidiendo = request(carga("titulares", api::kTitulares));
    const std::optional<PageAnswer> a = co_await pidiendo;
    // Nothing: gone, or a newer load of the holders owns the flag and the list now.
    if (!a)
        co_return;
    if (a->answered && a->status != 200) {
        notify(QStringLiteral("No se pudieron cargar los titulares"), MessageKind::Error);
        m_errorTitulares = true;
    } else {
        const std::optional<QStringList> titulares =
            a->json.isObject() ? detail::textos(a->object().value(QStringLiteral("titulares")))
                               : std::nullopt;
        if (!titulares) {
            notify(QStringLiteral("Error de conexión al cargar titulares"), MessageKind::Error);
            m_errorTitulares = true;
        } else {
            m_errorTitulares = false;
            m_titulares = *titulares;
            if (conservar && m_titular && m_titulares.contains(*m_titular)) {
                emit titularesChanged();
            } else {
                m_titular.reset();
                limpiarDesdeTitular();
            }
        }
    }
    m_cargandoTitulares = false;
    emit estadoChanged();
}

QCoro::Task<> HistorialController::cargarPlatos() {
    if (isDisposed())
        co_return;
    QPointer self(this);
    PageRequest pedido = carga("platos", api::kPlatos);
    pedido.decode = false; // a long menu is decoded off the interface thread
    QCoro::Task<std::optional<PageAnswer>> pidiendo = request(std::move(pedido));
    const std::optional<PageAnswer> a = co_await pidiendo;
    if (!a)
        co_return;
    if (a->answered && a->status != 200) {
        notify(QStringLiteral("Error cargando platos"), MessageKind::Error);
        co_return;
    }
    if (!a->answered) {
        notify(QStringLiteral("Error de conexión al cargar platos"), MessageKind::Error);
        co_return;
    }
    QCoro::Task<api::MenuLeido> leyendo = api::leerMenu(a->body);
    const api::MenuLeido leido = co_await leyendo;
    if (!self || !isCurrentLoad("platos", a->generation))
        co_return;
    if (!leido.error.isEmpty()) {
        notify(QStringLiteral("Error de conexión al cargar platos"), MessageKind::Error);
        co_return;
    }
    m_platos = leido.platos;
    emit platosChanged();
}

QCoro::Task<> HistorialController::buscarMesas() {
    return buscarMesasLista(false);
}

QCoro::Task<> HistorialController::buscarMesasLista(bool conservar) {
    if (isDisposed())
        co_return;
    if (!m_titular) {
        notify(QStringLiteral("Selecciona un titular primero"), MessageKind::Error);
        co_return;
    }
    m_buscandoMesas = true;
    emit estadoChanged();
    QCoro::Task<std::optional<PageAnswer>> pidiendo =
        request(carga("mesas", api::kBuscarMesasPorTitular, cuerpoTitular(*m_titular)));
    const std::optional<PageAnswer> a = co_await pidiendo;
    // Nothing: another holder was chosen, or a newer search runs; these tables are not for the
    // holder shown.
    if (!a)
        co_return;
    if (a->answered && a->status != 200) {
        notify(QStringLiteral("Error buscando mesas"), MessageKind::Error);
    } else {
        const std::optional<QStringList> mesas =
            a->json.isObject() ? detail::textos(a->object().value(QStringLiteral("mesas"))) : std::nullopt;
        if (!mesas) {
            notify(QStringLiteral("Error de conexión al buscar mesas"), MessageKind::Error);
        } else {
            m_mesas = *mesas;
            if (!(conservar && m_mesa && m_mesas.contains(*m_mesa)))
                limpiarDesdeMesa();
            emit titularesChanged();
            emit pedidosChanged();
        }
    }
    m_buscandoMesas = false;
    emit estadoChanged();
}

QCoro::Task<> HistorialController::cargarPedidos() {
    if (isDisposed() || !m_titular || !m_mesa)
        co_return;
    m_cargandoPedidos = true;
    emit pedidosChanged();
    QCoro::Task<std::optional<PageAnswer>> pidiendo =
        request(carga("pedidos", api::kPedidosTitular, cuerpoTitularMesa(*m_titular, *m_mesa)));
    const std::optional<PageAnswer> a = co_await pidiendo;
    // Nothing: another table (or holder) was chosen meanwhile; these lines are not the ones shown.
    if (!a)
        co_return;
    if (a->answered && a->status != 200) {
        notify(QStringLiteral("Error cargando pedidos"), MessageKind::Error);
    } else {
        const std::optional<QList<PedidoTitularLinea>> pedidos =
            a->json.isUndefined() ? std::nullopt : detail::leerPedidos(a->json);
        if (!pedidos)
            notify(QStringLiteral("Error de conexión al cargar pedidos"), MessageKind::Error);
        else
            m_pedidos = *pedidos;
    }
    m_cargandoPedidos = false;
    emit pedidosChanged();
}

QCoro::Task<> HistorialController::disminuirPedido(QString nombre) {
    if (isDisposed() || !m_mesa)
        co_return;
    m_disminuyendo.insert(nombre);
    emit pedidosChanged();
    QPointer self(this);
    PageRequest post{.method = PageRequest::Post,
                     .url = api::join(context().businessBase, QLatin1String(api::kDisminuirPedido)),
                     .body = api::disminuirPedidoBody(*m_mesa, nombre)};
    const std::optional<PageAnswer> a = co_await request(std::move(post));
    if (!a)
        co_return;
    if (!a->answered)
        notify(QStringLiteral("Error de conexión al disminuir cantidad"), MessageKind::Error);
    else if (a->status != 200)
        notify(QStringLiteral("Error al disminuir cantidad"), MessageKind::Error);
    else
        co_await cargarPedidos();
    if (!self || isDisposed())
        co_return;
    m_disminuyendo.remove(nombre);
    emit pedidosChanged();
}

void HistorialController::agregarAlCarrito(const QString &nombre, double precio) {
    if (isDisposed() || !m_pedido.agregar(nombre, precio))
        return;
    emit carritoChanged();
}

void HistorialController::quitarDelCarrito(const QString &nombre) {
    if (isDisposed() || !m_pedido.quitar(nombre))
        return;
    emit carritoChanged();
}

QCoro::Task<> HistorialController::enviarPedido() {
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
    const int usuarioId = context().usuarioId;
    const QString requestId =
        m_pedido.iniciarEnvio([usuarioId] { return detail::generarRequestId(usuarioId); });
    m_enviando = true;
    emit estadoChanged();
    const QString titular = *m_titular;
    const QString mesa = *m_mesa;
    // Kept before it leaves: if the station stops now, the outbox sends it at the next start under
    // the same id, and the server's de-duplication keeps it to one order.
    m_porEnviar->reservar({requestId,
                           titular,
                           mesa,
                           m_comentario,
                           m_pedido.carrito(),
                           QDateTime::currentDateTime(),
                           {},
                           false});
    PageRequest send{.method = PageRequest::Post,
                     .url = api::join(context().businessBase, QLatin1String(api::kRealizarPedido)),
                     .body = api::cuerpoPedido(requestId, titular, mesa, m_comentario, m_pedido.carrito()),
                     .afterDispose = true};
    QPointer self(this);
    const std::optional<PageAnswer> a = co_await request(std::move(send));
    if (!a)
        co_return;
    const bool reply = a->answered && !a->json.isUndefined();
    // A 200 whose body cannot be read is no answer this page can handle: the outbox sends it again
    // under the same id, and the server's de-duplication answers for the stored order.
    const api::Desenlace desenlace = a->ok() && !reply ? api::Desenlace::SinRespuesta : a->desenlace();
    const QJsonObject replyObject = a->object();
    const QString error = a->falloDeEnvio();
    // Also after a logout: the outbox keeps what no server answered.
    if (m_porEnviar)
        m_porEnviar->terminarEnvio(requestId, desenlace, error, !isDisposed());
    if (isDisposed())
        co_return;
    m_pedido.terminarEnvio();
    if (!reply) {
        notify(QStringLiteral("Error de conexión al enviar pedido"), MessageKind::Error);
    } else if (a->status == 200) {
        notify(json::textOr(replyObject.value(QStringLiteral("message")),
                            QStringLiteral("Pedido enviado correctamente")),
               MessageKind::Success);
    } else {
        notify(json::textOr(replyObject.value(QStringLiteral("error")),
                            QStringLiteral("No se pudo enviar el pedido")),
               MessageKind::Error);
    }
    // A definite no keeps the order in the cart, under its id, for the waiter to correct. Otherwise
    // the next order starts clean; holder and table stay.
    if (desenlace != api::Desenlace::Rechazado) {
        if (desenlace == api::Desenlace::SinRespuesta)
            notify(QStringLiteral("Pedido guardado para enviar: ") + mesa, MessageKind::Info);
        m_comentario.clear();
        emit comentarioChanged();
        limpiarCarrito();
    }
    if (desenlace == api::Desenlace::Guardado) {
        co_await cargarPedidos();
        if (!self || isDisposed())
            co_return;
    }
    m_enviando = false;
    emit estadoChanged();
    if (const std::optional<Recarga> pendiente = std::exchange(m_recargaPendiente, std::nullopt))
        pedirRecarga(*pendiente);
}

void HistorialController::descartarPorEnviar(const QString &requestId) {
    if (!isDisposed() && m_porEnviar)
        m_porEnviar->descartar(requestId);
}

void HistorialController::pedirRecarga(Recarga como) {
    if (isDisposed())
        return;
    if (m_enviando) {
        // Reloading clears the cart of the order in flight; it waits for the answer. An event's
        // reload, which empties the cart, wins over a visit's.
        if (!m_recargaPendiente || como == Recarga::Evento)
            m_recargaPendiente = como;
        return;
    }
    (void)recargar(como);
}

QCoro::Task<> HistorialController::recargar(Recarga como) {
    if (isDisposed())
        co_return;
    // A newer reload takes over: this one stops at its next step.
    const quint64 generation = beginLoad("recarga");
    if (!m_recargando) {
        m_recargando = true;
        m_titularRecordado = m_titular;
        m_mesaRecordada = m_mesa;
    }
    const std::optional<QString> titular = m_titularRecordado;
    const std::optional<QString> mesa = m_mesaRecordada;
    const bool conservar = como == Recarga::Visita;
    QPointer self(this);
    if (conservar) {
        (void)cargarPlatos();
        co_await cargarTitularesLista(true);
    } else {
        co_await cargarTitulares();
        if (!self || !isCurrentLoad("recarga", generation))
            co_return;
        co_await cargarPlatos();
    }
    if (!self || !isCurrentLoad("recarga", generation))
        co_return;
    if (titular && m_titulares.contains(*titular)) {
        if (m_titular != titular) {
            m_titular = titular;
            emit titularesChanged();
        }
        co_await buscarMesasLista(conservar);
        if (!self || !isCurrentLoad("recarga", generation))
            co_return;
    }
    m_recargando = false;
    if (mesa && m_titular == titular && m_mesas.contains(*mesa) && m_mesa != mesa) {
        m_mesa = mesa;
        emit titularesChanged();
    }
    if (m_titular && m_mesa)
        co_await cargarPedidos();
}
