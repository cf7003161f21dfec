// The "Inicio" page offscreen over a shell's data and the development server: the metric cards
// before and after the last-cut load, the inventory states, the quick actions and the role's
// tabs, the layouts at 1280, 999 and 420 pixels, the sales dialog, and renders in both palettes.

#include "app/pages/inicio/inicio_chart.h"
#include "app/pages/inicio/inicio_controller.h"
#include "app/pages/inicio/inicio_page.h"
#include "app/pages/inicio/inicio_widgets.h"
#include "app/shell/main_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/shell_layout.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/tap_card.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// A signed-in shell of `user` (not started: the test runs the loads it needs) with the page.
struct Fixture {
    // Members are destroyed in reverse order of declaration, so the spy goes first, then the page,
    // the controller built on the shell's context, the shell, and last the environment that
    // `server` refers to. Keep this order when adding a member.
    TestEnv env;
    DevServer &server;
    std::unique_ptr<MainController> shell;
    std::unique_ptr<InicioController> c;
    std::unique_ptr<InicioPage> page;
    std::unique_ptr<QSignalSpy> messages;

    // `user` decides which account signs in and `rol` which role the shell gets. Nothing here
    // checks that they match, so callers pass both, as in "caja" with 2 or "mesero" with 3.
    explicit Fixture(const QString &user = QStringLiteral("admin"), int rol = 1) : server(env.startServer()) {
        TestEnv::shortRetries();
        env.signIn(user);
        dialogs::setTestMode(true);
        // The dialogs' test state is reached through free functions and not owned by the fixture,
        // so it is reset here before a new page can add to it.
        dialogs::clearTestState();
        shell = std::make_unique<MainController>(1, rol);
        // The spy is attached before the controller and the page exist, so a message sent while
        // they are being built is recorded as well.
        messages = std::make_unique<QSignalSpy>(shell.get(), &MainController::message);
        c = std::make_unique<InicioController>(shell->pageContext());
        page = std::make_unique<InicioPage>(c.get());
        page->resize(1280, 900);
        // The page has to be shown because `isVisible()` is false for a child of a hidden window,
        // and several tests check which labels can be seen.
        page->show();
    }
    RestaurantData *data() const { return shell->data(); }
    // The window's width: the shell's class (as its view sets it) and the page's own width.
    void setWidth(int width, int height = 900) {
        shell->layout()->set(ShellLayout::forWidth(width));
        page->resize(width, height);
    }
    // Runs the event loop until the load has finished. Work that the page starts in answer to the
    // new data may still be under way afterwards, which is why some tests go on with QTRY checks.
    void load() { QCoro::waitFor(data()->cargarTodo()); }
    InicioMetricCard *card(const char *name) const {
        return page->findChild<InicioMetricCard *>(QLatin1String(name));
    }
    // The label must already exist, as the result of the search is used directly. For labels that
    // appear later, wait with QTRY_VERIFY on `findChild` first.
    QString text(const QString &name) const { return page->findChild<QLabel *>(name)->text(); }
    // Replaces the answers for `path`. Call it before the load that should meet them.
    void answer(const QString &path, int status, const QByteArray &body) {
        support::faultEverywhere(server, path, support::answering(status, body));
    }
};

} // namespace

// The tests share no fixture: each one builds its own, with its own server data and page. The
// palette is the exception, being global state, and `renders` puts it back to light when it is
// done.
class TestInicioPage : public QObject {
    Q_OBJECT
private slots:
    void cardsBeforeAndAfterTheLoads();
    void aFailedLastCutShowsZeroPesos();
    void noWaitersForOtherRoles();
    // Qt Test pairs a slot with the one of the same name ending in `_data`: that one fills the
    // table, and the plain slot then runs once for each row.
    void inventoryStates_data();
    void inventoryStates();
    void inventoryTableScrollsSideways_data();
    void inventoryTableScrollsSideways();
    void inventoryTableGrowsWithItsRows();
    void quickActionOfAMissingTab();
    void layouts_data();
    void layouts();
    void salesDialog();
    void renders_data();
    void renders();
};

