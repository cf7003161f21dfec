// The "Pedidos" page offscreen over its controller and the development server: the layout by
// width, the tabs of the phone layout, the dish grid's columns and taps, the summary, the send
// button's progress state, the drop-down's animated highlight, and renders in both palettes.

#include "app/pages/pedidos/pedidos_controller.h"
#include "app/pages/pedidos/pedidos_page.h"
#include "app/shared/pedidos_widgets.h"
#include "common/theme_state.h"
#include "net/pedido_en_curso.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/spinner.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

// The children named `name` that are on screen (rows being replaced linger hidden until deleted).
template <typename T> QList<T *> shown(QWidget *root, const QString &name) {
    // isVisible() is also false when an ancestor is hidden, so rows on a phone tab that is not the
    // current one are left out too. A test has to bring the tab to the front before it counts its
    // rows.
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            out << w;
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another plus "_data" supplies its
// rows. Pages are not shared: a test that needs one builds it with open() and drops it at the end,
// while the theme state outlives the test and has to be put back.
class TestPedidosPage : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. With motion off, the checks can read a
    // final state right after the action that causes it.
    void init() { motion::setEnabled(false); }
    void breakpoint_data();
    void breakpoint();
    void gridColumns();
    void tocarPlatoYResumen();
    void enviandoMuestraProgreso();
    void swipeCambiaPestana();
    void mesaSinSolaparse_data();
    void mesaSinSolaparse();
    void resumenDesdeArriba();
    void opcionMesaResaltada();
    void pedidosPorEnviar_data();
    void pedidosPorEnviar();
    void renders();

private:
    // Member order matters: members are destroyed in reverse, so the page goes before the
    // controller it points to, and both go before the base class, whose context the controller was
    // built with.
    struct Fixture : support::PageFixture {
        Fixture() : PageFixture(QStringLiteral("mesero")) {}
        std::unique_ptr<PedidosController> controller;
        std::unique_ptr<PedidosPage> page;
    };
    // Builds page and controller at the given width, then runs the event loop until the server's
    // 16 dishes and 15 tables have arrived. The wait's result is dropped, so a load that takes
    // over 10 s shows up as a failed check in the calling test.
    std::unique_ptr<Fixture> open(int width) {
        auto f = std::make_unique<Fixture>();
        f->controller = std::make_unique<PedidosController>(f->context);
        f->page = std::make_unique<PedidosPage>(f->controller.get());
        f->page->resize(width, 720);
        f->page->show();
        f->controller->activated();
        (void)QTest::qWaitFor(
            [&] { return f->controller->platos().size() == 16 && f->controller->mesas().size() == 15; },
            10000);
        return f;
    }
};

void TestPedidosPage::breakpoint_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");
    // The two rows sit on either side of the breakpoint: 699 is the last phone width, 700 the
    // first desktop one.
    QTest::newRow("699") << 699 << false;
    QTest::newRow("700") << 700 << true;
}

void TestPedidosPage::breakpoint() {
    QFETCH(int, width);
    QFETCH(bool, desktop);
    auto f = open(width);
    QCOMPARE(f->page->isDesktop(), desktop);
    // Only one layout exists at a time: the other one's widgets are absent, not merely hidden, so
    // a null findChild() tells them apart.
    QCOMPARE(f->page->findChild<QWidget *>(QStringLiteral("pedidosDesktop")) != nullptr, desktop);
    auto *tabs = f->page->findChild<QTabBar *>(QStringLiteral("pedidosTabs"));
    QCOMPARE(tabs != nullptr, !desktop);
    if (!desktop) {
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Mesa"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Platos"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Resumen"));
        QCOMPARE(f->page->findChildren<PedidosMesaCard *>().size(), 15);
        QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelEstadoMesa"))->text(),
                 QStringLiteral("Define mesa y titular antes de enviar."));
        // Cards come in table order, so index 3 is the fourth table, "Mesa 4".
        QTest::mouseClick(f->page->findChildren<PedidosMesaCard *>().at(3), Qt::LeftButton);
        QCOMPARE(f->controller->mesaSeleccionadaNombre(), QStringLiteral("Mesa 4"));
        QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelEstadoMesa"))->text(),
                 QStringLiteral("Mesa Mesa 4 lista."));
        QVERIFY(f->page->findChildren<PedidosMesaCard *>().at(3)->isSelected());
    } else {
        auto *combo = f->page->findChild<QComboBox *>(QStringLiteral("comboMesa"));
        QCOMPARE(combo->count(), 15);
        // The open drop-down shows at most 360 px of rows; the rest of the 15 tables are reached
        // by scrolling.
        QCOMPARE(combo->maxVisibleItems() * MesaOptionDelegate::kRowHeight <= 360, true);
    }
    // Crossing the breakpoint rebuilds the other layout, keeping the state.
    f->controller->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Goes to the opposite side of the breakpoint, 699 to 700 or 700 to 699. The $3000 was added
    // before the resize, so the new layout can only show it by reading the controller. findChild()
    // ignores visibility, so the total is found even on a phone tab that is not in front.
    f->page->resize(desktop ? 699 : 700, 720);
    QCOMPARE(f->page->isDesktop(), !desktop);
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelTotal"))->text(),
             QStringLiteral("Total: $3000"));
}

