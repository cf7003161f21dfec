// The assistant's controller, headless, against the development server on loopback: blank drafts,
// the chat request with its business snapshot, the reply rules for every kind of answer, failures,
// replies in arrival order and a controller disposed before its answer.

#include "app/pages/soporte/soporte_controller.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using soporte::ChatBubble;

namespace {

// The same path filters the request log in sent() and arms the faults in answer(), so a test
// counts exactly the requests it disturbs.
const QString kPath = QStringLiteral("/ai_chat.php");
// Expected both when the server is down and when the body is not a JSON object. The status does
// not decide it: a 200 with a list and a 503 with HTML end in this same line.
const QString kErrorLine = QStringLiteral("Bot: Ocurrió un error al enviar el mensaje.");

// The controller is built in the constructor body, once the base has its context and server. As a
// member of the derived struct it is destroyed before that base, so it never outlives the server
// it talks to.
struct Fixture : support::PageFixture {
    std::unique_ptr<SoporteController> c;

    Fixture() : PageFixture(QStringLiteral("admin")) { c = std::make_unique<SoporteController>(context); }
    // enviarMensaje() takes no text: it sends the current draft, so the draft is set first.
    // waitFor() runs an event loop until the coroutine ends, so on return the user's line and the
    // reply are both in mensajes().
    void send(const QString &text) {
        c->setBorrador(text);
        QCoro::waitFor(c->enviarMensaje());
    }
    QList<DevServer::Request> sent() const { return server.requests(DevServer::Account, kPath); }
    // Call this before send(): the server has to hold the prepared answer by the time the request
    // arrives.
    void answer(int status, const QByteArray &body) {
        server.setFault(DevServer::Account, kPath, support::answering(status, body));
    }
};

// Values count from 1, so a row's value is its position: rows("mesa", 7) gives {"mesa":1} to
// {"mesa":7}. A list cut to five must therefore end in 5, which is how the snapshot test
// recognises both the cut and the order.
QList<QJsonObject> rows(const QString &key, int n) {
    QList<QJsonObject> out;
    for (int i = 1; i <= n; ++i)
        out << QJsonObject{{key, i}};
    return out;
}

} // namespace

class TestSoporteController : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // supplies the rows for its namesake, which then runs once per row.
    void aBlankMessageSendsNothing_data();
    void aBlankMessageSendsNothing();
    void theRequestCarriesTheSnapshot();
    void withoutDashboardDataTheSnapshotIsEmpty();
    void replyRules_data();
    void replyRules();
    void aFailureKeepsTheUserLine();
    void repliesInArrivalOrder();
    void aDisposedControllerAppendsNothing();
};

void TestSoporteController::aBlankMessageSendsNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   \t ");
}

void TestSoporteController::aBlankMessageSendsNothing() {
    QFETCH(QString, text);
    Fixture f;
    QSignalSpy added(f.c.get(), &SoporteController::mensajeAgregado);
    f.send(text);
    // A request sent by mistake would reach the server's log a little later, so the loop runs for
    // a moment before the log is checked for being empty.
    QTest::qWait(50);
    QVERIFY(f.c->mensajes().isEmpty());
    QCOMPARE(f.c->conversacion()->rowCount(), 0);
    QCOMPARE(added.count(), 0);
    QVERIFY(f.sent().isEmpty());
}

