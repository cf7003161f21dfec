// The painted grids and lists reach assistive tools item by item: each collection's accessible
// interface has one child per item with its name (and description), a rectangle on the item, the
// focus on the keyboard's current item, and a press action that does what a tap does.

#include "app/pages/comandas/comandas_widgets.h"
#include "app/pages/inicio/inicio_chart.h"
#include "app/pages/soporte/soporte_controller.h"
#include "app/pages/soporte/soporte_widgets.h"
#include "app/pages/ventas/ventas_widgets.h"
#include "app/shared/pedidos_widgets.h"
#include "support/accessible.h"
#include "support/testenv.h"
#include "theme/animation.h"

#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Ids start at 1 while list positions start at 0, so the dish at index 1 has id 2; the tests below
// rely on that to tell an index from an id. Index 0 carries the accented name, and index 2 is
// "Plato 2" at 28002. Names are unique because the cart is looked up by name.
QList<api::Plato> platos(int n) {
    QList<api::Plato> list;
    for (int i = 0; i < n; ++i) {
        api::Plato p;
        p.id = i + 1;
        p.nombre = i == 0 ? QStringLiteral("Ajiaco santafereño") : QStringLiteral("Plato %1").arg(i);
        p.precio = 28000 + i;
        list << p;
    }
    return list;
}

// Keeps the child order, so comparing the result with a list checks the names, their order and
// their count at once. Each index below childCount() must give a non-null child.
QStringList childNames(QAccessibleInterface *iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

} // namespace

// Qt Test runs the private slots by name, and a slot ending in _data supplies the rows of the test
// it is named after. Each test declares its TestEnv first, so the environment outlives the widget
// under test.
class TestAccessibleItems : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. Several checks read geometry or scroll position
    // straight after an action, without waiting, so nothing may still be moving then.
    void init() { motion::setEnabled(false); }

    void dishGridItems_data();
    void dishGridItems();
    void dishGridFollowsTheKeyboard();
    void salesCardsAndTheirButtons();
    void kitchenHistoryCards();
    void chartPoints();
    void chatBubbles();
};

void TestAccessibleItems::dishGridItems_data() {
    // The height stays at 400 for every row; only the dish count and the width vary, and with the
    // width the number of columns.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::newRow("three columns") << 7 << 800;
    QTest::newRow("two columns") << 7 << 420;
    // Far more than fit: every dish is an item, those below the fold are off screen.
    QTest::newRow("long menu") << 2000 << 800;
}