// Follows one page from its empty state through a full load, so the second half also proves that
// the cards update in place when the data changes.
void TestInicioPage::cardsBeforeAndAfterTheLoads() {
    Fixture f;
    // Before the last cut has loaded: "..." and no currency.
    QCOMPARE(f.card("cardUltimoCorte")->valueText(), QStringLiteral("..."));
    QCOMPARE(f.card("cardUltimoCorte")->subtitle(), QStringLiteral("Sin datos"));
    QCOMPARE(f.card("cardPlatoTop")->valueText(), QStringLiteral("..."));
    QCOMPARE(f.card("cardEficiencia")->valueText(), QStringLiteral("..."));
    QCOMPARE(f.card("cardEficiencia")->subtitle(), QStringLiteral("0 meseros registrados"));
    QCOMPARE(f.card("cardActualizaciones")->badge(), QStringLiteral("Avisos activos"));

    // A single sale replaces the demo ones, so every figure below can be worked out by hand. It
    // has to be set before `load()`, which is when the page's data is fetched.
    f.server.data().ventas = QJsonArray{
        QJsonObject{{"id", 1},
                    {"fecha", "2026-03-01 12:00:00"},
                    {"total", 1234567.5},
                    {"subtotal", 1143118},
                    {"mesa", "Mesa 1"},
                    {"mesero", "Marta Mesera"},
                    {"items", QJsonArray{QJsonObject{{"nombre", "Ajiaco santafereño"}, {"cantidad", 7}}}}},
    };
    f.load();
    // 1234567.5 is written with dots between the thousands and a comma before the decimals. The
    // single decimal stays as it is and is not padded to two.
    QCOMPARE(f.card("cardUltimoCorte")->valueText(), QStringLiteral("$1.234.567,5 COP"));
    // The sale's time, 12:00:00, is dropped and the date alone is shown.
    QCOMPARE(f.card("cardUltimoCorte")->subtitle(), QStringLiteral("Fecha: 2026-03-01"));
    QCOMPARE(f.card("cardUltimoCorte")->badge(), QStringLiteral("Caja cerrada"));
    QCOMPARE(f.card("cardPlatoTop")->valueText(), QStringLiteral("Ajiaco santafereño"));
    // The 7 is the item's `cantidad`, not a count of sales, which would be 1 here.
    QCOMPARE(f.card("cardPlatoTop")->subtitle(), QStringLiteral("7 pedidos registrados"));
    QCOMPARE(f.card("cardPlatoTop")->badge(), QStringLiteral("Comandas: 1"));
    QCOMPARE(f.card("cardActualizaciones")->valueText(), QStringLiteral("8"));
    // Seven demo staff accounts, one comanda: 75 + 1 / 5 = 75.
    QCOMPARE(f.card("cardEficiencia")->valueText(), QStringLiteral("75%"));
    QCOMPARE(f.card("cardEficiencia")->subtitle(), QStringLiteral("7 meseros registrados"));
    QCOMPARE(f.card("cardEficiencia")->badge(), QStringLiteral("Actividad real"));
    QCOMPARE(f.text(QStringLiteral("sugerenciaPlatoTexto")),
             QStringLiteral("Ajiaco santafereño lidera con 7 pedidos recientes."));
    // The summary's placeholder gives way to the AI forecast's insight once it answers.
    QTRY_COMPARE(
        f.text(QStringLiteral("sugerenciaCorteTexto")),
        QStringLiteral(
            "BI: Las ventas vienen estables y Ajiaco santafereño sigue liderando. Accion: refuerza el "
            "inventario de sus insumos antes del fin de semana. Confianza: baja."));
    // One sale on the server gives one point of history in the chart.
    QCOMPARE(f.page->chart()->data().history.size(), 1);
    // The business figures come once the page's entrance is over.
    QTRY_VERIFY(f.page->findChild<QWidget *>(QStringLiteral("bi:Promedio por corte")));
    // No wait is needed here, since the check before it has already waited for the business
    // figures to be built.
    QVERIFY(f.page->findChild<QWidget *>(QStringLiteral("bi:Mesa mas ocupada")));
    // One cut, but average and maximum known: the guarded insight passes the insight on.
    QCOMPARE(f.text(QStringLiteral("insightSeguro")), f.text(QStringLiteral("sugerenciaCorteTexto")));
}

