/*
 * Reads and changes the demo data's open accounts on the business service, always through HTTP.
 * send() makes a GET or a POST depending on whether it is given a body, and textsOf() flattens a
 * JSON list so that it can be compared in one step, order included. The expected names, tables and
 * amounts are those of the demo data, so a change there has to be repeated here. Each test starts
 * a new server, which keeps the one that takes units off from affecting the others.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's open accounts by holder: the active holders, a holder's tables and a
// holder's lines at one table, as the "Historial" page reads them.
namespace {

// Holds the document and not an object, because /titulares and /buscar_mesas_por_titular answer an
// object while /pedidos_titular answers a bare array.
struct Answer {
    int status = 0;
    QJsonDocument json;
};

// Passing nullopt makes a GET. An empty object is still a body and goes out as a POST of "{}",
// which the refusals need.
Answer send(DevServer &server, const QString &token, const QString &path,
            const std::optional<QJsonObject> &body) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(DevServer::Business, path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    QNetworkReply *reply =
        body ? nam.post(req, QJsonDocument(*body).toJson(QJsonDocument::Compact)) : nam.get(req);
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    // A reply cut off by the timeout has no status attribute and gives 0, together with a null
    // document.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll())};
    reply->deleteLater();
    return a;
}

// A missing key or a value that is no array gives an empty list and no error, so a caller that
// expects an empty list has to check the type itself.
QStringList textsOf(const QJsonValue &v) {
    QStringList out;
    for (const QJsonValue &t : v.toArray())
        out << t.toString();
    return out;
}

} // namespace

class TestDevServerTitulares : public QObject {
    Q_OBJECT
private slots:
    void demoHolders();
    void tablesOfAHolder_data();
    void tablesOfAHolder();
    void linesOfAHolderAtATable();
    void holderGoesWhenItsLastUnitIsTakenOff();
    void refusals_data();
    void refusals();
};

void TestDevServerTitulares::demoHolders() {
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = send(server, server.createSession(3), QStringLiteral("/titulares"), std::nullopt);
    QCOMPARE(a.status, 200);
    // The order is part of the check, since string lists are equal only item by item.
    QCOMPARE(textsOf(a.json.object().value(QStringLiteral("titulares"))),
             QStringList({QStringLiteral("Familia Rojas"), QStringLiteral("Laura Gómez"),
                          QStringLiteral("Carlos Ruiz")}));
}

// One holder may have accounts at several tables, and one table may serve several holders:
// "Terraza 1" appears here and again, for another holder, in linesOfAHolderAtATable.
void TestDevServerTitulares::tablesOfAHolder_data() {
    QTest::addColumn<QString>("titular");
    QTest::addColumn<QStringList>("mesas");
    QTest::newRow("two tables") << QStringLiteral("Familia Rojas")
                                << QStringList{QStringLiteral("Mesa 1"), QStringLiteral("Terraza 1")};
    QTest::newRow("one table") << QStringLiteral("Laura Gómez") << QStringList{QStringLiteral("Mesa 4")};
    // An unknown holder is no error: the answer is 200 with an empty list.
    QTest::newRow("unknown") << QStringLiteral("Nadie") << QStringList{};
}

void TestDevServerTitulares::tablesOfAHolder() {
    QFETCH(QString, titular);
    QFETCH(QStringList, mesas);
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = send(server, server.createSession(3), QStringLiteral("/buscar_mesas_por_titular"),
                          QJsonObject{{QStringLiteral("titular"), titular}});
    QCOMPARE(a.status, 200);
    // Needed for the "unknown" row, where textsOf() would give the same empty list if the key were
    // missing.
    QVERIFY(a.json.object().value(QStringLiteral("mesas")).isArray());
    QCOMPARE(textsOf(a.json.object().value(QStringLiteral("mesas"))), mesas);
}

void TestDevServerTitulares::linesOfAHolderAtATable() {
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = send(server, server.createSession(3), QStringLiteral("/pedidos_titular"),
                          QJsonObject{{QStringLiteral("titular"), QStringLiteral("Carlos Ruiz")},
                                      {QStringLiteral("mesa"), QStringLiteral("Terraza 1")}});
    QCOMPARE(a.status, 200);
    // One line per dish: the two cerveza lines add up; the other holder's patacones stay out.
    const QJsonArray expected{QJsonObject{{QStringLiteral("plato"), QStringLiteral("Sancocho de gallina")},
                                          {QStringLiteral("cantidad"), 2},
                                          {QStringLiteral("total_precio"), 52000}},
                              QJsonObject{{QStringLiteral("plato"), QStringLiteral("Cerveza")},
                                          {QStringLiteral("cantidad"), 4},
                                          {QStringLiteral("total_precio"), 32000}}};
    // Whole arrays are compared, so the order of the dishes and the absence of further fields
    // count as well. total_precio covers the line and not one unit: 4 beers at 8000 make 32000.
    QCOMPARE(a.json.array(), expected);
}

// Each call takes one unit of a dish off a table. This holder has one unit of each of two dishes
// at "Mesa 4", so two calls empty the account.
void TestDevServerTitulares::holderGoesWhenItsLastUnitIsTakenOff() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(3);
    // Names the table and the dish but not the holder; the server has to find the account from
    // those two.
    const QJsonObject body{{QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
                           {QStringLiteral("nombre"), QStringLiteral("Ajiaco santafereño")}};
    QCOMPARE(send(server, token, QStringLiteral("/disminuir_pedido"), body).status, 200);
    QCOMPARE(send(server, token, QStringLiteral("/disminuir_pedido"),
                  QJsonObject{{QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
                              {QStringLiteral("nombre"), QStringLiteral("Jugo de lulo")}})
                 .status,
             200);
    // The holder must be gone from the list, and the other two must keep their order.
    const Answer a = send(server, token, QStringLiteral("/titulares"), std::nullopt);
    QCOMPARE(textsOf(a.json.object().value(QStringLiteral("titulares"))),
             QStringList({QStringLiteral("Familia Rojas"), QStringLiteral("Carlos Ruiz")}));
}

void TestDevServerTitulares::refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("error");
    // An empty object, so the very first required field is the one reported.
    QTest::newRow("mesas without holder") << QStringLiteral("/buscar_mesas_por_titular") << QJsonObject{}
                                          << QStringLiteral("Falta el campo titular");
    // The holder is given, so the error has to name the table as the missing field.
    QTest::newRow("pedidos without table")
        << QStringLiteral("/pedidos_titular")
        << QJsonObject{{QStringLiteral("titular"), QStringLiteral("Carlos Ruiz")}}
        << QStringLiteral("Falta el campo mesa");
}

void TestDevServerTitulares::refusals() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QString, error);
    TestEnv env;
    DevServer &server = env.startServer();
    const Answer a = send(server, server.createSession(3), path, body);
    QCOMPARE(a.status, 400);
    QCOMPARE(a.json.object().value(QStringLiteral("error")).toString(), error);
    // The body is just as incomplete as before, yet the answer is 401 and not 400: the session is
    // checked before the fields.
    QCOMPARE(send(server, QStringLiteral("no-es-un-token"), path, body).status, 401);
}

QTEST_GUILESS_MAIN(TestDevServerTitulares)
#include "test_devserver_titulares.moc"