void TestAccessibleItems::dishGridItems() {
    QFETCH(int, count);
    QFETCH(int, width);
    TestEnv env;
    PlatoGrid grid;
    // The callback holds this hash by reference, so the test can change the cart later without
    // calling the grid again. A dish that is not in the hash gives 0.
    QHash<QString, int> carrito{{QStringLiteral("Plato 2"), 3}};
    grid.setCantidades([&carrito](const QString &nombre) { return carrito.value(nombre); });
    grid.setPlatos(platos(count));
    grid.resize(width, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Platos"));
    QCOMPARE(iface->childCount(), count);
    QAccessibleInterface *first = iface->child(0);
    QCOMPARE(first->role(), QAccessible::Button);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Ajiaco santafereño, $28000"));
    QCOMPARE(first->parent(), iface);
    QCOMPARE(iface->indexOfChild(first), 0);
    QCOMPARE(iface->child(2)->text(QAccessible::Name), QStringLiteral("Plato 2, $28002"));
    // The quantity in the cart, as the card's pill shows it.
    QCOMPARE(iface->child(2)->text(QAccessible::Description), QStringLiteral("3 en el pedido"));
    // A quantity of 0 gives an empty description, not "0 en el pedido".
    QCOMPARE(first->text(QAccessible::Description), QString());
    // Only the hash changes here and the grid is told nothing, so the description has to be worked
    // out from the callback each time it is read.
    carrito.insert(QStringLiteral("Ajiaco santafereño"), 1);
    QCOMPARE(first->text(QAccessible::Description), QStringLiteral("1 en el pedido"));

    // Each item lies on its card, and the tool finds it there.
    for (int i = 0; i < qMin(count, 6); ++i) {
        // Cells are fractional and relative to the viewport, while accessible rectangles are whole
        // screen pixels. toAlignedRect() rounds outwards: a cell from 10.4 to 20.2 covers 10 to
        // 21. The item must use the same rounding to match exactly.
        const QRect r = iface->child(i)->rect();
        QCOMPARE(r, QRect(grid.viewport()->mapToGlobal(grid.cellRect(i).toAlignedRect().topLeft()),
                          grid.cellRect(i).toAlignedRect().size()));
        // Compares pointers, so a lookup by position and a lookup by index must return the same
        // interface object for an item, not two equal ones.
        QCOMPARE(iface->childAt(r.center().x(), r.center().y()), iface->child(i));
        QVERIFY(!iface->child(i)->state().invisible);
    }
    // An item below the fold is still there for a reader, its rectangle under the grid's; pressing
    // it scrolls it into view.
    if (count > 100) {
        // Only the 2000-dish row gets here, so this is index 1999.
        QAccessibleInterface *last = iface->child(count - 1);
        QVERIFY(!last->state().invisible);
        QVERIFY(last->rect().top() > grid.mapToGlobal(QPoint(0, grid.height())).y());
        last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // cellRect() follows the scroll position, so the last card is inside the viewport only if
        // the press has already scrolled. There is no wait.
        QVERIFY(grid.viewport()->rect().contains(grid.cellRect(count - 1).toAlignedRect()));
        grid.verticalScrollBar()->setValue(0);
    }

    // Pressing an item adds the dish as a tap does.
    QSignalSpy activado(&grid, &PlatoGrid::platoActivado);
    QAccessibleActionInterface *action = iface->child(1)->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(activado.size(), 1);
    // The signal carries the list index, not the dish id: the pressed dish has id 2. The press
    // also makes it the current item.
    QCOMPARE(activado.first().at(0).toInt(), 1);
    QCOMPARE(grid.currentIndex(), 1);

    // Fewer dishes after a filter: the items beyond are gone.
    grid.setPlatos(platos(2));
    // The grid's interface was obtained before the list shrank and must still answer for the new
    // one. Index 2 had an item a moment ago and is now the first past the end, so it gives null.
    QCOMPARE(iface->childCount(), 2);
    QVERIFY(iface->child(1)->isValid());
    QVERIFY(!iface->child(2));
}

void TestAccessibleItems::dishGridFollowsTheKeyboard() {
    TestEnv env;
    PlatoGrid grid;
    grid.setPlatos(platos(9));
    grid.resize(800, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    // The window system may grant the focus later, and both the focused state and the key presses
    // below depend on it.
    QTRY_VERIFY(grid.hasFocus());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&grid);
    // Before any key is pressed, the first dish is already the current one.
    QCOMPARE(iface->focusChild(), iface->child(0));
    QVERIFY(iface->child(0)->state().focused);
    // At 800 wide the grid has three columns, so Down goes from 0 to 3 and Right from 3 to 4.
    // Another width would change the expected index.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(grid.currentIndex(), 4);
    QCOMPARE(iface->focusChild(), iface->child(4));
    QVERIFY(iface->child(4)->state().focused);
    QVERIFY(!iface->child(0)->state().focused);
}

void TestAccessibleItems::salesCardsAndTheirButtons() {
    TestEnv env;
    VentasCardList list;
    // The second sale has neither table nor items, so a card also has to be built from partial
    // data.
    list.setVentas(CuentasCerradas({
        QJsonObject{{QStringLiteral("id"), 1},
                    {QStringLiteral("titular"), QStringLiteral("Familia Pérez")},
                    {QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
                    {QStringLiteral("subtotal"), 60000},
                    {QStringLiteral("items"),
                     QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                                            {QStringLiteral("cantidad"), 2},
                                            {QStringLiteral("total"), 56000}}}}},
        QJsonObject{{QStringLiteral("id"), 2},
                    {QStringLiteral("titular"), QStringLiteral("Ana")},
                    {QStringLiteral("subtotal"), 9500}},
    }));
    list.resize(600, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(iface->childCount(), 2);
    QAccessibleInterface *card = iface->child(0);
    QCOMPARE(card->role(), QAccessible::ListItem);
    QVERIFY(card->text(QAccessible::Name).startsWith(QStringLiteral("Familia Pérez, ")));
    QVERIFY2(card->text(QAccessible::Description).contains(QStringLiteral("Ajiaco x2")),
             qPrintable(card->text(QAccessible::Description)));
    // Only the part before the first comma is compared; the rest of the name is left open.
    QCOMPARE(iface->child(1)->text(QAccessible::Name).section(QLatin1Char(','), 0, 0), QStringLiteral("Ana"));

    // The two buttons of a card, each where it is drawn, each pressing as a click.
    QCOMPARE(card->childCount(), 2);
    QCOMPARE(childNames(card),
             (QStringList{QStringLiteral("Editar venta"), QStringLiteral("Eliminar venta")}));
    QAccessibleInterface *editar = card->child(0);
    QCOMPARE(editar->parent(), card);
    QCOMPARE(editar->role(), QAccessible::Button);
    QVERIFY(card->rect().contains(editar->rect()));
    // Only the size is compared with editRect(); the containment check above covers the position.
    QCOMPARE(editar->rect().size(), list.editRect(0).size());
    QSignalSpy edit(&list, &VentasCardList::editarSolicitado);
    QSignalSpy del(&list, &VentasCardList::eliminarSolicitado);
    // Deletes on the second card and then edits on the first, so each button must know its own
    // card. The signals carry the card's index: 1 for the sale with id 2, then 0 for the sale with
    // id 1.
    iface->child(1)->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(del.size(), 1);
    QCOMPARE(del.first().at(0).toInt(), 1);
    editar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(edit.size(), 1);
    QCOMPARE(edit.first().at(0).toInt(), 0);
    // The card itself has no press of its own.
    QVERIFY(card->actionInterface()->actionNames().isEmpty());
}

void TestAccessibleItems::kitchenHistoryCards() {
    TestEnv env;
    HistorialComandasList list;
    // The flag chooses the first word of the name: true gives "Impresa", false "Pendiente". The
    // second card has no time, and its name must end after the table with no trailing comma.
    list.setCards(
        {{11, true, QStringLiteral("Mesa 2 · Ana"), QStringLiteral("Ajiaco x2"), QStringLiteral("12:30")},
         {12, false, QStringLiteral("Mesa 5"), QStringLiteral("Bandeja paisa x1"), QString()}});
    // The height is asked for once the cards are set, so it is the one for these two cards at 500
    // wide.
    list.resize(500, list.heightForWidth(500));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Historial de comandas"));
    QCOMPARE(childNames(iface), (QStringList{QStringLiteral("Impresa, Mesa 2 · Ana, 12:30"),
                                             QStringLiteral("Pendiente, Mesa 5")}));
    QCOMPARE(iface->child(1)->text(QAccessible::Description), QStringLiteral("Bandeja paisa x1"));
    QCOMPARE(iface->child(1)->rect(),
             QRect(list.mapToGlobal(list.cardRect(1).topLeft()), list.cardRect(1).size()));
}

void TestAccessibleItems::chartPoints() {
    TestEnv env;
    InicioSalesChart chart;
    // The first list is the history and the second the forecast. Children run through both in that
    // order, so the forecast point is child 2. The point without "fecha" must read "Sin fecha".
    chart.setData({{QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2027-01-01")},
                                {QStringLiteral("total"), 1250000}},
                    QJsonObject{{QStringLiteral("total"), 900000}}},
                   {QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2027-01-03")},
                                {QStringLiteral("total"), 1100000.5}}}});
    chart.resize(600, inicio::chart::kChartHeight);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&chart);
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->childCount(), 3);
    const QStringList names = childNames(iface);
    QVERIFY2(names.at(0).startsWith(QStringLiteral("Histórico, 2027-01-01: $1")), qPrintable(names.at(0)));
    QVERIFY2(names.at(1).startsWith(QStringLiteral("Histórico, Sin fecha: $")), qPrintable(names.at(1)));
    QVERIFY2(names.at(2).startsWith(QStringLiteral("Pronóstico, 2027-01-03: $1")), qPrintable(names.at(2)));
    // Each item is centred on its dot.
    const auto pts = inicio::chart::points(chart.data(), QSizeF(chart.size()));
    for (int i = 0; i < 3; ++i) {
        const QPoint dot = chart.mapToGlobal(pts.at(i).position.toPoint());
        // Rounding the dot to whole pixels and taking the centre of an integer rectangle can each
        // shift the result slightly, hence the tolerance of 2.
        QVERIFY((iface->child(i)->rect().center() - dot).manhattanLength() <= 2);
        QCOMPARE(iface->childAt(dot.x(), dot.y()), iface->child(i));
    }

    // The keyboard walks the points, the tooltip and the focus follow.
    chart.setFocus();
    QTRY_VERIFY(chart.hasFocus());
    // With no point chosen yet, the first Right lands on point 0 and the second on point 1; Left
    // then returns to 0.
    QTest::keyClick(&chart, Qt::Key_Right);
    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.hoveredIndex(), std::optional<int>(1));
    QVERIFY(chart.tooltip()->isVisible());
    QCOMPARE(iface->focusChild(), iface->child(1));
    QTest::keyClick(&chart, Qt::Key_Left);
    QCOMPARE(chart.hoveredIndex(), std::optional<int>(0));
}

