/*
 * Tests the history of closed accounts on the business service, comparing HTTP answers with the
 * list in server.data().ventas. send() passes verb, query and body through unchanged, so one table
 * of rows can cover both ways of writing: PUT or DELETE on the account's path, and POST on its
 * /update or /delete sub-path. Both must have the same effect on the data and record the same kind
 * of event. Each run has its own server, so a removed sale is back for the next row.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's sales-history paths: the closed accounts of a day with their dishes,
// and their correction and removal by PUT / DELETE and by the POST sub-paths.
namespace {

// The body stays raw because a listing is an array and a write answers an object; the accessor
// that does not fit gives an empty result.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

// Unlike a helper that takes JSON, this one sends the bytes as they are, so the caller writes the
// JSON text.
Answer send(DevServer &server, const QString &token, const QByteArray &method, const QString &path,
            const QByteArray &body = {}) {
    QNetworkAccessManager nam;
    // Without a '?' the index is -1, and left(-1) returns the whole path, so just the query has to
    // be guarded.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    QUrl url = server.url(DevServer::Business, path.left(q));
    if (q >= 0)
        url.setQuery(path.mid(q + 1));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

// The same form serves as the fecha filter and as the start of the fecha in each listed sale.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class TestDevServerVentas : public QObject {
    Q_OBJECT
private slots:
    void theDayListsItsAccountsWithTheirDishes();
    void writesByVerbAndBySubPath_data();
    void writesByVerbAndBySubPath();
    void unknownAccountsAndSessionsAreRefused();
};

void TestDevServerVentas::theDayListsItsAccountsWithTheirDishes() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(2);
    const Answer a = send(server, token, "GET", QStringLiteral("/ventas_cuentas?fecha=") + today());
    QCOMPARE(a.status, 200);
    const QJsonArray list = a.array();
    QCOMPARE(list.size(), 6);
    for (const QJsonValue &v : list) {
        const QJsonObject venta = v.toObject();
        // Tests only the beginning, so a time after the date is allowed.
        QVERIFY(venta.value(QStringLiteral("fecha")).toString().startsWith(today()));
        QVERIFY(!venta.value(QStringLiteral("created_at")).toString().isEmpty());
        double sum = 0;
        const QJsonArray items = venta.value(QStringLiteral("items")).toArray();
        // Without this, a sale with no dishes and a subtotal of 0 would pass the sum below.
        QVERIFY(!items.isEmpty());
        for (const QJsonValue &i : items)
            sum += i.toObject().value(QStringLiteral("total")).toDouble();
        // The subtotal has to agree with the dish lines: totals of 20000 and 12000 would need a
        // subtotal of 32000.
        QCOMPARE(venta.value(QStringLiteral("subtotal")).toDouble(), sum);
    }
    QCOMPARE(send(server, token, "GET", QStringLiteral("/ventas_cuentas?fecha=2023-01-01")).array().size(),
             0);
    // Without a date the filter is off and all stored sales come back; a day without sales, as
    // above, gives an empty list and not an error.
    QCOMPARE(send(server, token, "GET", QStringLiteral("/ventas_cuentas")).array().size(),
             int(server.data().ventas.size()));
}

// The suffix is added after the id, and "edit" chooses the body, the expected message and the
// checks on the stored data.
void TestDevServerVentas::writesByVerbAndBySubPath_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("edit");
    QTest::newRow("PUT") << QByteArray("PUT") << QString() << true;
    QTest::newRow("POST update") << QByteArray("POST") << QStringLiteral("/update") << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << QString() << false;
    QTest::newRow("POST delete") << QByteArray("POST") << QStringLiteral("/delete") << false;
}

void TestDevServerVentas::writesByVerbAndBySubPath() {
    QFETCH(QByteArray, method);
    QFETCH(QString, suffix);
    QFETCH(bool, edit);
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(2);
    const qsizetype before = server.data().ventas.size();
    // Read before the request, because after a removal the first entry is a different sale.
    const qint64 id = server.data().ventas.first().toObject().value(QStringLiteral("id")).toInteger();
    // A removal repeats the id in its body: for id 7 the path is "/ventas_cuentas/7", with
    // "/delete" added for the POST form, and the body is {"id":7}.
    const QByteArray body =
        edit ? QByteArray(R"({"titular":"Ana","mesa":"Mesa 3","fecha":"2024-05-02","subtotal":41000})")
             : QByteArray(R"({"id":)") + QByteArray::number(id) + '}';
    const Answer a = send(server, token, method, QStringLiteral("/ventas_cuentas/%1").arg(id) + suffix, body);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.object().value(QStringLiteral("message")).toString(),
             edit ? QStringLiteral("Venta actualizada") : QStringLiteral("Venta eliminada"));
    if (edit) {
        // Fetched again after the write; the edited sale must still be the first, as an edit
        // neither moves nor adds an entry.
        const QJsonObject venta = server.data().ventas.first().toObject();
        QCOMPARE(venta.value(QStringLiteral("titular")).toString(), QStringLiteral("Ana"));
        QCOMPARE(venta.value(QStringLiteral("fecha")).toString(), QStringLiteral("2024-05-02"));
        QCOMPARE(venta.value(QStringLiteral("subtotal")).toDouble(), 41000.0);
        QCOMPARE(server.data().ventas.size(), before);
    } else {
        QCOMPARE(server.data().ventas.size(), before - 1);
        // -1 means that no sale has this id, which proves that the right one went and not just any
        // one.
        QCOMPARE(server.data().ventaIndex(QString::number(id)), qsizetype(-1));
    }
    // Looks at the newest event only, so nothing else may be recorded after the write; edits and
    // removals share the one type.
    QCOMPARE(server.events().last().toObject().value(QStringLiteral("type")).toString(),
             QStringLiteral("sales.updated"));
}

void TestDevServerVentas::unknownAccountsAndSessionsAreRefused() {
    TestEnv env;
    DevServer &server = env.startServer();
    const QString token = server.createSession(2);
    // An unknown id gives 404 by verb and by sub-path alike.
    QCOMPARE(send(server, token, "DELETE", QStringLiteral("/ventas_cuentas/99999")).status, 404);
    QCOMPARE(send(server, token, "POST", QStringLiteral("/ventas_cuentas/99999/update"), "{}").status, 404);
    // Here the sub-path is the unknown part: a POST is accepted for /update and /delete, and
    // "archive" must not fall through to either.
    QCOMPARE(send(server, token, "POST", QStringLiteral("/ventas_cuentas/1/archive"), "{}").status, 404);
    QCOMPARE(send(server, QStringLiteral("nope"), "GET", QStringLiteral("/ventas_cuentas")).status, 401);
}

QTEST_GUILESS_MAIN(TestDevServerVentas)
#include "test_devserver_ventas.moc"
