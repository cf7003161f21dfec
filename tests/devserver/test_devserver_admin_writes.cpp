/*
 * Sends administration writes to the business service and then looks into the server's data to see
 * whether the change was really made. Each request goes through send(), and find() picks the
 * affected record out of a JSON list. The tests for accepted writes walk one record through its
 * life, from creation over change to deletion, so their steps build on each other and cannot be
 * reordered. The refusals are a table of single requests, each on a new server.
 */
#include "support/testenv.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The development server's administration writes: tables by name, dishes, products and recipes
// by integer id, sales by date; each behind a session, with bodies checked before anything changes.
namespace {

// Status stays 0 when no HTTP answer arrived; the object is empty when the body is not a JSON
// object.
struct Answer {
    int status = 0;
    QJsonObject object;
};

// Uses a manager of its own for each call, so no connection is carried over from one request to
// the next. The reply belongs to that manager and goes with it on return, which is why status and
// body are copied into the Answer first.
Answer send(DevServer &server, const QString &token, const QByteArray &method, const QString &path,
            const QByteArray &body) {
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url(DevServer::Business, path));
    // Without a token the header is left out, which is how the refusals table makes a request with
    // no session.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setTransferTimeout(3000);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    // Waiting is needed only while the reply is still under way.
    if (!reply->isFinished())
        QCoro::waitFor(qCoro(reply).waitForFinished());
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// Returns the first match, or an empty object when there is none, so isEmpty() on the result means
// "not there". The comparison respects JSON types: an id held as a number does not match the same
// digits held as a string.
QJsonObject find(const QJsonArray &list, const QString &key, const QJsonValue &value) {
    for (const QJsonValue &v : list)
        if (v.toObject().value(key) == value)
            return v.toObject();
    return {};
}

} // namespace

class TestDevServerAdminWrites : public QObject {
    Q_OBJECT
private slots:
    // Tables have no id here, so the name is the key in each request and the steps follow one
    // table through its names.
    void tables() {
        TestEnv env;
        DevServer &s = env.startServer();
        const QString t = s.createSession(1);
        const QString path = QStringLiteral("/db_admin/mesas");
        QCOMPARE(send(s, t, "POST", path, R"({"nombre":"Patio 1","reservable":true})").status, 200);
        QVERIFY(s.data().mesas.contains(QStringLiteral("Patio 1")));
        // The name is already taken by the step before, so the server answers 409 instead of
        // adding a second table.
        QCOMPARE(send(s, t, "POST", path, R"({"nombre":"Patio 1"})").status, 409);
        // A rename needs both names: nombre_actual finds the table and nombre replaces it. The two
        // checks after it make sure the table was renamed and not copied.
        QCOMPARE(send(s, t, "PUT", path, R"({"nombre_actual":"Patio 1","nombre":"Patio Sur"})").status, 200);
        QVERIFY(s.data().mesas.contains(QStringLiteral("Patio Sur")));
        QVERIFY(!s.data().mesas.contains(QStringLiteral("Patio 1")));
        // The new name is free, so the 404 comes from the current name alone.
        QCOMPARE(send(s, t, "PUT", path, R"({"nombre_actual":"No existe","nombre":"X"})").status, 404);
        QCOMPARE(send(s, t, "DELETE", path, R"({"nombre":"Patio Sur"})").status, 200);
        QVERIFY(!s.data().mesas.contains(QStringLiteral("Patio Sur")));
    }

