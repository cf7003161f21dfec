// The "Historial" page offscreen over its controller and the development server: the layout by
// width, the panels' header bars, the swipe between the phone tabs, the empty holder box, the dish
// cards' geometry and the empty search, a waiter adding to an open account by tapping, the accent
// total, the send button's progress, the discard of a restored unconfirmed order, and renders in
// both palettes.

#include "app/pages/historial/historial_controller.h"
#include "app/pages/historial/historial_page.h"
#include "app/pages/historial/historial_widgets.h"
#include "app/shared/pedidos_widgets.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/spinner.h"

#include <QCoroTask>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Finds descendants at any depth by object name and keeps those that are really on screen.
// isVisible() is false while an ancestor is hidden, so widgets on a tab page that is not current
// are left out, and the page has to be shown first. The list may be empty, so check its size
// before calling first() on it.
template <typename T> QList<T *> shown(QWidget *root, const QString &name) {
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            out << w;
    return out;
}

// Returns the first visible card under that object name whose nombre() matches exactly, or
// nullptr. The null result lets the same call serve as the condition of a QTRY_ wait while cards
// are still loading.
HistorialCard *card(QWidget *root, const QString &name, const QString &nombre) {
    for (HistorialCard *c : shown<HistorialCard>(root, name))
        if (c->nombre() == nombre)
            return c;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists. Tests
// that need the page open their own fixture, so no page, controller or order data passes between
// them. The theme and the dialogs' test mode are process-wide, so the tests that change them put
// them back at the end.
class TestHistorialPage : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. Many checks follow a click or a resize with no wait
    // between, so they need the final state at once, not a transition.
    void init() { motion::setEnabled(false); }
    void breakpoint_data();
    void breakpoint();
    void sinTitulares();
    void barrasDeCabecera_data();
    void barrasDeCabecera();
    void celdasDePlatos_data();
    void celdasDePlatos();
    void platosDeLaPagina_data();
    void platosDeLaPagina();
    void meseroAgregaALaCuenta();
    void swipeCambiaPestana();
    void totalEnAcento();
    void enviandoMuestraProgreso();
    void descartarSoloElPropio_data();
    void descartarSoloElPropio();
    void renders();

private:
    // Member order matters: members are destroyed in reverse, so the page goes before the
    // controller whose raw pointer it holds, and both go before the base that supplies the context
    // and the server.
    struct Fixture : support::PageFixture {
        Fixture() : PageFixture(QStringLiteral("mesero")) {}
        std::unique_ptr<HistorialController> controller;
        std::unique_ptr<HistorialPage> page;
    };
    // `pendiente`: settings text of an unsent order kept by an earlier version before the page
    // opens; every server answers orders "busy" then, so it stays in the outbox for the test.
    std::unique_ptr<Fixture> open(int width, bool sinPedidos = false, const QString &pendiente = {}) {
        auto f = std::make_unique<Fixture>();
        // Emptied before the controller exists, so its first load already finds no orders and
        // hence no holders.
        if (sinPedidos)
            f->env.server()->data().pedidos.clear();
        // Both the stored text and the fault are set before the controller is built. Set later,
        // the kept order could be missed, or sent successfully before the test looks at it.
        if (!pendiente.isEmpty()) {
            SettingsStore::instance().setString(QStringLiteral("pedido_titular_pendiente"), pendiente);
            support::faultEverywhere(f->server, QStringLiteral("/realizar_pedido"),
                                     support::answering(503, {}));
        }
        f->controller = std::make_unique<HistorialController>(f->context);
        f->page = std::make_unique<HistorialPage>(f->controller.get());
        // The height stays at 900 for every test; only the width selects the layout.
        f->page->resize(width, 900);
        f->page->show();
        // Activation starts the loading, and the wait ends when all 16 dishes are in and the
        // holders have finished loading, even if there are none. The result is dropped on purpose:
        // after a timeout the fixture is still returned and the calling test's own checks fail.
        f->controller->activated();
        (void)QTest::qWaitFor(
            [&] { return f->controller->platos().size() == 16 && !f->controller->cargandoTitulares(); },
            10000);
        return f;
    }
};

