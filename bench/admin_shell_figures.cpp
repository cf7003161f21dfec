// The administrator's shell against a large restaurant: 2,000 dishes, 10,000 accounts closed today
// and 2,000 inventory products. The development server runs in a child process (this same program
// with --serve), so neither its work nor its memory counts against the client. Run on demand:
//   admin_shell_figures [rounds=1]   (ONLY_TABS=Historial,Ventas: visit only those; REFRESHES=3; SCROLLS=0;
//   SHOTS=<folder>: the shell's first second as shown; BLUR_HERE=1: no blur on a pool thread)
// Offscreen at 1280x800, it opens the shell, waits for the first dashboard load, then visits every
// tab of the administrator: opens it, lets it load, scrolls its longest list from top to bottom a
// step per 16 ms frame; then runs full dashboard refreshes. A 4 ms timer ticks on the interface
// thread throughout; per phase it prints the longest gap between two ticks (the longest stall of
// the event loop) and the interface thread's CPU time inside that gap. At the end: the process's
// peak resident memory (VmHWM) and its resident memory then.
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/print_monitor_service.h"
#include "app/shell/restaurant_data.h"
#include "app/start/login_view.h"
#include "bench_support.h"
#include "big_restaurant.h"
#include "common/allocator.h"
#include "common/credential_store.h"
#include "common/installation_settings.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "theme/app_theme.h"
#include "theme/paint_cache.h"
#include "theme/shadows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <utility>

