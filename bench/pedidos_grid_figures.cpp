// The order page with a menu of 2,000 dishes, offscreen against the development server (which
// answers /platos with the same 2,000 dishes that sit in the cache). Run on demand:
//   pedidos_grid_figures [opens=30]
// Prints, median and worst:
//   - page opened -> the cached dishes painted in the grid;
//   - one search character typed -> the grid re-filtered and repainted;
//   - the longest event-loop stall while the grid scrolls a row per frame from top to bottom: the
//     largest gap between ticks of a 4 ms timer.
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/pages/pedidos/pedidos_page.h"
#include "app/shared/pedidos_widgets.h"
#include "bench_support.h"
#include "net/api.h"
#include "support/testenv.h"
#include "theme/animation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kDishes = 2000;

// Collects one measurement's samples in milliseconds. With no samples both figures come out as 0
// instead of reading past the end of the list.
struct Figures {
    QList<double> ms;
    void add(double v) { ms << v; }
    // Sorts `ms` in place, so the order of arrival is lost and the method cannot be const. An even
    // count gives the upper of the two middle values: 30 samples yield index 15, the 16th
    // smallest.
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms.isEmpty() ? 0 : ms.at(ms.size() / 2);
    }
    double worst() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

double threadCpuMs() {
    return bench::threadCpuNs() / 1e6;
}

// Calls `painted` after each paint of `widget`.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget *widget, std::function<void()> painted)
        : m_widget(widget), m_painted(std::move(painted)) {
        widget->installEventFilter(this);
    }

protected:
    // Delivers the paint itself, so that the callback runs after the widget has drawn and not
    // before, as a plain event filter would.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched == m_widget) {
            // With the filter still installed, sendEvent would come straight back here and recurse
            // without end.
            m_widget->removeEventFilter(this);
            const bool handled =
                QCoreApplication::sendEvent(m_widget, event); // paint first, then read the clock
            m_widget->installEventFilter(this);
            m_painted();
            // True stops Qt from delivering the same paint a second time.
            return handled;
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_painted;
};

// Members are destroyed in reverse order, so the page goes before the controller it was built on.
// `grid` is owned by the page and must not outlive it.
struct Opened {
    std::unique_ptr<PedidosController> controller;
    std::unique_ptr<PedidosPage> page;
    PlatoGrid *grid = nullptr;
};