void TestPedidosPage::gridColumns() {
    PlatoGrid grid;
    // Far more dishes than fit on screen, so that painting the whole list would stand out in the
    // painted-cell count below.
    grid.setPlatos(QList<api::Plato>(2000, api::Plato{1, QStringLiteral("Arepa"), 8000, {}, true}));
    grid.resize(699, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.columns(), 2);
    // Width over height, times ten and rounded: 14 accepts a ratio from about 1.35 to 1.45. The
    // three-column grid below uses flatter cells, 1.6.
    QCOMPARE(qRound(grid.cellSize().width() / grid.cellSize().height() * 10), 14);
    grid.resize(700, 400);
    QCOMPARE(grid.columns(), 3);
    QCOMPARE(qRound(grid.cellSize().width() / grid.cellSize().height() * 10), 16);
    // The rectangles are floating point, so right() is x + width, without the one-pixel offset of
    // QRect, and the difference is exactly the 10 px gap.
    QCOMPARE(grid.cellRect(1).left() - grid.cellRect(0).right(), 10.0);
    // repaint() paints before it returns, so the count belongs to the 700 px layout. A cell is at
    // most 700 / 3 = 233 px wide and, at 1.6, about 146 px high, so 400 px shows about three rows;
    // the limit of 3 * 4 = 12 leaves room for one more.
    grid.viewport()->repaint();
    // Only the cells in view are painted.
    QVERIFY2(grid.lastPaintedCells() > 0 && grid.lastPaintedCells() <= 3 * 4,
             qPrintable(QString::number(grid.lastPaintedCells())));
}

void TestPedidosPage::tocarPlatoYResumen() {
    auto f = open(1100);
    auto *grid = f->page->findChild<PlatoGrid *>(QStringLiteral("gridPlatos"));
    QVERIFY(grid);
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelCarritoVacio"))->isVisible(), true);
    const QPoint cell = grid->cellRect(8).center().toPoint(); // Arepa de choclo, 8000
    // A scroll area gets its mouse input through the viewport, and cellRect() is in the viewport's
    // coordinates, so the click goes there and not to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(f->controller->cantidadEnCarrito(QStringLiteral("Arepa de choclo")), 2);
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelCarritoVacio"))->isVisible(), false);
    const QList<QLabel *> subtitles = shown<QLabel>(f->page.get(), QStringLiteral("filaSubtitulo"));
    // Two taps on one dish make one row with quantity 2. The row shows the unit price, 8000.0, and
    // the total is 2 x 8000 = 16000.
    QCOMPARE(subtitles.size(), 1);
    QCOMPARE(subtitles.first()->text(), QStringLiteral("x2  $8000.0"));
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelTotal"))->text(),
             QStringLiteral("Total: $16000"));
    QTest::mouseClick(shown<QAbstractButton>(f->page.get(), QStringLiteral("botonMenos")).first(),
                      Qt::LeftButton);
    QCOMPARE(f->controller->cantidadEnCarrito(QStringLiteral("Arepa de choclo")), 1);
    // The search field filters the grid.
    QTest::keyClicks(f->page->findChild<QLineEdit *>(QStringLiteral("fieldBuscar")), QStringLiteral("JUGO"));
    // The capitals in "JUGO" still match "Jugo de lulo": the search ignores case.
    QCOMPARE(grid->platos().size(), 1);
    QCOMPARE(grid->platos().first().nombre, QStringLiteral("Jugo de lulo"));
    // Keyboard: Enter on the current cell adds it.
    grid->setFocus();
    // The filter left a single dish, so Enter can only add that one.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(f->controller->cantidadEnCarrito(QStringLiteral("Jugo de lulo")), 1);
}

