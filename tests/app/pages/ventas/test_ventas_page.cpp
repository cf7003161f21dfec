// The "Ventas" page offscreen over its controller and the development server: the header, the two
// figures, the cards and the empty texts, the edit and delete dialogs, the header at phone width,
// and renders in both palettes at a wide and a narrow width.

#include "app/pages/ventas/ventas_controller.h"
#include "app/pages/ventas/ventas_page.h"
#include "app/pages/ventas/ventas_widgets.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Each test builds its own fixture, so the server data and the dialog record start afresh. The
// page is declared after the controller it points to and is therefore destroyed first, while that
// controller is still alive.
struct Fixture : support::PageFixture {
    std::unique_ptr<VentasController> c;
    std::unique_ptr<VentasPage> page;

    Fixture() : PageFixture(QStringLiteral("caja")) {
        // The dialog state is shared by the whole process. Clearing it here lets the tests expect
        // exactly one recorded request after their first click.
        dialogs::setTestMode(true);
        dialogs::clearTestState();
        c = std::make_unique<VentasController>(context);
        page = std::make_unique<VentasPage>(c.get());
        page->resize(1100, 800);
        page->show();
    }
    // Loads the day and returns once the controller is idle. Accounts placed in the server data
    // must be there before this call, since the list is filled from this load.
    void start() {
        c->activated();
        QTRY_VERIFY(!c->cargando());
    }
    // Gives null when no child has both this object name and this type. The callers use the result
    // unchecked, so a renamed widget must be renamed here as well.
    template <typename T> T *find(const char *name) const {
        return page->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
};

} // namespace

class TestVentasPage : public QObject {
    Q_OBJECT
private slots:
    void showsTheDayAndItsFigures();
    void emptyTexts();
    void editAndDeleteAskFirst();
    void deleteWithoutHolder_data();
    void deleteWithoutHolder();
    void headerByWidth_data();
    void headerByWidth();
    void renders_data();
    void renders();
    void tenThousandAccounts();
};

void TestVentasPage::showsTheDayAndItsFigures() {
    Fixture f;
    // The second account has no holder, table or items, and its subtotal is a string. Both carry
    // today's date, the day the page opens on.
    f.server.data().ventas =
        QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                               {QStringLiteral("titular"), QStringLiteral("Familia Pérez")},
                               {QStringLiteral("mesa"), QStringLiteral("Mesa 4")},
                               {QStringLiteral("subtotal"), 60000.5},
                               {QStringLiteral("fecha"), QDate::currentDate().toString(Qt::ISODate)},
                               {QStringLiteral("items"),
                                QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                                                       {QStringLiteral("total"), 28000}}}}},
                   QJsonObject{{QStringLiteral("id"), 2},
                               {QStringLiteral("subtotal"), QStringLiteral("20000")},
                               {QStringLiteral("fecha"), QDate::currentDate().toString(Qt::ISODate)}}};
    f.start();
    QCOMPARE(f.find<QLineEdit>("campoFecha")->text(),
             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(f.find<QLineEdit>("campoFecha")->isReadOnly());
    QCOMPARE(f.find<QLineEdit>("campoFecha")->width(), 155);
    QCOMPARE(f.text("valorCuentas"), QStringLiteral("2"));
    // 60000.5 plus the text "20000" makes 80000.5, shown rounded up to 80001. A subtotal sent as a
    // string must still count in the sum.
    QCOMPARE(f.text("valorSubtotalDia"), QStringLiteral("$80001"));
    VentasCardList *list = f.page->lista();
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    // The second account has no dishes: only its two header rows.
    QVERIFY(list->cardHeight(1) < list->cardHeight(0));
    // One dish makes the whole difference: one item row plus 6 pixels that a card without dishes
    // does not take.
    QCOMPARE(list->cardHeight(0) - list->cardHeight(1), 6 + VentasCardList::kItemHeight);
}

