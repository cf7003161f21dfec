/*
 * Walks print jobs through their states, from queued to claimed, released or done, and checks the
 * status, the lists and the events at each step. Jobs are put in the queue directly on the
 * server's data, while the steps that follow go over HTTP as a client would send them. Sending and
 * waiting are separate functions, so two requests can be under way together; the Client type joins
 * them for the ordinary one-at-a-time case. The status codes carry the protocol: 409 for a step
 * the job's state does not allow, 404 for an unknown job and 401 without a session.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's print-job protocol, as the monitor, the cash register and the kitchen
// screen rely on it.
namespace {

// Holds the document and not an object, since the lists answer with arrays and the actions with
// objects.
struct Answer {
    int status = 0;
    QJsonDocument json;
};

// Starts the request and returns at once. The caller's manager owns the reply and must live until
// finish() has read it, which is why the manager is passed in and not created here.
QNetworkReply *send(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url,
                    const QString &token) {
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setTransferTimeout(3000);
    // A POST carries an empty JSON object to match its content type; a GET carries no body.
    return nam.sendCustomRequest(req, method, method == "POST" ? QByteArray("{}") : QByteArray());
}

// Waits for one reply, copies out its content and schedules its deletion, so a reply may be passed
// here just once. If no HTTP answer came, the status is 0.
Answer finish(QNetworkReply *reply) {
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll())};
    reply->deleteLater();
    return a;
}

// One signed-in user with a connection of its own. It keeps a reference to the server, so it must
// not outlive the TestEnv that started it.
struct Client {
    Client(DevServer &s, const QString &t) : server(s), token(t) {}
    DevServer &server;
    QString token;
    QNetworkAccessManager nam;

    Answer post(qint64 id, const char *action) {
        return finish(send(nam, "POST",
                           server.url(DevServer::Business,
                                      QStringLiteral("/print_jobs/%1/%2").arg(id).arg(QLatin1String(action))),
                           token));
    }
    // The query is set apart from the path, so the "?" does not go through the path handling of
    // server.url().
    Answer get(const QString &path, const QString &query) {
        QUrl url = server.url(DevServer::Business, path);
        url.setQuery(query);
        return finish(send(nam, "GET", url, token));
    }
    // Keeps the order of the list. An answer that is not an array gives an empty list.
    QList<qint64> ids(const QString &path, const QString &query) {
        QList<qint64> out;
        for (const QJsonValue &v : get(path, query).json.array())
            out << v.toObject().value(QStringLiteral("id")).toInteger();
        return out;
    }
};

QJsonObject ticket() {
    return {{QStringLiteral("tipo"), QStringLiteral("ticket")},
            {QStringLiteral("mesa"), QStringLiteral("Mesa 2")}};
}

// Needs at least one recorded event, since last() on an empty array is not allowed; the tests call
// it after a step that announces something.
QJsonObject lastEvent(DevServer &server) {
    return server.events().last().toObject();
}

} // namespace

class TestDevServerPrintJobs : public QObject {
    Q_OBJECT
private slots:
    void claimHasOneWinner() {
        TestEnv env;
        DevServer &server = env.startServer();
        const qint64 id = server.data().encolarPrintJob(QStringLiteral("caja"), ticket());
        // Two users with separate sessions and managers, so the claims below compete as they would
        // from two machines.
        Client a(server, env.signIn(QStringLiteral("caja")));
        Client b(server, env.signIn(QStringLiteral("admin")));
        QCOMPARE(a.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=caja")).contains(id), true);

        // Both claims are on the wire before either is answered.
        const QUrl claim = server.url(DevServer::Business, QStringLiteral("/print_jobs/%1/claim").arg(id));
        // send() does not wait, so the second claim goes out before the first answer is read.
        // Using post() here would run them one after the other and test no race.
        QNetworkReply *first = send(a.nam, "POST", claim, a.token);
        QNetworkReply *second = send(b.nam, "POST", claim, b.token);
        const Answer one = finish(first);
        const Answer two = finish(second);
        // Either claim may arrive first, so both orders are accepted, but 200 twice or 409 twice
        // is not.
        QCOMPARE(QList<int>({one.status, two.status}) == QList<int>({200, 409}) ||
                     QList<int>({one.status, two.status}) == QList<int>({409, 200}),
                 true);
        const Answer &won = one.status == 200 ? one : two;
        const Answer &lost = one.status == 200 ? two : one;
        QCOMPARE(won.json.object().value(QStringLiteral("claimed")), QJsonValue(true));
        QCOMPARE(
            won.json.object().value(QStringLiteral("job")).toObject().value(QStringLiteral("id")).toInteger(),
            id);
        // The loser gets an explicit false next to the 409; a missing field would not compare
        // equal.
        QCOMPARE(lost.json.object().value(QStringLiteral("claimed")), QJsonValue(false));
        // Once claimed, the job leaves the list, so a client that polls later does not see it as
        // available.
        QVERIFY(!a.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=caja")).contains(id));

        // Released, it is offered again and announced with its id.
        const int events = int(server.events().size());
        // The first client releases the job whichever of the two won, so 200 is expected even when
        // the second one holds the claim.
        QCOMPARE(a.post(id, "release").status, 200);
        QCOMPARE(server.events().size(), events + 1);
        QCOMPARE(lastEvent(server).value(QStringLiteral("type")).toString(),
                 QStringLiteral("print_jobs.updated"));
        QCOMPARE(lastEvent(server).value(QStringLiteral("job_id")).toInteger(), id);
        QCOMPARE(lastEvent(server).value(QStringLiteral("accion")).toString(), QStringLiteral("release"));
        // The job is free again, so there is nothing to release, and the refusal leaves it in the
        // list.
        QCOMPARE(a.post(id, "release").status, 409);
        QVERIFY(a.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=caja")).contains(id));
        // A released job can be claimed afresh, here by the other user.
        QCOMPARE(b.post(id, "claim").status, 200);
        // An id far beyond the one just queued, so no such job exists.
        QCOMPARE(a.post(id + 1000, "claim").status, 404);
        QCOMPARE(Client(server, QString()).post(id, "done").status, 401);
    }

    void kitchenJobsWaitForAuthorization() {
        TestEnv env;
        DevServer &server = env.startServer();
        Client c(server, env.signIn(QStringLiteral("cocina")));
        // The last argument, false, queues the job as not yet authorized. It shows in the plain
        // list for the kitchen, but not among the pending jobs, and cannot be claimed.
        const qint64 id = server.data().encolarPrintJob(
            QStringLiteral("cocina"), {{QStringLiteral("tipo"), QStringLiteral("comanda")}}, false);
        QVERIFY(c.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=cocina")).contains(id));
        QVERIFY(!c.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=cocina&estado=pendiente"))
                     .contains(id));
        QCOMPARE(c.post(id, "claim").status, 409);

        QCOMPARE(c.post(id, "authorize").status, 200);
        QCOMPARE(lastEvent(server).value(QStringLiteral("accion")).toString(), QStringLiteral("authorize"));
        // Authorizing moves the job from one list to the other: the plain kitchen list drops it
        // and the pending list now has it.
        QVERIFY(!c.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=cocina")).contains(id));
        QVERIFY(c.ids(QStringLiteral("/print_jobs"), QStringLiteral("destino=cocina&estado=pendiente"))
                    .contains(id));
        // The same claim that got 409 before the authorization is now accepted.
        QCOMPARE(c.post(id, "claim").status, 200);
    }

    void doneIsFinalAndRepeatableWithHistoryByDate() {
        TestEnv env;
        DevServer &server = env.startServer();
        Client c(server, env.signIn(QStringLiteral("cocina")));
        const qint64 id = server.data().encolarPrintJob(QStringLiteral("cocina"),
                                                        {{QStringLiteral("mesa"), QStringLiteral("Mesa 9")}});
        QCOMPARE(c.post(id, "claim").status, 200);
        // Counted after the claim, so the difference below measures the two "done" requests alone.
        const int events = int(server.events().size());
        QCOMPARE(c.post(id, "done").status, 200);
        QCOMPARE(c.post(id, "done").status, 200); // a resend after a lost answer
        // Both requests answer 200, but one event is recorded: the repeat confirms the state
        // without announcing it again.
        QCOMPARE(server.events().size(), events + 1);
        // A finished job can neither go back to the queue nor be claimed, which keeps it from
        // being printed a second time.
        QCOMPARE(c.post(id, "release").status, 409);
        QCOMPARE(c.post(id, "claim").status, 409);

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QJsonArray history =
            c.get(QStringLiteral("/print_jobs/history"), QStringLiteral("destino=cocina&fecha=") + today)
                .json.array();
        // The job just finished is expected at the head of today's history.
        QCOMPARE(history.first().toObject().value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(history.first().toObject().value(QStringLiteral("estado")).toString(),
                 QStringLiteral("impreso"));
        // The table was queued inside the payload, but the history gives it as a field of the
        // entry itself.
        QCOMPARE(history.first().toObject().value(QStringLiteral("mesa")).toString(),
                 QStringLiteral("Mesa 9"));
        QVERIFY(history.first().toObject().value(QStringLiteral("printed_at")).toString().startsWith(today));
        // The same destination on another day must not show the job, so the date really filters.
        // The last check does the same for the destination, without a date.
        QVERIFY(
            !c.ids(QStringLiteral("/print_jobs/history"), QStringLiteral("destino=cocina&fecha=2023-01-02"))
                 .contains(id));
        QVERIFY(!c.ids(QStringLiteral("/print_jobs/history"), QStringLiteral("destino=caja")).contains(id));
    }
};

QTEST_GUILESS_MAIN(TestDevServerPrintJobs)
#include "test_devserver_print_jobs.moc"