void TestSoporteController::theRequestCarriesTheSnapshot() {
    Fixture f;
    soporte::ContextoSoporte ctx;
    ctx.totalProductos = 31;
    ctx.totalMesas = 12;
    ctx.totalPlatos = 24;
    ctx.totalMeseros = 3;
    ctx.totalVentasRegistradas = 180;
    ctx.promedioPorCorte = 438500.5;
    ctx.ventaMinima = 210000;
    ctx.ventaMaxima = 690000;
    ctx.variacionUltimoCorte = -4.25;
    ctx.promedioPropinas = 18500;
    ctx.platoLider = QStringLiteral("Bandeja paisa");
    ctx.platoLiderCantidad = 96;
    ctx.platoMenorSalida = QStringLiteral("Arepa de choclo");
    ctx.platoMenorSalidaCantidad = 4;
    ctx.promedioVentasPorPlato = 23100;
    // Two keys go in, but "otro" must not come out: the snapshot takes "confianza" from here and
    // leaves the rest behind. The count of 16 further down is what proves it.
    ctx.biMetricas =
        QJsonObject{{QStringLiteral("confianza"), QStringLiteral("media")}, {QStringLiteral("otro"), 1}};
    ctx.insight = QStringLiteral("BI: ventas estables");
    // The four lists are longer than what may travel (7 against 5, 12 against 8, 9 against 5, 10
    // against 4), so a missing cut would show up in the size checks.
    ctx.mesasTop = rows(QStringLiteral("mesa"), 7);
    ctx.inventarioBajo = rows(QStringLiteral("producto"), 12);
    ctx.eficienciaPersonal = rows(QStringLiteral("nombre"), 9);
    ctx.pronostico = rows(QStringLiteral("total"), 10);
    int reads = 0;
    // The provider is called while the message is being sent, not when it is set. It captures by
    // reference, and send() waits for the answer, so both locals are alive when it runs. One
    // message must read the figures exactly once.
    f.c->setProveedorContexto([&] {
        ++reads;
        return ctx;
    });
    f.send(QStringLiteral("  ¿Cómo van las ventas?  "));
    QCOMPARE(reads, 1);
    QCOMPARE(f.sent().size(), 1);
    // Copied out of the temporary list that sent() returns, so the request can be examined for the
    // rest of the test.
    const DevServer::Request r = f.sent().first();
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = r.json();
    // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical. Comparing
    // the whole list also rejects any extra key.
    QCOMPARE(body.keys(), (QStringList{QStringLiteral("contexto"), QStringLiteral("mensaje")}));
    QCOMPARE(body.value(QStringLiteral("mensaje")).toString(), QStringLiteral("¿Cómo van las ventas?"));
    const QJsonObject contexto = body.value(QStringLiteral("contexto")).toObject();
    QCOMPARE(contexto.keys(),
             (QStringList{QStringLiteral("business_intelligence"), QStringLiteral("total_mesas"),
                          QStringLiteral("total_meseros"), QStringLiteral("total_platos"),
                          QStringLiteral("total_productos"), QStringLiteral("total_ventas_registradas")}));
    QCOMPARE(contexto.value(QStringLiteral("total_productos")).toInt(), 31);
    QCOMPARE(contexto.value(QStringLiteral("total_mesas")).toInt(), 12);
    QCOMPARE(contexto.value(QStringLiteral("total_platos")).toInt(), 24);
    QCOMPARE(contexto.value(QStringLiteral("total_meseros")).toInt(), 3);
    QCOMPARE(contexto.value(QStringLiteral("total_ventas_registradas")).toInt(), 180);
    const QJsonObject bi = contexto.value(QStringLiteral("business_intelligence")).toObject();
    // Twelve single values and four lists are checked by name below, which makes 16. An additional
    // key such as "otro" would make it 17.
    QCOMPARE(bi.size(), 16);
    QCOMPARE(bi.value(QStringLiteral("promedio_por_corte")).toDouble(), 438500.5);
    QCOMPARE(bi.value(QStringLiteral("venta_minima")).toDouble(), 210000.0);
    QCOMPARE(bi.value(QStringLiteral("venta_maxima")).toDouble(), 690000.0);
    QCOMPARE(bi.value(QStringLiteral("variacion_ultimo_corte")).toDouble(), -4.25);
    QCOMPARE(bi.value(QStringLiteral("promedio_propinas")).toDouble(), 18500.0);
    QCOMPARE(bi.value(QStringLiteral("plato_lider")).toString(), QStringLiteral("Bandeja paisa"));
    QCOMPARE(bi.value(QStringLiteral("plato_lider_cantidad")).toInt(), 96);
    QCOMPARE(bi.value(QStringLiteral("plato_menor_salida")).toString(), QStringLiteral("Arepa de choclo"));
    QCOMPARE(bi.value(QStringLiteral("plato_menor_salida_cantidad")).toInt(), 4);
    QCOMPARE(bi.value(QStringLiteral("promedio_ventas_por_plato")).toDouble(), 23100.0);
    QCOMPARE(bi.value(QStringLiteral("confianza")).toString(), QStringLiteral("media"));
    QCOMPARE(bi.value(QStringLiteral("insight")).toString(), QStringLiteral("BI: ventas estables"));
    // Only the head of each list travels, in order.
    const auto head = [&](const char *key, int n) {
        // A failed comparison in here returns from the lambda alone. The test is still marked as
        // failed, but the remaining lists are checked too.
        const QJsonArray a = bi.value(QLatin1String(key)).toArray();
        QCOMPARE(a.size(), n);
        // The rows have a single key, so begin() reaches the value without knowing its name. For
        // "mesas_top" the first value must be 1 and the last 5.
        QCOMPARE(a.first().toObject().begin().value().toInt(), 1);
        QCOMPARE(a.last().toObject().begin().value().toInt(), n);
    };
    head("mesas_top", 5);
    head("inventario_bajo", 8);
    head("eficiencia_personal", 5);
    head("pronostico", 4);
    // The conversation: the user's line (trimmed) then the server's reply.
    QCOMPARE(f.c->mensajes().size(), 2);
    QCOMPARE(f.c->mensajes().at(0), (ChatBubble{QStringLiteral("Usuario: ¿Cómo van las ventas?"), true}));
    // $438.501 is the snapshot's 438500.5 rounded up to a whole peso, with a dot between the
    // thousands. Just the start is compared, because the server's sentence goes on.
    QVERIFY(f.c->mensajes().at(1).text.startsWith(QStringLiteral("Bot: El promedio por corte es $438.501")));
    QVERIFY(!f.c->mensajes().at(1).fromUser);
}

