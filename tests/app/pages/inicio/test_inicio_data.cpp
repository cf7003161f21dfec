// The dashboard's data, headless, against the development server on loopback: the full refresh
// and its loads per role, the analytics summary's three outcomes with their insight texts and the
// forecast request after each, the local reconstruction of the history, the statistics, the
// guarded insight, the staff efficiency and the confidence line.

#include "app/pages/inicio/inicio_controller.h"
#include "app/shell/restaurant_data.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// The total is a QJsonValue so that tests can send amounts as numbers, as numeric text or as text
// that is no number.
QJsonObject venta(const QString &fecha, const QJsonValue &total) {
    return {{"fecha", fecha}, {"total", total}};
}

// The rows as the shell keeps them.
QList<VentaRegistrada> registradas(const QList<QJsonObject> &rows) {
    QList<VentaRegistrada> out;
    for (const QJsonObject &row : rows)
        out << VentaRegistrada::from(row);
    return out;
}

// Rows in date order starting at 2026-01-01. The day is padded to two digits so that the dates
// also sort correctly as text.
QList<QJsonObject> history(std::initializer_list<double> totals) {
    QList<QJsonObject> out;
    int day = 1;
    for (double t : totals)
        out << venta(QStringLiteral("2026-01-%1").arg(day++, 2, 10, QLatin1Char('0')), t);
    return out;
}

QJsonArray array(const QList<QJsonObject> &list) {
    QJsonArray a;
    for (const QJsonObject &o : list)
        a.append(o);
    return a;
}

// A signed-in station with the shell's data and a forecast hook that records what it is sent.
struct Data {
    // Declared first because the constructor takes the server reference from it. Members are
    // destroyed in reverse order, so the environment also outlives the RestaurantData that talks
    // to its server.
    TestEnv env;
    DevServer &server;
    RestaurantData data;
    // One entry per forecast request, holding the summary object that was passed to the hook.
    QList<QJsonObject> forecasts;

    // Signs in before any load can run, then sets the role that decides what cargarTodo() fetches.
    // The forecast hook captures this, so a Data object must stay where it was built.
    explicit Data(const QString &user = QStringLiteral("admin"), int rol = 1) : server(env.startServer()) {
        TestEnv::shortRetries();
        env.signIn(user);
        data.setCuenta(rol, 1);
        data.setForecastRequest([this](QJsonObject resumen) -> QCoro::Task<> {
            forecasts << resumen;
            co_return;
        });
    }
    // Replaces the reply for one path until it is set again; tests call it a second time to change
    // the outcome on the same station.
    void answer(const QString &path, int status, const QByteArray &body) {
        support::faultEverywhere(server, path, support::answering(status, body));
    }
    void answerSummary(const QJsonObject &summary) {
        answer(QStringLiteral("/analytics/resumen"), 200, QJsonDocument(summary).toJson());
    }
    // waitFor() spins an event loop until the coroutine has finished, so the state can be checked
    // on the next line.
    void summary() { QCoro::waitFor(data.cargarResumenAnalytics()); }
    // Changes the server's rows and then loads them, because the history is rebuilt from the sales
    // the shell already holds, not from a fresh request.
    void sales(const QList<QJsonObject> &rows) {
        server.data().ventas = array(rows);
        QCoro::waitFor(data.cargarVentasAdmin());
    }
    const DashboardState &state() const { return data.dashboard(); }
    // Counts logged requests for one service and path; the account service and the business
    // service are counted apart.
    qsizetype requests(DevServer::Service service, const QString &path) const {
        return server.requests(service, path).size();
    }
};

} // namespace

