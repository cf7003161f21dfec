/*
 * Drives the printer picker dialog and pickPrinterForPrint with a discovery the tests answer by
 * hand, then checks the rows, the reported target and the orvane_printer_ key left in
 * SettingsStore. The function from FakeDiscovery::fn parks a coroutine on a PendingDiscovery, and
 * answer() resumes it so that its printers reach the dialog. A test therefore shows the dialog,
 * answers a call by its index and polls with the QTRY_ macros until the rows appear. The store and
 * the theme are shared between tests, so init() resets both before each one.
 */
#include "app/printing/printer_picker.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "support/testenv.h"
#include "theme/app_theme.h"
#include "theme/elided_label.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

using printer_picker::PrinterPickerDialog;
using printer_picker::PrinterRow;

// One discovery the test answers when it wants, so that order and overlap are under its control.
class PendingDiscovery : public QObject {
    Q_OBJECT
public:
    bool includeNetwork = false;
    // A signal is not remembered: a wait begun after the emission would never end. The flag
    // records that the answer is already there, so that fn() can skip the wait.
    bool answered = false;
    QList<OrvanePrinter> result;
    // The result and the flag are set before the signal goes out, because the emission can resume
    // the waiting coroutine, which then reads result. Emitting first could hand an empty list to
    // the dialog.
    void answer(const QList<OrvanePrinter> &printers) {
        result = printers;
        answered = true;
        emit answeredSignal();
    }
signals:
    void answeredSignal();
};

namespace {

// The list of calls sits behind a shared pointer, so the function given to a dialog and the test's
// own copy look at the same calls, even though fn() returns an independent closure.
struct FakeDiscovery {
    std::shared_ptr<QList<std::shared_ptr<PendingDiscovery>>> calls =
        std::make_shared<QList<std::shared_ptr<PendingDiscovery>>>();

    printer_picker::DiscoverFn fn() const {
        // Captures live in the closure, not in the coroutine's frame. After the wait the code
        // touches just the local `pending`, which the frame keeps alive, so it does not matter
        // whether the dialog still holds the function by then.
        return [calls = calls](bool includeNetwork) -> QCoro::Task<QList<OrvanePrinter>> {
            auto pending = std::make_shared<PendingDiscovery>();
            pending->includeNetwork = includeNetwork;
            // Added before the wait, so the test can reach the call while it is still open. The
            // index is the order of the calls: 0 is the first search, 1 the one started after it.
            calls->append(pending);
            if (!pending->answered)
                co_await qCoro(pending.get(), &PendingDiscovery::answeredSignal);
            co_return pending->result;
        };
    }
    // The search must already have started: `i` has to be below count(), since QList::at does not
    // accept an index outside the list.
    PendingDiscovery &at(int i) const { return *calls->at(i); }
    int count() const { return static_cast<int>(calls->size()); }
};

const OrvanePrinter kUsb{"EPSON TM-T20", "EPSON TM-T20", "USB", QStringLiteral("USB001"), true};
const OrvanePrinter kNet{"tcp://192.168.1.50:9100", "Impresora red 192.168.1.50", "Red",
                         QStringLiteral("192.168.1.50:9100"), false};
const OrvanePrinter kPdf{"Microsoft Print to PDF", "Microsoft Print to PDF", "Windows", std::nullopt, false};

// Rows without a targetId are skipped; an unset property reads as an empty string and is skipped
// too. The order is that of findChildren, which spinnerThenList compares with the order of the
// answer.
QList<PrinterRow *> printerRows(const QWidget *dialog) {
    QList<PrinterRow *> rows;
    for (PrinterRow *r : dialog->findChildren<PrinterRow *>(QStringLiteral("printerRow")))
        if (!r->property("targetId").toString().isEmpty())
            rows.append(r);
    return rows;
}

// Gives nullptr while the row does not exist, so QTRY_VERIFY(rowFor(...)) doubles as the wait for
// the list. Callers do that wait before they dereference or click the result.
PrinterRow *rowFor(const QWidget *dialog, const QString &id) {
    for (PrinterRow *r : printerRows(dialog))
        if (r->property("targetId").toString() == id)
            return r;
    return nullptr;
}

} // namespace

class TestPrinterPicker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void spinnerThenList();
    void nothingFound();
    void choosePrinterStoresIt();
    void chooseDefaultRemovesKey();
    void cancelKeepsCurrent_data();
    void cancelKeepsCurrent();
    void switchRestartsDiscovery();
    void newerDiscoveryWins();
    void pickWithoutScreen();
    void pickAsksWhenShown();
    void renders_data();
    void renders();

private:
    // Built once with the test object and shared by all its functions, which is why stored values
    // have to be cleared in init() rather than by a fresh environment.
    TestEnv env;
};

