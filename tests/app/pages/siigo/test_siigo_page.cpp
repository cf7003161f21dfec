// The "Siigo" page offscreen over its controller and the development server: the fields follow a
// load, the access key field is emptied after a successful save and never filled back, the buttons
// wait for a running save, the log shows its ten newest lines, and renders in both palettes at a
// wide and a narrow width.

#include "app/pages/siigo/siigo_controller.h"
#include "app/pages/siigo/siigo_page.h"
#include "app/pages/siigo/siigo_widgets.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"
#include "theme/icon_button.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using support::named;

namespace {

// The page holds a plain pointer to the controller. Members are destroyed in reverse order, so the
// page must stay declared after the controller in order to go first.
struct Fixture : support::PageFixture {
    std::unique_ptr<SiigoController> c;
    std::unique_ptr<SiigoPage> page;

    Fixture() : PageFixture(QStringLiteral("admin")) {
        c = std::make_unique<SiigoController>(context);
        page = std::make_unique<SiigoPage>(c.get());
        page->resize(1280, 900);
        page->show();
    }
    // Runs the first load to its end, so a test starts from filled fields and an idle controller.
    // It must return void, because QTRY_VERIFY leaves with a bare return on a timeout.
    void start() {
        c->activated();
        QTRY_VERIFY(!c->cargando());
    }
    QLineEdit *edit(const char *name) const { return named<QLineEdit>(page.get(), QLatin1String(name)); }
    QPushButton *button(const char *name) const {
        return named<QPushButton>(page.get(), QLatin1String(name));
    }
    QString estado() const { return named<QLabel>(page.get(), QStringLiteral("siigoEstado"))->text(); }
    // Counts the log rows that are visible, from siigoLog0 up to the last of the kLogVisible
    // names, so hidden rows do not count.
    int shownLines() const {
        int n = 0;
        for (int i = 0; i < siigo::kLogVisible; ++i)
            n += support::shown(page.get(), QStringLiteral("siigoLog%1").arg(i)) ? 1 : 0;
        return n;
    }
};

} // namespace

class TestSiigoPage : public QObject {
    Q_OBJECT
private slots:
    void loadFillsTheFields();
    void aSavedKeyLeavesTheField();
    void aRefusedSaveKeepsWhatWasTyped();
    void buttonsWaitForASave();
    void theLogShowsTenLines();
    void renders_data();
    void renders();
};

void TestSiigoPage::loadFillsTheFields() {
    Fixture f;
    QCOMPARE(f.estado(), QStringLiteral("Sin comprobar"));
    QVERIFY(support::shown(f.page.get(), QStringLiteral("siigoLogVacio")));
    QCOMPARE(named<QLabel>(f.page.get(), QStringLiteral("siigoLogVacio"))->text(),
             QStringLiteral("Aun no hay requests de prueba."));
    // Typed before the load to show that loading empties the key field and does not keep an
    // unsaved entry.
    QTest::keyClicks(f.edit("fieldSiigoClave"), QStringLiteral("sin-guardar"));
    f.start();
    QCOMPARE(f.estado(), QStringLiteral("Configurado y activo"));
    QCOMPARE(f.edit("fieldSiigoUsuario")->text(), QStringLiteral("contabilidad@dorvaluneta.example"));
    QCOMPARE(f.edit("fieldSiigoPartner")->text(), QStringLiteral("Orvane"));
    QCOMPARE(f.edit("fieldSiigoClave")->text(), QString());
    QCOMPARE(f.edit("fieldSiigoClave")->echoMode(), QLineEdit::Password);
    QCOMPARE(f.edit("fieldSiigoClave")->placeholderText(),
             QStringLiteral("Access key (dejalo vacio para conservar la actual)"));
    // The reload button runs a load.
    QTest::mouseClick(named<IconButton>(f.page.get(), QStringLiteral("btnRecargar")), Qt::LeftButton);
    // One request comes from start() and the second from the click.
    QTRY_COMPARE(f.server.requests(DevServer::Account, QStringLiteral("/siigo.php")).size(), 2);
}