// No provider is set here, so this pins down the default snapshot: a null confidence, "Sin datos"
// for the leading dish, a fixed insight text and no forecast.
void TestSoporteController::withoutDashboardDataTheSnapshotIsEmpty() {
    Fixture f;
    f.send(QStringLiteral("hola"));
    const QJsonObject bi = f.sent()
                               .first()
                               .json()
                               .value(QStringLiteral("contexto"))
                               .toObject()
                               .value(QStringLiteral("business_intelligence"))
                               .toObject();
    // The key has to be present with a JSON null. For a missing key value() returns Undefined, and
    // isNull() is false for that.
    QVERIFY(bi.value(QStringLiteral("confianza")).isNull());
    QCOMPARE(bi.value(QStringLiteral("plato_lider")).toString(), QStringLiteral("Sin datos"));
    QCOMPARE(
        bi.value(QStringLiteral("insight")).toString(),
        QStringLiteral(
            "BI: Sin ventas cerradas no hay base confiable para pronosticar. Accion: cierra cuentas "
            "reales en caja y valida que ventas por mesa alimenten el historico. Confianza: insuficiente."));
    QCOMPARE(bi.value(QStringLiteral("pronostico")).toArray().size(), 0);
}

void TestSoporteController::replyRules_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    // The order of choice is "respuesta", then "message", then "Sin respuesta". Both texts are
    // present in this row and the first wins.
    QTest::newRow("respuesta") << 200 << QByteArray(R"({"respuesta":"Pide más papa criolla","message":"ok"})")
                               << QStringLiteral("Bot: Pide más papa criolla");
    QTest::newRow("500 with only message")
        << 500 << QByteArray(R"({"message":"El asistente no está disponible"})")
        << QStringLiteral("Bot: El asistente no está disponible");
    QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringLiteral("Bot: Sin respuesta");
    QTest::newRow("503 empty object") << 503 << QByteArray("{}") << QStringLiteral("Bot: Sin respuesta");
    // A null "respuesta" counts as absent, so the choice moves on to "message" instead of showing
    // an empty line.
    QTest::newRow("null respuesta") << 200 << QByteArray(R"({"respuesta":null,"message":"Hola"})")
                                    << QStringLiteral("Bot: Hola");
    // The list holds an object with a usable "respuesta", but the top level decides: nothing
    // inside a list is searched.
    QTest::newRow("a JSON list") << 200 << QByteArray(R"([{"respuesta":"x"}])") << kErrorLine;
    QTest::newRow("not JSON") << 503 << QByteArray("<html>Service Unavailable</html>") << kErrorLine;
    QTest::newRow("a JSON text") << 200 << QByteArray(R"("hola")") << kErrorLine;
}

void TestSoporteController::replyRules() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    Fixture f;
    f.answer(status, body);
    f.send(QStringLiteral("¿Qué compro hoy?"));
    // The whole conversation is compared, so a second error line or a lost user line fails as well
    // as a wrong reply.
    QCOMPARE(f.c->mensajes(),
             (QList<ChatBubble>{{QStringLiteral("Usuario: ¿Qué compro hoy?"), true}, {line, false}}));
    QCOMPARE(f.c->conversacion()->rowCount(), 2);
    // The same line is read through the model, which is what a view would show. data() without a
    // role asks for the display text.
    QCOMPARE(f.c->conversacion()->index(1).data().toString(), line);
    QCOMPARE(f.c->conversacion()->index(0).data(soporte::Conversacion::kFromUserRole).toBool(), true);
}

