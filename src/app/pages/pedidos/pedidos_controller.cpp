#include "app/pages/pedidos/pedidos_controller.h"

#include "app/shell/event_hub.h"
#include "common/thread_pool.h"
#include "common/debouncer.h"
#include <QDebug>
#include "common/json_readers.h"
#include "net/secure_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

namespace pedidos::detail {

QString shortBody(const QByteArray &body) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString text = QString::fromUtf8(body).replace(blanks, QStringLiteral(" ")).trimmed();
    if (text.isEmpty())
        return QStringLiteral("sin respuesta");
    if (text.size() <= 180)
        return text;
    return text.left(180) + QStringLiteral("...");
}

QJsonObject safeMap(const QByteArray &body) {
    return json::safeJsonMap(body);
}

QString generarRequestId(int usuarioId, qint64 micros, quint32 r1, quint32 r2) {
    const quint32 n = (r1 << 1) ^ r2;
    return QStringLiteral("%1-%2-%3").arg(usuarioId).arg(micros).arg(n);
}

QString generarRequestId(int usuarioId) {
    constexpr quint32 kBound = 0x3fffffff;
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    QRandomGenerator *secure = QRandomGenerator::system();
    if (secure) {
        const quint32 r1 = secure->bounded(kBound);
        const quint32 r2 = secure->bounded(kBound);
        return generarRequestId(usuarioId, micros, r1, r2);
    }
    // No secure source: an ordinary generator still keeps ids of one user apart by time.
    static std::mt19937 fallback;
    std::uniform_int_distribution<quint32> draw(0, kBound - 1);
    const quint32 r1 = draw(fallback);
    const quint32 r2 = draw(fallback);
    return generarRequestId(usuarioId, micros, r1, r2);
}

} // namespace pedidos::detail

using namespace pedidos;

PedidosController::PedidosController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent),
      m_resguardo(QLatin1String(kPedidoPendiente), this->context().usuarioId),
      m_realtime(new Debouncer(kRealtimeDebounceMs, [this] { recargar(); }, this)) {
    if (this->context().events) {
        this->context().events->subscribe({QStringLiteral("menu.updated"), QStringLiteral("tables.updated")}, this,
                                          [this](const QJsonObject &) {
                                              if (!isDisposed())
                                                  m_realtime->trigger();
                                          });
    }
}

PedidosController::~PedidosController() = default;

void PedidosController::activated() {
    if (isDisposed())
        return;
    static const char *const restoredFlag = "pedidosRestored";
    if (!property(restoredFlag).toBool()) {
        setProperty(restoredFlag, true);
        restaurarPedidoSinConfirmar();
    }
    recargar();
}

void PedidosController::dispose() {
    m_realtime->cancel();
    PageController::dispose();
}

void PedidosController::recargar() {
    if (isDisposed())
        return;
    (void)cargarPlatos();
    (void)cargarMesas();
}

void PedidosController::seleccionarMesa(const QString &id, const QString &nombre) {
    m_mesaId = id;
    m_mesaNombre = nombre;
    emit formularioChanged();
}

QCoro::Task<> PedidosController::cargarMesas() {
    if (isDisposed())
        co_return;
    const QStringList cache = api::leerCacheMesas();
    if (!cache.isEmpty()) {
        m_mesas.clear();
        for (const QString &text : cache)
            m_mesas.append({text, text});
        emit mesasChanged();
    }
    QPointer self(this);
    const secure_http::Result r = co_await secure_http::get(api::join(context().businessBase, QLatin1String(api::kMesas)));
    if (!self || isDisposed())
        co_return;
    if (!r.ok) {
        notify(QStringLiteral("Error cargando mesas: ") + r.error, MessageKind::Error);
        co_return;
    }
    if (r.status() != 200) {
        notify(QStringLiteral("Error cargando mesas %1: %2").arg(r.status()).arg(detail::shortBody(r.body())),
               MessageKind::Error);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        notify(QStringLiteral("Error cargando mesas: ") +
                   (error.error != QJsonParseError::NoError ? QStringLiteral("respuesta no es JSON")
                                                            : QStringLiteral("respuesta no es una lista")),
               MessageKind::Error);
        co_return;
    }
    m_mesas = api::leerMesas(doc.array());
    api::guardarCacheMesas(doc.array());
    emit mesasChanged();
}

namespace {
// The server's menu, read off the interface thread when it is long.
struct MenuLeido {
    QString error; // why the reply is unreadable; empty when it was read
    QList<api::Plato> platos;
    QString textoCache; // the list as the cache keeps it
};

MenuLeido leerMenu(const QByteArray &body) {
    MenuLeido out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        out.error = QStringLiteral("respuesta no es JSON");
    } else if (!doc.isArray()) {
        out.error = QStringLiteral("respuesta no es una lista");
    } else {
        out.platos = api::leerPlatos(doc.array());
        out.textoCache = api::textoCachePlatos(doc.array());
    }
    return out;
}