void TestPedidosPage::enviandoMuestraProgreso() {
    auto f = open(1100);
    // Holding the answer back for 600 ms keeps the order in flight long enough to check the locked
    // page.
    f->env.server()->setFault(DevServer::Business, QStringLiteral("/realizar_pedido"), support::delayed(600));
    QTest::keyClicks(f->page->findChild<QLineEdit *>(QStringLiteral("fieldTitular")), QStringLiteral("Ana"));
    f->controller->seleccionarMesa(QStringLiteral("Mesa 2"), QStringLiteral("Mesa 2"));
    // The table was chosen through the controller, not the drop-down, which has to follow it.
    QCOMPARE(f->page->findChild<QComboBox *>(QStringLiteral("comboMesa"))->currentText(),
             QStringLiteral("Mesa 2"));
    f->controller->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    auto *send = f->page->findChild<QPushButton *>(QStringLiteral("botonEnviar"));
    QCOMPARE(send->text(), QStringLiteral("Enviar Pedido"));
    QCOMPARE(send->height(), 50);
    QTest::mouseClick(send, Qt::LeftButton);
    // Read straight after the click, with no wait: the page must lock before control returns to
    // the event loop, or a second click could get in.
    QVERIFY(!send->isEnabled());
    QVERIFY(send->text().isEmpty());
    QVERIFY(f->page->findChild<Spinner *>(QStringLiteral("spinnerEnviar"))->isVisible());
    // The order on screen is the one in flight: nothing of it can be edited until the answer.
    const QStringList locked{"fieldTitular", "comboMesa", "fieldComentario"};
    for (const QString &name : locked)
        QVERIFY2(!f->page->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(!f->page->findChild<PlatoGrid *>()->isEnabled());
    QVERIFY(!f->page->findChild<QWidget *>(QStringLiteral("botonMas"))->isEnabled());
    // Runs the event loop until the delayed answer unlocks the page. From then on the cart is
    // empty, but the holder's name stays for the next order.
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);
    for (const QString &name : locked)
        QVERIFY2(f->page->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(f->page->findChild<PlatoGrid *>()->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("Enviar Pedido"));
    QVERIFY(f->controller->carrito().isEmpty());
    QCOMPARE(f->page->findChild<QLineEdit *>(QStringLiteral("fieldTitular"))->text(), QStringLiteral("Ana"));
}

void TestPedidosPage::pedidosPorEnviar_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide, light") << 1100 << false;
    QTest::newRow("narrow, dark") << 400 << true;
}

