// The "Comandas" page on the offscreen platform: its rows and buttons, the recent cards with their
// busy marks, the categories and date dialogs, the printer choice, the painted history, and renders
// at the breakpoints in both palettes. The controller talks to the development server on loopback.

#include "app/pages/comandas/comandas_controller.h"
#include "app/pages/comandas/comandas_page.h"
#include "app/pages/comandas/comandas_widgets.h"
#include "app/shell/event_hub.h"
#include "app/shell/tabs.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"

#include <QCalendarWidget>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds the payload of a print job with a single item, quantity 2. The "mesa" key is left out
// only for a null QString; an empty but non-null string would still be inserted.
// recentCardsWithBusyMarks() passes QString() to get a comanda with no table.
QJsonObject comanda(const QString &mesa, const QString &plato, const QString &categoria) {
    QJsonObject o{
        {QStringLiteral("tipo"), QStringLiteral("comanda")},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), plato},
                                                         {QStringLiteral("cantidad"), 2},
                                                         {QStringLiteral("categoria"), categoria}}}}};
    if (!mesa.isNull())
        o.insert(QStringLiteral("mesa"), mesa);
    return o;
}

// A fault with only the delay set and every other field at its default. Holding a reply for, say,
// 300 ms leaves time to check the busy texts and disabled buttons before the answer changes them
// back.
DevServer::Fault delayed(int ms) {
    DevServer::Fault f;
    f.delayMs = ms;
    return f;
}

// One live page over its own server and controller, built afresh by each test that needs it. The
// page holds a raw pointer to the controller, so the controller is declared first and must outlive
// the page.
struct Screen : support::PageFixture {
    std::unique_ptr<ComandasController> controller;
    std::unique_ptr<ComandasPage> page;

