/*
 * Keeps the order page's dishes, tables, form and cart, and sends the order. A visit or a menu or
 * table event starts both loads, which show cached data first and then the server's answer.
 * Sending freezes the form through m_enviando, reserves the order in the outbox before the request
 * leaves, and reports the outcome to it afterwards. The coroutines can resume after the page is
 * disposed or a newer load has begun, so the checks after each co_await must come before members
 * are used.
 */
#include "app/pages/pedidos/pedidos_controller.h"

#include "app/shell/event_hub.h"
#include "common/debouncer.h"
#include "common/json_readers.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <optional>

namespace pedidos::detail {

QString shortBody(const QByteArray &body) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Blanks collapse before the length is measured, so indentation does not use up the limit. A
    // body of 200 characters without blanks comes out as 183: the first 180 and the dots.
    QString text = QString::fromUtf8(body).replace(blanks, QStringLiteral(" ")).trimmed();
    if (text.isEmpty())
        return QStringLiteral("sin respuesta");
    if (text.size() <= 180)
        return text;
    return text.left(180) + QStringLiteral("...");
}

QJsonObject safeMap(const QByteArray &body) {
    return json::safeJsonMap(body);
}

} // namespace pedidos::detail

using namespace pedidos;

// The parameter hides the accessor of the same name and is moved from at once, so everything below
// reads this->context().
PedidosController::PedidosController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent),
      m_porEnviar(api::porEnviarPara(this->context().porEnviar, this->context().usuarioId,
                                     this->context().businessBase, this)),
      m_realtime(new Debouncer(
          kRealtimeDebounceMs, [this] { recargar(); }, this)) {
    connect(m_porEnviar, &api::PedidosPorEnviar::changed, this, &PedidosController::porEnviarChanged);
    // The shell shows the messages of its own outbox; one of our own speaks through this page.
    if (m_porEnviar->parent() == this)
        connect(m_porEnviar, &api::PedidosPorEnviar::message, this,
                [this](const QString &text, MessageKind kind, int ms) { notify(text, kind, ms); });
    if (this->context().events) {
        this->context().events->subscribe({QStringLiteral("menu.updated"), QStringLiteral("tables.updated")},
                                          this, [this](const QJsonObject &) {
                                              // An event can still arrive between dispose and
                                              // destruction; triggering then would start again the
                                              // reload that dispose cancelled.
                                              if (!isDisposed())
                                                  m_realtime->trigger();
                                          });
    }
}

// Only a shared outbox takes the order over: one that is this object's child is destroyed with it.
// The outbox may also be gone already, hence the null check.
PedidosController::~PedidosController() {
    // A send still waiting for its answer is the outbox's from now on.
    if (m_enviando && m_pedido.requestId() && m_porEnviar && m_porEnviar->parent() != this)
        m_porEnviar->encolar(*m_pedido.requestId(), {});
}

void PedidosController::activated() {
    if (isDisposed())
        return;
    recargar();
}

void PedidosController::dispose() {
    m_realtime->cancel();
    PageController::dispose();
}

// Neither task is awaited, so the two loads run side by side and a failure of one does not hold up
// the other.
void PedidosController::recargar() {
    if (isDisposed())
        return;
    (void)cargarPlatos();
    (void)cargarMesas();
}

void PedidosController::seleccionarMesa(const QString &id, const QString &nombre) {
    if (m_enviando)
        return;
    m_mesaId = id;
    m_mesaNombre = nombre;
    emit formularioChanged();
}

// Emits nothing, unlike seleccionarMesa: whoever changes the text from outside the form has to
// refresh the form as well.
void PedidosController::setTitular(const QString &text) {
    if (!m_enviando)
        m_titular = text;
}

void PedidosController::setComentario(const QString &text) {
    if (!m_enviando)
        m_comentario = text;
}

PageRequest PedidosController::carga(const char *kind, const char *path) const {
    PageRequest r;
    r.url = api::join(context().businessBase, QLatin1String(path));
    r.kind = kind;
    // The callers parse the raw bytes themselves and quote them in their error messages.
    r.decode = false;
    return r;
}