// Qt Test runs this before each test function and each data row. The dark row of renders() leaves
// the dark theme on, so the light one is put back first and the palette then follows it.
void TestPrinterPicker::init() {
    SettingsStore::instance().clear();
    ThemeState::current().setDark(false);
    OrvaneVisuals::followThemeState();
}

void TestPrinterPicker::spinnerThenList() {
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), kNet.id, nullptr, discovery.fn());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Impresora para caja"));
    QVERIFY(dialog.isDiscovering());
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("printerSpinner")));
    // During the first search the dialog has a spinner but no network switch yet; the switch comes
    // with the results.
    QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("printerNetworkSwitch")));
    QCOMPARE(discovery.count(), 1);
    // The first search covers the network without being asked to, which matches the switch
    // appearing checked below.
    QVERIFY(discovery.at(0).includeNetwork);

    discovery.at(0).answer({kUsb, kNet});
    QTRY_VERIFY(!dialog.isDiscovering());
    // Polled separately from isDiscovering(), because the state may change before the spinner
    // widget is really gone from the tree.
    QTRY_VERIFY(!dialog.findChild<QWidget *>(QStringLiteral("printerSpinner")));
    auto *networkSwitch = dialog.findChild<QAbstractButton *>(QStringLiteral("printerNetworkSwitch"));
    QVERIFY(networkSwitch && networkSwitch->isChecked());
    auto *defaultRow = dialog.findChild<PrinterRow *>(QStringLiteral("printerDefault"));
    QVERIFY(defaultRow);
    QCOMPARE(defaultRow->title(), QStringLiteral("Usar impresora predeterminada"));
    QCOMPARE(defaultRow->subtitle(), QStringLiteral("Windows decide a donde enviar."));
    QCOMPARE(defaultRow->glyph(), QStringLiteral("print"));
    QVERIFY(!defaultRow->isSelected()); // a current target is set

    const QList<PrinterRow *> rows = printerRows(&dialog);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->title(), QStringLiteral("EPSON TM-T20"));
    QCOMPARE(rows.at(0)->subtitle(), QStringLiteral("USB · USB001 · Predeterminada"));
    QCOMPARE(rows.at(0)->glyph(), QStringLiteral("usb"));
    QVERIFY(!rows.at(0)->isSelected());
    QCOMPARE(rows.at(1)->subtitle(), QStringLiteral("Red · 192.168.1.50:9100"));
    QCOMPARE(rows.at(1)->glyph(), QStringLiteral("router"));
    QVERIFY(rows.at(1)->isSelected());
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("printerEmpty")));
    auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("printerScroll"));
    QVERIFY(scroll && scroll->height() <= 360);
}

// An empty answer is a normal result, not an error: the dialog shows a message and still offers
// the default printer. That row is selected because the current target is std::nullopt, which
// stands for "use the default".
void TestPrinterPicker::nothingFound() {
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("cocina"), std::nullopt, nullptr, discovery.fn());
    dialog.show();
    discovery.at(0).answer({});
    QTRY_VERIFY(dialog.findChild<ElidedLabel *>(QStringLiteral("printerEmpty")));
    QCOMPARE(dialog.findChild<ElidedLabel *>(QStringLiteral("printerEmpty"))->text(),
             QStringLiteral("No encontré impresoras adicionales."));
    QVERIFY(dialog.findChild<PrinterRow *>(QStringLiteral("printerDefault"))->isSelected());
    QVERIFY(printerRows(&dialog).isEmpty());
}

void TestPrinterPicker::choosePrinterStoresIt() {
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("cocina"), std::nullopt, nullptr, discovery.fn());
    dialog.show();
    discovery.at(0).answer({kUsb, kNet, kPdf});
    QTRY_VERIFY(rowFor(&dialog, kPdf.id));
    // One click on a row is the whole choice: it accepts, hides the dialog and stores the target.
    // The checks that follow do not wait, so all of this has to happen while the click is being
    // handled.
    QTest::mouseClick(rowFor(&dialog, kPdf.id), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.selectedTarget(), std::optional<QString>(kPdf.id));
    QCOMPARE(SettingsStore::instance().getString(QStringLiteral("orvane_printer_cocina")), kPdf.id);
    // The key is built from the name given to the dialog, so choosing for "cocina" must leave the
    // "caja" key alone.
    QVERIFY(!SettingsStore::instance().contains(QStringLiteral("orvane_printer_caja")));
}

// The default printer is stored as the absence of the key, not as an empty value. The key is
// seeded first, so the test sees it removed rather than never written.
void TestPrinterPicker::chooseDefaultRemovesKey() {
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), kNet.id);
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), kNet.id, nullptr, discovery.fn());
    dialog.show();
    discovery.at(0).answer({kNet});
    QTRY_VERIFY(dialog.findChild<PrinterRow *>(QStringLiteral("printerDefault")));
    QTest::mouseClick(dialog.findChild<PrinterRow *>(QStringLiteral("printerDefault")), Qt::LeftButton);
    QCOMPARE(dialog.selectedTarget(), std::nullopt);
    QVERIFY(!SettingsStore::instance().contains(QStringLiteral("orvane_printer_caja")));
}

