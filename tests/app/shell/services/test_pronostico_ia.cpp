// The AI forecast against the development server on loopback: no request without closed sales,
// the request body, the answers of every status, a server too slow for the time limit and one
// that cannot be reached, a forecast overtaken by a newer one or outlived by its owner.

#include "app/shell/services/pronostico_ia.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using inicio::PronosticoIa;
using Resultado = PronosticoIa::Resultado;

namespace {

const QString kPath = QStringLiteral("/ai_sales_forecast.php");

// Members are built in this order and destroyed in reverse: `server` refers to what `env` started,
// so `env` must come first. All forecasts of one fixture share `owner` and `loads`, which is what
// lets a newer one overtake an older one.
struct Fixture {
    TestEnv env;
    DevServer &server;
    QObject owner;
    LoadGenerations loads;
    Fixture() : server(env.startServer()) {
        TestEnv::shortRetries();
        env.signIn(QStringLiteral("admin"));
    }
    // Gives back the running task, so a test can hold one forecast open while it starts another.
    QCoro::Task<std::optional<PronosticoIa>>
    ask(const QJsonObject &resumen, std::chrono::milliseconds limite = std::chrono::seconds(18)) {
        return inicio::cargarPronosticoIa(&owner, loads, resumen, limite);
    }
    PronosticoIa run(const QJsonObject &resumen,
                     std::chrono::milliseconds limite = std::chrono::seconds(18)) {
        // An empty result means overtaken or outlived by the owner, and neither can happen to a
        // single forecast of a living fixture. It aborts with qFatal because QVERIFY contains a
        // plain return, which does not compile in a function that returns a value.
        const std::optional<PronosticoIa> p = QCoro::waitFor(ask(resumen, limite));
        if (!p)
            qFatal("a forecast nobody overtook came back empty");
        return *p;
    }
    QList<DevServer::Request> sent() const { return server.requests(DevServer::Account, kPath); }
    // The answer is not limited to a number of requests, so a repeated attempt after a 5xx gets
    // the same one.
    void answer(int status, const QByteArray &body) {
        DevServer::Fault f;
        f.status = status;
        f.body = body;
        server.setFault(DevServer::Account, kPath, f);
    }
};

// Whole and fractional totals are mixed, so the comparison with the sent body also shows that
// amounts are not rounded.
QJsonArray historial() {
    return QJsonArray{QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-10")},
                                  {QStringLiteral("total"), 410000}},
                      QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-11")},
                                  {QStringLiteral("total"), 385500.5}},
                      QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-12")},
                                  {QStringLiteral("total"), 520000}}};
}

// The smallest summary that leads to a request: closed sales and nothing else.
QJsonObject resumen() {
    return QJsonObject{{QStringLiteral("ventas_historial"), historial()}};
}

} // namespace

class TestPronosticoIa : public QObject {
    Q_OBJECT
private slots:
    void theTimeLimitIsEighteenSeconds();
    void noClosedSalesNoRequest_data();
    void noClosedSalesNoRequest();
    void theBodyCarriesExactlyTheSummaryKeys();
    void anotherStatusBecomesTheInsight_data();
    void anotherStatusBecomesTheInsight();
    void anAnswerUpdatesTheDashboard();
    void theNextCutReadsNumbersAndNumericTexts_data();
    void theNextCutReadsNumbersAndNumericTexts();
    void missingKeysLeaveTheInsightAndEmptyTheRest();
    void aServerTooSlowChangesNothing();
    void noServerChangesNothing();
    void aNewerForecastOvertakesAnOlderOne_data();
    void aNewerForecastOvertakesAnOlderOne();
    void aForecastOutlivedByItsOwnerGivesNothing();
};

void TestPronosticoIa::theTimeLimitIsEighteenSeconds() {
    // The count also fixes the unit: the same limit held in seconds would give 18 here and fail.
    QCOMPARE(inicio::kLimitePronosticoIa.count(), 18000);
}