// A load that failed must look different from one that has not run: "$0 COP" here against the
// "..." of a new page. Just the last-cut request is made, so no other data can fill the card.
void TestInicioPage::aFailedLastCutShowsZeroPesos() {
    Fixture f;
    f.answer(QStringLiteral("/ventas_ultima_fecha"), 500, "{}");
    QCoro::waitFor(f.data()->cargarVentasUltimaFecha());
    QCOMPARE(f.card("cardUltimoCorte")->valueText(), QStringLiteral("$0 COP"));
    QCOMPARE(f.card("cardUltimoCorte")->subtitle(), QStringLiteral("Sin datos"));
}

// Role 2 runs the same full load, yet the waiters are not asked for. The efficiency card therefore
// keeps the texts it had before any load.
void TestInicioPage::noWaitersForOtherRoles() {
    Fixture f(QStringLiteral("caja"), 2);
    f.load();
    // The server's log is checked as well as the card, because the card alone can't tell a request
    // that was never sent from one that brought nothing.
    QCOMPARE(f.server.requests(DevServer::Account, QStringLiteral("/meseros.php")).size(), 0);
    QCOMPARE(f.card("cardEficiencia")->valueText(), QStringLiteral("..."));
    QCOMPARE(f.card("cardEficiencia")->subtitle(), QStringLiteral("0 meseros registrados"));
}

void TestInicioPage::inventoryStates_data() {
    // The column holds a QJsonValue so that one table can carry both numbers and texts, as
    // `cantidad` may arrive in either form.
    QTest::addColumn<QJsonValue>("cantidad");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("estado");
    // This row and the next enclose the limit: 5 still asks for a check, while 5.5 is enough
    // stock.
    QTest::newRow("5") << QJsonValue(5) << QStringLiteral("5") << QStringLiteral("Revisar");
    QTest::newRow("5.5") << QJsonValue(5.5) << QStringLiteral("5.5") << QStringLiteral("OK");
    QTest::newRow("text 12") << QJsonValue(QStringLiteral("12")) << QStringLiteral("12")
                             << QStringLiteral("OK");
    // A quantity that can't be read as a number is shown as it came and is marked for checking,
    // not taken for sufficient stock.
    QTest::newRow("no number") << QJsonValue(QStringLiteral("mucho")) << QStringLiteral("mucho")
                               << QStringLiteral("Revisar");
}

void TestInicioPage::inventoryStates() {
    QFETCH(QJsonValue, cantidad);
    QFETCH(QString, shown);
    QFETCH(QString, estado);
    Fixture f;
    f.server.data().inventario =
        QJsonArray{QJsonObject{{"id", 1}, {"nombre", "Arroz"}, {"cantidad", cantidad}}};
    QCoro::waitFor(f.data()->cargarProductos());
    // The row's labels may appear a little after the load ends, so the first one is waited for.
    // The checks after it then read the labels directly.
    QTRY_VERIFY(f.page->findChild<QLabel *>(QStringLiteral("inventario0_0")));
    QCOMPARE(f.text(QStringLiteral("inventario0_0")), QStringLiteral("Arroz"));
    QCOMPARE(f.text(QStringLiteral("inventario0_1")), shown);
    QCOMPARE(f.text(QStringLiteral("inventario0_2")), estado);
    // The label of the second row exists but is hidden, as there is one product. Test its
    // visibility, not its absence.
    QVERIFY(!f.page->findChild<QLabel *>(QStringLiteral("inventario1_0"))->isVisible());
    QVERIFY(!f.page->findChild<QLabel *>(QStringLiteral("inventarioVacio"))->isVisible());
}

