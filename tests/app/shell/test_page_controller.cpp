// The controllers' one request path, against the development server on loopback: the answer's
// status, decoding and text, failures reported as messages, and answers nobody wants any more
// (a newer load of the same kind, a disposed or deleted controller) dropped without a trace.

#include "app/shell/page_controller.h"
#include "net/api.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The using declarations open beginLoad, request and the base constructors to the tests, which
// drive the request path directly instead of through a page.
class Controller : public PageController {
public:
    using PageController::beginLoad;
    using PageController::PageController;
    using PageController::request;
};

struct Fixture : support::PageFixture {
    // Members are destroyed in reverse order, so the spy declared below goes before the controller
    // it watches.
    std::unique_ptr<Controller> c;
    std::unique_ptr<support::MessageSpy> messages;

    Fixture() : PageFixture(QStringLiteral("admin")) {
        c = std::make_unique<Controller>(context);
        messages = std::make_unique<support::MessageSpy>(c.get());
    }
    // Both servers answer the same, so the local server does not stand in for a failing cloud.
    void fault(const QString &path, const DevServer::Fault &f) { support::faultEverywhere(server, path, f); }
    // The same status and body are set on both servers, so the result does not depend on which one
    // ends up answering.
    void answer(const QString &path, int status, const QByteArray &body) {
        fault(path, support::answering(status, body));
    }
    // An empty failure text makes the request a silent one: whatever the answer, no message is
    // shown.
    PageRequest mesas(const QString &failure = {}) const {
        PageRequest r;
        r.url = api::business(QLatin1String(api::kMesas));
        r.failure = failure;
        return r;
    }
};

} // namespace

class TestPageController : public QObject {
    Q_OBJECT
private slots:
    void anAnswerIsDecodedAndRead_data();
    void anAnswerIsDecodedAndRead();
    void noAnswerReportsItsOwnText();
    void aWriteCarriesItsBodyAsJson();
    void anOlderLoadOfTheSameKindGivesNothing();
    void aDisposedControllerGetsNothing();
    void aDeletedControllerGetsNothing_data();
    void aDeletedControllerGetsNothing();
    void aSendCanOutliveDispose();
    void theOutcomeOfASend_data();
    void theOutcomeOfASend();
};

void TestPageController::anAnswerIsDecodedAndRead_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");     // PageAnswer::text("Por defecto")
    QTest::addColumn<QString>("reported"); // the message shown; empty for none
    QTest::newRow("200, an object with a message")
        << 200 << QByteArray(R"({"message":"Listo ya"})") << true << QStringLiteral("Listo ya") << QString();
    QTest::newRow("200, a list") << 200 << QByteArray(R"([1,2])") << true << QStringLiteral("Por defecto")
                                 << QString();
    // A null message does not count as text, so the reader moves on to error and finds "Sin
    // stock".
    QTest::newRow("500, message null, error given")
        << 500 << QByteArray(R"({"message":null,"error":"Sin stock"})") << false
        << QStringLiteral("Sin stock") << QStringLiteral("Sin stock");
    // A message of only spaces is treated like a missing one, and with error null as well the
    // caller's default is used.
    QTest::newRow("409, message blank, no error")
        << 409 << QByteArray(R"({"message":"  ","error":null})") << false << QStringLiteral("Por defecto")
        << QStringLiteral("Por defecto");
    // The body puts error first, so the expected "a" shows that message wins by name and not by
    // position.
    QTest::newRow("400, message first") << 400 << QByteArray(R"({"error":"b","message":"a"})") << false
                                        << QStringLiteral("a") << QStringLiteral("a");
    // A body that is not JSON still makes an answer: status and raw bytes are kept, json stays
    // undefined and the text falls back to the default.
    QTest::newRow("502, an html page") << 502 << QByteArray("<html>caido</html>") << false
                                       << QStringLiteral("Por defecto") << QStringLiteral("Por defecto");
}

void TestPageController::anAnswerIsDecodedAndRead() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, reported);
    Fixture f;
    f.answer(QStringLiteral("/mesas"), status, body);
    const std::optional<PageAnswer> a = QCoro::waitFor(f.c->request(f.mesas(QStringLiteral("Por defecto"))));
    // The optional is empty only for an answer nobody wants any more. A 409 or a 502 still fills
    // it, and ok() tells it from a success.
    QVERIFY(a);
    QVERIFY(a->answered);
    QCOMPARE(a->status, status);
    QCOMPARE(a->ok(), ok);
    QCOMPARE(a->body, body);
    QCOMPARE(a->text(QStringLiteral("Por defecto")), text);
    QCOMPARE(a->json.isArray(), body.startsWith('['));
    QCOMPARE(a->json.isObject(), body.startsWith('{'));
    QCOMPARE(a->json.isUndefined(), !a->json.isArray() && !a->json.isObject());
    if (reported.isEmpty()) {
        QVERIFY(f.messages->isEmpty());
    } else {
        QCOMPARE(f.messages->size(), 1);
        QCOMPARE(f.messages->first().at(0).toString(), reported);
        QCOMPARE(f.messages->first().at(1).value<MessageKind>(), MessageKind::Error);
    }
    // Without a failure text nothing is reported.
    f.messages->clear();
    // The fault set above is still in place, so the failing rows fail a second time here, and only
    // the missing failure text keeps them quiet.
    QVERIFY(QCoro::waitFor(f.c->request(f.mesas())));
    QVERIFY(f.messages->isEmpty());
}