void TestPronosticoIa::noClosedSalesNoRequest_data() {
    QTest::addColumn<QJsonObject>("resumen");
    // Other data in the summary does not help: without sales in the history nothing is asked.
    QTest::newRow("empty list") << QJsonObject{{QStringLiteral("ventas_historial"), QJsonArray()},
                                               {QStringLiteral("plato_top"), QStringLiteral("Ajiaco")}};
    QTest::newRow("no list") << QJsonObject{{QStringLiteral("plato_top"), QStringLiteral("Ajiaco")}};
    // The list is not empty, but its entries are no sales. They are dropped first, and what
    // remains counts as no history.
    QTest::newRow("only non-objects")
        << QJsonObject{{QStringLiteral("ventas_historial"), QJsonArray{1, QStringLiteral("x")}}};
    // A text that looks like a list is not parsed into one.
    QTest::newRow("a text") << QJsonObject{{QStringLiteral("ventas_historial"), QStringLiteral("[]")}};
}

void TestPronosticoIa::noClosedSalesNoRequest() {
    QFETCH(QJsonObject, resumen);
    Fixture f;
    const PronosticoIa p = f.run(resumen);
    QCOMPARE(p.resultado, Resultado::SinHistorial);
    QCOMPARE(p.insight, std::optional<QString>(QStringLiteral(
                            "Aun no hay ventas cerradas para que la IA genere un pronostico.")));
    // Even without a request the dashboard changes, since the hint above replaces the insight.
    QVERIFY(p.cambiaTablero());
    // Gives a request sent by mistake time to reach the server's log before the log is checked.
    QTest::qWait(50);
    QVERIFY(f.sent().isEmpty());
}

