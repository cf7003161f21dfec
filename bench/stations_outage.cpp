// Stations as separate processes, each with a settings file of its own (as on separate machines):
// the figure program runs the development server in process and loopback TCP printers, and starts
// one `station` process per till. Run on demand (the `station` executable next to this one):
//   stations_outage outage [seconds=180] [warmup=10]
//     A waiter, a kitchen and a cash station, the cloud up for `warmup` orders, then the cloud
//     silent (HTTP black hole, its realtime sockets held mute) with the local server up for
//     `seconds`, an order every 1 to 2 s from the moment the outage starts and a bill queued
//     after every other order. Figures: the waiter's send -> order stored on the local server,
//     the order's storage -> its comanda at the kitchen printer, the bill's storage -> the bill
//     at the cash printer; each document printed exactly once (the kitchen and the cash station
//     both serve the kitchen queue).
//   stations_outage nostatus|nostatus-single [orders=60]
//     Three kitchen stations, a kitchen printer that never answers status requests (and, single,
//     serves one connection at a time), `orders` comandas stored at 1.5 a second: storage ->
//     comanda at the printer, and storage -> the station closing that connection.
// Prints the median, 95th percentile and worst of each, and the documents printed other than once.
// STATIONS_TRACE=1 writes every request the development server receives to the error output.
#include "print_jobs_world.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double percentile(QList<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * double(values.size() - 1) + 0.5)));
}

void report(const char *what, const QList<double> &ms) {
    if (ms.isEmpty()) {
        std::printf("  %-34s no samples\n", what);
        return;
    }
    std::printf(
        "  %-34s %4lld samples  median %7.0f ms  p95 %7.0f ms  worst %7.0f ms  over 3 s: %lld\n", what,
        static_cast<long long>(ms.size()), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0),
        static_cast<long long>(std::count_if(ms.cbegin(), ms.cend(), [](double v) { return v > 3000; })));
}

int printedOtherThanOnce(const QHash<qint64, int> &printed, const QList<qint64> &expected) {
    int wrong = 0;
    for (qint64 id : expected)
        wrong += printed.value(id) != 1;
    return wrong;
}

// A station process with its own settings file in a folder of its own.
class Station {
public:
    Station(DevServer &server, const QString &username, const QStringList &printers) {
        const DemoAccount *account = server.data().account(username);
        Q_ASSERT(account);
        const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("station"));
        QStringList args = {QStringLiteral("--settings"),   m_dir.filePath(QStringLiteral("settings.ini")),
                            QStringLiteral("--account"),    server.baseUrl(DevServer::Account).toString(),
                            QStringLiteral("--business"),   server.baseUrl(DevServer::Business).toString(),
                            QStringLiteral("--local-host"), server.options().localAddress.toString(),
                            QStringLiteral("--user"),       QString::number(account->id),
                            QStringLiteral("--role"),       QString::number(account->rolId),
                            QStringLiteral("--token"),      server.createSession(account->id),
                            QStringLiteral("--active"),     server.baseUrl(DevServer::Business).toString()};
        args << printers;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line == "ready")
                    m_ready = true;
                else if (onLine)
                    onLine(line.split(' '));
            }
        });
        m_process.start(exe, args);
        if (!m_process.waitForStarted(10000))
            qFatal("station %s did not start", qPrintable(exe));
    }
    ~Station() {
        m_process.closeWriteChannel(); // the station ends its shell and quits
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool ready() const { return m_ready; }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }
    std::function<void(const QList<QByteArray> &words)> onLine;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready = false;
};

void waitReady(DevServer &server, const std::vector<std::unique_ptr<Station>> &stations) {
    if (!bench::spinUntil(
            [&] {
                return std::all_of(stations.cbegin(), stations.cend(),
                                   [](const auto &s) { return s->ready(); }) &&
                       server.openSockets() >= int(stations.size());
            },
            30000))
        qFatal("the stations did not connect");
}

// Queues a bill whose table names the job, and announces it as the server does.
qint64 queueBill(DevServer &server) {
    const qint64 id = server.data().nextId;
    const QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Plato %1").arg(id)},
                           {QStringLiteral("cantidad"), 1},
                           {QStringLiteral("total"), 12000}};
    server.data().encolarPrintJob(QStringLiteral("caja"),
                                  {{QStringLiteral("tipo"), QStringLiteral("ticket")},
                                   {QStringLiteral("mesa"), QStringLiteral("J%1").arg(id)},
                                   {QStringLiteral("items"), QJsonArray{item}},
                                   {QStringLiteral("total"), 12000}});
    server.emitEvent(QStringLiteral("print_jobs.updated"),
                     {{QStringLiteral("job_id"), id},
                      {QStringLiteral("destino"), QStringLiteral("caja")},
                      {QStringLiteral("accion"), QStringLiteral("queue")}});
    return id;
}

