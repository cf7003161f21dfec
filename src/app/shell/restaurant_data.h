#pragma once

#include "app/shell/page_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The dashboard's values. Every load replaces what it owns whole; the initial values are what a
// station shows before its first refresh.
struct DashboardState {
    QList<QJsonObject> salesHistory;   // closed sales {fecha, total}, oldest first (chart, statistics)
    QList<QJsonObject> forecastSeries; // forecast points {fecha?, total}, from the AI forecast
    QString insightText = QStringLiteral("Aun no hay suficientes ventas para analizar.");
    QJsonObject biMetrics; // from the AI forecast; only "confianza" is shown
    QJsonObject biCurrent; // "bi_actual" of the summary, passed on to the forecast and the assistant
    QString topDish = QStringLiteral("Sin datos");
    qint64 topDishCount = 0;
    qint64 recentComandas = 0;
    double avgSale = 0;
    double salesVariation = 0; // percent, last cut against the one before
    double avgTip = 0;
    double minSale = 0;
    double maxSale = 0;
    double avgPerDish = 0;
    QString leastDish = QStringLiteral("Sin datos");
    qint64 leastDishCount = 0;
    double nextCutEstimate = 0;      // from the AI forecast
    QList<QJsonObject> topTables;    // {mesa, cuentas}
    QList<QJsonObject> lowStock;     // used by the assistant
    QList<QJsonObject> staffRanking; // {nombre, eficiencia}
};

// The last closed cash cut (GET /ventas_ultima_fecha). `cargando` clears when its load ends,
// whatever the result.
struct UltimoCorte {
    double total = 0;
    QString fecha;
    bool cargando = true;
};

// A row of the sales list (/db_admin/ventas) reduced to what is read of it. The list holds every
// closed account with its dishes, thousands of them, and only the date and the total are ever
// shown, counted or summed; kept whole they took tens of megabytes.
struct VentaRegistrada {
    enum class Fecha : quint8 { Ausente, Nula, Texto };
    Fecha tipoFecha = Fecha::Ausente;
    QString fecha;    // the text of `fecha` (json::readString) when it is Texto
    QJsonValue total; // as received; Undefined when absent

    static VentaRegistrada from(const QJsonObject &row);
    // `fecha` as read when present and not null.
    std::optional<QString> fechaTexto() const {
        return tipoFecha == Fecha::Texto ? std::optional<QString>(fecha) : std::nullopt;
    }
    // The row with the two fields as they read: {fecha, total}, each only when it was there.
    QJsonObject fila() const;
};
QList<QJsonObject> filas(const QList<VentaRegistrada> &ventas);

// The data the administration pages share, filled by the shell's full refresh (at start, every
// 180 s and after realtime bursts). Pages read it through their context and ask it to reload; none
// keeps its own copy. Each dataset has its change signal; every load handles its own failures and
// never throws.
//
//   connect(context().data, &RestaurantData::dashboardChanged, this, &MyPage::refresh);
//   (void)context().data->cargarResumenAnalytics();
//
// Requests go to the business service of the installation settings (the access layer adds the
// local server), the waiter list and the table copy to the account service.
class RestaurantData : public QObject {
    Q_OBJECT
public:
    explicit RestaurantData(QObject *parent = nullptr);

    // Who the loads run for. Unset values are read from the stored session when a refresh starts
    // (role id 0 and no restaurant when none is stored).
    void setCuenta(int rolId, std::optional<qint64> restauranteId);

    // --- Datasets ------------------------------------------------------------------------------
    const DashboardState &dashboard() const { return m_dashboard; }
    // Dishes (/db_admin/platos, else /platos) and tables (/db_admin/mesas, else /mesas) as objects;
    // a bare name in a plain list becomes {nombre}.
    const QList<QJsonObject> &platos() const { return m_platos; }
    const QList<QJsonObject> &mesas() const { return m_mesas; }
    // Inventory products, each normalised to {id (as received), nombre, cantidad, comentario} with
    // the last three as texts; recipes as received.
    const QList<QJsonObject> &inventario() const { return m_inventario; }
    const QList<QJsonObject> &recetas() const { return m_recetas; }
    // Every sale row of /db_admin/ventas (or the last cut alone when that list is empty).
    const QList<VentaRegistrada> &ventasAdmin() const { return m_ventasAdmin; }
    // Waiter accounts of the account service (administrators only).
    const QJsonArray &meseros() const { return m_meseros; }
    const UltimoCorte &ultimoCorte() const { return m_ultimoCorte; }
    // The list loads' last problem, shown as a banner by the administration page ("" when none).
    QString adminError() const { return m_adminError; }

    // Changes the dashboard values in one step and announces it once. The AI forecast writes its
    // results (forecastSeries, insightText, biMetrics, nextCutEstimate) through this.
    void updateDashboard(const std::function<void(DashboardState &)> &change);

    // --- Loads ---------------------------------------------------------------------------------
    // The loads of one full refresh: products (with recipes), dishes, tables, sales, the waiters
    // (administrator), the last cut and the online notifications (administrator, cash desk)
    // together; when all have ended, the analytics summary with its forecast request.
    QCoro::Task<> cargarTodo();

    // GET /analytics/resumen, then the forecast request with the summary this station assembled.
    // A failing or refused summary rebuilds the history from the sales list and names the problem
    // in the insight text. No guard: the answer that arrives last wins.
    QCoro::Task<> cargarResumenAnalytics();