void TestPronosticoIa::theBodyCarriesExactlyTheSummaryKeys() {
    Fixture f;
    QJsonArray withNoise = historial();
    // The stray text sits between the first and second day, so dropping it must also keep the days
    // around it in order.
    withNoise.insert(1, QStringLiteral("not a sale"));
    const QJsonObject config{{QStringLiteral("excluded_plate_terms"), QJsonArray{QStringLiteral("prueba")}}};
    const QJsonObject input{
        {QStringLiteral("ventas_historial"), withNoise},
        {QStringLiteral("plato_top"), QStringLiteral("Bandeja paisa")},
        {QStringLiteral("plato_top_cantidad"), QStringLiteral("42")},
        {QStringLiteral("promedio_ventas"), 438500.17},
        {QStringLiteral("mesas_top"),
         QJsonArray{QJsonObject{{QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
                                {QStringLiteral("cuentas"), 9}}}},
        {QStringLiteral("ia_config"), config},
        // Read by the dashboard only: they do not travel.
        {QStringLiteral("analytics_warning"), QStringLiteral("tablas viejas")},
        {QStringLiteral("plato_menos_vendido"), QStringLiteral("Arepa de choclo")},
    };
    const PronosticoIa p = f.run(input);
    QCOMPARE(p.resultado, Resultado::Actualizado);
    QCOMPARE(f.sent().size(), 1);
    const DevServer::Request r = f.sent().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = r.json();
    // QJsonObject::keys() is sorted, so this list has to be alphabetical. The history travels
    // beside "resumen" and not inside it.
    QCOMPARE(body.keys(), (QStringList{QStringLiteral("resumen"), QStringLiteral("ventas_historial")}));
    QCOMPARE(body.value(QStringLiteral("ventas_historial")).toArray(), historial());
    const QJsonObject sent = body.value(QStringLiteral("resumen")).toObject();
    // All thirteen keys must be sent: five have a value in the input and the other eight do not.
    // The list is sorted below to match the order of keys().
    QStringList keys{QStringLiteral("plato_top"),
                     QStringLiteral("plato_top_cantidad"),
                     QStringLiteral("platos_top"),
                     QStringLiteral("comandas_recientes"),
                     QStringLiteral("promedio_ventas"),
                     QStringLiteral("variacion_ventas"),
                     QStringLiteral("promedio_propinas"),
                     QStringLiteral("propinas_historial"),
                     QStringLiteral("mesas_top"),
                     QStringLiteral("inventario_bajo"),
                     QStringLiteral("eficiencia_personal"),
                     QStringLiteral("bi_actual"),
                     QStringLiteral("ia_config")};
    keys.sort();
    QCOMPARE(sent.keys(), keys);
    QCOMPARE(sent.value(QStringLiteral("plato_top")).toString(), QStringLiteral("Bandeja paisa"));
    // The quantity came in as text and must leave as text; toString() on a number would give an
    // empty string and fail.
    QCOMPARE(sent.value(QStringLiteral("plato_top_cantidad")).toString(), QStringLiteral("42"));
    QCOMPARE(sent.value(QStringLiteral("promedio_ventas")).toDouble(), 438500.17);
    QCOMPARE(sent.value(QStringLiteral("mesas_top")), input.value(QStringLiteral("mesas_top")));
    QCOMPARE(sent.value(QStringLiteral("ia_config")).toObject(), config);
    // The eight keys the input lacks are sent as explicit nulls. A key left out would read as
    // undefined, for which isNull() is false. The key's name is the failure message.
    for (const char *absent : {"platos_top", "comandas_recientes", "variacion_ventas", "promedio_propinas",
                               "propinas_historial", "inventario_bajo", "eficiencia_personal", "bi_actual"})
        QVERIFY2(sent.value(QLatin1String(absent)).isNull(), absent);
}

void TestPronosticoIa::anotherStatusBecomesTheInsight_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("insight");
    QTest::newRow("503 with message")
        << 503 << QByteArray(R"({"message":"El modelo IA esta ocupado, intenta luego"})")
        << QStringLiteral("El modelo IA esta ocupado, intenta luego");
    // When the body gives no usable message, a fixed sentence with the status in brackets is shown
    // instead.
    QTest::newRow("503 not JSON") << 503 << QByteArray("<html>Service Unavailable</html>")
                                  << QStringLiteral("No pude generar el pronostico IA (503).");
    // Valid JSON is not enough: a list has no "message" key, even with that word as an element.
    QTest::newRow("500 a list") << 500 << QByteArray(R"(["message"])")
                                << QStringLiteral("No pude generar el pronostico IA (500).");
    QTest::newRow("401 blank message") << 401 << QByteArray(R"({"message":"  "})")
                                       << QStringLiteral("No pude generar el pronostico IA (401).");
    // A message that is a number is turned into text and not replaced by the fixed sentence.
    QTest::newRow("422 numeric message") << 422 << QByteArray(R"({"message":7})") << QStringLiteral("7");
}

void TestPronosticoIa::anotherStatusBecomesTheInsight() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, insight);
    Fixture f;
    f.answer(status, body);
    const PronosticoIa p = f.run(resumen());
    // Rechazado means that the server answered with an error status. No answer in time or no
    // connection gives Fallido, as the tests further down show.
    QCOMPARE(p.resultado, Resultado::Rechazado);
    QCOMPARE(p.insight, std::optional<QString>(insight));
    // Nothing else of the dashboard changes.
    QCOMPARE(p.proximoCorte, std::nullopt);
    QVERIFY(p.pronostico.isEmpty());
    // (The access layer may try a 5xx twice.)
    QVERIFY(!f.sent().isEmpty());
}