void TestInicioPage::inventoryTableScrollsSideways_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("1280") << 1280 << false;
    QTest::newRow("420") << 420 << true;
}

// A narrow window scrolls the summary sideways instead of cutting its columns; a name too long for
// its column is elided there (whole in the tooltip) and never widens the table.
void TestInicioPage::inventoryTableScrollsSideways() {
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    Fixture f;
    // Six letters repeated 400 times make 2400 characters, far more than a column can show at
    // either width.
    const QString largo = QStringLiteral("Harina").repeated(400);
    f.server.data().inventario =
        QJsonArray{QJsonObject{{"id", 1}, {"nombre", largo}, {"cantidad", 3}},
                   QJsonObject{{"id", 2}, {"nombre", "Queso costeño"}, {"cantidad", 9}}};
    QCoro::waitFor(f.data()->cargarProductos());
    f.setWidth(width);
    QTRY_VERIFY(f.page->findChild<QScrollArea *>(QStringLiteral("scrollInventario")));
    auto *scroll = f.page->findChild<QScrollArea *>(QStringLiteral("scrollInventario"));
    // A scroll bar's maximum is above 0 exactly when the content is wider than the viewport, so
    // this one comparison covers both rows of the table.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum() > 0, scrolls);
    // The bound shows that the long name did not stretch the content, which would otherwise run to
    // many thousands of pixels.
    QVERIFY(scroll->widget()->width() < 1000);
    auto *nombre = f.page->findChild<QLabel *>(QStringLiteral("inventario0_0"));
    // U+2026 is the ellipsis character. The label's own text is shortened, so `text()` doesn't
    // return the product's full name.
    QVERIFY(nombre->text().endsWith(QChar(0x2026)));
    QVERIFY(nombre->text().size() < 100);
    // Holds for the full name or a leading part of it, but not for the elided text, whose ellipsis
    // never occurs in the name.
    QVERIFY(largo.startsWith(nombre->toolTip()));
    QCOMPARE(f.text(QStringLiteral("inventario1_0")), QStringLiteral("Queso costeño"));
    // A name that fits its column gets no tooltip.
    QVERIFY(f.page->findChild<QLabel *>(QStringLiteral("inventario1_0"))->toolTip().isEmpty());
}

// More products after the summary was first shown: every row of the eight fits in sight (the
// scroll area had kept the height of the first two).
void TestInicioPage::inventoryTableGrowsWithItsRows() {
    Fixture f;
    // Builds `n` products with ids and names counted from 1, so row index 7 belongs to "Producto
    // 8".
    const auto productos = [](int n) {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a.append(QJsonObject{
                {"id", i + 1}, {"nombre", QStringLiteral("Producto %1").arg(i + 1)}, {"cantidad", 20}});
        return a;
    };
    f.server.data().inventario = productos(2);
    QCoro::waitFor(f.data()->cargarProductos());
    QTRY_VERIFY(f.page->findChild<QLabel *>(QStringLiteral("inventario1_0")));
    auto *scroll = f.page->findChild<QScrollArea *>(QStringLiteral("scrollInventario"));
    // The two-row table must have been laid out on screen before more products arrive. Otherwise
    // the test would see a first layout and not a growing one.
    QTRY_VERIFY(scroll->isVisible() && scroll->height() > 40);
    // Twelve products are more than the summary's eight rows, so the row with index 7 is the last
    // one shown.
    f.server.data().inventario = productos(12);
    QCoro::waitFor(f.data()->cargarProductos());
    auto *last = f.page->findChild<QLabel *>(QStringLiteral("inventario7_0"));
    QCOMPARE(last->text(), QStringLiteral("Producto 8"));
    QTRY_VERIFY(last->isVisible());
    // The last row's bottom inside the viewport.
    QTRY_VERIFY(last->mapTo(scroll->viewport(), QPoint(0, last->height() - 1)).y() <
                scroll->viewport()->height());
}

