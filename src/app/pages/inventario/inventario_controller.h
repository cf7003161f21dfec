#pragma once

#include "app/shell/page_controller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

// The database administration page ("Inventario"): stock and recipes for everyone (read-only for
// the kitchen); dishes, tables, waiters and sales for administrators. The lists themselves live in
// the shell's RestaurantData; each sub-tab's controller keeps only its form and selection.
namespace inventario {

namespace detail {
// The first 90 characters of a server body, for the error banner.
QString shortBody(const QByteArray &body);
// The text form of `key` in `row`; absent or null reads as "".
QString texto(const QJsonObject &row, const QString &key);
// The integer a value holds (a whole number or a text of one).
std::optional<qint64> entero(const QJsonValue &value);
// Table cells: "Visible"/"Oculta" and "Reservada"/reserva_estado/"disponible".
QString reservasMesa(const QJsonObject &mesa);
QString estadoMesa(const QJsonObject &mesa);

// Checks of what a form sends; each returns the message to show, or "" when the value is fine.
inline constexpr int kMaxTexto = 120;
QString problemaNombre(const QString &valor);   // required, short, no markup
QString problemaTexto(const QString &valor);    // optional, short, no markup
QString problemaCantidad(const QString &valor); // a number >= 0, "2.5" or "2,5"
QString problemaPrecio(const QString &valor);   // pesos: "12.500", "12500,50"
QString problemaFecha(const QString &valor);    // YYYY-MM-DD, a real date

// True when `valor` is still what the selected `row` held under `key` when it was loaded: it came
// from the server, so it goes back as it came and the checks of typed input do not judge it.
bool intacto(const QJsonObject &row, const QString &key, const QString &valor);

// What one field of a form sends: its text (an untouched value as loaded, typed text trimmed,
// amounts and quantities as the server reads them), or the message that refuses it.
struct Campo {
    QString texto;
    QString problema;
};
Campo campoTexto(const QJsonObject &row, const QString &key, const QString &valor);  // problemaTexto
Campo campoNombre(const QJsonObject &row, const QString &key, const QString &valor); // problemaNombre
Campo campoCantidad(const QJsonObject &row, const QString &key, const QString &valor);
Campo campoPrecio(const QJsonObject &row, const QString &key, const QString &valor);
Campo campoFecha(const QJsonObject &row, const QString &key, const QString &valor);
} // namespace detail

} // namespace inventario

// A sub-tab of the database administration: its writes share one way of failing. Each form
// counts its choices (a row chosen, the form cleared): a write answered after a newer choice leaves
// the form to that choice, and the list still reloads.
class DbAdminController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;

protected:
    // Sends `cuerpo` as JSON to `path` on the business service. True when the server took it
    // (any 2xx); false when it did not (the user is told `fallo`, when not empty, if the server
    // answered; no answer is only logged) or when this controller was disposed or destroyed
    // meanwhile.
    QCoro::Task<bool> escribir(PageRequest::Method method, QString path, QJsonObject cuerpo, QString fallo);
};

// "Ventas": sales totals by date; a sale is keyed by its date.
class VentasAdminController : public DbAdminController {
    Q_OBJECT
public:
    using DbAdminController::DbAdminController;
    QString fecha, total;
    std::optional<QString> seleccion;
    QJsonObject cargada; // the selected row as loaded

    void seleccionar(const QJsonObject &row);
    void limpiar();
    QCoro::Task<> guardar(); // POST without a selection, PUT with one
    QCoro::Task<> eliminar();
signals:
    void formChanged();

private:
    quint64 m_elecciones = 0; // rows chosen and form cleared
};

// "Mesas": tables keyed by name; a rename sends the old name.
class MesasAdminController : public DbAdminController {
    Q_OBJECT
public:
    using DbAdminController::DbAdminController;
    QString nombre;
    bool reservable = true;
    std::optional<QString> seleccion;
    QJsonObject cargada; // the selected row as loaded

    void seleccionar(const QJsonObject &row);
    void limpiar();
    QCoro::Task<> guardar();
    QCoro::Task<> eliminar();
signals:
    void formChanged();

private:
    quint64 m_elecciones = 0; // rows chosen and form cleared
    // After a change: the shared list, then the cash desk's.
    QCoro::Task<> recargarMesas();
};

// "Platos y precios": dishes keyed by integer id.
class PlatosAdminController : public DbAdminController {
    Q_OBJECT
public:
    using DbAdminController::DbAdminController;
    QString nombre, precio, categoria;
    std::optional<qint64> seleccion;
    QJsonObject cargada; // the selected row as loaded

    void seleccionar(const QJsonObject &row);
    void limpiar();
    QCoro::Task<> guardar();
    QCoro::Task<> eliminar();
signals:
    void formChanged();

private:
    quint64 m_elecciones = 0; // rows chosen and form cleared
};

// "Inventario": stock products and the recipes that link dishes to them. Only administrators
// write; the kitchen reads the stock table.
class ProductosController : public DbAdminController {
    Q_OBJECT
public:
    using DbAdminController::DbAdminController;
    // Product form.
    QString nombre, cantidad, comentario;
    std::optional<qint64> seleccion;
    QJsonObject productoCargado; // the selected row as loaded
    // Recipe form.
    QString platoReceta, cantidadReceta;
    std::optional<qint64> productoReceta;
    std::optional<qint64> seleccionReceta;
    QJsonObject recetaCargada; // the selected row as loaded

    bool puedeEditar() const { return context().isAdmin(); }
    // Products the recipe chooser offers: those with an integer id, as {id, nombre}.
    QList<QPair<qint64, QString>> productosElegibles() const;

    void seleccionarProducto(const QJsonObject &row);
    void limpiarProducto();
    QCoro::Task<> guardarProducto();    // "Agregar": always creates
    QCoro::Task<> actualizarProducto(); // "Modificar"
    QCoro::Task<> eliminarProducto();   // "Quitar"

    void seleccionarReceta(const QJsonObject &row);
    void limpiarReceta();
    QCoro::Task<> guardarReceta();
    QCoro::Task<> eliminarReceta();
signals:
    void formChanged();

private:
    quint64 m_eleccionesProducto = 0; // rows chosen and form cleared, per form
    quint64 m_eleccionesReceta = 0;
};

class InventarioController : public PageController {
    Q_OBJECT
public:
    explicit InventarioController(PageContext context, QObject *parent = nullptr);

    // Every visit reloads the administration data.
    void activated() override;
    void dispose() override;

    // The loads of the page together: products (then recipes), dishes, tables, sales and, for
    // administrators, the waiter accounts.
    QCoro::Task<> refrescarDbAdmin();

    // Sub-tab titles for the role, in order.
    QStringList pestanas() const;

    VentasAdminController *ventas() const { return m_ventas; }
    MesasAdminController *mesas() const { return m_mesas; }
    PlatosAdminController *platos() const { return m_platos; }
    ProductosController *productos() const { return m_productos; }

private:
    QPointer<VentasAdminController> m_ventas;
    QPointer<MesasAdminController> m_mesas;
    QPointer<PlatosAdminController> m_platos;
    QPointer<ProductosController> m_productos;
};
