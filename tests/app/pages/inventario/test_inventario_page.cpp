// The administration page offscreen over its controller, the shell's data and the development
// server: tabs by role, a dish added and a table renamed through the widgets, the kitchen's
// read-only stock table, and renders in both palettes at a wide and a narrow width.
#include "app/pages/inventario/inventario_controller.h"
#include "app/pages/inventario/inventario_page.h"
#include "app/pages/inventario/inventario_widgets.h"
#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/tabs.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <memory>

using support::named;

namespace {

// Owns what one test needs: the server, data and context inherited from PageFixture, then the
// controllers and the page on top. Members are destroyed in reverse order, so the page goes first
// and both controllers outlive the widgets that hold plain pointers to them. Keep `page` declared
// last.
struct Fixture : support::PageFixture {
    // The shell's controller of the "Meseros" tab, which the sub-tab is built over.
    std::unique_ptr<PageController> meseros;
    // `c` outlives `page`, which receives it as a raw pointer.
    std::unique_ptr<InventarioController> c;
    std::unique_ptr<InventarioPage> page;

    // Role 1 signs in as the administrator and any other number as the kitchen, so the 4 used
    // below matters only by not being 1. The embedding hook has to be in `context` before the page
    // is built from it.
    explicit Fixture(int rol = 1)
        : PageFixture(rol == 1 ? QStringLiteral("admin") : QStringLiteral("cocina"), support::Data) {
        dialogs::setTestMode(true);
        const PageContext ctx = context;
        // The hook keeps `ctx`, a copy taken before the hook is assigned, so the embedded page
        // gets a context without this hook and cannot embed through it in turn. It also captures
        // `this`, so the fixture must stay where it was constructed.
        context.embedPage = [this, ctx](const QString &tab, QWidget *parent) -> QWidget * {
            const PageFactory &factory = tabs::entry(tab)->factory;
            // The controller is made once and kept, while the page is built anew on each call.
            // `activated()` runs on each call too, which is what makes every showing a fresh
            // visit.
            if (!meseros)
                meseros.reset(factory.controller(ctx));
            meseros->activated();
            return factory.page(meseros.get(), ctx, parent);
        };
        c = std::make_unique<InventarioController>(context);
        page = std::make_unique<InventarioPage>(c.get(), context);
        page->resize(1280, 900);
        page->show();
        // Runs the event loop until the refresh has finished, so a test body starts after this
        // load and not in the middle of it.
        QCoro::waitFor(c->refrescarDbAdmin());
    }
    QTabBar *tabs() const { return page->tabBar(); }
    // Picks a tab by its visible title, since positions depend on the role. A title that matches
    // nothing changes no tab and reports nothing, so a misspelt one surfaces only in a later
    // check.
    void showTab(const QString &title) {
        for (int i = 0; i < tabs()->count(); ++i)
            if (tabs()->tabText(i) == title)
                tabs()->setCurrentIndex(i);
        // A tab's panels settle their padding over a short animation; clicks are delivered where a
        // user would see the controls, so they wait for it to end.
        QTest::qWait(600);
    }
    template <typename T> T *get(const QString &name) const { return named<T>(page.get(), name); }
    // Clears the field first because typed keys are inserted at the cursor and would join the old
    // text. Key events also emit `textEdited`, which `setText` does not.
    void type(const QString &name, const QString &text) {
        QLineEdit *e = get<QLineEdit>(name);
        e->clear();
        QTest::keyClicks(e, text);
    }
    // `visualRect` answers in viewport coordinates, so the click goes to the viewport and not to
    // the view. The row must exist: -1 from `rowOf` gives an invalid index with no real rectangle
    // to hit.
    void clickRow(InventarioTablaView *t, int row) {
        const QRect r = t->visualRect(t->model()->index(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Exact match on the first column, first hit wins. The -1 for no match is also what tests wait
    // for after a removal.
    int rowOf(InventarioTablaView *t, const QString &text) const {
        for (int i = 0; i < t->model()->rowCount(); ++i)
            if (t->model()->index(i, 0).data().toString() == text)
                return i;
        return -1;
    }
};

} // namespace

// Each slot builds its own Fixture, so faults and edited data do not carry over between tests. A
// slot ending in `_data` supplies the rows for the slot of the same name, which then runs once per
// row.
class TestInventarioPage : public QObject {
    Q_OBJECT
private slots:
    void tabsByRole() {
        Fixture admin;
        QStringList titles;
        for (int i = 0; i < admin.tabs()->count(); ++i)
            titles << admin.tabs()->tabText(i);
        // Comparing whole lists pins the order as well as the titles.
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("Inventario"), QStringLiteral("Platos y precios"),
                              QStringLiteral("Mesas"), QStringLiteral("Meseros"), QStringLiteral("Ventas")}));
        // Sub-tabs are built when first chosen, and shown.
        QVERIFY(admin.get<QWidget>(QStringLiteral("productosForm"))->isVisible());
        // The stock list comes a turn after the forms, in its place below them, filled.
        auto *recetas = admin.get<QWidget>(QStringLiteral("recetasPanel"));
        auto *productos = admin.get<QWidget>(QStringLiteral("productosPanel"));
        QTRY_VERIFY(productos->isVisible());
        // The panels may have different parents, so both positions are mapped to the page before
        // comparing. With the recipes at y 100 and 300 high, the stock list must start beyond 400.
        QVERIFY(productos->mapTo(admin.page.get(), QPoint()).y() >
                recetas->mapTo(admin.page.get(), QPoint()).y() + recetas->height());
        QTRY_VERIFY(admin.get<InventarioTablaView>(QStringLiteral("productosTable"))->model()->rowCount() >
                    0);
        // Checked before the tab is first chosen: finding the page here would mean it was built
        // early.
        QVERIFY(!admin.page->findChild<QWidget *>(QStringLiteral("meserosPage")));
        admin.showTab(QStringLiteral("Meseros"));
        QVERIFY(admin.get<QWidget>(QStringLiteral("meserosPage"))->isVisible());
        admin.showTab(QStringLiteral("Inventario"));
        QVERIFY(admin.get<QWidget>(QStringLiteral("productosForm"))->isVisible());
        Fixture cocina(4);
        QCOMPARE(cocina.tabs()->count(), 1);
        QCOMPARE(cocina.tabs()->tabText(0), QStringLiteral("Inventario"));
        // The kitchen reads the stock: no form, no recipe editor, no selection.
        QVERIFY(!cocina.page->findChild<QWidget *>(QStringLiteral("productosForm")));
        QVERIFY(!cocina.page->findChild<QWidget *>(QStringLiteral("recetasPanel")));
        auto *stock = cocina.get<InventarioTablaView>(QStringLiteral("productosTable"));
        // Waiting for rows keeps the next checks meaningful: a click on an empty table would
        // select nothing for any role.
        QTRY_VERIFY(stock->model()->rowCount() > 0);
        cocina.clickRow(stock, 0);
        QVERIFY(stock->selectionModel()->selectedRows().isEmpty());
        // The controller's selection is checked apart from the view's, as the click could reach
        // one without the other.
        QVERIFY(!cocina.c->productos()->seleccion);
    }

