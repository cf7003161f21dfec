#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"
#include "net/pedido_en_curso.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class Debouncer;

using LineaCarrito = api::LineaCarrito;

// The "Pedidos" page's state and operations: the waiter picks a table and dishes, builds a cart
// and sends it to /realizar_pedido under a request id that stays the same until the cart changes,
// so a resend after a failure is recognised by the server. An order that no server answers goes to
// the user's outbox, which sends it by itself; the cart is then free for the next order.
class PedidosController : public PageController {
    Q_OBJECT
public:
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
    // Holder, table, comment and cart stay as they are while an order is being sent.
    void seleccionarMesa(const QString &id, const QString &nombre);

    QString titular() const { return m_titular; }
    void setTitular(const QString &text);
    QString comentario() const { return m_comentario; }
    void setComentario(const QString &text);
    QString busqueda() const { return m_busqueda; }

    bool enviando() const { return m_enviando; }
    std::optional<QString> requestIdPendiente() const { return m_pedido.requestId(); }

    // The user's outbox (shared with the holder page).
    api::PedidosPorEnviar *porEnviar() const { return m_porEnviar; }
    bool hayPedidosPorEnviar() const { return m_porEnviar->cantidad() > 0; }

    QCoro::Task<> cargarMesas();
    QCoro::Task<> cargarPlatos();
    void filtrarPlatos(const QString &text);
    void agregarAlCarrito(const QString &nombre, double precio);
    void quitarDelCarrito(const QString &nombre);
    double calcularTotal() const;
    QCoro::Task<> enviarPedido();
    // The owner gives up an order of the outbox.
    void descartarPorEnviar(const QString &requestId);
    // A refused order of the outbox comes back into the empty cart, with its holder, table and
    // comment, for the waiter to correct and send again. False when the cart is busy.
    bool corregirPorEnviar(const QString &requestId);

signals:
    void mesasChanged();
    void platosChanged();
    void carritoChanged();
    void enviandoChanged(bool enviando);
    // The holder, the comment or the table changed from here (a correction, a send).
    void formularioChanged();
    void porEnviarChanged();

private:
    // A load of `kind` from `path` on the business service, its body left for the caller to read.
    PageRequest carga(const char *kind, const char *path) const;
    void recargar();
    void setEnviando(bool on);

    QList<api::Mesa> m_mesas;
    QList<api::Plato> m_platos;
    QList<api::Plato> m_mostrados;
    api::PedidoEnCurso m_pedido;
    QPointer<api::PedidosPorEnviar> m_porEnviar; // the shell's may go first at its end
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
// This page's request ids: "<user>-<micros>-<n>", n = (r1 << 1) ^ r2 (see api::requestIdPedidos).
inline QString generarRequestId(int usuarioId, qint64 micros, quint32 r1, quint32 r2) {
    return api::requestIdPedidos(usuarioId, micros, r1, r2);
}
inline QString generarRequestId(int usuarioId) {
    return api::requestIdPedidos(usuarioId);
}
// The order body is shared with every screen that sends orders.
using api::cuerpoPedido;
using api::precioJson;

} // namespace pedidos::detail
