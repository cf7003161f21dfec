// A waiter's order and its comanda when the internet link goes silent: the cloud (business
// service) accepts connections and never answers, its realtime socket stays open and mute, and the
// restaurant's local server is up. Every order starts a fresh outage: the cloud is the server
// that answered last and the kitchen's realtime client is connected to it. Figures beside the same
// path with the cloud up. Run on demand:
//   failover_order_to_comanda [orders=30]
// Prints, per case, the median, 95th percentile and worst of the send until the order is stored
// (on the local server when the cloud is silent) and of the storage until the last byte of its
// comanda at the kitchen printer.
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shell/page_context.h"
#include "net/secure_http.h"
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
    std::printf("  %-30s median %8.1f ms   p95 %8.1f ms   worst %8.1f ms\n", what, percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 1.0));
}

struct Figures {
    QList<double> stored;  // send -> order stored
    QList<double> printed; // stored -> comanda printed
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 30;
    PrintWorld world;
    DevServer &server = *world.server;
    DemoData &data = server.data();
    data.autorizarComandas = true;
    for (int i = 1; i <= 2 * orders; ++i)
        data.mesas << QStringLiteral("J%1").arg(i);

    QRandomGenerator random(1);
    FaultyPrinter cocina(&random, 0);
    auto &store = SettingsStore::instance();
    store.setString(QStringLiteral("orvane_printer_cocina"), cocina.target());
    const QString cloudBase = server.baseUrl(DevServer::Business).toString();
    store.setString(QString::fromLatin1(secure_http::kActiveApiBaseUrl), cloudBase);
    BackgroundPrintService monitor({QStringLiteral("cocina")});
    monitor.start();
    if (!bench::spinUntil([&] { return server.openSockets() == 1; }, 5000))
        qFatal("the monitor's realtime client did not connect");

    PageContext context;
    context.usuarioId = 3;
    context.rolId = 3;
    context.businessBase = server.baseUrl(DevServer::Business);
    PedidosController waiter(context);

    QElapsedTimer clock;
    qint64 storedAtNs = 0;
    DevServer::Service storedOn = DevServer::Business;
    qint64 lastWebSocketOn = DevServer::Business; // the service of the latest realtime connection
    QElapsedTimer quietSince;                     // the local server's last request
    quietSince.start();
    QObject::connect(&server, &DevServer::requestReceived, [&](const DevServer::Request &r) {
        if (r.path == QLatin1String("/realizar_pedido") && storedAtNs == 0 &&
            (r.service == DevServer::Local || !server.isMuted(DevServer::Business))) {
            storedAtNs = clock.nsecsElapsed();
            storedOn = r.service;
        }
        if (r.method == "WEBSOCKET")
            lastWebSocketOn = r.service;
        if (r.service == DevServer::Local)
            quietSince.start();
    });
    qint64 lastPrinted = -1;
    qint64 printedAtNs = 0;
    cocina.onPrinted = [&](qint64 id) {
        lastPrinted = id;
        printedAtNs = clock.nsecsElapsed();
    };

    Figures up, silent;
    int table = 0;
    for (bool cloudSilent : {false, true}) {
        Figures &f = cloudSilent ? silent : up;
        for (int i = 0; i < orders; ++i) {
            // The cloud answering again, and the kitchen's realtime client back on it.
            server.clearFaults();
            server.setMuted(DevServer::Business, false);
            // Answers of the previous order's last requests (the job's done, the page's reloads)
            // may still name the local server as the one that answered: the cloud is set again
            // until the local server has had nothing to answer for a while.
            const bool back = bench::spinUntil(
                [&] {
                    if (store.getString(QString::fromLatin1(secure_http::kActiveApiBaseUrl)) != cloudBase)
                        store.setString(QString::fromLatin1(secure_http::kActiveApiBaseUrl), cloudBase);
                    return lastWebSocketOn == DevServer::Business && monitor.realtimeClient() &&
                           monitor.realtimeClient()->isOpen() && quietSince.elapsed() > 400;
                },
                10000);
            if (!back)
                qFatal("the kitchen's realtime client did not come back to the cloud (order %d)", table + 1);
            if (store.getString(QString::fromLatin1(secure_http::kActiveApiBaseUrl)) != cloudBase)
                qFatal("the cloud was not the server that answered last before order %d", table + 1);
            if (cloudSilent) {
                server.setMuted(DevServer::Business, true);
                DevServer::Fault hole;
                hole.blackHole = true;
                server.setFault(DevServer::Business, QStringLiteral("*"), hole);
            }
            ++table;
            const QString mesa = QStringLiteral("J%1").arg(table);
            waiter.setTitular(QStringLiteral("Cliente %1").arg(table));
            waiter.seleccionarMesa(mesa, mesa);
            waiter.agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
            storedAtNs = 0;
            clock.start();
            QCoro::Task<> send = waiter.enviarPedido();
            if (!bench::spinUntil([&] { return lastPrinted == table; }, 60000))
                qFatal("the comanda of order %d was not printed", table);
            if (cloudSilent && storedOn != DevServer::Local)
                qFatal("order %d was not stored through the local server", table);
            f.stored << storedAtNs / 1e6;
            f.printed << (printedAtNs - storedAtNs) / 1e6;
            if (!bench::spinUntil([&] { return !waiter.enviando(); }, 30000) || waiter.hayPedidosPorEnviar())
                qFatal("order %d was not confirmed", table);
        }
    }
    monitor.dispose();
    QHash<qint64, int> twice;
    for (auto it = cocina.printed().cbegin(); it != cocina.printed().cend(); ++it)
        if (it.value() != 1)
            twice.insert(it.key(), it.value());

    std::printf("%d orders per case; each outage starts with the cloud as the server that answered last\n",
                orders);
    std::printf("cloud up:\n");
    report("send -> order stored", up.stored);
    report("stored -> comanda printed", up.printed);
    std::printf("cloud silent (black hole), local server up:\n");
    report("send -> stored on local server", silent.stored);
    report("stored -> comanda printed", silent.printed);
    std::printf("comandas printed other than once: %lld\n", static_cast<long long>(twice.size()));
    return 0;
}