void TestPedidosPage::pedidosPorEnviar() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    ThemeState::current().setDark(dark);
    TestEnv::shortRetries();
    auto f = open(width);
    // The desktop layout has no tab bar. On the phone the panel is on "Resumen", index 2, and
    // behind another tab it would count as hidden whatever its state.
    if (QTabBar *tabs = f->page->tabBar())
        tabs->setCurrentIndex(2);
    auto *panel = f->page->findChild<QWidget *>(QStringLiteral("porEnviarPanel"));
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());
    // No server answers the first order; a server refuses the second for good while it waits.
    f->env.server()->setDown(DevServer::Business, true);
    // Both services have to be down: with one still up, the order could be taken there and never
    // reach the outbox.
    f->env.server()->setDown(DevServer::Local, true);
    f->controller->setTitular(QStringLiteral("Ana"));
    f->controller->seleccionarMesa(QStringLiteral("Mesa 2"), QStringLiteral("Mesa 2"));
    f->controller->agregarAlCarrito(QStringLiteral("Tinto"), 3000);
    // Runs the event loop until the send has ended, so the order is already in the outbox and the
    // cart empty when the next one is put together.
    QCoro::waitFor(f->controller->enviarPedido());
    // The holder is not set again: it stays from the first order, so the second is also Ana's.
    f->controller->seleccionarMesa(QStringLiteral("Barra"), QStringLiteral("Barra"));
    f->controller->agregarAlCarrito(QStringLiteral("Jugo de lulo"), 7000);
    QCoro::waitFor(f->controller->enviarPedido());
    QVERIFY(panel->isVisible());
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelPorEnviar"))->text(),
             QStringLiteral("Pedidos por enviar: 2"));
    QCOMPARE(shown<QWidget>(f->page.get(), QStringLiteral("filaPorEnviar")).size(), 2);
    const QList<api::PedidoPorEnviar> pendientes = f->controller->porEnviar()->pedidos();
    // Queueing an id that is already there updates that order instead of adding a third. The last
    // argument marks it as refused.
    f->controller->porEnviar()->encolar(pendientes.at(1).requestId, QStringLiteral("Mesa cerrada"), true);
    // Lets pending events run, so that the rows rebuilt by the change are in place before the
    // render and the counts.
    QTest::qWait(50);
    support::render(f->page.get(),
                    QStringLiteral("pedidos-por-enviar-%1-%2").arg(width).arg(dark ? "dark" : "light"));
    // Two orders wait, but only the refused one offers the button to correct it.
    QCOMPARE(shown<QPushButton>(f->page.get(), QStringLiteral("botonCorregirPorEnviar")).size(), 1);
    const QStringList errores = [&] {
        QStringList out;
        for (QLabel *l : shown<QLabel>(f->page.get(), QStringLiteral("porEnviarError")))
            out << l->text();
        return out;
    }();
    QVERIFY(errores.contains(QStringLiteral("Último error: Mesa cerrada")));
    // Corrected: it comes back into the empty cart with its holder and table.
    QTest::mouseClick(shown<QPushButton>(f->page.get(), QStringLiteral("botonCorregirPorEnviar")).first(),
                      Qt::LeftButton);
    // Correcting moves the order instead of copying it: its dish is back in the cart and the count
    // drops from 2 to 1, leaving the one for "Mesa 2".
    QCOMPARE(f->controller->cantidadEnCarrito(QStringLiteral("Jugo de lulo")), 1);
    QCOMPARE(f->controller->mesaSeleccionadaNombre(), QStringLiteral("Barra"));
    QCOMPARE(f->page->findChild<QLabel *>(QStringLiteral("labelPorEnviar"))->text(),
             QStringLiteral("Pedidos por enviar: 1"));
    // The theme state is global and init() does not reset it, so the light palette and the
    // standard variant are put back for whatever runs next.
    ThemeState::current().setDark(false);
    OrvaneVisuals::followThemeState(ThemeVariant::Standard);
}

void TestPedidosPage::swipeCambiaPestana() {
    auto f = open(400);
    QTabBar *tabs = f->page->tabBar();
    QWidget *pages = f->page->pages();
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, 300));
    // 180 px to the left moves to the next tab, despite 10 px of vertical drift. Further down, 30
    // px changes nothing and 200 px to the right goes back.
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(120, 310));
    QCOMPARE(tabs->currentIndex(), 1);
    // The tab bar and the page stack must move together.
    QCOMPARE(f->page->pages()->currentIndex(), 1);
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(130, 300)); // too short
    QCOMPARE(tabs->currentIndex(), 1);
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(50, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(250, 300));
    QCOMPARE(tabs->currentIndex(), 0);
}

// Read at once, with no event processed in between: one render must already be laid out.
void TestPedidosPage::mesaSinSolaparse_data() {
    QTest::addColumn<bool>("volver");
    QTest::newRow("al llegar las mesas") << false;
    QTest::newRow("al volver a la pestaña") << true;
}

void TestPedidosPage::mesaSinSolaparse() {
    QFETCH(bool, volver);
    auto f = open(400);
    if (volver) {
        // Leaves the first tab and comes back within one call chain, so the cards get no
        // event-loop turn to settle their layout.
        f->page->tabBar()->setCurrentIndex(1);
        f->page->tabBar()->setCurrentIndex(0);
    }
    auto *grid = f->page->findChild<MesaCardsGrid *>(QStringLiteral("gridMesas"));
    auto *estado = f->page->findChild<QLabel *>(QStringLiteral("labelEstadoMesa"));
    QVERIFY(grid && estado);
    QCOMPARE(grid->cards().size(), 15);
    // The grid holds every card, and the status line comes under the last one.
    QCOMPARE(grid->height(), grid->heightForWidth(grid->width()));
    // A child's geometry() is in its parent's coordinates, so the last card can be compared with
    // the grid's own rect().
    const QRect last = grid->cards().last()->geometry();
    QVERIFY2(last.bottom() <= grid->rect().bottom(),
             qPrintable(QStringLiteral("%1 > %2").arg(last.bottom()).arg(grid->height())));
    // QRect::bottom() is the last row of pixels inside the rectangle, so strictly greater means
    // that not one row is shared.
    QVERIFY(estado->geometry().top() > grid->geometry().bottom());
}