std::optional<QList<api::Plato>> leerMenuGuardado(const QString &texto) {
    if (const std::optional<QJsonArray> array = api::decodificarCachePlatos(texto))
        return api::leerPlatos(*array);
    return std::nullopt;
}
} // namespace

QCoro::Task<> PedidosController::cargarPlatos() {
    if (isDisposed())
        co_return;
    QPointer self(this);
    // A damaged cache is ignored: the server's answer fills the grid. A long menu is hundreds of
    // kilobytes of JSON, decoded on a pool thread like the server's answer below.
    const QString guardado = api::textoGuardadoPlatos();
    if (!guardado.isEmpty()) {
        auto leerGuardado = [guardado] { return leerMenuGuardado(guardado); };
        const std::optional<QList<api::Plato>> desdeCache =
            co_await background::run(std::move(leerGuardado), guardado.size() >= background::kDecodeBytes);
        if (!self || isDisposed())
            co_return;
        if (desdeCache) {
            m_platos = *desdeCache;
            m_mostrados = m_platos;
            emit platosChanged();
        }
    }
    const secure_http::Result r =
        co_await secure_http::get(api::join(context().businessBase, QLatin1String(api::kPlatos)));
    if (!self || isDisposed())
        co_return;
    if (!r.ok) {
        notify(QStringLiteral("Error cargando platos: ") + r.error, MessageKind::Error);
        co_return;
    }
    if (r.status() != 200) {
        notify(QStringLiteral("Error cargando platos %1: %2").arg(r.status()).arg(detail::shortBody(r.body())),
               MessageKind::Error);
        co_return;
    }
    const QByteArray body = r.body();
    auto leer = [body] { return leerMenu(body); };
    const MenuLeido leido = co_await background::run(std::move(leer), body.size() >= background::kDecodeBytes);
    if (!self || isDisposed())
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
        m_mostrados.clear();
        for (const api::Plato &plato : std::as_const(m_platos))
            if (plato.nombre.toLower().contains(needle))
                m_mostrados.append(plato);
    }
    emit platosChanged();
}

void PedidosController::agregarAlCarrito(const QString &nombre, double precio) {
    if (isDisposed())
        return;
    m_pedido.agregar(nombre, precio);
    emit carritoChanged();
}

void PedidosController::quitarDelCarrito(const QString &nombre) {
    if (isDisposed())
        return;
    m_pedido.quitar(nombre);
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
    setEnviando(true);
    const int usuarioId = context().usuarioId;
    const QString requestId =
        m_pedido.requestIdParaEnviar([usuarioId] { return detail::generarRequestId(usuarioId); });
    // Kept before it leaves: if the station stops now, the next start offers it again under the
    // same id, and the server's de-duplication keeps it to one order.
    m_resguardo.guardar({requestId, m_titular, m_mesaId, m_mesaNombre, m_comentario, m_pedido.carrito()});
    const QByteArray body =
        detail::cuerpoPedido(requestId, m_titular, m_mesaNombre, m_comentario, m_pedido.carrito());

    QPointer self(this);
    const secure_http::Result r = co_await secure_http::post(
        api::join(context().businessBase, QLatin1String(api::kRealizarPedido)), body, api::jsonHeaders());
    if (!self || isDisposed())
        co_return;
    if (!r.ok) {
        qDebug().noquote() << QStringLiteral("Error al enviar pedido: ") + r.error;
        notify(QStringLiteral("No se pudo conectar con nube ni servidor local. Revisa modo LAN/Zelto."),
               MessageKind::Error);
    } else {
        const QJsonObject reply = detail::safeMap(r.body());
        if (r.status() == 200) {
            notify(api::replyText(reply, QStringLiteral("Pedido enviado")), MessageKind::Success);
            m_pedido.vaciar();
            m_comentario.clear();
            m_resguardo.quitar();
            emit carritoChanged();
            emit formularioChanged();
        } else {
            const QString text = api::replyText(reply, {});
            if (!text.isEmpty())
                notify(text, MessageKind::Error);
            notify(QStringLiteral("No se pudo guardar el pedido %1: %2").arg(r.status()).arg(detail::shortBody(r.body())),
                   MessageKind::Error);
        }
    }
    setEnviando(false);
}

void PedidosController::descartarPedidoSinConfirmar() {
    if (!m_resguardo.existe())
        return;
    m_resguardo.quitar();
    m_pedido.vaciar();
    m_comentario.clear();
    emit carritoChanged();
    emit formularioChanged();
}

void PedidosController::restaurarPedidoSinConfirmar() {
    const std::optional<api::PedidoSinConfirmar> pedido = m_resguardo.leer();
    if (!pedido)
        return;
    m_pedido.restaurar(*pedido);
    m_titular = pedido->titular;
    m_mesaNombre = pedido->mesa;
    m_mesaId = pedido->mesaId;
    m_comentario = pedido->comentario;
    emit carritoChanged();
    emit formularioChanged();
    notify(api::ResguardoPedido::avisoRestaurado(*pedido), MessageKind::Info, api::ResguardoPedido::kAvisoMs);
}