void TestPageController::noAnswerReportsItsOwnText() {
    Fixture f;
    // Both have to be down: with just one of them stopped, the other could still answer the
    // request.
    f.server.setDown(DevServer::Business, true);
    f.server.setDown(DevServer::Local, true);
    PageRequest r = f.mesas(QStringLiteral("No se pudo"));
    std::optional<PageAnswer> a = QCoro::waitFor(f.c->request(r));
    QVERIFY(a);
    QVERIFY(!a->answered);
    QVERIFY(!a->ok());
    QVERIFY(!a->error.isEmpty());
    // With no unreachable text the failure text was reported for a missing answer. Once this is
    // set it takes precedence, though r still carries "No se pudo".
    r.unreachable = QStringLiteral("Sin conexión");
    a = QCoro::waitFor(f.c->request(r));
    QVERIFY(a && !a->answered);
    // The spy was not cleared between the two requests, so index 0 belongs to the first and index
    // 1 to the second.
    QCOMPARE(f.messages->size(), 2);
    QCOMPARE(f.messages->at(0).at(0).toString(), QStringLiteral("No se pudo"));
    QCOMPARE(f.messages->at(1).at(0).toString(), QStringLiteral("Sin conexión"));
}

void TestPageController::aWriteCarriesItsBodyAsJson() {
    Fixture f;
    f.answer(QStringLiteral("/db_admin/mesas"), 200, QByteArray(R"({"ok":true})"));
    PageRequest r;
    r.method = PageRequest::Delete;
    r.url = api::business(QLatin1String(api::kDbAdminMesas));
    r.body = QByteArray(R"({"nombre":"Mesa 9"})");
    const std::optional<PageAnswer> a = QCoro::waitFor(f.c->request(r));
    QVERIFY(a && a->ok());
    QCOMPARE(a->object().value(QStringLiteral("ok")), QJsonValue(true));
    // The server's log shows what really went over the wire; the last entry is the write just
    // awaited.
    const DevServer::Request sent = f.server.requests().last();
    QCOMPARE(sent.method, QByteArray("DELETE"));
    QCOMPARE(sent.path, QStringLiteral("/db_admin/mesas"));
    QCOMPARE(sent.body, r.body);
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
}

void TestPageController::anOlderLoadOfTheSameKindGivesNothing() {
    Fixture f;
    DevServer::Fault slow;
    // Only the first request is held back for 400 ms. The later ones are answered at once and
    // overtake it, so the older answer comes in when a newer load has already finished.
    slow.delayMs = 400;
    slow.times = 1;
    f.fault(QStringLiteral("/mesas"), slow);
    PageRequest r = f.mesas(QStringLiteral("No se pudo"));
    r.kind = "mesas";
    // Two levels are needed: the outer optional is filled when the coroutine ends, the inner one
    // only if an answer was handed over. Finished with nothing is therefore different from still
    // waiting.
    std::optional<std::optional<PageAnswer>> older;
    // The lambda is kept in a named variable because its captures live in the closure object,
    // which the suspended coroutine still uses when it resumes.
    auto first = [&]() -> QCoro::Task<> { older = co_await f.c->request(r); };
    // A QCoro task starts running when it is called, so the slow load is already under way before
    // the next request is made.
    QCoro::Task<> held = first();
    // A load of another kind does not make it stale; a newer one of its own kind does.
    PageRequest other = r;
    other.kind = "platos";
    QVERIFY(QCoro::waitFor(f.c->request(other)));
    const std::optional<PageAnswer> newer = QCoro::waitFor(f.c->request(r));
    QVERIFY(newer && newer->ok());
    QTRY_VERIFY(older.has_value());
    QVERIFY(!older->has_value());
    // A load started with its number taken earlier is stale once another one begins.
    r.generation = f.c->beginLoad("mesas");
    // The number held in r.generation is no longer the latest for "mesas" after this second call,
    // so the request below gives nothing although no other request was sent.
    f.c->beginLoad("mesas");
    QVERIFY(!QCoro::waitFor(f.c->request(r)));
    QVERIFY(f.messages->isEmpty());
}