void TestPrinterPicker::cancelKeepsCurrent_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancelar") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed") << "close";
    // Here the search is left unanswered until the dialog has closed. The value begins with
    // "button", so the startsWith test below presses Cancelar for this row and for the first.
    QTest::newRow("Cancelar while searching") << "button-early";
}

void TestPrinterPicker::cancelKeepsCurrent() {
    QFETCH(QString, how);
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), kNet.id);
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), kNet.id, nullptr, discovery.fn());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how != QLatin1String("button-early")) {
        discovery.at(0).answer({kUsb, kNet});
        QTRY_VERIFY(!dialog.isDiscovering());
    }
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("printerCancel"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
    if (how.startsWith(QLatin1String("button")))
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // After a rejection selectedTarget() still gives the target the dialog started with, not
    // std::nullopt, which would mean the default printer.
    QCOMPARE(dialog.selectedTarget(), std::optional<QString>(kNet.id));
    QCOMPARE(SettingsStore::instance().getString(QStringLiteral("orvane_printer_caja")), kNet.id);
    if (how == QLatin1String("button-early"))
        discovery.at(0).answer({kUsb}); // an answer after closing changes nothing
    QVERIFY(!dialog.isVisible());
}

void TestPrinterPicker::switchRestartsDiscovery() {
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), std::nullopt, nullptr, discovery.fn());
    dialog.show();
    discovery.at(0).answer({kNet});
    QTRY_VERIFY(dialog.findChild<QAbstractButton *>(QStringLiteral("printerNetworkSwitch")));
    QTest::mouseClick(dialog.findChild<QAbstractButton *>(QStringLiteral("printerNetworkSwitch")),
                      Qt::LeftButton);
    // Compared straight after the click, so the new search must start inside the click handler.
    // The switch was on, so this second call has to arrive with includeNetwork false.
    QCOMPARE(discovery.count(), 2);
    QVERIFY(!discovery.at(1).includeNetwork);
    QVERIFY(dialog.isDiscovering());
    discovery.at(1).answer({kUsb});
    QTRY_VERIFY(!dialog.isDiscovering());
    // Looked up again instead of reusing the earlier pointer, as the widgets may have been
    // replaced while the search ran.
    QVERIFY(!dialog.findChild<QAbstractButton *>(QStringLiteral("printerNetworkSwitch"))->isChecked());

    // "Actualizar" keeps the switch's setting and does not close the dialog.
    auto *refresh = dialog.findChild<QPushButton *>(QStringLiteral("printerRefresh"));
    QCOMPARE(refresh->text(), QStringLiteral("Actualizar"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(discovery.count(), 3);
    QVERIFY(!discovery.at(2).includeNetwork);
    QVERIFY(dialog.isVisible());
}

// Two searches overlap and end in reverse order: call 1 answers with kPdf, then call 0 with two
// printers. The dialog must go on showing the single row of call 1, whichever search finishes
// last.
void TestPrinterPicker::newerDiscoveryWins() {
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), std::nullopt, nullptr, discovery.fn());
    dialog.show();
    dialog.refresh();
    QCOMPARE(discovery.count(), 2);
    discovery.at(1).answer({kPdf});
    QTRY_VERIFY(!dialog.isDiscovering());
    discovery.at(0).answer({kUsb, kNet}); // the older search ends last and is dropped
    // A fixed wait, because "nothing changed" cannot be polled for: a QTRY_ check would pass at
    // once, before the late answer had any chance to be handled.
    QTest::qWait(20);
    QCOMPARE(dialog.printers(), QList<OrvanePrinter>{kPdf});
    QCOMPARE(printerRows(&dialog).size(), 1);
    QCOMPARE(printerRows(&dialog).at(0)->title(), kPdf.displayName);
}

void TestPrinterPicker::pickWithoutScreen() {
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), kNet.id);
    FakeDiscovery discovery;
    // Without a visible screen the stored target comes back directly. If a picker did open, nobody
    // would answer its search and waitFor would not return, so finishing at all is part of the
    // check.
    QCOMPARE(QCoro::waitFor(
                 printer_picker::pickPrinterForPrint(nullptr, QStringLiteral("cocina"), discovery.fn())),
             std::optional<QString>(kNet.id));
    // Exists but is never shown, so it counts as no screen. No key is stored for "caja", hence
    // std::nullopt.
    QWidget hidden;
    QCOMPARE(
        QCoro::waitFor(printer_picker::pickPrinterForPrint(&hidden, QStringLiteral("caja"), discovery.fn())),
        std::nullopt);
    QCOMPARE(discovery.count(), 0); // nothing was asked
}