// Tests that need the server build their own Data, so neither replies nor recorded forecasts carry
// over between them. Slots ending in _data supply the rows for the slot of the same name.
class TestInicioData : public QObject {
    Q_OBJECT
private slots:
    void initialValues();
    void fullRefreshLoadsThenSummarizes();
    void fullRefreshOfACashDesk();
    void summaryFieldsAreReadLeniently();
    void noHistoryAndNoSales();
    void zeroAverageTakesTheHistorysOwn();
    void zeroVariationIsRecomputed();
    void aWarningSelectsTheLocalText();
    void aRefusedSummaryRebuildsFromSales();
    void aFailedSummaryNamesTheConnection();
    void aSummaryThatIsTextReadsEmpty();
    void historyFromSales();
    void statistics_data();
    void statistics();
    void guardedInsight_data();
    void guardedInsight();
    void efficiency_data();
    void efficiency();
    void confidence();
    void lastCutLoads_data();
    void lastCutLoads();
    void largeListsLoadWhole();
    void deletedWhileLoadingChangesNothing();
};

void TestInicioData::initialValues() {
    RestaurantData data;
    const DashboardState &s = data.dashboard();
    QCOMPARE(s.insightText, QStringLiteral("Aun no hay suficientes ventas para analizar."));
    QCOMPARE(s.topDish, QStringLiteral("Sin datos"));
    QCOMPARE(s.leastDish, QStringLiteral("Sin datos"));
    QCOMPARE(s.topDishCount, 0);
    QCOMPARE(s.avgSale, 0.0);
    QVERIFY(s.salesHistory.isEmpty() && s.forecastSeries.isEmpty());
    // The last cut counts as loading before any request has been made; only an answer, good or
    // bad, clears the flag, as lastCutLoads checks.
    QCOMPARE(data.ultimoCorte().cargando, true);
    QCOMPARE(data.ultimoCorte().total, 0.0);
    QVERIFY(data.ultimoCorte().fecha.isEmpty());
}

void TestInicioData::fullRefreshLoadsThenSummarizes() {
    Data d;
    // The spy has to exist before the refresh, or the signal counted below would be missed.
    QSignalSpy changed(&d.data, &RestaurantData::dashboardChanged);
    QCoro::waitFor(d.data.cargarTodo());
    // Exactly one request per path: a load that ran twice would fail here just as a skipped one
    // would. The path is passed as the message so that a failure names it.
    for (const char *path : {"/inventario", "/inventario/recetas", "/db_admin/platos", "/db_admin/mesas",
                             "/db_admin/ventas", "/ventas_ultima_fecha", "/analytics/resumen"})
        QVERIFY2(d.requests(DevServer::Business, QLatin1String(path)) == 1, path);
    QCOMPARE(d.requests(DevServer::Account, QStringLiteral("/meseros.php")), 1);
    // The summary comes after every other load has been answered.
    const QList<DevServer::Request> log = d.server.requests();
    // Finds the last summary request. The loop above has already shown that there is one, so the
    // index cannot stay at -1.
    qsizetype summaryAt = -1;
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log.at(i).path == QStringLiteral("/analytics/resumen"))
            summaryAt = i;
    // A last-cut request logged after the summary would mean the summary had not waited for the
    // other loads.
    for (qsizetype i = summaryAt + 1; i < log.size(); ++i)
        QVERIFY(log.at(i).path != QStringLiteral("/ventas_ultima_fecha"));
    QCOMPARE(d.data.inventario().size(), 8);
    QCOMPARE(
        d.data.inventario().first(),
        (QJsonObject{{"id", 1}, {"nombre", "Arroz"}, {"cantidad", "25.4"}, {"comentario", "Bodega seca"}}));
    // A null comment is normalised to the empty text, a weighed quantity to its shortest form.
    QCOMPARE(d.data.inventario().at(3),
             (QJsonObject{{"id", 4}, {"nombre", "Pollo"}, {"cantidad", "2.3"}, {"comentario", ""}}));
    QCOMPARE(d.data.platos().size(), 16);
    QCOMPARE(d.data.mesas().size(), 15);
    QCOMPARE(d.data.meseros().size(), 7); // every demo staff account but the administrator
    QVERIFY(!d.data.ultimoCorte().cargando);
    // A month of cuts from the server, as sent.
    QCOMPARE(d.state().salesHistory.size(), 30);
    QCOMPARE(d.state().insightText, QStringLiteral("Generando analisis BI con IA del VPS..."));
    // One notification for the whole refresh, although the summary fills many fields of the
    // dashboard.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(d.forecasts.size(), 1);
    QCOMPARE(d.forecasts.first().value("ventas_historial").toArray().size(), 30);
    // Keys the server adds travel on to the forecast.
    QVERIFY(d.forecasts.first().contains("platos_top"));
    QVERIFY(d.forecasts.first().contains("ia_config"));
}