    // The job list is emptied before the controller exists, so every count a test checks comes
    // only from jobs it queued itself. The page is shown and exposed here because later checks
    // depend on real visibility, layout and mouse clicks.
    explicit Screen(int width = 1100) : PageFixture(QStringLiteral("cocina"), support::Events) {
        server.data().printJobs = {};
        controller = std::make_unique<ComandasController>(context);
        page = std::make_unique<ComandasPage>(controller.get());
        page->resize(width, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTest::qWait(50);
        dialogs::setTestMode(true);
    }
    // The page goes first, while the controller it points to is still alive; the controller and
    // then the base fixture follow when the body ends.
    ~Screen() {
        page.reset();
        // Cards and dialogs let go with deleteLater: gone before the next look change restyles all.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogs::clearTestState();
        dialogs::setTestMode(false);
    }

    // Puts a job for "cocina" straight into the server's data, without a request. The returned id
    // is the one found in object names such as comandaCard_<id> and in the authorize path, so
    // tests keep it to find the card again.
    qint64 queue(const QJsonObject &payload) {
        return server.data().encolarPrintJob(QStringLiteral("cocina"), payload, false);
    }
    // Runs the query to its end, with an event loop turning meanwhile so the loopback replies can
    // arrive. Widgets replaced as a result may still need another turn of the loop, which is why
    // callers go on to poll with QTRY_ macros.
    void query() { QCoro::waitFor(controller->consultarPrintJobs()); }
    void fault(const QString &path, const DevServer::Fault &f) { support::faultEverywhere(server, path, f); }
    // The query of the last history request ("none" before any).
    QString lastHistoryQuery() const {
        const auto log = server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"));
        return log.isEmpty() ? QStringLiteral("none") : log.last().query.toString();
    }
    // Reads a label by object name and dereferences it at once, so the label must exist. Where
    // absence is the thing being tested, use find() and check for null.
    QString value(const char *name) const { return page->findChild<QLabel *>(QLatin1String(name))->text(); }
    template <typename T> T *find(const QString &name) const { return page->findChild<T *>(name); }
    // Searches from the page's window and returns null while the dialog is not there, so the call
    // can be polled until it opens. Look children up again after a dialog closes, since the old
    // pointers die with it.
    template <typename T> T *dialogChild(const QString &dialog, const QString &name) const {
        auto *d = page->window()->findChild<QDialog *>(dialog);
        return d ? d->findChild<T *>(name) : nullptr;
    }
};

// mkpath also succeeds when the folder is already there, so each render can call this; images of
// the same name are overwritten.
QString renderDir() {
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-comandas-renders"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestComandasPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. It ties the application's look to ThemeState, which
    // renders() relies on when it switches between light and dark.
    void initTestCase() { OrvaneVisuals::followThemeState(ThemeVariant::HomeShell); }

    // Goes through the tab registry's factories instead of Screen, to prove that the "Comandas"
    // entry really yields a ComandasPage. The page is declared after its controller so that it is
    // destroyed first.
    void tabShowsThePage() {
        const TabEntry *row = tabs::entry(QStringLiteral("Comandas"));
        QVERIFY(row && row->factory.controller && row->factory.page);
        support::PageFixture f(QStringLiteral("cocina"));
        std::unique_ptr<PageController> c(row->factory.controller(f.context));
        std::unique_ptr<QWidget> page(row->factory.page(c.get(), f.context, nullptr));
        QVERIFY(qobject_cast<ComandasPage *>(page.get()));
    }

    // Checks the panel in three states: before any query, during a delayed one, and after it. Jobs
    // queued at the start leave the first state untouched, since "Sin consultas" must still be
    // showing.
    void statusPanelRowsAndButtons() {
        Screen s;
        s.queue(comanda(QStringLiteral("Mesa 1"), QStringLiteral("Bandeja paisa"), QStringLiteral("Comida")));
        s.queue(comanda(QStringLiteral("Mesa 2"), QStringLiteral("Jugo de lulo"), QStringLiteral("bebidas")));
        QCOMPARE(s.value("comandasTitle"), QStringLiteral("Comandas de cocina"));
        QCOMPARE(s.value("comandasStatus"), QStringLiteral("Impresor de cocina detenido"));
        QCOMPARE(s.value("valueEstado"), QStringLiteral("Detenido"));
        QCOMPARE(s.value("valueUltimaConsulta"), QStringLiteral("Sin consultas"));
        QCOMPARE(s.find<QPushButton>(QStringLiteral("btnImpresoraCocina"))->text(),
                 QStringLiteral("Impresora cocina: Predeterminada"));
        QCOMPARE(s.find<QPushButton>(QStringLiteral("btnCategorias"))->text(),
                 QStringLiteral("Categorias: comida, comidas"));

        // Without the delay the busy state could pass unseen. The button is compared right after
        // the click with no wait, so the click handler itself must set the text and disable the
        // button before returning.
        s.fault(QStringLiteral("/print_jobs"), delayed(300));
        auto *buscar = s.find<QPushButton>(QStringLiteral("btnBuscarComandas"));
        QCOMPARE(buscar->text(), QStringLiteral("Buscar comandas ahora"));
        QTest::mouseClick(buscar, Qt::LeftButton);
        QCOMPARE(buscar->text(), QStringLiteral("Consultando..."));
        QVERIFY(!buscar->isEnabled());
        QTRY_COMPARE(buscar->text(), QStringLiteral("Buscar comandas ahora"));
        QVERIFY(buscar->isEnabled());
        // The drinks-only comanda is pending without a card.
        QCOMPARE(s.value("valuePendientes"), QStringLiteral("2"));
        QTRY_COMPARE(s.value("valueRestaurante"), QStringLiteral("Dorva Luneta Sampir"));
        // Only the date part is compared, because the time of the query cannot be known in
        // advance.
        QVERIFY(s.value("valueUltimaConsulta")
                    .contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QCOMPARE(s.value("comandasStatus"), QStringLiteral("Comandas pendientes de autorizacion"));

        // Activation is called directly on the controller, and the label is read without waiting,
        // so "Activo" has to appear within that call.
        s.controller->activated();
        QCOMPARE(s.value("valueEstado"), QStringLiteral("Activo"));
    }

    void recentCardsWithBusyMarks() {
        Screen s;
        QVERIFY(s.find<QLabel>(QStringLiteral("recientesVacio")));
        QCOMPARE(s.value("recientesVacio"), QStringLiteral("Aun no hay comandas nuevas para mostrar."));
        const qint64 sinMesa =
            s.queue(comanda(QString(), QStringLiteral("Ajiaco"), QStringLiteral("comida")));
        const qint64 bebida = s.queue(
            comanda(QStringLiteral("Mesa 2"), QStringLiteral("Jugo de lulo"), QStringLiteral("bebidas")));
        s.query();
        // The placeholder is checked for absence, not for being hidden: it has to be removed from
        // the page once the first card arrives, and that may take another turn of the event loop.
        QTRY_VERIFY(!s.find<QLabel>(QStringLiteral("recientesVacio")));
        QCOMPARE(s.value("recientesTitle"), QStringLiteral("Comandas recientes"));
        auto *card = s.find<QWidget>(QStringLiteral("comandaCard_%1").arg(sinMesa));
        QVERIFY(card);
        QCOMPARE(card->findChild<MesaChip *>()->text(), QStringLiteral("Mesa sin nombre"));
        // The drink came back from the same query but gets no card, because the default categories
        // are comida and comidas.
        QVERIFY(!s.find<QWidget>(QStringLiteral("comandaCard_%1").arg(bebida)));

        auto *authorize = s.find<QPushButton>(QStringLiteral("btnAutorizar_%1").arg(sinMesa));
        auto *clear = s.find<QAbstractButton>(QStringLiteral("btnLimpiar_%1").arg(sinMesa));
        QCOMPARE(clear->accessibleName(), QStringLiteral("Marcar como impresa sin reimprimir"));
        // The path carries this job's id, so only its authorization is slowed.
        s.fault(QStringLiteral("/print_jobs/%1/authorize").arg(sinMesa), delayed(300));
        QTest::mouseClick(authorize, Qt::LeftButton);
        QCOMPARE(authorize->text(), QStringLiteral("Procesando..."));
        QVERIFY(!authorize->isEnabled());
        // Both buttons of the card are locked while one action runs, so the same comanda cannot be
        // authorized and marked as printed at once.
        QVERIFY(!clear->isEnabled());
        QCOMPARE(s.value("comandasStatus"), QStringLiteral("Autorizando comanda para impresion"));
        QTRY_COMPARE(s.value("comandasStatus"), QStringLiteral("Comanda autorizada para impresion"));
        // The card leaves once the job is authorized, so authorize, clear and card must not be
        // used from here on.
        QTRY_VERIFY(!s.find<QWidget>(QStringLiteral("comandaCard_%1").arg(sinMesa)));
    }

    // Opens the dialog twice: first to change a chip and cancel, then to walk the selection from
    // full to empty, back to the food set, to empty again, and save.
    void categoriesDialog() {
        Screen s;
        s.queue(comanda(QStringLiteral("Mesa 1"), QStringLiteral("Bandeja paisa"), QStringLiteral("Comida")));
        const qint64 bebida =
            s.queue(comanda(QStringLiteral("Mesa 2"), QStringLiteral("Limonada"), QStringLiteral("bebidas")));
        s.query();
        auto *button = s.find<QPushButton>(QStringLiteral("btnCategorias"));

        // "Cancelar" changes nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(
            s.dialogChild<QPushButton>(QStringLiteral("categoriasDialog"), QStringLiteral("chip_comida")));
        QTest::mouseClick(
            s.dialogChild<QPushButton>(QStringLiteral("categoriasDialog"), QStringLiteral("chip_comida")),
            Qt::LeftButton);
        QTest::mouseClick(
            s.dialogChild<QPushButton>(QStringLiteral("categoriasDialog"), QStringLiteral("dialogCancel")),
            Qt::LeftButton);
        // The first dialog must be gone before the button is clicked again, or the lookup by name
        // could return the old one with its altered chips.
        QTRY_VERIFY(!s.page->window()->findChild<QDialog *>(QStringLiteral("categoriasDialog")));
        QCOMPARE(button->text(), QStringLiteral("Categorias: comida, comidas"));

        // Nothing selected, then "Solo comidas" (the dialog stays), then nothing again and "Guardar".
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(
            s.dialogChild<QPushButton>(QStringLiteral("categoriasDialog"), QStringLiteral("chip_comida")));
        // Looks the button up again on each call, and serves the dialog's action buttons as well
        // as its chips. It gives null for a name that is not offered, which is what the check for
        // chip_postres uses.
        const auto chip = [&](const char *name) {
            return s.dialogChild<QPushButton>(QStringLiteral("categoriasDialog"), QLatin1String(name));
        };
        QVERIFY(chip("chip_comida")->isChecked());
        QVERIFY(chip("chip_comidas")->isChecked());
        QVERIFY(!chip("chip_postres")); // only what the comandas and the defaults offer
        QTest::mouseClick(chip("chip_comida"), Qt::LeftButton);
        QTest::mouseClick(chip("chip_comidas"), Qt::LeftButton);
        QVERIFY(!chip("chip_comida")->isChecked());
        QTest::mouseClick(chip("dialogSoloComidas"), Qt::LeftButton);
        QVERIFY(chip("chip_comida")->isChecked());
        QVERIFY(chip("chip_comidas")->isChecked());
        QTest::mouseClick(chip("chip_comida"), Qt::LeftButton);
        QTest::mouseClick(chip("chip_comidas"), Qt::LeftButton);
        QTest::mouseClick(chip("dialogConfirm"), Qt::LeftButton);
        // An empty selection is the default set, as the station's monitor reads it: the food shows,
        // the drink does not.
        QTRY_COMPARE(button->text(), QStringLiteral("Categorias: comida, comidas"));
        QVERIFY(!s.find<QWidget>(QStringLiteral("comandaCard_%1").arg(bebida)));
        // The one card left is Mesa 1. Its category was queued as "Comida" with a capital and
        // still matches the chip comida, so matching ignores case.
        QCOMPARE(s.page->findChildren<MesaChip *>().size(), 1);
    }

    // Follows the date from the field to the request: today by default, then a day picked in the
    // calendar, then no date. Each change is checked both in the field and in the query the server
    // received.
    void dateFieldAndPicker() {
        Screen s;
        auto *field = s.find<QLineEdit>(QStringLiteral("fieldFechaHistorial"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(field->text(), today);
        QVERIFY(field->isReadOnly());
        QCOMPARE(s.value("historyShowing"), QStringLiteral("Mostrando comandas del ") + today);
        QCOMPARE(s.value("historyEmpty"),
                 QStringLiteral("Aun no hay historial de comandas para esta fecha."));

        QTest::mouseClick(field, Qt::LeftButton);
        QCalendarWidget *calendar = nullptr;
        // The assignment is inside the polled expression on purpose: it is evaluated again on each
        // try, so calendar ends up holding the widget that was finally found. The extra
        // parentheses mark it as intended.
        QTRY_VERIFY((calendar = s.dialogChild<QCalendarWidget>(QStringLiteral("fechaDialog"),
                                                               QStringLiteral("calendarHistorial"))));
        QCOMPARE(calendar->minimumDate(), QDate(2023, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        calendar->setSelectedDate(QDate(2024, 5, 2));
        QTest::mouseClick(
            s.dialogChild<QPushButton>(QStringLiteral("fechaDialog"), QStringLiteral("dialogConfirm")),
            Qt::LeftButton);
        QTRY_COMPARE(field->text(), QStringLiteral("2024-05-02"));
        QCOMPARE(s.value("historyShowing"), QStringLiteral("Mostrando comandas del 2024-05-02"));
        QTRY_COMPARE(s.lastHistoryQuery(), QStringLiteral("destino=cocina&fecha=2024-05-02"));

        // Emptying the field asks for every date.
        auto *clear = field->findChild<QAction *>(QStringLiteral("actionQuitarFecha"));
        QVERIFY(clear);
        clear->trigger();
        QCOMPARE(field->text(), QString());
        // The field empties at once, but the request goes out later and so is polled. With no date
        // the fecha parameter is dropped altogether, not sent empty.
        QTRY_COMPARE(s.lastHistoryQuery(), QStringLiteral("destino=cocina"));
    }

    // Queues 30 jobs and marks those with odd i as printed, which makes 15: i = 1, 3, ... 29. The
    // list stops at 20 cards, and as only 15 jobs are printed, it must include some that are not.
    void historyPaintsOnlyVisibleCards() {
        Screen s(1100);
        for (int i = 0; i < 30; ++i) {
            const qint64 id = s.queue(comanda(QStringLiteral("Mesa %1").arg(i),
                                              QStringLiteral("Bandeja paisa"), QStringLiteral("comida")));
            if (i % 2) {
                // Qt's JSON values are copies, so changing job alone would not reach the server's
                // data; the edited object has to be put back at the same index.
                const qsizetype at = s.server.data().printJobIndex(id);
                QJsonObject job = s.server.data().printJobs.at(at).toObject();
                job.insert(QStringLiteral("estado"), QStringLiteral("impreso"));
                job.insert(QStringLiteral("printed_at"), QStringLiteral("2025-03-07 20:11:00"));
                s.server.data().printJobs.replace(at, job);
            }
        }
        QCoro::waitFor(s.controller->cargarHistorialComandas());
        auto *list = s.find<HistorialComandasList>(QStringLiteral("historyList"));
        QCOMPARE(list->cards().size(), 20);
        QCOMPARE(s.value("valueComandasImpresas"), QStringLiteral("15"));
        QVERIFY(list->isVisible());
        QVERIFY(!s.find<QLabel>(QStringLiteral("historyEmpty"))->isVisible());
        // The list's height depends on its width and settles with the layout. Grabbing earlier
        // could paint a list still too short for its cards.
        QTRY_VERIFY(list->height() >= list->heightForWidth(list->width()));
        // A 900-pixel page shows a few of the twenty cards; only those are painted.
        s.page->grab();
        // grab() paints synchronously, so the counter now describes that one pass. Zero would mean
        // nothing was drawn, and 20 that the visible area was not taken into account.
        QVERIFY(list->cardsPaintedLastTime() > 0);
        QVERIFY2(list->cardsPaintedLastTime() < 20,
                 qPrintable(QString::number(list->cardsPaintedLastTime())));
        // A round trip between geometry and hit test: the vertical centre of card 3's rectangle
        // must map back to index 3.
        QCOMPARE(list->cardAt(list->cardRect(3).center().y()), 3);
    }

    // Replaces printer discovery before the click, so the dialog lists one fixed printer whatever
    // is installed on the machine.
    void printerChoice() {
        Screen s;
        s.page->setPrinterDiscovery([](bool) -> QCoro::Task<QList<OrvanePrinter>> {
            co_return QList<OrvanePrinter>{{QStringLiteral("tcp://127.0.0.1:9100"),
                                            QStringLiteral("Impresora red 127.0.0.1"), QStringLiteral("Red"),
                                            QStringLiteral("127.0.0.1:9100"), false}};
        });
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("btnImpresoraCocina")), Qt::LeftButton);
        printer_picker::PrinterPickerDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = s.page->window()->findChild<printer_picker::PrinterPickerDialog *>()));
        dialog->select(QStringLiteral("tcp://127.0.0.1:9100"));
        QTRY_COMPARE(s.find<QPushButton>(QStringLiteral("btnImpresoraCocina"))->text(),
                     QStringLiteral("Impresora cocina: 127.0.0.1:9100"));
    }

    // Gives six rows, three widths by two palettes, named like "699-dark". 699 and 700 sit on
    // either side of the breakpoint that renders() checks.
    void renders_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int w : {699, 700, 1280})
            for (bool d : {false, true})
                QTest::addRow("%d-%s", w, d ? "dark" : "light") << w << d;
    }

    void renders() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Set before Screen is built, so the widgets are created in the palette under test.
        ThemeState::current().setDark(dark);
        Screen s(width);
        QJsonObject conNota =
            comanda(QStringLiteral("Mesa 4"), QStringLiteral("Ajiaco santafereño"), QStringLiteral("comida"));
        conNota.insert(QStringLiteral("titular"), QStringLiteral("Familia Pérez"));
        conNota.insert(QStringLiteral("comentario"), QStringLiteral("Sin cebolla, aguacate aparte"));
        s.queue(conNota);
        s.queue(comanda(QStringLiteral("Mesa 1"), QStringLiteral("Bandeja paisa"), QStringLiteral("Comida")));
        // This id is kept because the job is marked as printed below, which gives the history one
        // printed comanda while the other two stay pending.
        const qint64 hecha =
            s.queue(comanda(QStringLiteral("Mesa 7"), QStringLiteral("Churrasco"), QStringLiteral("comida")));
        s.query();
        QCoro::waitFor(s.controller->marcarJobComoImpreso(hecha));
        QTRY_COMPARE(s.value("valueComandasImpresas"), QStringLiteral("1"));

        auto *impresora = s.find<QPushButton>(QStringLiteral("btnImpresoraCocina"));
        auto *buscar = s.find<QPushButton>(QStringLiteral("btnBuscarComandas"));
        // The positions below mean nothing until the layout has given the button a size.
        QTRY_VERIFY(buscar->isVisible() && buscar->width() > 0);
        // Both points are converted to page coordinates, since each button's own position is
        // relative to its parent. At 699 the search button must be lower than the printer button;
        // at 700 and above they share the same y.
        const QPoint a = impresora->mapTo(s.page.get(), QPoint());
        const QPoint b = buscar->mapTo(s.page.get(), QPoint());
        if (width < 700)
            QVERIFY2(b.y() > a.y(), "narrow: stacked");
        else
            QCOMPARE(b.y(), a.y());
        QTest::qWait(500); // entrances settle
        const QImage image = s.page->grab().toImage();
        // The file name carries width and palette, as in comandas-699-dark.png, so the six rows do
        // not overwrite one another.
        const QString path =
            renderDir() + QStringLiteral("/comandas-%1-%2.png").arg(width).arg(dark ? "dark" : "light");
        QVERIFY(image.save(path));
        // ThemeState is shared by the whole process, so the light palette is restored for whatever
        // runs next.
        ThemeState::current().setDark(false);
    }
};

QTEST_MAIN(TestComandasPage)
#include "test_comandas_page.moc"