    // The waiters' sub-tab shown again is a visit of its own, as the "Meseros" tab's are: the list
    // is asked again and an account added elsewhere shows.
    void theWaitersSubTabReloadsWhenShownAgain() {
        Fixture admin;
        admin.showTab(QStringLiteral("Meseros"));
        auto *tabla = admin.get<QAbstractItemView>(QStringLiteral("meserosTable"));
        QTRY_VERIFY(tabla->model()->rowCount() > 1);
        // Counts all requests to this path so far, so the test compares differences and not
        // absolute numbers.
        const auto pedidas = [&admin] {
            return admin.server.requests(DevServer::Account, QStringLiteral("/meseros.php")).size();
        };
        const qsizetype antes = pedidas();
        // The first load was seen with more than one row and this answer holds exactly one, so a
        // single row later can only come from a new request.
        admin.server.setFault(
            DevServer::Account, QStringLiteral("/meseros.php"),
            support::answering(200, R"([{"id":90,"nombre":"Nueva Persona","username":"nueva"}])", "GET"));
        admin.showTab(QStringLiteral("Inventario"));
        // Leaving the sub-tab asks for nothing; the extra request belongs to coming back.
        QCOMPARE(pedidas(), antes);
        admin.showTab(QStringLiteral("Meseros"));
        // Waits until exactly one waiters' page remains, then looks the table up again, because
        // the earlier pointer may belong to a page that has been replaced.
        QTRY_COMPARE(admin.page->findChildren<QWidget *>(QStringLiteral("meserosPage")).size(), 1);
        tabla = admin.get<QAbstractItemView>(QStringLiteral("meserosTable"));
        QVERIFY(tabla->isVisible());
        QTRY_COMPARE(tabla->model()->rowCount(), 1);
        QCOMPARE(tabla->model()->index(0, 0).data().toString(), QStringLiteral("Nueva Persona"));
        // Exactly one more: a return that loaded the list twice would fail here even though the
        // table looks right.
        QCOMPARE(pedidas(), antes + 1);
    }