// The role decides the loads: role 2 runs the notifications hook once and does not ask for the
// waiters, while role 3 does not run the hook at all. Role 1, in fullRefreshLoadsThenSummarizes,
// does fetch the waiters.
void TestInicioData::fullRefreshOfACashDesk() {
    Data d(QStringLiteral("caja"), 2);
    int notifications = 0;
    d.data.setNotificationsLoad([&notifications]() -> QCoro::Task<> {
        ++notifications;
        co_return;
    });
    QCoro::waitFor(d.data.cargarTodo());
    // The missing request is checked as well as the empty list, since an empty list alone could
    // also come from a failed load.
    QCOMPARE(d.requests(DevServer::Account, QStringLiteral("/meseros.php")), 0);
    QCOMPARE(notifications, 1);
    QVERIFY(d.data.meseros().isEmpty());

    Data m(QStringLiteral("mesero"), 3);
    int none = 0;
    m.data.setNotificationsLoad([&none]() -> QCoro::Task<> {
        ++none;
        co_return;
    });
    QCoro::waitFor(m.data.cargarTodo());
    QCOMPARE(none, 0);
}

// Numbers may arrive as text, and a field that cannot be read falls back to its default without
// spoiling the others. The figures sent differ from those the history would give (average 200,
// lowest 100, highest 300, variation -33.3), so the checks also show that sent figures take
// precedence.
void TestInicioData::summaryFieldsAreReadLeniently() {
    Data d;
    d.answerSummary(
        {{"ventas_historial", array(history({100, 300, 200}))},
         {"promedio_ventas", "250.5"},
         {"variacion_ventas", -12.5},
         {"venta_minima", 90},
         {"venta_maxima", "310"},
         {"plato_top", "Bandeja paisa"},
         {"plato_top_cantidad", "12"},
         {"comandas_recientes", 12.5},
         {"promedio_propinas", "1500.5"},
         {"promedio_ventas_por_plato", "abc"},
         {"plato_menos_vendido_cantidad", 3},
         {"bi_actual", QJsonObject{{"ventas_hoy", 5}}},
         {"mesas_top", QJsonArray{QJsonObject{{"mesa", "Mesa 3"}, {"cuentas", 7}}, "x"}},
         {"eficiencia_personal", QJsonArray{QJsonObject{{"nombre", "Marta"}, {"eficiencia", 91}}}}});
    // Puts in an old forecast first; without it the checks that the summary clears these three
    // fields would pass on their initial values.
    d.data.updateDashboard([](DashboardState &s) {
        s.forecastSeries = history({1, 2});
        s.nextCutEstimate = 9;
        s.biMetrics = {{"confianza", "alta"}};
    });
    d.summary();
    const DashboardState &s = d.state();
    QCOMPARE(s.avgSale, 250.5);
    QCOMPARE(s.salesVariation, -12.5);
    QCOMPARE(s.minSale, 90.0);
    QCOMPARE(s.maxSale, 310.0);
    QCOMPARE(s.topDish, QStringLiteral("Bandeja paisa"));
    QCOMPARE(s.topDishCount, 12);
    QCOMPARE(s.recentComandas, 0); // not an integer
    QCOMPARE(s.avgTip, 1500.5);
    // The text abc is no number and reads as 0.
    QCOMPARE(s.avgPerDish, 0.0);
    QCOMPARE(s.leastDish, QStringLiteral("Sin datos"));
    // The count is kept although the dish's name was not sent and stays at its default.
    QCOMPARE(s.leastDishCount, 3);
    QCOMPARE(s.biCurrent, (QJsonObject{{"ventas_hoy", 5}}));
    // Two entries were sent; the one that is not an object is dropped and the other kept.
    QCOMPARE(s.topTables.size(), 1);
    QCOMPARE(s.staffRanking.first().value("nombre").toString(), QStringLiteral("Marta"));
    // In the order sent.
    QCOMPARE(s.salesHistory.at(1).value("total").toDouble(), 300.0);
    // The previous forecast is stale.
    QVERIFY(s.forecastSeries.isEmpty());
    QCOMPARE(s.nextCutEstimate, 0.0);
    QVERIFY(s.biMetrics.isEmpty());
    QCOMPARE(inicio::detail::lineasBI(s).at(3).second, QStringLiteral("-12.5%"));
    QCOMPARE(inicio::detail::lineasBI(s).at(9).second, QStringLiteral("Mesa 3 (7 cuentas)"));
    QCOMPARE(inicio::detail::lineasBI(s).at(10).second, QStringLiteral("Marta (91%)"));
}

