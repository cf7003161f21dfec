// Reliability of the print-job protocol under printer faults, run on demand:
//   print_jobs_reliability [jobs=500] [printerFaultPercent=20] [doneLostPercent=5] [printLimitMs=40000]
// Four stations compete for the same queues: four background monitors (each with its own realtime
// client, all polling "caja" and "cocina"; a cash desk's monitor is its only claimer). Every print goes
// through the real transport to a raw network printer on loopback that fails now and then (see FaultyPrinter:
// refused, reset mid- document, stalled, out of paper), and a share of `done` requests is applied by the
// server whose answer is then dropped. Every job must end "impreso" with its document printed whole exactly
// once. `printLimitMs` is the clients' limit on one print (their default unless given); below the
// printers' stall it has the clients give prints up while the printer still holds them. Prints the
// counts; exit status 1 when a promise was broken.
#include "print_jobs_world.h"
#include "printing/print_job_monitor.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

constexpr int kMonitors = 4;

// What the clients said about their prints, counted by the words they use.
struct Said {
    int refused = 0;  // a connection the printer refused
    int cutOff = 0;   // the printer closed or reset the connection
    int paperOut = 0; // the printer answered "paper out"
    int timedOut = 0; // the print's time limit
    int printedBy[kMonitors] = {};
    void hear(const QString &text, int client) {
        refused += text.contains(QLatin1String("rechazo la conexion"));
        cutOff += text.contains(QLatin1String("cerro la conexion")) ||
                  text.contains(QLatin1String("Error de red con la impresora"));
        paperOut += text.contains(QLatin1String("Impresora sin papel"));
        timedOut += text.contains(QLatin1String("Tiempo de espera agotado"));
        static const QRegularExpression done(QStringLiteral("^Trabajo \\d+ impreso"));
        printedBy[client] += done.match(text).hasMatch();
    }
};
Said said;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int jobs = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int faultPercent = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    const int lostPercent = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    const std::chrono::milliseconds printLimit(argc > 4 ? QByteArray(argv[4]).toInt() : 40000);
    PrintWorld world;
    QRandomGenerator random(20261215);
    FaultyPrinter caja(&random, faultPercent);
    FaultyPrinter cocina(&random, faultPercent);
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), caja.target());
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), cocina.target());

    int doneLost = 0;
    QObject::connect(world.server, &DevServer::requestReceived, world.server,
                     [&](const DevServer::Request &r) {
                         if (r.method != "POST" || !r.path.endsWith(QLatin1String("/done")) ||
                             int(random.bounded(100)) >= lostPercent)
                             return;
                         // Installed before the server looks for faults on this very request: applied, answer
                         // lost.
                         DevServer::Fault f;
                         f.method = "POST";
                         f.times = 1;
                         f.applyThenDrop = true;
                         ++doneLost;
                         world.server->setFault(DevServer::Business, r.path, f);
                     });

    BackgroundPrintService::Timings timings;
    timings.pollInterval = std::chrono::milliseconds(500);
    timings.backoffInicial = std::chrono::milliseconds(100);
    timings.backoffMaximo = std::chrono::milliseconds(800);
    timings.printTimeout = printLimit;
    std::vector<std::unique_ptr<BackgroundPrintService>> monitors;
    for (int i = 0; i < kMonitors; ++i) {
        auto m = std::make_unique<BackgroundPrintService>(
            QStringList{QStringLiteral("caja"), QStringLiteral("cocina")},
            [i](const QString &status) { said.hear(status, i); });
        m->setTimings(timings);
        m->start();
        monitors.push_back(std::move(m));
    }

    bench::spinUntil([&] { return world.server->openSockets() == kMonitors; }, 5000);

    QElapsedTimer clock;
    clock.start();
    QList<qint64> ids;
    for (int i = 0; i < jobs; ++i) {
        ids << world.queue(i % 2 ? QStringLiteral("cocina") : QStringLiteral("caja"));
        if (i % 10 == 9)
            bench::spinUntil([] { return false; }, 20);
    }
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    auto settled = [&] {
        // A full pass over the server's jobs is not cheap: look a few times a second only.
        if (sinceCheck.elapsed() < 200)
            return false;
        sinceCheck.restart();
        int impresos = 0;
        for (const QJsonValue &v : std::as_const(world.server->data().printJobs))
            impresos += v.toObject().value(QStringLiteral("estado")).toString() == QLatin1String("impreso");
        return impresos == jobs && BackgroundPrintService::confirmacionesPendientes().isEmpty();
    };
    const bool finished = bench::spinUntil(settled, 600000);
    const qint64 elapsed = clock.elapsed();
    // Stalled printers still print what they hold; then nothing more may come.
    bench::spinUntil([&] { return caja.stallsPending() + cocina.stallsPending() == 0; }, 10000);
    bench::spinUntil([] { return false; }, 500);
    for (auto &m : monitors)
        m->dispose();

    int once = 0, never = 0, twice = 0, impreso = 0;
    for (qint64 id : std::as_const(ids)) {
        const int n = caja.printed().value(id) + cocina.printed().value(id);
        once += n == 1;
        never += n == 0;
        twice += n > 1;
        const QJsonObject job =
            world.server->data().printJobs.at(world.server->data().printJobIndex(id)).toObject();
        impreso += job.value(QStringLiteral("estado")).toString() == QLatin1String("impreso");
    }
    int claims = 0, releases = 0, dones = 0;
    for (const DevServer::Request &r : world.server->requests()) {
        claims += r.path.endsWith(QLatin1String("/claim"));
        releases += r.path.endsWith(QLatin1String("/release"));
        dones += r.path.endsWith(QLatin1String("/done"));
    }
    const auto both = [&](FaultyPrinter::Kind k) { return caja.connections(k) + cocina.connections(k); };
    std::printf("jobs %d, settled %s in %.1f s\n", jobs, finished ? "yes" : "NO", double(elapsed) / 1000.0);
    std::printf("printer connections: ok %d, reset mid-document %d, stalled %d, paper out %d, went off %d\n",
                both(FaultyPrinter::Ok), both(FaultyPrinter::Reset), both(FaultyPrinter::Stall),
                both(FaultyPrinter::PaperOut), both(FaultyPrinter::Refuse));
    std::printf("clients saw: refused %d, cut off %d, paper out %d, time limit %d\n", said.refused,
                said.cutOff, said.paperOut, said.timedOut);
    std::printf("printed by: monitors %d, %d, %d, %d\n", said.printedBy[0], said.printedBy[1],
                said.printedBy[2], said.printedBy[3]);
    std::printf("done answers lost %d; claims %d, releases %d, done requests %d\n", doneLost, claims,
                releases, dones);
    std::printf("printed once %d, never %d, more than once %d; impreso on the server %d\n", once, never,
                twice, impreso);
    for (qint64 id : std::as_const(ids)) {
        if (caja.printed().value(id) + cocina.printed().value(id) == 1)
            continue;
        QStringList steps;
        for (const DevServer::Request &r : world.server->requests())
            if (r.path.startsWith(QStringLiteral("/print_jobs/%1/").arg(id)))
                steps << r.path.section(QLatin1Char('/'), 3);
        const QJsonObject job =
            world.server->data().printJobs.at(world.server->data().printJobIndex(id)).toObject();
        std::printf("job %lld (%s): %s\n", static_cast<long long>(id),
                    qPrintable(job.value(QStringLiteral("estado")).toString()),
                    qPrintable(steps.mid(0, 12).join(QLatin1Char(' '))));
    }
    return finished && once == jobs && impreso == jobs ? 0 : 1;
}
