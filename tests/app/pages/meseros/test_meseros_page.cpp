// The "Meseros" page offscreen over its controller and the development server: the form follows
// the selected row, "Modificar" and "Quitar" only with a selection, removal asks first, the sub-tab
// of "Inventario" shares the shell's controller of the tab, and renders in both palettes at a
// wide and a narrow width.

#include "app/pages/inventario/inventario_page.h"
#include "app/pages/meseros/meseros_controller.h"
#include "app/pages/meseros/meseros_page.h"
#include "app/pages/meseros/meseros_widgets.h"
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/state_pane.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

using support::named;

namespace {

// Signs in as "admin" through PageFixture and puts a visible page over its own controller. The
// page works on the raw pointer c.get(), so `page` is declared after `c`: members are destroyed in
// reverse order and the page goes before the controller it uses.
struct Fixture : support::PageFixture {
    std::unique_ptr<MeserosController> c;
    std::unique_ptr<MeserosPage> page;

    Fixture() : PageFixture(QStringLiteral("admin")) {
        // Set up before the page exists, because removalAsksFirst counts the recorded dialog
        // requests from zero and queues its own answers; leftovers of an earlier test function
        // would shift both.
        dialogs::setTestMode(true);
        dialogs::clearTestState();
        c = std::make_unique<MeserosController>(context);
        page = std::make_unique<MeserosPage>(c.get());
        page->resize(1280, 820);
        page->show();
    }
    void start() {
        c->activated();
        QTRY_VERIFY(c->cargado());
        QTRY_VERIFY(!c->cargando());
    }
    QLineEdit *edit(const char *name) const { return named<QLineEdit>(page.get(), QLatin1String(name)); }
    QPushButton *button(const char *name) const {
        return named<QPushButton>(page.get(), QLatin1String(name));
    }
    MeserosTableView *table() const {
        return named<MeserosTableView>(page.get(), QStringLiteral("meserosTable"));
    }
    // Selects through a real mouse click instead of a controller call, so the path from table to
    // controller to form is under test. visualRect() answers in viewport coordinates, and item
    // views take their mouse events on the viewport, hence the click goes there.
    void clickRow(int row) {
        MeserosTableView *t = table();
        const QRect r = t->visualRect(t->model()->index(row, 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The position in the controller's list doubles as the table row, which holds as long as the
    // table shows the list in its own order. An unknown user gives -1, which removalAsksFirst uses
    // to see that the account is gone.
    int rowOf(const QString &username) const {
        for (qsizetype i = 0; i < c->personal().size(); ++i)
            if (meseros::detail::celda(c->personal().at(i), meseros::ColUsuario) == username)
                return int(i);
        return -1;
    }
};

} // namespace

// QtTest runs the private slots one after another and calls renders() once per row of
// renders_data(). Each slot builds its own server and page, so the row counts below start from the
// same accounts.
class TestMeserosPage : public QObject {
    Q_OBJECT
private slots:
    void tableAndButtonsFollowTheSelection();
    void typingRegistersAnAccount();
    void removalAsksFirst();
    void emptyAndFailedLists();
    void anotherPlacementSharesTheController();
    void renders_data();
    void renders();
};

void TestMeserosPage::tableAndButtonsFollowTheSelection() {
    Fixture f;
    f.start();
    MeserosTableView *t = f.table();
    QVERIFY(t->isVisible());
    // The development server starts with seven accounts. The other tests count from here: eight
    // after a registration, six after a removal.
    QCOMPARE(t->model()->rowCount(), 7);
    QCOMPARE(t->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    QCOMPARE(t->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Estado"));
    QVERIFY(f.button("btnRegistrar")->isEnabled());
    QVERIFY(!f.button("btnModificar")->isEnabled());
    QVERIFY(!f.button("btnQuitar")->isEnabled());

    const int row = f.rowOf(QStringLiteral("cocina"));
    f.clickRow(row);
    QCOMPARE(f.edit("fieldNombre")->text(), QStringLiteral("Camilo Cocina"));
    QCOMPARE(f.edit("fieldDocumento")->text(), QStringLiteral("4040"));
    QCOMPARE(f.edit("fieldUsuario")->text(), QStringLiteral("cocina"));
    QCOMPARE(named<QComboBox>(f.page.get(), QStringLiteral("comboRol"))->currentText(),
             QStringLiteral("Cocina"));
    // A selected account never brings a password into the form; the field stays empty while the
    // others fill.
    QCOMPARE(f.edit("fieldPassword")->text(), QString());
    QVERIFY(f.button("btnModificar")->isEnabled());
    QVERIFY(f.button("btnQuitar")->isEnabled());
    QCOMPARE(t->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), row);

    // Clearing has to drop the selection together with the text. If the row stayed selected,
    // "Modificar" would stay enabled over an empty form.
    QTest::mouseClick(f.button("btnLimpiar"), Qt::LeftButton);
    QCOMPARE(f.edit("fieldNombre")->text(), QString());
    QCOMPARE(named<QComboBox>(f.page.get(), QStringLiteral("comboRol"))->currentText(),
             QStringLiteral("Mesero"));
    QVERIFY(!f.button("btnModificar")->isEnabled());
    QVERIFY(t->selectionModel()->selectedRows().isEmpty());
}

// Goes through the keyboard from the first field to Return in the password field, which submits
// the form without a click on "Registrar".
void TestMeserosPage::typingRegistersAnAccount() {
    Fixture f;
    f.start();
    QTest::keyClicks(f.edit("fieldNombre"), QStringLiteral("Laura Gomez"));
    QTest::keyClicks(f.edit("fieldDocumento"), QStringLiteral("1032456789"));
    QTest::keyClicks(f.edit("fieldUsuario"), QStringLiteral("laura.gomez"));
    auto *rol = named<QComboBox>(f.page.get(), QStringLiteral("comboRol"));
    rol->setFocus();
    QTest::keyClick(rol, Qt::Key_Down); // Mesero -> Caja
    QCOMPARE(rol->currentText(), QStringLiteral("Caja"));
    QTest::keyClicks(f.edit("fieldPassword"), QStringLiteral("clave123"));
    QCOMPARE(f.edit("fieldPassword")->echoMode(), QLineEdit::Password);
    QTest::keyClick(f.edit("fieldPassword"), Qt::Key_Return);
    // The new row appears only once the server has answered and the list is up to date. The form
    // is compared right after without waiting, so it must already be reset when the row shows.
    QTRY_COMPARE(f.table()->model()->rowCount(), 8);
    QCOMPARE(f.edit("fieldNombre")->text(), QString());
    QCOMPARE(f.edit("fieldPassword")->text(), QString());
    QCOMPARE(rol->currentText(), QStringLiteral("Mesero"));
    const QJsonObject sent =
        f.server.requests(DevServer::Account, QStringLiteral("/registrar_mesero.php")).first().json();
    // The combo shows a name but the request carries a number: "Caja", one step below the default
    // "Mesero", travels as 2.
    QCOMPARE(sent.value(QStringLiteral("rol_id")).toInt(), 2);
    QCOMPARE(sent.value(QStringLiteral("password")).toString(), QStringLiteral("clave123"));
}

void TestMeserosPage::removalAsksFirst() {
    Fixture f;
    f.start();
    f.clickRow(f.rowOf(QStringLiteral("mesero2")));
    // The answer is queued before the click, since nobody is there to press a button when the
    // question comes up.
    dialogs::pushConfirmAnswer(false);
    QTest::mouseClick(f.button("btnQuitar"), Qt::LeftButton);
    QTRY_COMPARE(dialogs::requests().size(), 1);
    const dialogs::Request ask = dialogs::requests().first();
    QCOMPARE(ask.title, QStringLiteral("Quitar personal"));
    QCOMPARE(ask.text, QStringLiteral("¿Quitar la cuenta de Mateo Mesero? Ya no podrá iniciar sesión."));
    // Gives a wrongly sent removal time to reach the server; without the pause the empty log would
    // prove nothing.
    QTest::qWait(50);
    QVERIFY(f.server.requests(DevServer::Account, QStringLiteral("/eliminar_mesero.php")).isEmpty());
    QVERIFY(f.c->haySeleccion());
    QVERIFY(f.button("btnQuitar")->isEnabled());

    dialogs::pushConfirmAnswer(true);
    // The row is not clicked again: the refusal above kept the selection, and this second press
    // depends on it.
    QTest::mouseClick(f.button("btnQuitar"), Qt::LeftButton);
    QTRY_COMPARE(f.table()->model()->rowCount(), 6);
    // One request over both presses, so the refused one sent nothing, not even late.
    QCOMPARE(f.server.requests(DevServer::Account, QStringLiteral("/eliminar_mesero.php")).size(), 1);
    QCOMPARE(f.rowOf(QStringLiteral("mesero2")), -1);
    QVERIFY(!f.button("btnQuitar")->isEnabled());
}

// Does without start(), which waits for a successful load. The fault is in place before
// activated(), so the very first load fails and the pane has no earlier list to fall back on.
void TestMeserosPage::emptyAndFailedLists() {
    Fixture f;
    auto *pane = named<StatePane>(f.page.get(), QStringLiteral("meserosState"));
    DevServer::Fault down;
    down.status = 500;
    f.server.setFault(DevServer::Account, QStringLiteral("/meseros.php"), down);
    f.c->activated();
    QTRY_COMPARE(pane->state(), StatePane::State::Error);
    QCOMPARE(pane->text(), QStringLiteral("No se pudo cargar el personal"));
    // Replaces the fault on the same path: an answer of 200 with "[]" is a successful load of
    // nobody. The retry button has to start a new load that takes the pane from Error to Empty,
    // each with its own text.
    DevServer::Fault empty;
    empty.status = 200;
    empty.body = "[]";
    f.server.setFault(DevServer::Account, QStringLiteral("/meseros.php"), empty);
    QTest::mouseClick(pane->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(pane->state(), StatePane::State::Empty);
    QCOMPARE(pane->text(), QStringLiteral("No hay meseros registrados todavía."));
}

// Needs the whole shell instead of the fixture, because the sharing happens in the shell's
// MainController. Selecting through one placement and reading the form of the other shows that
// both work on one object.
void TestMeserosPage::anotherPlacementSharesTheController() {
    TestEnv env;
    DevServer &server = env.startServer();
    TestEnv::shortRetries();
    env.signIn(QStringLiteral("admin"));
    dialogs::setTestMode(true);
    HomeView shell(1, 1);
    shell.resize(1280, 820);
    shell.show();
    MainController *home = shell.controller();
    // The sub-tab of "Inventario" is built over the shell's controller of the "Meseros" tab.
    home->goToTab(QStringLiteral("Inventario"));
    InventarioPage *inventario = nullptr;
    QTRY_VERIFY((inventario = shell.findChild<InventarioPage *>()));
    QTabBar *tabs = inventario->tabBar();
    // Looks the sub-tab up by its text, so the order of the tabs in "Inventario" may change.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Meseros"))
            tabs->setCurrentIndex(i);
    MeserosPage *sub = nullptr;
    QTRY_VERIFY((sub = inventario->findChild<MeserosPage *>()));
    // A QPointer turns null when its object is deleted, which lets the last check watch the
    // controller end without touching freed memory.
    QPointer<MeserosController> tab =
        qobject_cast<MeserosController *>(home->existingController(QStringLiteral("Meseros")));
    QVERIFY(tab);
    QCOMPARE(sub->controller(), tab.data());
    QTRY_VERIFY(tab->cargado());
    // What one placement selects, the other shows.
    tab->seleccionarFila(0);
    QCOMPARE(named<QLineEdit>(sub, QStringLiteral("fieldNombre"))->text(), QStringLiteral("Carlos Caja"));
    home->goToTab(QStringLiteral("Meseros"));
    // The sub-tab's page has to be gone first; otherwise findChild() could return it instead of
    // the tab's own page.
    QTRY_VERIFY(!shell.findChild<InventarioPage *>());
    auto *own = shell.findChild<MeserosPage *>();
    QVERIFY(own);
    QCOMPARE(own->controller(), tab.data());
    QCOMPARE(named<QLineEdit>(own, QStringLiteral("fieldNombre"))->text(), QStringLiteral("Carlos Caja"));
    QVERIFY(server.requests(DevServer::Account, QStringLiteral("/meseros.php")).size() >= 1);
    // The controller ends with the shell's session.
    home->dispose();
    // The lookup must come back empty at once, while the object itself may be deleted a little
    // later, so the next check waits.
    QVERIFY(!home->existingController(QStringLiteral("Meseros")));
    QTRY_VERIFY(!tab);
}

// Palette and width together are unique in each row, and the image names are built from these two.
// The one row without a selection renders the empty form.
void TestMeserosPage::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("selected");
    QTest::newRow("light wide") << false << 1280 << true;
    QTest::newRow("dark wide") << true << 1280 << true;
    QTest::newRow("light narrow") << false << 420 << false;
    QTest::newRow("dark narrow") << true << 420 << true;
}

void TestMeserosPage::renders() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(bool, selected);
    // The palette is chosen before the fixture builds the page, so the page is created under it.
    OrvaneVisuals::followThemeState();
    ThemeState::current().setDark(dark);
    Fixture f;
    // The stacked narrow layout needs more height: 420 wide gets 1500, 1280 wide gets 820.
    f.page->resize(width, width > 700 ? 820 : 1500);
    f.start();
    if (selected)
        f.clickRow(1);
    QTest::qWait(600); // entrances
    const QImage image = f.page->grab().toImage();
    // grab() returns device pixels: at a ratio of 2 the page of 1280 gives an image 2560 wide.
    QCOMPARE(image.width(), width * int(image.devicePixelRatio()));
    // Narrow, the form and the list stand one above the other; wide, side by side.
    const QWidget *form = named<QWidget>(f.page.get(), QStringLiteral("meserosFormPanel"));
    const QWidget *list = named<QWidget>(f.page.get(), QStringLiteral("meserosListPanel"));
    // Both corners are mapped to the page, as positions relative to different parents could not be
    // compared. Stacked, a form at y 100 with height 400 ends at 499, so the list must start at
    // 500 or below.
    const QPoint formAt = form->mapTo(f.page.get(), QPoint());
    const QPoint listAt = list->mapTo(f.page.get(), QPoint());
    if (width >= MeserosPage::kSideBySideMin)
        QCOMPARE(formAt.y(), listAt.y());
    else
        QVERIFY(listAt.y() > formAt.y() + form->height() - 1);
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-meseros"));
    QDir().mkpath(dir);
    QVERIFY(image.save(QStringLiteral("%1/meseros-%2-%3.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(width)));
    ThemeState::current().setDark(false);
}

QTEST_MAIN(TestMeserosPage)
#include "test_meseros_page.moc"