// With neither a history in the summary nor sales to rebuild one from, the insight says so and
// biInsightSeguro() gives its own fixed text. The forecast is requested all the same.
void TestInicioData::noHistoryAndNoSales() {
    Data d;
    d.sales({});
    d.answerSummary({{"plato_top", "Ajiaco santafereño"}});
    d.summary();
    QVERIFY(d.state().salesHistory.isEmpty());
    QCOMPARE(d.state().insightText,
             QStringLiteral("Aun no hay ventas cerradas para que la IA genere un pronostico."));
    QCOMPARE(analytics::confidenceLabel(d.state()), QStringLiteral("insuficiente"));
    QCOMPARE(analytics::biInsightSeguro(d.state()),
             QStringLiteral(
                 "BI: Sin ventas cerradas no hay base confiable para pronosticar. Accion: cierra cuentas "
                 "reales en caja y valida que ventas por mesa alimenten el historico. Confianza: "
                 "insuficiente."));
    QCOMPARE(d.forecasts.size(), 1);
}

// An average of 0 counts as not given and is taken from the history: (100 + 300 + 200) / 3 = 200.
// The lowest and highest amounts, absent here, come from the same rows.
void TestInicioData::zeroAverageTakesTheHistorysOwn() {
    Data d;
    d.answerSummary({{"ventas_historial", array(history({100, 300, 200}))}, {"promedio_ventas", 0}});
    d.summary();
    QCOMPARE(d.state().avgSale, 200.0);
    QCOMPARE(d.state().minSale, 100.0);
    QCOMPARE(d.state().maxSale, 300.0);
}

void TestInicioData::zeroVariationIsRecomputed() {
    Data d;
    d.answerSummary({{"ventas_historial", array(history({100, 300, 200}))}, {"variacion_ventas", 0}});
    d.summary();
    // Only the last two amounts count: going from 300 to 200 is a fall of a third, shown as -33.3%
    // with one decimal.
    QCOMPARE(d.state().salesVariation, (200.0 - 300.0) / 300.0 * 100.0);
    QCOMPARE(inicio::detail::lineasBI(d.state()).at(3).second, QStringLiteral("-33.3%"));
}

void TestInicioData::aWarningSelectsTheLocalText() {
    Data d;
    d.answerSummary({{"ventas_historial", array(history({100}))}, {"analytics_warning", "tablas viejas"}});
    d.summary();
    QCOMPARE(d.state().insightText,
             QStringLiteral("BI local activo con ventas cerradas. El detalle avanzado se "
                            "completa cuando Zelto actualice sus tablas."));
    // A warning made only of spaces counts as none. Using the same station shows that the local
    // text does not stick once the warning is gone.
    d.answerSummary({{"ventas_historial", array(history({100}))}, {"analytics_warning", "  "}});
    d.summary();
    QCOMPARE(d.state().insightText, QStringLiteral("Generando analisis BI con IA del VPS..."));
}