QCoro::Task<> PedidosController::cargarMesas() {
    if (isDisposed())
        co_return;
    const QStringList cache = api::leerCacheMesas();
    // An empty cache leaves the tables already shown in place. The cache holds plain texts, so one
    // such as "Mesa 4" fills both values of its entry until the server's list replaces it.
    if (!cache.isEmpty()) {
        m_mesas.clear();
        for (const QString &text : cache)
            m_mesas.append({text, text});
        emit mesasChanged();
    }
    QCoro::Task<std::optional<PageAnswer>> pidiendo = request(carga("mesas", api::kMesas));
    const std::optional<PageAnswer> a = co_await pidiendo;
    // An empty result ends the load silently, while an unanswered request is reported to the user.
    // What follows uses members without another check, so this return must stay first.
    if (!a)
        co_return;
    if (!a->answered) {
        notify(QStringLiteral("Error cargando mesas: ") + a->error, MessageKind::Error);
        co_return;
    }
    if (a->status != 200) {
        notify(QStringLiteral("Error cargando mesas %1: %2").arg(a->status).arg(detail::shortBody(a->body)),
               MessageKind::Error);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(a->body, &error);
    // Valid JSON is not enough: an object in place of the list is refused too, with its own
    // message.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        notify(QStringLiteral("Error cargando mesas: ") + (error.error != QJsonParseError::NoError
                                                               ? QStringLiteral("respuesta no es JSON")
                                                               : QStringLiteral("respuesta no es una lista")),
               MessageKind::Error);
        co_return;
    }
    m_mesas = api::leerMesas(doc.array());
    // Reached only with a list from a 200 answer, so a failed load never overwrites the cache.
    api::guardarCacheMesas(doc.array());
    emit mesasChanged();
}

QCoro::Task<> PedidosController::cargarPlatos() {
    if (isDisposed())
        co_return;
    // One number for the cache read and the server's answer: a newer load makes both stale.
    const quint64 generation = beginLoad("platos");
    // Reading the cache and parsing the menu can outlast the controller. After each of them self
    // is tested first, because isCurrentLoad is itself a member call.
    QPointer self(this);
    // A damaged cache is ignored: the server's answer fills the grid.
    QCoro::Task<std::optional<QList<api::Plato>>> leyendoGuardado = api::leerMenuGuardado();
    const std::optional<QList<api::Plato>> desdeCache = co_await leyendoGuardado;
    if (!self || !isCurrentLoad("platos", generation))
        co_return;
    if (desdeCache) {
        m_platos = *desdeCache;
        m_mostrados = m_platos;
        emit platosChanged();
    }
    PageRequest pedido = carga("platos", api::kPlatos);
    pedido.generation = generation;
    QCoro::Task<std::optional<PageAnswer>> pidiendo = request(std::move(pedido));
    const std::optional<PageAnswer> a = co_await pidiendo;
    if (!a)
        co_return;
    if (!a->answered) {
        notify(QStringLiteral("Error cargando platos: ") + a->error, MessageKind::Error);
        co_return;
    }
    if (a->status != 200) {
        notify(QStringLiteral("Error cargando platos %1: %2").arg(a->status).arg(detail::shortBody(a->body)),
               MessageKind::Error);
        co_return;
    }
    QCoro::Task<api::MenuLeido> leyendo = api::leerMenu(a->body);
    const api::MenuLeido leido = co_await leyendo;
    // A newer load may have begun while the menu was being parsed; its dishes and its cache must
    // not be replaced by these older ones.
    if (!self || !isCurrentLoad("platos", generation))
        co_return;
    if (!leido.error.isEmpty()) {
        notify(QStringLiteral("Error cargando platos: ") + leido.error, MessageKind::Error);
        co_return;
    }
    // A reload replaces the shown list too: the search applies again at its next change.
    m_platos = leido.platos;
    m_mostrados = m_platos;
    api::guardarTextoCachePlatos(leido.textoCache);
    emit platosChanged();
}

void PedidosController::filtrarPlatos(const QString &text) {
    m_busqueda = text;
    if (text.isEmpty()) {
        m_mostrados = m_platos;
    } else {
        const QString needle = text.toLower();
        // Filters from the full list each time, so shortening "sopa" to "so" brings dishes back.
        // Case is ignored but accents and blanks count: "jamon" does not find "Jamón".
        m_mostrados.clear();
        for (const api::Plato &plato : std::as_const(m_platos))
            if (plato.nombre.toLower().contains(needle))
                m_mostrados.append(plato);
    }
    emit platosChanged();
}

void PedidosController::agregarAlCarrito(const QString &nombre, double precio) {
    if (isDisposed() || !m_pedido.agregar(nombre, precio))
        return;
    emit carritoChanged();
}

void PedidosController::quitarDelCarrito(const QString &nombre) {
    if (isDisposed() || !m_pedido.quitar(nombre))
        return;
    emit carritoChanged();
}

double PedidosController::calcularTotal() const {
    return m_pedido.total();
}

void PedidosController::setEnviando(bool on) {
    if (m_enviando == on)
        return;
    m_enviando = on;
    emit enviandoChanged(on);
}