// Starts the caller's clock before the controller exists, so building both objects counts towards
// the opening time. It does not wait for a paint; that is left to the caller.
Opened open(const PageContext &context, QElapsedTimer &clock) {
    Opened o;
    clock.start();
    o.controller = std::make_unique<PedidosController>(context);
    o.page = std::make_unique<PedidosPage>(o.controller.get());
    o.page->resize(1280, 800);
    o.page->show();
    o.controller->activated();
    o.grid = o.page->findChild<PlatoGrid *>(QStringLiteral("gridPlatos"));
    return o;
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANE_KEYCHAIN", "off");
    QApplication app(argc, argv);
    motion::setEnabled(false);
    // An argument that is not a number becomes 0: the opening loop is skipped and its figures
    // print as 0.00, while typing and scrolling are still measured.
    const int opens = argc > 1 ? QByteArray(argv[1]).toInt() : 30;

    TestEnv env;
    env.startServer();
    env.signIn(QStringLiteral("mesero"));
    const QJsonArray dishes = bench::menu(kDishes);
    // The fault serves here as a canned 200 answer with the very array that goes into the cache,
    // so a refresh from the server leaves the dish count at kDishes, which the checks below
    // compare against.
    DevServer::Fault big;
    big.status = 200;
    big.body = QJsonDocument(dishes).toJson(QJsonDocument::Compact);
    env.server()->setFault(DevServer::Business, QStringLiteral("/platos"), big);
    api::guardarCachePlatos(dishes);
    PageContext context;
    context.usuarioId = 3;
    context.rolId = 3;
    context.businessBase = env.server()->baseUrl(DevServer::Business);

    // Cache -> screen.
    Figures toScreen;
    Figures toScreenCpu;
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer clock;
        const double cpu0 = threadCpuMs();
        Opened o = open(context, clock);
        // Timed at the end of the grid's first paint that holds the whole menu, not at a poll.
        double paintedMs = -1;
        double paintedCpu = 0;
        auto *watch = new PaintWatch(o.grid->viewport(), [&] {
            if (paintedMs < 0 && o.grid->platos().size() == kDishes) {
                paintedMs = clock.nsecsElapsed() / 1e6;
                paintedCpu = threadCpuMs() - cpu0;
            }
        });
        if (!QTest::qWaitFor([&] { return paintedMs >= 0; }, 5000))
            qFatal("the grid did not show the cached dishes");
        // Removes the event filter too, before the locals its callback captured by reference go
        // out of scope.
        delete watch;
        toScreen.add(paintedMs);
        toScreenCpu.add(paintedCpu);
        // Lets events still pending from this opening run before the page is destroyed and the
        // next sample starts.
        QTest::qWait(150);
    }

    QElapsedTimer clock;
    Opened o = open(context, clock);
    if (!QTest::qWaitFor([&] { return o.grid->platos().size() == kDishes; }, 5000))
        qFatal("the grid did not fill");
    QTest::qWait(300);

    // One search character -> filtered and repainted. Typing "lulo 1" then erasing it.
    Figures typing;
    Figures typingCpu;
    auto *search = o.page->findChild<QLineEdit *>(QStringLiteral("fieldBuscar"));
    for (int round = 0; round < 20; ++round) {
        for (QChar c : QStringLiteral("lulo 1")) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuMs();
            QTest::keyClick(search, c.toLatin1());
            // repaint() draws before it returns, so the sample includes the painting; update()
            // would only schedule it.
            o.grid->viewport()->repaint();
            typing.add(t.nsecsElapsed() / 1e6);
            typingCpu.add(threadCpuMs() - cpu0);
        }
        // One backspace for each of the six characters typed, so every round starts from an empty
        // search. Each round adds 12 samples, 240 in all.
        for (int k = 0; k < 6; ++k) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuMs();
            QTest::keyClick(search, Qt::Key_Backspace);
            o.grid->viewport()->repaint();
            typing.add(t.nsecsElapsed() / 1e6);
            typingCpu.add(threadCpuMs() - cpu0);
        }
    }
    if (o.grid->platos().size() != kDishes)
        qFatal("the search did not come back to the whole menu");

    // Scrolling: a row per 16 ms frame, top to bottom, while a 4 ms timer measures the loop.
    QScrollBar *bar = o.grid->verticalScrollBar();
    bar->setValue(0);
    // At least 1, because a step of 0 would never reach the end of the scroll bar.
    const int step = qMax(1, qRound(o.grid->cellSize().height() + PlatoGrid::kSpacing));
    QElapsedTimer loop;
    loop.start();
    qint64 lastTick = 0;
    double longestGap = 0;
    Figures gaps;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // A busy event loop delivers the tick late, so a 20 ms block between two ticks shows up as a
    // gap of at least 20 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = loop.nsecsElapsed();
        longestGap = std::max(longestGap, (now - lastTick) / 1e6);
        gaps.add((now - lastTick) / 1e6);
        lastTick = now;
    });
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    int scrolledFrames = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        // The scroll bar clamps to its maximum, so the last step lands exactly on the end that the
        // wait below looks for.
        bar->setValue(bar->value() + step);
        ++scrolledFrames;
    });
    // Reset just before the timers start, or the setup above would count as part of the first gap.
    lastTick = loop.nsecsElapsed();
    ticker.start(4);
    frames.start(16);
    if (!QTest::qWaitFor([&] { return bar->value() >= bar->maximum(); }, 120000))
        qFatal("the grid did not scroll to its end");
    frames.stop();
    ticker.stop();

    double load[3] = {0, 0, 0};
    // Where the system gives no load average, -1 is printed in its place.
    if (getloadavg(load, 3) < 1)
        load[0] = -1;
    std::printf("Pedidos, %d dishes, %d opens (load average %.1f)\n", kDishes, opens, load[0]);
    std::printf("  cache -> grid painted:        median %.2f ms, worst %.2f ms (CPU of the GUI thread: "
                "median %.2f, worst %.2f)\n",
                toScreen.median(), toScreen.worst(), toScreenCpu.median(), toScreenCpu.worst());
    std::printf("  search key -> repainted:      median %.2f ms, worst %.2f ms (CPU: median %.2f, worst "
                "%.2f; %lld keys)\n",
                typing.median(), typing.worst(), typingCpu.median(), typingCpu.worst(),
                static_cast<long long>(typing.ms.size()));
    const double medianGap = gaps.median(); // sorts
    // Relies on median() having just sorted the list. The index is truncated: 200 gaps give 0.99 *
    // 199 = 197.01, so index 197, the third largest.
    const double p99Gap = gaps.ms.isEmpty() ? 0 : gaps.ms.at(qsizetype(0.99 * (gaps.ms.size() - 1)));
    // 16 ms is the interval of the `frames` timer, so a longer gap outlasts a whole scroll frame.
    const auto over16 = std::count_if(gaps.ms.cbegin(), gaps.ms.cend(), [](double g) { return g > 16; });
    std::printf("  scroll, %d frames: longest gap between 4 ms ticks %.2f ms (median %.2f, p99 %.2f, %lld of "
                "%lld over 16 ms)\n",
                scrolledFrames, longestGap, medianGap, p99Gap, static_cast<long long>(over16),
                static_cast<long long>(gaps.ms.size()));
    return 0;
}
