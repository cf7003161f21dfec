#pragma once

#include "net/api.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The order a screen builds and sends to /realizar_pedido, shared by every screen that sends
// orders: the cart with its pending request id, and the copy of an order sent and not confirmed
// that the settings store keeps across a crash or a kill.
namespace api {

// An order pressed "send" and not confirmed, as the settings store keeps it.
struct PedidoSinConfirmar {
    QString requestId;
    QString titular;
    QString mesaId; // the table's key where the screen has one, else its name
    QString mesa;
    QString comentario;
    QList<LineaCarrito> carrito;
};

// A cart and its pending request id. The id is made at the first send of a cart and kept across
// failed sends, so a resend carries it and the server's de-duplication keeps one order; any change
// to the cart drops it, and the next send makes a new one.
class PedidoEnCurso {
public:
    const QList<LineaCarrito> &carrito() const { return m_carrito; }
    // Units of `nombre` in the cart (0 when absent).
    int cantidad(const QString &nombre) const;
    double total() const { return totalCarrito(m_carrito); }
    std::optional<QString> requestId() const { return m_requestId; }

    void agregar(const QString &nombre, double precio);
    void quitar(const QString &nombre);
    // Cart and id go (a success, a discard, another table).
    void vaciar();
    // The id a send carries: the pending one, else a new one from `nuevo`, pending from then on.
    QString requestIdParaEnviar(const std::function<QString()> &nuevo);
    // A kept order's cart under its own id, so that its resend is recognised.
    void restaurar(const PedidoSinConfirmar &pedido);

private:
    QList<LineaCarrito> m_carrito;
    std::optional<QString> m_requestId;
};

// One screen's kept unconfirmed order (a settings key of its own) as seen by one user. The order
// belongs to the waiter who sent it: another user of the station neither gets it back nor can
// remove it.
class ResguardoPedido {
public:
    // How long the restore notice stays: the waiter has to decide to resend or discard.
    static constexpr int kAvisoMs = 6000;

    ResguardoPedido(QString clave, int usuarioId);

    // Kept (JSON text, with this user's id) before the order leaves the station.
    void guardar(const PedidoSinConfirmar &pedido) const;
    // This user's kept order. A record without a request id or without a readable dish is of no
    // use to anyone and is removed; another user's stays for them.
    std::optional<PedidoSinConfirmar> leer() const;
    bool existe() const { return leer().has_value(); }
    // Removes this user's kept order (after a success or a discard); another user's stays.
    void quitar() const;
    // "Pedido sin confirmar restaurado: Mesa 4, 3 platos".
    static QString avisoRestaurado(const PedidoSinConfirmar &pedido);

private:
    QString m_clave;
    int m_usuarioId;
};

} // namespace api
