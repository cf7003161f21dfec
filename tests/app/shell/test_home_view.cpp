// The home shell's view: the three layouts by width, the bars and their entries, the page switcher
// (pages by tab, swiping), the profile chip, menu and dialog, and renders of every role at its
// breakpoints in both palettes. Offscreen widgets found by objectName, driven with QTest input.
// Set ORVANE_RENDER_DIR to keep the renders as PNG files.

#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_layout.h"
#include "app/shell/shell_widgets.h"
#include "app/shell/tabs.h"
#include "common/display_flags.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/paint_cache.h"
#include "theme/shadows.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

std::unique_ptr<HomeView> openShell(int roleId, int width, int height = 760) {
    auto shell = std::make_unique<HomeView>(7, roleId);
    shell->resize(width, height);
    shell->show();
    // Layouts of the new chrome settle on the next pass of the event loop.
    if (!QTest::qWaitForWindowExposed(shell.get()))
        qWarning("shell not exposed");
    QCoreApplication::processEvents();
    return shell;
}

using support::named;
using support::shown;

// Distance between two colours (max channel difference).
int distance(QColor a, QColor b) {
    // The largest single-channel gap, not a sum: (10, 200, 30) against (40, 190, 30) differs by
    // 30, 10 and 0, so the result is 30. Alpha is ignored.
    return qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())), qAbs(a.blue() - b.blue()));
}

// Whether some pixel of `area` (in `image`) is close to the accent.
bool hasAccent(const QImage &image, const QRect &area) {
    const QColor mint = OrvaneVisuals::mint();
    // QRect's bottom() and right() are the last row and column inside it, hence the inclusive
    // bounds. Points outside the image are skipped, so an area may hang over its edge.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && distance(image.pixelColor(x, y), mint) < 40)
                return true;
    return false;
}

// A page that paints the shadows of small panels of the given widths (each its own image: too
// small in both directions to be stretched from a shared one).
class ShadowedPage : public QWidget {
public:
    explicit ShadowedPage(QList<int> widths) : m_widths(std::move(widths)) {}
    // Raised at the end of paintEvent, so a value above zero means the shadows of the whole list
    // have already been asked for.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        int y = 30;
        for (int w : m_widths) {
            shadows::paint(p, QRectF(30, y, w, 100), 18, {{QColor(0, 0, 0, 70), QPointF(0, 10), 28, 0}});
            // Each panel is 100 tall and the next starts 180 further down, which leaves an 80 gap:
            // the first is at 30, the second at 210.
            y += 180;
        }
        ++paints;
    }

private:
    QList<int> m_widths;
};

} // namespace

class TestHomeView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutsByWidth_data();
    void layoutsByWidth();
    void resizingSwitchesLayoutAndTellsThePages();
    void firstPageComesAfterTheChrome_data();
    void firstPageComesAfterTheChrome();
    void pillsAndSideItemsGoToTheirPage_data();
    void pillsAndSideItemsGoToTheirPage();
    void bottomBarScrollsWhenNarrow();
    void everyChangeFadesAndSlidesIn();
    void swipingChangesPage();
    void pagesGetTheirParameters();
    void pageChangeKeepsWhatPagesShare();
    void profileChipCutsTheName_data();
    void profileChipCutsTheName();
    void profileMenuAndDialog();
    void darkModeChangeRedrawsTheShell();
    void renders_data();
    void renders();
};

// Puts process-wide state back to a known start: light palette, no recorded dialogs, the stock
// page factories. Animations are off, so most tests can check the new page on the line after a
// page change; the one about animation turns them on for itself.
void TestHomeView::init() {
    ThemeState::current().setDark(false);
    dialogs::setTestMode(true);
    dialogs::clearTestState();
    motion::setEnabled(false);
    tabs::resetFactories();
}

// Undoes what single tests change. It has to be here and not at the end of those tests, because a
// failing QCOMPARE or QVERIFY returns from the test at once and would skip it.
void TestHomeView::cleanup() {
    tabs::resetFactories();
    motion::setEnabled(false);
}

