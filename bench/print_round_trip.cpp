// How long one network print takes from the client's side: connect, the document, the real-time
// status requests and their answers, close. A loopback printer that answers every status "ready"
// (FaultyPrinter without faults) takes a kitchen ticket of six dishes and a bill of forty dishes
// with its payment QR, one print at a time. Run on demand:
//   print_round_trip [prints=200]
// Prints the median, 95th percentile and worst of each; a printer without status support costs
// the client's whole status wait (kTcpStatusTimeout) on top.
#include "print_jobs_world.h"
#include "printing/escpos.h"
#include "printing/raw_printer.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>

namespace {

double percentile(QList<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * double(values.size() - 1) + 0.5)));
}

QJsonObject documento(bool kitchen, int dishes) {
    QJsonArray items;
    for (int i = 1; i <= dishes; ++i) {
        QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Plato de la casa %1").arg(i)},
                         {QStringLiteral("cantidad"), 1 + i % 3},
                         {QStringLiteral("total"), 9000 + 500 * i}};
        if (kitchen)
            item.insert(QStringLiteral("categoria"), QStringLiteral("Comida"));
        items.append(item);
    }
    QJsonObject payload{
        {QStringLiteral("tipo"), kitchen ? QStringLiteral("comanda") : QStringLiteral("ticket")},
        {QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
        {QStringLiteral("mesero"), QStringLiteral("Laura")},
        {QStringLiteral("items"), items},
        {QStringLiteral("total"), 450000}};
    if (!kitchen)
        payload.insert(QStringLiteral("qr"),
                       QJsonObject{{QStringLiteral("data"),
                                    QStringLiteral("https://pagos.example.com/p?m=4&t=450000")}});
    return payload;
}

// Prints `bytes` `count` times and returns each print's wall time in milliseconds.
QList<double> medir(const QByteArray &bytes, const QString &target, int count) {
    QList<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        raw_printer::RawPrintResult result;
        auto print = [&]() -> QCoro::Task<> {
            result = co_await raw_printer::printRawTcp(bytes, target);
            done = true;
        };
        QCoro::Task<> task = print();
        bench::spinUntil([&] { return done; }, 10000);
        if (!done || !result.ok())
            qFatal("print %d failed: %s", i, qPrintable(result.error));
        ms << double(clock.nsecsElapsed()) / 1e6;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int prints = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    QRandomGenerator random(1);
    FaultyPrinter printer(&random, 0);

    const escpos::EscPosResult comanda = escpos::crearEscPos(documento(true, 6));
    const escpos::EscPosResult bill = escpos::crearEscPos(documento(false, 40));
    if (!comanda.ok() || !bill.ok())
        qFatal("document not built");
    const std::pair<const char *, QByteArray> documents[] = {{"kitchen ticket, 6 dishes", comanda.bytes},
                                                             {"bill, 40 dishes and QR", bill.bytes}};
    for (const auto &[what, bytes] : documents) {
        medir(bytes, printer.target(), 5); // warm-up
        const QList<double> ms = medir(bytes, printer.target(), prints);
        std::printf("%-26s %5lld bytes   median %6.2f ms   p95 %6.2f ms   worst %6.2f ms\n", what,
                    static_cast<long long>(bytes.size()), percentile(ms, 0.5), percentile(ms, 0.95),
                    percentile(ms, 1.0));
    }
    std::printf("status answered on %d of %d connections\n", printer.connections(FaultyPrinter::Ok),
                2 * (prints + 5));
    // For scale: a printer that never answers a status request costs the client's whole wait.
    CountingPrinter silent;
    const QList<double> ms = medir(comanda.bytes, silent.target(), 3);
    std::printf("%-26s median %6.0f ms\n", "without status support", percentile(ms, 0.5));
    return 0;
}
