#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"
#include "net/pedido_en_curso.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class Debouncer;

using LineaCarrito = api::LineaCarrito;

// The "Pedidos" page's state and operations: the waiter picks a table and dishes, builds a cart
// and sends it to /realizar_pedido under a request id that stays the same until the cart changes,
// so a resend after a failure is recognised by the server. An order pressed "send" but not
// confirmed is kept in the settings store until it succeeds or is discarded, so a crash or a kill
// in between never loses it nor doubles it.
class PedidosController : public PageController {
    Q_OBJECT
public:
    // Settings key of the order sent and not confirmed (JSON text).
    static constexpr auto kPedidoPendiente = "pedido_pendiente";
    static constexpr int kRealtimeDebounceMs = 350;

    explicit PedidosController(PageContext context, QObject *parent = nullptr);
    ~PedidosController() override;

    // Every visit loads dishes and tables (the caches first).
    void activated() override;
    void dispose() override;

    const QList<api::Mesa> &mesas() const { return m_mesas; }
    const QList<api::Plato> &platos() const { return m_platos; }
    const QList<api::Plato> &platosMostrados() const { return m_mostrados; }
    const QList<LineaCarrito> &carrito() const { return m_pedido.carrito(); }
    // Units of `nombre` in the cart (0 when absent).
    int cantidadEnCarrito(const QString &nombre) const { return m_pedido.cantidad(nombre); }

    QString mesaSeleccionadaId() const { return m_mesaId; }
    QString mesaSeleccionadaNombre() const { return m_mesaNombre; }
    void seleccionarMesa(const QString &id, const QString &nombre);

    QString titular() const { return m_titular; }
    void setTitular(const QString &text) { m_titular = text; }
    QString comentario() const { return m_comentario; }
    void setComentario(const QString &text) { m_comentario = text; }
    QString busqueda() const { return m_busqueda; }

    bool enviando() const { return m_enviando; }
    std::optional<QString> requestIdPendiente() const { return m_pedido.requestId(); }
    // Whether this user sent an order that is not confirmed (kept in the settings store).
    bool hayPedidoSinConfirmar() const { return m_resguardo.existe(); }

    QCoro::Task<> cargarMesas();
    QCoro::Task<> cargarPlatos();
    void filtrarPlatos(const QString &text);
    void agregarAlCarrito(const QString &nombre, double precio);
    void quitarDelCarrito(const QString &nombre);
    double calcularTotal() const;
    QCoro::Task<> enviarPedido();
    // Drops this user's unconfirmed order: cart, comment and request id go, the stored copy too.
    // Another user's kept order is not theirs to drop: nothing happens.
    void descartarPedidoSinConfirmar();

signals:
    void mesasChanged();
    void platosChanged();
    void carritoChanged();
    void enviandoChanged(bool enviando);
    // The holder, the comment or the table changed from here (a restore, a successful send).
    void formularioChanged();

private:
    void recargar();
    void restaurarPedidoSinConfirmar();
    void setEnviando(bool on);

    QList<api::Mesa> m_mesas;
    QList<api::Plato> m_platos;
    QList<api::Plato> m_mostrados;
    api::PedidoEnCurso m_pedido;
    api::ResguardoPedido m_resguardo;
    QString m_mesaId;
    QString m_mesaNombre;
    QString m_titular;
    QString m_comentario;
    QString m_busqueda;
    bool m_enviando = false;
    Debouncer *m_realtime;
};

namespace pedidos::detail {

// Collapses white space, trims, and keeps at most 180 characters (then "..."); "sin respuesta"
// when nothing is left.
QString shortBody(const QByteArray &body);
// The body as an object; anything else gives an empty object.
QJsonObject safeMap(const QByteArray &body);
// "<user>-<microseconds since the epoch>-<n>", n = (r1 << 1) ^ r2, r1 and r2 in [0, 0x3fffffff).
QString generarRequestId(int usuarioId, qint64 micros, quint32 r1, quint32 r2);
// The same with the current time and the system's secure generator.
QString generarRequestId(int usuarioId);
// The order body is shared with every screen that sends orders.
using api::cuerpoPedido;
using api::precioJson;

} // namespace pedidos::detail
