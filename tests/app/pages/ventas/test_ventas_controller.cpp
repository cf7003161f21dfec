// The sales history's controller, headless, against the development server on loopback: the day's
// load and its failures, the two writes with their POST fallbacks and the answers' messages, and
// what a card reads from an account.

#include "app/pages/ventas/ventas_controller.h"
#include "common/money.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ventas;

namespace {

// The real calendar's day in the form used by the query and by fecha(). It does not follow
// Ventas::dia, so it stays the old day once a test moves the station's clock.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// A signed-in cash desk with the page's controller, loaded once (today).
struct Ventas : support::PageFixture {
    std::unique_ptr<VentasController> c;
    std::unique_ptr<support::MessageSpy> messages;
    // Assigning this moves the station's day for the controller. The server's demo accounts stay
    // on the real calendar.
    QDate dia = QDate::currentDate(); // the station's calendar

    Ventas() : PageFixture(QStringLiteral("caja")) {
        // Set before the controller is built from the context. The lambda reads dia at every call,
        // so a later assignment takes effect without building a new controller; it holds this, so
        // the fixture must stay where it is.
        context.clock = [this] { return dia; };
        c = std::make_unique<VentasController>(context);
        messages = std::make_unique<support::MessageSpy>(c.get());
    }
    void start() {
        c->activated();
        // activated() returns while the load is still running. The busy mark is already on by
        // then, so this wait cannot end before the load has begun.
        QTRY_VERIFY(!c->cargando());
    }
    // A QCoro task can be moved but not copied, so it is taken by value and handed on to
    // waitFor(), which runs the event loop until it finishes.
    void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QString last() const { return messages->lastText(); }
    // Counting GETs here is how the tests tell reloads apart: start() leaves one, and a write
    // followed by a reload makes it two.
    QList<DevServer::Request> log(const QByteArray &method, const QString &path) const {
        return support::requests(server, path, method);
    }
    // Both servers answer the same (the local server would otherwise answer for a failing cloud).
    void answer(const QByteArray &method, const QString &path, int status, const QByteArray &body) {
        support::faultEverywhere(server, path, support::answering(status, body, method));
    }
    // An unknown id gives an empty object instead of a failure. The delete test relies on that to
    // show that the account has gone.
    QJsonObject venta(qint64 id) const {
        for (const QJsonObject &v : c->ventas())
            if (v.value(QStringLiteral("id")).toInteger() == id)
                return v;
        return {};
    }
    // Needs a list that has been loaded and is not empty, so call start() first.
    qint64 firstId() const { return c->ventas().first().value(QStringLiteral("id")).toInteger(); }
};

} // namespace

class TestVentasController : public QObject {
    Q_OBJECT
private slots:
    void startLoadsTodayWithItsDate();
    void everyVisitLoadsTheDayOfThatVisit();
    void aLateAnswerForAnOlderDateChangesNothing_data();
    void aLateAnswerForAnOlderDateChangesNothing();
    void anEmptyDateAsksWithoutQuery();
    void aLoadThatFailsKeepsTheList_data();
    void aLoadThatFailsKeepsTheList();
    void aFailedLoadOfAnotherDayKeepsTheListsDate_data();
    void aFailedLoadOfAnotherDayKeepsTheListsDate();
    void pickingADateLoadsThatDay();
    void refusedPutFallsBackToUpdate();
    void deleteAnsweredOkNeedsNoFallback();
    void refusedDeleteFallsBackWithTheId();
    void writeAnswersThatAreNoObject_data();
    void writeAnswersThatAreNoObject();
    void aWriteWithoutAnswerSaysSo();
    void lettersInTheSubtotalAreRefused();
    void subtotalAsWritten_data();
    void subtotalAsWritten();
    void holderTexts_data();
    void holderTexts();
    void subtotalOfTheDayIsTheSumRounded();
    void aListDecodedWholeReadsTheSame();
    void moneyText_data();
    void moneyText();
    void cardTexts();
    void datePickerIsClamped_data();
    void datePickerIsClamped();
    void answersAfterDisposeChangeNothing();
};

