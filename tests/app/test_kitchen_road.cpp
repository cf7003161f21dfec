// The road of a kitchen order through the real pieces, as a restaurant runs it: the waiter's order
// controller sends the order to the development server, which queues its comanda to wait for the
// kitchen; the kitchen station's print monitor, running, leaves it alone (nothing reaches the
// printer) until the kitchen screen's controller, which lists it as pending, authorizes it; then
// the monitor prints it once on a loopback raw printer that answers its status requests, and the
// job ends "impreso". What the printer received is read back command by command: the table, the
// waiter, the holder, the note and every kitchen dish with its quantity, and no command that came
// from the text typed in. An order of drinks only is counted pending but gets no card; once
// authorized, the monitor reports it done without printing anything.

#include "app/hostile_text.h"
#include "app/pages/comandas/comandas_controller.h"
#include "app/pages/pedidos/pedidos_controller.h"
#include "common/settings_store.h"
#include "printing/escpos.h"
#include "printing/escpos_check.h"
#include "printing/loopback_listener.h"
#include "printing/print_job_monitor.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace {

struct Plato {
    QString nombre;
    double precio = 0;
    int cantidad = 0;
    bool cocina = false; // of the kitchen's categories
};

// The last kitchen job the server queued for `mesa`.
QJsonObject ultimoJob(DevServer &server, const QString &mesa) {
    const QJsonArray jobs = server.data().printJobs;
    for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
        const QJsonObject job = jobs.at(i).toObject();
        if (job.value(QStringLiteral("destino")).toString() == QLatin1String("cocina") &&
            job.value(QStringLiteral("mesa")).toString() == mesa)
            return job;
    }
    return {};
}

bool anyStartsWith(const QStringList &lines, const QString &start) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(start); });
}

} // namespace

Q_DECLARE_METATYPE(Plato)

class TestKitchenRoad : public QObject {
    Q_OBJECT
private slots:
    void orderToKitchenPrinter_data();
    void orderToKitchenPrinter();
};

void TestKitchenRoad::orderToKitchenPrinter_data() {
    QTest::addColumn<QList<Plato>>("platos");
    QTest::addColumn<bool>("printed");
    // The drink stays off the kitchen's paper.
    QTest::newRow("food and a drink") << QList<Plato>{{QStringLiteral("Bandeja paisa"), 32000, 2, true},
                                                      {QStringLiteral("Limonada de coco"), 9500, 1, false},
                                                      {QStringLiteral("Arepa de choclo"), 8000, 3, true}}
                                      << true;
    // The kitchen screen counts it pending but shows no card, so no button of its own authorizes
    // it; authorized through the same operation, the monitor ends it without printing.
    QTest::newRow("drinks only") << QList<Plato>{{QStringLiteral("Limonada de coco"), 9500, 2, false},
                                                 {QStringLiteral("Cerveza"), 8000, 1, false}}
                                 << false;
}