// The card for a tab that the role lacks is still on the page. Tapping it gives a message and
// leaves the tab alone, while the card of a permitted tab switches to it.
void TestInicioPage::quickActionOfAMissingTab() {
    Fixture f(QStringLiteral("mesero"), 3);
    auto *caja = f.page->findChild<AnimatedTapCard *>(QStringLiteral("accionCaja"));
    QVERIFY(caja);
    QTest::mouseClick(caja, Qt::LeftButton);
    QTRY_COMPARE(f.messages->size(), 1);
    QCOMPARE(f.messages->first().at(0).toString(), QStringLiteral("No tienes acceso a Caja"));
    // Checked after the message has arrived, so the tap has been dealt with by then and the
    // unchanged tab means something.
    QCOMPARE(f.shell->currentTab(), QStringLiteral("Inicio"));
    auto *pedidos = f.page->findChild<AnimatedTapCard *>(QStringLiteral("accionPedidos"));
    QTest::mouseClick(pedidos, Qt::LeftButton);
    QTRY_COMPARE(f.shell->currentTab(), QStringLiteral("Pedidos"));
}

void TestInicioPage::layouts_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("metrics");
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("twoColumns");
    // The widths sit on both sides of the two breakpoints: from 1000 to 999 the metrics drop from
    // 4 columns to 1 and the actions from 4 to 2, and from 700 to 699 the actions drop to 1.
    QTest::newRow("1280") << 1280 << 4 << 4 << true;
    QTest::newRow("1000") << 1000 << 4 << 4 << true;
    QTest::newRow("999") << 999 << 1 << 2 << false;
    QTest::newRow("700") << 700 << 1 << 2 << false;
    QTest::newRow("699") << 699 << 1 << 1 << false;
}

void TestInicioPage::layouts() {
    QFETCH(int, width);
    QFETCH(int, metrics);
    QFETCH(int, actions);
    QFETCH(bool, twoColumns);
    Fixture f;
    f.setWidth(width);
    QCOMPARE(f.page->metricColumns(), metrics);
    QCOMPARE(f.page->actionColumns(), actions);
    QCOMPARE(f.page->isWideLayout(), twoColumns);
    // The column counts can be read at once, but the positions below are valid only after the
    // layout has placed the sections, which takes a turn of the event loop.
    QTest::qWait(50);
    auto *chart = f.page->findChild<QWidget *>(QStringLiteral("seccionGrafico"));
    auto *insights = f.page->findChild<QWidget *>(QStringLiteral("seccionInsights"));
    // Both corners are converted to the page's coordinates, since positions relative to different
    // parents could not be compared.
    const QPoint a = chart->mapTo(f.page.get(), QPoint());
    const QPoint b = insights->mapTo(f.page.get(), QPoint());
    // Side by side, or stacked with the insights below the chart.
    QCOMPARE(b.x() > a.x(), twoColumns);
    // The 1 subtracted lets the insights start right at the chart's lower edge. With a chart at y
    // 100 and 300 high, a section at y 400 passes because 400 > 399.
    QCOMPARE(b.y() > a.y() + chart->height() - 1, !twoColumns);
}