// The rows sit on both sides of each limit: 699 is still narrow and 700 medium, 999 is still
// medium and 1000 wide. 420 and 1280 are ordinary widths inside their class.
void TestHomeView::layoutsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("layout");
    QTest::newRow("420 narrow") << 420 << int(LayoutClass::Narrow);
    QTest::newRow("699 narrow") << 699 << int(LayoutClass::Narrow);
    QTest::newRow("700 medium") << 700 << int(LayoutClass::Medium);
    QTest::newRow("999 medium") << 999 << int(LayoutClass::Medium);
    QTest::newRow("1000 wide") << 1000 << int(LayoutClass::Wide);
    QTest::newRow("1280 wide") << 1280 << int(LayoutClass::Wide);
}

// Checks which chrome a width gets and its exact geometry. Medium and narrow share the same set of
// bars here; only the wide layout swaps the bottom bar and the grid square for the side bar and
// the search box, and gives the chip's name more room.
void TestHomeView::layoutsByWidth() {
    QFETCH(int, width);
    QFETCH(int, layout);
    TestEnv env;
    auto shell = openShell(1, width);
    QCOMPARE(int(shell->layoutMode()), layout);
    const bool wide = layout == int(LayoutClass::Wide);
    QCOMPARE(shown(shell.get(), QStringLiteral("sideBar")), wide);
    QCOMPARE(shown(shell.get(), QStringLiteral("searchBox")), wide);
    QCOMPARE(shown(shell.get(), QStringLiteral("bottomBar")), !wide);
    QCOMPARE(shown(shell.get(), QStringLiteral("gridSquare")), !wide);
    QVERIFY(shown(shell.get(), QStringLiteral("topBar")));
    QVERIFY(shown(shell.get(), QStringLiteral("profileChip")));
    QCOMPARE(shell->findChild<ProfileChip *>(QStringLiteral("profileChip"))->maxNameWidth(), wide ? 140 : 72);

    auto *top = named(shell.get(), QStringLiteral("topBar"));
    QCOMPARE(top->height(), 60);
    // Positions are mapped to the shell because a widget's own geometry is relative to its parent,
    // which need not be the window.
    const QRect topRect(top->mapTo(shell.get(), QPoint(0, 0)), top->size());
    QCOMPARE(topRect.top(), 12);
    // QRect::right() is left + width - 1, so a margin of 14 puts it at width - 15: 405 in a window
    // 420 wide.
    QCOMPARE(topRect.right(), width - 14 - 1);
    if (wide) {
        auto *side = named(shell.get(), QStringLiteral("sideBar"));
        QCOMPARE(side->width(), 248);
        QCOMPARE(named(shell.get(), QStringLiteral("searchBox"))->size(), QSize(280, 42));
        // Left margin, side bar, then the gap to the top bar: the bar starts at 276.
        QCOMPARE(topRect.left(), 14 + 248 + 14);
    } else {
        auto *bottom = named(shell.get(), QStringLiteral("bottomBar"));
        const QRect r(bottom->mapTo(shell.get(), QPoint(0, 0)), bottom->size());
        QCOMPARE(r.left(), 10);
        QCOMPARE(r.right(), width - 10 - 1);
        // The same last-pixel rule applies downwards: in a window 760 high the bar's last row is
        // 749, leaving 10 below it.
        QCOMPARE(r.bottom(), shell->height() - 10 - 1);
        QCOMPARE(topRect.left(), 14);
    }
}

void TestHomeView::firstPageComesAfterTheChrome_data() {
    QTest::addColumn<QString>("before"); // what happens before the chrome's first frame
    QTest::newRow("nothing") << "";
    QTest::newRow("another tab chosen") << "choose";
    QTest::newRow("window hidden") << "hide";
}