void TestVentasController::startLoadsTodayWithItsDate() {
    Ventas v;
    v.start();
    QCOMPARE(v.c->fecha(), today());
    const auto gets = v.log("GET", QStringLiteral("/ventas_cuentas"));
    // A single GET also shows that building the controller loads nothing by itself; the visit
    // does.
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().query.queryItemValue(QStringLiteral("fecha")), today());
    // The demo closes six accounts today.
    QCOMPARE(v.c->ventas().size(), 6);
    for (const QJsonObject &venta : v.c->ventas())
        QVERIFY(venta.value(QStringLiteral("fecha")).toString().startsWith(today()));
    QVERIFY(v.messages->isEmpty());
}

void TestVentasController::everyVisitLoadsTheDayOfThatVisit() {
    Ventas v;
    v.start();
    // Another day was looked at, an account closed elsewhere meanwhile, and the station is still
    // signed in the next morning: the next visit shows the new day's list.
    v.wait(v.c->seleccionarFecha(QDate::currentDate().addDays(-2)));
    // The station's day moves to tomorrow while the picked date is still two days back. The visit
    // must go by the clock, not by the last date shown.
    v.dia = QDate::currentDate().addDays(1);
    v.c->activated();
    // Checked without running the event loop: the new date and the busy mark are set before
    // activated() returns.
    QCOMPARE(v.c->fecha(), v.dia.toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(v.c->cargando());
    QTRY_VERIFY(!v.c->cargando());
    const auto gets = v.log("GET", QStringLiteral("/ventas_cuentas"));
    // One load from start(), one for the picked date and one for the new visit.
    QCOMPARE(gets.size(), 3);
    QCOMPARE(gets.last().query.queryItemValue(QStringLiteral("fecha")), v.c->fecha());
    // The picker's upper limit follows the station's clock too. A limit fixed when the controller
    // was built would still be the day before.
    QCOMPARE(v.c->fechaMaxima(), v.dia);
    QCOMPARE(v.c->fechaInicialSelector(), v.dia);
    // Back on today: that day's accounts are loaded again, not kept from the first visit.
    v.dia = QDate::currentDate();
    v.c->activated();
    // The log is awaited before the busy mark, so the fourth request is known to have been made
    // before its end is waited for.
    QTRY_COMPARE(v.log("GET", QStringLiteral("/ventas_cuentas")).size(), 4);
    QTRY_VERIFY(!v.c->cargando());
    QCOMPARE(v.c->fecha(), today());
    QCOMPARE(v.c->ventas().size(), 6);
}

void TestVentasController::aLateAnswerForAnOlderDateChangesNothing_data() {
    QTest::addColumn<int>("olderDelayMs");
    QTest::addColumn<int>("newerDelayMs");
    // With 500 and 0 the older answer arrives after the newer list is in place and must not
    // replace it. With 200 and 700 it arrives while the newer is still awaited, and must neither
    // fill the list nor end the busy state.
    QTest::newRow("the newer date answers first") << 500 << 0;
    QTest::newRow("the older date answers first") << 200 << 700;
}

void TestVentasController::aLateAnswerForAnOlderDateChangesNothing() {
    QFETCH(int, olderDelayMs);
    QFETCH(int, newerDelayMs);
    Ventas v;
    v.start();
    const QString path = QStringLiteral("/ventas_cuentas");
    // Created after start(), so the first load is not counted and a single change is expected
    // below.
    QSignalSpy changed(v.c.get(), &VentasController::ventasChanged);
    // What the list held when the busy mark went off.
    QStringList fechasAlTerminar;
    QObject::connect(v.c.get(), &VentasController::cargandoChanged, v.c.get(), [&](bool on) {
        if (on)
            return;
        // The dates are noted at the moment the busy mark goes off. An early end would record the
        // list before the newer day had been applied, which a check after everything has settled
        // could not show.
        for (const QJsonObject &venta : v.c->ventas())
            fechasAlTerminar << venta.value(QStringLiteral("fecha")).toString().left(10);
    });
    DevServer::Fault slow;
    // The delay is used up by one request, and is armed again with the other value for the next.
    slow.times = 1;
    slow.delayMs = olderDelayMs;
    v.server.setFault(DevServer::Business, path, slow);
    QCoro::Task<> older = v.c->seleccionarFecha(QDate::currentDate().addDays(-1));
    // The first GET was start()'s, so two means that the older request has reached the server and
    // taken its delay. Arming the newer delay before that could give it to the wrong request.
    QTRY_COMPARE(v.log("GET", path).size(), 2);
    slow.delayMs = newerDelayMs;
    v.server.setFault(DevServer::Business, path, slow);
    QCoro::Task<> newer = v.c->seleccionarFecha(QDate::currentDate());
    QTRY_COMPARE(v.log("GET", path).size(), 3);
    QCoro::waitFor(std::move(newer));
    QCoro::waitFor(std::move(older));
    QTest::qWait(olderDelayMs); // the older answer has surely come back
    QVERIFY(!v.c->cargando());
    QCOMPARE(v.c->fecha(), today());
    QCOMPARE(v.c->ventas().size(), 6);
    for (const QJsonObject &venta : v.c->ventas())
        QVERIFY(venta.value(QStringLiteral("fecha")).toString().startsWith(today()));
    // Two answers came back but the list changed once: the older one is dropped without a signal.
    QCOMPARE(changed.size(), 1);
    // Six entries stand for one end of the busy state with six accounts of today. A second end
    // with the same list would make twelve.
    QCOMPARE(fechasAlTerminar, QStringList(6, today()));
}

void TestVentasController::anEmptyDateAsksWithoutQuery() {
    Ventas v;
    // The date is set without start(), so the load below is the first and only request.
    v.c->setFecha(QStringLiteral("   "));
    v.wait(v.c->cargarVentas());
    const auto gets = v.log("GET", QStringLiteral("/ventas_cuentas"));
    QCOMPARE(gets.size(), 1);
    // A date of blanks counts as none. The query is left out altogether instead of being sent as
    // an empty "fecha", and the server then returns its accounts of all days.
    QVERIFY(gets.first().query.isEmpty());
    QCOMPARE(v.c->ventas().size(), v.server.data().ventas.size());
}

void TestVentasController::aLoadThatFailsKeepsTheList_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The first element is a valid account, but the 7 spoils the whole answer: a list is taken
    // complete or not at all.
    QTest::newRow("an element is no object") << 200 << QByteArray(R"([{"id":1,"subtotal":5000},7])");
    QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
    QTest::newRow("an object, not a list") << 200 << QByteArray(R"({"ventas":[]})");
    QTest::newRow("status 500") << 500 << QByteArray("[]");
    // The body would pass as a list. The status alone makes this a failure, so both have to be
    // right.
    QTest::newRow("status 404 with a list") << 404 << QByteArray(R"([{"id":1}])");
}