void TestPedidosPage::resumenDesdeArriba() {
    auto f = open(1100);
    f->controller->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
    auto *panel = f->page->findChild<QWidget *>(QStringLiteral("panelResumen"));
    auto *titulo = f->page->findChild<QLabel *>(QStringLiteral("tituloResumen"));
    const QList<QWidget *> filas = shown<QWidget>(f->page.get(), QStringLiteral("filaCarrito"));
    QCOMPARE(filas.size(), 1);
    // The first row comes right under the title, not lower down the panel.
    const int tituloBottom = titulo->mapTo(panel, QPoint(0, titulo->height())).y();
    // Title and row may have different parents; mapTo() brings both into the panel's coordinates
    // before they are subtracted.
    const int filaTop = filas.first()->mapTo(panel, QPoint(0, 0)).y();
    QVERIFY2(filaTop > tituloBottom && filaTop - tituloBottom <= 30,
             qPrintable(QStringLiteral("title ends at %1, first row at %2").arg(tituloBottom).arg(filaTop)));
}

void TestPedidosPage::opcionMesaResaltada() {
    auto f = open(1100);
    auto *combo = f->page->findChild<QComboBox *>(QStringLiteral("comboMesa"));
    auto *delegate = qobject_cast<MesaOptionDelegate *>(combo->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(int(MesaOptionDelegate::kHighlightMs), 160);
    // highlightTarget() gives the value the animation is heading for, 0 or 1, so no time has to
    // pass between checks.
    QCOMPARE(delegate->highlightTarget(2), 0.0);
    delegate->setHoveredRow(2);
    QCOMPARE(delegate->highlightTarget(2), 1.0);
    // Row -1 stands for no hovered row.
    delegate->setHoveredRow(-1);
    QCOMPARE(delegate->highlightTarget(2), 0.0);
    f->controller->seleccionarMesa(QStringLiteral("Mesa 3"), QStringLiteral("Mesa 3"));
    // Rows count from 0, so "Mesa 3" is row 2. Choosing it in the controller has to reach the
    // model's data, where the flag for the chosen table is kept.
    QCOMPARE(combo->model()->index(2, 0).data(Qt::UserRole + 1).toBool(), true);
}

void TestPedidosPage::renders() {
    const QString dir =
        qEnvironmentVariable("PEDIDOS_RENDER_DIR", QDir::tempPath() + QStringLiteral("/pedidos-renders"));
    // Saving an image does not create missing folders, so the whole path is made first.
    QDir().mkpath(dir);
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    for (bool dark : {false, true}) {
        ThemeState::current().setDark(dark);
        // Both sides of the breakpoint and one wide window. Per palette that gives three images
        // plus two more tabs at 699, so ten files in all.
        for (int width : {699, 700, 1280}) {
            auto f = open(width);
            f->controller->setTitular(QStringLiteral("Familia Pérez"));
            f->controller->seleccionarMesa(QStringLiteral("Mesa 4"), QStringLiteral("Mesa 4"));
            f->controller->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
            f->controller->agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
            f->controller->agregarAlCarrito(QStringLiteral("Ajiaco santafereño"), 28000);
            // The phone's main image shows "Platos", tab 1; tabs 0 and 2 are saved below under
            // names such as pedidos-699-dark-tab2.png.
            if (!f->page->isDesktop())
                f->page->tabBar()->setCurrentIndex(1);
            const QImage image = f->page->grab().toImage();
            QVERIFY(!image.isNull());
            image.save(
                QStringLiteral("%1/pedidos-%2-%3.png").arg(dir).arg(width).arg(dark ? "dark" : "light"));
            if (!f->page->isDesktop()) {
                for (int tab : {0, 2}) {
                    f->page->tabBar()->setCurrentIndex(tab);
                    f->page->grab().save(QStringLiteral("%1/pedidos-%2-%3-tab%4.png")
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

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestPedidosPage)
#include "test_pedidos_page.moc"
