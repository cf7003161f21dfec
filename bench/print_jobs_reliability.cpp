// Reliability of the print-job protocol under faults, run on demand:
//   print_jobs_reliability [jobs=500]
// Three monitors poll the same two queues (each with its own realtime client) while jobs arrive;
// one print in five fails (the printer refuses it, before any byte leaves) and one `done` in twenty
// loses its answer (half of those never reach the server, half are applied and then dropped).
// Every job must be printed exactly once and end "impreso" on the server. Prints the counts; exit
// status 1 when a promise was broken.
#include "print_jobs_world.h"
#include "printing/print_job_monitor.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int jobs = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    PrintWorld world;
    QRandomGenerator random(20240611);

    int doneLost = 0;
    QObject::connect(world.server, &DevServer::requestReceived, world.server,
                     [&](const DevServer::Request &r) {
                         if (r.method != "POST" || !r.path.endsWith(QLatin1String("/done")) || random.bounded(20) != 0)
                             return;
                         // Installed before the server looks for faults on this very request.
                         DevServer::Fault f;
                         f.method = "POST";
                         f.times = 1;
                         (++doneLost % 2 ? f.drop : f.applyThenDrop) = true;
                         world.server->setFault(DevServer::Business, r.path, f);
                     });

    int printsRefused = 0;
    BackgroundPrintService::PrintFn flaky = [&](QByteArray bytes, QString name, QString target)
        -> QCoro::Task<raw_printer::RawPrintResult> {
        if (random.bounded(5) == 0) {
            ++printsRefused;
            co_return raw_printer::RawPrintResult{QStringLiteral("La impresora rechazo el trabajo")};
        }
        QCoro::Task<raw_printer::RawPrintResult> printing =
            raw_printer::printRawWindows(std::move(bytes), std::move(name), std::move(target));
        co_return co_await printing;
    };

    BackgroundPrintService::Timings timings;
    timings.pollInterval = std::chrono::milliseconds(500);
    timings.backoffInicial = std::chrono::milliseconds(100);
    timings.backoffMaximo = std::chrono::milliseconds(800);
    std::vector<std::unique_ptr<BackgroundPrintService>> monitors;
    QHash<qint64, QStringList> statusByJob; // what the monitors said about each job, for the report
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<BackgroundPrintService>(
            QStringList{QStringLiteral("caja"), QStringLiteral("cocina")}, [&statusByJob, i](const QString &status) {
                static const QRegularExpression job(QStringLiteral("rabajo (\\d+)"));
                const QRegularExpressionMatch m = job.match(status);
                if (m.hasMatch())
                    statusByJob[m.captured(1).toLongLong()] << QString::number(i) + QLatin1Char(':') + status;
            });
        m->setTimings(timings);
        m->setPrintFunction(flaky);
        m->start();
        monitors.push_back(std::move(m));
    }
    PrintWorld::spinUntil([&] { return world.server->openSockets() == 3; }, 5000);

    QElapsedTimer clock;
    clock.start();
    QList<qint64> ids;
    for (int i = 0; i < jobs; ++i) {
        ids << world.queue(i % 2 ? QStringLiteral("cocina") : QStringLiteral("caja"));
        if (i % 10 == 9)
            PrintWorld::spinUntil([] { return false; }, 20);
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
    const bool finished = PrintWorld::spinUntil(settled, 180000);
    const qint64 elapsed = clock.elapsed();
    PrintWorld::spinUntil([] { return false; }, 300); // the last documents reach the printers
    for (auto &m : monitors)
        m->dispose();

    int once = 0, never = 0, twice = 0, impreso = 0;
    for (qint64 id : std::as_const(ids)) {
        const int n = world.caja.printed().value(id) + world.cocina.printed().value(id);
        once += n == 1;
        never += n == 0;
        twice += n > 1;
        const QJsonObject job = world.server->data().printJobs.at(world.server->data().printJobIndex(id)).toObject();
        impreso += job.value(QStringLiteral("estado")).toString() == QLatin1String("impreso");
    }
    int claims = 0, releases = 0, dones = 0;
    for (const DevServer::Request &r : world.server->requests()) {
        claims += r.path.endsWith(QLatin1String("/claim"));
        releases += r.path.endsWith(QLatin1String("/release"));
        dones += r.path.endsWith(QLatin1String("/done"));
    }
    std::printf("jobs %d, settled %s in %lld ms\n", jobs, finished ? "yes" : "NO", static_cast<long long>(elapsed));
    std::printf("printed once %d, never %d, more than once %d; impreso on the server %d\n", once, never, twice, impreso);
    std::printf("prints refused %d, done answers lost %d; claims %d, releases %d, done requests %d\n", printsRefused,
                doneLost, claims, releases, dones);
    { // every job that broke a promise, with its requests and what the monitors said about it
        for (qint64 id : std::as_const(ids)) {
            if (world.caja.printed().value(id) + world.cocina.printed().value(id) == 1)
                continue;
            QStringList steps;
            for (const DevServer::Request &r : world.server->requests())
                if (r.path.startsWith(QStringLiteral("/print_jobs/%1/").arg(id)))
                    steps << r.path.section(QLatin1Char('/'), 3);
            const QJsonObject job = world.server->data().printJobs.at(world.server->data().printJobIndex(id)).toObject();
            std::printf("job %lld (%s): %s\n  %s\n", static_cast<long long>(id),
                        qPrintable(QString::fromUtf8(QJsonDocument(job).toJson(QJsonDocument::Compact)).left(200)),
                        qPrintable(steps.mid(0, 5).join(QLatin1Char(' '))),
                        qPrintable(statusByJob.value(id).mid(0, 8).join(QStringLiteral(" | "))));
        }
    }
    return finished && once == jobs && impreso == jobs ? 0 : 1;
}
