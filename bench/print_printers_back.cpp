// Two printer figures, run on demand:
//   print_printers_back [samples=5] [orders=60]
// 1. A kitchen printer that refuses connections for 10 s while a comanda waits for it, then
//    accepts again: from the moment it accepts to the comanda at the printer, through a running
//    monitor with its default timings (the 5 s tick and the back-off as they are; the status
//    probe during the back-off is what brings the comanda). `samples` rounds, each with a printer
//    that answers status and one that does not.
// 2. Three kitchen stations (three monitors, each with its own realtime client) and a kitchen
//    printer without status support, `orders` comandas queued at 1.5 a second: from the comanda's
//    storage to its document at the printer. The three stations share this process, so they learn
//    together that the printer does not answer (three stations of their own learn it each).
// Prints the median, the 95th percentile and the worst.
#include "print_jobs_world.h"
#include "printing/print_job_monitor.h"
#include "printing/raw_printer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A raw printer on a fixed loopback port that can be switched off (its port closed: connections
// refused) and on. A document counts as printed when its cut arrives after its "Mesa: J<id>" line,
// as the paper comes out (a printer without status support is then still waited for by the
// station, which holds the station, not the paper). It answers status requests "ready" when asked to.
class SwitchedPrinter : public QObject {
public:
    explicit SwitchedPrinter(bool answersStatus) : m_answers(answersStatus) {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port = m_server.serverPort();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto bytes = std::make_shared<QByteArray>();
                auto counted = std::make_shared<bool>(false);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, bytes, counted] {
                    const qsizetype before = bytes->size();
                    *bytes += socket->readAll();
                    static const QRegularExpression mesa(QStringLiteral("Mesa: J(\\d+)\\n"));
                    const QRegularExpressionMatch m = mesa.match(QString::fromLatin1(*bytes));
                    if (!*counted && m.hasMatch() && bytes->indexOf("\x1d\x56", m.capturedEnd()) >= 0) {
                        *counted = true;
                        if (onDocument)
                            onDocument(m.captured(1).toLongLong());
                    }
                    if (!m_answers)
                        return;
                    for (qsizetype i = std::max<qsizetype>(0, before - 2); i + 2 < bytes->size(); ++i)
                        if (bytes->at(i) == 0x10 && bytes->at(i + 1) == 0x04)
                            socket->write("\x12", 1);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString target() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    void off() { m_server.close(); }
    void on() { m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), m_port); }
    std::function<void(qint64 id)> onDocument;

private:
    QTcpServer m_server;
    quint16 m_port = 0;
    bool m_answers = false;
};

struct Figures {
    QList<double> ms;
    void print(const char *what) {
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) {
            return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(q * double(ms.size() - 1) + 0.5)));
        };
        std::printf("%s, %lld samples: median %.0f ms, p95 %.0f ms, worst %.0f ms\n", what,
                    static_cast<long long>(ms.size()), at(0.5), at(0.95), ms.last());
    }
};

void printerBack(PrintWorld &world, int samples, bool answersStatus) {
    Figures figures;
    for (int i = 0; i < samples; ++i) {
        raw_printer::detail::resetEstadoImpresoras();
        SwitchedPrinter printer(answersStatus);
        SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), printer.target());
        BackgroundPrintService monitor({QStringLiteral("cocina")});
        monitor.start();
        bench::spinUntil([&] { return world.server->openSockets() == 1; }, 5000);
        QElapsedTimer clock;
        qint64 printedAt = -1;
        printer.off();
        const qint64 id = world.queue(QStringLiteral("cocina"));
        printer.onDocument = [&](qint64 printed) {
            if (printed == id)
                printedAt = clock.elapsed();
        };
        bench::spinUntil([] { return false; }, 10000);
        printer.on();
        clock.start();
        if (!bench::spinUntil([&] { return printedAt >= 0; }, 120000))
            qFatal("the comanda was not printed after its printer came back");
        figures.ms << double(printedAt);
        // Seen through to its done (a printer without status support is waited for first), so the
        // next round starts with an empty queue.
        bench::spinUntil(
            [&] {
                const QJsonObject job =
                    world.server->data().printJobs.at(world.server->data().printJobIndex(id)).toObject();
                return job.value(QStringLiteral("estado")).toString() == QLatin1String("impreso");
            },
            10000);
        monitor.dispose();
        bench::spinUntil([&] { return world.server->openSockets() == 0; }, 5000);
    }
    figures.print(answersStatus
                      ? "printer refusing 10 s, answers status: accepting -> comanda at the printer"
                      : "printer refusing 10 s, no status support: accepting -> comanda at the printer");
}

void threeStations(PrintWorld &world, int orders) {
    raw_printer::detail::resetEstadoImpresoras();
    SwitchedPrinter printer(false);
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), printer.target());
    std::vector<std::unique_ptr<BackgroundPrintService>> stations;
    for (int i = 0; i < 3; ++i) {
        stations.push_back(std::make_unique<BackgroundPrintService>(QStringList{QStringLiteral("cocina")}));
        stations.back()->start();
    }
    bench::spinUntil([&] { return world.server->openSockets() == 3; }, 5000);
    QElapsedTimer clock;
    clock.start();
    QHash<qint64, qint64> queuedAt;
    QHash<qint64, qint64> printedAt;
    printer.onDocument = [&](qint64 id) {
        if (!printedAt.contains(id))
            printedAt.insert(id, clock.elapsed());
    };
    const qint64 gapMs = 1000 * 2 / 3; // 1.5 orders a second
    for (int i = 0; i < orders; ++i) {
        bench::spinUntil([&] { return clock.elapsed() >= i * gapMs; }, 10000);
        queuedAt.insert(world.queue(QStringLiteral("cocina")), clock.elapsed());
    }
    if (!bench::spinUntil([&] { return printedAt.size() == orders; }, 120000))
        qFatal("%lld of %d comandas printed", static_cast<long long>(printedAt.size()), orders);
    Figures figures;
    int slow = 0;
    for (auto it = queuedAt.cbegin(); it != queuedAt.cend(); ++it) {
        figures.ms << double(printedAt.value(it.key()) - it.value());
        slow += figures.ms.last() > 500;
    }
    for (auto &s : stations)
        s->dispose();
    figures.print(
        "3 stations, printer without status support, 1.5 orders/s: stored -> comanda at the printer");
    std::printf("  comandas over 0.5 s: %d\n", slow);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    const int orders = argc > 2 ? QByteArray(argv[2]).toInt() : 60;
    PrintWorld world;
    printerBack(world, samples, true);
    printerBack(world, samples, false);
    threeStations(world, orders);
    return 0;
}