void TestAccessibleItems::chatBubbles() {
    TestEnv env;
    // Declared before the list, which is given a pointer to it, so the model is destroyed after
    // its view.
    soporte::Conversacion conversacion;
    // The flag marks the user's own message: true is described as "Enviado por ti", false as the
    // assistant's answer.
    conversacion.agregar({QStringLiteral("¿Qué plato se vendió más hoy?"), true});
    conversacion.agregar({QStringLiteral("Churrasco lidera con 35 pedidos."), false});
    ChatBubbleList list;
    list.setModel(&conversacion);
    list.resize(600, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(iface);
    // The bubbles are the list's rows (after its header items, if any): each named by its line and
    // described by who wrote it.
    QStringList names;
    QStringList descriptions;
    for (int i = 0; i < iface->childCount(); ++i)
        if (iface->child(i)->role() == QAccessible::ListItem) {
            names << iface->child(i)->text(QAccessible::Name);
            descriptions << iface->child(i)->text(QAccessible::Description);
        }
    // Lines are expected in the order they were added.
    QCOMPARE(names, (QStringList{QStringLiteral("¿Qué plato se vendió más hoy?"),
                                 QStringLiteral("Churrasco lidera con 35 pedidos.")}));
    QCOMPARE(descriptions,
             (QStringList{QStringLiteral("Enviado por ti"), QStringLiteral("Respuesta del asistente")}));
}

// The test class is defined in a .cpp file, so its generated .moc has to be included after it;
// without it the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(TestAccessibleItems)
#include "test_accessible_items.moc"