void TestHistorialPage::breakpoint_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");
    // 759 is the last phone width and 760 the first desktop width, so an off-by-one in the
    // comparison fails one of the two rows.
    QTest::newRow("759") << 759 << false;
    QTest::newRow("760") << 760 << true;
}

void TestHistorialPage::breakpoint() {
    QFETCH(int, width);
    QFETCH(bool, desktop);
    auto f = open(width);
    QCOMPARE(f->page->isDesktop(), desktop);
    // Only visible bars count: one on the phone, none on the desktop.
    QCOMPARE(shown<QTabBar>(f->page.get(), QStringLiteral("historialTabs")).size(), desktop ? 0 : 1);
    if (!desktop) {
        QTabBar *tabs = shown<QTabBar>(f->page.get(), QStringLiteral("historialTabs")).first();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Cuenta"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Pedidos"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Agregar"));
    }
    // Crossing the breakpoint rebuilds the other layout.
    f->page->resize(desktop ? 759 : 760, 900);
    // Read straight after resize() with no event loop in between, so the layout has to switch
    // inside the resize itself.
    QCOMPARE(f->page->isDesktop(), !desktop);
}

void TestHistorialPage::sinTitulares() {
    auto f = open(1280, true);
    QCOMPARE(shown<QLabel>(f->page.get(), QStringLiteral("sinTitulares")).size(), 1);
    QCOMPARE(shown<QLabel>(f->page.get(), QStringLiteral("sinTitulares")).first()->text(),
             QStringLiteral("No hay titulares activos."));
    auto *buscar = f->page->findChild<QPushButton *>(QStringLiteral("botonBuscarMesas"));
    QVERIFY(buscar);
    // Searching for tables needs a chosen holder, and here there is none to choose.
    // meseroAgregaALaCuenta covers the other side, where tapping a holder enables this button.
    QVERIFY(!buscar->isEnabled());
}

void TestHistorialPage::barrasDeCabecera_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QStringList>("subtitulos");
    // The lists are compared by position, so their order has to follow the reading order in which
    // barrasDeCabecera collects the bars: three pages on the phone, two panels on the desktop.
    QTest::newRow("phone") << 759 << QStringList{"Cuenta", "Pedidos de la mesa", "Agregar o quitar"}
                           << QStringList{"Selecciona titular y mesa.", "Selecciona una mesa",
                                          "Ajusta pedidos de la cuenta."};
    QTest::newRow("desktop") << 760 << QStringList{"Historial de pedidos", "Cuenta actual"}
                             << QStringList{"Busca titulares, selecciona mesa y agrega platos.",
                                            "Selecciona una mesa"};
}

void TestHistorialPage::barrasDeCabecera() {
    QFETCH(int, width);
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, subtitulos);
    auto f = open(width);
    // In reading order: the phone's pages in tab order, the desktop's panels left to right.
    QList<OrvaneSolidBar *> bars;
    // The stack exists only in the phone layout, so finding it tells the layouts apart.
    // findChildren ignores visibility, which lets the bars of all three pages be read without
    // switching tabs.
    if (auto *pages = f->page->findChild<QStackedWidget *>(QStringLiteral("historialPages"))) {
        for (int i = 0; i < pages->count(); ++i)
            bars << pages->widget(i)->findChildren<OrvaneSolidBar *>(QStringLiteral("barraPanel"));
    } else {
        bars = f->page->findChildren<OrvaneSolidBar *>(QStringLiteral("barraPanel"));
        // findChildren follows the object tree, not the screen. The bars may have different
        // parents, so their x positions are mapped to the page before being compared.
        std::sort(bars.begin(), bars.end(), [&](QWidget *a, QWidget *b) {
            return a->mapTo(f->page.get(), QPoint()).x() < b->mapTo(f->page.get(), QPoint()).x();
        });
    }
    QStringList foundTitles, foundSubtitles;
    for (OrvaneSolidBar *bar : bars) {
        auto *title = bar->findChild<QLabel *>(QStringLiteral("tituloPanel"));
        auto *subtitle = bar->findChild<QLabel *>(QStringLiteral("subtituloPanel"));
        // Checked before use, so a bar lacking either label fails the test instead of crashing it.
        QVERIFY(title && subtitle);
        QCOMPARE(subtitle->property("role").toString(), QStringLiteral("secondary"));
        foundTitles << title->text();
        foundSubtitles << subtitle->text();
    }
    QCOMPARE(foundTitles, titulos);
    QCOMPARE(foundSubtitles, subtitulos);
}

