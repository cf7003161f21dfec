// Time to build one document: a 40-item bill with the 507-character payment QR, in both variants.
#include "printing/escpos.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// The totals are fixed figures that agree with each other (1,000,000 + 80,000 = 1,080,000) but are
// not summed from the items, so a change to the loop below leaves them as they are.
QJsonObject bill40() {
    QJsonArray items;
    // Quantities cycle through 1, 2 and 3, and the line total follows: 12500.5, 25001, 37501.5.
    // The names carry accented letters, so text outside ASCII is part of the measured work.
    for (int i = 0; i < 40; ++i)
        items.append(QJsonObject{
            {QStringLiteral("nombre"), QStringLiteral("Plato número %1 con piña y ñame").arg(i + 1)},
            {QStringLiteral("cantidad"), i % 3 + 1},
            {QStringLiteral("total"), 12500.5 * (i % 3 + 1)}});
    QString qr;
    // The digits 0 to 9 repeat until the length is reached; the last one, at i = 506, is a 6.
    for (int i = 0; i < 507; ++i)
        qr += QLatin1Char(static_cast<char>('0' + i % 10));
    return QJsonObject{
        {QStringLiteral("tipo"), QStringLiteral("ticket")},
        {QStringLiteral("mesa"), 12},
        {QStringLiteral("fecha"), QStringLiteral("2025-03-07 20:15")},
        {QStringLiteral("empresa"),
         QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Café  Andino")},
                     {QStringLiteral("sitio_web"), QStringLiteral("www.cafeandino.example")}}},
        {QStringLiteral("items"), items},
        {QStringLiteral("subtotal"), 1000000},
        {QStringLiteral("servicio"), 80000},
        {QStringLiteral("total"), 1080000},
        {QStringLiteral("qr"), QJsonObject{{QStringLiteral("data"), qr}}},
    };
}

void BM_MonitorBill40(benchmark::State &state) {
    // Built before the loop, so making the JSON is not timed.
    const QJsonObject payload = bill40();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The result lives for one iteration, so freeing it is timed along with building it.
        const escpos::EscPosResult r = escpos::crearEscPos(payload);
        bytes = r.bytes.size();
        benchmark::DoNotOptimize(r.bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MonitorBill40)->Unit(benchmark::kMicrosecond);

void BM_CajaBill40(benchmark::State &state) {
    const QJsonObject payload = bill40();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The same bill through the other entry point, which also takes three texts.
        const escpos::EscPosResult r = escpos::crearEscPosDesdePayload(
            payload, QStringLiteral("DORVA LUNETA SAMPIR"), QStringLiteral("caja@example.com"),
            QStringLiteral("www.example.com"));
        bytes = r.bytes.size();
        benchmark::DoNotOptimize(r.bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CajaBill40)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