// A refusal keeps what an earlier summary delivered and recomputes only what the sales can tell.
// That is why a good summary is loaded first and the reply is switched to 500 afterwards.
void TestInicioData::aRefusedSummaryRebuildsFromSales() {
    Data d;
    d.answerSummary({{"plato_top", "Churrasco"}, {"plato_top_cantidad", 4}, {"comandas_recientes", 9}});
    d.summary();
    // Sent newest first, with times and one amount as text; the rebuilt history is in date order,
    // holds the day alone and has numeric totals.
    d.sales({venta("2026-02-02 13:00:00", 300), venta("2026-02-01 20:00:00", "100")});
    d.answer(QStringLiteral("/analytics/resumen"), 500, "{\"error\":\"boom\"}");
    d.summary();
    QCOMPARE(d.state().insightText,
             QStringLiteral(
                 "No pude leer analytics del Zelto (500). Revisa que el server local este actualizado."));
    QCOMPARE(d.state().salesHistory,
             (QList<QJsonObject>{venta("2026-02-01", 100.0), venta("2026-02-02", 300.0)}));
    QCOMPARE(d.state().avgSale, 200.0);
    // From 100 to 300 is a rise of 200 per cent. In the order the rows were sent it would have
    // been a fall of 66.7.
    QCOMPARE(d.state().salesVariation, 200.0);
    // What only the summary provides stays.
    QCOMPARE(d.state().topDish, QStringLiteral("Churrasco"));
    // The forecast is still asked, with the six keys.
    QCOMPARE(d.forecasts.size(), 2);
    const QJsonObject sent = d.forecasts.last();
    // QJsonObject returns its keys sorted, so the list can be compared whole and an extra key
    // would fail the test too.
    QCOMPARE(sent.keys(), (QStringList{"comandas_recientes", "plato_top", "plato_top_cantidad",
                                       "promedio_ventas", "variacion_ventas", "ventas_historial"}));
    QCOMPARE(sent.value("ventas_historial").toArray().size(), 2);
    QCOMPARE(sent.value("comandas_recientes").toInt(), 9);
    QCOMPARE(d.data.forecastRequests(), 2);
}

// A dropped connection gives a different text from a refusal, which names the status code. The
// history is still rebuilt and the forecast still requested.
void TestInicioData::aFailedSummaryNamesTheConnection() {
    Data d;
    d.sales({venta("2026-02-01 20:00:00", 100)});
    DevServer::Fault drop;
    drop.drop = true;
    // Both services drop the request, so neither of them can supply a summary in place of the
    // other.
    d.server.setFault(DevServer::Business, QStringLiteral("/analytics/resumen"), drop);
    d.server.setFault(DevServer::Local, QStringLiteral("/analytics/resumen"), drop);
    d.summary();
    QCOMPARE(d.state().insightText,
             QStringLiteral("Error cargando analytics del Zelto. Revisa conexion y server local."));
    QCOMPARE(d.state().salesHistory.size(), 1);
    QCOMPARE(d.forecasts.size(), 1);
    QVERIFY(d.forecasts.first().contains("bi_actual"));
    // One key more than after a refusal: bi_actual is sent here as well.
    QCOMPARE(d.forecasts.first().size(), 7);
}

// A 200 reply whose body is not JSON counts as an empty summary, not as a failure. The usual
// insight text appears, and the missing history and average come from the sales: (100 + 150) / 2 =
// 125.
void TestInicioData::aSummaryThatIsTextReadsEmpty() {
    Data d;
    d.sales({venta("2026-02-01 20:00:00", 100), venta("2026-02-02 20:00:00", 150)});
    d.answer(QStringLiteral("/analytics/resumen"), 200, "Zelto listo");
    d.summary();
    QCOMPARE(d.state().salesHistory.size(), 2);
    QCOMPARE(d.state().topDish, QStringLiteral("Sin datos"));
    QCOMPARE(d.state().avgSale, 125.0);
    QCOMPARE(d.state().insightText, QStringLiteral("Generando analisis BI con IA del VPS..."));
}