// The expected count is the fewest columns that keep cells within 190 with gaps of 10, which is
// (width + 10) / 200 rounded up. So 390 gives 400 / 200 = 2, 391 gives 401 / 200 and so 3, and
// 1000 gives 1010 / 200 and so 6.
void TestHistorialPage::celdasDePlatos_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("150") << 150 << 1;
    QTest::newRow("190") << 190 << 1;
    QTest::newRow("191") << 191 << 2;
    QTest::newRow("390") << 390 << 2;
    QTest::newRow("391") << 391 << 3;
    QTest::newRow("700") << 700 << 4;
    QTest::newRow("1000") << 1000 << 6;
}

void TestHistorialPage::celdasDePlatos() {
    QFETCH(int, width);
    QFETCH(int, columns);
    PlatoGrid grid;
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the whole width is the cells'
    // The first value is the greatest cell width and the second is width divided by height, as the
    // checks below confirm.
    grid.setCellLimit(190, 1.25);
    // Far more dishes than 400 pixels of height can show, so the painted count below proves that
    // cells out of view are skipped.
    grid.setPlatos(QList<api::Plato>(2000, api::Plato{1, QStringLiteral("Arepa"), 8000, {}, true}));
    grid.resize(width, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.columns(), columns);
    const QSizeF cell = grid.cellSize();
    QVERIFY2(cell.width() <= 190, qPrintable(QString::number(cell.width())));
    QCOMPARE(cell.width() / cell.height(), 1.25);
    // Cells and gaps together fill the width exactly, so cells may have fractional sizes. At 391
    // with 3 columns each is (391 - 20) / 3, about 123.67 wide, and rounding to whole pixels would
    // break the sum.
    QCOMPARE(cell.width() * columns + 10 * (columns - 1), qreal(width));
    if (columns > 1)
        QCOMPARE(grid.cellRect(1).left() - grid.cellRect(0).right(), 10.0);
    // repaint() paints before returning, so the count read next belongs to this size.
    grid.viewport()->repaint();
    // Rows that fit, rounded up, plus one for a row cut by an edge. At width 150 a cell is 120
    // high, so 400 / 130 rounds up to 4 and the limit is 5 rows of one cell, out of 2000 dishes.
    const int rowsInView = int(std::ceil(400 / (cell.height() + 10))) + 1;
    QVERIFY2(grid.lastPaintedCells() > 0 && grid.lastPaintedCells() <= rowsInView * columns,
             qPrintable(QString::number(grid.lastPaintedCells())));
}

void TestHistorialPage::platosDeLaPagina_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("phone") << 759;
    QTest::newRow("desktop") << 1280;
}

void TestHistorialPage::platosDeLaPagina() {
    QFETCH(int, width);
    auto f = open(width);
    // On the phone the dish grid is on the third tab, and hidden widgets would not be found by
    // shown(). The desktop has no tab bar and shows the grid from the start.
    if (auto *tabs = f->page->findChild<QTabBar *>(QStringLiteral("historialTabs")))
        tabs->setCurrentIndex(2);
    QTest::qWait(20); // one layout pass
    QList<PlatoGrid *> grids = shown<PlatoGrid>(f->page.get(), QStringLiteral("gridPlatos"));
    QCOMPARE(grids.size(), 1);
    PlatoGrid *grid = grids.first();
    QCOMPARE(grid->platos().size(), 16);
    // Cards at most 190 wide at 1.25, in as many columns as that takes.
    const QSizeF cell = grid->cellSize();
    const int cols = grid->columns();
    QVERIFY2(cell.width() <= 190, qPrintable(QString::number(cell.width())));
    // Proves that no fewer columns would do: with one column less there are cols - 2 gaps, and the
    // cells would exceed 190. A 400 wide viewport takes 3 columns, because 2 would give (400 - 10)
    // / 2 = 195. The test for one column comes first to avoid dividing by zero.
    QVERIFY(cols == 1 || (grid->viewport()->width() - 10 * (cols - 2)) / qreal(cols - 1) > 190);
    QCOMPARE(cell.width() / cell.height(), 1.25);
    QCOMPARE(grid->spacing(), 10);

    auto *busqueda = shown<QLineEdit>(f->page.get(), QStringLiteral("fieldBuscarPlato")).first();
    // No dish name contains this text. The checks follow without a wait, so filtering has to
    // happen on each keystroke, and the message takes the grid's place instead of sitting above an
    // empty one.
    QTest::keyClicks(busqueda, QStringLiteral("zzz"));
    const QList<QLabel *> vacio = shown<QLabel>(f->page.get(), QStringLiteral("sinPlatos"));
    QCOMPARE(vacio.size(), 1);
    QCOMPARE(vacio.first()->text(), QStringLiteral("No hay platos con ese nombre."));
    QVERIFY(!grid->isVisible());
    busqueda->clear();
    QVERIFY(grid->isVisible());
    QCOMPARE(shown<QLabel>(f->page.get(), QStringLiteral("sinPlatos")).size(), 0);
}