void TestInicioPage::salesDialog() {
    Fixture f;
    f.load();
    // The dialog is modal and the call that opens it returns once it is closed. The checks and the
    // click are therefore scheduled beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(300, [&f] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("dialogoHistorico"));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("tablaHistorico"));
        QVERIFY(table);
        // The server's month of cuts, newest first.
        QCOMPARE(table->rowCount(), 30);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Fecha"));
        QCOMPARE(table->item(0, 0)->text(), QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(table->item(0, 1)->text().startsWith(QLatin1Char('$')));
        d->findChild<QPushButton *>(QStringLiteral("dialogAbrirVentas"))->click();
    });
    // Returns after the timer's click has closed the dialog, so the new tab can be checked
    // straight away.
    QCoro::waitFor(f.page->abrirHistoricoVentasGrafico());
    QCOMPARE(f.shell->currentTab(), QStringLiteral("Inventario"));

    // Without history nor sales: the text, and "Cerrar" stays.
    f.server.data().ventas = QJsonArray();
    // The emptied sales reach the shell's data through this second load; changing the server alone
    // would leave the earlier history in place.
    f.load();
    QTimer::singleShot(300, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("historicoVacio"))->text(),
                 QStringLiteral("No hay ventas cerradas para mostrar."));
        d->findChild<QPushButton *>(QStringLiteral("dialogCerrar"))->click();
    });
    // The first half left the shell on "Inventario", so the tab is noted here and not assumed to
    // be "Inicio".
    const QString before = f.shell->currentTab();
    QCoro::waitFor(f.page->abrirHistoricoVentasGrafico());
    QCOMPARE(f.shell->currentTab(), before);
}

void TestInicioPage::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    // Three widths in two palettes give six rows, tagged "light 1280", "dark 1280" and so on.
    for (int w : {1280, 999, 420}) {
        QTest::addRow("light %d", w) << false << w;
        QTest::addRow("dark %d", w) << true << w;
    }
}

void TestInicioPage::renders() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // Following the theme state comes before the change of palette, and both come before the
    // fixture, so the page is built in the colours under test.
    OrvaneVisuals::followThemeState();
    ThemeState::current().setDark(dark);
    Fixture f;
    f.load();
    // A forecast as the AI would continue the history.
    f.data()->updateDashboard([](DashboardState &s) {
        // An empty history gives 0, and the forecast is then a flat line of zeros.
        const double last = s.salesHistory.isEmpty() ? 0 : s.salesHistory.last().value("total").toDouble();
        // Each step adds 4 percent of the last total: from 100000 the five points are 104000,
        // 108000, 112000, 116000 and 120000. The estimate for the next cut equals the first of
        // them.
        for (int i = 1; i <= 5; ++i)
            s.forecastSeries.append(
                QJsonObject{{"fecha", QStringLiteral("+%1").arg(i)}, {"total", last * (1 + 0.04 * i)}});
        s.nextCutEstimate = last * 1.04;
    });
    f.setWidth(width, 2400);
    QTest::qWait(600); // entrances
    InicioSalesChart *chart = f.page->chart();
    // The points are computed from the chart's own data and size, so their positions are the ones
    // the widget uses and the hover lands on a real point.
    const auto pts = inicio::chart::points(chart->data(), chart->size());
    // Makes index 28 below valid, and asks for more points than the 30 cuts of the server's month,
    // so the forecast must be among them.
    QVERIFY(pts.size() > 30);
    chart->hoverAt(pts.at(28).position);
    // Gives the hover time to show before the picture is taken.
    QTest::qWait(250);
    const QImage image =
        support::render(f.page.get(), QStringLiteral("inicio-%1-%2").arg(dark ? "dark" : "light").arg(width));
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-inicio"));
    QDir().mkpath(dir);
    QVERIFY(image.save(QStringLiteral("%1/inicio-%2-%3.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(width)));
    // The image is measured in device pixels: at a ratio of 2, a page 420 wide gives an image 840
    // wide.
    QCOMPARE(image.width(), width * int(image.devicePixelRatio()));
    // The palette outlives this fixture, so it is set back to light for whatever runs next.
    ThemeState::current().setDark(false);
}

// Widgets need a QApplication, which this macro creates. The .moc file is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestInicioPage)
#include "test_inicio_page.moc"
