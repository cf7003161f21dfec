// The shell and every page used with the keyboard alone: Tab reaches every control and both bars,
// the focused control always shows a ring (light and dark), Enter presses buttons, arrows move in
// grids of cards, and each page's grid is drawn with the focus on one of its items.

#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "support/accessible.h"
#include "support/shell.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include "theme/accessible_focus.h"
#include "theme/accessible_items.h"
#include "theme/animation.h"
#include "theme/dialogs.h"
#include "theme/tap_button.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The shown widgets under `root` named `name`, in the order they were made.
QList<QWidget *> visibleNamed(QWidget *root, const QString &name) {
    QList<QWidget *> out;
    // findChildren goes through all descendants, so cards deep inside a page are found. isVisible
    // is also false when a parent is hidden, which leaves out widgets of the same name on a page
    // that is not the current one. The result may be empty, so callers poll it until enough have
    // come.
    const auto all = root->findChildren<QWidget *>(name);
    for (QWidget *w : all)
        if (w->isVisible())
            out << w;
    return out;
}

// What a reader hears as focused, the outermost first: the focus widget's own interface is meant,
// never a box around it.
QObject *heardAsFocused(QWidget *window) {
    QObject *found = nullptr;
    // The walk can't be ended from the callback, so the test on `found` makes every match after
    // the first one count for nothing. An interface with no QObject behind it gives null from
    // object(), and the search then goes on to the next focused one. Null comes back when nothing
    // is heard as focused.
    support::walkAccessible(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        if (!found && iface->state().focused)
            found = iface->object();
    });
    return found;
}

// The shown, enabled controls under `root` that Tab may stop at.
QList<QWidget *> tabStops(QWidget *root) {
    QList<QWidget *> stops;
    const auto widgets = root->findChildren<QWidget *>();
    // isVisibleTo looks at visibility relative to `root`, so the answer doesn't hang on the window
    // itself being shown. A widget with a focus proxy hands its focus on and never becomes the
    // focus widget; counting it would report a control that Tab can't reach.
    for (QWidget *w : widgets)
        if (w->isVisibleTo(root) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    return stops;
}

QString describe(const QWidget *w) {
    // Gives text such as "QPushButton#name" for the failure messages. A widget without an object
    // name leaves nothing after the '#'.
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
}

// The window around `w` (a few pixels more, where a ring is drawn), as shown now.
QImage around(QWidget *w) {
    QWidget *window = w->window();
    // The widget's place is turned into window coordinates, grown by 5 pixels on each side and cut
    // to the window. A 100 by 30 control in the top left corner of a larger window gives 105 by
    // 35, not 110 by 40.
    const QRect r = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-5, -5, 5, 5) & window->rect();
    // Events still waiting, such as those that follow a focus change, are handled before the
    // picture is taken; otherwise it could show the state before the change.
    QCoreApplication::processEvents();
    return window->grab(r).toImage();
}

int differingPixels(const QImage &a, const QImage &b) {
    // Pictures of different size count as wholly different: 10 by 10 against 12 by 10 gives 120.
    // It also keeps the loops below from reading pixels outside the smaller one.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    // Each pixel adds one when its colour differs at all, however slightly, so the result is an
    // area and not a strength of contrast.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The demo account of a role; its user id is the role's number.
QString demoAccount(int role) {
    // The order of the names is the mapping: role 2 reads index 1, "caja". The role must be 1 to
    // 4.
    const QString users[] = {QStringLiteral("admin"), QStringLiteral("caja"), QStringLiteral("mesero"),
                             QStringLiteral("cocina")};
    return users[role - 1];
}

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data adds. init and cleanup go around every single row, so a row can't rely on a look
// or setting left by the one before.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test makes a window. The keys and rings checked below are those in
    // force with these aids installed.
    void initTestCase() { accessible::installKeyboardAids(); }
    void init() {
        dialogs::setTestMode(true);
        // Pictures taken moments apart are compared pixel by pixel, so an animation still running
        // between them would be counted as a visible focus ring.
        motion::setEnabled(false);
        MainController::setPrintMonitorFactory({});
    }
    // The theme state is shared by the whole process, and this runs even after a failed row, so a
    // dark row doesn't leave its look to the next test.
    void cleanup() { ThemeState::current().setDark(false); }

    void tabReachesEveryControlWithARing_data();
    void tabReachesEveryControlWithARing();
    void enterPressesButtons();
    void arrowsMoveAmongCards_data();
    void arrowsMoveAmongCards();
    void cardsComeInTheirPlace_data();
    void cardsComeInTheirPlace();
    void accountLinesComeAfterTheTables();
    void tabLeavesTables_data();
    void tabLeavesTables();
    void gridFocusRenders_data();
    void gridFocusRenders();
};