void TestHistorialPage::meseroAgregaALaCuenta() {
    auto f = open(1280);
    DevServer &server = *f->env.server();
    QPointer<HistorialCard> titular =
        card(f->page.get(), QStringLiteral("titularCard"), QStringLiteral("Carlos Ruiz"));
    QVERIFY(titular);
    // This test goes through real clicks on the widgets, not controller calls, so it also covers
    // the connections between page and controller.
    QTest::mouseClick(titular, Qt::LeftButton);
    auto *buscar = f->page->findChild<QPushButton *>(QStringLiteral("botonBuscarMesas"));
    QVERIFY(buscar->isEnabled());
    QTest::mouseClick(buscar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(card(f->page.get(), QStringLiteral("mesaCard"), QStringLiteral("Terraza 1")),
                             10000);
    // The card is looked up again instead of being kept from the wait, so no pointer is held
    // across the event loop.
    QTest::mouseClick(card(f->page.get(), QStringLiteral("mesaCard"), QStringLiteral("Terraza 1")),
                      Qt::LeftButton);
    // The account starts with two lines. That number is the baseline for the three lines expected
    // after sending.
    QTRY_COMPARE_WITH_TIMEOUT(shown<QWidget>(f->page.get(), QStringLiteral("lineaPedido")).size(), 2, 10000);
    QCOMPARE(f->page->findChild<ElidedLabel *>(QStringLiteral("resumenTotal"))->text(),
             QStringLiteral("$84000"));

    auto *grid = f->page->findChild<PlatoGrid *>(QStringLiteral("gridPlatos"));
    // Position of the dish in platos(), which is also its cell index in the grid.
    const int tinto =
        int(std::find_if(grid->platos().cbegin(), grid->platos().cend(),
                         [](const api::Plato &p) { return p.nombre == QLatin1String("Tinto"); }) -
            grid->platos().cbegin());
    // cellRect() is relative to the viewport, so adding the current scroll value gives the offset
    // within the content. With a top of 300 at scroll 0 the bar moves to 300 and the cell to the
    // top edge; near the end the bar stops at its maximum. Without this the click could land
    // outside the viewport.
    grid->verticalScrollBar()->setValue(int(grid->cellRect(tinto).top()) +
                                        grid->verticalScrollBar()->value());
    // cellRect() is asked again because the scroll has moved the cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(tinto).center().toPoint());
    QCOMPARE(f->controller->cantidadEnCarrito(QStringLiteral("Tinto")), 1);
    // This total covers the cart alone: one Tinto at 3000, not added to the 84000 already on the
    // account.
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelNuevoTotal"))->text(),
             QStringLiteral("Nuevo total: $3000"));

    QTest::mouseClick(f->page->findChild<QPushButton *>(QStringLiteral("botonEnviar")), Qt::LeftButton);
    // Two earlier lines plus the new one, once the account has been refreshed after the send.
    QTRY_COMPARE_WITH_TIMEOUT(shown<QWidget>(f->page.get(), QStringLiteral("lineaPedido")).size(), 3, 10000);
    // Exactly one request, so a single tap does not send the order twice; the next check confirms
    // the server recorded one unit.
    QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/realizar_pedido")).size(), 1);
    QCOMPARE(server.data().unidades(QStringLiteral("Terraza 1"), QStringLiteral("Tinto")), 1);
    // The refresh after sending has to keep the holder and the table selected, so the waiter can
    // go on adding to the same account. Only the cart is emptied.
    QCOMPARE(f->controller->titularSeleccionado(), std::optional<QString>(QStringLiteral("Carlos Ruiz")));
    QCOMPARE(f->controller->mesaSeleccionada(), std::optional<QString>(QStringLiteral("Terraza 1")));
    QVERIFY(card(f->page.get(), QStringLiteral("mesaCard"), QStringLiteral("Terraza 1"))->isSelected());
    QCOMPARE(shown<QLabel>(f->page.get(), QStringLiteral("carritoVacio")).size(), 1);
}