void TestInicioData::historyFromSales() {
    // 45 qualifying sales on distinct days, out of order, among rows that do not qualify.
    QList<QJsonObject> rows;
    // Counts down so that the rows arrive newest first; i is recoverable from the total, 1000 + i,
    // and the date lies 2 * i days after 2026-01-01.
    for (int i = 44; i >= 0; --i)
        rows << venta(QDate(2026, 1, 1).addDays(i * 2).toString(Qt::ISODate) + QStringLiteral(" 12:30:00"),
                      1000 + i);
    // Each of these lacks a usable date or a positive amount. The two dated 2027 would sort last
    // if let through, so the check on the last entry would catch them.
    rows << venta(QStringLiteral("   "), 500) << venta(QStringLiteral("2027-01-01"), 0)
         << QJsonObject{{"total", 700}} << venta(QStringLiteral("2027-01-02"), "abc");
    const QList<QJsonObject> h = analytics::ventasHistoryFromAdmin(registradas(rows));
    QCOMPARE(h.size(), 30);
    // Of 45 sales the latest 30 remain, i from 15 to 44, so the first is 1015 on 2026-01-31.
    QCOMPARE(h.first(), venta(QDate(2026, 1, 1).addDays(15 * 2).toString(Qt::ISODate), 1015.0));
    QCOMPARE(h.last(), venta(QDate(2026, 1, 1).addDays(44 * 2).toString(Qt::ISODate), 1044.0));
    // ISO dates sort as text in calendar order, so comparing strings is enough. Strictly less
    // holds because the sales fall on distinct days.
    for (qsizetype i = 1; i < h.size(); ++i)
        QVERIFY(h.at(i - 1).value("fecha").toString() < h.at(i).value("fecha").toString());
    // Two sales of one day stay two entries.
    QCOMPARE(analytics::ventasHistoryFromAdmin(
                 registradas({venta("2026-01-01 12:00", 5), venta("2026-01-01 13:00", 6)}))
                 .size(),
             2);
}

// The variation is the change between the last two amounts as a percentage of the earlier one: 100
// to 150 gives 50. With fewer than two amounts it is 0, which avoids a division by nothing.
void TestInicioData::statistics_data() {
    QTest::addColumn<QList<QJsonObject>>("history");
    QTest::addColumn<double>("promedio");
    QTest::addColumn<double>("minima");
    QTest::addColumn<double>("maxima");
    QTest::addColumn<double>("variacion");
    QTest::newRow("empty") << QList<QJsonObject>() << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one") << history({250}) << 250.0 << 250.0 << 250.0 << 0.0;
    QTest::newRow("up") << history({100, 150}) << 125.0 << 100.0 << 150.0 << 50.0;
    // Values of 0 are left out before the last two are compared.
    QTest::newRow("zero between") << history({100, 0, 200}) << 150.0 << 100.0 << 200.0 << 100.0;
    // Dropping the 0 leaves a single amount, so there is nothing to compare with and the variation
    // is 0.
    QTest::newRow("zero second-last") << history({0, 200}) << 200.0 << 200.0 << 200.0 << 0.0;
}

void TestInicioData::statistics() {
    // From here on the name history means the fetched rows and hides the helper function.
    QFETCH(QList<QJsonObject>, history);
    const analytics::Stats s = analytics::ventasStatsFromHistory(history);
    QTEST(s.promedio, "promedio");
    QTEST(s.minima, "minima");
    QTEST(s.maxima, "maxima");
    QTEST(s.variacion, "variacion");
}