    QCoro::Task<> cargarProductos(); // only with a restaurant id; then the recipes
    QCoro::Task<> cargarRecetasInventario();
    QCoro::Task<> cargarPlatosAdmin();
    QCoro::Task<> cargarMesasAdmin(); // then copies the list to the account service
    QCoro::Task<> cargarVentasAdmin();
    QCoro::Task<> cargarMeseros();
    QCoro::Task<> cargarVentasUltimaFecha();

    // --- Hooks of work that lives elsewhere ----------------------------------------------------
    // The AI forecast, asked after every summary load (also a failed one) with the summary map to
    // send. Until one is installed the step does nothing and the insight texts stay as the summary
    // left them.
    using ForecastRequest = std::function<QCoro::Task<>(QJsonObject resumen)>;
    void setForecastRequest(ForecastRequest request) { m_forecast = std::move(request); }
    // The online notifications load of a full refresh (administrator and cash desk).
    using Load = std::function<QCoro::Task<>()>;
    void setNotificationsLoad(Load load) { m_notifications = std::move(load); }

    // Forecast requests made so far (tests see the hook's call site work without a forecast).
    int forecastRequests() const { return m_forecastRequests; }

signals:
    void dashboardChanged();
    void platosChanged();
    void mesasChanged();
    void inventarioChanged();
    void recetasChanged();
    void ventasAdminChanged();
    void meserosChanged();
    void ultimoCorteChanged();
    void adminErrorChanged(const QString &text);

private:
    struct Lista {
        QList<QJsonObject> rows;
        bool ok = false; // answered 200 with an array
    };
    // The same road and rules as the pages' controllers: nothing once this is gone or, for a load,
    // once a newer load of its dataset began.
    QCoro::Task<std::optional<PageAnswer>> request(PageRequest request);
    // A list of load `carga` of `dataset`; empty when it failed or is stale.
    QCoro::Task<Lista> getList(QString path, bool plain, const char *dataset, quint64 carga);
    // The sales list, each row reduced as it is decoded; empty when the load failed.
    QCoro::Task<QList<VentaRegistrada>> getVentas(quint64 carga);
    // The body of a list answered 200 to a still current load; nothing after naming the problem in
    // the banner, or when stale.
    QCoro::Task<std::optional<QByteArray>> getBody(QString path, const char *dataset, quint64 carga);
    // The checks of a decoded list: whether its rows are taken (the banner names what is wrong).
    bool aceptarLista(const QString &path, bool plain, bool isArray, bool rowsOk, bool empty);
    QCoro::Task<> pedirPronostico(QJsonObject resumen);
    void setAdminError(const QString &text);
    // Loads of one dataset are numbered: an answer is applied only while its load is still the
    // latest of its dataset, so a late answer never replaces a newer one.
    bool cargaVigente(const char *dataset, quint64 carga) const { return m_cargas.isCurrent(dataset, carga); }
    int rolId() const;
    std::optional<qint64> restauranteId() const;

    DashboardState m_dashboard;
    QList<QJsonObject> m_platos;
    QList<QJsonObject> m_mesas;
    QList<QJsonObject> m_inventario;
    QList<QJsonObject> m_recetas;
    QList<VentaRegistrada> m_ventasAdmin;
    QJsonArray m_meseros;
    UltimoCorte m_ultimoCorte;
    QString m_adminError;

    std::optional<int> m_rolId;
    std::optional<std::optional<qint64>> m_restauranteId;
    ForecastRequest m_forecast;
    Load m_notifications;
    int m_forecastRequests = 0;
    LoadGenerations m_cargas;
};

// What the dashboard derives from its values: pure functions, shared by the dashboard page and the
// assistant.
namespace analytics {

// The local reconstruction of the sales history from the sales list: rows with a non-blank
// `fecha` and a total above 0, as {fecha: the date before the first blank, total}, sorted by that
// text, the last 30. Two sales of one day stay two entries.
QList<QJsonObject> ventasHistoryFromAdmin(const QList<VentaRegistrada> &ventas);

// Average, smallest, largest of the totals above 0, and the variation in percent of the last
// against the second-last (0 with fewer than two, or when the second-last is 0).
struct Stats {
    double promedio = 0;
    double minima = 0;
    double maxima = 0;
    double variacion = 0;
};
Stats ventasStatsFromHistory(const QList<QJsonObject> &history);

// The insight text that may be shown as a conclusion: fixed warnings while the history is too thin.
QString biInsightSeguro(const DashboardState &state);
// Staff efficiency in percent: 0 without waiters, 65 without comandas, else 75 + comandas / 5,
// at most 98.
int eficienciaPersonal(const DashboardState &state, qsizetype meseros);
// "confianza" of the forecast's metrics, else "insuficiente" below 4 history entries, else "baja".
QString confidenceLabel(const DashboardState &state);

// Applies a summary answered 200 (decoded leniently) to `state`, with the sales list for the local
// reconstruction. Returns the summary to hand to the forecast.
QJsonObject aplicarResumen(DashboardState &state, const QJsonObject &resumen,
                           const QList<VentaRegistrada> &ventas);
// Applies a summary that could not be had: `status` > 0 for a refused one, 0 for a failed request.
// Returns the map to hand to the forecast.
QJsonObject aplicarResumenFallido(DashboardState &state, int status, const QList<VentaRegistrada> &ventas);

} // namespace analytics