void TestHistorialPage::swipeCambiaPestana() {
    auto f = open(400);
    QTabBar *tabs = shown<QTabBar>(f->page.get(), QStringLiteral("historialTabs")).first();
    auto *pages = f->page->findChild<QStackedWidget *>(QStringLiteral("historialPages"));
    QVERIFY(pages);
    // Leftwards on a child control of the page (its own buttons take the mouse).
    QWidget *inner = pages->currentWidget()->childAt(200, 300);
    QVERIFY(inner);
    // Mouse events take coordinates local to the widget they are sent to, so the start point is
    // converted from the stack's system to the child's.
    const QPoint at = inner->mapFrom(pages, QPoint(300, 300));
    QTest::mousePress(inner, Qt::LeftButton, {}, at);
    // Subtracting (180, -10) ends the drag 180 to the left and 10 lower, so a slightly slanted
    // swipe still counts.
    QTest::mouseRelease(inner, Qt::LeftButton, {}, at - QPoint(180, -10));
    // The tab bar and the stack are checked separately because a swipe has to move both together.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(pages->currentIndex(), 1);
    // The same gesture on the stack itself, which goes from tab 1 to tab 2.
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(120, 310));
    QCOMPARE(tabs->currentIndex(), 2);
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(120, 300)); // past the last tab
    QCOMPARE(tabs->currentIndex(), 2);
    // From the last tab, only a rightward drag can show that a gesture is rejected, since a
    // leftward one would leave index 2 anyway. This one covers 50 pixels, and the next covers 100
    // across but 300 down; either would go back to tab 1 if it were accepted.
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(150, 300)); // too short
    QCOMPARE(tabs->currentIndex(), 2);
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(200, 400)); // mostly vertical: a scroll
    QCOMPARE(tabs->currentIndex(), 2);
    // A rightward drag of 200 is long and level enough, so it goes back one tab.
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(50, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(250, 300));
    QCOMPARE(tabs->currentIndex(), 1);
}

void TestHistorialPage::totalEnAcento() {
    // One width for each layout, because each builds its own total label.
    for (int width : {400, 1280}) {
        auto f = open(width);
        auto *total = f->page->findChild<ElidedLabel *>(QStringLiteral("resumenTotal"));
        QVERIFY2(total, qPrintable(QString::number(width)));
        // The tone is the label's setting and the colour is what it resolves to, so a wrong
        // mapping between them fails as well.
        QCOMPARE(total->tone(), TextTone::Accent);
        QCOMPARE(total->color(), OrvaneVisuals::mint());
    }
}