void TestVentasPage::emptyTexts() {
    Fixture f;
    f.server.data().ventas = QJsonArray();
    DevServer::Fault slow;
    // The delay holds the first answer back long enough to see the loading state, and applies to
    // one request only.
    slow.delayMs = 400;
    slow.times = 1;
    f.server.setFault(DevServer::Business, QStringLiteral("/ventas_cuentas"), slow);
    // Activated directly, because start() returns only after the load has ended and the loading
    // text would be gone by then.
    f.c->activated();
    QVERIFY(f.c->cargando());
    QCOMPARE(f.text("textoVacio"), QStringLiteral("Cargando ventas..."));
    QVERIFY(!f.find<QPushButton>("botonActualizar")->isEnabled());
    QTRY_VERIFY(!f.c->cargando());
    QCOMPARE(f.text("textoVacio"), QStringLiteral("No hay cuentas cerradas en esta fecha."));
    QVERIFY(f.find<QLabel>("textoVacio")->isVisible());
    QVERIFY(f.find<QPushButton>("botonActualizar")->isEnabled());
}

void TestVentasPage::editAndDeleteAskFirst() {
    Fixture f;
    f.start();
    VentasCardList *list = f.page->lista();
    const QJsonObject first = f.c->ventas().first();
    const qint64 id = first.value(QStringLiteral("id")).toInteger();
    // Cancelled edit: nothing sent.
    dialogs::pushFormAnswer(std::nullopt);
    // The click goes to the viewport, whose coordinates the card rectangles use.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editRect(0).center());
    QTRY_COMPARE(dialogs::requests().size(), 1);
    QCOMPARE(dialogs::requests().last().title, QStringLiteral("Editar venta"));
    QCOMPARE(dialogs::requests().last().text, QStringLiteral("Titular\nMesa\nFecha\nSubtotal sin propina"));
    // An absence can't be waited for, so this pause gives a wrongly sent request time to reach the
    // server before the check that there is none.
    QTest::qWait(50);
    QVERIFY(f.server.requests(DevServer::Business, QStringLiteral("/ventas_cuentas/%1").arg(id)).isEmpty());
    // Saved edit.
    dialogs::pushFormAnswer(QStringList{QStringLiteral("Ana"), QStringLiteral("Mesa 2"),
                                        QDate::currentDate().toString(Qt::ISODate), QStringLiteral("45000")});
    // The queued answers follow the order of the field labels checked above: holder, table, date,
    // subtotal. The date stays today's, so the edited account still belongs to the day shown.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editRect(0).center());
    QTRY_COMPARE(f.c->ventas().first().value(QStringLiteral("titular")).toString(), QStringLiteral("Ana"));
    QTRY_COMPARE(f.text("valorCuentas"), QStringLiteral("6"));
    // Delete, confirmed with the keyboard on the first card.
    dialogs::pushConfirmAnswer(true);
    list->setFocus();
    // The key press names no card. The dialog text checked below proves which one was taken: the
    // first, with the holder and subtotal just saved.
    QTest::keyClick(list, Qt::Key_Delete);
    QTRY_COMPARE(f.text("valorCuentas"), QStringLiteral("5"));
    const dialogs::Request del = dialogs::requests().last();
    QCOMPARE(del.title, QStringLiteral("Eliminar venta"));
    QCOMPARE(del.text, QStringLiteral("Se eliminara la venta de Ana por $45000."));
    QCOMPARE(del.buttons, (QList<QString>{QStringLiteral("Cancelar"), QStringLiteral("Eliminar")}));
}

// Four ways for an account to lack a holder; all must lead to the same text. Undefined marks the
// row where the key is left out altogether, unlike null, where the key is present.
void TestVentasPage::deleteWithoutHolder_data() {
    QTest::addColumn<QJsonValue>("titular");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty") << QJsonValue(QString());
    QTest::newRow("blank") << QJsonValue(QStringLiteral("   "));
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
}