void TestVentasController::aLoadThatFailsKeepsTheList() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Ventas v;
    v.start();
    // Kept from before the fault is armed, to be compared with the list afterwards. The check
    // below makes sure that it is not empty, since an empty list would prove nothing.
    const CuentasCerradas before = v.c->ventas();
    QVERIFY(!before.isEmpty());
    v.answer("GET", QStringLiteral("/ventas_cuentas"), status, body);
    QSignalSpy loading(v.c.get(), &VentasController::cargandoChanged);
    v.wait(v.c->cargarVentas());
    QCOMPARE(v.c->ventas(), before);
    QVERIFY(!v.c->cargando());
    // One signal for on and one for off: a failed load has to end the busy state as well.
    QCOMPARE(loading.size(), 2);
    // A failed load says nothing to the user. Messages come from the writes.
    QVERIFY(v.messages->isEmpty());
}

void TestVentasController::aFailedLoadOfAnotherDayKeepsTheListsDate_data() {
    QTest::addColumn<bool>("nextMorning");
    QTest::addColumn<bool>("answered");
    QTest::newRow("a date picked, no answer") << false << false;
    QTest::newRow("a date picked, status 500") << false << true;
    QTest::newRow("the next morning's visit, no answer") << true << false;
}

// The list that stays after a failed load is the day it was loaded for: the date field says that
// day, so the accounts and "Subtotal del dia" are never read as another day's.
void TestVentasController::aFailedLoadOfAnotherDayKeepsTheListsDate() {
    QFETCH(bool, nextMorning);
    QFETCH(bool, answered);
    Ventas v;
    v.start();
    const CuentasCerradas before = v.c->ventas();
    QVERIFY(!before.isEmpty());
    if (answered) {
        v.answer("GET", QStringLiteral("/ventas_cuentas"), 500, "[]");
    } else {
        DevServer::Fault drop;
        // The connection is dropped, so there is no status at all, unlike the 500 of the other
        // branch. Both servers do it, or one would answer for the other.
        drop.drop = true;
        support::faultEverywhere(v.server, QStringLiteral("/ventas_cuentas"), drop);
    }
    // A view learns the date from this signal, so it is not enough for fecha() to be right in the
    // end: the last value announced must be right too.
    QSignalSpy shown(v.c.get(), &VentasController::fechaChanged);
    if (nextMorning) {
        v.dia = QDate::currentDate().addDays(1);
        v.c->activated();
        QTRY_VERIFY(!v.c->cargando());
    } else {
        v.wait(v.c->seleccionarFecha(QDate::currentDate().addDays(-1)));
    }
    QCOMPARE(v.c->ventas(), before);
    QCOMPARE(v.c->fecha(), today());
    // Guards the last() below, which needs at least one signal.
    QVERIFY(!shown.isEmpty());
    // The requested day may have been announced first. The final announcement has to be the day
    // the remaining list belongs to.
    QCOMPARE(shown.last().at(0).toString(), today());
    QVERIFY(v.messages->isEmpty());
    // Once the server answers, the day asked for is shown with its own list.
    v.server.clearFaults();
    v.wait(v.c->seleccionarFecha(QDate::currentDate().addDays(-1)));
    QCOMPARE(v.c->fecha(), QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    // The earlier failure must not stick: the same kind of request now replaces both the date and
    // the list.
    QVERIFY(v.c->ventas() != before);
}

void TestVentasController::pickingADateLoadsThatDay() {
    Ventas v;
    v.start();
    const QDate ayer = QDate::currentDate().addDays(-1);
    v.wait(v.c->seleccionarFecha(ayer));
    QCOMPARE(v.c->fecha(), ayer.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(
        v.log("GET", QStringLiteral("/ventas_cuentas")).last().query.queryItemValue(QStringLiteral("fecha")),
        ayer.toString(QStringLiteral("yyyy-MM-dd")));
    // Without this the loop below would pass on an empty list without checking anything.
    QVERIFY(!v.c->ventas().isEmpty());
    for (const QJsonObject &venta : v.c->ventas())
        QVERIFY(venta.value(QStringLiteral("fecha")).toString().startsWith(v.c->fecha()));
}

void TestVentasController::refusedPutFallsBackToUpdate() {
    Ventas v;
    v.start();
    const qint64 id = v.firstId();
    const QString path = QStringLiteral("/ventas_cuentas/%1").arg(id);
    // The PUT alone is refused. The path ending in "/update" has no fault, so the server really
    // carries out the fallback, and the reloaded account shows it.
    v.answer("PUT", path, 405, QByteArray(R"({"error":"Metodo no permitido"})"));
    v.wait(v.c->editarVenta(v.venta(id), {QStringLiteral("  Ana Ruiz "), QStringLiteral("Mesa 3"), today(),
                                          QStringLiteral("50500.4")}));
    // The body is compared byte by byte, which fixes three things: the holder is trimmed, the
    // typed subtotal goes out as a number, and the keys keep this order, whereas a QJsonObject
    // would write them sorted.
    const QByteArray expected = QByteArray(R"({"titular":"Ana Ruiz","mesa":"Mesa 3","fecha":")") +
                                today().toUtf8() + R"(","subtotal":50500.4})";
    const auto puts = v.log("PUT", path);
    const auto posts = v.log("POST", path + QStringLiteral("/update"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(puts.first().body, expected);
    // The fallback repeats the same body, so the server gets the same correction by either route.
    QCOMPARE(posts.first().body, expected);
    QCOMPARE(posts.first().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(v.last(), QStringLiteral("Venta actualizada"));
    // Reloaded: the corrected account as the server now holds it.
    QCOMPARE(v.log("GET", QStringLiteral("/ventas_cuentas")).size(), 2);
    QCOMPARE(v.venta(id).value(QStringLiteral("titular")).toString(), QStringLiteral("Ana Ruiz"));
    QCOMPARE(v.venta(id).value(QStringLiteral("subtotal")).toDouble(), 50500.4);
}

void TestVentasController::deleteAnsweredOkNeedsNoFallback() {
    Ventas v;
    v.start();
    const qint64 id = v.firstId();
    const QString path = QStringLiteral("/ventas_cuentas/%1").arg(id);
    v.wait(v.c->eliminarVenta(v.venta(id)));
    QCOMPARE(v.log("DELETE", path).size(), 1);
    // A successful DELETE ends the write. A second request would ask to delete an account that is
    // no longer there.
    QCOMPARE(v.log("POST", path + QStringLiteral("/delete")).size(), 0);
    QCOMPARE(v.last(), QStringLiteral("Venta eliminada"));
    QCOMPARE(v.log("GET", QStringLiteral("/ventas_cuentas")).size(), 2);
    // Six accounts of today less the deleted one, read from the reload that the second GET shows.
    QCOMPARE(v.c->ventas().size(), 5);
    QVERIFY(v.venta(id).isEmpty());
}

void TestVentasController::refusedDeleteFallsBackWithTheId() {
    Ventas v;
    v.start();
    const qint64 id = v.firstId();
    const QString path = QStringLiteral("/ventas_cuentas/%1").arg(id);
    v.answer("DELETE", path, 405, QByteArray());
    v.wait(v.c->eliminarVenta(v.venta(id)));
    const auto posts = v.log("POST", path + QStringLiteral("/delete"));
    QCOMPARE(posts.size(), 1);
    // The id is in the path and is repeated in the body as a number, for example {"id":5} for
    // account 5.
    QCOMPARE(posts.first().body, QByteArray(R"({"id":)") + QByteArray::number(id) + '}');
    QCOMPARE(v.last(), QStringLiteral("Venta eliminada"));
    QCOMPARE(v.c->ventas().size(), 5);
}

void TestVentasController::writeAnswersThatAreNoObject_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray page("<html><body>Error interno del servidor</body></html>");
    // A body that is not JSON is shown as it came, after the status.
    const QString pageMessage =
        QStringLiteral("Servidor 500: <html><body>Error interno del servidor</body></html>");
    QTest::newRow("edit, 500 page") << true << 500 << page << pageMessage;
    QTest::newRow("delete, 500 page") << false << 500 << page << pageMessage;
    // A body of blanks counts as empty, so the text names the status and says that there was no
    // answer instead of ending after a colon.
    QTest::newRow("edit, empty 502") << true << 502 << QByteArray(" \n")
                                     << QStringLiteral("Servidor 502 sin respuesta");
    QTest::newRow("delete, empty 502")
        << false << 502 << QByteArray() << QStringLiteral("Servidor 502 sin respuesta");
    // The object is valid but offers no text to show, so the general "Listo" is used. The 409
    // still makes it an error, as the kind checked below shows.
    QTest::newRow("edit, object without texts")
        << true << 409 << QByteArray(R"({"ok":false})") << QStringLiteral("Listo");
}

void TestVentasController::writeAnswersThatAreNoObject() {
    QFETCH(bool, edit);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    Ventas v;
    v.start();
    const qint64 id = v.firstId();
    const QString path = QStringLiteral("/ventas_cuentas/%1").arg(id);
    v.answer(edit ? "PUT" : "DELETE", path, status, body);
    // The fallback is given the same answer as the first request. Left alone, it would reach the
    // working server and could succeed.
    v.answer("POST", path + (edit ? QStringLiteral("/update") : QStringLiteral("/delete")), status, body);
    if (edit)
        v.wait(v.c->editarVenta(
            v.venta(id), {QStringLiteral("X"), QStringLiteral("Mesa 1"), today(), QStringLiteral("1")}));
    else
        v.wait(v.c->eliminarVenta(v.venta(id)));
    QCOMPARE(v.last(), expected);
    // The write may take two requests, but the user gets a single message about it.
    QCOMPARE(v.messages->size(), 1);
    QCOMPARE(v.messages->last().at(1).value<MessageKind>(), MessageKind::Error);
    // Nothing was applied, nothing reloaded.
    QCOMPARE(v.log("GET", QStringLiteral("/ventas_cuentas")).size(), 1);
    QCOMPARE(v.c->ventas().size(), 6);
}

void TestVentasController::aWriteWithoutAnswerSaysSo() {
    Ventas v;
    v.start();
    const QJsonObject venta = v.venta(v.firstId());
    v.server.setDown(DevServer::Business, true);
    v.server.setDown(DevServer::Local, true);
    v.wait(v.c->editarVenta(venta,
                            {QStringLiteral("X"), QStringLiteral("Mesa 1"), today(), QStringLiteral("1")}));
    // What follows the prefix is the network error's own text, so just the start is compared.
    // qPrintable shows the full message if the check fails.
    QVERIFY2(v.last().startsWith(QStringLiteral("No se pudo actualizar: ")), qPrintable(v.last()));
    v.wait(v.c->eliminarVenta(venta));
    QVERIFY2(v.last().startsWith(QStringLiteral("No se pudo eliminar: ")), qPrintable(v.last()));
    // Neither failed write may touch the list: the edited and deleted account is still among the
    // six.
    QCOMPARE(v.c->ventas().size(), 6);
}

void TestVentasController::lettersInTheSubtotalAreRefused() {
    Ventas v;
    v.start();
    const qint64 id = v.firstId();
    const double before = v.venta(id).value(QStringLiteral("subtotal")).toDouble();
    v.wait(v.c->editarVenta(
        v.venta(id), {QStringLiteral("Ana"), QStringLiteral("Mesa 2"), today(), QStringLiteral("12abc")}));
    QCOMPARE(v.last(), QStringLiteral("El subtotal debe ser un numero"));
    // Refused before any request: neither the PUT nor its fallback leaves the controller.
    QVERIFY(v.log("PUT", QStringLiteral("/ventas_cuentas/%1").arg(id)).isEmpty());
    QVERIFY(v.log("POST", QStringLiteral("/ventas_cuentas/%1/update").arg(id)).isEmpty());
    QCOMPARE(v.venta(id).value(QStringLiteral("subtotal")).toDouble(), before);
    // Blanks around a number are no letters.
    v.wait(v.c->editarVenta(
        v.venta(id), {QStringLiteral("Ana"), QStringLiteral("Mesa 2"), today(), QStringLiteral(" 12000 ")}));
    // The typed text is trimmed before it is read, so " 12000 " is accepted. The value comes from
    // the reloaded list, not from the form.
    QCOMPARE(v.venta(id).value(QStringLiteral("subtotal")).toDouble(), 12000.0);
}

void TestVentasController::subtotalAsWritten_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<QString>("message");
    // The dialog shows the account's 30240.000000000004 as "30240"; left so, the amount stays its own.
    QTest::newRow("left as shown") << "30240" << true << 30240.000000000004 << "Venta actualizada";
    // A dot followed by three digits separates thousands, so this is twelve thousand five hundred
    // and not 12.5.
    QTest::newRow("grouped thousands") << "12.500" << true << 12500.0 << "Venta actualizada";
    // Dot for thousands, comma for cents, and a leading peso sign is accepted.
    QTest::newRow("with cents") << "$12.500,50" << true << 12500.5 << "Venta actualizada";
    QTest::newRow("decimal comma") << "12500,5" << true << 12500.5 << "Venta actualizada";
    QTest::newRow("a whole peso changed") << "30241" << true << 30241.0 << "Venta actualizada";
    // "12,500" could mean 12500 or 12.5, amounts a thousand times apart, so it is refused with an
    // explanation rather than guessed. The 0.0 in the refused rows is not read, because the test
    // returns before comparing it.
    QTest::newRow("comma before three")
        << "12,500" << false << 0.0
        << "Monto ambiguo: escribe los miles con punto (12.500) y los centavos con coma (12.500,50)";
    QTest::newRow("english grouping")
        << "12,500.00" << false << 0.0
        << "Monto ambiguo: escribe los miles con punto (12.500) y los centavos con coma (12.500,50)";
}

void TestVentasController::subtotalAsWritten() {
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    QFETCH(double, subtotal);
    QFETCH(QString, message);
    Ventas v;
    const QString cuando = today() + QStringLiteral(" 14:30:00");
    // Put into the server's data before start(), so the first load already brings it. The holder
    // is null and the typed holder empty, which leaves the subtotal as the one field under test.
    v.server.data().ventas.append(QJsonObject{{"id", 7001},
                                              {"titular", QJsonValue::Null},
                                              {"mesa", "Mesa 2"},
                                              {"fecha", cuando},
                                              {"created_at", cuando},
                                              {"subtotal", 30240.000000000004},
                                              {"items", QJsonArray{}}});
    v.start();
    const QJsonObject venta = v.venta(7001);
    QVERIFY(!venta.isEmpty());
    v.wait(v.c->editarVenta(venta, {QString(), QStringLiteral("Mesa 2"), cuando, typed}));
    QCOMPARE(v.last(), message);
    const auto puts = v.log("PUT", QStringLiteral("/ventas_cuentas/7001"));
    // A refused amount must not reach the server, so zero PUTs is as much a part of the rule as
    // the message.
    QCOMPARE(puts.size(), sent ? 1 : 0);
    if (!sent) {
        QCOMPARE(v.venta(7001).value(QStringLiteral("subtotal")).toDouble(), 30240.000000000004);
        return;
    }
    const QJsonObject body = puts.first().json();
    // The amount is checked on its way out here, and again below as the server returns it after
    // the reload.
    QCOMPARE(body.value(QStringLiteral("subtotal")).toDouble(), subtotal);
    // The date with its time goes back as the server keeps it.
    QCOMPARE(body.value(QStringLiteral("fecha")).toString(), cuando);
    QCOMPARE(v.venta(7001).value(QStringLiteral("subtotal")).toDouble(), subtotal);
}

void TestVentasController::holderTexts_data() {
    QTest::addColumn<QJsonValue>("titular");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QJsonValue(QStringLiteral("Familia Pérez")) << QStringLiteral("Familia Pérez");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("Sin titular");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("Sin titular");
    QTest::newRow("empty") << QJsonValue(QString()) << QStringLiteral("Sin titular");
    QTest::newRow("blank") << QJsonValue(QStringLiteral("  ")) << QStringLiteral("Sin titular");
}

void TestVentasController::holderTexts() {
    QFETCH(QJsonValue, titular);
    QFETCH(QString, expected);
    QJsonObject venta{{QStringLiteral("id"), 1}};
    // An undefined value stands for a missing key, so nothing is inserted and the "absent" row
    // differs from the "null" one.
    if (!titular.isUndefined())
        venta.insert(QStringLiteral("titular"), titular);
    QCOMPARE(detail::titular(venta), expected);
}

void TestVentasController::subtotalOfTheDayIsTheSumRounded() {
    Ventas v;
    // The subtotals come as a number, as a number in text, as letters and not at all. The last two
    // count as 0, but their accounts stay in the list of four.
    const QByteArray list =
        R"([{"id":1,"subtotal":1000.3},{"id":2,"subtotal":"2000.3"},{"id":3,"subtotal":"abc"},{"id":4}])";
    v.answer("GET", QStringLiteral("/ventas_cuentas"), 200, list);
    v.start();
    QCOMPARE(v.c->ventas().size(), 4);
    QCOMPARE(v.c->subtotalDia(), 3000.6);
    // The sum is rounded, not its parts: 1000.3 + 2000.3 = 3000.6 gives $3001, while rounding each
    // first would give $3000.
    QCOMPARE(money::pesos(v.c->subtotalDia()), QStringLiteral("$3001"));
}

void TestVentasController::aListDecodedWholeReadsTheSame() {
    // Nested this deep, the accounts are decoded whole instead of kept as their text.
    const QByteArray deep = QByteArray(70, '[') + QByteArray(70, ']');
    const QByteArray list =
        R"([{"id":1,"titular":"Ana","subtotal":1000.5,"items":[{"nombre":"Sopa"},3,{"nombre":"Jugo"}]},)"
        R"({"id":2,"subtotal":"2000","items":"ninguno","x":)" +
        deep + "}]";
    Ventas texto;
    // The same accounts with "x" reduced to an empty array, which takes the ordinary route. The
    // copy is needed because replace() changes the array in place, and the second fixture still
    // needs the nested one.
    texto.answer("GET", QStringLiteral("/ventas_cuentas"), 200, QByteArray(list).replace(deep, "[]"));
    texto.start();
    Ventas entera;
    entera.answer("GET", QStringLiteral("/ventas_cuentas"), 200, list);
    entera.start();
    QCOMPARE(texto.c->ventas().size(), 2);
    QCOMPARE(entera.c->ventas().size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        // The list's own item count must agree with what detail::items() reads from the decoded
        // account, whichever way the list was kept.
        QCOMPARE(texto.c->ventas().items(i), int(ventas::detail::items(texto.c->ventas().at(i)).size()));
        QCOMPARE(entera.c->ventas().items(i), texto.c->ventas().items(i));
    }
    // "items" holds two objects and a 3. The number is skipped, so the count is 2 and not 3.
    QCOMPARE(texto.c->ventas().items(0), 2);
    QCOMPARE(entera.c->ventas().first(), texto.c->ventas().first());
    // The outermost array has one element, the next array, so the nested value was carried along
    // and not dropped.
    QCOMPARE(entera.c->ventas().at(1).value(QStringLiteral("x")).toArray().size(), 1);
    // 1000.5 as a number plus "2000" as text. Both ways of keeping the list must read the text
    // amount alike.
    QCOMPARE(texto.c->subtotalDia(), 3000.5);
    QCOMPARE(entera.c->subtotalDia(), 3000.5);
}

void TestVentasController::moneyText_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << QJsonValue(38000) << QStringLiteral("$38000");
    // An exact half goes up: 1234.5 becomes 1235.
    QTest::newRow("half up") << QJsonValue(1234.5) << QStringLiteral("$1235");
    QTest::newRow("text") << QJsonValue(QStringLiteral("1500.4")) << QStringLiteral("$1500");
    // Text has to be a number as a whole. The leading 12 is not picked out, so the amount is 0.
    QTest::newRow("letters") << QJsonValue(QStringLiteral("12abc")) << QStringLiteral("$0");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("$0");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("$0");
}

