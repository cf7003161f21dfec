#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"
#include "net/pedido_en_curso.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Debouncer;

// One line of an open account as the server lists it.
struct PedidoTitularLinea {
    QString plato;     // empty when absent
    QString cantidad;  // as received; "1" when absent
    double totalPrecio = 0;
};

// The "Historial" page's state and operations: open accounts by holder. The waiter picks a holder,
// searches the tables where that holder has orders, picks one, sees its order lines (and can take
// single units back), and sends an additional order for the same holder and table. Changing a link
// of the chain holder → tables → table → orders clears everything after it and the cart. An order
// pressed "send" and not confirmed is kept in the settings store until it succeeds or is discarded,
// and the next opening of the page restores it for the waiter who sent it.
class PedidosTitularController : public PageController {
    Q_OBJECT
public:
    // Settings key of the order sent and not confirmed (JSON text).
    static constexpr auto kPedidoPendiente = "pedido_titular_pendiente";
    static constexpr int kRealtimeDebounceMs = 350;

    explicit PedidosTitularController(PageContext context, QObject *parent = nullptr);
    ~PedidosTitularController() override;

    // The first visit loads holders and dishes and restores this user's unconfirmed order; later
    // visits keep what is shown (events reload).
    void activated() override;
    void dispose() override;

    const QStringList &titulares() const { return m_titulares; }
    std::optional<QString> titularSeleccionado() const { return m_titular; }
    const QStringList &mesasTitular() const { return m_mesas; }
    std::optional<QString> mesaSeleccionada() const { return m_mesa; }
    const QList<PedidoTitularLinea> &pedidosActuales() const { return m_pedidos; }
    const QList<api::Plato> &platos() const { return m_platos; }
    // The dishes whose name contains the search text, case aside, in menu order.
    QList<api::Plato> platosMostrados() const;
    const QList<api::LineaCarrito> &carrito() const { return m_pedido.carrito(); }
    int cantidadEnCarrito(const QString &nombre) const { return m_pedido.cantidad(nombre); }

    bool cargandoTitulares() const { return m_cargandoTitulares; }
    bool buscandoMesas() const { return m_buscandoMesas; }
    bool cargandoPedidos() const { return m_cargandoPedidos; }
    bool enviando() const { return m_enviando; }
    bool disminuyendo(const QString &nombre) const { return m_disminuyendo.contains(nombre); }
    std::optional<QString> requestIdPendiente() const { return m_pedido.requestId(); }
    // Whether this user sent an order that is not confirmed (kept in the settings store).
    bool hayPedidoSinConfirmar() const { return m_resguardo.existe(); }

    QString comentario() const { return m_comentario; }
    void setComentario(const QString &text) { m_comentario = text; }
    QString busqueda() const { return m_busqueda; }
    void setBusqueda(const QString &text);

    // A new holder clears the tables, the table, the orders and the cart; tables are not searched.
    void seleccionarTitular(const QString &titular);
    // A new table clears the orders and the cart, then loads that table's orders.
    QCoro::Task<> seleccionarMesa(QString mesa);

    QCoro::Task<> cargarTitulares();
    QCoro::Task<> cargarPlatos();
    QCoro::Task<> buscarMesas();
    QCoro::Task<> cargarPedidos();
    QCoro::Task<> disminuirPedido(QString nombre);
    void agregarAlCarrito(const QString &nombre, double precio);
    void quitarDelCarrito(const QString &nombre);
    QCoro::Task<> enviarPedido();
    // Drops this user's unconfirmed order: cart, comment and request id go, the stored copy too;
    // holder and table stay. Another user's kept order is not theirs to drop: nothing happens.
    void descartarPedidoSinConfirmar();

    double totalCarrito() const { return m_pedido.total(); }
    double totalPedidosActuales() const;

signals:
    void titularesChanged();  // holders, selected holder, the holder's tables or selected table
    void pedidosChanged();    // current orders, loading flag or decreases in flight
    void platosChanged();     // dishes or the search text
    void carritoChanged();
    void estadoChanged();     // loading, searching or sending flags
    void comentarioChanged(); // cleared after a successful send

private:
    void limpiarDesdeTitular();
    void limpiarCarrito();
    QCoro::Task<> iniciar();
    QCoro::Task<> restaurarPedidoSinConfirmar();
    QCoro::Task<> recargarTrasEvento();

    QStringList m_titulares;
    std::optional<QString> m_titular;
    QStringList m_mesas;
    std::optional<QString> m_mesa;
    QList<PedidoTitularLinea> m_pedidos;
    QList<api::Plato> m_platos;
    api::PedidoEnCurso m_pedido;
    api::ResguardoPedido m_resguardo;
    bool m_cargandoTitulares = false;
    bool m_buscandoMesas = false;
    bool m_cargandoPedidos = false;
    bool m_enviando = false;
    bool m_iniciado = false;
    QSet<QString> m_disminuyendo;
    QString m_comentario;
    QString m_busqueda;
    Debouncer *m_realtime;
};

namespace historial::detail {

// "<user>-<microseconds since the epoch>-<n>".
QString generarRequestId(int usuarioId, qint64 micros, quint32 n);
// The same with the current time and n drawn uniformly from 0..2^32−1 by the secure generator.
QString generarRequestId(int usuarioId);
// The texts of an array of texts; nothing when the value is not one.
std::optional<QStringList> textos(const QJsonValue &value);
// The order lines of a /pedidos_titular reply; nothing when it is not an array.
std::optional<QList<PedidoTitularLinea>> leerPedidos(const QJsonValue &reply);

} // namespace historial::detail
