#pragma once

#include "app/shell/page_controller.h"
#include "net/api.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <optional>

class Debouncer;

// A comanda shown under "Comandas recientes": the job's table, time, holder, waiter, note and the
// items that passed the kitchen's categories when it arrived.
struct ComandaReciente {
    qint64 id = -1;
    QString mesa;
    QString fecha;
    QString titular;
    QString mesero;
    QString comentario;
    QJsonArray items;
};

// A history job as its card shows it.
struct ComandaHistorial {
    qint64 id = -1;
    bool impresa = false;
    QString titulo; // table, then " · " + holder when there is one
    QString items;  // "Bandeja paisa x2, Ajiaco x1"
    QString printedAt;
};

// The kitchen's page ("Comandas"): the comandas the server queued for "cocina", filtered by the
// kitchen's categories, which the cook authorizes for printing or clears; the day's history; the
// kitchen printer and the categories. The page never prints: the station's print monitor takes an
// authorized job from the queue.
class ComandasController : public PageController {
    Q_OBJECT
public:
    static constexpr int kMaxRecientes = 12;
    static constexpr int kMaxHistorial = 20;

    explicit ComandasController(PageContext context, QObject *parent = nullptr);
    ~ComandasController() override;

    // The first showing starts the loop; later ones change nothing.
    void activated() override;
    void dispose() override;

    // --- State ------------------------------------------------------------------------------------
    bool loopActive() const { return m_loopActive; }
    bool loading() const { return m_loading; }
    QString statusText() const { return m_status; }
    std::optional<QDateTime> lastQuery() const { return m_lastQuery; }
    // "Sin consultas" before the first query, else its start as dd/mm/yyyy hh:mm.
    QString ultimaConsultaTexto() const;
    const api::EmpresaInfo &empresa() const { return m_empresa; }
    QString printerLabel() const { return m_printerLabel; }
    QSet<qint64> notifiedIds() const { return m_notified; }
    bool isBusy(qint64 id) const { return m_busy.contains(id); }
    const QMap<qint64, QJsonObject> &pending() const { return m_pending; }
    const QList<ComandaReciente> &recent() const { return m_recent; }
    const QList<QJsonObject> &history() const { return m_history; }
    // The history's date field: the one chosen, else today's (read now, so it follows midnight);
    // after a failed load of another day, the day of the list on show.
    QString fechaHistorial() const;
    QSet<QString> categorias() const { return m_categorias; }
    // "Categorias: " + the categories sorted and joined by ", ", or "ninguna".
    QString categoriasTexto() const;
    // The history's jobs in state "impreso" (the history is the date shown).
    int comandasImpresas() const;
    // The items of `items` that pass the current categories.
    QJsonArray itemsVisibles(const QJsonArray &items) const;
    // The first 20 history jobs as cards, without those that keep no item under the current
    // categories.
    QList<ComandaHistorial> historialVisible() const;
    QTimer *pollTimer() { return &m_timer; }

    // --- Operations -------------------------------------------------------------------------------
    // Once per controller: marks the loop active, queries the queue, loads the history and queries
    // again every 180 s.
    void iniciarImpresorLocal();
    // GET the kitchen queue and bring pending, recent and notified ids in line with it; then the
    // history. A call while one runs is dropped.
    QCoro::Task<> consultarPrintJobs();
    // One listed job: its payload (a comanda, with the company when it has none) is received with
    // notification. False when the job's id is not an integer.
    bool registrarPrintJobPendiente(const QJsonObject &job);
    // Keeps `payload` as pending; adds a card when an item passes the categories; with `notificar`
    // announces it once per id.
    void registrarComandaRecibida(qint64 id, QJsonObject payload, bool notificar = true);
    // POST authorize / done for a job; one request per id at a time.
    QCoro::Task<> procesarPrintJob(qint64 id);
    QCoro::Task<> marcarJobComoImpreso(qint64 id);
    // GET the history of the date field (all dates when it is empty).
    QCoro::Task<> cargarHistorialComandas();
    // Writes `date` into the date field (yyyy-MM-dd) and reloads the history; today's date means
    // "today" from then on, also after midnight.
    QCoro::Task<> seleccionarFechaHistorial(QDate date);
    // Sets the date field as typed (trimmed when sent) without loading.
    void setFechaHistorial(const QString &fecha);
    // Where the date picker starts: the field's date, today when it does not parse, kept between
    // 1 January 2023 and today.
    QDate fechaInicialSelector() const;
    static QDate primeraFechaSelector() { return QDate(2023, 1, 1); }
    // The last day the date picker offers.
    QDate hoy() const { return context().today(); }
    // Every category worth offering, sorted by character codes.
    QStringList categoriasDisponibles() const;
    // Normalises and stores `categorias`, makes them current and receives every pending job again
    // without notification.
    void guardarCategoriasComanda(const QStringList &categorias);
    // The printer chosen for the kitchen: its target without "tcp://", or "Predeterminada".
    void setImpresoraElegida(const std::optional<QString> &target);
    // GET the company record; only non-empty fields replace the current ones.
    QCoro::Task<> cargarEmpresa();

    static constexpr auto kEstadoInicial = "Impresor de cocina detenido";

signals:
    // The status panel (status, rows, buttons) changed.
    void changed();
    // The recent comandas, or the busy marks shown on them, changed.
    void recentChanged();
    // The history or the date field changed.
    void historyChanged();

private:
    void setStatus(const QString &status);
    void quitarReciente(qint64 id);
    // Whether the server took it; nothing when the controller went meanwhile.
    QCoro::Task<std::optional<bool>> enviarAccion(QString path);
    // The date a load asks for: the one chosen, else today's.
    QString fechaPedida() const;
    // After a failed load for `pedida`: the field goes back to the day of the list on show.
    void volverAFechaDeLista(const QString &pedida);

    // The day a history list was loaded for, and whether it was asked as "today".
    struct FechaLista {
        QString fecha;
        bool sigueHoy = false;
    };

    bool m_loopActive = false;
    bool m_loading = false;
    QString m_status = QString::fromLatin1(kEstadoInicial);
    std::optional<QDateTime> m_lastQuery;
    api::EmpresaInfo m_empresa;
    bool m_empresaLeida = false; // the server's company record came at least once
    QString m_printerLabel;
    QSet<qint64> m_notified;
    QSet<qint64> m_busy;
    QSet<qint64> m_settledDuringQuery; // authorized or cleared while the listing was out
    QMap<qint64, QJsonObject> m_pending;
    QHash<qint64, QDateTime> m_llegada; // when each pending job first arrived
    QList<ComandaReciente> m_recent;
    QList<QJsonObject> m_history;
    std::optional<QString> m_fecha;         // the date field as typed; none while it shows today
    std::optional<FechaLista> m_fechaLista; // none before a first list
    // While following today: the day of the list on show after a failed load of a newer day.
    std::optional<QString> m_fechaRetenida;
    QSet<QString> m_categorias;
    QTimer m_timer;
    Debouncer *m_realtime = nullptr;
};

namespace comandas::detail {
// dd/mm/yyyy hh:mm, 24-hour clock.
QString formatDate(const QDateTime &when);
// A printer target as its button shows it: without its first "tcp://", "Predeterminada" when blank.
QString etiquetaImpresora(const std::optional<QString> &target);
// "Impreso" history job into its card; nothing when no item passes `categorias`.
std::optional<ComandaHistorial> historialCard(const QJsonObject &job, const QSet<QString> &categorias);
// The items of `items` (objects only) that pass `categorias`.
QJsonArray itemsQuePasan(const QJsonArray &items, const QSet<QString> &categorias);
} // namespace comandas::detail
