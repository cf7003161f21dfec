#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class Debouncer;

// One dish of the selected table's open account: the order lines of that dish added up.
struct LineaPedido {
    QString plato;
    int cantidad = 0;
    double total = 0;  // pesos
    QString titulares; // the account holders, joined by ", "
    friend bool operator==(const LineaPedido &, const LineaPedido &) = default;
};

// What the ticket view shows: a snapshot of the table when the view was opened.
struct TicketData {
    QString mesa;
    QList<LineaPedido> lineas;
    double subtotal = 0;
    double servicio = 0;
    double total = 0;
    api::EmpresaInfo empresa;
    QString qrPayload;
};

// The cash desk: the tables, the selected table's open account grouped by dish, the bill's amounts,
// closing the account and asking the server for the bill. The bill itself is printed by the
// station's print monitor (in the cash register's layout, whichever page is open); this page only
// shows that monitor's state.
class CajaController : public PageController {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds recarga{180000};
        std::chrono::milliseconds debounce{350};
    };

    explicit CajaController(PageContext context, const Timings &timings, QObject *parent = nullptr);
    explicit CajaController(PageContext context, QObject *parent = nullptr)
        : CajaController(std::move(context), Timings(), parent) {}
    ~CajaController() override;

    // The first visit starts the page: tables, company, printer label, the reload timer and the
    // events.
    void activated() override;
    void dispose() override;
    void iniciar();

    // --- State -----------------------------------------------------------------------------------
    const QStringList &mesas() const { return m_mesas; }
    bool cargandoMesas() const { return m_cargandoMesas; }
    const QString &mesaSeleccionada() const { return m_mesa; } // empty: none
    bool hayMesa() const { return !m_mesa.isEmpty(); }
    const QList<LineaPedido> &lineas() const { return m_lineas; }
    bool cargandoPedidos() const { return m_cargandoPedidos; }
    bool cerrando() const { return m_cerrando; }
    // The station's print monitor's last status line (empty without a shell).
    QString estadoImpresion() const;
    bool platoOcupado(const QString &plato) const { return m_ocupados.contains(plato); }
    const api::EmpresaInfo &empresa() const { return m_empresa; }
    const QString &etiquetaImpresora() const { return m_etiquetaImpresora; }
    QString qrPayload() const;

    double subtotal() const;
    double servicio() const { return servicioDe(subtotal()); }
    double total() const { return subtotal() + servicio(); }
    // The holders of every line, split at ",", trimmed, each once, joined by ", "; else the table;
    // else "Selecciona una mesa".
    QString subtituloTiquete() const;
    bool puedeVerTiquete() const { return hayMesa() && !m_lineas.isEmpty(); }
    bool puedeCerrar() const { return puedeVerTiquete() && !m_cerrando; }
    TicketData ticket() const;
    // "Se eliminara \"<plato>\" de la mesa <mesa>."
    QString textoEliminar(const QString &plato) const;

    // --- Operations ------------------------------------------------------------------------------
    QCoro::Task<> cargarMesas();
    void seleccionarMesa(const QString &mesa);
    QCoro::Task<> cargarPedidos();
    QCoro::Task<> refrescarCaja();
    QCoro::Task<> cargarEmpresa();
    QCoro::Task<> disminuirPedido(QString plato);
    // The request behind "Eliminar plato", once the page has asked for confirmation.
    QCoro::Task<> eliminarPedido(QString plato);
    QCoro::Task<> cerrarCuenta();
    QCoro::Task<> enviarTicketAImpresion();
    // The ticket view's own word on each tap of "Imprimir tiquete" (the request's outcome follows).
    void avisarTicketEnviado() {
        notify(QStringLiteral("Ticket enviado a impresión"), MessageKind::Success, 4000);
    }
    // Emits ticketRequested with the snapshot, only with a table that has order lines.
    void abrirVistaTicket();
    // The printer picker's answer for "caja" (nothing: the default printer).
    void impresoraElegida(const std::optional<QString> &target);

    // Service charge of the bill: 8 % of the subtotal.
    static double servicioDe(double subtotal) { return subtotal * 0.08; }
    // The target without its first "tcp://", or "Predeterminada" when absent or blank.
    static QString etiquetaPara(const std::optional<QString> &target);

signals:
    // Anything the page shows changed.
    void changed();
    void ticketRequested(const TicketData &data);

private:
    struct TextosOperacion {
        QString sinConexion;
        QString hecho;
        QString fallo;
    };
    QCoro::Task<> operarPlato(QString path, QString plato, TextosOperacion textos);
    void onEvent();

    Timings m_timings;
    QStringList m_mesas;
    bool m_cargandoMesas = false;
    QString m_mesa;
    QList<LineaPedido> m_lineas;
    bool m_cargandoPedidos = false;
    bool m_cerrando = false;
    bool m_iniciado = false;
    QSet<QString> m_ocupados;
    api::EmpresaInfo m_empresa;
    bool m_empresaLeida = false; // the server's company record came at least once
    QString m_etiquetaImpresora;
    QTimer m_recarga;
    Debouncer *m_debounce = nullptr;
};

namespace caja::detail {

// Groups the reply of /pedidos_mesa by dish, in order of first appearance. Nothing when the reply
// is not a list, an element is not an object, or a quantity is not an integer.
std::optional<QList<LineaPedido>> agruparPedidos(const QJsonValue &reply);

} // namespace caja::detail
