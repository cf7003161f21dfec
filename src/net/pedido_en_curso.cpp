/*
 * Holds the cart being built together with the id its send carries, and saves a sent order as JSON
 * under one settings key until it is confirmed. Cart edits drop the id, while restaurar() brings
 * cart and id back together from a record that leer() accepted. guardar() and leer() must agree on
 * the JSON field names, and the stored user id decides who may read or remove the record.
 */
#include "net/pedido_en_curso.h"

#include "common/json_readers.h"
#include "common/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace api {

namespace {

// The stored record, whoever it belongs to; empty when there is none or it is not an object.
QJsonObject registro(const QString &clave) {
    return json::safeJsonMap(SettingsStore::instance().getString(clave));
}

} // namespace

// Lines are matched by exact name, and the first match gives the answer.
int PedidoEnCurso::cantidad(const QString &nombre) const {
    for (const LineaCarrito &linea : m_carrito)
        if (linea.nombre == nombre)
            return linea.cantidad;
    return 0;
}

void PedidoEnCurso::agregar(const QString &nombre, double precio) {
    m_requestId.reset();
    agregarLinea(m_carrito, nombre, precio);
}

void PedidoEnCurso::quitar(const QString &nombre) {
    // The id goes even if the dish was not in the cart.
    m_requestId.reset();
    quitarLinea(m_carrito, nombre);
}

void PedidoEnCurso::vaciar() {
    m_carrito.clear();
    m_requestId.reset();
}

// Calling this twice without a cart change returns the same id, and `nuevo` runs only the first
// time.
QString PedidoEnCurso::requestIdParaEnviar(const std::function<QString()> &nuevo) {
    if (!m_requestId)
        m_requestId = nuevo();
    return *m_requestId;
}

void PedidoEnCurso::restaurar(const PedidoSinConfirmar &pedido) {
    // Assigned directly, because rebuilding the cart through agregar() would drop the id.
    m_carrito = pedido.carrito;
    m_requestId = pedido.requestId;
}

ResguardoPedido::ResguardoPedido(QString clave, int usuarioId)
    : m_clave(std::move(clave)), m_usuarioId(usuarioId) {}

void ResguardoPedido::guardar(const PedidoSinConfirmar &pedido) const {
    QJsonArray items;
    for (const LineaCarrito &linea : pedido.carrito)
        items.append(QJsonObject{{QStringLiteral("nombre"), linea.nombre},
                                 {QStringLiteral("precio"), linea.precio},
                                 {QStringLiteral("cantidad"), linea.cantidad}});
    const QJsonObject record{{QStringLiteral("usuario_id"), m_usuarioId},
                             {QStringLiteral("request_id"), pedido.requestId},
                             {QStringLiteral("titular"), pedido.titular},
                             {QStringLiteral("mesa_id"), pedido.mesaId},
                             {QStringLiteral("mesa"), pedido.mesa},
                             {QStringLiteral("comentario"), pedido.comentario},
                             {QStringLiteral("items"), items}};
    SettingsStore::instance().setString(
        m_clave, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

std::optional<PedidoSinConfirmar> ResguardoPedido::leer() const {
    // A missing key returns here, so the clean-up below runs only on a record that exists.
    if (!SettingsStore::instance().contains(m_clave))
        return std::nullopt;
    const QJsonObject record = registro(m_clave);
    PedidoSinConfirmar pedido;
    pedido.requestId = json::readString(record.value(QStringLiteral("request_id")));
    // Checked before the owner, so whichever user reads an unusable record clears it.
    if (record.isEmpty() || pedido.requestId.isEmpty()) {
        SettingsStore::instance().remove(m_clave);
        return std::nullopt;
    }
    // Must stay ahead of the item checks, whose clean-up would otherwise delete another user's
    // record.
    if (json::readInt(record.value(QStringLiteral("usuario_id"))) != m_usuarioId)
        return std::nullopt;
    for (const QJsonObject &o : json::mapList(record.value(QStringLiteral("items")))) {
        LineaCarrito linea{json::readString(o.value(QStringLiteral("nombre"))),
                           json::toDouble(o.value(QStringLiteral("precio"))),
                           int(json::readInt(o.value(QStringLiteral("cantidad"))))};
        // Unusable lines are dropped one by one: of three lines, one with quantity 0, the other
        // two are restored.
        if (!linea.nombre.isEmpty() && linea.cantidad >= 1)
            pedido.carrito.append(linea);
    }
    if (pedido.carrito.isEmpty()) {
        SettingsStore::instance().remove(m_clave);
        return std::nullopt;
    }
    pedido.titular = json::readString(record.value(QStringLiteral("titular")));
    pedido.mesaId = json::readString(record.value(QStringLiteral("mesa_id")));
    pedido.mesa = json::readString(record.value(QStringLiteral("mesa")));
    pedido.comentario = json::readString(record.value(QStringLiteral("comentario")));
    return pedido;
}

// existe() goes through leer(), so the owner check applies here too, and an unusable record may
// already be gone by the time it returns false.
void ResguardoPedido::quitar() const {
    if (existe())
        SettingsStore::instance().remove(m_clave);
}

QString ResguardoPedido::avisoRestaurado(const PedidoSinConfirmar &pedido) {
    // Counts units, not lines: two of one dish and one of another give "3 platos".
    int platos = 0;
    for (const LineaCarrito &linea : pedido.carrito)
        platos += linea.cantidad;
    const QString unidades =
        platos == 1 ? QStringLiteral("1 plato") : QStringLiteral("%1 platos").arg(platos);
    // Both values go in one arg() call, so a "%1" or "%2" inside the table name is not taken for a
    // placeholder.
    return QStringLiteral("Pedido sin confirmar restaurado: %1, %2").arg(pedido.mesa, unidades);
}

} // namespace api