namespace {

// kB of a /proc/self/status field.
qint64 statusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double residentMiB() {
    if (qEnvironmentVariableIsSet("TRIM"))
        malloc_trim(0);
    return statusKb("VmRSS:") / 1024.0;
}

// The longest gap between ticks of a 4 ms timer, and the thread's CPU inside it.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = bench::threadCpuNs();
            if (m_gapFloorNs > 0 && now - m_last > m_gapFloorNs) {
                const qint64 end = std::chrono::steady_clock::now().time_since_epoch().count();
                m_gaps << QStringLiteral("%1+%2ms/%3cpu")
                              .arg((end - (now - m_last)) / 1e9, 0, 'f', 6)
                              .arg((now - m_last) / 1e6, 0, 'f', 1)
                              .arg((cpu - m_lastCpu) / 1e6, 0, 'f', 1);
            }
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpu = cpu - m_lastCpu;
                m_longestEnd = std::chrono::steady_clock::now().time_since_epoch().count();
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset() {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = bench::threadCpuNs();
        m_longest = 0;
        m_longestCpu = 0;
        m_gaps.clear();
    }
    double longestMs() const { return m_longest / 1e6; }
    double longestCpuMs() const { return m_longestCpu / 1e6; }
    // Where the longest gap lies on the monotonic clock (seconds), to match it with a profile
    // recorded with `perf record -k CLOCK_MONOTONIC`.
    QString longestWindow() const {
        return QStringLiteral("[%1 .. %2]")
                   .arg((m_longestEnd - m_longest) / 1e9, 0, 'f', 6)
                   .arg(m_longestEnd / 1e9, 0, 'f', 6) +
               (m_gaps.isEmpty() ? QString() : QStringLiteral(" gaps: ") + m_gaps.join(QLatin1Char(' ')));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    // STALL_GAPS=<ms>: every gap above that is listed too (start on the monotonic clock).
    const qint64 m_gapFloorNs = qEnvironmentVariableIntValue("STALL_GAPS") * 1000000LL;
    QStringList m_gaps;
    qint64 m_last = 0, m_lastCpu = 0, m_longest = 0, m_longestCpu = 0, m_longestEnd = 0;
};

void spin(qint64 ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        bench::turn(QEventLoop::AllEvents, 5);
}

// The visible scroll area with the most to scroll, or null.
QAbstractScrollArea *longestList(QWidget *page) {
    QAbstractScrollArea *best = nullptr;
    if (!page)
        return nullptr;
    for (QAbstractScrollArea *a : page->findChildren<QAbstractScrollArea *>())
        if (a->isVisible() &&
            (!best || a->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
            best = a;
    return best;
}

// Scrolls from top to bottom, about three lines a frame; returns the frames it took.
int scrollThrough(QAbstractScrollArea *area) {
    if (!area)
        return 0;
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(0);
    const int step = std::max(bar->singleStep() * 3, 24);
    int frames = 0;
    while (bar->value() < bar->maximum() && frames < 1500) {
        bar->setValue(bar->value() + step);
        spin(16);
        ++frames;
    }
    return frames;
}

struct Row {
    QString phase;
    double longestMs;
    double cpuMs;
    QString note;
    double rssMiB = residentMiB();                     // resident memory at the end of the phase
    double peakMiB = statusKb("VmHWM:") / 1024.0;      // the process's peak so far
    double anonMiB = statusKb("RssAnon:") / 1024.0;    // of the resident memory: the heap and stacks
    double cachesMiB = PaintCache::heldKiB() / 1024.0; // painted images kept for the next paint
    int blurs = shadows::renderedCount();              // shadow images made so far
    QString window = {};                               // of the longest gap, printed with STALL_WINDOWS set
};

int serve() {
    BigRestaurantServer server({2000, 10000, 1, 2000});
    server.start();
    server.ready.acquire();
    std::printf("READY %s %s %s %s\n", qPrintable(server.account.toString()),
                qPrintable(server.business.toString()), qPrintable(server.options.localAddress.toString()),
                qPrintable(server.token));
    std::fflush(stdout);
    // Ends with the figures' process: its stdin closes.
    char c = 0;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    server.quit();
    server.wait();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serve();
    }
    tuneAllocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1;

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!child.waitForReadyRead(120000))
        qFatal("the development server did not start");
    const QList<QByteArray> ready = child.readLine().trimmed().split(' ');
    if (ready.size() != 5 || ready.at(0) != "READY")
        qFatal("unexpected answer from the development server");

    QTemporaryDir dir;
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    SettingsStore::instance().open(dir.filePath(QStringLiteral("settings.ini")));
    SettingsStore::instance().clear();
    InstallationSettings s;
    s.accountBase = QUrl(QString::fromLatin1(ready.at(1)));
    s.businessBase = QUrl(QString::fromLatin1(ready.at(2)));
    s.localHostName = QString::fromLatin1(ready.at(3));
    s.subnetScans = false;
    InstallationSettings::setCurrent(s);
    session::save({QString::fromLatin1(ready.at(4)), 1, 1, 1});
    // The token's write reaches the credential store before the shell opens, as a sign-in's does in
    // the application (which loads the store's library then, not in the shell's first turn).
    QCoro::waitFor(SettingsStore::instance().credentials().flush());
    MainController::setPrintMonitorFactory(print_monitor::factory());
    // As the application does (BLUR_HERE=1: every blur in the frame that paints it; BODIES_HERE=1:
    // every panel's image too).
    shadows::setBlurElsewhere(!qEnvironmentVariableIsSet("BLUR_HERE"));
    setDecorationBodiesElsewhere(!qEnvironmentVariableIsSet("BODIES_HERE"));
    // The login screen comes first, as in the application: its frames start the font system
    // (fontconfig reads its configuration) and the theme's look, which the shell's first turn
    // would otherwise pay. NO_LOGIN=1 opens the shell in a fresh process.
    if (!qEnvironmentVariableIsSet("NO_LOGIN")) {
        auto login = std::make_unique<InitSesion>();
        login->resize(1280, 800);
        login->show();
        spin(700);
    }
    const qint64 beforeShellKb = statusKb("VmRSS:");

    QList<Row> rows;
    StallWatch watch;
    auto shell = std::make_unique<HomeView>(1, 1);
    shell->resize(1280, 800);
    watch.reset();
    shell->show();
    MainController *controller = shell->controller();
    // SHOTS=<folder>: what the window shows every 50 ms of its first second (the screen's copy,
    // not a new rendering), to look at how the shell comes in.
    if (const QString shots = qEnvironmentVariable("SHOTS"); !shots.isEmpty()) {
        for (int i = 0; i < 20; ++i) {
            spin(50);
            QGuiApplication::primaryScreen()
                ->grabWindow(shell->winId())
                .save(QStringLiteral("%1/shell-%2ms.png")
                          .arg(shots)
                          .arg((i + 1) * 50, 4, 10, QLatin1Char('0')));
        }
    }
    const bool loaded = bench::spinUntil([&] { return controller->refreshesFinished() > 0; }, 60000);
    spin(500);
    rows << Row{QStringLiteral("shell opened, first dashboard load"), watch.longestMs(), watch.longestCpuMs(),
                loaded ? QString() : QStringLiteral("the load did not end within 60 s")};
    rows.last().window = watch.longestWindow();

    for (int round = 0; round < rounds; ++round) {
        // ONLY_TABS=Historial,Ventas visits only those (to profile one page).
        const QStringList only =
            qEnvironmentVariable("ONLY_TABS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &tab : controller->tabNames()) {
            if (!only.isEmpty() && !only.contains(tab))
                continue;
            watch.reset();
            controller->goToTab(tab);
            spin(2500);
            rows << Row{tab + QStringLiteral(": open and load"), watch.longestMs(), watch.longestCpuMs(), {}};
            rows.last().window = watch.longestWindow();
            watch.reset();
            if (qEnvironmentVariableIsSet("SCROLLS") && qEnvironmentVariableIntValue("SCROLLS") == 0)
                continue;
            QAbstractScrollArea *list = longestList(shell->currentPageWidget());
            const int max = list ? list->verticalScrollBar()->maximum() : 0;
            const int frames = scrollThrough(list);
            if (frames > 0) {
                rows << Row{tab + QStringLiteral(": scroll"), watch.longestMs(), watch.longestCpuMs(),
                            QStringLiteral("%1 px in %2 frames").arg(max).arg(frames)};
                rows.last().window = watch.longestWindow();
            }
        }
        controller->goToTab(QStringLiteral("Inicio"));
        spin(1000);
        const int refreshes =
            qEnvironmentVariableIsSet("REFRESHES") ? qEnvironmentVariableIntValue("REFRESHES") : 3;
        for (int i = 0; i < refreshes; ++i) {
            watch.reset();
            QCoro::Task<> refresh = controller->data()->cargarTodo();
            const bool done = bench::spinUntil([&] { return refresh.isReady(); }, 60000);
            spin(300);
            rows << Row{QStringLiteral("Inicio: full dashboard refresh"), watch.longestMs(),
                        watch.longestCpuMs(), done ? QString() : QStringLiteral("did not end within 60 s")};
            rows.last().window = watch.longestWindow();
        }
    }
    const qint64 peakKb = statusKb("VmHWM:");
    const qint64 nowKb = statusKb("VmRSS:");
    // LIVE_AT_EXIT=1: ends here with the shell alive, so that under heaptrack what is "leaked" is
    // what the shell holds after the visits.
    if (qEnvironmentVariableIsSet("LIVE_AT_EXIT")) {
        child.closeWriteChannel();
        child.waitForFinished(10000);
        std::exit(0);
    }
    shell.reset();
    child.closeWriteChannel();
    child.waitForFinished(10000);

    // "anon": the part of the resident memory that is not mapped files (libraries, fonts).
    // "blurs": shadow images made in the phase.
    std::printf("%-44s %12s %10s %10s %10s %10s %10s %6s  %s\n", "phase", "longest gap", "CPU in it",
                "resident", "anon", "caches", "peak", "blurs", "");
    double worst = 0;
    int blursBefore = 0;
    for (const Row &r : rows) {
        worst = std::max(worst, r.longestMs);
        std::printf("%-44s %9.1f ms %7.1f ms %6.1f MiB %6.1f MiB %6.1f MiB %6.1f MiB %6d  %s%s\n",
                    qPrintable(r.phase), r.longestMs, r.cpuMs, r.rssMiB, r.anonMiB, r.cachesMiB, r.peakMiB,
                    r.blurs - std::exchange(blursBefore, r.blurs), qPrintable(r.note),
                    qEnvironmentVariableIsSet("STALL_WINDOWS") ? qPrintable(QLatin1Char(' ') + r.window)
                                                               : "");
    }
    std::printf("\nlongest stall overall: %.1f ms\n", worst);
    std::printf("resident memory before the shell: %.1f MiB; peak: %.1f MiB; after the visits: %.1f MiB\n",
                beforeShellKb / 1024.0, peakKb / 1024.0, nowKb / 1024.0);
    return 0;
}
