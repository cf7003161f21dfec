#include "app/pages/pedidos/pedidos_controller.h"

#include "app/shell/event_hub.h"
#include "common/debouncer.h"
#include <QDebug>
#include "common/json_readers.h"
#include "common/settings_store.h"
#include "net/secure_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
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

namespace {

QString unidades(int n) {
    return n == 1 ? QStringLiteral("1 plato") : QStringLiteral("%1 platos").arg(n);
}

} // namespace

PedidosController::PedidosController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent),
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

int PedidosController::cantidadEnCarrito(const QString &nombre) const {
    for (const LineaCarrito &linea : m_carrito)
        if (linea.nombre == nombre)
            return linea.cantidad;
    return 0;
}

void PedidosController::seleccionarMesa(const QString &id, const QString &nombre) {
    m_mesaId = id;
    m_mesaNombre = nombre;
    emit formularioChanged();
}

bool PedidosController::hayPedidoSinConfirmar() const {
    return SettingsStore::instance().contains(QLatin1String(kPedidoPendiente));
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

QCoro::Task<> PedidosController::cargarPlatos() {
    if (isDisposed())
        co_return;
    // A damaged cache is ignored: the server's answer fills the grid.
    if (const std::optional<QJsonArray> cache = api::leerCachePlatos()) {
        m_platos = api::leerPlatos(*cache);
        m_mostrados = m_platos;
        emit platosChanged();
    }
    QPointer self(this);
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
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        notify(QStringLiteral("Error cargando platos: ") +
                   (error.error != QJsonParseError::NoError ? QStringLiteral("respuesta no es JSON")
                                                            : QStringLiteral("respuesta no es una lista")),
               MessageKind::Error);
        co_return;
    }
    // A reload replaces the shown list too: the search applies again at its next change.
    m_platos = api::leerPlatos(doc.array());
    m_mostrados = m_platos;
    api::guardarCachePlatos(doc.array());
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
    m_requestId.reset();
    api::agregarLinea(m_carrito, nombre, precio);
    emit carritoChanged();
}

void PedidosController::quitarDelCarrito(const QString &nombre) {
    if (isDisposed())
        return;
    m_requestId.reset();
    api::quitarLinea(m_carrito, nombre);
    emit carritoChanged();
}

double PedidosController::calcularTotal() const {
    return api::totalCarrito(m_carrito);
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
    if (m_carrito.isEmpty()) {
        notify(QStringLiteral("Agrega al menos un plato"), MessageKind::Error, 4000);
        co_return;
    }
    setEnviando(true);
    if (!m_requestId)
        m_requestId = detail::generarRequestId(context().usuarioId);
    // Kept before it leaves: if the station stops now, the next start offers it again under the
    // same id, and the server's de-duplication keeps it to one order.
    guardarPedidoSinConfirmar();
    const QByteArray body = detail::cuerpoPedido(*m_requestId, m_titular, m_mesaNombre, m_comentario, m_carrito);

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
            m_carrito.clear();
            m_comentario.clear();
            m_requestId.reset();
            SettingsStore::instance().remove(QLatin1String(kPedidoPendiente));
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
    SettingsStore::instance().remove(QLatin1String(kPedidoPendiente));
    m_carrito.clear();
    m_comentario.clear();
    m_requestId.reset();
    emit carritoChanged();
    emit formularioChanged();
}

void PedidosController::guardarPedidoSinConfirmar() const {
    QJsonArray items;
    for (const LineaCarrito &linea : m_carrito)
        items.append(QJsonObject{{QStringLiteral("nombre"), linea.nombre},
                                 {QStringLiteral("precio"), linea.precio},
                                 {QStringLiteral("cantidad"), linea.cantidad}});
    const QJsonObject record{{QStringLiteral("usuario_id"), context().usuarioId},
                             {QStringLiteral("request_id"), m_requestId.value_or(QString())},
                             {QStringLiteral("titular"), m_titular},
                             {QStringLiteral("mesa_id"), m_mesaId},
                             {QStringLiteral("mesa"), m_mesaNombre},
                             {QStringLiteral("comentario"), m_comentario},
                             {QStringLiteral("items"), items}};
    SettingsStore::instance().setString(QLatin1String(kPedidoPendiente),
                                        QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

void PedidosController::restaurarPedidoSinConfirmar() {
    const QJsonObject record = json::safeJsonMap(SettingsStore::instance().getString(QLatin1String(kPedidoPendiente)));
    const QString requestId = json::readString(record.value(QStringLiteral("request_id")));
    // Another waiter's order stays for them; an unreadable record is useless to anyone.
    if (record.isEmpty() || requestId.isEmpty()) {
        SettingsStore::instance().remove(QLatin1String(kPedidoPendiente));
        return;
    }
    if (json::readInt(record.value(QStringLiteral("usuario_id"))) != context().usuarioId)
        return;
    QList<LineaCarrito> carrito;
    int platos = 0;
    for (const QJsonObject &o : json::mapList(record.value(QStringLiteral("items")))) {
        LineaCarrito linea{json::readString(o.value(QStringLiteral("nombre"))),
                           json::toDouble(o.value(QStringLiteral("precio"))),
                           int(json::readInt(o.value(QStringLiteral("cantidad"))))};
        if (linea.nombre.isEmpty() || linea.cantidad < 1)
            continue;
        platos += linea.cantidad;
        carrito.append(linea);
    }
    if (carrito.isEmpty()) {
        SettingsStore::instance().remove(QLatin1String(kPedidoPendiente));
        return;
    }
    m_carrito = carrito;
    m_requestId = requestId;
    m_titular = json::readString(record.value(QStringLiteral("titular")));
    m_mesaNombre = json::readString(record.value(QStringLiteral("mesa")));
    m_mesaId = json::readString(record.value(QStringLiteral("mesa_id")));
    m_comentario = json::readString(record.value(QStringLiteral("comentario")));
    emit carritoChanged();
    emit formularioChanged();
    notify(QStringLiteral("Pedido sin confirmar restaurado: %1, %2").arg(m_mesaNombre, unidades(platos)),
           MessageKind::Info, 6000);
}