void TestKeyboard::tabReachesEveryControlWithARing_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // Four roles, two widths and two looks make 16 rows, named like "rol2-420-oscuro". The widths
    // lie on either side of the 1000 at which the test expects the other bar.
    for (int role : {1, 2, 3, 4})
        for (int width : {1280, 420})
            for (bool dark : {false, true})
                QTest::addRow("rol%d-%d-%s", role, width, dark ? "oscuro" : "claro") << role << width << dark;
}

void TestKeyboard::tabReachesEveryControlWithARing() {
    QFETCH(int, role);
    QFETCH(int, width);
    QFETCH(bool, dark);
    TestEnv env;
    // The shell takes its look from the stored preference.
    SettingsStore::instance().setBool(QStringLiteral("modo_oscuro"), dark);
    // One number serves as both arguments because the demo accounts' user ids equal their roles.
    // The preference has to be stored before this, since the shell is compared with it right after
    // being shown.
    HomeView home(role, role);
    home.resize(width, 760);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QApplication::setActiveWindow(&home);
    QCOMPARE(ThemeState::current().dark(), dark);
    const QStringList tabs = home.controller()->tabNames();
    const QString barPrefix = width >= 1000 ? QStringLiteral("^sideNav_") : QStringLiteral("^bottomPill_");
    // Findings are gathered over all pages and judged once at the end, so one run names every
    // control at fault and not just the first.
    QStringList problems;
    for (int i = 0; i < tabs.size(); ++i) {
        home.controller()->goToPage(i);
        QCoreApplication::processEvents();
        // Taken after the page change, so it holds the stops of the current page and of the bars
        // around it. These come in the order of findChildren, not of Tab; any of them will do as a
        // start because the Tab chain is a ring.
        const QList<QWidget *> expected = tabStops(&home);
        QVERIFY(!expected.isEmpty());
        QWidget *start = expected.first();
        // When the widget already has the focus, setFocus does nothing and no focus event with the
        // Tab reason is sent. Clearing first makes every page begin with a real arrival by Tab.
        start->clearFocus();
        // A loaded machine may take the activation away while a page builds; focus needs it.
        QApplication::setActiveWindow(&home);
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QSet<QWidget *> visited;
        QSet<QString> ringChecked;
        // The walk normally ends when Tab comes back to `start`; step 0 is exempt because it
        // stands there already. The limit of 400 ends a walk that gets stuck on one control or
        // circles without passing the start, and the controls it missed are then reported below.
        for (int step = 0; step < 400; ++step) {
            QCoreApplication::processEvents();
            QWidget *w = QApplication::focusWidget();
            if (!w || (step > 0 && w == start))
                break;
            visited << w;
            if (!accessible::showsFocusRing(w))
                problems << tabs.at(i) + QStringLiteral(": no ring on ") + describe(w);
            // The reader must hear the very widget that has the focus. A parent heard in its
            // place, or nothing at all, is noted together with the class that was heard.
            if (QObject *heard = heardAsFocused(&home); heard != w)
                problems << tabs.at(i) + QStringLiteral(": heard as focused instead of ") + describe(w) +
                                QStringLiteral(": ") +
                                QString::fromLatin1(heard ? heard->metaObject()->className() : "nothing");
            // What the ring looks like, once per kind of control: the window around it differs
            // from the same place without the focus.
            const QString kind = QString::fromLatin1(w->metaObject()->className());
            // The set is made anew for each page, so a class is pictured once per page. This keeps
            // the costly grabs few, while showsFocusRing above is asked for every control.
            if (!ringChecked.contains(kind)) {
                ringChecked << kind;
                const QImage focused = around(w);
                // The same place is pictured with and without the focus, with nothing else changed
                // in between, so the difference is what the focus draws.
                w->clearFocus();
                const QImage plain = around(w);
                // Under 40 changed pixels counts as no visible ring. A one-pixel outline around a
                // 30 by 20 control already changes 96, if all of it contrasts with what lies
                // beneath.
                if (differingPixels(focused, plain) < 40) {
                    problems << tabs.at(i) + QStringLiteral(": ring not visible on ") + describe(w);
                    support::render(w->window(), QStringLiteral("sin-anillo-") + w->objectName());
                    if (const QString dir = qEnvironmentVariable("ORVANE_RENDER_DIR"); !dir.isEmpty())
                        focused.save(dir + QStringLiteral("/sin-anillo-") + w->objectName() +
                                     QStringLiteral("-foco.png"));
                }
                // The picture without the ring took the focus away. It must be given back before
                // the Tab below, which has to move on from this control for the walk to continue.
                w->setFocus(Qt::TabFocusReason);
                QCoreApplication::processEvents();
            }
            QTest::keyClick(w, Qt::Key_Tab);
        }
        // `expected` was collected before the walk, so a control that Tab passes over shows up
        // here even though the walk itself ended normally.
        for (QWidget *w : expected)
            if (!visited.contains(w))
                problems << tabs.at(i) + QStringLiteral(": Tab never reaches ") + describe(w);
        const auto entries = home.findChildren<QAbstractButton *>(QRegularExpression(barPrefix));
        // One entry per page is demanded first. Without this, a prefix that matched nothing would
        // leave the loop below empty and the check would pass unseen.
        QCOMPARE(entries.size(), tabs.size());
        for (QAbstractButton *entry : entries)
            if (!visited.contains(entry))
                problems << tabs.at(i) + QStringLiteral(": the bar's ") + entry->objectName() +
                                QStringLiteral(" is out of reach");
    }
    // Controls of the same class and name on one page give the same text, as a grid of like-named
    // cards does; one mention is enough. The page's name in front keeps findings of different
    // pages apart.
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestKeyboard::enterPressesButtons() {
    TestEnv env;
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Actualizar"), &window);
    auto *card = new TapButton(QStringLiteral("Mesa 1"), &window);
    card->move(0, 60);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spies are connected before any key is sent, since a spy records only what is emitted
    // after it was made.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy tapped(card, &TapButton::clicked);
    button->setFocus(Qt::TabFocusReason);
    // Outside a dialog Qt's own push button normally answers to Space alone, so Return and Enter
    // here depend on the aids from initTestCase. Exactly 3 clicks for 3 keys also rules out a key
    // that presses twice.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(button, key);
    QCOMPARE(clicked.size(), 3);
    card->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(card, key);
    QCOMPARE(tapped.size(), 3);
    // Still 3: the keys sent to the card didn't press the button as well.
    QCOMPARE(clicked.size(), 3);
    // A modifier keeps Enter for whatever else it means.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicked.size(), 3);
}

void TestKeyboard::arrowsMoveAmongCards_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("width");
    QTest::newRow("caja mesas") << 2 << "Caja"
                                << "mesaGrid" << 1280;
    QTest::newRow("pedidos mesas telefono") << 3 << "Pedidos"
                                            << "gridMesas" << 420;
}