// The insight is shown once the figures are known or four cuts exist; otherwise a fixed text takes
// its place. The first row passes with a single cut because its average and maximum are both set.
void TestInicioData::guardedInsight_data() {
    QTest::addColumn<QList<QJsonObject>>("history");
    QTest::addColumn<double>("avg");
    QTest::addColumn<double>("max");
    QTest::addColumn<bool>("insight");
    QTest::newRow("figures known") << history({100}) << 100.0 << 100.0 << true;
    QTest::newRow("four cuts") << history({1, 2, 3, 4}) << 0.0 << 0.0 << true;
    // One cut short of four, and a maximum of 5 does not help while the average is 0.
    QTest::newRow("three cuts") << history({1, 2, 3}) << 0.0 << 5.0 << false;
}

void TestInicioData::guardedInsight() {
    QFETCH(QList<QJsonObject>, history);
    QFETCH(double, avg);
    QFETCH(double, max);
    QFETCH(bool, insight);
    DashboardState s;
    s.salesHistory = history;
    s.avgSale = avg;
    s.maxSale = max;
    s.insightText = QStringLiteral("La IA dice");
    QCOMPARE(analytics::biInsightSeguro(s),
             insight ? QStringLiteral("La IA dice")
                     : QStringLiteral(
                           "BI: Hay pocos cortes cerrados para concluir tendencia. Accion: usar el ultimo "
                           "corte solo como referencia y acumular al menos 4 ciclos antes de decidir "
                           "compras o personal. Confianza: insuficiente."));
}

// The rows fit 75 plus a fifth of the comandas, cut to a whole number and capped at 98: 59 gives
// 86.8, so 86; 114 gives 97.8, so 97; 200 would give 115 and stops at 98. No comandas gives 65 and
// no waiters 0.
void TestInicioData::efficiency_data() {
    QTest::addColumn<qint64>("comandas");
    QTest::addColumn<int>("meseros");
    QTest::addColumn<int>("expected");
    // The cast is needed because Qt Test requires a value's type to match its column exactly; a
    // plain 200 would be an int.
    QTest::newRow("no waiters") << qint64(200) << 0 << 0;
    QTest::newRow("no comandas") << qint64(0) << 2 << 65;
    QTest::newRow("one") << qint64(1) << 2 << 75;
    QTest::newRow("truncates") << qint64(59) << 1 << 86;
    QTest::newRow("ceiling") << qint64(200) << 2 << 98;
    QTest::newRow("just below") << qint64(114) << 2 << 97;
}

void TestInicioData::efficiency() {
    QFETCH(qint64, comandas);
    QFETCH(int, meseros);
    QFETCH(int, expected);
    DashboardState s;
    s.recentComandas = comandas;
    QCOMPARE(analytics::eficienciaPersonal(s, meseros), expected);
}

void TestInicioData::confidence() {
    DashboardState s;
    s.salesHistory = history({1, 2, 3});
    QCOMPARE(analytics::confidenceLabel(s), QStringLiteral("insuficiente"));
    // The fourth cut lifts the label from insuficiente to baja; biInsightSeguro() uses the same
    // threshold of four.
    s.salesHistory = history({1, 2, 3, 4});
    QCOMPARE(analytics::confidenceLabel(s), QStringLiteral("baja"));
    s.biMetrics = {{"confianza", ""}};
    QCOMPARE(analytics::confidenceLabel(s), QStringLiteral("baja"));
    // A confidence delivered with the forecast's metrics takes precedence over the one derived
    // from the number of cuts.
    s.biMetrics = {{"confianza", "media"}};
    QCOMPARE(analytics::confidenceLabel(s), QStringLiteral("media"));
}

// A refusal and a body that is not JSON end alike, with a total of 0 and no date. In the good case
// the amount arrives as text and is read as a number.
void TestInicioData::lastCutLoads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("fecha");
    QTest::newRow("ok") << 200 << QByteArray("{\"total\":\"45000.5\",\"fecha\":\"2026-02-01 21:00:00\"}")
                        << 45000.5 << QStringLiteral("2026-02-01 21:00:00");
    QTest::newRow("refused") << 500 << QByteArray("{}") << 0.0 << QString();
    QTest::newRow("not json") << 200 << QByteArray("nada") << 0.0 << QString();
}

