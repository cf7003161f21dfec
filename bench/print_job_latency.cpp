// From the server queuing a comanda (and announcing "print_jobs.updated") to the last byte at a
// loopback kitchen printer, through a running monitor with its own realtime client and the
// default timings (the 5 s tick never helps: the event does the work). Run on demand:
//   print_job_latency [samples=200]
// Prints the median and the 95th percentile.
#include "print_jobs_world.h"
#include "printing/print_job_monitor.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    PrintWorld world;
    BackgroundPrintService monitor({QStringLiteral("cocina")});
    monitor.start();
    if (!bench::spinUntil([&] { return world.server->openSockets() == 1; }, 5000))
        qFatal("the monitor's realtime client did not connect");
    bench::spinUntil([] { return false; }, 200);

    QElapsedTimer clock;
    qint64 lastPrinted = -1;
    qint64 printedAtNs = 0;
    world.cocina.onDocument = [&](qint64 id) {
        lastPrinted = id;
        printedAtNs = clock.nsecsElapsed();
    };
    QList<double> ms;
    for (int i = 0; i < samples; ++i) {
        clock.start();
        const qint64 id = world.queue(QStringLiteral("cocina"));
        if (!bench::spinUntil([&] { return lastPrinted == id; }, 10000))
            qFatal("job %lld was not printed", static_cast<long long>(id));
        ms << printedAtNs / 1e6;
        bench::spinUntil([] { return false; }, 10); // let the done settle before the next one
    }
    monitor.dispose();
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(q * (ms.size() - 1) + 0.5)));
    };
    std::printf("queue -> last byte at the printer, %d samples: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                samples, at(0.5), at(0.95), ms.last());
    return 0;
}