void TestKeyboard::arrowsMoveAmongCards() {
    QFETCH(int, role);
    QFETCH(QString, tab);
    QFETCH(QString, grid);
    QFETCH(int, width);
    TestEnv env;
    env.startServer();
    env.signIn(demoAccount(role));
    HomeView home(role, role);
    home.resize(width, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
    auto *cards = home.findChild<QWidget *>(grid);
    QVERIFY(cards);
    QList<TapButton *> cells;
    // The cards are built from the server's data, so the list is read again on each try until
    // there are six. Only direct children count, which leaves out any button nested inside a card.
    QTRY_VERIFY_WITH_TIMEOUT(
        (cells = cards->findChildren<TapButton *>(Qt::FindDirectChildrenOnly)).size() >= 6, 15000);
    QTRY_VERIFY(cells.first()->isVisible());
    // Children come in the order they were made, which need not be the order on screen. Sorting by
    // row and then by column makes index + 1 the next card in reading order and index + columns
    // the one below, which the steps that follow rely on.
    std::sort(cells.begin(), cells.end(),
              [](QWidget *a, QWidget *b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
    // The columns are counted from the cards that share the first one's y, so the test follows
    // whatever the width gives. With 3 columns the keys below go 0, Right to 1, Down to 4, Left to
    // 3 and Up to 0. A second row with at least two cards is needed.
    const int columns = int(
        std::count_if(cells.begin(), cells.end(), [&](QWidget *w) { return w->y() == cells.first()->y(); }));
    QVERIFY(columns >= 2);
    cells.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cells.first(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), cells.at(1));
    QTest::keyClick(cells.at(1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), cells.at(1 + columns));
    QTest::keyClick(cells.at(1 + columns), Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), cells.at(columns));
    QTest::keyClick(cells.at(columns), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), cells.first());
    // At a row's end Right goes on to the next row; at the top Up keeps the focus.
    cells.at(columns - 1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cells.at(columns - 1), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), cells.at(columns));
    QTest::keyClick(cells.first(), Qt::Key_Up);
    cells.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cells.first(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), cells.first());
    QVERIFY(accessible::showsFocusRing(cells.first()));
}