void TestSoporteController::aFailureKeepsTheUserLine() {
    Fixture f;
    f.server.setDown(DevServer::Account, true);
    QSignalSpy draft(f.c.get(), &SoporteController::borradorChanged);
    f.send(QStringLiteral("inventario"));
    // The draft is emptied although sending failed. What the user wrote remains in the
    // conversation's first line.
    QCOMPARE(f.c->borrador(), QString());
    // The draft changes twice, to "inventario" and back to empty, yet one signal is expected:
    // setting it from code and clearing it on send must not both announce themselves.
    QCOMPARE(draft.count(), 1);
    QCOMPARE(f.c->mensajes(),
             (QList<ChatBubble>{{QStringLiteral("Usuario: inventario"), true}, {kErrorLine, false}}));
}

void TestSoporteController::repliesInArrivalOrder() {
    Fixture f;
    DevServer::Fault slow;
    slow.delayMs = 700;
    // The delay is spent on one request, so the second message is answered without it and
    // overtakes the first.
    slow.times = 1;
    f.server.setFault(DevServer::Account, kPath, slow);
    f.c->setBorrador(QStringLiteral("ventas"));
    QCoro::Task<> first = f.c->enviarMensaje();
    // The first request must have reached the server before the second message leaves. Otherwise
    // the second could use up the delay and the replies would come in the order asked.
    QTRY_COMPARE(f.sent().size(), 1);
    f.c->setBorrador(QStringLiteral("inventario"));
    QCoro::Task<> second = f.c->enviarMensaje();
    // Four lines are two questions and two replies. The tasks are not waited for one by one,
    // because the order in which they finish is the subject of the test.
    QTRY_COMPARE(f.c->mensajes().size(), 4);
    const QList<ChatBubble> m = f.c->mensajes();
    QCOMPARE(m.at(0).text, QStringLiteral("Usuario: ventas"));
    QCOMPARE(m.at(1).text, QStringLiteral("Usuario: inventario"));
    // "Hay" answers "inventario", the second question, and still stands third. The reply to
    // "ventas" follows after its 700 ms, so replies are appended on arrival and not placed under
    // their questions.
    QVERIFY2(m.at(2).text.startsWith(QStringLiteral("Bot: Hay ")), qPrintable(m.at(2).text));
    QVERIFY2(m.at(3).text.startsWith(QStringLiteral("Bot: El promedio por corte")), qPrintable(m.at(3).text));
}

void TestSoporteController::aDisposedControllerAppendsNothing() {
    Fixture f;
    DevServer::Fault slow;
    slow.delayMs = 300;
    // No number of times is given, so the delay also holds for the second controller's request
    // further down.
    f.server.setFault(DevServer::Account, kPath, slow);
    f.c->setBorrador(QStringLiteral("hola"));
    QCoro::Task<> pending = f.c->enviarMensaje();
    // The user's line is there before any event loop has run: enviarMensaje() appends it before it
    // first waits for the network.
    QCOMPARE(f.c->mensajes().size(), 1);
    f.c->dispose();
    // Disposing does not hold back the request, which still arrives at the server. What must not
    // happen is a reply line.
    QTRY_COMPARE(f.sent().size(), 1);
    // Twice the 300 ms delay, so the answer has had time to come back before the lines are counted
    // again.
    QTest::qWait(600);
    QCOMPARE(f.c->mensajes().size(), 1);
    // Deleted while waiting: the answer lands nowhere (AddressSanitizer watches this one).
    auto *gone = new SoporteController(f.c->context());
    gone->setBorrador(QStringLiteral("otra vez"));
    QCoro::Task<> orphan = gone->enviarMensaje();
    // The coroutine is suspended at this point and resumes, if at all, after its controller is
    // gone. It must not touch a member then.
    delete gone;
    // Two in total: the disposed controller's request and the deleted one's, which also leaves
    // although its sender no longer exists.
    QTRY_COMPARE(f.sent().size(), 2);
    QTest::qWait(600);
}

QTEST_GUILESS_MAIN(TestSoporteController)
#include "test_soporte_controller.moc"