QCoro::Task<> PedidosController::enviarPedido() {
    if (isDisposed() || m_enviando)
        co_return;
    // The checks stop at the first gap, so one message appears at a time. Trimming serves the test
    // only; the holder is passed on as typed.
    if (m_titular.trimmed().isEmpty()) {
        notify(QStringLiteral("Ingresa titular"), MessageKind::Error, 4000);
        co_return;
    }
    if (m_mesaNombre.isEmpty()) {
        notify(QStringLiteral("Selecciona una mesa"), MessageKind::Error, 4000);
        co_return;
    }
    if (m_pedido.carrito().isEmpty()) {
        notify(QStringLiteral("Agrega al menos un plato"), MessageKind::Error, 4000);
        co_return;
    }
    const int usuarioId = context().usuarioId;
    // The generator is handed over, not called here, because a resend of an unchanged cart has to
    // keep its earlier id.
    const QString requestId =
        m_pedido.iniciarEnvio([usuarioId] { return detail::generarRequestId(usuarioId); });
    setEnviando(true);
    const QString mesa = m_mesaNombre;
    // Kept before it leaves: if the station stops now, the outbox sends it at the next start under
    // the same id, and the server's de-duplication keeps it to one order.
    m_porEnviar->reservar({requestId,
                           m_titular,
                           mesa,
                           m_comentario,
                           m_pedido.carrito(),
                           QDateTime::currentDateTime(),
                           {},
                           false});
    PageRequest send{.method = PageRequest::Post,
                     .url = api::join(context().businessBase, QLatin1String(api::kRealizarPedido)),
                     .body =
                         detail::cuerpoPedido(requestId, m_titular, mesa, m_comentario, m_pedido.carrito()),
                     .afterDispose = true};
    // Sent with afterDispose, so that the outbox can still learn the outcome when the user leaves
    // the page meanwhile.
    const std::optional<PageAnswer> a = co_await request(std::move(send));
    // This return leaves m_enviando on, so the destructor still sees a send without an answer and
    // can hand it to the shared outbox.
    if (!a)
        co_return;
    const api::Desenlace desenlace = a->desenlace();
    const QString error = a->falloDeEnvio();
    // Also after a logout: the outbox keeps what no server answered.
    if (m_porEnviar)
        m_porEnviar->terminarEnvio(requestId, desenlace, error, !isDisposed());
    // From here on only the page is concerned: messages, cart and form.
    if (isDisposed())
        co_return;
    m_pedido.terminarEnvio();
    if (!a->answered) {
        qDebug().noquote() << QStringLiteral("Error al enviar pedido: ") + a->error;
        notify(api::textoSinRespuesta(), MessageKind::Error);
    } else if (a->status == 200) {
        notify(a->text(QStringLiteral("Pedido enviado")), MessageKind::Success);
    } else {
        // A refusal can give two messages: the server's own text, if it has one, and then the
        // status with the shortened body.
        const QString text = a->text({});
        if (!text.isEmpty())
            notify(text, MessageKind::Error);
        notify(QStringLiteral("No se pudo guardar el pedido %1: %2")
                   .arg(a->status)
                   .arg(detail::shortBody(a->body)),
               MessageKind::Error);
    }
    // A definite no keeps the order in the cart, under its id, for the waiter to correct. Otherwise
    // the next order starts clean (holder and table stay for it).
    if (desenlace != api::Desenlace::Rechazado) {
        if (desenlace == api::Desenlace::SinRespuesta)
            notify(QStringLiteral("Pedido guardado para enviar: ") + mesa, MessageKind::Info);
        m_pedido.vaciar();
        // Cleared directly, since setComentario ignores changes while m_enviando is on.
        m_comentario.clear();
        emit carritoChanged();
        emit formularioChanged();
    }
    // Comes last, so listeners find the cart and the form already in their final state.
    setEnviando(false);
}

void PedidosController::descartarPorEnviar(const QString &requestId) {
    if (!isDisposed())
        m_porEnviar->descartar(requestId);
}

bool PedidosController::corregirPorEnviar(const QString &requestId) {
    // A cart with dishes is refused, because the loop below would mix two orders.
    if (isDisposed() || m_enviando || !m_pedido.carrito().isEmpty())
        return false;
    // The local list keeps the iterator valid while the order is copied and then dropped from the
    // outbox.
    const QList<api::PedidoPorEnviar> pedidos = m_porEnviar->pedidos();
    const auto it = std::find_if(pedidos.begin(), pedidos.end(),
                                 [&](const api::PedidoPorEnviar &p) { return p.requestId == requestId; });
    if (it == pedidos.end())
        return false;
    // Each call adds one unit, so a line with a quantity of 3 takes three calls.
    for (const LineaCarrito &linea : it->carrito)
        for (int i = 0; i < linea.cantidad; ++i)
            m_pedido.agregar(linea.nombre, linea.precio);
    m_titular = it->titular;
    // The outbox was given only the table's name, so the name stands in for the id, as it does for
    // cached tables.
    m_mesaId = it->mesa;
    m_mesaNombre = it->mesa;
    m_comentario = it->comentario;
    // Dropped only once everything is copied, so the order is not left both in the cart and in the
    // outbox.
    m_porEnviar->descartar(requestId);
    emit carritoChanged();
    emit formularioChanged();
    return true;
}
