// Full repaints of a page of 40 glass panels on the page background at 1280×800, in both palettes,
// and the cost of one cursor move on the drawn cursor.

#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/cursor_overlay.h"
#include "theme/glass.h"
#include "theme/shadows.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QApplication *app() {
    static int argc = 1;
    static char name[] = "bench_theme";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        motion::setEnabled(false);
        return a;
    }();
    return instance;
}

std::unique_ptr<OrvaneBackground> fortyPanels() {
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    for (int i = 0; i < 40; ++i) {
        auto *label = new QLabel(QStringLiteral("Mesa %1").arg(i + 1));
        GlassOptions o;
        o.padding = QMargins(14, 14, 14, 14);
        o.radius = 22;
        o.tinted = i % 5 == 0;
        o.strong = i % 7 == 0;
        grid->addWidget(new OrvaneGlass(label, o), i / 8, i % 8);
    }
    auto background = std::make_unique<OrvaneBackground>(page);
    background->resize(1280, 800);
    background->show();
    QApplication::processEvents();
    return background;
}

void BM_FullRepaint(benchmark::State &state) {
    app();
    const bool dark = state.range(0) != 0;
    ThemeState::current().setDark(dark);
    OrvaneVisuals::followThemeState();
    auto background = fortyPanels();
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    background->render(&target); // warms the shadow and background caches
    const int blurred = shadows::renderedCount();
    for (auto _ : state) {
        background->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["new_blurs"] = shadows::renderedCount() - blurred;
    state.SetLabel(dark ? "dark" : "light");
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One pointer move over the page: the repaint it causes is limited to the cursor's squares.
void BM_CursorMove(benchmark::State &state) {
    app();
    ThemeState::current().setDark(false);
    OrvaneVisuals::followThemeState();
    auto overlay = std::make_unique<OrvaneCursorOverlay>(fortyPanels().release());
    overlay->resize(1280, 800);
    overlay->show();
    QApplication::processEvents();
    QWindow *window = overlay->windowHandle();
    int i = 0;
    for (auto _ : state) {
        const QPointF pos(300 + (i % 400), 300 + (i % 200));
        ++i;
        QMouseEvent move(QEvent::MouseMove, pos, overlay->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        overlay->repaint(overlay->cursorRect(pos)); // what the window would flush
    }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);

// The window-sized copy of the page background that page entrances are painted from: made anew
// for the first entrance after the window has rested.
void BM_BackgroundCopy(benchmark::State &state) {
    app();
    const bool dark = state.range(0);
    for (auto _ : state) {
        QPixmap copy(1280, 800);
        copy.fill(Qt::white);
        QPainter p(&copy);
        OrvaneBackground::paintLayers(p, copy.size(), dark);
        p.end();
        benchmark::DoNotOptimize(copy.cacheKey());
    }
}
BENCHMARK(BM_BackgroundCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