struct Phase {
    QList<double> stored;  // send -> stored
    QList<double> comanda; // stored -> comanda printed
    QList<double> bill;    // stored -> bill printed
};

int outage(int seconds, int warmup) {
    PrintWorld world;
    DevServer &server = *world.server;
    server.data().autorizarComandas = true;
    for (int i = 1; i <= 2 * (warmup + seconds); ++i)
        server.data().mesas << QStringLiteral("J%1").arg(i);
    QRandomGenerator random(7);
    FaultyPrinter cocina(&random, 0);
    FaultyPrinter caja(&random, 0);
    const QString printerCocina = cocina.target();
    std::vector<std::unique_ptr<Station>> stations;
    stations.push_back(std::make_unique<Station>(server, QStringLiteral("mesero"), QStringList{}));
    stations.push_back(std::make_unique<Station>(
        server, QStringLiteral("cocina"), QStringList{QStringLiteral("--printer-cocina"), printerCocina}));
    stations.push_back(
        std::make_unique<Station>(server, QStringLiteral("caja"),
                                  QStringList{QStringLiteral("--printer-cocina"), printerCocina,
                                              QStringLiteral("--printer-caja"), caja.target()}));
    Station &waiter = *stations.front();
    waitReady(server, stations);

    bool silent = false;
    QHash<QString, qint64> sentAt, storedAt;
    QHash<qint64, qint64> billAt, billPrintedAt;
    QHash<qint64, qint64> comandaPrintedAt;
    int kept = 0, finished = 0;
    waiter.onLine = [&](const QList<QByteArray> &words) {
        if (words.size() == 3 && words.at(0) == "sent")
            sentAt.insert(QString::fromUtf8(words.at(1)), words.at(2).toLongLong());
        if (words.size() == 3 && words.at(0) == "done") {
            ++finished;
            kept += words.at(2) == "kept";
        }
    };
    const bool trace = qEnvironmentVariableIsSet("STATIONS_TRACE");
    QObject::connect(&server, &DevServer::requestReceived, [&](const DevServer::Request &r) {
        if (trace)
            std::fprintf(stderr, "%lld %d %s %s %s\n", static_cast<long long>(monotonicNs() / 1000000),
                         int(r.service), r.method.constData(), qPrintable(r.path),
                         r.body.left(120).constData());
        if (r.path != QLatin1String("/realizar_pedido"))
            return;
        if (silent && r.service != DevServer::Local)
            return; // the black hole never stores it
        const QString mesa =
            QJsonDocument::fromJson(r.body).object().value(QStringLiteral("mesa")).toString();
        if (!storedAt.contains(mesa))
            storedAt.insert(mesa, monotonicNs());
    });
    cocina.onPrinted = [&](qint64 table) { comandaPrintedAt.insert(table, monotonicNs()); };
    caja.onPrinted = [&](qint64 id) { billPrintedAt.insert(id, monotonicNs()); };

    int table = 0;
    QList<qint64> bills;
    const auto order = [&] {
        ++table;
        waiter.send("order J" + QByteArray::number(table));
        if (table % 2 == 0) {
            const qint64 id = queueBill(server);
            billAt.insert(id, monotonicNs());
            bills << id;
        }
    };
    for (int i = 0; i < warmup; ++i) {
        order();
        bench::spinUntil([] { return false; }, 1000 + random.bounded(1000));
    }
    if (!bench::spinUntil([&] { return finished == table; }, 30000))
        qFatal("the cloud-up orders were not all answered");
    const int warmOrders = table;
    const qsizetype warmBills = bills.size();

    DevServer::Fault hole;
    hole.blackHole = true;
    server.setMuted(DevServer::Business, true);
    server.setFault(DevServer::Business, QStringLiteral("*"), hole);
    silent = true;
    QElapsedTimer outageClock;
    outageClock.start();
    while (outageClock.elapsed() < qint64(seconds) * 1000) {
        order();
        bench::spinUntil([] { return false; }, 1000 + random.bounded(1000));
    }
    bench::spinUntil(
        [&] {
            return finished == table && comandaPrintedAt.size() >= table &&
                   billPrintedAt.size() >= bills.size();
        },
        30000);
    bench::spinUntil([] { return false; }, 3000); // late duplicates
    const qint64 outageEnded = outageClock.elapsed();

    Phase up, down;
    QList<qint64> tables;
    for (int t = 1; t <= table; ++t) {
        const QString mesa = QStringLiteral("J%1").arg(t);
        tables << t;
        Phase &p = t <= warmOrders ? up : down;
        if (!storedAt.contains(mesa) || !sentAt.contains(mesa))
            continue;
        p.stored << (storedAt.value(mesa) - sentAt.value(mesa)) / 1e6;
        if (comandaPrintedAt.contains(t))
            p.comanda << (comandaPrintedAt.value(t) - storedAt.value(mesa)) / 1e6;
    }
    for (qsizetype i = 0; i < bills.size(); ++i)
        if (billPrintedAt.contains(bills.at(i)))
            (i < warmBills ? up : down).bill
                << (billPrintedAt.value(bills.at(i)) - billAt.value(bills.at(i))) / 1e6;

    std::printf("3 station processes (waiter, kitchen, cash), each with its own settings file\n");
    std::printf("cloud up, %d orders:\n", warmOrders);
    report("send -> order stored", up.stored);
    report("stored -> comanda printed", up.comanda);
    report("stored -> bill printed", up.bill);
    std::printf("cloud silent, local server up, %.0f s, %d orders, %lld bills:\n", outageEnded / 1000.0,
                table - warmOrders, static_cast<long long>(bills.size() - warmBills));
    report("send -> stored on local server", down.stored);
    report("stored -> comanda printed", down.comanda);
    report("stored -> bill printed", down.bill);
    std::printf("orders left in the outbox after their send: %d; orders never stored: %lld\n", kept,
                static_cast<long long>(table - storedAt.size()));
    std::printf("comandas printed other than once: %d of %d; bills printed other than once: %d of %lld\n",
                printedOtherThanOnce(cocina.printed(), tables), table,
                printedOtherThanOnce(caja.printed(), bills), static_cast<long long>(bills.size()));
    return 0;
}

