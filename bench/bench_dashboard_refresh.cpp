// How long the event loop can stall during one full dashboard refresh against a large restaurant:
// 10,000 sale rows and 2,000 inventory products on the server. A 4 ms timer ticks on the interface
// thread while the refresh runs (with the Inicio page shown and redrawing); the longest gap between
// two ticks is the figure. The development server runs on a thread of its own, so its work of
// building the answers is not counted against the client.
#include "app/pages/inicio/inicio_controller.h"
#include "app/pages/inicio/inicio_page.h"
#include "app/shell/restaurant_data.h"
#include "bench_support.h"
#include "big_restaurant.h"
#include "common/installation_settings.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "devserver/devserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkProxy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct World {
    QTemporaryDir dir;
    BigRestaurantServer server{BigRestaurant{}};
    std::unique_ptr<RestaurantData> data;
    std::unique_ptr<InicioController> controller;
    std::unique_ptr<InicioPage> page;

    World() {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        SettingsStore::instance().open(dir.filePath(QStringLiteral("settings.ini")));
        SettingsStore::instance().clear();
        server.start();
        server.ready.acquire();
        InstallationSettings s;
        s.accountBase = server.account;
        s.businessBase = server.business;
        s.localHostName = server.options.localAddress.toString();
        s.subnetScans = false;
        InstallationSettings::setCurrent(s);
        session::save({server.token, 1, 1, 1});
        data = std::make_unique<RestaurantData>();
        data->setCuenta(1, 1);
        PageContext context;
        context.rolId = 1;
        context.data = data.get();
        controller = std::make_unique<InicioController>(context);
        page = std::make_unique<InicioPage>(controller.get());
        page->resize(1280, 900);
        page->show();
        // On screen and filled once before measuring: the first paint builds the panels' shadows
        // and the first connections are opened; neither belongs to a refresh.
        QCoro::waitFor(data->cargarTodo());
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
    }
    ~World() {
        page.reset();
        server.quit();
        server.wait();
    }
};

// Built on first use, ended in main while the application still exists.
std::unique_ptr<World> &worldHolder() {
    static std::unique_ptr<World> w;
    return w;
}

World &world() {
    if (!worldHolder())
        worldHolder() = std::make_unique<World>();
    return *worldHolder();
}

void BM_FullRefreshStall(benchmark::State &state) {
    World &w = world();
    qint64 worst = 0;
    qint64 worstCpu = 0; // the interface thread's own work inside the longest gap
    qint64 ticksTotal = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 lastCpu = bench::threadCpuNs();
        qint64 longest = 0;
        qint64 longestCpu = 0;
        qint64 ticks = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(4);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = bench::threadCpuNs();
            if (now - last > longest) {
                longest = now - last;
                longestCpu = cpu - lastCpu;
            }
            last = now;
            lastCpu = cpu;
            ++ticks;
        });
        timer.start();
        QCoro::waitFor(w.data->cargarTodo());
        // The redraws the refresh asked for.
        QApplication::processEvents();
        timer.stop();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        if (longest > worst) {
            worst = longest;
            worstCpu = longestCpu;
        }
        ticksTotal += ticks;
    }
    if (w.data->ventasAdmin().size() != 10000 || w.data->inventario().size() != 2000)
        state.SkipWithError("the refresh did not load the large restaurant");
    state.counters["longest_gap_ms"] = double(worst) / 1e6;
    state.counters["cpu_in_gap_ms"] = double(worstCpu) / 1e6;
    state.counters["ticks"] = double(ticksTotal) / double(state.iterations());
}
BENCHMARK(BM_FullRefreshStall)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worldHolder().reset();
    return 0;
}
