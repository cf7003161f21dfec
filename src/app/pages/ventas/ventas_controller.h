#pragma once

#include "common/money.h"

#include "app/shell/page_controller.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The day's closed accounts in the order received. When the reply splits cleanly into accounts they
// stay as its text, each account decoded when it is drawn or edited: decoded whole, a day of 10,000
// accounts held about 18 MiB of JSON objects, its text a fifth of that. Copies share their data.
class CuentasCerradas {
public:
    CuentasCerradas() = default;
    // Accounts decoded already.
    explicit CuentasCerradas(QList<QJsonObject> cuentas);
    // The accounts of the JSON array `body`; nothing unless it splits into objects alone
    // (json::arrayElements), when it must be decoded whole to tell what it holds.
    static std::optional<CuentasCerradas> deTexto(const QByteArray &body);

    qsizetype size() const { return m_datos->cuentas.size(); }
    bool isEmpty() const { return size() == 0; }
    QJsonObject at(qsizetype index) const;
    QJsonObject first() const { return at(0); }
    // The dish rows of account `index` (ventas::detail::items), counted once.
    int items(qsizetype index) const { return m_datos->cuentas.at(index).items; }
    // Sum of `subtotal` over the accounts, in their order.
    double subtotal() const { return m_datos->subtotal; }

    class Iterador {
    public:
        Iterador(const CuentasCerradas *cuentas, qsizetype index) : m_cuentas(cuentas), m_index(index) {}
        QJsonObject operator*() const { return m_cuentas->at(m_index); }
        Iterador &operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterador &other) const { return m_index == other.m_index; }

    private:
        const CuentasCerradas *m_cuentas;
        qsizetype m_index;
    };
    Iterador begin() const { return {this, 0}; }
    Iterador end() const { return {this, size()}; }
    bool operator==(const CuentasCerradas &other) const;

private:
    struct Cuenta {
        qsizetype inicio = 0; // in `texto`; unused when decoded already
        qsizetype largo = 0;
        int items = 0;
    };
    struct Datos {
        QByteArray texto;
        QList<QJsonObject> decodificadas; // when not kept as text
        QList<Cuenta> cuentas;
        double subtotal = 0;
    };
    void contar(const QJsonObject &cuenta, Cuenta &c);
    std::shared_ptr<Datos> m_datos = std::make_shared<Datos>();
};

// The "Ventas" page's state and operations: the accounts closed at the cash register on one day,
// their count and subtotal, and the corrections of a closed account. The writes use PUT and DELETE
// first and repeat as a POST to a sub-path when not answered 200, for networks that only let GET
// and POST through.
class VentasController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;

    // Every visit shows today's accounts: sets today's date and loads.
    void activated() override;

    // The date input ("yyyy-MM-dd" when set from here; the user's text as it is otherwise).
    QString fecha() const { return m_fecha; }
    void setFecha(const QString &fecha);
    const CuentasCerradas &ventas() const { return m_ventas; }
    bool cargando() const { return m_cargando; }
    // Sum of `subtotal` over the loaded accounts.
    double subtotalDia() const;

    // Date picker bounds: 1 January 2023 to today; the initial date is the input's date clamped
    // into them, or today when the input is no date.
    static QDate fechaMinima() { return QDate(2023, 1, 1); }
    QDate fechaMaxima() const { return context().today(); }
    QDate fechaInicialSelector() const;

    // GET /ventas_cuentas (with `fecha` when the trimmed input is not empty). A status other than
    // 200 or a failed load keeps the previous list and shows nothing. A load overtaken by a newer
    // one changes nothing: the newer one's answer is shown and ends the busy mark.
    QCoro::Task<> cargarVentas();
    // A date picked: written into the input, then the list is loaded.
    QCoro::Task<> seleccionarFecha(QDate fecha);

    // The edit dialog's inputs, as typed.
    struct Edicion {
        QString titular;
        QString mesa;
        QString fecha;
        QString subtotal;
    };
    // PUT, falling back to POST .../update; the answer's message, a reload on 200.
    QCoro::Task<> editarVenta(QJsonObject venta, Edicion edicion);
    // DELETE, falling back to POST .../delete with {id}; the answer's message, a reload on 200.
    QCoro::Task<> eliminarVenta(QJsonObject venta);

signals:
    void ventasChanged();
    void cargandoChanged(bool cargando);
    void fechaChanged(const QString &fecha);

private:
    void setCargando(bool on);
    QCoro::Task<> corregir(PageRequest primero, PageRequest respaldo, QString sinConexion);

    QString m_fecha;
    CuentasCerradas m_ventas;
    std::optional<QString> m_fechaLista; // the date m_ventas was loaded for; none before a first list
    bool m_cargando = false;
};

namespace ventas::detail {

// "$" + the amount rounded to whole pesos, no thousands separator; the value read leniently.
QString money(const QJsonValue &value);
// A number as it is; any other value through its text, parsed with a point as decimal separator;
// absent or unparsable give 0.
double leerNumero(const QJsonValue &value);
// {titular, mesa, fecha, subtotal} in that order: the texts trimmed, the subtotal a number.
QByteArray cuerpoEdicion(const VentasController::Edicion &edicion, double subtotal);
// The subtotal to save: the account's own amount while the field still shows it in whole pesos
// (as the dialog fills it), else what was typed, read as pesos ("12.500" is 12500).
money::Lectura subtotalEditado(const QJsonObject &venta, const QString &typed);
// "yyyy-MM-dd".
QString fechaTexto(QDate date);
// What a card shows.
QString titular(const QJsonObject &venta);          // "Sin titular" when absent, null or blank
QString mesaYHora(const QJsonObject &venta);        // mesa + " - " + created_at
QList<QJsonObject> items(const QJsonObject &venta); // none when `items` is no list
QString cantidad(const QJsonObject &item);          // as received; "1" when absent

} // namespace ventas::detail