void TestKitchenRoad::orderToKitchenPrinter() {
    QFETCH(QList<Plato>, platos);
    QFETCH(bool, printed);
    TestEnv env;
    DevServer &server = env.startServer();
    // Only this order's comanda: the demo's own jobs stay out of the way.
    server.data().printJobs = {};
    const QString mesa = QStringLiteral("Mesa 6");
    // Text pasted into the holder and the note carries printer commands; it must print as text.
    const QString titular = QStringLiteral("Familia Rojas ") + hostile::controlText();
    const QString comentario = QStringLiteral("sin cebolla ") + hostile::controlText();

    // The waiter's station sends the order.
    env.signIn(QStringLiteral("mesero"));
    PedidosController waiter(support::signedInContext(&server));
    waiter.seleccionarMesa(mesa, mesa);
    waiter.setTitular(titular);
    waiter.setComentario(comentario);
    for (const Plato &p : std::as_const(platos))
        for (int i = 0; i < p.cantidad; ++i)
            waiter.agregarAlCarrito(p.nombre, p.precio);
    QCoro::waitFor(waiter.enviarPedido());
    QVERIFY(!waiter.hayPedidosPorEnviar());
    const QJsonObject job = ultimoJob(server, mesa);
    QVERIFY(!job.isEmpty());
    const qint64 id = job.value(QStringLiteral("id")).toInteger();
    QVERIFY(!job.value(QStringLiteral("autorizado")).toBool());

    // The kitchen station: its print monitor and its screen, on the kitchen's session.
    env.signIn(QStringLiteral("cocina"));
    LoopbackListener printer;
    QVERIFY(printer.isListening());
    printer.answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}}); // online, paper, no error
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"),
                                        QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    QStringList statuses;
    BackgroundPrintService monitor({QStringLiteral("cocina")}, [&](const QString &s) { statuses << s; });
    monitor.start();
    QTRY_COMPARE_WITH_TIMEOUT(server.openSockets(), 1, 15000); // its realtime client
    const auto listings = [&] {
        int n = 0;
        for (const DevServer::Request &r :
             server.requests(DevServer::Business, QStringLiteral("/print_jobs")))
            n += r.query.toString() == QLatin1String("destino=cocina&estado=pendiente");
        return n;
    };
    const auto estado = [&] {
        return server.data()
            .printJobs.at(server.data().printJobIndex(id))
            .toObject()
            .value(QStringLiteral("estado"))
            .toString();
    };
    const auto count = [&](const char *action) {
        return int(server
                       .requests(DevServer::Business,
                                 QStringLiteral("/print_jobs/%1/%2").arg(id).arg(QLatin1String(action)))
                       .size());
    };

    ComandasController kitchen(support::signedInContext(&server));
    QCoro::waitFor(kitchen.consultarPrintJobs());
    QVERIFY(kitchen.pending().contains(id));
    QCOMPARE(kitchen.pending().size(), 1);
    const auto card = std::find_if(kitchen.recent().begin(), kitchen.recent().end(),
                                   [id](const ComandaReciente &r) { return r.id == id; });
    // A card (and its "Autorizar e imprimir" button) only when a dish is the kitchen's.
    QCOMPARE(card != kitchen.recent().end(), printed);
    if (printed) {
        QCOMPARE(card->mesa, mesa);
        QCOMPARE(card->mesero, QStringLiteral("Marta Mesera"));
        QCOMPARE(card->items.size(),
                 std::count_if(platos.begin(), platos.end(), [](const Plato &p) { return p.cocina; }));
    }

    // Before the kitchen says so, the monitor looks at the queue (after the job was queued) and
    // takes nothing: not before this look, nor between it and the kitchen's authorization (what
    // the printer and the server had seen is taken when the authorization arrives).
    int printerAtAuthorize = -1;
    int claimsAtAuthorize = -1;
    connect(&server, &DevServer::requestReceived, &printer, [&](const DevServer::Request &r) {
        if (r.path == QStringLiteral("/print_jobs/%1/authorize").arg(id) && printerAtAuthorize < 0) {
            printerAtAuthorize = int(printer.documentConnections().size());
            claimsAtAuthorize = count("claim");
        }
    });
    const int before = listings();
    monitor.pollNow();
    QTRY_VERIFY_WITH_TIMEOUT(listings() > before, 15000);
    QCOMPARE(count("claim"), 0);
    QCOMPARE(printer.documentConnections().size(), 0);
    QCOMPARE(estado(), QStringLiteral("pendiente"));

    // The kitchen authorizes it (what its "Autorizar e imprimir" button does); the server's
    // announcement wakes the monitor.
    QCoro::waitFor(kitchen.procesarPrintJob(id));
    QCOMPARE(kitchen.statusText(), QStringLiteral("Comanda autorizada para impresion"));
    QVERIFY(!kitchen.pending().contains(id));
    QCOMPARE(printerAtAuthorize, 0);
    QCOMPARE(claimsAtAuthorize, 0);
    QTRY_COMPARE_WITH_TIMEOUT(estado(), QStringLiteral("impreso"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.jobsInProgress().isEmpty(), 15000);
    const QString outcome = printed ? QStringLiteral("Trabajo %1 impreso").arg(id)
                                    : QStringLiteral("Trabajo %1 sin items para imprimir").arg(id);
    QTRY_VERIFY2_WITH_TIMEOUT(statuses.contains(outcome), qPrintable(statuses.join(QStringLiteral(" | "))),
                              15000);

    // One more look at the queue changes nothing: printed once, claimed once, done once.
    const int after = listings();
    monitor.pollNow();
    QTRY_VERIFY_WITH_TIMEOUT(listings() > after, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.jobsInProgress().isEmpty(), 15000);
    QCOMPARE(count("claim"), 1);
    QCOMPARE(count("done"), 1);
    QCOMPARE(count("release"), 0);
    QCOMPARE(printer.documentConnections().size(), printed ? 1 : 0);
    monitor.dispose();
    kitchen.dispose();
    waiter.dispose();
    if (!printed)
        return;

    QTRY_VERIFY_WITH_TIMEOUT(!printer.documentConnections().isEmpty() &&
                                 printer.closed(printer.documentConnections().at(0)),
                             15000);
    const QByteArray document = documentOf(printer.received(printer.documentConnections().at(0)));
    // Exactly the stored comanda, kitchen dishes only, as the project's builder writes it.
    const QJsonObject payload = BackgroundPrintService::payloadFromJob(job);
    ESCPOS_COMPARE(document,
                   escpos::crearEscPos(BackgroundPrintService::payloadFiltradoParaImpresion(payload)).bytes);

    const QStringList lines = escpos_dump::describe(document).split(QLatin1Char('\n'));
    const auto quoted = [](const QString &text) -> QString {
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    const QString dump = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(quoted(QStringLiteral("Mesa: ") + mesa)), qPrintable(dump));
    QVERIFY2(lines.contains(quoted(QStringLiteral("Mesero: Marta Mesera"))), qPrintable(dump));
    QVERIFY2(anyStartsWith(lines, QStringLiteral("\"Titular: Familia Rojas Ana ")), qPrintable(dump));
    QVERIFY2(anyStartsWith(lines, QStringLiteral("\"sin cebolla Ana ")), qPrintable(dump));
    for (const Plato &p : std::as_const(platos)) {
        const qsizetype at = lines.indexOf(quoted(p.nombre.toUpper()));
        if (!p.cocina) {
            QVERIFY2(at < 0, qPrintable(dump));
            continue;
        }
        // Each dish under its quantity: "x2", then the tall name.
        QVERIFY2(at >= 2, qPrintable(dump));
        QCOMPARE(lines.at(at - 2), quoted(QStringLiteral("x%1").arg(p.cantidad)));
    }
    // The same order written in plain words gives the same commands: none came from the text.
    QJsonObject plain = payload;
    plain.insert(QStringLiteral("titular"), QStringLiteral("Familia Rojas"));
    plain.insert(QStringLiteral("comentario"), QStringLiteral("sin cebolla"));
    QCOMPARE(hostile::commands(document),
             hostile::commands(
                 escpos::crearEscPos(BackgroundPrintService::payloadFiltradoParaImpresion(plain)).bytes));
}

QTEST_GUILESS_MAIN(TestKitchenRoad)
#include "test_kitchen_road.moc"