void TestPronosticoIa::anAnswerUpdatesTheDashboard() {
    Fixture f;
    // The development server's own answer.
    const PronosticoIa p = f.run(resumen());
    QCOMPARE(p.resultado, Resultado::Actualizado);
    // The optional is checked before it is read, so a missing insight fails the test instead of
    // reading an empty value.
    QVERIFY(p.insight && p.insight->startsWith(QStringLiteral("BI: ")));
    QVERIFY(p.proximoCorte && *p.proximoCorte > 0);
    QCOMPARE(p.pronostico.size(), 7);
    QVERIFY(p.pronostico.first().contains(QStringLiteral("total")));
    QCOMPARE(p.biMetricas.value(QStringLiteral("confianza")).toString(), QStringLiteral("baja"));

    // A scripted one: elements that are not objects are dropped.
    f.answer(200, R"({"insight_ventas":"Viernes fuerte","prediccion_proximo_corte":450000,
                      "ventas_pronostico":[{"fecha":"2026-12-13","total":470000},3,"x",{"total":"480000"}],
                      "bi_metricas":{"confianza":"alta"}})");
    const PronosticoIa q = f.run(resumen());
    QCOMPARE(q.insight, std::optional<QString>(QStringLiteral("Viernes fuerte")));
    QCOMPARE(q.proximoCorte, std::optional<double>(450000));
    // Of the four elements 3 and "x" are dropped, so the last one moves to index 1. Its total
    // stays the text it was sent as.
    QCOMPARE(q.pronostico.size(), 2);
    QCOMPARE(q.pronostico.at(1).value(QStringLiteral("total")).toString(), QStringLiteral("480000"));
    QCOMPARE(q.biMetricas, (QJsonObject{{QStringLiteral("confianza"), QStringLiteral("alta")}}));
}

void TestPronosticoIa::theNextCutReadsNumbersAndNumericTexts_data() {
    QTest::addColumn<QByteArray>("value");
    // The marker works because the real values in the rows are not negative.
    QTest::addColumn<double>("expected"); // -1: nothing (the dashboard hides the line)
    QTest::newRow("numeric text") << QByteArray(R"("452300.75")") << 452300.75;
    // Blanks around the number are ignored.
    QTest::newRow("padded text") << QByteArray(R"(" 1200 ")") << 1200.0;
    QTest::newRow("number") << QByteArray("98000") << 98000.0;
    QTest::newRow("not a number") << QByteArray(R"("pronto")") << -1.0;
    // An empty text means no value; reading it as 0 would put a forecast of zero on the dashboard.
    QTest::newRow("empty text") << QByteArray(R"("")") << -1.0;
    QTest::newRow("null") << QByteArray("null") << -1.0;
    QTest::newRow("a list") << QByteArray("[1]") << -1.0;
}

void TestPronosticoIa::theNextCutReadsNumbersAndNumericTexts() {
    QFETCH(QByteArray, value);
    QFETCH(double, expected);
    Fixture f;
    // The value is pasted in as raw JSON, so the rows with texts bring their own quotes.
    f.answer(200, R"({"prediccion_proximo_corte":)" + value + "}");
    const PronosticoIa p = f.run(resumen());
    // An unreadable amount does not spoil the answer: the result is still Actualizado, just
    // without that figure.
    QCOMPARE(p.resultado, Resultado::Actualizado);
    if (expected < 0)
        QCOMPARE(p.proximoCorte, std::nullopt);
    else
        QCOMPARE(p.proximoCorte, std::optional<double>(expected));
}

void TestPronosticoIa::missingKeysLeaveTheInsightAndEmptyTheRest() {
    Fixture f;
    // With status 200, a body that is not JSON is treated like an empty object and not as a
    // failure.
    for (const QByteArray &body :
         {QByteArray("{}"), QByteArray("no es json"), QByteArray(R"({"insight_ventas":null})")}) {
        f.answer(200, body);
        const PronosticoIa p = f.run(resumen());
        QCOMPARE(p.resultado, Resultado::Actualizado);
        // No value means that the answer brought no insight, which differs from an empty text that
        // would blank the one on display.
        QCOMPARE(p.insight, std::nullopt);
        QCOMPARE(p.proximoCorte, std::nullopt);
        QVERIFY(p.pronostico.isEmpty());
        QVERIFY(p.biMetricas.isEmpty());
    }
}