// The chrome is whole as soon as the shell is shown; its first page is built in a turn of its own
// after the chrome's first frame (or shortly after, where none is painted), unless another was
// asked for meanwhile.
void TestHomeView::firstPageComesAfterTheChrome() {
    QFETCH(QString, before);
    TestEnv env;
    auto shell = std::make_unique<HomeView>(7, 1);
    shell->resize(1280, 760);
    shell->show();
    QVERIFY(shown(shell.get(), QStringLiteral("topBar")));
    QVERIFY(shown(shell.get(), QStringLiteral("sideBar")));
    QVERIFY(!shell->currentPageWidget());
    const QStringList tabs = shell->controller()->tabNames();
    if (before == QLatin1String("choose"))
        shell->controller()->goToPage(2);
    if (before == QLatin1String("hide"))
        shell->hide();
    else
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    QTRY_VERIFY(shell->currentPageWidget());
    QPointer<QWidget> page = shell->currentPageWidget();
    const QString expected = before == QLatin1String("choose") ? tabs.at(2) : tabs.at(0);
    QCOMPARE(page->property("shellTab").toString(), expected);
    // Nothing replaces it later.
    QTest::qWait(250);
    QCOMPARE(shell->currentPageWidget(), page.data());
    QCOMPARE(shell->controller()->currentTab(), expected);
}

void TestHomeView::resizingSwitchesLayoutAndTellsThePages() {
    TestEnv env;
    auto shell = openShell(1, 1280);
    ShellLayout *layout = shell->controller()->layout();
    QCOMPARE(layout->value(), LayoutClass::Wide);
    QSignalSpy changes(layout, &ShellLayout::changed);
    // A QPointer turns null when its widget is destroyed, so the comparison further down fails if
    // a width change replaced or deleted the page.
    QPointer<QWidget> page = shell->currentPageWidget();
    shell->resize(999, 760);
    // No event loop pass comes between the resize and the checks: the layout has to switch within
    // the resize itself.
    QCOMPARE(shell->layoutMode(), LayoutClass::Medium);
    QVERIFY(shown(shell.get(), QStringLiteral("bottomBar")));
    QVERIFY(!shown(shell.get(), QStringLiteral("sideBar")));
    // Two crossings in a row, medium to narrow and narrow to wide. With the earlier step from 1280
    // to 999 that makes the three signals counted below.
    shell->resize(650, 760);
    shell->resize(1000, 760);
    QVERIFY(shown(shell.get(), QStringLiteral("sideBar")));
    QVERIFY(!shown(shell.get(), QStringLiteral("bottomBar")));
    // Pages follow the layout object; none is rebuilt for a width change.
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.at(0).at(0).value<LayoutClass>(), LayoutClass::Medium);
    QCOMPARE(changes.at(1).at(0).value<LayoutClass>(), LayoutClass::Narrow);
    QCOMPARE(changes.at(2).at(0).value<LayoutClass>(), LayoutClass::Wide);
    QCOMPARE(shell->currentPageWidget(), page.data());
    // 1000 to 1100 stays inside the wide class, so no signal may be added: changed tells of a new
    // class, not of a new width.
    shell->resize(1100, 760);
    QCOMPARE(changes.count(), 3);
    // Snapped straight from wide to phone width: the wide chrome does not hold the window wide.
    shell->resize(420, 760);
    QCOMPARE(shell->width(), 420);
    QCOMPARE(shell->layoutMode(), LayoutClass::Narrow);
}

void TestHomeView::pillsAndSideItemsGoToTheirPage_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("bottom pills at 900") << 900 << "bottomPill_";
    QTest::newRow("bottom pills at 420") << 420 << "bottomPill_";
    QTest::newRow("side items at 1280") << 1280 << "sideNav_";
}