void TestPrinterPicker::pickAsksWhenShown() {
    SettingsStore::instance().setString(QStringLiteral("orvane_printer_caja"), kNet.id);
    FakeDiscovery discovery;
    QWidget screen;
    screen.resize(800, 600);
    auto *printAgain = new QPushButton(QStringLiteral("Imprimir"), &screen);
    int printsAsked = 0;
    connect(printAgain, &QPushButton::clicked, this, [&printsAsked] { ++printsAsked; });
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // A QCoro task starts running when it is called. It is kept here without being awaited, so the
    // test can work the open picker and collect the outcome with waitFor afterwards.
    QCoro::Task<std::optional<QString>> pick =
        printer_picker::pickPrinterForPrint(&screen, QStringLiteral("caja"), discovery.fn());
    PrinterPickerDialog *dialog = nullptr;
    // The assignment is repeated at each poll; the cast gives nullptr until the active modal
    // widget is a picker.
    QTRY_VERIFY((dialog = qobject_cast<PrinterPickerDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->selectedTarget(), std::optional<QString>(kNet.id)); // starts from the stored one
    // A child of the screen's window and modal to it: a press on the window behind does nothing,
    // so nobody can ask for a second print (and a second picker) meanwhile.
    QCOMPARE(dialog->parentWidget(), &screen);
    QVERIFY(dialog->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Sent to the window, not to the button, since a click delivered directly to a widget bypasses
    // the blocking by a modal dialog. The button is a direct child of the screen, so its geometry
    // is already in window coordinates.
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, printAgain->geometry().center());
    QCoreApplication::processEvents();
    QCOMPARE(printsAsked, 0);
    discovery.at(0).answer({kUsb, kNet});
    QTRY_VERIFY(rowFor(dialog, kUsb.id));
    QVERIFY(rowFor(dialog, kNet.id)->isSelected());
    QTest::mouseClick(rowFor(dialog, kUsb.id), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(pick), std::optional<QString>(kUsb.id));
    QCOMPARE(SettingsStore::instance().getString(QStringLiteral("orvane_printer_caja")), kUsb.id);
    // Closed, the window takes the same press again.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, printAgain->geometry().center());
    QTRY_COMPARE(printsAsked, 1);
}

void TestPrinterPicker::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Rendered for review (the PNGs land in ORVANE_ARTIFACTS or the temporary folder) and checked
// where the palette must show: the selected row stands out from the others.
void TestPrinterPicker::renders() {
    QFETCH(bool, dark);
    ThemeState::current().setDark(dark);
    OrvaneVisuals::followThemeState();
    FakeDiscovery discovery;
    PrinterPickerDialog dialog(QStringLiteral("caja"), kNet.id, nullptr, discovery.fn());
    dialog.show();
    discovery.at(0).answer({kUsb, kNet, kPdf});
    QTRY_VERIFY(rowFor(&dialog, kNet.id));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    QVERIFY(!image.isNull());
    const QString dir = qEnvironmentVariable("ORVANE_ARTIFACTS", QDir::tempPath());
    const QString path =
        dir +
        QStringLiteral("/printer_picker_%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    QVERIFY(image.save(path));
    qInfo("rendered %s", qPrintable(path));

    // Reads one pixel, 60 in from the row's right edge at half height, where background has to
    // show. A row 400 wide and 56 high at (20, 100) gives (360, 128) in the dialog; at a pixel
    // ratio of 2 the image is read at (720, 256).
    const auto probe = [&](PrinterRow *row) {
        const QPoint inRow = row->mapTo(&dialog, QPoint(row->width() - 60, row->height() / 2));
        return image.pixelColor(inRow * image.devicePixelRatio());
    };
    const QColor selected = probe(rowFor(&dialog, kNet.id));
    const QColor plain = probe(rowFor(&dialog, kPdf.id));
    QVERIFY2(selected != plain, qPrintable(selected.name() + QStringLiteral(" vs ") + plain.name()));
    // The expected colour is worked out from the unselected row's real pixel, so the same check
    // serves the light and the dark palette.
    const QColor tint = OrvaneVisuals::blend(OrvaneVisuals::mintTint(dark), plain);
    const int distance = std::abs(selected.red() - tint.red()) + std::abs(selected.green() - tint.green()) +
                         std::abs(selected.blue() - tint.blue());
    // The distance adds the differences of the three channels, leaving room for rounding: 2 in
    // each channel gives 6 and passes, 3 and 4 in two channels give 7 and fail.
    QVERIFY2(distance <= 6, qPrintable(selected.name() + QStringLiteral(" vs tint ") + tint.name()));
}

QTEST_MAIN(TestPrinterPicker)
#include "test_printer_picker.moc"
