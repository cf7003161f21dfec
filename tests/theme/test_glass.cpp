#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/glass.h"
#include "theme/paint_cache.h"
#include "theme/shadow_layer.h"
#include "theme/shadows.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

// Distance between two colours, channel by channel.
int diff(QColor a, QColor b) {
    return qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())),
                qMax(qAbs(a.blue() - b.blue()), qAbs(a.alpha() - b.alpha())));
}

// The largest difference of any channel between two images of one size, on every third pixel.
int worstDifference(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); y += 3) {
        for (int x = 0; x < a.width(); x += 3) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// Calls `seen` as each paint event reaches the widgets it watches, before they paint.
struct PaintWatch : QObject {
    std::function<void()> seen;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            seen();
        return false;
    }
};

// The soft shadow in a colour no other test has blurred, so that nothing of it is cached yet.
QList<BoxShadow> freshShadow() {
    static int made = 0;
    QList<BoxShadow> list = OrvaneVisuals::softShadow(false);
    ++made;
    for (BoxShadow &s : list)
        s.color.setRgb(made % 200, 10, 20, s.color.alpha());
    return list;
}

// `widget` drawn over an opaque `backdrop`.
QImage renderOver(QWidget *widget, QColor backdrop) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestGlass : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { motion::setEnabled(false); }

    void decorationFollowsFlags_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<bool>("tinted");
        for (bool dark : {false, true})
            for (bool strong : {false, true})
                for (bool tinted : {false, true})
                    QTest::addRow("%s%s%s", dark ? "dark" : "light", strong ? "-strong" : "",
                                  tinted ? "-tinted" : "")
                        << dark << strong << tinted;
    }

    // The panel is painted with the base, the mint tint and the border its flags ask for.
    void decorationFollowsFlags() {
        QFETCH(bool, dark);
        QFETCH(bool, strong);
        QFETCH(bool, tinted);
        ThemeState::current().setDark(dark);
        const QColor backdrop = OrvaneVisuals::pageBackground(dark);
        OrvaneGlass glass(nullptr,
                          {.padding = {10, 10, 10, 10}, .radius = 20, .strong = strong, .tinted = tinted});
        glass.resize(200, 120);
        glass.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glass));
        QCOMPARE(glass.surface()->size(), QSize(200, 120));
        const QImage image = renderOver(glass.surface(), backdrop);

        const QColor base = strong ? OrvaneVisuals::cardStrong(dark) : OrvaneVisuals::card(dark);
        const QColor tint = OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), dark ? 0.055 : 0.035);
        const QColor under = tinted ? OrvaneVisuals::blend(tint, base) : base;
        const QColor sheen = QColor::fromRgba(dark ? 0x0AFFFFFF : 0xBFFFFFFF);
        const QColor shade = QColor::fromRgba(dark ? 0x12000000 : 0x0A63E6BE);
        // Just inside the top-left and bottom-right corners the gradient is at its two ends.
        const QColor first = OrvaneVisuals::blend(OrvaneVisuals::blend(sheen, under), backdrop);
        const QColor second = OrvaneVisuals::blend(OrvaneVisuals::blend(shade, base), backdrop);
        QVERIFY2(diff(image.pixelColor(14, 8), first) <= 4, qPrintable(image.pixelColor(14, 8).name()));
        QVERIFY2(diff(image.pixelColor(186, 112), second) <= 4,
                 qPrintable(image.pixelColor(186, 112).name()));

        // The top edge: 1.25 px of translucent mint when tinted, else 0.9 px of the line colour.
        const QColor edge = image.pixelColor(100, 0);
        const QColor below = image.pixelColor(100, 1);
        const QColor inner = image.pixelColor(100, 3);
        if (tinted) {
            const QColor border = QColor::fromRgba(dark ? 0xB063E6BE : 0x7063E6BE);
            const QColor onTop = OrvaneVisuals::blend(border, image.pixelColor(100, 3));
            QVERIFY2(diff(edge, onTop) <= 8, qPrintable(edge.name()));
            // The quarter pixel left over reaches the second row.
            QVERIFY(diff(below, inner) >= 2);
            QVERIFY(edge.green() - edge.red() > inner.green() - inner.red() + 20);
        } else {
            const QColor line = OrvaneVisuals::withOpacity(OrvaneVisuals::line(dark), 0.9);
            QVERIFY2(diff(edge, OrvaneVisuals::blend(line, inner)) <= 8, qPrintable(edge.name()));
            QVERIFY(diff(below, inner) <= 2);
        }
        // Corners are rounded: the very corner shows the backdrop.
        QVERIFY(diff(image.pixelColor(0, 0), backdrop) <= 2);
    }

    // A change of look retargets one animation, and repeating the same change starts none.
    void lookChangesAnimateOnce() {
        motion::setEnabled(true);
        ThemeState::current().setDark(true);
        OrvaneGlass glass(new QLabel(QStringLiteral("Mesa 1")));
        glass.resize(240, 140);
        auto *look = glass.surface()->findChildren<AnimatedValue *>().value(0);
        QVERIFY(look);
        const int before = look->startedCount();
        glass.setTinted(true);
        glass.setTinted(true);
        QCOMPARE(look->startedCount(), before + 1);
        QCOMPARE(look->duration(), 260);
        QTRY_VERIFY(!look->isRunning());
        QCOMPARE(glass.decoration(), OrvaneVisuals::glass(true, true, false, 24));
        motion::setEnabled(false);
    }

    // A panel follows a change of ThemeState to the other palette's decoration.
    void followsThemeState() {
        ThemeState::current().setDark(false);
        OrvaneGlass glass(nullptr, {.radius = 18, .tinted = true});
        QCOMPARE(glass.decoration(), OrvaneVisuals::glass(false, true, false, 18));
        ThemeState::current().setDark(true);
        QCOMPARE(glass.decoration(), OrvaneVisuals::glass(true, true, false, 18));
        glass.resize(120, 80);
        const QImage image = renderOver(glass.surface(), OrvaneVisuals::pageBackground(true));
        // The dark card, not the light one, fills the middle.
        QVERIFY2(image.pixelColor(60, 40).lightness() < 40, qPrintable(image.pixelColor(60, 40).name()));
    }

    // Padding changes move the content over time and end exactly at the new padding.
    void paddingAnimatesToTarget() {
        motion::setEnabled(true);
        auto *child = new QLabel(QStringLiteral("Total"));
        OrvaneGlass glass(child, {.padding = {10, 10, 10, 10}});
        glass.resize(300, 200);
        glass.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glass));
        QTRY_COMPARE(glass.content()->pos(), QPoint(10, 10));
        glass.setPadding(QMargins(30, 30, 30, 30));
        QTRY_VERIFY(glass.content()->pos().x() > 10 && glass.content()->pos().x() < 30);
        QTRY_COMPARE(glass.content()->pos(), QPoint(30, 30));
        motion::setEnabled(false);
    }

    // The entrance starts transparent through a temporary effect that is gone once it has played.
    void appearPlaysOnce() {
        motion::setEnabled(true);
        OrvaneBackground background;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *glass = new OrvaneGlass(new QLabel(QStringLiteral("Caja")));
        layout->addWidget(glass);
        background.setChild(page);
        background.resize(400, 300);
        AppearAnimator *appear = AppearAnimator::of(glass);
        QVERIFY(appear);
        QCOMPARE(appear->opacity(), 0.0);
        QVERIFY(glass->graphicsEffect());
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        QTRY_VERIFY(appear->isDone());
        QCOMPARE(appear->opacity(), 1.0);
        QCOMPARE(appear->offsetY(), 0.0);
        QVERIFY(!glass->graphicsEffect());
        motion::setEnabled(false);
    }

    // Entrances drawing at once share one image per level of nesting, and let it go when the
    // last of them ends; a panel on a hidden tab, whose entrance waits for it to be shown, holds none.
    void entrancesShareTheirImages() {
        motion::setEnabled(true);
        OrvaneBackground background;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *outer = new OrvaneGlass(new OrvaneGlass(new QLabel(QStringLiteral("Mesa 4"))));
        layout->addWidget(outer);
        layout->addWidget(new OrvaneGlass(new QLabel(QStringLiteral("Resumen"))));
        auto *hiddenTab = new QWidget;
        auto *hiddenLayout = new QVBoxLayout(hiddenTab);
        auto *hidden = new OrvaneGlass(new QLabel(QStringLiteral("Platos")));
        hiddenLayout->addWidget(hidden);
        layout->addWidget(hiddenTab);
        hiddenTab->hide();
        background.setChild(page);
        background.resize(500, 400);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        qsizetype most = 0;
        QTRY_VERIFY([&] {
            most = std::max(most, AppearAnimator::imagesHeld());
            return AppearAnimator::of(outer)->isDone();
        }());
        QCOMPARE(most, qsizetype(2));
        QTRY_COMPARE(AppearAnimator::imagesHeld(), qsizetype(0));
        QVERIFY(!AppearAnimator::of(hidden)->isDone());
        motion::setEnabled(false);
    }

    // A panel below the fold of a scroll area arrives with the page, not when scrolled to: its
    // entrance would otherwise be a frame of its own in the middle of the scroll.
    // While a rounded panel comes in, the corners it leaves out show what lies beneath: the image
    // it is drawn through starts transparent, not black.
    void enteringPanelsLeaveTheirCornersClear() {
        ThemeState::current().setDark(false);
        motion::setEnabled(true);
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::white));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(40, 40, 40, 40);
        auto *panel = new OrvaneGlass(new QLabel(QStringLiteral("Mesa 7")), {.radius = 28});
        layout->addWidget(panel);
        window.resize(420, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint corner = panel->surface()->mapTo(&window, QPoint(2, 2));
        QColor during;
        // Half way in, where black corners would show most.
        QTRY_VERIFY([&] {
            const qreal opacity = AppearAnimator::of(panel)->opacity();
            if (opacity < 0.4 || opacity > 0.8)
                return false;
            during = renderOver(&window, Qt::white).pixelColor(corner);
            return true;
        }());
        QTRY_VERIFY(AppearAnimator::of(panel)->isDone());
        const QColor rest = renderOver(&window, Qt::white).pixelColor(corner);
        motion::setEnabled(false);
        QVERIFY2(diff(during, rest) <= 24 && during.lightness() > 200,
                 qPrintable(during.name(QColor::HexArgb) + QLatin1Char(' ') + rest.name(QColor::HexArgb)));
    }

    void panelsOutOfSightComeInWithThePage() {
        motion::setEnabled(true);
        OrvaneBackground background;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *inSight = new OrvaneGlass(new QLabel(QStringLiteral("Ventas de hoy")));
        auto *below = new OrvaneGlass(new QLabel(QStringLiteral("Platos más vendidos")));
        layout->addWidget(inSight);
        layout->addSpacing(2000);
        layout->addWidget(below);
        scroll->setWidget(content);
        background.setChild(scroll);
        background.resize(400, 300);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        // Arrived at once when the page's entrance began: nobody sees it enter.
        QTRY_VERIFY(AppearAnimator::of(inSight)->opacity() > 0);
        QVERIFY(AppearAnimator::of(below)->isDone());
        QVERIFY(!below->graphicsEffect());
        QTRY_VERIFY(AppearAnimator::of(inSight)->isDone());
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        motion::setEnabled(false);
    }

    // A panel's body painted for an entrance's first frame is painted directly, the same picture,
    // and not kept; in its later frames, one image at a time is made: the first frame of a page
    // would otherwise make all its body images at once.
    void entranceFramesKeepNoBodies() {
        const Decoration d = OrvaneVisuals::glass(false, false, false, 18);
        const QRect rect(10, 10, 417, 233);
        QImage direct(440, 260, QImage::Format_ARGB32_Premultiplied), cached = direct;
        direct.fill(QColor(200, 120, 40));
        cached.fill(QColor(200, 120, 40));
        const qsizetype before = PaintCache::heldKiB();
        {
            PaintCache::HoldBack holdBack(true);
            QPainter p(&direct);
            paintDecorationBodyCached(p, rect, d);
        }
        QCOMPARE(PaintCache::heldKiB(), before);
        {
            PaintCache::setFillSpacingMs(60000);
            PaintCache::HoldBack holdBack(false);
            QImage scratch(direct.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&scratch);
            paintDecorationBodyCached(p, QRect(0, 0, 300, 100), d);
            const qsizetype one = PaintCache::heldKiB();
            QVERIFY(one > before);
            paintDecorationBodyCached(p, QRect(0, 0, 301, 100), d);
            QCOMPARE(PaintCache::heldKiB(), one);
            PaintCache::setFillSpacingMs(8);
        }
        {
            QPainter p(&cached);
            paintDecorationBodyCached(p, rect, d);
        }
        QVERIFY(PaintCache::heldKiB() > before);
        int worst = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = direct.pixel(x, y), b = cached.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    // A panel that changes while it comes in (its data arrives) shows the change in the next
    // frame, and each frame is the panel itself, faded and lowered as far as the entrance is.
    void appearFramesFollowTheContent() {
        motion::setEnabled(true);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto *content = new QWidget(&window);
        content->setAutoFillBackground(true);
        content->setGeometry(20, 20, 200, 100);
        const auto paint = [content](QColor c) {
            QPalette pal;
            pal.setColor(QPalette::Window, c);
            content->setPalette(pal);
        };
        paint(Qt::black);
        AppearAnimator *appear = OrvaneAppear::attach(content);
        window.resize(260, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(appear->opacity() > 0.3 && appear->opacity() < 0.9);
        paint(Qt::blue);
        const QImage frame = window.grab().toImage();
        const qreal opacity = appear->opacity();
        const int dy = qRound(appear->offsetY());
        const QColor seen = frame.pixelColor(120, 70 + dy);
        // Blue over white at the entrance's opacity: no red, blue full, red/green faded by it.
        QCOMPARE(seen.blue(), 255);
        QVERIFY2(qAbs(seen.red() - qRound(255 * (1 - opacity))) <= 3,
                 qPrintable(QStringLiteral("%1 at %2").arg(seen.red()).arg(opacity)));
        QCOMPARE(frame.pixelColor(120, 20 + dy + 1).green(), seen.green());
        QTRY_VERIFY(appear->isDone());
        QCOMPARE(window.grab().toImage().pixelColor(120, 70), QColor(Qt::blue));
        motion::setEnabled(false);
    }

    // A panel partly scrolled out of sight is rendered only where it can be seen, each part of
    // it in its place.
    void partlySeenPanelsComeInInPlace() {
        motion::setEnabled(true);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::Base, Qt::white);
        window.setPalette(white);
        auto *scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setGeometry(0, 0, 260, 150);
        auto *content = new QWidget;
        content->setFixedSize(240, 600);
        content->setAutoFillBackground(true);
        content->setPalette(white);
        auto *panel = new QWidget(content);
        panel->setGeometry(20, 0, 200, 300);
        const auto band = [panel](int y, QColor c) {
            auto *w = new QWidget(panel);
            w->setGeometry(0, y, 200, 150);
            w->setAutoFillBackground(true);
            QPalette pal;
            c.setAlpha(254); // not opaque: Qt would leave out the white beneath
            pal.setColor(QPalette::Window, c);
            w->setPalette(pal);
        };
        band(0, Qt::red);
        band(150, Qt::blue);
        scroll->setWidget(content);
        scroll->verticalScrollBar()->setValue(100); // panel rows 100..250 in sight
        AppearAnimator *appear = OrvaneAppear::attach(panel);
        window.resize(260, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(appear->opacity() > 0.3 && appear->opacity() < 0.9);
        const QImage frame = window.grab().toImage();
        const int faded = qRound(255 * (1 - appear->opacity()));
        const int dy = qRound(appear->offsetY());
        const QColor red = frame.pixelColor(120, 40 + dy), blue = frame.pixelColor(120, 100 + dy);
        // Within 3 of 255: the bands are not quite opaque, and blending rounds.
        QVERIFY2(red.red() >= 252, qPrintable(QString::number(red.red())));
        QVERIFY2(qAbs(red.blue() - faded) <= 3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(red.blue()).arg(faded)));
        QVERIFY2(blue.blue() >= 252, qPrintable(QString::number(blue.blue())));
        QVERIFY2(qAbs(blue.red() - faded) <= 3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(blue.red()).arg(faded)));
        QTRY_VERIFY(appear->isDone());
        motion::setEnabled(false);
    }

    // Shadows are painted by a layer in the page-level ancestor, not cut by plain containers.
    void shadowLivesInHost() {
        ThemeState::current().setDark(true);
        OrvaneBackground background;
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(60, 60, 60, 60);
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *glass = new OrvaneGlass(new QLabel(QStringLiteral("Ventas")));
        rowLayout->addWidget(glass);
        pageLayout->addWidget(row);
        background.setChild(page);
        background.resize(500, 400);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        auto *underlay = background.findChild<ShadowUnderlay *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(underlay);
        QTRY_VERIFY(underlay->isVisible());
        const QRect panel(glass->surface()->mapTo(&background, QPoint()), glass->surface()->size());
        QVERIFY(underlay->geometry().contains(panel));
        QVERIFY(underlay->geometry().bottom() > panel.bottom() + 30);
        // Hiding the panel's container hides its shadow too.
        row->hide();
        QVERIFY(!underlay->isVisible());
        row->show();
        QVERIFY(underlay->isVisible());
    }

    // Shadows are blurred once per shape and palette; repaints reuse them.
    void shadowsAreCached() {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        const auto list = OrvaneVisuals::softShadow(false);
        shadows::paint(p, QRectF(100, 100, 400, 300), 24, list);
        const int made = shadows::renderedCount();
        for (int i = 0; i < 5; ++i)
            shadows::paint(p, QRectF(100 + i, 100, 420 + 10 * i, 320), 24, list);
        QCOMPARE(shadows::renderedCount(), made);
        p.end();
        // The drop shadow darkens the area below the box.
        QVERIFY(image.pixelColor(300, 420).lightness() < 250);
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));
    }

    // Left to a pool thread, a missing blur paints nothing, is made once for every painter waiting
    // for it, tells those still there, and is then painted as if blurred here.
    void shadowsBlurredElsewhereArriveWhole_data() {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("lifting");
        QTest::newRow("large") << QSizeF(520, 380) << false;
        QTest::newRow("wide and short") << QSizeF(520, 61) << false;
        QTest::newRow("small") << QSizeF(40, 40) << false;
        QTest::newRow("large, lifting") << QSizeF(520, 380) << true;
    }
    void shadowsBlurredElsewhereArriveWhole() {
        QFETCH(QSizeF, box);
        QFETCH(bool, lifting);
        shadows::setBlurElsewhere(true);
        const auto restore = qScopeGuard([] { shadows::setBlurElsewhere(false); });
        const auto list = freshShadow();
        const QMarginsF ext = shadows::extent(list);
        const QRectF at(QPointF(ext.left(), ext.top()), box);
        const QImage whole = shadows::detail::render(box, 24, list, 1.0, 1.0);
        const auto paintInto = [&](QImage &image, QObject *context, std::function<void()> ready) {
            QPainter p(&image);
            if (lifting) {
                p.translate(at.center());
                p.scale(1.0001, 1.0001);
                p.translate(-at.center());
            }
            return shadows::paintOrBlurElsewhere(p, at, 24, list, context, std::move(ready));
        };
        QImage blank(whole.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        QImage first = blank;
        QObject context;
        auto *gone = new QObject;
        int told = 0, toldGone = 0;
        const int blurs = shadows::renderedCount();
        QVERIFY(!paintInto(first, &context, [&told] { ++told; }));
        QVERIFY(!paintInto(first, gone, [&toldGone] { ++toldGone; }));
        QCOMPARE(first, blank);
        QCOMPARE(shadows::renderedCount(), blurs + 1);
        QCOMPARE(shadows::blursElsewhere(), 1);
        delete gone;
        QTRY_COMPARE(told, 1);
        QCOMPARE(toldGone, 0);
        QCOMPARE(shadows::blursElsewhere(), 0);

        QImage painted = blank;
        QVERIFY(paintInto(painted, &context, [&told] { ++told; }));
        QCOMPARE(shadows::renderedCount(), blurs + 1);
        const QPoint middle = at.center().toPoint();
        QVERIFY(qAlpha(painted.pixel(middle)) > 0);
        if (!lifting)
            QVERIFY2(worstDifference(whole, painted) <= 4,
                     qPrintable(QString::number(worstDifference(whole, painted))));

        // Not allowed elsewhere, the blur is made here.
        shadows::setBlurElsewhere(false);
        QImage here = blank;
        {
            QPainter p(&here);
            QVERIFY(shadows::paintOrBlurElsewhere(p, at, 24, freshShadow(), &context, {}));
        }
        QVERIFY(qAlpha(here.pixel(middle)) > 0);
    }

    // A panel's first shadow, blurred elsewhere, is painted when it arrives: the panel's layer is
    // painted again, and nothing is blurred twice.
    void panelShadowArrivesFromElsewhere() {
        shadows::setBlurElsewhere(true);
        const auto restore = qScopeGuard([] { shadows::setBlurElsewhere(false); });
        QWidget host;
        host.setAutoFillBackground(true);
        host.setPalette(QPalette(Qt::white));
        auto *caster = new QWidget(&host);
        caster->setGeometry(80, 60, 300, 200);
        auto *underlay = new ShadowUnderlay(caster);
        underlay->setShadows(freshShadow(), 24);
        const int blurs = shadows::renderedCount();
        // Paints of the layer once its blur has come back (and none other made).
        int paints = 0, paintsAfterArrival = 0;
        PaintWatch counter;
        counter.seen = [&] {
            if (paints++ > 0 && shadows::blursElsewhere() == 0 && shadows::renderedCount() == blurs + 1)
                ++paintsAfterArrival;
        };
        underlay->installEventFilter(&counter);
        host.resize(460, 340);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(paintsAfterArrival >= 1);
        const QImage shot = host.grab().toImage();
        // Below the panel the page is darkened by its shadow.
        QVERIFY(shot.pixelColor(230, 275).lightness() < 252);
        QCOMPARE(shadows::renderedCount(), blurs + 1);
    }

    // Left to a pool thread, a panel's body image is made once however often it is asked for, and
    // is then what paints the panel (no image missing, none made again): the same pixels as the
    // body painted directly.
    void bodiesMadeElsewhereArriveWhole_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("light page panel") << false << QSize(520, 380) << 1.0;
        QTest::newRow("dark strong card, dense screen") << true << QSize(300, 61) << 2.0;
        QTest::newRow("radius past half the height") << false << QSize(200, 30) << 1.5;
    }
    void bodiesMadeElsewhereArriveWhole() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        setDecorationBodiesElsewhere(true);
        const auto restore = qScopeGuard([] { setDecorationBodiesElsewhere(false); });
        // A radius no other test paints with: nothing of it is kept yet.
        const Decoration d = OrvaneVisuals::glass(dark, false, dark, 27.25);
        prefetchDecorationBody(size, dpr, d);
        prefetchDecorationBody(size, dpr, d);
        QCOMPARE(decorationBodiesElsewhere(), 1);
        QTRY_COMPARE(decorationBodiesElsewhere(), 0);

        const auto blank = [&] {
            QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            return image;
        };
        QImage cached = blank();
        {
            // As an entrance draws: a missing image would be started elsewhere again.
            PaintCache::HoldBack holdBack(true);
            QPainter p(&cached);
            paintDecorationBodyCached(p, QRect(QPoint(0, 0), size), d);
        }
        QCOMPARE(decorationBodiesElsewhere(), 0);
        QImage direct = blank();
        {
            QPainter p(&direct);
            paintDecorationBody(p, QRectF(QPointF(0, 0), QSizeF(size)), d);
        }
        QVERIFY(qAlpha(cached.pixel(cached.width() / 2, cached.height() / 2)) > 0);
        QVERIFY2(worstDifference(cached, direct) <= 1,
                 qPrintable(QString::number(worstDifference(cached, direct))));
        // Asked for again once kept: nothing is started.
        prefetchDecorationBody(size, dpr, d);
        QCOMPARE(decorationBodiesElsewhere(), 0);
    }

    // A panel coming in asks for its body's image in the unseen frame before its entrance plays,
    // so that its first seen frame finds it made.
    void enteringPanelAsksForItsBodyAhead() {
        setDecorationBodiesElsewhere(true);
        const auto restore = qScopeGuard([] {
            setDecorationBodiesElsewhere(false);
            motion::setEnabled(false);
        });
        motion::setEnabled(true);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(33, 37, 33, 37);
        auto *panel = new OrvaneGlass(new QLabel(QStringLiteral("Cuenta de la mesa 12")), {.radius = 26.5});
        layout->addWidget(panel);
        window.resize(431, 307);
        const int madeBefore = decorationBodiesMade();
        int madeAtFirstPaint = -1;
        qreal opacityAtFirstPaint = -1;
        PaintWatch watch;
        watch.seen = [&] {
            if (madeAtFirstPaint < 0) {
                madeAtFirstPaint = decorationBodiesMade();
                opacityAtFirstPaint = AppearAnimator::of(panel)->opacity();
            }
        };
        panel->surface()->installEventFilter(&watch);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(AppearAnimator::of(panel)->isDone());
        QTRY_COMPARE(decorationBodiesElsewhere(), 0);
        // The surface's first paint is its first seen frame; its image was asked for before it.
        QVERIFY(opacityAtFirstPaint > 0);
        QCOMPARE(madeAtFirstPaint, madeBefore + 1);
        // That one image served the whole entrance and the panel at rest.
        window.repaint();
        QCOMPARE(decorationBodiesMade(), madeBefore + 1);
    }

    // A panel's shadow is stretched from one small blurred box (one of its exact height for a
    // wide, short card; of its exact width for a tall, narrow one); the middle is filled with one
    // colour. Painted at full and half opacity, it matches the whole box blurred at once.
    void stretchedShadowMatchesWholeBlur_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("dpr");
        const std::pair<qreal, qreal> ways[] = {{1.0, 1.0}, {0.5, 1.0}, {1.0, 1.5}, {1.0, 2.0}};
        for (bool dark : {false, true})
            for (const auto &[opacity, dpr] : ways)
                for (const QSizeF box : {QSizeF(520, 380), QSizeF(520, 61), QSizeF(47, 400)})
                    QTest::addRow("%s opacity %g dpr %g %gx%g", dark ? "dark" : "light", opacity, dpr,
                                  box.width(), box.height())
                        << dark << opacity << box << dpr;
    }
    void stretchedShadowMatchesWholeBlur() {
        QFETCH(bool, dark);
        QFETCH(qreal, opacity);
        QFETCH(QSizeF, box);
        QFETCH(qreal, dpr);
        const auto list = OrvaneVisuals::softShadow(dark);
        const QMarginsF ext = shadows::extent(list);
        QImage whole = shadows::detail::render(box, 24, list, dpr, 1.0);
        QImage painted(whole.size(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(dpr);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            p.setOpacity(opacity);
            shadows::paint(p, QRectF(QPointF(ext.left(), ext.top()), box), 24, list);
        }
        if (opacity < 1) {
            QImage faded(whole.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(opacity);
            p.drawImage(0, 0, whole);
            p.end();
            whole = faded;
        }
        const int worst = worstDifference(whole, painted);
        // The middle is where the shadow is strongest under the panel.
        const QPoint middle(int((ext.left() + box.width() / 2) * dpr),
                            int((ext.top() + box.height() / 2) * dpr));
        QVERIFY(qAlpha(painted.pixel(middle)) > 0);
        QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));
        // Longer along its long side, the same box needs no new blur.
        const int blurs = shadows::renderedCount();
        QImage longer(whole.width() + 300, whole.height() + 300, QImage::Format_ARGB32_Premultiplied);
        longer.setDevicePixelRatio(dpr);
        QPainter p(&longer);
        const QSizeF grown = box.width() > box.height() ? box + QSizeF(120, 0) : box + QSizeF(0, 120);
        shadows::paint(p, QRectF(QPointF(ext.left(), ext.top()), grown), 24, list);
        QCOMPARE(shadows::renderedCount(), blurs);
    }

    // Panel shadows are blurred at half the resolution. The picture stays within four steps of 255
    // of the exact one anywhere (the three box blurs standing for the Gaussian depart from it by
    // more) and is not shifted (under a step on average), in either palette, on panels small
    // and large, on ordinary and dense screens.
    void halfResolutionShadowsMatchExact_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("dpr");
        for (bool dark : {false, true})
            for (const QSizeF box : {QSizeF(61, 33), QSizeF(340, 260), QSizeF(117.5, 48)})
                for (qreal dpr : {1.0, 1.5, 2.0})
                    QTest::addRow("%s %gx%g @%g", dark ? "dark" : "light", box.width(), box.height(), dpr)
                        << dark << box << dpr;
    }
    void halfResolutionShadowsMatchExact() {
        QFETCH(bool, dark);
        QFETCH(QSizeF, box);
        QFETCH(qreal, dpr);
        const auto list = OrvaneVisuals::softShadow(dark);
        const QImage exact = shadows::detail::render(box, 24, list, dpr, 1.0);
        const QImage fast = shadows::detail::render(box, 24, list, dpr, 0.5);
        QCOMPARE(fast.size(), exact.size());
        int worst = 0;
        qint64 sum = 0;
        for (int y = 0; y < exact.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(exact.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(fast.constScanLine(y));
            for (int x = 0; x < exact.width(); ++x) {
                const int d =
                    std::max({std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                              std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
                worst = std::max(worst, d);
                sum += d;
            }
        }
        const double mean = double(sum) / (qint64(exact.width()) * exact.height());
        QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));
        QVERIFY2(mean < 1.0, qPrintable(QString::number(mean)));
    }

    // `glassBox` is strong exactly on the strong card colour; `glassPanel` is a plain radius-24 panel.
    void glassBoxStrongFlag_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("useStrong");
        for (bool dark : {false, true}) {
            QTest::addRow("%s card", dark ? "dark" : "light") << dark << false;
            QTest::addRow("%s cardStrong", dark ? "dark" : "light") << dark << true;
        }
    }
    void glassBoxStrongFlag() {
        QFETCH(bool, dark);
        QFETCH(bool, useStrong);
        const QColor bg = useStrong ? OrvaneVisuals::cardStrong(dark) : OrvaneVisuals::card(dark);
        ThemeState::current().setDark(dark);
        std::unique_ptr<OrvaneGlass> box(glassBox(nullptr, bg, 16, QMargins(12, 12, 12, 12)));
        QCOMPARE(box->options().strong, useStrong);
        QCOMPARE(box->options().radius, 16.0);
        std::unique_ptr<OrvaneGlass> panel(glassPanel(nullptr));
        QCOMPARE(panel->options().strong, false);
        QCOMPARE(panel->options().radius, 24.0);
        QCOMPARE(panel->options().padding, QMargins(18, 18, 18, 18));
    }
};

QTEST_MAIN(TestGlass)
#include "test_glass.moc"