// An account closed without a holder is named as the card names it, never "de  por".
void TestVentasPage::deleteWithoutHolder() {
    QFETCH(QJsonValue, titular);
    Fixture f;
    // The date carries a time here, and the account must still be listed under today.
    const QString cuando = QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(" 21:40:00");
    // The subtotal has a floating point tail, 30240.000000000004, which must not show in the
    // dialog: it reads $30240.
    QJsonObject venta{{"id", 8101},
                      {"mesa", "Barra"},
                      {"fecha", cuando},
                      {"created_at", cuando},
                      {"subtotal", 30240.000000000004},
                      {"items", QJsonArray{}}};
    if (!titular.isUndefined())
        venta.insert(QStringLiteral("titular"), titular);
    f.server.data().ventas = QJsonArray{venta};
    f.start();
    VentasCardList *list = f.page->lista();
    // The rectangle is empty until the card is laid out, and the centre of an empty one would send
    // the click to the wrong place.
    QTRY_VERIFY(!list->deleteRect(0).isEmpty());
    // Refused on purpose: only the wording of the question matters here.
    dialogs::pushConfirmAnswer(false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->deleteRect(0).center());
    QTRY_COMPARE(dialogs::requests().size(), 1);
    QCOMPARE(dialogs::requests().last().text,
             QStringLiteral("Se eliminara la venta de Sin titular por $30240."));
}

// The layout changes at 560 pixels, so 559 and 560 pin both sides of the limit.
void TestVentasPage::headerByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("phone 380") << 380 << true;
    QTest::newRow("559") << 559 << true;
    QTest::newRow("560") << 560 << false;
    QTest::newRow("wide 1100") << 1100 << false;
}

void TestVentasPage::headerByWidth() {
    QFETCH(int, width);
    QFETCH(bool, stacked);
    OrvaneVisuals::followThemeState();
    Fixture f;
    // Replaces the fixture's 1100 by 800 before the load.
    f.page->resize(width, 760);
    f.start();
    QTest::qWait(20); // one layout pass, as on screen
    auto *title = f.find<QLabel>("pageTitle");
    auto *fecha = f.find<QLineEdit>("campoFecha");
    auto *boton = f.find<QPushButton>("botonActualizar");
    QWidget *bar = f.find<QWidget>("barraVentas");
    // Maps a widget's rectangle into the bar's coordinates. Its own geometry is relative to its
    // direct parent, which need not be the bar.
    const auto inBar = [bar](QWidget *w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); };
    // The title is never cut, and the date and the button stay inside the bar, side by side.
    QCOMPARE(f.page->width(), width);
    QVERIFY(title->isVisible());
    // The size hint is the width the full text needs; a failure prints the width the title really
    // got.
    QVERIFY2(title->width() >= title->sizeHint().width(), qPrintable(QString::number(title->width())));
    QCOMPARE(fecha->width(), 155);
    QVERIFY(boton->width() >= boton->sizeHint().width());
    QVERIFY(bar->rect().contains(inBar(title)));
    QVERIFY(bar->rect().contains(inBar(fecha)));
    QVERIFY(bar->rect().contains(inBar(boton)));
    // QRect's right() is the last pixel inside, left + width - 1. A date at 0, 155 wide, ends at
    // 154, so a button starting at 155 passes.
    QVERIFY(inBar(fecha).right() < inBar(boton).left());
    QCOMPARE(inBar(fecha).center().y(), inBar(boton).center().y());
    // One comparison serves both layouts: stacked, the date must start below the title's last row;
    // otherwise it must not.
    QCOMPARE(inBar(fecha).top() > inBar(title).bottom(), stacked);
    // Stacked, the two figures sit one above the other.
    auto *cuentas = f.find<QLabel>("valorCuentas");
    auto *subtotal = f.find<QLabel>("valorSubtotalDia");
    // Side by side the two figures share the same y, so the comparison gives false, as the wide
    // rows expect.
    QCOMPARE(subtotal->mapTo(f.page.get(), QPoint(0, 0)).y() > cuentas->mapTo(f.page.get(), QPoint(0, 0)).y(),
             stacked);
    QVERIFY(f.page->rect().contains(QRect(subtotal->mapTo(f.page.get(), QPoint(0, 0)), subtotal->size())));
}

