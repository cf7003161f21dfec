/*
 * Exercises three things on the account service: the notification list, the published version and
 * the password change. Requests go through call(), while DevAvisos::of() and the server's data
 * give direct access to the state behind them, to prepare it or to check it. Each test starts its
 * own server, so the expected ids and versions always count from the demo's starting state.
 */
#include "devserver/avisos.h"
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's notifications, update manifest and password change, as the settings
// rely on them: unseen notifications newest first per restaurant, marked seen by id, the version
// published, the password changed only with the current one.
namespace {

// The json part is empty when the body is not a JSON object, so a lookup then gives default
// values.
struct Answer {
    int status = 0;
    QJsonObject json;
};

// Knows two cases: "GET" sends no body and ignores the `body` argument, while any other method
// name goes out as a POST. A further verb would need a branch of its own.
Answer call(DevServer &server, const QByteArray &method, const QString &path, const QString &token,
            const QJsonObject &body = {}) {
    QNetworkAccessManager nam;
    // The paths here may carry a query, so the address is put together as text and then parsed.
    // QUrl::setPath() would take the "?" as part of the path.
    QNetworkRequest req(QUrl(server.baseUrl(DevServer::Account).toString() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    QNetworkReply *reply = method == "GET" ? nam.get(req) : nam.post(req, QJsonDocument(body).toJson());
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// Keeps the order of the results, so comparing with a list checks the sorting as well as the
// content. A refusal without "results" gives an empty list.
QList<qint64> ids(const Answer &a) {
    QList<qint64> out;
    for (const QJsonValue &v : a.json.value(QStringLiteral("results")).toArray())
        out << v.toObject().value(QStringLiteral("id")).toInteger();
    return out;
}

// Asks for unseen notifications of restaurant 1 only, at most 10. The few that the tests publish
// stay below that limit, so nothing is cut off.
const QString kListar =
    QStringLiteral("/online_api.php?resource=admin_notifications&restaurante_id=1&unseen=1&limit=10");
const QString kVistas = QStringLiteral("/online_api.php?resource=admin_notifications_seen&restaurante_id=1");

} // namespace

class TestDevServerAvisos : public QObject {
    Q_OBJECT
private slots:
    void notificationsUnseenNewestFirst() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = server.createSession(1);
        QCOMPARE(call(server, "GET", kListar, QString()).status, 401);
        // publicar() returns the new id. The demo already holds notifications 1 to 3, so the new
        // one must come before them in the list.
        const qint64 third =
            DevAvisos::of(server).publicar(1, QStringLiteral("Reserva nueva"), QStringLiteral("Mesa 2"));
        // Published last, so it would head the list if the restaurant were not taken into account.
        // Its absence below shows the filter at work.
        DevAvisos::of(server).publicar(2, QStringLiteral("Otro restaurante"), QStringLiteral("x"));
        Answer a = call(server, "GET", kListar, token);
        QCOMPARE(a.status, 200);
        QCOMPARE(ids(a), (QList<qint64>{third, 3, 2, 1}));
        QCOMPARE(a.json.value("results").toArray().first().toObject().value("title").toString(),
                 QStringLiteral("Reserva nueva"));
        // The demo's untitled notification comes with a null title, as the service writes it.
        QVERIFY(a.json.value("results").toArray().at(1).toObject().value("title").isNull());

        // Marks the newest and the oldest, so of {third, 3, 2, 1} the two in the middle remain, in
        // the same order.
        const Answer seen =
            call(server, "POST", kVistas, token, {{QStringLiteral("ids"), QJsonArray{third, 1}}});
        QCOMPARE(seen.status, 200);
        QCOMPARE(ids(call(server, "GET", kListar, token)), (QList<qint64>{3, 2}));
        // The server keeps the ids of each request just as they were sent, so this also checks
        // that one request was counted once.
        QCOMPARE(DevAvisos::of(server).seenRequests, (QList<QJsonArray>{QJsonArray{third, 1}}));
        // Sent with a valid session, so the 404 is about the unknown resource.
        QCOMPARE(call(server, "GET", QStringLiteral("/online_api.php?resource=otra&restaurante_id=1"), token)
                     .status,
                 404);
    }

    void publishedVersionAndDemoControls() {
        TestEnv env;
        DevServer &server = env.startServer();
        QCOMPARE(
            call(server, "GET", QStringLiteral("/version.json"), QString()).json.value("version").toString(),
            QStringLiteral("2.4.0"));
        // The demo controls are called without a token and still answer 200, unlike the
        // notification list.
        QCOMPARE(call(server, "POST", QStringLiteral("/demo/publicar_version"), QString(),
                      {{QStringLiteral("version"), QStringLiteral("2.5.0")}})
                     .status,
                 200);
        QCOMPARE(
            call(server, "GET", QStringLiteral("/version.json"), QString()).json.value("version").toString(),
            QStringLiteral("2.5.0"));
        // The body names no restaurant, yet the notice turns up in the list of restaurant 1 below.
        const Answer published =
            call(server, "POST", QStringLiteral("/demo/publicar_aviso"), QString(),
                 {{QStringLiteral("title"), QStringLiteral("Reserva nueva")},
                  {QStringLiteral("message"), QStringLiteral("Mesa 8 a las 9:00 p. m.")}});
        QCOMPARE(published.status, 200);
        // Announced as a reservation, so that a signed-in shell fetches it at once.
        QCOMPARE(server.events().last().toObject().value("type").toString(),
                 QStringLiteral("reservation.created"));
        // The id in the answer must be that of the newest entry, which ties the demo control to
        // the same store the list reads from.
        QCOMPARE(ids(call(server, "GET", kListar, server.createSession(1))).first(),
                 published.json.value("id").toInteger());
    }

    void passwordChangeNeedsTheCurrentOne() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = server.createSession(1);
        const QString path = QStringLiteral("/cambiar_password.php");
        // Both attempts send the same new password, so the current one alone decides between 400
        // and 200.
        QCOMPARE(call(server, "POST", path, token,
                      {{QStringLiteral("password_actual"), QStringLiteral("mal")},
                       {QStringLiteral("password_nueva"), QStringLiteral("Bandeja#25")}})
                     .status,
                 400);
        // The refusal must leave the stored password untouched. The account is looked up again for
        // each check, so it shows the state at that moment.
        QCOMPARE(server.data().account(1)->password, QStringLiteral("admin123"));
        QCOMPARE(call(server, "POST", path, token,
                      {{QStringLiteral("password_actual"), QStringLiteral("admin123")},
                       {QStringLiteral("password_nueva"), QStringLiteral("Bandeja#25")}})
                     .status,
                 200);
        QCOMPARE(server.data().account(1)->password, QStringLiteral("Bandeja#25"));
        // The body is empty too, but the answer is 401 and not 400: the missing session is noticed
        // before the missing fields.
        QCOMPARE(call(server, "POST", path, QString(), {}).status, 401);
    }
};

QTEST_MAIN(TestDevServerAvisos)
#include "test_devserver_avisos.moc"