    // A page left before its stock list was placed takes the list along.
    void stockListGoesWithAPageLeftEarly() {
        // A second page is built over the same controller and deleted by hand between two event
        // loop turns. Its stock panel has no parent at that moment, so ordinary parent-to-child
        // deletion would not reach it.
        Fixture f;
        PageContext withoutSubTab = f.context;
        withoutSubTab.embedPage = nullptr;
        auto *early = new InventarioPage(f.c.get(), withoutSubTab);
        // A single pass matters: if the list were already placed, it would have a parent and the
        // search below would find nothing.
        QCoreApplication::processEvents(); // the sub-tab's turn; the stock's comes after
        // QPointer turns null when its widget is destroyed, which is what lets the last check see
        // the deletion.
        QPointer<QWidget> unplaced;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("productosPanel") && !w->parentWidget())
                unplaced = w;
        // Without this check the final one would pass even if no panel had ever been found.
        QVERIFY(unplaced);
        delete early;
        QVERIFY(!unplaced);
    }

    // Adds, selects and removes one dish through the widgets. Each step waits for the table to
    // catch up, since the row appears and disappears only after the server has answered.
    void dishThroughTheForm() {
        Fixture f;
        f.showTab(QStringLiteral("Platos y precios"));
        auto *modificar = f.get<QPushButton>(QStringLiteral("platoModificar"));
        QVERIFY(!modificar->isEnabled());
        f.type(QStringLiteral("platoNombre"), QStringLiteral("Jugo de lulo en leche"));
        f.type(QStringLiteral("platoPrecio"), QStringLiteral("8500"));
        f.type(QStringLiteral("platoCategoria"), QStringLiteral("Bebidas"));
        QTest::mouseClick(f.get<QPushButton>(QStringLiteral("platoAgregar")), Qt::LeftButton);
        auto *t = f.get<InventarioTablaView>(QStringLiteral("platosTable"));
        QTRY_VERIFY(f.rowOf(t, QStringLiteral("Jugo de lulo en leche")) >= 0);
        // The emptied form also proves that the 8500 read below comes from the selected row and
        // not from what was typed.
        QVERIFY(f.get<QLineEdit>(QStringLiteral("platoNombre"))->text().isEmpty());
        // Selecting the row fills the form and enables "Modificar".
        f.clickRow(t, f.rowOf(t, QStringLiteral("Jugo de lulo en leche")));
        QCOMPARE(f.get<QLineEdit>(QStringLiteral("platoPrecio"))->text(), QStringLiteral("8500"));
        QVERIFY(modificar->isEnabled());
        QTest::mouseClick(f.get<QPushButton>(QStringLiteral("platoQuitar")), Qt::LeftButton);
        QTRY_COMPARE(f.rowOf(t, QStringLiteral("Jugo de lulo en leche")), -1);
    }

    // Quantities as the server sends them read as written, in the stock table and the recipe table,
    // and a row taken into the form as it is goes back without a refusal of our own.
    void numbersAsWritten_data() {
        // `json` is the literal the server sends and `shown` the text expected back. Values such
        // as 2.3 and 0.1 have no exact binary form, so printing too many digits would expose the
        // rounding and printing too few would lose real ones.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.3") << QByteArray("2.3") << QStringLiteral("2.3");
        QTest::newRow("0.1") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("0.2") << QByteArray("0.2") << QStringLiteral("0.2");
        QTest::newRow("0.15") << QByteArray("0.15") << QStringLiteral("0.15");
        // A small value keeps its exponent, without padding it to `1e-07`.
        QTest::newRow("1e-7") << QByteArray("1e-7") << QStringLiteral("1e-7");
        QTest::newRow("12500") << QByteArray("12500") << QStringLiteral("12500");
        // Needs all 17 significant digits; rounding to fewer would show plain 30240.
        QTest::newRow("30240.000000000004")
            << QByteArray("30240.000000000004") << QStringLiteral("30240.000000000004");
        // The one row whose text differs from what was sent: negative zero loses its sign and its
        // decimal.
        QTest::newRow("-0.0") << QByteArray("-0.0") << QStringLiteral("0");
    }
    void numbersAsWritten() {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        Fixture f;
        // The literal is wrapped in an array to make it a JSON document, then taken out as a
        // value, so 2.3 becomes `[2.3]` and back.
        const QJsonValue numero = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        f.server.data().inventario = QJsonArray{QJsonObject{
            {"id", 1}, {"nombre", "Frijol"}, {"cantidad", numero}, {"comentario", QJsonValue::Null}}};
        f.server.data().recetas = QJsonArray{QJsonObject{{"id", 1},
                                                         {"plato_nombre", "Bandeja paisa"},
                                                         {"inventario_id", 1},
                                                         {"inventario_nombre", "Frijol"},
                                                         {"cantidad_por_plato", numero},
                                                         {"activo", true}}};
        // The fixture has already loaded the earlier data, so the replaced rows show only after
        // this new load.
        QCoro::waitFor(f.data.cargarProductos());
        auto *stock = f.get<InventarioTablaView>(QStringLiteral("productosTable"));
        auto *recetas = f.get<InventarioTablaView>(QStringLiteral("recetasTable"));
        QTRY_COMPARE(stock->model()->rowCount(), 1);
        QTRY_COMPARE(recetas->model()->rowCount(), 1);
        QCOMPARE(stock->model()->index(0, 1).data().toString(), shown);
        QCOMPARE(recetas->model()->index(0, 2).data().toString(), shown);
        // A null comment is no comment, never the text "null".
        QCOMPARE(stock->model()->index(0, 2).data().toString(), QString());
        f.clickRow(stock, 0);
        QCOMPARE(f.get<QLineEdit>(QStringLiteral("productoCantidad"))->text(), shown);
        QCOMPARE(f.get<QLineEdit>(QStringLiteral("productoComentario"))->text(), QString());
        // Drops the requests made so far, so the count below covers only what the click causes.
        f.server.clearLog();
        QTest::mouseClick(f.get<QPushButton>(QStringLiteral("productoModificar")), Qt::LeftButton);
        // The two services are added up because the total is what counts here, whichever of them
        // answers.
        QTRY_COMPARE(f.server.requests(DevServer::Business, QStringLiteral("/inventario")).size() +
                         f.server.requests(DevServer::Local, QStringLiteral("/inventario")).size(),
                     2); // the PUT and the reload after it
        QJsonObject sent;
        for (const auto &r : f.server.requests())
            if (r.method == "PUT" && r.path == QLatin1String("/inventario"))
                sent = r.json();
        // `toString()` gives an empty string for a JSON number, so this also pins that the
        // quantity travels as text: "2.3", not 2.3.
        QCOMPARE(sent.value(QStringLiteral("cantidad")).toString(), shown);
    }

    void tableRename() {
        Fixture f;
        f.showTab(QStringLiteral("Mesas"));
        auto *t = f.get<InventarioTablaView>(QStringLiteral("mesasTable"));
        const QString viejo = t->model()->index(0, 0).data().toString();
        QVERIFY(!viejo.isEmpty());
        f.clickRow(t, 0);
        // Shows that the click selected the row before its name is overwritten.
        QCOMPARE(f.get<QLineEdit>(QStringLiteral("mesaNombre"))->text(), viejo);
        f.type(QStringLiteral("mesaNombre"), QStringLiteral("Terraza Norte"));
        QTest::mouseClick(f.get<QPushButton>(QStringLiteral("mesaModificar")), Qt::LeftButton);
        QTRY_VERIFY(f.server.data().mesas.contains(QStringLiteral("Terraza Norte")));
        // The old name must be gone as well; otherwise an added table would pass for a renamed
        // one.
        QVERIFY(!f.server.data().mesas.contains(viejo));
        QTRY_VERIFY(f.rowOf(t, QStringLiteral("Terraza Norte")) >= 0);
    }

    void errorBanner() {
        Fixture f;
        DevServer::Fault fault;
        fault.status = 500;
        fault.body = "base de datos caida";
        // Both services and both paths fail alike, so no route can still deliver the dishes.
        for (auto service : {DevServer::Business, DevServer::Local}) {
            f.server.setFault(service, QStringLiteral("/db_admin/platos"), fault);
            f.server.setFault(service, QStringLiteral("/platos"), fault);
        }
        QCoro::waitFor(f.data.cargarPlatosAdmin());
        // Sub-tabs exist only once chosen, so each is opened for its label to be found. Counting
        // down from 4 to 1 ends on "Platos y precios", which the visibility check at the end
        // depends on.
        for (int i = f.tabs()->count() - 1; i >= 1; --i)
            f.showTab(f.tabs()->tabText(i));
        const auto labels = f.page->findChildren<QLabel *>(QStringLiteral("inventarioErrorText"));
        QCOMPARE(labels.size(), 4);
        for (QLabel *l : labels)
            QCOMPARE(l->text(), QStringLiteral("Servidor 500 en /platos: base de datos caida"));
        QVERIFY(f.get<QLabel>(QStringLiteral("platosEmpty"))->isVisible());
    }

    // The `tab` text must equal a tab title exactly, because `showTab` ignores an unknown one and
    // the wrong tab would be rendered.
    void renders_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        QTest::newRow("light wide inventario") << false << 1280 << "Inventario";
        QTest::newRow("dark wide platos") << true << 1280 << "Platos y precios";
        QTest::newRow("light narrow mesas") << false << 420 << "Mesas";
        QTest::newRow("dark narrow inventario") << true << 420 << "Inventario";
    }
    void renders() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, tab);
        OrvaneVisuals::followThemeState();
        // The palette is set before the fixture, so the page is built in it and not switched
        // afterwards.
        ThemeState::current().setDark(dark);
        Fixture f;
        f.page->resize(width, width > 700 ? 900 : 1400);
        f.showTab(tab);
        QTest::qWait(600); // entrances
        const QImage image = f.page->grab().toImage();
        // A grab is measured in device pixels: 420 wide at a ratio of 2 gives 840. A page whose
        // contents forced it wider than asked would fail here.
        QCOMPARE(image.width(), width * int(image.devicePixelRatio()));
        const QString dir = QDir::temp().filePath(QStringLiteral("orvane-inventario"));
        QDir().mkpath(dir);
        // The tab's index goes into the name, so the light narrow tables render is saved as
        // `inventario-light-420-2.png`. A later run overwrites it.
        QVERIFY(image.save(QStringLiteral("%1/inventario-%2-%3-%4.png")
                               .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                               .arg(width)
                               .arg(f.tabs()->currentIndex())));
        // The theme state is shared by the whole process, so it goes back to light for whatever
        // runs next.
        ThemeState::current().setDark(false);
    }
};

// Supplies `main` with an application object and runs the slots. The class is declared in a .cpp,
// so its generated moc code has to be included below it.
QTEST_MAIN(TestInventarioPage)
#include "test_inventario_page.moc"
