#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"
#include "net/pedido_en_curso.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Debouncer;

// One line of an open account as the server lists it.
struct PedidoTitularLinea {
    QString plato;    // empty when absent
    QString cantidad; // as received; "1" when absent
    double totalPrecio = 0;
};

// The "Historial" page's state and operations: open accounts by holder. The waiter picks a holder,
// searches the tables where that holder has orders, picks one, sees its order lines (and can take
// single units back), and sends an additional order for the same holder and table. Changing a link
// of the chain holder → tables → table → orders clears everything after it and the cart, and makes
// every answer still coming for the old link stale. An order that no server answers goes to the
// user's outbox (shared with "Pedidos"), which sends it by itself.
class HistorialController : public PageController {
    Q_OBJECT
public:
    static constexpr int kRealtimeDebounceMs = 350;

    explicit HistorialController(PageContext context, QObject *parent = nullptr);
    ~HistorialController() override;

    // Every visit loads holders and dishes. The first one starts from nothing; later ones keep the
    // holder, the table and the cart while they still exist.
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
    // The last holders load failed and none was loaded since: the page offers a retry.
    bool errorTitulares() const { return m_errorTitulares; }

    // The user's outbox (shared with the order-taking page).
    api::PedidosPorEnviar *porEnviar() const { return m_porEnviar; }
    bool hayPedidosPorEnviar() const { return m_porEnviar->cantidad() > 0; }
    void descartarPorEnviar(const QString &requestId);

    QString comentario() const { return m_comentario; }
    void setComentario(const QString &text);
    QString busqueda() const { return m_busqueda; }
    void setBusqueda(const QString &text);

    // A new holder clears the tables, the table, the orders and the cart; tables are not searched.
    // Neither this nor a table choice is taken while an order is being sent.
    void seleccionarTitular(const QString &titular);
    // A new table clears the orders and the cart, then loads that table's orders.
    QCoro::Task<> seleccionarMesa(QString mesa);

    QCoro::Task<> cargarTitulares();
    QCoro::Task<> cargarPlatos();
    // The retry of a failed load: holders and dishes again, the choice kept where it still exists.
    void reintentar() { pedirRecarga(Recarga::Visita); }
    QCoro::Task<> buscarMesas();
    QCoro::Task<> cargarPedidos();
    QCoro::Task<> disminuirPedido(QString nombre);
    void agregarAlCarrito(const QString &nombre, double precio);
    void quitarDelCarrito(const QString &nombre);
    QCoro::Task<> enviarPedido();

    double totalCarrito() const { return m_pedido.total(); }
    double totalPedidosActuales() const;

signals:
    void titularesChanged(); // holders, selected holder, the holder's tables or selected table
    void pedidosChanged();   // current orders, loading flag or decreases in flight
    void platosChanged();    // dishes or the search text
    void carritoChanged();
    void estadoChanged();     // loading, searching or sending flags
    void comentarioChanged(); // cleared after a send
    void porEnviarChanged();

private:
    // How a reload treats the choice: an event's keeps holder and table but empties the cart; a
    // later visit's keeps the cart too while holder and table still exist.
    enum class Recarga { Evento, Visita };
    // A load of `kind` from `path` on the business service (a POST of `cuerpo` when given).
    PageRequest carga(const char *kind, const char *path, const QByteArray &cuerpo = {}) const;
    void limpiarDesdeTitular();
    void limpiarDesdeMesa();
    void limpiarCarrito();
    QCoro::Task<> cargarTitularesLista(bool conservar);
    QCoro::Task<> buscarMesasLista(bool conservar);
    QCoro::Task<> recargar(Recarga como);
    // The waiter chose: a reload still running gives up restoring the earlier choice.
    void cancelarRecarga();
    void pedirRecarga(Recarga como);

    QStringList m_titulares;
    std::optional<QString> m_titular;
    QStringList m_mesas;
    std::optional<QString> m_mesa;
    QList<PedidoTitularLinea> m_pedidos;
    QList<api::Plato> m_platos;
    api::PedidoEnCurso m_pedido;
    QPointer<api::PedidosPorEnviar> m_porEnviar; // the shell's may go first at its end
    bool m_cargandoTitulares = false;
    bool m_buscandoMesas = false;
    bool m_cargandoPedidos = false;
    bool m_enviando = false;
    bool m_errorTitulares = false;
    bool m_visto = false;
    // A reload asked for while an order was being sent; it runs once the send is over.
    std::optional<Recarga> m_recargaPendiente;
    // The waiter's choice when the running reloads began: a reload that starts while another is
    // halfway (holder cleared, table not yet chosen again) restores this, not what it sees.
    bool m_recargando = false;
    std::optional<QString> m_titularRecordado;
    std::optional<QString> m_mesaRecordada;
    QSet<QString> m_disminuyendo;
    QString m_comentario;
    QString m_busqueda;
    Debouncer *m_realtime;
};

namespace historial::detail {

// This page's request ids: "<user>-<micros>-<n>", n in 0..2^32−1 (see api::requestIdTitular).
inline QString generarRequestId(int usuarioId, qint64 micros, quint32 n) {
    return api::requestIdTitular(usuarioId, micros, n);
}
inline QString generarRequestId(int usuarioId) {
    return api::requestIdTitular(usuarioId);
}
// The texts of an array of texts; nothing when the value is not one.
std::optional<QStringList> textos(const QJsonValue &value);
// The order lines of a /pedidos_titular reply; nothing when it is not an array.
std::optional<QList<PedidoTitularLinea>> leerPedidos(const QJsonValue &reply);

} // namespace historial::detail