void TestHistorialPage::enviandoMuestraProgreso() {
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    auto f = open(1280);
    // Holding the answer for 600 ms keeps the request in flight while the sending state is
    // examined.
    f->env.server()->setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), support::delayed(600));
    f->controller->seleccionarTitular(QStringLiteral("Familia Rojas"));
    // waitFor runs the event loop until the coroutine ends. The order is holder, then tables, then
    // one table, as each step works on the result of the one before.
    QCoro::waitFor(f->controller->buscarMesas());
    QCoro::waitFor(f->controller->seleccionarMesa(QStringLiteral("Mesa 1")));
    f->controller->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    auto *send = f->page->findChild<QPushButton *>(QStringLiteral("botonEnviar"));
    auto *spinner = f->page->findChild<Spinner *>(QStringLiteral("spinnerEnviar"));
    QVERIFY(spinner);
    QVERIFY(!spinner->isVisible());
    QVERIFY(!send->icon().isNull());
    QTest::mouseClick(send, Qt::LeftButton);
    // Read straight after the click, so the button has to be disabled before the request is
    // answered. That also keeps a second tap from sending again.
    QVERIFY(!send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("Enviando..."));
    QVERIFY(spinner->isVisible());
    // geometry() is relative to the parent, so this compares like with like when the spinner is a
    // child of the button, and shows that it is not clipped.
    QVERIFY(send->rect().contains(spinner->geometry()));
    support::render(send, QStringLiteral("historial-enviando"));
    // The button being enabled again marks the end of the request; the label and the spinner must
    // be back to their idle state by then.
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);
    QCOMPARE(send->text(), QStringLiteral("Enviar pedido adicional"));
    QVERIFY(!spinner->isVisible());
    OrvaneVisuals::followThemeState(ThemeVariant::Standard);
}

void TestHistorialPage::descartarSoloElPropio_data() {
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // Owner 3 is the signed-in waiter and 5 is someone else. Own orders are tried in both layouts,
    // and the two palettes are spread over the rows.
    QTest::newRow("own, wide, light") << 3 << 1280 << false;
    QTest::newRow("own, narrow, dark") << 3 << 400 << true;
    QTest::newRow("another waiter's, wide, dark") << 5 << 1280 << true;
}

void TestHistorialPage::descartarSoloElPropio() {
    QFETCH(int, owner);
    QFETCH(int, width);
    QFETCH(bool, dark);
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    ThemeState::current().setDark(dark);
    // In test mode confirmations take queued answers instead of waiting for a person. Clearing
    // comes next so that requests from an earlier row do not upset the count checked below.
    dialogs::setTestMode(true);
    dialogs::clearTestState();
    // Both %1 marks are replaced by the single arg() call, so the owner's number also starts the
    // request id: owner 3 gives "3-1700000000000000-9".
    const QString kept =
        QStringLiteral(R"({"usuario_id":%1,"request_id":"%1-1700000000000000-9","titular":"Carlos Ruiz",)"
                       R"("mesa_id":"Terraza 1","mesa":"Terraza 1","comentario":"sin hielo",)"
                       R"("items":[{"nombre":"Tinto","precio":3000,"cantidad":2}]})")
            .arg(owner);
    auto f = open(width, false, kept);
    const bool own = owner == 3;
    // Nothing comes back into the cart: the order waits in its owner's outbox.
    QVERIFY(f->controller->carrito().isEmpty());
    QVERIFY(!f->controller->titularSeleccionado());
    // The panel of unsent orders sits on the phone's third tab, and isVisible() would be false for
    // it while another tab is current.
    if (auto *tabs = f->page->findChild<QTabBar *>(QStringLiteral("historialTabs")))
        tabs->setCurrentIndex(2);
    QTest::qWait(50); // one layout pass, as on screen
    support::render(f->page.get(), QStringLiteral("historial-pendiente-%1-%2-%3")
                                       .arg(own ? "propio" : "ajeno")
                                       .arg(width)
                                       .arg(dark ? "dark" : "light"));
    // Found by name whether visible or not, because the panel exists in both cases and only its
    // visibility depends on the owner.
    auto *panel = f->page->findChild<QWidget *>(QStringLiteral("porEnviarPanel"));
    QVERIFY(panel);
    QCOMPARE(panel->isVisible(), own);
    if (own) {
        QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelPorEnviar"))->text(),
                 QStringLiteral("Pedidos por enviar: 1"));
        const QString resumen = f->page->findChild<QLabel *>(QStringLiteral("porEnviarResumen"))->text();
        // The count is of units, not lines: one Tinto line with quantity 2 reads "2 platos". Only
        // the start is compared, as the text goes on after the last separator.
        QVERIFY2(resumen.startsWith(QStringLiteral("Terraza 1 · Carlos Ruiz · 2 platos: Tinto x2 · ")),
                 qPrintable(resumen));
        // The error label appears once the 503 answer has come back, so waiting for it means a
        // send attempt has already failed before the discard is tried.
        QTRY_VERIFY_WITH_TIMEOUT(f->page->findChild<QLabel *>(QStringLiteral("porEnviarError")), 10000);
        auto *descartar = f->page->findChild<QPushButton *>(QStringLiteral("botonDescartarPorEnviar"));
        QVERIFY(descartar && descartar->isVisible());
        QCOMPARE(descartar->accessibleName(), QStringLiteral("Descartar pedido de Terraza 1"));
        // The answer is queued before the click because the click opens the confirmation. Refusing
        // it has to leave the order in the outbox.
        dialogs::pushConfirmAnswer(false);
        QTest::mouseClick(descartar, Qt::LeftButton);
        QTRY_COMPARE(dialogs::requests().size(), 1);
        QCOMPARE(dialogs::requests().first().title, QStringLiteral("Descartar pedido"));
        QCOMPARE(f->controller->porEnviar()->cantidad(), 1);
        dialogs::pushConfirmAnswer(true);
        // The button is looked up afresh, so the second click does not depend on the earlier
        // widget still existing.
        descartar = f->page->findChild<QPushButton *>(QStringLiteral("botonDescartarPorEnviar"));
        QTest::mouseClick(descartar, Qt::LeftButton);
        // The discard finishes after the click returns, hence the wait; the panel then hides
        // because no orders are left.
        QTRY_COMPARE_WITH_TIMEOUT(f->controller->porEnviar()->cantidad(), 0, 5000);
        QVERIFY(!panel->isVisible());
    }
    // Nothing may remain under waiter 3's key in either case: an own order was discarded, and
    // another waiter's must never be filed there.
    QVERIFY(!SettingsStore::instance().contains(api::PedidosPorEnviar::clave(3)));
    // The older single-order setting is used up when it belongs to this waiter, and left untouched
    // when it belongs to another, so its owner can still recover it.
    QCOMPARE(SettingsStore::instance().contains(QStringLiteral("pedido_titular_pendiente")), !own);
    dialogs::setTestMode(false);
    ThemeState::current().setDark(false);
    OrvaneVisuals::followThemeState(ThemeVariant::Standard);
}

