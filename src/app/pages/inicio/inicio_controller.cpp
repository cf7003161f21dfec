/*
 * Turns the shared restaurant data into the texts of the dashboard and merges several change
 * signals into one. The functions in `detail` depend on their arguments alone and store nothing,
 * so the page can call them again at each refresh. The controller adds access to the data, the
 * reload of the summary and the change of tab, and copes with data, preferences or the tab
 * callback being absent.
 */
#include "app/pages/inicio/inicio_controller.h"

#include "app/shell/shell_preferences.h"
#include "common/json_readers.h"
#include "common/money.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace inicio::detail {

QString pesos(double amount) {
    return QString(QStringLiteral("$") + money::decimalPatternCO(amount));
}

// "..." is the placeholder the metric functions use while there is no value, and a currency after
// it or after blank text would make no sense.
bool muestraMoneda(const QString &value) {
    return value != QStringLiteral("...") && !value.trimmed().isEmpty();
}

Metric ultimoCorte(const UltimoCorte &corte) {
    // Keeps what stands before the first space, dropping a time that follows the date; text
    // without a space stays whole.
    const QString dia = corte.fecha.section(QLatin1Char(' '), 0, 0);
    return {corte.cargando ? QStringLiteral("...") : pesos(corte.total),
            corte.fecha.isEmpty() ? QStringLiteral("Sin datos") : QString(QStringLiteral("Fecha: ") + dia),
            QStringLiteral("Caja cerrada")};
}

// The count decides whether a dish is shown: with 0 the name is replaced by the placeholder,
// whatever topDish holds.
Metric platoTop(const DashboardState &state) {
    return {state.topDishCount != 0 ? state.topDish : QStringLiteral("..."),
            QString(QString::number(state.topDishCount) + QStringLiteral(" pedidos registrados")),
            QString(QStringLiteral("Comandas: ") + QString::number(state.recentComandas))};
}

Metric actualizaciones(qsizetype productos, bool avisos) {
    return {QString::number(productos), QStringLiteral("Productos en inventario"),
            avisos ? QStringLiteral("Avisos activos") : QStringLiteral("Avisos off")};
}

// The percentage is computed only with at least one waiter. The badge depends on the recent orders
// instead, so a percentage can stand beside "Sin comandas".
Metric eficiencia(const DashboardState &state, qsizetype meseros) {
    return {meseros > 0
                ? QString(QString::number(analytics::eficienciaPersonal(state, meseros)) + QLatin1Char('%'))
                : QStringLiteral("..."),
            QString(QString::number(meseros) + QStringLiteral(" meseros registrados")),
            state.recentComandas < 1 ? QStringLiteral("Sin comandas") : QStringLiteral("Actividad real")};
}

QString estadoInventario(const QString &cantidad) {
    // Strictly above 5: "5" gives "Revisar" and "6" gives "OK".
    return json::toDouble(QJsonValue(cantidad)) > 5 ? QStringLiteral("OK") : QStringLiteral("Revisar");
}

QString textoPlatoTop(const DashboardState &state) {
    if (state.topDishCount == 0)
        return QStringLiteral("Todavia no hay comandas suficientes para destacar un plato.");
    return QString(state.topDish + QStringLiteral(" lidera con ") + QString::number(state.topDishCount) +
                   QStringLiteral(" pedidos recientes."));
}