void TestVentasPage::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light wide") << false << 1100;
    QTest::newRow("dark wide") << true << 1100;
    QTest::newRow("light narrow") << false << 380;
    QTest::newRow("dark narrow") << true << 380;
}

void TestVentasPage::renders() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The palette and style sheet the shell applies, so labels follow the theme as on screen.
    OrvaneVisuals::followThemeState();
    // The theme state outlives the fixture, so it is set before the page is built and put back to
    // light at the end for the tests that follow.
    ThemeState::current().setDark(dark);
    Fixture f;
    f.page->resize(width, 760);
    f.start();
    QTest::qWait(600); // entrances
    const QImage image = f.page->grab().toImage();
    // The grabbed image is measured in device pixels: a page 1100 wide at a ratio of 2 gives 2200.
    QCOMPARE(image.width(), width * int(image.devicePixelRatio()));
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-ventas"));
    QDir().mkpath(dir);
    // Names look like ventas-dark-380.png, one for each row, and a new run overwrites the earlier
    // images.
    QVERIFY(image.save(QStringLiteral("%1/ventas-%2-%3.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(width)));
    QVERIFY(f.page->lista()->lastPaintedCards() > 0);
    ThemeState::current().setDark(false);
}

void TestVentasPage::tenThousandAccounts() {
    Fixture f;
    QJsonArray many;
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    // Ids run from 1 to 10000 without repeats, tables from 1 to 15, and subtotals from 30000 to
    // 79000 (i = 49 gives 30000 + 49 * 1000).
    for (int i = 0; i < 10000; ++i)
        many.append(
            QJsonObject{{QStringLiteral("id"), i + 1},
                        {QStringLiteral("titular"), QStringLiteral("Cliente %1").arg(i)},
                        {QStringLiteral("mesa"), QStringLiteral("Mesa %1").arg(i % 15 + 1)},
                        {QStringLiteral("subtotal"), 30000 + i % 50 * 1000},
                        {QStringLiteral("fecha"), day},
                        {QStringLiteral("items"),
                         QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Bandeja paisa")},
                                                {QStringLiteral("cantidad"), 1},
                                                {QStringLiteral("total"), 32000}}}}});
    f.server.data().ventas = many;
    QElapsedTimer t;
    // Started before the activation, so the load time covers the request, filling the list and the
    // first forced paint.
    t.start();
    f.c->activated();
    QTRY_COMPARE(f.page->lista()->count(), 10000);
    f.page->lista()->viewport()->repaint();
    const qint64 loadMs = t.elapsed();
    VentasCardList *list = f.page->lista();
    QVERIFY(list->lastPaintedCards() > 0);
    // With 10000 accounts loaded, fewer than 40 painted cards shows that painting is limited to
    // what is near the visible area.
    QVERIFY(list->lastPaintedCards() < 40);
    // Scroll through in page steps, measuring the longest gap between frames.
    qint64 longest = 0;
    QScrollBar *bar = list->verticalScrollBar();
    // The step is a whole-number division, so the range must be at least 200 or v would never
    // advance; this many cards give far more. A maximum of 1000050 gives steps of 5000 and 201
    // frames.
    for (int v = 0; v <= bar->maximum(); v += bar->maximum() / 200) {
        QElapsedTimer step;
        step.start();
        bar->setValue(v);
        // repaint() paints before it returns, so the timer includes the drawing; update() would
        // only schedule it.
        list->viewport()->repaint();
        longest = qMax(longest, step.elapsed());
    }
    // The times are reported, not held to a limit, as they depend on the machine.
    qInfo("10000 accounts: load to screen %lld ms, longest scroll frame %lld ms", loadMs, longest);
}

QTEST_MAIN(TestVentasPage)
#include "test_ventas_page.moc"