void TestHistorialPage::renders() {
    // The environment variable chooses where the images go; without it they go to a folder in the
    // system's temporary directory.
    const QString dir =
        qEnvironmentVariable("HISTORIAL_RENDER_DIR", QDir::tempPath() + QStringLiteral("/historial-renders"));
    QDir().mkpath(dir);
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    // Two palettes by four widths give 8 images, and the two phone widths add 2 more tabs in each
    // palette, for 16 in all. The widths include both sides of the breakpoint.
    for (bool dark : {false, true}) {
        ThemeState::current().setDark(dark);
        for (int width : {400, 759, 760, 1280}) {
            auto f = open(width);
            f->controller->seleccionarTitular(QStringLiteral("Familia Rojas"));
            QCoro::waitFor(f->controller->buscarMesas());
            QCoro::waitFor(f->controller->seleccionarMesa(QStringLiteral("Mesa 1")));
            f->controller->agregarAlCarrito(QStringLiteral("Arepa de choclo"), 8000);
            QTest::qWait(50); // one layout pass, as on screen
            // Only a null image fails the test; the saved files are there to be looked at, not
            // compared.
            const QImage image = f->page->grab().toImage();
            QVERIFY(!image.isNull());
            image.save(
                QStringLiteral("%1/historial-%2-%3.png").arg(dir).arg(width).arg(dark ? "dark" : "light"));
            if (auto *tabs = f->page->findChild<QTabBar *>(QStringLiteral("historialTabs"))) {
                // Tab 0 is already in the image saved above.
                for (int tab : {1, 2}) {
                    tabs->setCurrentIndex(tab);
                    QTest::qWait(20);
                    f->page->grab().save(QStringLiteral("%1/historial-%2-%3-tab%4.png")
                                             .arg(dir)
                                             .arg(width)
                                             .arg(dark ? "dark" : "light")
                                             .arg(tab));
                }
            }
        }
    }
    ThemeState::current().setDark(false);
    OrvaneVisuals::followThemeState(ThemeVariant::Standard);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestHistorialPage)
#include "test_historial_page.moc"