// Nine lines are fixed, and the table and staff lines follow when their lists have an entry, so
// the result has 9 to 11 lines. InicioPage::rebuildBI() copes with the changing count.
QList<QPair<QString, QString>> lineasBI(const DashboardState &state) {
    // Only the plus sign is added by hand, as the number brings its own minus: 12.5 gives
    // "+12.5%", 0 gives "+0.0%" and -4 gives "-4.0%".
    const QString variacion = QString((state.salesVariation >= 0 ? QStringLiteral("+") : QString()) +
                                      QString::number(state.salesVariation, 'f', 1) + QLatin1Char('%'));
    QList<QPair<QString, QString>> lines{
        {QStringLiteral("Promedio por corte"), pesos(state.avgSale)},
        {QStringLiteral("Venta minima"), pesos(state.minSale)},
        {QStringLiteral("Venta maxima"), pesos(state.maxSale)},
        {QStringLiteral("Variacion ultimo corte"), variacion},
        {QStringLiteral("Promedio propinas"), pesos(state.avgTip)},
        {QStringLiteral("Plato lider"), state.topDish},
        {QStringLiteral("Plato menor salida"),
         state.leastDishCount >= 1 ? QString(state.leastDish + QStringLiteral(" (") +
                                             QString::number(state.leastDishCount) + QLatin1Char(')'))
                                   : QStringLiteral("Sin datos")},
        {QStringLiteral("Promedio por plato"), pesos(state.avgPerDish)},
        {QStringLiteral("Confianza BI"), analytics::confidenceLabel(state)},
    };
    // Takes the list's first entry as the busiest table, so it relies on the order the state
    // arrives in; the same holds for the staff ranking below.
    if (!state.topTables.isEmpty()) {
        const QJsonObject &t = state.topTables.first();
        lines.append(
            {QStringLiteral("Mesa mas ocupada"),
             QString(json::readString(t.value(QStringLiteral("mesa"))) + QStringLiteral(" (") +
                     json::readString(t.value(QStringLiteral("cuentas"))) + QStringLiteral(" cuentas)"))});
    }
    if (!state.staffRanking.isEmpty()) {
        const QJsonObject &s = state.staffRanking.first();
        lines.append(
            {QStringLiteral("Personal destacado"),
             QString(json::readString(s.value(QStringLiteral("nombre"))) + QStringLiteral(" (") +
                     json::readString(s.value(QStringLiteral("eficiencia"))) + QStringLiteral("%)"))});
    }
    return lines;
}

QString proximoCorte(const DashboardState &state) {
    // The negated test sends 0, negative numbers and NaN alike to the empty text, on which the
    // page hides its line.
    if (!(state.nextCutEstimate > 0))
        return {};
    return QString(QStringLiteral("Proximo corte estimado: ") + pesos(state.nextCutEstimate));
}

} // namespace inicio::detail

InicioController::InicioController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent) {
    if (RestaurantData *d = data()) {
        // The signals share one pointer-to-member type, which lets a single loop connect them all
        // to `changed`.
        for (auto signal : {&RestaurantData::dashboardChanged, &RestaurantData::inventarioChanged,
                            &RestaurantData::meserosChanged, &RestaurantData::ultimoCorteChanged,
                            &RestaurantData::ventasAdminChanged})
            connect(d, signal, this, &InicioController::changed);
    }
    // `this->` is needed: the parameter `context` hides the accessor of that name and has already
    // been moved into the base class.
    if (ShellPreferences *p = this->context().preferences)
        connect(p, &ShellPreferences::notificationsEnabledChanged, this, &InicioController::changed);
}

bool InicioController::notificationsEnabled() const {
    // Without preferences, notices count as switched on.
    return !context().preferences || context().preferences->notificationsEnabled();
}

// Does nothing once the controller is disposed or when there is no data. Nothing after the
// co_await touches the controller, so it may be gone by the time the load ends.
QCoro::Task<> InicioController::actualizarInsight() {
    if (isDisposed() || !data())
        co_return;
    QPointer d(data());
    co_await d->cargarResumenAnalytics();
}

QList<QJsonObject> InicioController::filasHistorico() const {
    if (!data())
        return {};
    // A copy, because it is reversed below: the dashboard's own list must stay oldest first for
    // the chart. Rows A, B, C come out as C, B, A.
    QList<QJsonObject> rows = data()->dashboard().salesHistory;
    if (rows.isEmpty())
        rows = analytics::ventasHistoryFromAdmin(data()->ventasAdmin());
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void InicioController::irA(const QString &tab) {
    // goToTab is a callback that may be empty, and calling an empty one would fail.
    if (!isDisposed() && context().goToTab)
        context().goToTab(tab);
}