void TestPronosticoIa::aServerTooSlowChangesNothing() {
    Fixture f;
    DevServer::Fault slow;
    slow.delayMs = 1500;
    f.server.setFault(DevServer::Account, kPath, slow);
    // The limit of 300 ms runs out well before the answer at 1500 ms, so the time limit is what
    // ends the wait.
    const PronosticoIa p = f.run(resumen(), std::chrono::milliseconds(300));
    QCOMPARE(p.resultado, Resultado::Fallido);
    QVERIFY(!p.cambiaTablero());
    QCOMPARE(p.insight, std::nullopt);
    QVERIFY(!p.error.isEmpty());
    // Running into the time limit does not lead to a second attempt.
    QCOMPARE(f.sent().size(), 1);
    // The late answer lands nowhere.
    QTest::qWait(1500);
}

void TestPronosticoIa::noServerChangesNothing() {
    Fixture f;
    f.server.setDown(DevServer::Account, true);
    const PronosticoIa p = f.run(resumen());
    // A server that cannot be reached ends like one that is too slow: an error text and nothing
    // for the dashboard.
    QCOMPARE(p.resultado, Resultado::Fallido);
    QCOMPARE(p.insight, std::nullopt);
    QVERIFY(!p.error.isEmpty());
}

void TestPronosticoIa::aNewerForecastOvertakesAnOlderOne_data() {
    QTest::addColumn<bool>("newerHasSales");
    QTest::newRow("newer with sales") << true;
    QTest::newRow("newer without sales") << false;
}

// Two summaries in a row: the older forecast, answered after the newer one, gives nothing, also
// when the newer summary had no closed sales to send.
void TestPronosticoIa::aNewerForecastOvertakesAnOlderOne() {
    QFETCH(bool, newerHasSales);
    Fixture f;
    DevServer::Fault late = support::answering(200, R"({"insight_ventas":"Pronostico viejo"})");
    late.delayMs = 400;
    // Only the first request is held back, so the newer forecast is answered at once.
    late.times = 1;
    f.server.setFault(DevServer::Account, kPath, late);
    QCoro::Task<std::optional<PronosticoIa>> older = f.ask(resumen());
    // The older request has to be at the server before the newer forecast starts, or the newer one
    // could receive the delayed answer.
    QTRY_COMPARE(f.sent().size(), 1);
    // The empty summary sends no request but must still count as the newer forecast, so the older
    // one has to be marked as overtaken before the history is checked.
    const PronosticoIa newer = f.run(newerHasSales ? resumen() : QJsonObject());
    QCOMPARE(newer.resultado, newerHasSales ? Resultado::Actualizado : Resultado::SinHistorial);
    // The old answer is a valid one with status 200; it is dropped because of its age, not its
    // content.
    QCOMPARE(QCoro::waitFor(std::move(older)), std::nullopt);
    // The newer forecast adds a request only when it has sales to send: 2 in the first row, 1 in
    // the second.
    QCOMPARE(f.sent().size(), newerHasSales ? 2 : 1);
}

// The fixture is not used because its owner is a member and could not be deleted while a forecast
// is running.
void TestPronosticoIa::aForecastOutlivedByItsOwnerGivesNothing() {
    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("admin"));
    LoadGenerations loads;
    auto *owner = new QObject;
    // The delay leaves time to delete the owner between the request and its answer.
    server.setFault(DevServer::Account, kPath, support::delayed(300));
    QCoro::Task<std::optional<PronosticoIa>> asking = inicio::cargarPronosticoIa(owner, loads, resumen());
    // Waits until the request is under way, so the owner disappears while the answer is pending
    // and not before anything was sent.
    QTRY_COMPARE(server.requests(DevServer::Account, kPath).size(), 1);
    delete owner;
    // The task must still finish after its owner is gone, and with an empty result. `loads` is
    // declared before the task and so outlives it.
    QCOMPARE(QCoro::waitFor(std::move(asking)), std::nullopt);
}

// No widgets are used, so an application object without a user interface is enough and the test
// needs no display.
QTEST_GUILESS_MAIN(TestPronosticoIa)
#include "test_pronostico_ia.moc"
