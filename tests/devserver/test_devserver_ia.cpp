/*
 * Checks the AI paths by sending requests with a chosen method, service and body and comparing the
 * JSON that comes back. The forecast and chat answers are tied to the data sent with them, so the
 * tests can foresee the figures and phrases. The configuration is read, replaced and read again in
 * one session, and a refused save is followed by another read to show that nothing changed. A test
 * starts its own server, so a saved configuration does not reach the next test.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's AI paths: the forecast and the chat on the account service, shaped
// like the real service's answers, and the AI configuration on the business service and the local
// server, kept between a save and the next load.
namespace {

// The raw body is kept beside the parsed view: it serves as the failure text of the chat test and
// lets two configuration answers be compared byte by byte.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// One helper for GET, POST and PUT. It blocks until the reply finishes or the 3 second limit
// aborts it, and copies status and body out because the local manager owns the reply. An empty
// token sends no Authorization header.
Answer send(DevServer &server, DevServer::Service service, const QString &token, const QByteArray &method,
            const QString &path, const QByteArray &body = {}) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(service, path));
    // Set for GET too, where the body is empty, so callers need not treat the methods differently.
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    // Takes the body as bytes, not as a JSON object, so the tests can also send lists, wrongly
    // typed fields and text that is not JSON.
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

class TestDevServerIa : public QObject {
    Q_OBJECT
private slots:
    void theForecastIsShaped();
    void theForecastRefusesBadRequests();
    void theChatAnswersWithTheContext();
    void theConfigurationRoundTrips_data();
    void theConfigurationRoundTrips();
    void aBadConfigurationIsRefused();
};

void TestDevServerIa::theForecastIsShaped() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    // Two cuts are enough to foresee the forecast: their mean gives the amount, the later date
    // gives the start of the forecast, and the dish in the summary must turn up in the text.
    const QJsonObject body{
        {QStringLiteral("ventas_historial"),
         QJsonArray{QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-10")},
                                {QStringLiteral("total"), 400000}},
                    QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-11")},
                                {QStringLiteral("total"), 500000}}}},
        {QStringLiteral("resumen"), QJsonObject{{QStringLiteral("plato_top"), QStringLiteral("Ajiaco")}}}};
    const Answer a =
        send(server, DevServer::Account, token, "POST", QStringLiteral("/ai_sales_forecast.php"), json(body));
    QCOMPARE(a.status, 200);
    const QJsonObject o = a.object();
    QVERIFY(o.value(QStringLiteral("insight_ventas")).toString().contains(QStringLiteral("Ajiaco")));
    // A numeric text, as the real service writes it: the mean of the cuts, 450000, plus 1.5 %.
    QCOMPARE(o.value(QStringLiteral("prediccion_proximo_corte")).toString(), QStringLiteral("456750.00"));
    const QJsonArray puntos = o.value(QStringLiteral("ventas_pronostico")).toArray();
    QCOMPARE(puntos.size(), 7);
    // The seven days begin on the day after the last cut sent, 2026-12-11, whatever today's date
    // is.
    QCOMPARE(puntos.first().toObject().value(QStringLiteral("fecha")).toString(),
             QStringLiteral("2026-12-12"));
    QVERIFY(puntos.first().toObject().value(QStringLiteral("total")).toDouble() > 0);
    // Two days of history are little to go on, so the confidence has to be the low one.
    QCOMPARE(o.value(QStringLiteral("bi_metricas")).toObject().value(QStringLiteral("confianza")).toString(),
             QStringLiteral("baja"));
    // The business service and the local server do not serve it.
    QCOMPARE(
        send(server, DevServer::Local, token, "POST", QStringLiteral("/ai_sales_forecast.php"), json(body))
            .status,
        404);
}

void TestDevServerIa::theForecastRefusesBadRequests() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    // The session is checked ahead of the content: this body has no sales history either, yet the
    // answer is 401 and not 400.
    QCOMPARE(
        send(server, DevServer::Account, QString(), "POST", QStringLiteral("/ai_sales_forecast.php"), "{}")
            .status,
        401);
    // Valid JSON, but a list where an object is needed.
    QCOMPARE(send(server, DevServer::Account, token, "POST", QStringLiteral("/ai_sales_forecast.php"), "[]")
                 .status,
             400);
    // An object this time, with a text where the list of cuts belongs. The refusal must carry a
    // message for the user; its wording is left open.
    const Answer bad =
        send(server, DevServer::Account, token, "POST", QStringLiteral("/ai_sales_forecast.php"),
             R"({"ventas_historial":"x","resumen":{}})");
    QCOMPARE(bad.status, 400);
    QVERIFY(!bad.object().value(QStringLiteral("message")).toString().isEmpty());
}

void TestDevServerIa::theChatAnswersWithTheContext() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(3);
    // The dish and its quantity exist just in this context, so finding them in the reply shows
    // that the chat used what was sent.
    const QJsonObject contexto{{QStringLiteral("total_mesas"), 12},
                               {QStringLiteral("business_intelligence"),
                                QJsonObject{{QStringLiteral("plato_lider"), QStringLiteral("Bandeja paisa")},
                                            {QStringLiteral("plato_lider_cantidad"), 40}}}};
    const Answer a = send(server, DevServer::Account, token, "POST", QStringLiteral("/ai_chat.php"),
                          json({{QStringLiteral("mensaje"), QStringLiteral("¿Qué plato vende más?")},
                                {QStringLiteral("contexto"), contexto}}));
    QCOMPARE(a.status, 200);
    // The text is cut after the number, so the words that follow it may change. On failure the
    // whole body is printed.
    QVERIFY2(a.object()
                 .value(QStringLiteral("respuesta"))
                 .toString()
                 .contains(QStringLiteral("Bandeja paisa (40")),
             a.body.constData());
    // The context is the same as before, so the refusal is due to the message: a single space
    // counts as blank.
    const Answer blank = send(
        server, DevServer::Account, token, "POST", QStringLiteral("/ai_chat.php"),
        json({{QStringLiteral("mensaje"), QStringLiteral(" ")}, {QStringLiteral("contexto"), contexto}}));
    QCOMPARE(blank.status, 400);
    QCOMPARE(blank.object().value(QStringLiteral("message")).toString(),
             QStringLiteral("Escribe un mensaje"));
}

// Runs the same round trip on both services that keep the configuration. The values are ints
// because the column type needs no registration that way.
void TestDevServerIa::theConfigurationRoundTrips_data() {
    QTest::addColumn<int>("service");
    QTest::newRow("business") << int(DevServer::Business);
    QTest::newRow("local") << int(DevServer::Local);
}

void TestDevServerIa::theConfigurationRoundTrips() {
    QFETCH(int, service);
    const auto s = DevServer::Service(service);
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    const Answer first = send(server, s, token, "GET", QStringLiteral("/analytics/ia_config"));
    QCOMPARE(first.status, 200);
    // The configuration a fresh server starts with. Arrays compare by order as well as content.
    QCOMPARE(first.object().value(QStringLiteral("excluded_plate_terms")).toArray(),
             (QJsonArray{QStringLiteral("prueba"), QStringLiteral("cortesia")}));
    QVERIFY(first.object().value(QStringLiteral("support_contact")).isObject());
    // Differs from the starting values and includes an empty list and an empty phone, which have
    // to come back as they are and not be dropped or filled in with defaults.
    const QJsonObject config{{QStringLiteral("excluded_plate_terms"), QJsonArray{QStringLiteral("ajuste")}},
                             {QStringLiteral("forecast_focus"), QJsonArray()},
                             {QStringLiteral("support_contact"),
                              QJsonObject{{QStringLiteral("email"), QStringLiteral("ia@restaurante.test")},
                                          {QStringLiteral("phone"), QString()}}}};
    QCOMPARE(send(server, s, token, "PUT", QStringLiteral("/analytics/ia_config"), json(config)).status, 200);
    // Objects compare by keys and values, so the order of fields in the text does not matter, but
    // a field added by the server would fail.
    QCOMPARE(send(server, s, token, "GET", QStringLiteral("/analytics/ia_config")).object(), config);
    QCOMPARE(send(server, s, QString(), "GET", QStringLiteral("/analytics/ia_config")).status, 401);
}

void TestDevServerIa::aBadConfigurationIsRefused() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(1);
    // Taken before the refused saves, as bytes, so the final comparison notices even a change in
    // how the configuration is written.
    const QByteArray before =
        send(server, DevServer::Business, token, "GET", QStringLiteral("/analytics/ia_config")).body;
    // The bodies break one rule at a time: a text for the list, a number inside the list, a text
    // for the contact, no contact at all, and something that is not JSON.
    for (const QByteArray &body :
         {QByteArray(R"({"excluded_plate_terms":"a","forecast_focus":[],"support_contact":{}})"),
          QByteArray(R"({"excluded_plate_terms":[1],"forecast_focus":[],"support_contact":{}})"),
          QByteArray(R"({"excluded_plate_terms":[],"forecast_focus":[],"support_contact":"x"})"),
          QByteArray(R"({"excluded_plate_terms":[],"forecast_focus":[]})"), QByteArray("no")}) {
        const Answer a =
            send(server, DevServer::Business, token, "PUT", QStringLiteral("/analytics/ia_config"), body);
        QCOMPARE(a.status, 400);
        QVERIFY(!a.object().value(QStringLiteral("error")).toString().isEmpty());
    }
    // Checked after the whole series: had one of the saves been stored, even in part, this read
    // would differ from the first.
    QCOMPARE(send(server, DevServer::Business, token, "GET", QStringLiteral("/analytics/ia_config")).body,
             before);
}

QTEST_GUILESS_MAIN(TestDevServerIa)
#include "test_devserver_ia.moc"