int noStatus(int orders, bool oneAtATime) {
    PrintWorld world;
    DevServer &server = *world.server;
    QRandomGenerator random(11);
    FaultyPrinter cocina(&random, 0);
    cocina.answersStatus = false;
    cocina.oneAtATime = oneAtATime;
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < 3; ++i)
        stations.push_back(
            std::make_unique<Station>(server, QStringLiteral("cocina"),
                                      QStringList{QStringLiteral("--printer-cocina"), cocina.target()}));
    waitReady(server, stations);
    QHash<qint64, qint64> queuedAt, printedAt, closedAt;
    cocina.onPrinted = [&](qint64 id) {
        if (!printedAt.contains(id))
            printedAt.insert(id, monotonicNs());
    };
    cocina.onClosed = [&](qint64 id) {
        if (!closedAt.contains(id))
            closedAt.insert(id, monotonicNs());
    };
    QElapsedTimer clock;
    clock.start();
    const qint64 gapMs = 1000 * 2 / 3; // 1.5 orders a second
    QList<qint64> ids;
    for (int i = 0; i < orders; ++i) {
        bench::spinUntil([&] { return clock.elapsed() >= i * gapMs; }, 10000);
        ids << world.queue(QStringLiteral("cocina"));
        queuedAt.insert(ids.last(), monotonicNs());
    }
    bench::spinUntil([&] { return closedAt.size() == orders; }, 60000);
    bench::spinUntil([] { return false; }, 3000); // late duplicates
    QList<double> ms, closed;
    int slow = 0;
    for (qint64 id : ids) {
        if (printedAt.contains(id)) {
            ms << (printedAt.value(id) - queuedAt.value(id)) / 1e6;
            slow += ms.last() > 500;
        }
        if (closedAt.contains(id))
            closed << (closedAt.value(id) - queuedAt.value(id)) / 1e6;
    }
    std::printf("3 kitchen station processes, printer without status support%s, 1.5 orders/s, %d orders:\n",
                oneAtATime ? " serving one connection at a time" : "", orders);
    report("stored -> comanda printed", ms);
    report("stored -> its connection closed", closed);
    std::printf("  comandas over 0.5 s: %d; not printed: %lld; printed other than once: %d\n", slow,
                static_cast<long long>(orders - printedAt.size()),
                printedOtherThanOnce(cocina.printed(), ids));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("outage");
    const auto number = [&](int index, int fallback) {
        return argc > index ? std::max(1, QByteArray(argv[index]).toInt()) : fallback;
    };
    if (mode == "nostatus" || mode == "nostatus-single")
        return noStatus(number(2, 60), mode == "nostatus-single");
    return outage(number(2, 180), number(3, 10));
}