    // Follows a dish, then a product, then a recipe that points at the product. The ids the server
    // returns at each creation are used for the later requests.
    void dishesProductsRecipes() {
        TestEnv env;
        DevServer &s = env.startServer();
        const QString t = s.createSession(1);
        const Answer plato =
            send(s, t, "POST", QStringLiteral("/db_admin/platos"),
                 R"({"nombre":"Sancocho","precio":"27000","categoria":"Sopas","disponible":true})");
        QCOMPARE(plato.status, 200);
        // Kept as a QJsonValue, so it goes back to the server with the same JSON type it came with
        // and matches in find().
        const QJsonValue id = plato.object.value(QStringLiteral("id"));
        QCOMPARE(find(s.data().platos, QStringLiteral("id"), id).value(QStringLiteral("precio")).toDouble(),
                 27000.0);
        // The update leaves out "disponible" and is still accepted, so that key is not required
        // here.
        QCOMPARE(send(s, t, "PUT", QStringLiteral("/db_admin/platos"),
                      QJsonDocument(QJsonObject{{"id", id},
                                                {"nombre", "Sancocho"},
                                                {"precio", "28000"},
                                                {"categoria", "Sopas"}})
                          .toJson())
                     .status,
                 200);
        QCOMPARE(find(s.data().platos, QStringLiteral("id"), id).value(QStringLiteral("precio")).toDouble(),
                 28000.0);
        QCOMPARE(send(s, t, "DELETE", QStringLiteral("/db_admin/platos"),
                      QJsonDocument(QJsonObject{{"id", id}}).toJson())
                     .status,
                 200);
        QVERIFY(find(s.data().platos, QStringLiteral("id"), id).isEmpty());

        const Answer producto = send(s, t, "POST", QStringLiteral("/inventario"),
                                     R"({"nombre":"Yuca","cantidad":"15","comentario":"kg"})");
        // Creating a product or a recipe answers 201, while creating a dish, a table or a sale
        // answers 200. A client cannot test for one fixed code.
        QCOMPARE(producto.status, 201);
        const QJsonValue pid = producto.object.value(QStringLiteral("id"));
        // A recipe needs an integer product id that exists.
        QCOMPARE(
            send(
                s, t, "POST", QStringLiteral("/inventario/recetas"),
                R"({"plato_nombre":"Sancocho","inventario_id":"x","cantidad_por_plato":"0.2","activo":true})")
                .status,
            400);
        // The dish created above has been deleted by now, and the recipe naming it is still
        // accepted. What has to exist is the product behind inventario_id.
        const Answer receta = send(s, t, "POST", QStringLiteral("/inventario/recetas"),
                                   QJsonDocument(QJsonObject{{"plato_nombre", "Sancocho"},
                                                             {"inventario_id", pid},
                                                             {"cantidad_por_plato", "0.2"},
                                                             {"activo", true}})
                                       .toJson());
        QCOMPARE(receta.status, 201);
        const QJsonObject guardada =
            find(s.data().recetas, QStringLiteral("id"), receta.object.value(QStringLiteral("id")));
        // The request held only the product's id, so the server must have looked up the name and
        // stored it with the recipe.
        QCOMPARE(guardada.value(QStringLiteral("inventario_nombre")).toString(), QStringLiteral("Yuca"));
        // The product is deleted while the recipe still refers to it, and the server allows it.
        QCOMPARE(send(s, t, "DELETE", QStringLiteral("/inventario"),
                      QJsonDocument(QJsonObject{{"id", pid}}).toJson())
                     .status,
                 200);
        QVERIFY(find(s.data().inventario, QStringLiteral("id"), pid).isEmpty());
    }

    // The date is the key of a sale, so the change and the deletion both name it, and there is no
    // returned id to carry along.
    void sales() {
        TestEnv env;
        DevServer &s = env.startServer();
        const QString t = s.createSession(1);
        const QString path = QStringLiteral("/db_admin/ventas");
        QCOMPARE(send(s, t, "POST", path, R"({"fecha":"2026-11-30","total":"98000"})").status, 200);
        QCOMPARE(send(s, t, "PUT", path, R"({"fecha":"2026-11-30","total":"99000"})").status, 200);
        // As with prices, the total is sent as text and must be stored as a number; the value of
        // the PUT, 99000, has replaced the 98000 of the POST.
        QCOMPARE(find(s.data().ventas, QStringLiteral("fecha"), QStringLiteral("2026-11-30"))
                     .value(QStringLiteral("total"))
                     .toDouble(),
                 99000.0);
        QCOMPARE(send(s, t, "DELETE", path, R"({"fecha":"2026-11-30"})").status, 200);
        QVERIFY(find(s.data().ventas, QStringLiteral("fecha"), QStringLiteral("2026-11-30")).isEmpty());
    }

    // Each row breaks one rule and keeps the rest in order, so the status can be traced to that
    // rule. Values must follow the order of the columns.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sesion");
        QTest::addColumn<int>("status");
        // The body is complete, so the missing session is the only ground for 401.
        QTest::newRow("no session") << QByteArray("POST") << "/inventario"
                                    << QByteArray(R"({"nombre":"a","cantidad":"1","comentario":"c"})")
                                    << false << 401;
        QTest::newRow("not json") << QByteArray("POST") << "/db_admin/mesas" << QByteArray("nombre=x") << true
                                  << 400;
        // Names a dish but gives no id to say which one is meant, so it is refused as a bad body,
        // not as an unknown dish.
        QTest::newRow("missing key") << QByteArray("PUT") << "/db_admin/platos"
                                     << QByteArray(R"({"nombre":"a"})") << true << 400;
        // A well-formed id that matches nothing gives 404, unlike a body with missing keys, which
        // gives 400.
        QTest::newRow("unknown dish")
            << QByteArray("DELETE") << "/db_admin/platos" << QByteArray(R"({"id":9999})") << true << 404;
        QTest::newRow("unknown recipe")
            << QByteArray("DELETE") << "/inventario/recetas" << QByteArray(R"({"id":9999})") << true << 404;
    }
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, sesion);
        QFETCH(int, status);
        TestEnv env;
        DevServer &s = env.startServer();
        // Counted before the request, since the server starts with dishes of its own. A refused
        // write must leave the count as it was, whichever path the row uses.
        const qsizetype platos = s.data().platos.size();
        // A row without a session passes an empty string, which makes send() omit the
        // Authorization header.
        QCOMPARE(send(s, sesion ? s.createSession(1) : QString(), method, path, body).status, status);
        QCOMPARE(s.data().platos.size(), platos);
    }
};

QTEST_GUILESS_MAIN(TestDevServerAdminWrites)
#include "test_devserver_admin_writes.moc"