void TestVentasController::moneyText() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(detail::money(value), expected);
}

void TestVentasController::cardTexts() {
    const QJsonObject sinItems{{QStringLiteral("id"), 9},
                               {QStringLiteral("mesa"), QStringLiteral("Barra")},
                               {QStringLiteral("created_at"), QStringLiteral("2026-03-01 13:05:00")}};
    QCOMPARE(detail::titular(sinItems), QStringLiteral("Sin titular"));
    // Table and time are joined by " - ". This account has no "fecha", and its time is taken from
    // "created_at".
    QCOMPARE(detail::mesaYHora(sinItems), QStringLiteral("Barra - 2026-03-01 13:05:00"));
    QVERIFY(detail::items(sinItems).isEmpty());
    // An "items" that is not a list reads as no items, so a card can go through the result without
    // checking its type first.
    QVERIFY(detail::items(QJsonObject{{QStringLiteral("items"), QStringLiteral("x")}}).isEmpty());
    const QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                           {QStringLiteral("total"), 28000}};
    // An item without a quantity counts as one. A quantity given as text is shown as it is.
    QCOMPARE(detail::cantidad(item), QStringLiteral("1"));
    QCOMPARE(detail::cantidad(QJsonObject{{QStringLiteral("cantidad"), QStringLiteral("2")}}),
             QStringLiteral("2"));
    // With both parts missing the separator remains, so the text is never empty.
    QCOMPARE(detail::mesaYHora(QJsonObject{}), QStringLiteral(" - "));
}

