// Orders under faults, run on demand (not part of the suite):
//   soak_orders [orders=1000] [faultPercent=20]
// Sends orders one after another through the real order controller against the development server
// on loopback. A fifth of them (by default) meet a fault, mixed evenly: both servers refusing
// connections, both answering 503, the order applied and then the connection dropped, the cloud
// black-holed while the local server is up, and the controller destroyed while its send is in
// flight (a new one finds the order in the user's outbox in the settings store). After the fault the
// outbox sends the order by itself until it is confirmed. Every order carries its own holder
// name, so the server's open orders show whether each was stored exactly once. Prints the counts and
// the time; exit status 1 when an order was lost or stored twice.
#include "app/pages/pedidos/pedidos_controller.h"
#include "common/settings_store.h"
#include "support/page_fixture.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>

namespace {

enum FaultKind { Ninguna, Rechazo, Error503, AplicaYCorta, NubeMuda, ControladorDestruido, kKinds };
const char *const kNames[kKinds] = {"none",
                                    "connection refused",
                                    "503",
                                    "apply-then-drop",
                                    "cloud black-holed, local up",
                                    "controller destroyed mid-send"};

using support::faultEverywhere;
using support::requestsTo;

std::unique_ptr<PedidosController> nuevoControlador(const DevServer &server) {
    auto controller = std::make_unique<PedidosController>(support::signedInContext(&server));
    controller->activated();
    return controller;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANE_KEYCHAIN", "off");
    qputenv("no_proxy", "*");
    QApplication app(argc, argv);
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int faultPercent = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    QRandomGenerator random(20261215);

    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    TestEnv::shortRetries();
    const QString path = QStringLiteral("/realizar_pedido");
    const QString mesa = server.data().mesas.value(0);
    const QJsonObject plato = server.data().platos.at(0).toObject();
    const QString nombrePlato = plato.value(QStringLiteral("nombre")).toString();
    const double precio = plato.value(QStringLiteral("precio")).toDouble();
    const qsizetype jobsBefore = server.data().printJobs.size();

    std::map<int, int> faults;
    int firstTryConfirmed = 0;
    int resends = 0;
    int unconfirmed = 0;
    int destroyedBeforeRequest = 0;
    QElapsedTimer clock;
    clock.start();
    auto controller = nuevoControlador(server);

    for (int i = 0; i < orders; ++i) {
        const FaultKind kind =
            int(random.bounded(100)) < faultPercent ? FaultKind(1 + random.bounded(kKinds - 1)) : Ninguna;
        ++faults[kind];
        controller->setTitular(QStringLiteral("Soak %1").arg(i));
        controller->seleccionarMesa(mesa, mesa);
        controller->agregarAlCarrito(nombrePlato, precio);

        DevServer::Fault fault;
        switch (kind) {
        case Rechazo:
            server.setDown(DevServer::Business, true);
            server.setDown(DevServer::Local, true);
            break;
        case Error503:
            fault.status = 503;
            fault.body = R"({"error":"Servicio no disponible"})";
            faultEverywhere(server, path, fault);
            break;
        case AplicaYCorta:
            fault.applyThenDrop = true;
            faultEverywhere(server, path, fault);
            break;
        case NubeMuda:
            fault.blackHole = true;
            server.setFault(DevServer::Business, path, fault);
            break;
        case ControladorDestruido:
            // Half of them after the server stored the order, half before it answered anything.
            (random.bounded(2) ? fault.applyThenDrop : fault.blackHole) = true;
            faultEverywhere(server, path, fault);
            break;
        default:
            break;
        }

        if (kind == ControladorDestruido) {
            const int before = requestsTo(server, path);
            (void)controller->enviarPedido();
            // Destroyed once the request reached a server (or after 10 s without it).
            if (!QTest::qWaitFor([&] { return requestsTo(server, path) > before; }, 10000))
                ++destroyedBeforeRequest;
            controller.reset();
        } else {
            QCoro::waitFor(controller->enviarPedido());
        }
        server.setDown(DevServer::Business, false);
        server.setDown(DevServer::Local, false);
        server.clearFaults();
        if (!controller)
            controller = nuevoControlador(server);
        else if (!controller->hayPedidosPorEnviar())
            ++firstTryConfirmed;

        // The outbox sends what no server answered by itself; the soak only spares it the back-off.
        int tries = 0;
        while (controller->hayPedidosPorEnviar() && tries < 5) {
            ++tries;
            ++resends;
            controller->porEnviar()->enviarAhora();
            (void)QTest::qWaitFor([&] { return !controller->porEnviar()->enviando(); }, 10000);
        }
        if (controller->hayPedidosPorEnviar()) {
            ++unconfirmed;
            for (const api::PedidoPorEnviar &p : controller->porEnviar()->pedidos())
                controller->descartarPorEnviar(p.requestId);
        }
    }
    const qint64 elapsedMs = clock.elapsed();
    controller.reset();

    // Every holder name on the table's open order, counted.
    QHash<QString, int> stored;
    for (const DemoOrderLine &line : server.data().pedidos.value(mesa))
        stored[line.titular] += line.cantidad;
    int lost = 0;
    int doubled = 0;
    for (int i = 0; i < orders; ++i) {
        const int n = stored.value(QStringLiteral("Soak %1").arg(i));
        lost += n == 0;
        doubled += n > 1;
    }
    const qsizetype jobs = server.data().printJobs.size() - jobsBefore;

    std::printf("orders sent          %d\n", orders);
    for (int k = 0; k < kKinds; ++k)
        std::printf("  fault %-30s %d\n", kNames[k], faults[k]);
    std::printf("destroyed before its request reached a server %d\n", destroyedBeforeRequest);
    std::printf("confirmed first try  %d\n", firstTryConfirmed);
    std::printf("resends              %d\n", resends);
    std::printf("never confirmed      %d\n", unconfirmed);
    std::printf("stored exactly once  %d\n", orders - lost - doubled);
    std::printf("lost                 %d\n", lost);
    std::printf("stored twice or more %d\n", doubled);
    std::printf("kitchen jobs queued  %lld\n", qlonglong(jobs));
    std::printf("time                 %.1f s\n", double(elapsedMs) / 1000.0);
    return lost == 0 && doubled == 0 && unconfirmed == 0 && jobs == orders ? 0 : 1;
}
