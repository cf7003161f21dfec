// From a waiter's send to the last byte of its comanda at the kitchen printer: the real order
// controller posts the order, the development server stores it, queues the comanda already
// authorized and announces it, and the kitchen station's print monitor (its own realtime client,
// default timings) claims, prints and marks it. Run on demand:
//   order_to_ticket [orders=200]
// Prints the median, 95th percentile and worst of the whole path, of the server's own work within
// it, and of the path without that work; and of the send until the monitor reports the job done
// (after the printer answered its status queries).
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shell/page_context.h"
#include "print_jobs_world.h"
#include "printing/print_job_monitor.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>

namespace {

double percentile(QList<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * double(values.size() - 1) + 0.5)));
}

void report(const char *what, const QList<double> &ms) {
    std::printf("%-34s median %6.2f ms   p95 %6.2f ms   worst %6.2f ms\n", what, percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 1.0));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    PrintWorld world;
    DemoData &data = world.server->data();
    data.autorizarComandas = true;
    // One table per order, named so that the printer can tell the comandas apart.
    for (int i = 1; i <= orders; ++i)
        data.mesas << QStringLiteral("J%1").arg(i);

    // A healthy kitchen printer: it answers every status query "ready".
    QRandomGenerator random(1);
    FaultyPrinter cocina(&random, 0);
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), cocina.target());
    BackgroundPrintService monitor({QStringLiteral("cocina")});
    monitor.start();
    if (!bench::spinUntil([&] { return world.server->openSockets() == 1; }, 5000))
        qFatal("the monitor's realtime client did not connect");
    bench::spinUntil([] { return false; }, 300);

    PageContext context;
    context.usuarioId = 3;
    context.rolId = 3;
    context.businessBase = world.server->baseUrl(DevServer::Business);
    PedidosController waiter(context);

    QElapsedTimer clock;
    qint64 lastPrinted = -1;
    qint64 printedAtNs = 0;
    cocina.onPrinted = [&](qint64 id) {
        lastPrinted = id;
        printedAtNs = clock.nsecsElapsed();
    };
    qint64 doneAtNs = 0;
    QObject::connect(world.server, &DevServer::requestReceived, [&](const DevServer::Request &r) {
        if (r.path.endsWith(QLatin1String("/done")))
            doneAtNs = clock.nsecsElapsed();
    });
    QList<double> total, server, client, done;
    for (int i = 1; i <= orders; ++i) {
        waiter.setTitular(QStringLiteral("Cliente %1").arg(i));
        waiter.seleccionarMesa(QStringLiteral("J%1").arg(i), QStringLiteral("J%1").arg(i));
        waiter.agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
        waiter.agregarAlCarrito(QStringLiteral("Limonada de coco"), 9500);
        doneAtNs = 0;
        const qint64 workBefore = world.server->workNs();
        clock.start();
        QCoro::Task<> send = waiter.enviarPedido();
        if (!bench::spinUntil([&] { return lastPrinted == i; }, 10000))
            qFatal("the comanda of order %d was not printed", i);
        const double ms = printedAtNs / 1e6;
        const double work = (world.server->workNs() - workBefore) / 1e6;
        total << ms;
        server << work;
        client << ms - work;
        if (!bench::spinUntil([&] { return doneAtNs > printedAtNs; }, 10000))
            qFatal("the comanda of order %d was not reported done", i);
        done << doneAtNs / 1e6;
        bench::spinUntil([&] { return !waiter.enviando(); }, 5000);
        bench::spinUntil([] { return false; }, 20); // the monitor's done settles before the next order
        if (waiter.hayPedidosPorEnviar())
            qFatal("order %d was not confirmed", i);
    }
    monitor.dispose();

    std::printf("%d orders, each to the last byte of its comanda at a loopback kitchen printer\n", orders);
    report("send -> comanda printed", total);
    report("  of which the server's own work", server);
    report("  beyond the server's work", client);
    report("send -> job reported done", done);
    return 0;
}