void TestSiigoPage::aSavedKeyLeavesTheField() {
    Fixture f;
    f.start();
    QTest::keyClicks(f.edit("fieldSiigoClave"), QStringLiteral("Nueva-Clave-77"));
    QTest::mouseClick(f.button("btnGuardar"), Qt::LeftButton);
    // The click only starts the save, so the test waits for the final status text before looking
    // at the field.
    QTRY_COMPARE(f.estado(), QStringLiteral("Configuracion Siigo guardada"));
    QCOMPARE(f.edit("fieldSiigoClave")->text(), QString());
    // Clearing the text is not enough: with undo history left, Ctrl+Z could bring the key back
    // into the field.
    QVERIFY(!f.edit("fieldSiigoClave")->isUndoAvailable());
    QVERIFY(!f.c->hayClave());
    // No request to this path follows the save by itself, so the last one recorded is the PUT with
    // the typed key.
    const QJsonObject sent =
        f.server.requests(DevServer::Account, QStringLiteral("/siigo.php")).last().json();
    QCOMPARE(sent.value(QStringLiteral("access_key")).toString(), QStringLiteral("Nueva-Clave-77"));
    // Row 0 shows the newest line.
    QCOMPARE(named<SiigoLogLine>(f.page.get(), QStringLiteral("siigoLog0"))->text(),
             QStringLiteral("Guardar config: HTTP 200"));
    // A later load leaves it empty too.
    QTest::mouseClick(named<IconButton>(f.page.get(), QStringLiteral("btnRecargar")), Qt::LeftButton);
    QTRY_VERIFY(!f.c->cargando());
    QCOMPARE(f.edit("fieldSiigoClave")->text(), QString());
}

void TestSiigoPage::aRefusedSaveKeepsWhatWasTyped() {
    Fixture f;
    f.start();
    // Set after start() and limited to PUT, so the load gets its normal answer and only the save
    // is refused.
    DevServer::Fault refused;
    refused.status = 400;
    refused.body = R"({"error":"Falta la access key de Siigo"})";
    refused.method = "PUT";
    f.server.setFault(DevServer::Account, QStringLiteral("/siigo.php"), refused);
    QTest::keyClicks(f.edit("fieldSiigoClave"), QStringLiteral("abc"));
    QTest::mouseClick(f.button("btnGuardar"), Qt::LeftButton);
    QTRY_COMPARE(f.estado(), QStringLiteral("Falta la access key de Siigo"));
    // The text stays so that the user can correct it and try again. Only a successful save or a
    // load empties the field.
    QCOMPARE(f.edit("fieldSiigoClave")->text(), QStringLiteral("abc"));
}

void TestSiigoPage::buttonsWaitForASave() {
    Fixture f;
    f.start();
    DevServer::Fault slow;
    // Keeps the save running long enough for the checks below to see the busy state.
    slow.delayMs = 500;
    slow.method = "PUT";
    f.server.setFault(DevServer::Account, QStringLiteral("/siigo.php"), slow);
    QTest::mouseClick(f.button("btnGuardar"), Qt::LeftButton);
    // mouseClick() delivers the event directly, so the page has already switched to its busy look
    // when it returns.
    QCOMPARE(f.button("btnGuardar")->text(), QStringLiteral("Guardando..."));
    QVERIFY(!f.button("btnGuardar")->isEnabled());
    QVERIFY(!f.button("btnProbarProductos")->isEnabled());
    QVERIFY(!f.button("btnProbarClientes")->isEnabled());
    // The button name is built from the label "Tipos factura" without its space.
    QVERIFY(!f.button("btnProbarTiposfactura")->isEnabled());
    // A reload may start during a save.
    QVERIFY(named<IconButton>(f.page.get(), QStringLiteral("btnRecargar"))->isEnabled());
    // Once the save has ended, the button's text and the test buttons must come back without a
    // reload.
    QTRY_VERIFY(!f.c->guardando());
    QCOMPARE(f.button("btnGuardar")->text(), QStringLiteral("Guardar"));
    QVERIFY(f.button("btnProbarProductos")->isEnabled());
}