// Clicks through the entries of one bar and checks that controller, title, page and selection
// agree after each click. The same body serves both bars; the prefix picks the object names and
// the widget class.
void TestHomeView::pillsAndSideItemsGoToTheirPage() {
    QFETCH(int, width);
    QFETCH(QString, prefix);
    TestEnv env;
    auto shell = openShell(3, width);
    const QStringList tabs = shell->controller()->tabNames();
    // Backwards, so that the walk starts away from the first page and ends on page 0. The check
    // after the loop counts on that end.
    for (int i = tabs.size() - 1; i >= 0; --i) {
        const QString tab = tabs.at(i);
        auto *entry = named(shell.get(), prefix + tab);
        QVERIFY2(entry, qPrintable(tab));
        if (auto *scroll = shell->findChild<QScrollArea *>(QStringLiteral("bottomScroll"));
            scroll && !entry->isVisible())
            scroll->ensureWidgetVisible(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        // The position in tabNames() is also the page number.
        QCOMPARE(shell->controller()->currentPage(), i);
        QCOMPARE(shell->findChild<ElidedLabel *>(QStringLiteral("pageTitleLabel"))->text(), tab);
        QCOMPARE(shell->currentPageWidget()->property("shellTab").toString(), tab);
        // A page not written yet shows the tab's name on its panel.
        if (shell->currentPageWidget()->property("placeholderTab").isValid()) {
            auto *title = shell->currentPageWidget()->findChild<QLabel *>(QStringLiteral("pageTitle"));
            QVERIFY(title);
            QCOMPARE(title->text(), tab);
        }
        // Exactly the entry of the page shown is selected.
        for (const QString &other : tabs) {
            auto *w = named(shell.get(), prefix + other);
            // named() gives a plain widget, so the class is chosen by the prefix. The static_cast
            // has no check at run time: a new prefix in the table needs its own branch here.
            const bool selected = prefix == QStringLiteral("sideNav_")
                                      ? static_cast<SideNavItem *>(w)->isSelected()
                                      : static_cast<BottomPill *>(w)->isSelected();
            QCOMPARE(selected, other == tab);
        }
    }
    // A press that leaves the entry before the release goes nowhere.
    auto *entry = named(shell.get(), prefix + tabs.last());
    // The last entry is pressed while page 0 is shown, so an accidental page change would be
    // visible in currentPage(). The release at (-30, -30) lies outside the entry, whose
    // coordinates start at (0, 0).
    QTest::mousePress(entry, Qt::LeftButton, {}, entry->rect().center());
    QTest::mouseRelease(entry, Qt::LeftButton, {}, QPoint(-30, -30));
    QCOMPARE(shell->controller()->currentPage(), 0);
}

// At 420 the pills do not fit: they keep their minimum width and the bar scrolls instead of
// squeezing them.
void TestHomeView::bottomBarScrollsWhenNarrow() {
    TestEnv env;
    auto shell = openShell(1, 420);
    auto *scroll = shell->findChild<QScrollArea *>(QStringLiteral("bottomScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->horizontalScrollBar();
    // A maximum above zero means the content is wider than the viewport. Without that the
    // scrolling checks below would have nothing to measure.
    QVERIFY(bar->maximum() > 0);
    for (QWidget *pill : shell->findChildren<BottomPill *>())
        QVERIFY(pill->width() >= BottomPill::kMinWidth);
    // Going to the last page brings its pill into view.
    QCOMPARE(bar->value(), 0);
    // The change goes through the controller, not through a click, so the bar has to follow the
    // page by itself.
    shell->controller()->goToTab(QStringLiteral("Configuración"));
    QVERIFY(bar->value() > 0);
    auto *pill = named(shell.get(), QStringLiteral("bottomPill_Configuración"));
    // The pill's place is taken relative to the viewport, so it already includes the scroll
    // offset; the whole pill must be inside, not just a part of it.
    const QRect inViewport(pill->mapTo(scroll->viewport(), QPoint(0, 0)), pill->size());
    QVERIFY(scroll->viewport()->rect().contains(inViewport));
    // The wheel scrolls sideways.
    const int before = bar->value();
    // A vertical delta of +120 is one notch of the wheel turned away from the user. It should
    // lower the value, and the bar has room for that because going to the last page moved it off
    // zero.
    QWheelEvent wheel(QPointF(20, 20), scroll->viewport()->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    QVERIFY(bar->value() < before);
}

// Follows a page change from its first moment to its rest. The state at the start is read straight
// after goToTab(), before the event loop can move the animation on.
void TestHomeView::everyChangeFadesAndSlidesIn() {
    TestEnv env;
    auto shell = openShell(1, 1280);
    // Turned on only once the shell is open, so that the switcher is at rest, with offset 0, when
    // the checks begin.
    motion::setEnabled(true);
    auto *switcher = shell->findChild<ShellPageSwitcher *>(QStringLiteral("pageSwitcher"));
    QVERIFY(switcher);
    QCOMPARE(switcher->pageOffset(), 0);
    // Both changes expect the same positive offset: the new page comes in from the right whichever
    // tab is the target.
    for (const QString &tab : {QStringLiteral("Historial"), QStringLiteral("Inicio")}) {
        shell->controller()->goToTab(tab);
        QWidget *page = shell->currentPageWidget();
        QVERIFY(switcher->isAnimating());
        // It starts 5 % of the width to the right and transparent: covered by the background
        // behind it, which fades out. The page itself is never rendered through an effect.
        QVERIFY2(qAbs(switcher->pageOffset() - qRound(0.05 * switcher->width())) <= 2,
                 qPrintable(QString::number(switcher->pageOffset())));
        auto *veil = switcher->findChild<PageVeil *>(QStringLiteral("pageVeil"));
        QVERIFY(veil && veil->isVisible());
        QVERIFY(veil->opacity() > 0.8);
        QCOMPARE(veil->geometry(), switcher->rect());
        // The last child is the topmost one in Qt's stacking order, unless a sibling is raised
        // later, so the veil covers the page.
        QCOMPARE(switcher->children().constLast(), veil);
        QVERIFY(!page->graphicsEffect());
        // Waits for the end state instead of a fixed time; 3000 ms is only the limit before the
        // test fails.
        QTRY_VERIFY_WITH_TIMEOUT(!switcher->isAnimating(), 3000);
        QCOMPARE(switcher->pageOffset(), 0);
        QCOMPARE(page->geometry(), switcher->rect());
        QVERIFY(!veil->isVisible());
    }
}

// Counts the shadow images made across three pages. The widths tell them apart: 110 is common to
// the first two pages, 100 belongs to the first and third, 90 to the second alone. A shared image
// must survive the change, while one the new page does not use must be let go.
void TestHomeView::pageChangeKeepsWhatPagesShare() {
    // Two pages with a header of the same size and a panel of their own each.
    ShellPageSwitcher switcher;
    switcher.resize(1000, 600);
    switcher.show();
    QVERIFY(QTest::qWaitForWindowExposed(&switcher));
    auto *first = new ShadowedPage({110, 100});
    switcher.setPage(first, false);
    QTRY_VERIFY(first->paints > 0);
    // Lets work queued by the first paint finish, so that the two figures taken next are a settled
    // baseline.
    QCoreApplication::processEvents();
    const int made = shadows::renderedCount();
    const qsizetype held = PaintCache::heldKiB();

    // 110 is reused and 90 is new, which gives one more image. As 90 is narrower than the 100 it
    // replaces, the memory held may not grow; it would if the first page's panel were still kept.
    auto *second = new ShadowedPage({110, 90});
    switcher.setPage(second, false);
    QTRY_VERIFY(second->paints > 0);
    QCoreApplication::processEvents();
    // Only the second page's own panel was made; the first one's went once the second had painted.
    QCOMPARE(shadows::renderedCount(), made + 1);
    QVERIFY2(PaintCache::heldKiB() <= held, qPrintable(QString::number(PaintCache::heldKiB() - held)));

    // Width 100 was drawn by the first page but dropped when the second took over, so it has to be
    // made again: made + 2. Had it been kept, the count would stay at made + 1.
    auto *again = new ShadowedPage({100});
    switcher.setPage(again, false);
    QTRY_VERIFY(again->paints > 0);
    QCOMPARE(shadows::renderedCount(), made + 2);
}

void TestHomeView::swipingChangesPage() {
    TestEnv env;
    auto shell = openShell(3, 900);
    auto *switcher = named(shell.get(), QStringLiteral("pageSwitcher"));
    const int y = switcher->height() - 40; // below the page's panel: the page does not take the press
    // Presses at fromX, moves in eight equal steps and releases at toX. From 700 to 200 a step is
    // 62.5, so the moves arrive at 637.5, 575 and so on down to 200.
    const auto drag = [&](int fromX, int toX) {
        QTest::mousePress(switcher, Qt::LeftButton, {}, QPoint(fromX, y));
        for (int i = 1; i <= 8; ++i) {
            // A move names no changed button; the left one is passed as held, which is what tells
            // a drag from a plain hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(fromX + (toX - fromX) * i / 8.0, y),
                             switcher->mapToGlobal(QPointF(fromX + (toX - fromX) * i / 8.0, y)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(switcher, &move);
        }
        // The release comes 400 ms after the last move, so even the 500 pixel drags are slow ones.
        QTest::mouseRelease(switcher, Qt::LeftButton, {}, QPoint(toX, y), 400);
    };
    drag(700, 200); // to the left: the next page
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Pedidos"));
    drag(700, 200);
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Historial"));
    drag(200, 700); // to the right: back
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Pedidos"));
    drag(400, 430); // too short
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Pedidos"));
    // The first of these two goes from Pedidos back to the start. The second has nowhere to go,
    // and must stay at 0 instead of wrapping round to the last page.
    drag(200, 700);
    drag(200, 700); // nothing before the first page
    QCOMPARE(shell->controller()->currentPage(), 0);
}

void TestHomeView::pagesGetTheirParameters() {
    TestEnv env;
    struct Built {
        PageController *controller;
        PageContext context;
        QPointer<QWidget> parent;
        QSize parentSize;
    };
    QList<Built> calls;
    int controllers = 0;
    const PageFactory record{
        [&controllers](const PageContext &c) {
            ++controllers;
            return new PageController(c);
        },
        [&calls](PageController *controller, const PageContext &c, QWidget *parent) -> QWidget * {
            calls << Built{controller, c, parent, parent ? parent->size() : QSize()};
            auto *page = new QLabel(QStringLiteral("registrada"), parent);
            page->setObjectName(QStringLiteral("registered"));
            return page;
        }};
    tabs::overrideFactory(QStringLiteral("Caja"), record);
    tabs::overrideFactory(QStringLiteral("Pedidos"), record);
    auto shell = std::make_unique<HomeView>(42, 1);
    shell->resize(900, 700);
    shell->show();
    shell->controller()->goToTab(QStringLiteral("Caja"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.last().controller, shell->controller()->existingController(QStringLiteral("Caja")));
    QCOMPARE(calls.last().context.usuarioId, 42);
    QCOMPARE(calls.last().context.rolId, 1);
    QCOMPARE(calls.last().context.layout->value(), LayoutClass::Medium);
    QCOMPARE(shell->currentPageWidget()->objectName(), QStringLiteral("registered"));
    QCOMPARE(shell->currentPageWidget()->property("shellTab").toString(), QStringLiteral("Caja"));
    // Made where it lives: inside the page area, which already has the page's size.
    QVERIFY(calls.last().parent);
    QCOMPARE(shell->currentPageWidget()->parentWidget(), calls.last().parent.data());
    QCOMPARE(calls.last().parentSize, shell->currentPageWidget()->size());
    QVERIFY(calls.last().parentSize.width() > 400);
    QPointer<QWidget> caja = shell->currentPageWidget();
    shell->controller()->goToTab(QStringLiteral("Pedidos"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(controllers, 2);
    // The page left is released; its controller stays and the next visit builds a view over it.
    QTRY_VERIFY(!caja);
    shell->controller()->goToTab(QStringLiteral("Caja"));
    QCOMPARE(controllers, 2);
    QCOMPARE(calls.last().controller, calls.first().controller);
    // A tab without a page: its name on an empty panel.
    tabs::overrideFactory(QStringLiteral("Soporte"), {});
    shell->controller()->goToTab(QStringLiteral("Soporte"));
    auto *panel = shell->currentPageWidget()->findChild<OrvaneGlass *>(QStringLiteral("pagePanel"));
    QVERIFY(panel);
    QCOMPARE(shell->currentPageWidget()->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
             QStringLiteral("Soporte"));
    QCOMPARE(tabs::iconFor(QStringLiteral("Reservas")), QStringLiteral("help_outline"));
}

// The limit depends on the width as well as the name: 140 pixels when wide, 72 otherwise. The long
// name is too much for the first, while a single word like Alejandra already overflows the second.
void TestHomeView::profileChipCutsTheName_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("wide, short") << 1280 << "Ana" << false;
    QTest::newRow("wide, long") << 1280 << "María Fernanda Rodríguez de la Torre" << true;
    QTest::newRow("narrow, medium length") << 420 << "Alejandra" << true;
    QTest::newRow("medium, short") << 900 << "Ana" << false;
}

void TestHomeView::profileChipCutsTheName() {
    QFETCH(int, width);
    QFETCH(QString, name);
    QFETCH(bool, cut);
    TestEnv env;
    // Stored before the shell is opened, so that the chip has the name from the start.
    SettingsStore::instance().setString(QStringLiteral("nombre_visible"), name);
    auto shell = openShell(1, width);
    auto *chip = shell->findChild<ProfileChip *>(QStringLiteral("profileChip"));
    QCOMPARE(chip->name(), name);
    const QString shownName = chip->shownName();
    // name() keeps the full text and shownName() what fits, so a difference between them means it
    // was cut. U+2026 is the one-character ellipsis.
    QCOMPARE(shownName != name, cut);
    if (cut)
        QVERIFY(shownName.endsWith(QChar(0x2026)));
    const int limit = width >= 1000 ? 140 : 72;
    // Measured in the chip's own font, bold at 13.5, and with the ellipsis included: the cut text
    // as a whole has to fit the limit.
    QVERIFY(QFontMetrics(shell_ui::font(chip, 13.5, QFont::Bold)).horizontalAdvance(shownName) <= limit);
}

void TestHomeView::profileMenuAndDialog() {
    TestEnv env;
    SettingsStore::instance().setString(QStringLiteral("nombre_visible"), QStringLiteral("Marta"));
    auto shell = openShell(3, 1280);
    auto *chip = named(shell.get(), QStringLiteral("profileChip"));
    QTest::mouseClick(chip, Qt::LeftButton);
    QMenu *menu = shell->profileMenu();
    QTRY_VERIFY(menu->isVisible());
    // It drops down 45 below the chip's top.
    QCOMPARE(menu->pos().y(), chip->mapToGlobal(QPoint(0, 0)).y() + 45);
    // The action is triggered directly, with no click on the menu. In test mode the dialog is
    // recorded as a request, which is read back here.
    menu->findChild<QAction *>(QStringLiteral("menuPerfil"))->trigger();
    const dialogs::Request &profile = dialogs::requests().last();
    QCOMPARE(profile.kind, dialogs::Request::Notice);
    QCOMPARE(profile.title, QStringLiteral("Perfil"));
    QCOMPARE(profile.text, QStringLiteral("Usuario: Marta\nRol: Mesero\nEstado: Activo"));
    QCOMPARE(profile.buttons, QList<QString>{QStringLiteral("Cerrar")});

    // Takes the action by its id, without opening the menu again, and leads to a page instead of a
    // dialog.
    shell->openProfileMenuAction(QStringLiteral("config"));
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Configuración"));
}

void TestHomeView::darkModeChangeRedrawsTheShell() {
    TestEnv env;
    auto shell = openShell(1, 1280);
    QCOMPARE(OrvaneVisuals::appliedDark(), false);
    shell->controller()->goToTab(QStringLiteral("Ventas"));
    QPointer<QWidget> side = named(shell.get(), QStringLiteral("sideBar"));
    QPointer<QWidget> page = shell->currentPageWidget();
    // Samples one pixel of the side bar: the middle column, 120 above its bottom. The shell is
    // grabbed anew on each call, so the same function serves before and after the palette change.
    const auto lightness = [&] {
        const QImage image = shell->grab().toImage();
        const QRect r(side->mapTo(shell.get(), QPoint(0, 0)), side->size());
        return image.pixelColor(r.center().x(), r.bottom() - 120).lightness();
    };
    const int light = lightness();
    // The logo's mark arrives decoded at the size it is shown: the symbol, not an empty corner
    // of the artwork.
    auto *logo = shell->findChild<QLabel *>(QStringLiteral("sideLogo"));
    QVERIFY(logo);
    // The pixmap may be set after the window is shown, so the test waits for it before measuring.
    QTRY_VERIFY(!logo->pixmap().isNull());
    QCOMPARE(logo->pixmap().deviceIndependentSize(), QSizeF(26, 26));
    const QImage mark = logo->pixmap().toImage();
    int drawn = 0;
    // Counts the pixels that are more than half opaque. In a 26 by 26 image that is 676 pixels,
    // and more than 84 of them must be drawn. The limit follows the image's real size, which is
    // larger on a scaled screen.
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            drawn += qAlpha(mark.pixel(x, y)) > 128;
    QVERIFY2(drawn > mark.width() * mark.height() / 8, qPrintable(QString::number(drawn)));
    ThemeState::current().setDark(true);
    QCOMPARE(OrvaneVisuals::appliedDark(), true);
    // The same chrome and page repaint in the other palette: nothing is rebuilt, nothing lost.
    QVERIFY(side && page);
    QCOMPARE(shell->currentPageWidget(), page.data());
    // Lightness runs from 0 to 255 and has to fall by more than 100: from 240, say, to below 140.
    // A repaint of only part of the chrome that missed the side bar would fail here.
    QVERIFY2(lightness() < light - 100, qPrintable(QStringLiteral("%1 -> %2").arg(light).arg(lightness())));
    QCOMPARE(shell->controller()->currentTab(), QStringLiteral("Ventas"));
    QVERIFY(static_cast<SideNavItem *>(named(shell.get(), QStringLiteral("sideNav_Ventas")))->isSelected());
}

// Four roles, three widths (one per layout) and two palettes give 24 rows, with names such as
// rol1-1280-claro.
void TestHomeView::renders_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int role : {1, 2, 3, 4})
        for (int width : {1280, 900, 420})
            for (bool dark : {false, true})
                QTest::addRow("rol%d-%d-%s", role, width, dark ? "oscuro" : "claro") << role << width << dark;
}

void TestHomeView::renders() {
    QFETCH(int, role);
    QFETCH(int, width);
    QFETCH(bool, dark);
    TestEnv env;
    SettingsStore::instance().setBool(QStringLiteral("modo_oscuro"), dark);
    SettingsStore::instance().setString(QStringLiteral("nombre_visible"), QStringLiteral("Marta Mesera"));
    auto shell = openShell(role, width, width == 420 ? 860 : 760);
    // Show the second tab, to see a selected entry that is not the first.
    shell->controller()->goToPage(1);
    QTest::qWait(20);
    const QImage image =
        support::render(shell.get(), QStringLiteral("home-rol%1-%2-%3")
                                         .arg(role)
                                         .arg(width)
                                         .arg(dark ? QStringLiteral("oscuro") : QStringLiteral("claro")));
    QCOMPARE(image.size() / image.devicePixelRatio(), shell->size());

    const QString tab = shell->controller()->tabNames().at(1);
    const bool wide = width >= 1000;
    QWidget *entry =
        named(shell.get(), (wide ? QStringLiteral("sideNav_") : QStringLiteral("bottomPill_")) + tab);
    QVERIFY(entry && entry->isVisible());
    const QRect r(entry->mapTo(shell.get(), QPoint(0, 0)), entry->size());
    // The selected entry's icon (and, on the side bar, its underline) is drawn in the accent.
    QVERIFY2(hasAccent(image, wide ? QRect(r.left() + 14, r.top(), 20, r.height()) : r), "selected icon");
    if (wide) {
        QVERIFY2(hasAccent(image, QRect(r.left() + 46, r.center().y(), 26, r.height() / 2)), "underline");
        // An entry that is not selected has no accent.
        QWidget *other = named(shell.get(), QStringLiteral("sideNav_Inicio"));
        const QRect o(other->mapTo(shell.get(), QPoint(0, 0)), other->size());
        QVERIFY(!hasAccent(image, o.adjusted(2, 2, -2, -2)));
    }
}

// Supplies main() with a QApplication, which widgets need. The class has Q_OBJECT in a .cpp file,
// so moc's output is included below it, once the class is complete.
QTEST_MAIN(TestHomeView)
#include "test_home_view.moc"