void TestVentasController::datePickerIsClamped_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("before the first day") << QStringLiteral("2022-05-01") << QDate(2023, 1, 1);
    // A date outside the range moves to the nearer end: 2022-05-01 to the first day allowed,
    // 2999-01-01 to today.
    QTest::newRow("after today") << QStringLiteral("2999-01-01") << QDate::currentDate();
    QTest::newRow("inside") << QStringLiteral("2024-02-29") << QDate(2024, 2, 29);
    // Text that is not a date has no nearer end, so the picker opens on today.
    QTest::newRow("no date") << QStringLiteral("ayer") << QDate::currentDate();
}

void TestVentasController::datePickerIsClamped() {
    QFETCH(QString, input);
    QFETCH(QDate, expected);
    // An empty context, without the fixture's server or clock. The date limits need no load, and
    // the upper one is then the real current day.
    VentasController c(PageContext{});
    c.setFecha(input);
    QCOMPARE(c.fechaInicialSelector(), expected);
    QCOMPARE(VentasController::fechaMinima(), QDate(2023, 1, 1));
    QCOMPARE(c.fechaMaxima(), QDate::currentDate());
}

void TestVentasController::answersAfterDisposeChangeNothing() {
    Ventas v;
    v.start();
    const CuentasCerradas before = v.c->ventas();
    DevServer::Fault slow;
    slow.delayMs = 300;
    // The star covers the load and the delete alike, so both are still waiting for their answers
    // when the controller is disposed.
    v.server.setFault(DevServer::Business, QStringLiteral("*"), slow);
    auto load = v.c->cargarVentas();
    auto remove = v.c->eliminarVenta(before.first());
    v.c->dispose();
    // Both tasks must still run to their end after dispose(). waitFor() returns when a task
    // finishes, so one left hanging would stall the test here.
    QCoro::waitFor(std::move(load));
    QCoro::waitFor(std::move(remove));
    // Neither the reloaded list nor the deletion may show, and the check below adds that no
    // message about the delete appears either.
    QCOMPARE(v.c->ventas(), before);
    QVERIFY(v.messages->isEmpty());
}

QTEST_GUILESS_MAIN(TestVentasController)
#include "test_ventas_controller.moc"