void TestSiigoPage::theLogShowsTenLines() {
    Fixture f;
    f.start();
    for (int i = 0; i < 8; ++i) {
        QTest::mouseClick(f.button("btnProbarClientes"), Qt::LeftButton);
        // The click logs "Probando Clientes..." at once; the answer follows.
        QCOMPARE(f.c->log().first(), QStringLiteral("Probando Clientes..."));
        // Waiting for each answer before the next click keeps start and result lines in pairs.
        QTRY_VERIFY(f.c->log().first().startsWith(QStringLiteral("Clientes: HTTP")));
    }
    // Eight clicks write 16 lines and the load writes none. The controller keeps 12 of them and
    // the page shows 10.
    QCOMPARE(f.c->log().size(), 12);
    QCOMPARE(f.shownLines(), 10);
    // The text for an empty log must give way as soon as there are lines.
    QVERIFY(!support::shown(f.page.get(), QStringLiteral("siigoLogVacio")));
    QCOMPARE(named<SiigoLogLine>(f.page.get(), QStringLiteral("siigoLog0"))->text(),
             QStringLiteral("Clientes: HTTP 200 / Siigo 200 - 1 resultados"));
}

// The two widths lie on either side of the point where the fields change from one row to two, and
// each is drawn in both palettes.
void TestSiigoPage::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light wide") << false << 1280;
    QTest::newRow("dark wide") << true << 1280;
    QTest::newRow("light narrow") << false << 420;
    QTest::newRow("dark narrow") << true << 420;
}

void TestSiigoPage::renders() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The palette is chosen before the fixture is built, so the page is created with it and needs
    // no switch afterwards.
    OrvaneVisuals::followThemeState();
    ThemeState::current().setDark(dark);
    Fixture f;
    // The narrow page is made taller, 1300 against 900, because its fields are stacked.
    f.page->resize(width, width > 700 ? 900 : 1300);
    f.start();
    DevServer::Fault siigoRefused;
    siigoRefused.status = 200;
    siigoRefused.body = R"({"status_code":401,"error":"Siigo rechazo las credenciales"})";
    // The forced answer is used up by the first test, so the second gets the server's normal one.
    // The picture then shows both a refused and a successful result.
    siigoRefused.times = 1;
    siigoRefused.method = "POST";
    f.server.setFault(DevServer::Account, QStringLiteral("/siigo.php"), siigoRefused);
    QTest::mouseClick(f.button("btnProbarProductos"), Qt::LeftButton);
    // Two lines mean that the first test has its answer. Waiting here makes sure that test, and
    // not the next, takes the forced answer.
    QTRY_COMPARE(f.c->log().size(), 2);
    QTest::mouseClick(f.button("btnProbarTiposfactura"), Qt::LeftButton);
    QTRY_COMPARE(f.c->log().size(), 4);
    QTest::qWait(600); // entrances
    // The user and partner fields stand side by side only on a wide panel.
    const QLineEdit *user = f.edit("fieldSiigoUsuario");
    const QLineEdit *partner = f.edit("fieldSiigoPartner");
    // Positions are mapped to the page before they are compared, since y() alone is relative to
    // each field's own parent.
    if (width >= 1000)
        QCOMPARE(user->mapTo(f.page.get(), QPoint()).y(), partner->mapTo(f.page.get(), QPoint()).y());
    else
        QVERIFY(partner->mapTo(f.page.get(), QPoint()).y() > user->mapTo(f.page.get(), QPoint()).y());
    const QImage image = f.page->grab().toImage();
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-siigo"));
    // QImage::save() does not create folders, so the folder must exist first.
    QDir().mkpath(dir);
    // The name carries palette and width, for example siigo-dark-420.png, so the four rows do not
    // overwrite each other. The test checks that the picture was written, not how it looks.
    QVERIFY(image.save(QStringLiteral("%1/siigo-%2-%3.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(width)));
    // The theme state is shared by the whole process, so it is set back to light for whatever runs
    // next.
    ThemeState::current().setDark(false);
}

// Widgets need a full QApplication, so this test uses QTEST_MAIN and not the version without a
// GUI.
QTEST_MAIN(TestSiigoPage)
#include "test_siigo_page.moc"