void TestPageController::aDisposedControllerGetsNothing() {
    Fixture f;
    // With nobody to answer, the request is bound to fail and has a text to report, so the silence
    // checked below can only come from dispose.
    f.server.setDown(DevServer::Business, true);
    f.server.setDown(DevServer::Local, true);
    std::optional<std::optional<PageAnswer>> got;
    auto run = [&]() -> QCoro::Task<> { got = co_await f.c->request(f.mesas(QStringLiteral("No se pudo"))); };
    QCoro::Task<> pending = run();
    // The request is suspended at this point. Its coroutine still has to finish, and it does so
    // with an empty result instead of hanging.
    f.c->dispose();
    QTRY_VERIFY(got.has_value());
    QVERIFY(!got->has_value());
    QVERIFY(f.messages->isEmpty());
    // Once disposed nothing is sent at all.
    const qsizetype sent = f.server.requests().size();
    QVERIFY(!QCoro::waitFor(f.c->request(f.mesas())));
    QCOMPARE(f.server.requests().size(), sent);
}

void TestPageController::aDeletedControllerGetsNothing_data() {
    // Outliving dispose is not the same as outliving the controller: after deletion even a request
    // with afterDispose set gets nothing.
    QTest::addColumn<bool>("afterDispose");
    QTest::newRow("a load") << false;
    QTest::newRow("a send that outlives dispose") << true;
}

void TestPageController::aDeletedControllerGetsNothing() {
    QFETCH(bool, afterDispose);
    Fixture f;
    DevServer::Fault slow;
    // The delay keeps the request in flight while the controller is deleted below.
    slow.delayMs = 200;
    f.fault(QStringLiteral("/mesas"), slow);
    PageRequest r = f.mesas(QStringLiteral("No se pudo"));
    r.afterDispose = afterDispose;
    std::optional<std::optional<PageAnswer>> got;
    auto run = [&]() -> QCoro::Task<> { got = co_await f.c->request(r); };
    QCoro::Task<> pending = run();
    // The spy is attached to the controller, so it is released first.
    f.messages.reset();
    // The coroutine read f.c before it suspended and does not touch it again on resuming, so
    // clearing the pointer here does not disturb it.
    f.c.reset();
    QTRY_VERIFY(got.has_value());
    QVERIFY(!got->has_value());
}

// A send whose outcome the outbox must hear is answered after dispose, silently.
void TestPageController::aSendCanOutliveDispose() {
    Fixture f;
    DevServer::Fault slow = support::answering(409, QByteArray(R"({"error":"Mesa cerrada"})"));
    slow.delayMs = 200;
    f.fault(QStringLiteral("/mesas"), slow);
    PageRequest r = f.mesas(QStringLiteral("No se pudo"));
    // This flag is what makes the difference from aDisposedControllerGetsNothing, where the same
    // dispose call empties the result.
    r.afterDispose = true;
    std::optional<std::optional<PageAnswer>> got;
    auto run = [&]() -> QCoro::Task<> { got = co_await f.c->request(r); };
    QCoro::Task<> pending = run();
    f.c->dispose();
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->has_value());
    QCOMPARE((*got)->status, 409);
    QCOMPARE((*got)->text(QString()), QStringLiteral("Mesa cerrada"));
    // The 409 came with a failure text to report, yet after dispose the answer reaches only the
    // caller.
    QVERIFY(f.messages->isEmpty());
}

void TestPageController::theOutcomeOfASend_data() {
    QTest::addColumn<int>("status"); // 0: no server up
    // The enum travels as an int, which QTest can store and compare without a registered type.
    QTest::addColumn<int>("desenlace");
    QTest::newRow("stored") << 200 << int(api::Desenlace::Guardado);
    QTest::newRow("refused") << 409 << int(api::Desenlace::Rechazado);
    QTest::newRow("bad request") << 400 << int(api::Desenlace::Rechazado);
    // A 503 or 500 from every server counts as no response, the same as nobody being up, while 400
    // and 409 are a definite refusal.
    QTest::newRow("busy on every server") << 503 << int(api::Desenlace::SinRespuesta);
    QTest::newRow("failing on every server") << 500 << int(api::Desenlace::SinRespuesta);
    QTest::newRow("nobody up") << 0 << int(api::Desenlace::SinRespuesta);
}

void TestPageController::theOutcomeOfASend() {
    QFETCH(int, status);
    QFETCH(int, desenlace);
    Fixture f;
    if (status == 0) {
        f.server.setDown(DevServer::Business, true);
        f.server.setDown(DevServer::Local, true);
    } else {
        f.answer(QStringLiteral("/realizar_pedido"), status, QByteArray(R"({"message":"x"})"));
    }
    PageRequest r{.method = PageRequest::Post,
                  .url = api::business(QLatin1String(api::kRealizarPedido)),
                  .body = QByteArray(R"({"request_id":"3-1-1"})")};
    const std::optional<PageAnswer> a = QCoro::waitFor(f.c->request(r));
    // Even with no server up the optional is filled; the missing response is told by desenlace()
    // and not by an empty result.
    QVERIFY(a);
    QCOMPARE(int(a->desenlace()), desenlace);
}

QTEST_GUILESS_MAIN(TestPageController)
#include "test_page_controller.moc"
