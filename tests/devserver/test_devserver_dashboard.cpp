/*
 * Reads the dashboard paths over HTTP and compares the answers with figures worked out by hand or
 * with the shape of the demo data. Tests about calculations first replace the server's sales with
 * a few records of their own, so the expected numbers do not depend on the demo; the others use
 * the demo as it starts. The helper takes the service as a parameter because the paths are spread
 * over the business, account and local services. It keeps the raw body, so a test can look at the
 * JSON text as well as the parsed values.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

// The development server's dashboard paths: the analytics summary computed from the closed
// accounts (figures checked against a small set of known sales), the last cut, the administration
// lists, the inventory and the waiter accounts, each behind a session.
namespace {

// Keeps the bytes and parses on demand, since some paths answer with an object and others with a
// list. Asking for the wrong kind, or parsing a body that is not JSON, gives an empty container
// and not an error.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

// Sends one GET and blocks until it finishes or the 3 second limit aborts it. The body is read out
// before returning because the reply belongs to the local manager. Without an HTTP answer the
// status is 0.
Answer get(DevServer &server, DevServer::Service service, const QString &token, const QString &path) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(service, path));
    // An empty token leaves the header out entirely, which is how the session test makes a request
    // with no credentials.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    QNetworkReply *reply = nam.get(req);
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

// Builds a closed account whose total is the subtotal plus 10 %: 200 becomes 220. The summary's
// sales figures come from the total and its per-dish average from the subtotal, so the two must
// differ for a mix-up to show.
QJsonObject venta(const char *fecha, double subtotal, const char *mesa, const char *mesero,
                  const QJsonArray &items) {
    return {{"fecha", fecha}, {"subtotal", subtotal}, {"total", subtotal * 1.1},
            {"mesa", mesa},   {"mesero", mesero},     {"items", items}};
}

QJsonObject item(const char *nombre, int cantidad) {
    return {{"nombre", nombre}, {"cantidad", cantidad}};
}

} // namespace

class TestDevServerDashboard : public QObject {
    Q_OBJECT
private slots:
    void summaryOfKnownSales();
    void demoMonthDrawsAChart();
    void lastCut();
    void listsAndWaiters();
    void demoDataHasTheRealShapes();
    void everyPathNeedsASession_data();
    void everyPathNeedsASession();
};

void TestDevServerDashboard::summaryOfKnownSales() {
    TestEnv env;
    DevServer &server = env.startServer();
    // The records are out of date order on purpose: the middle one is the oldest. A summary that
    // relied on the order of the list would get the history and the variation wrong.
    server.data().ventas = QJsonArray{
        venta("2026-02-02 13:00:00", 200, "Mesa 2", "Mateo", {item("Ajiaco", 2)}),
        venta("2026-02-01 12:00:00", 100, "Mesa 1", "Marta", {item("Ajiaco", 1), item("Tinto", 1)}),
        venta("2026-02-02 20:00:00", 100, "Mesa 2", "Marta", {item("Tinto", 3)}),
    };
    const Answer a =
        get(server, DevServer::Business, server.createSession(1), QStringLiteral("/analytics/resumen"));
    QCOMPARE(a.status, 200);
    const QJsonObject r = a.object();
    // One cut per day, oldest first: 110 and 330.
    const QJsonArray h = r.value("ventas_historial").toArray();
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.at(0).toObject().value("fecha").toString(), QStringLiteral("2026-02-01"));
    // Rounded because 100 * 1.1 is not exactly 110 in binary. The second day joins two accounts:
    // (200 + 100) * 1.1 = 330.
    QCOMPARE(qRound(h.at(0).toObject().value("total").toDouble()), 110);
    QCOMPARE(qRound(h.at(1).toObject().value("total").toDouble()), 330);
    // The average is per day, not per account: (110 + 330) / 2 = 220. Over the three accounts it
    // would be about 147.
    QCOMPARE(qRound(r.value("promedio_ventas").toDouble()), 220);
    // Change from the first day to the last, in percent: (330 - 110) / 110 = 200 %.
    QCOMPARE(qRound(r.value("variacion_ventas").toDouble()), 200);
    QCOMPARE(qRound(r.value("venta_minima").toDouble()), 110);
    QCOMPARE(qRound(r.value("venta_maxima").toDouble()), 330);
    // Ajiaco 3, Tinto 4 units.
    QCOMPARE(r.value("plato_top").toString(), QStringLiteral("Tinto"));
    // Units are added up, not accounts: Tinto 1 + 3 = 4 and Ajiaco 2 + 1 = 3. Both dishes appear
    // in two accounts, so counting accounts would give a tie.
    QCOMPARE(r.value("plato_top_cantidad").toInt(), 4);
    QCOMPARE(r.value("plato_menos_vendido").toString(), QStringLiteral("Ajiaco"));
    QCOMPARE(r.value("plato_menos_vendido_cantidad").toInt(), 3);
    QCOMPARE(r.value("comandas_recientes").toInt(), 3);
    // 400 of subtotals over 7 units; tips 10 % of each day's subtotal, averaged over two days.
    QCOMPARE(r.value("promedio_ventas_por_plato").toDouble(), 400.0 / 7);
    QCOMPARE(qRound(r.value("promedio_propinas").toDouble()), 20);
    // The whole object is compared, so an extra or missing field fails too. Mesa 2 has two
    // accounts against one for Mesa 1.
    QCOMPARE(r.value("mesas_top").toArray().first().toObject(),
             (QJsonObject{{"mesa", "Mesa 2"}, {"cuentas", 2}}));
    // Marta and Mateo both add up to 200 of subtotal, so the amount sold cannot separate them;
    // Marta comes first with two accounts against one.
    QCOMPARE(r.value("eficiencia_personal").toArray().first().toObject().value("nombre").toString(),
             QStringLiteral("Marta"));
    // Products under their minimum: frijol, pollo and coconut milk in the demo, and an element that
    // is no object, as the real summary sends now and then.
    const QJsonArray bajo = r.value("inventario_bajo").toArray();
    QCOMPARE(bajo.size(), 4);
    QStringList nombres;
    // The odd element is skipped when names are collected but still counts in the size: three
    // names out of four entries. The check after the loop pins it to the end of the list.
    for (const QJsonValue &p : bajo)
        if (p.isObject())
            nombres << p.toObject().value("nombre").toString();
    QCOMPARE(nombres, (QStringList{"Frijol", "Pollo", "Coco (leche)"}));
    QVERIFY(!bajo.last().isObject());
    QVERIFY(r.contains("platos_top") && r.contains("propinas_historial") && r.contains("ia_config"));
}

void TestDevServerDashboard::demoMonthDrawsAChart() {
    TestEnv env;
    DevServer &server = env.startServer();
    // Uses the local server, while the known-sales test asks the business service for the same
    // path.
    const QJsonArray h =
        get(server, DevServer::Local, server.createSession(1), QStringLiteral("/analytics/resumen"))
            .object()
            .value("ventas_historial")
            .toArray();
    QCOMPARE(h.size(), 30);
    // The demo's dates have to follow the clock, since the last of the 30 cuts must carry today's
    // date.
    QCOMPARE(h.last().toObject().value("fecha").toString(), QDate::currentDate().toString(Qt::ISODate));
    // Starts above and below the expected totals, so the first cut replaces both values. The size
    // check above guarantees that the loop runs.
    double lowest = 1e12;
    double highest = 0;
    for (const QJsonValue &v : h) {
        lowest = std::min(lowest, v.toObject().value("total").toDouble());
        highest = std::max(highest, v.toObject().value("total").toDouble());
    }
    QVERIFY(lowest > 0);
    // The best day has to exceed twice the weakest one, so the chart has a visible shape and not a
    // nearly flat line.
    QVERIFY(highest > 2 * lowest);
}

void TestDevServerDashboard::lastCut() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    // The latest sale is in the middle, so neither the first nor the last element is the right
    // answer. The cut takes the time of that sale, 21:15, but adds the whole day: (200 + 100) *
    // 1.1 = 330, without the 110 of the day before.
    server.data().ventas = QJsonArray{venta("2026-02-01 12:00:00", 100, "Mesa 1", "Marta", {}),
                                      venta("2026-02-02 21:15:00", 200, "Mesa 2", "Marta", {}),
                                      venta("2026-02-02 13:00:00", 100, "Mesa 1", "Marta", {})};
    const QJsonObject corte =
        get(server, DevServer::Business, token, QStringLiteral("/ventas_ultima_fecha")).object();
    QCOMPARE(corte.value("fecha").toString(), QStringLiteral("2026-02-02 21:15:00"));
    QCOMPARE(qRound(corte.value("total").toDouble()), 330);
    server.data().ventas = QJsonArray();
    const QJsonObject none =
        get(server, DevServer::Business, token, QStringLiteral("/ventas_ultima_fecha")).object();
    // Without sales the date must be sent as an explicit null; a missing field reads as undefined
    // and fails isNull().
    QVERIFY(none.value("fecha").isNull());
    QCOMPARE(none.value("total").toInt(), 0);
}

void TestDevServerDashboard::listsAndWaiters() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    // Compared with the server's own data because the number of demo sales is not fixed here. The
    // lists below have fixed sizes, so adding a dish, table or product to the demo means updating
    // them.
    QCOMPARE(get(server, DevServer::Business, token, QStringLiteral("/db_admin/ventas")).array().size(),
             server.data().ventas.size());
    QCOMPARE(get(server, DevServer::Business, token, QStringLiteral("/db_admin/platos")).array().size(), 16);
    const QJsonArray mesas =
        get(server, DevServer::Business, token, QStringLiteral("/db_admin/mesas")).array();
    QCOMPARE(mesas.size(), 15);
    QCOMPARE(mesas.first().toObject().value("nombre").toString(), QStringLiteral("Mesa 1"));
    QCOMPARE(get(server, DevServer::Business, token, QStringLiteral("/inventario")).array().size(), 8);
    QCOMPARE(get(server, DevServer::Business, token, QStringLiteral("/inventario/recetas")).array().size(),
             2);
}

// One row per path, named after it, so a failure names the path at once. The service travels as an
// int, which test columns take without registering the enum, and the test casts it back.
void TestDevServerDashboard::everyPathNeedsASession_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("path");
    for (const char *p : {"/analytics/resumen", "/ventas_ultima_fecha", "/db_admin/ventas",
                          "/db_admin/platos", "/db_admin/mesas", "/inventario", "/inventario/recetas"})
        QTest::newRow(p) << int(DevServer::Business) << QString::fromLatin1(p);
    QTest::newRow("/meseros.php") << int(DevServer::Account) << QStringLiteral("/meseros.php");
}

void TestDevServerDashboard::everyPathNeedsASession() {
    QFETCH(int, service);
    QFETCH(QString, path);
    TestEnv env;
    DevServer &server = env.startServer();
    // The empty token means no Authorization header is sent, and the answer must be 401 before any
    // data is given.
    QCOMPARE(get(server, DevServer::Service(service), QString(), path).status, 401);
}

// The demo's records come the way the real servers write them, so the client meets those shapes
// in every test and on screen: binary fractions, rounding noise, nulls and date-times.
void TestDevServerDashboard::demoDataHasTheRealShapes() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    const Answer inventario = get(server, DevServer::Business, token, QStringLiteral("/inventario"));
    // The raw text is kept because parsing would hide what is being checked: how 2.3 is written
    // and that the null is really there.
    const QByteArray stock = inventario.body;
    // 2.3 travels as the double nearest it, written in full by a real JSON writer or shortest here.
    QVERIFY2(stock.contains("\"cantidad\":2.3") || stock.contains("\"cantidad\":2.29999"), stock.constData());
    QVERIFY(stock.contains("\"comentario\":null"));
    bool largo = false;
    // A null comment reads as an empty string, so it never counts as long. One comment over 120
    // characters is enough, giving the client a text it has to wrap or cut.
    for (const QJsonValue &p : inventario.array())
        largo = largo || p.toObject().value("comentario").toString().size() > 120;
    QVERIFY(largo);
    const QJsonArray recetas =
        get(server, DevServer::Business, token, QStringLiteral("/inventario/recetas")).array();
    // Must be a JSON number; the same amount sent as a text would fail isDouble().
    QVERIFY(recetas.first().toObject().value("cantidad_por_plato").isDouble());
    QCOMPARE(recetas.first().toObject().value("cantidad_por_plato").toDouble(), 0.2);
    QCOMPARE(recetas.at(1).toObject().value("cantidad_por_plato").toDouble(), 0.15);
    bool sinTitular = false;
    bool ruido = false;
    // Anchored at both ends, so a bare date, a "T" separator or fractions of a second do not
    // match.
    const QRegularExpression fechaHora(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    for (const QJsonValue &v :
         get(server, DevServer::Business, token, QStringLiteral("/ventas_cuentas")).array()) {
        const QJsonObject venta = v.toObject();
        // The two flags need just one account each, while the date checks below hold for each
        // account in the list.
        sinTitular = sinTitular || venta.value("titular").isNull();
        const double total = venta.value("total").toDouble();
        // True when the total changes by being rounded to two decimals: 0.1 + 0.2 is stored as
        // 0.30000000000000004 and counts as noise, 89640 does not.
        ruido = ruido || total != std::round(total * 100) / 100;
        QVERIFY2(fechaHora.match(venta.value("fecha").toString()).hasMatch(),
                 qPrintable(venta.value("fecha").toString()));
        QVERIFY(fechaHora.match(venta.value("created_at").toString()).hasMatch());
    }
    QVERIFY(sinTitular);
    QVERIFY(ruido);
}

QTEST_MAIN(TestDevServerDashboard)
#include "test_devserver_dashboard.moc"