// Cards arrive with their data, after the rest of the page was made: Tab still meets them where
// they are shown, right after the scroll area holding them and before what follows them.
void TestKeyboard::cardsComeInTheirPlace_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("next");
    QTest::newRow("holders") << 3 << "Historial"
                             << "scrollIzquierda"
                             << "titularCard"
                             << "fieldComentario";
    QTest::newRow("cash desk tables") << 2 << "Caja"
                                      << "cajaMesasPanel"
                                      << "mesaCard"
                                      << "previewScroll";
}

void TestKeyboard::cardsComeInTheirPlace() {
    QFETCH(int, role);
    QFETCH(QString, tab);
    QFETCH(QString, area);
    QFETCH(QString, card);
    QFETCH(QString, next);
    TestEnv env;
    const auto home =
        support::signedInShell(env, role == 3 ? QStringLiteral("mesero") : QStringLiteral("caja"), role, tab);
    QVERIFY(home);
    QList<QWidget *> cards;
    // Two cards at least, so that Tab has to go from card to card and not just in and out of the
    // area.
    QTRY_VERIFY_WITH_TIMEOUT((cards = visibleNamed(home.get(), card)).size() >= 2, 15000);
    auto *scroll = home->findChild<QWidget *>(area);
    QVERIFY(scroll);
    scroll->setFocus(Qt::TabFocusReason);
    QStringList order;
    // One Tab more than there are cards: from the scroll area, 3 cards take 4 Tabs, the last
    // landing on `next`. Names are compared and not widgets, so this proves that the cards come
    // together in their place, not their order among themselves.
    for (int i = 0; i <= cards.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QStringList expected(cards.size(), card);
    expected << next;
    QCOMPARE(order, expected);
}

// The cash desk's account lines come when a table is chosen, after the tables: Tab goes from the
// last table card through each line's "Restar uno" and "Eliminar plato", then on to the bill.
void TestKeyboard::accountLinesComeAfterTheTables() {
    TestEnv env;
    const auto home = support::signedInShell(env, QStringLiteral("caja"), 2, QStringLiteral("Caja"));
    QVERIFY(home);
    QList<QWidget *> mesas;
    QTRY_VERIFY_WITH_TIMEOUT((mesas = visibleNamed(home.get(), QStringLiteral("mesaCard"))).size() >= 2,
                             15000);
    QAbstractButton *mesa1 = nullptr;
    for (QWidget *w : std::as_const(mesas))
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text() == QLatin1String("Mesa 1"))
            mesa1 = b;
    QVERIFY(mesa1);
    // Choosing the table is what brings the account lines, so they are made later than the table
    // cards and the bill.
    mesa1->click();
    QList<QWidget *> lines;
    QTRY_VERIFY_WITH_TIMEOUT((lines = visibleNamed(home.get(), QStringLiteral("pedidoCard"))).size() >= 1,
                             15000);
    // A line may be shown before its buttons are. Waiting until each has its "restarUno" keeps the
    // Tabs from running through a half-built list.
    QTRY_VERIFY(visibleNamed(home.get(), QStringLiteral("restarUno")).size() == lines.size());
    // Looked up again after the click, so that the pointers used from here on are those of the
    // cards shown now and not of any replaced meanwhile.
    mesas = visibleNamed(home.get(), QStringLiteral("mesaCard"));
    mesas.last()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), mesas.last());
    QStringList order;
    // Two Tabs for each line: 2 lines give restarUno, eliminarPlato, restarUno, eliminarPlato. The
    // pairs must alternate, so a chain that ran through all the first buttons and then all the
    // second would fail.
    for (qsizetype i = 0; i < 2 * lines.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QStringList expected;
    for (qsizetype i = 0; i < lines.size(); ++i)
        expected << QStringLiteral("restarUno") << QStringLiteral("eliminarPlato");
    QCOMPARE(order, expected);
}

// A data table holds Tab for its cells by default, and a keyboard user never leaves it: Tab goes on
// to the next control, the arrows move among the rows.
void TestKeyboard::tabLeavesTables_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("table");
    QTest::newRow("waiters") << "Meseros"
                             << "meserosTable";
    QTest::newRow("recipes") << "Inventario"
                             << "recetasTable";
}