void TestInicioData::lastCutLoads() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(double, total);
    QFETCH(QString, fecha);
    Data d;
    d.answer(QStringLiteral("/ventas_ultima_fecha"), status, body);
    QSignalSpy changed(&d.data, &RestaurantData::ultimoCorteChanged);
    QCoro::waitFor(d.data.cargarVentasUltimaFecha());
    // The signal comes once for failures too, so a view waiting on the loading flag is always
    // released.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!d.data.ultimoCorte().cargando);
    QCOMPARE(d.data.ultimoCorte().total, total);
    QCOMPARE(d.data.ultimoCorte().fecha, fecha);
}

void TestInicioData::largeListsLoadWhole() {
    // Bodies large enough to be decoded away from the interface thread.
    Data d;
    QList<QJsonObject> rows;
    // Ten sales share each day, so 3000 rows cover 300 days and the 30 kept for the history are
    // those of the last three.
    for (int i = 0; i < 3000; ++i)
        rows << venta(QDate(2025, 1, 1).addDays(i / 10).toString(Qt::ISODate) + QStringLiteral(" 12:00:00"),
                      1000 + i);
    QJsonArray products;
    for (int i = 0; i < 2000; ++i)
        products.append(
            QJsonObject{{"id", i}, {"nombre", QStringLiteral("Producto %1").arg(i)}, {"cantidad", i % 9}});
    d.server.data().inventario = products;
    d.sales(rows);
    QCoro::waitFor(d.data.cargarProductos());
    QCOMPARE(d.data.ventasAdmin().size(), 3000);
    QCOMPARE(d.data.inventario().size(), 2000);
    // 13 % 9 is 4, sent as a number; the shell keeps quantities as text.
    QCOMPARE(d.data.inventario().at(13).value("cantidad").toString(), QStringLiteral("4"));
    const QList<QJsonObject> h = analytics::ventasHistoryFromAdmin(d.data.ventasAdmin());
    QCOMPARE(h.size(), 30);
    // The last ten rows have the same date and time, so 3999 comes last only if equal dates keep
    // the order in which they arrived.
    QCOMPARE(h.last().value("total").toDouble(), 3999.0);
    // A broken row still fails the whole list.
    d.server.data().inventario.append(QStringLiteral("no es un producto"));
    QCoro::waitFor(d.data.cargarProductos());
    // The failed load leaves the list from the previous one in place instead of emptying it.
    QCOMPARE(d.data.inventario().size(), 2000);
}

// A view can go away while its loads are under way; the coroutine must then end without touching
// the deleted object or requesting a forecast.
void TestInicioData::deletedWhileLoadingChangesNothing() {
    Data d;
    DevServer::Fault slow;
    // Holds back the replies of the business service long enough for the object to be deleted
    // while the requests are still open.
    slow.delayMs = 300;
    d.server.setFault(DevServer::Business, QStringLiteral("*"), slow);
    // Created on the heap, apart from the one inside d, so that the test can choose the moment of
    // deletion.
    auto *data = new RestaurantData;
    int forecasts = 0;
    data->setForecastRequest([&forecasts](QJsonObject) -> QCoro::Task<> {
        ++forecasts;
        co_return;
    });
    // A QCoro task starts at once and runs to its first wait, so the requests are already out when
    // the object is deleted on the next line.
    auto task = data->cargarTodo();
    delete data;
    // The task must still finish, or this would wait for ever. It is moved because a task cannot
    // be copied.
    QCoro::waitFor(std::move(task));
    // Longer than the 300 ms delay, so late replies arrive while the test is still running and the
    // counter captured by reference still exists.
    QTest::qWait(400);
    QCOMPARE(forecasts, 0);
}

// Creates the application object that the event loops behind waitFor() and qWait() depend on.
QTEST_MAIN(TestInicioData)
#include "test_inicio_data.moc"