void TestKeyboard::tabLeavesTables() {
    QFETCH(QString, tab);
    QFETCH(QString, table);
    TestEnv env;
    const auto home = support::signedInShell(env, QStringLiteral("admin"), 1, tab);
    QVERIFY(home);
    QAbstractItemView *view = nullptr;
    // The parts are tested in this order because the view may not exist yet; a null one ends the
    // test before it is used. Two rows are needed for Down to have somewhere to go.
    QTRY_VERIFY_WITH_TIMEOUT((view = home->findChild<QAbstractItemView *>(table)) && view->isVisible() &&
                                 view->model()->rowCount() >= 2,
                             15000);
    view->setFocus(Qt::TabFocusReason);
    // Down moves from the current index, so it is put on row 0 first; row 1 is then the only right
    // answer.
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_Tab);
    // It is enough that the focus has left the table. Which control gets it is not checked here.
    QVERIFY(QApplication::focusWidget() != view);
}

void TestKeyboard::gridFocusRenders_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    struct Row {
        int role;
        const char *tab, *grid;
        int width;
    };
    const Row rows[] = {{3, "Pedidos", "gridPlatos", 1280},   {3, "Historial", "gridPlatos", 1280},
                        {2, "Caja", "mesaGrid", 1280},        {2, "Ventas", "listaVentas", 1280},
                        {1, "Inicio", "graficoVentas", 1280}, {3, "Pedidos", "gridMesas", 420}};
    // Six places in two looks make 12 rows. The literals are turned into QString because QFETCH
    // needs the exact type the column was declared with.
    for (const Row &r : rows)
        for (bool dark : {false, true})
            QTest::addRow("%s-%s-%d-%s", r.tab, r.grid, r.width, dark ? "oscuro" : "claro")
                << r.role << QString::fromUtf8(r.tab) << QString::fromUtf8(r.grid) << r.width << dark;
}

void TestKeyboard::gridFocusRenders() {
    QFETCH(int, role);
    QFETCH(QString, tab);
    QFETCH(QString, grid);
    QFETCH(int, width);
    QFETCH(bool, dark);
    TestEnv env;
    env.startServer();
    env.signIn(demoAccount(role));
    // The shell takes its look from the stored preference.
    SettingsStore::instance().setBool(QStringLiteral("modo_oscuro"), dark);
    HomeView home(role, role);
    home.resize(width, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QApplication::setActiveWindow(&home);
    QCOMPARE(ThemeState::current().dark(), dark);
    home.controller()->goToPage(int(home.controller()->tabNames().indexOf(tab)));
    auto *w = home.findChild<QWidget *>(grid);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    // A card grid: the focus on its second card; a painted one: on its second item.
    QWidget *focus = w;
    // A widget that is an ItemSource paints its items itself and has no child cards, so it keeps
    // the focus as a whole and `focus` stays equal to `w`. Otherwise the second card made takes
    // the focus, once at least two have arrived.
    if (!dynamic_cast<accessible::ItemSource *>(w)) {
        QTRY_VERIFY_WITH_TIMEOUT(w->findChildren<TapButton *>(Qt::FindDirectChildrenOnly).size() >= 2, 15000);
        focus = w->findChildren<TapButton *>(Qt::FindDirectChildrenOnly).at(1);
    }
    QTest::qWait(300); // the page's data
    // Taken before the focus is set, and after the wait: data arriving between the two pictures
    // would be counted as a ring. The width is not part of the name, which stays unique because no
    // page and grid pair is listed at two widths.
    const QImage plain = support::render(
        &home, QStringLiteral("keyboard-%1-%2-%3-sinfoco")
                   .arg(tab, grid, dark ? QStringLiteral("oscuro") : QStringLiteral("claro")));
    focus->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    // A painted grid gets the focus as one widget, so an arrow key has to move among its items.
    // The sales list runs downwards and takes Down; the other painted ones take Right.
    if (focus == w)
        QTest::keyClick(w, tab == QLatin1String("Ventas") ? Qt::Key_Down : Qt::Key_Right);
    QVERIFY2(accessible::showsFocusRing(focus), qPrintable(describe(focus)));
    QCoreApplication::processEvents();
    const QImage focused = support::render(
        &home, QStringLiteral("keyboard-%1-%2-%3")
                   .arg(tab, grid, dark ? QStringLiteral("oscuro") : QStringLiteral("claro")));
    // The whole window is compared, not just the surroundings of the item, with the same measure
    // of 40 pixels as in the Tab walk.
    QVERIFY(differingPixels(plain, focused) > 40);
}

// Supplies main with a QApplication, which widgets need. The class with Q_OBJECT is declared in a
// .cpp, so its moc output has to be included after it for the test to link.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
