// The kitchen's comandas, headless: the queue query against the development server on loopback,
// announcements, the category filter, authorize and clear, the history by date, the company record,
// realtime through the event hub and the polling loop.

#include "app/pages/comandas/comandas_controller.h"
#include "app/shell/event_hub.h"
#include "common/settings_store.h"
#include "printing/print_job_monitor.h"
#include "support/page_fixture.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// A null categoria leaves the key out, which is how tests build an item without a category. An
// empty but non-null string would still write the key, so pass QString() for the missing case.
QJsonObject item(const QString &nombre, int cantidad, const QString &categoria) {
    QJsonObject o{{QStringLiteral("nombre"), nombre}, {QStringLiteral("cantidad"), cantidad}};
    if (!categoria.isNull())
        o.insert(QStringLiteral("categoria"), categoria);
    return o;
}

// Follows the same rule as item(): a null mesa omits the key, while an empty literal would write
// an empty one. withoutMesaOrFecha relies on this by passing QString().
QJsonObject comanda(const QString &mesa, const QJsonArray &items) {
    QJsonObject o{{QStringLiteral("tipo"), QStringLiteral("comanda")}, {QStringLiteral("items"), items}};
    if (!mesa.isNull())
        o.insert(QStringLiteral("mesa"), mesa);
    return o;
}

// Keeps the order of the cards, so comparing its result checks which comandas are shown and also
// their order.
QList<qint64> ids(const QList<ComandaReciente> &recent) {
    QList<qint64> out;
    for (const ComandaReciente &r : recent)
        out << r.id;
    return out;
}

// The kitchen account signed in against a development server of its own, and a controller over it.
struct Kitchen : support::PageFixture {
    // The base class is built first, so the server and its demo data already exist when the body
    // empties the job list.
    Kitchen() : PageFixture(QStringLiteral("cocina"), support::Events) {
        // Only the jobs each test queues: the demo's own print jobs stay out of the way.
        server.data().printJobs = {};
    }

    // The controller reads this through the clock lambda each time it needs the day. Assigning a
    // new date after the controller is built is therefore enough to move it past midnight.
    QDate dia = QDate::currentDate(); // the station's calendar

    // Works on a copy of the fixture's context and replaces only its clock. The lambda captures
    // this, so the Kitchen must outlive the controller; declaring k before c in a test gives that
    // order, because locals are destroyed in reverse.
    std::unique_ptr<ComandasController> controller() {
        PageContext station = context;
        station.clock = [this] { return dia; };
        return std::make_unique<ComandasController>(station);
    }

    // Writes straight into the server's data instead of sending a request, so it does not change
    // the counts that requests() returns. The id it returns is the one later used in paths and in
    // pending().
    qint64 queue(const QJsonObject &payload) {
        return server.data().encolarPrintJob(QStringLiteral("cocina"), payload, false);
    }

    // QJsonArray hands out values and not references, so the job is copied, changed and put back
    // with replace(). Editing the copy alone would leave the server's data as it was. The id must
    // belong to a job still in the list.
    void setEstado(qint64 id, const QString &estado) {
        const qsizetype i = server.data().printJobIndex(id);
        QJsonObject job = server.data().printJobs.at(i).toObject();
        job.insert(QStringLiteral("estado"), estado);
        server.data().printJobs.replace(i, job);
    }

    // Counts from the start of the test, requests that met a fault included. A test interested in
    // one step takes the count before it and compares the difference.
    int requests(const QString &path) const { return int(server.requests(DevServer::Business, path).size()); }

    void fault(const QString &path, const DevServer::Fault &f) { support::faultEverywhere(server, path, f); }
};

// Tests pass status 0 when they want no error status: together with drop for a request that gets
// no answer, or with delayMs for one whose answer is only late.
DevServer::Fault faultWith(int status, bool drop = false, int delayMs = 0) {
    DevServer::Fault f;
    f.status = status;
    f.drop = drop;
    f.delayMs = delayMs;
    return f;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus _data. Tests that need a controller build their own Kitchen, so queued jobs and
// faults belong to one test or one row.
class TestComandasController : public QObject {
    Q_OBJECT
private slots:
    // A kitchen signed in past midnight reads the new day's history; a date picked by hand stays,
    // and picking today's date follows the calendar again.
    void theHistoryFollowsTheDay() {
        Kitchen k;
        auto c = k.controller();
        // Reads the query of the newest history request. last() needs a non-empty list, so call
        // this only after a load has been made.
        const auto lastQuery = [&k] {
            return k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                .last()
                .query.toString();
        };
        // The day is set after the controller exists, and the field must show it before any load.
        // A controller that stored the date in its constructor would fail here.
        k.dia = QDate(2031, 5, 1);
        QCOMPARE(c->fechaHistorial(), QStringLiteral("2031-05-01"));
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=2031-05-01"));
        // No date has been picked, so the second load has to ask for 2 May and not repeat the 1
        // May of the first.
        k.dia = QDate(2031, 5, 2);
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=2031-05-02"));
        QCOMPARE(c->fechaInicialSelector(), QDate(2031, 5, 2));
        QCOMPARE(c->hoy(), QDate(2031, 5, 2));
        // Here the date is an explicit choice. The calendar then moves to 3 May, yet the load
        // below must still ask for 2031-04-30.
        QCoro::waitFor(c->seleccionarFechaHistorial(QDate(2031, 4, 30)));
        k.dia = QDate(2031, 5, 3);
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=2031-04-30"));
        // The picked date equals the clock's day, so it counts as "today" and not as a fixed
        // choice. When the calendar moves on to 4 May the load asks for 2031-05-04; a pinned date
        // would still ask for 2031-05-03.
        QCoro::waitFor(c->seleccionarFechaHistorial(QDate(2031, 5, 3)));
        k.dia = QDate(2031, 5, 4);
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=2031-05-04"));
        QCOMPARE(c->fechaHistorial(), QStringLiteral("2031-05-04"));
    }

    void initialState() {
        Kitchen k;
        auto c = k.controller();
        QCOMPARE(c->statusText(), QStringLiteral("Impresor de cocina detenido"));
        QCOMPARE(c->ultimaConsultaTexto(), QStringLiteral("Sin consultas"));
        QCOMPARE(c->printerLabel(), QStringLiteral("Predeterminada"));
        QCOMPARE(c->categoriasTexto(), QStringLiteral("Categorias: comida, comidas"));
        QCOMPARE(c->fechaHistorial(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // This compares the name before the event loop has had a chance to deliver the service's
        // answer. The QTRY_COMPARE at the end runs the loop, and only there can the name change.
        QCOMPARE(c->empresa().nombre, QStringLiteral("DORVA LUNETA SAMPIR"));
        QVERIFY(!c->loopActive());
        // The company record of the account service replaces the name once it answers.
        QTRY_COMPARE(c->empresa().nombre, QStringLiteral("Dorva Luneta Sampir"));
    }

    void queueShowsCardsAnnouncesOnceAndFollowsTheServer() {
        Kitchen k;
        auto c = k.controller();
        support::MessageSpy spy(c.get());
        // The categories are written "Comida" and "Comidas " on purpose. Both must match the
        // default set comida, comidas, so case and surrounding blanks cannot count in the
        // comparison.
        const qint64 uno = k.queue(comanda(
            QStringLiteral("Mesa 1"), {item(QStringLiteral("Bandeja paisa"), 2, QStringLiteral("Comida"))}));
        const qint64 dos = k.queue(comanda(QStringLiteral("Mesa 4"),
                                           {item(QStringLiteral("Ajiaco"), 1, QStringLiteral("Comidas "))}));

        // waitFor runs the event loop until the coroutine has finished, so the checks below see
        // the state after the answer was handled.
        QCoro::waitFor(c->consultarPrintJobs());
        // Pending ids are expected in the order the jobs were queued, while the cards run newest
        // first. The same two jobs therefore read uno, dos here and dos, uno in recent().
        QCOMPARE(c->pending().keys(), (QList<qint64>{uno, dos}));
        QCOMPARE(ids(c->recent()), (QList<qint64>{dos, uno}));
        QCOMPARE(c->recent().first().mesa, QStringLiteral("Mesa 4"));
        // Announcements follow the order of the queue, oldest first, and not the order of the
        // cards.
        QCOMPARE(support::texts(spy),
                 (QStringList{"Nueva comanda pendiente: Mesa 1", "Nueva comanda pendiente: Mesa 4"}));
        QCOMPARE(c->statusText(), QStringLiteral("Comandas pendientes de autorizacion"));
        QVERIFY(!c->loading());
        QVERIFY(c->lastQuery().has_value());
        // The payload kept for the monitor is a comanda with the company.
        QCOMPARE(c->pending()
                     .value(uno)
                     .value(QStringLiteral("empresa"))
                     .toObject()
                     .value(QStringLiteral("nombre"))
                     .toString(),
                 c->empresa().nombre);

        // Listed again: not announced again.
        QCoro::waitFor(c->consultarPrintJobs());
        // The spy still holds the two messages of the first listing. The ids remembered in
        // notifiedIds() are what keeps a comanda that stays in the queue from being announced on
        // each query.
        QCOMPARE(spy.size(), 2);

        // Gone from one listing (another station printed it), then back: announced again.
        k.setEstado(uno, QStringLiteral("impreso"));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(c->pending().keys(), QList<qint64>{dos});
        QCOMPARE(ids(c->recent()), QList<qint64>{dos});
        // An id missing from a listing has to be forgotten here as well. If it stayed, the return
        // of Mesa 1 below would be silent and the spy would stop at 2 messages instead of 3.
        QVERIFY(!c->notifiedIds().contains(uno));
        k.setEstado(uno, QStringLiteral("pendiente"));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("Nueva comanda pendiente: Mesa 1"));

        // An empty queue clears everything.
        k.server.data().printJobs = {};
        QCoro::waitFor(c->consultarPrintJobs());
        QVERIFY(c->pending().isEmpty());
        QVERIFY(c->recent().isEmpty());
        QVERIFY(c->notifiedIds().isEmpty());
        QCOMPARE(c->statusText(), QStringLiteral("Esperando comandas nuevas"));
    }

    void drinksOnlyComandaIsPendingWithoutCard() {
        Kitchen k;
        auto c = k.controller();
        support::MessageSpy spy(c.get());
        // Hands the comanda to the controller directly, without a server job or a request, so the
        // id 50 is free to choose.
        c->registrarComandaRecibida(
            50, comanda(QStringLiteral("Mesa 2"),
                        {item(QStringLiteral("Jugo de lulo"), 1, QStringLiteral("bebidas"))}));
        // The comanda is kept although none of its items passes the filter. Holding it in pending
        // is what lets a later change of categories bring up its card without asking the server
        // again.
        QVERIFY(c->pending().contains(50));
        QVERIFY(c->recent().isEmpty());
        QCOMPARE(c->statusText(), QStringLiteral("Comanda recibida sin items de categorias seleccionadas"));
        QCOMPARE(spy.size(), 0);

        // One item of two passes, which is enough for a card, and the card carries only that item.
        // Pending goes to 2 while recent goes to 1, because comanda 50 still has no card.
        c->registrarComandaRecibida(
            51, comanda(QStringLiteral("Mesa 3"),
                        {item(QStringLiteral("Jugo de mora"), 1, QStringLiteral("bebidas")),
                         item(QStringLiteral("Arepa"), 3, QStringLiteral("Comida"))}));
        QCOMPARE(c->pending().size(), 2);
        QCOMPARE(c->recent().size(), 1);
        QCOMPARE(c->recent().first().items.size(), 1);
        QCOMPARE(c->recent().first().items.first().toObject().value(QStringLiteral("nombre")).toString(),
                 QStringLiteral("Arepa"));
        QCOMPARE(c->statusText(), QStringLiteral("Nueva comanda recibida, pendiente de imprimir"));
    }

    void withoutMesaOrFecha() {
        Kitchen k;
        auto c = k.controller();
        support::MessageSpy spy(c.get());
        const QDateTime before = QDateTime::currentDateTime();
        c->registrarComandaRecibida(
            7, comanda(QString(), {item(QStringLiteral("Arepa"), 1, QStringLiteral("comida"))}));
        // The two places treat a missing table differently: the message falls back to the word
        // "mesa", while the card's field stays empty.
        QCOMPARE(support::texts(spy), QStringList{QStringLiteral("Nueva comanda pendiente: mesa")});
        QCOMPARE(c->recent().first().mesa, QString());
        const QString fecha = c->recent().first().fecha;
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))
                     .match(fecha)
                     .hasMatch(),
                 qPrintable(fecha));
        // The card's time has no seconds, so it reads as the start of its minute. A comanda
        // received at 12:30:45 shows 12:30, which parses as 12:30:00 and lies 45 seconds before;
        // hence the range from 0 to 59.
        const QDateTime shown = QDateTime::fromString(fecha, QStringLiteral("dd/MM/yyyy HH:mm"));
        QVERIFY(shown.secsTo(before) < 60 && shown.secsTo(before) >= 0);

        QJsonObject conFecha =
            comanda(QStringLiteral("Mesa 9"), {item(QStringLiteral("Arepa"), 1, QStringLiteral("comida"))});
        // A fecha that comes with the payload is shown exactly as written. It is not turned into
        // the dd/MM/yyyy form used when the controller fills in the time itself.
        conFecha.insert(QStringLiteral("fecha"), QStringLiteral("2025-03-07 12:30"));
        c->registrarComandaRecibida(8, conFecha);
        QCOMPARE(c->recent().first().fecha, QStringLiteral("2025-03-07 12:30"));
    }

    void recentKeepsTheTwelveNewest() {
        Kitchen k;
        auto c = k.controller();
        // Makes Mesa 1 to Mesa 15 in one listing. With room for twelve cards, newest first, the
        // list runs from Mesa 15 down to Mesa 4; Mesa 1 to 3 lose their card but remain among the
        // 15 pending.
        for (int i = 0; i < 15; ++i)
            k.queue(comanda(QStringLiteral("Mesa %1").arg(i + 1),
                            {item(QStringLiteral("Ajiaco"), 1, QStringLiteral("comida"))}));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(c->pending().size(), 15);
        QCOMPARE(c->recent().size(), 12);
        QCOMPARE(c->recent().first().mesa, QStringLiteral("Mesa 15"));
        QCOMPARE(c->recent().last().mesa, QStringLiteral("Mesa 4"));
    }

    // The screen and the station's monitor read one stored selection the same way: saved empty, it
    // is the default set for both, now and after a restart.
    void emptySelectionIsTheMonitorsDefault() {
        Kitchen k;
        auto c = k.controller();
        // Holds one item for each case: a default category, no category at all, and a category
        // outside the default set. Pan passes neither of the selections used below, so an item
        // without a category is not printed or shown under them.
        const QJsonObject mixta = comanda(QStringLiteral("Mesa 5"),
                                          {item(QStringLiteral("Bandeja paisa"), 1, QStringLiteral("comida")),
                                           item(QStringLiteral("Pan"), 2, QString()),
                                           item(QStringLiteral("Limonada"), 1, QStringLiteral("bebidas"))});
        c->guardarCategoriasComanda({QStringLiteral("bebidas")});
        c->registrarComandaRecibida(30, mixta);
        const auto names = [](const QJsonArray &items) {
            QStringList out;
            for (const QJsonValue &v : items)
                out << v.toObject().value(QStringLiteral("nombre")).toString();
            return out;
        };
        // The monitor's filter is given only the payload, so the categories it applies are the
        // ones in the settings store. It runs anew on each call and therefore sees whatever
        // guardarCategoriasComanda saved just before.
        const auto monitorPrints = [&] {
            return names(BackgroundPrintService::payloadFiltradoParaImpresion(mixta)
                             .value(QStringLiteral("items"))
                             .toArray());
        };
        QCOMPARE(names(c->recent().first().items), QStringList{QStringLiteral("Limonada")});
        QCOMPARE(names(c->recent().first().items), monitorPrints());

        // The blank entry is dropped and an empty list is stored, not the names of the default
        // set. The fallback happens on reading, which is why the label and both filters give
        // comida, comidas although the store holds nothing.
        c->guardarCategoriasComanda({QStringLiteral("  ")});
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("orvane_comanda_categorias")),
                 QStringList());
        QCOMPARE(c->categoriasTexto(), QStringLiteral("Categorias: comida, comidas"));
        QCOMPARE(c->recent().size(), 1);
        // Saving rebuilds the cards from the pending payloads. The same comanda 30 now shows
        // Bandeja paisa in place of Limonada, which is possible only because pending keeps the
        // items that were filtered out.
        QCOMPARE(names(c->recent().first().items), QStringList{QStringLiteral("Bandeja paisa")});
        QCOMPARE(names(c->recent().first().items), monitorPrints());

        // A second controller stands in for the restart: it has no state from the first and has to
        // take its selection from the store.
        auto again = k.controller();
        QCOMPARE(again->categoriasTexto(), QStringLiteral("Categorias: comida, comidas"));
    }

    void savedCategoriesRefilterPendingWithoutAnnouncing() {
        Kitchen k;
        auto c = k.controller();
        // "Bebídas" carries an accent and a capital, yet it must match the saved category
        // "bebidas" further down. Accents are therefore ignored along with case.
        c->registrarComandaRecibida(40, comanda(QStringLiteral("Mesa 2"), {item(QStringLiteral("Limonada"), 1,
                                                                                QStringLiteral("Bebídas"))}));
        c->registrarComandaRecibida(41, comanda(QStringLiteral("Mesa 3"), {item(QStringLiteral("Ajiaco"), 1,
                                                                                QStringLiteral("comida"))}));
        QCOMPARE(ids(c->recent()), QList<qint64>{41});
        // Created after both comandas were registered, so it holds only messages caused by saving
        // the categories. The expected count is 0.
        support::MessageSpy spy(c.get());
        c->guardarCategoriasComanda({QStringLiteral("Comida"), QStringLiteral("bebidas")});
        // What is stored is the normalized form, lower case and sorted: Comida, bebidas becomes
        // bebidas, comida. Label and store then agree whatever order the choices came in.
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("orvane_comanda_categorias")),
                 (QStringList{"bebidas", "comida"}));
        // Comanda 40 gets its card only now, but it goes below 41. The order follows the comandas
        // themselves and not the moment a card first appeared.
        QCOMPARE(ids(c->recent()), (QList<qint64>{41, 40}));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(c->categoriasTexto(), QStringLiteral("Categorias: bebidas, comida"));
    }

    void categoriasDisponiblesFromRecentAndHistory() {
        Kitchen k;
        auto c = k.controller();
        // Puts postres in the selection so that the Tres leches item below passes the filter and
        // reaches a card.
        c->guardarCategoriasComanda({QStringLiteral("postres"), QStringLiteral("comida")});
        c->registrarComandaRecibida(
            60, comanda(QStringLiteral("Mesa 1"),
                        {item(QStringLiteral("Tres leches"), 1, QStringLiteral("Postres")),
                         item(QStringLiteral("Bandeja"), 1, QStringLiteral("comida"))}));
        // A history job counts only with an `items` list of its own (not its payload's).
        QJsonObject job{
            {QStringLiteral("id"), 900},
            {QStringLiteral("destino"), QStringLiteral("cocina")},
            {QStringLiteral("estado"), QStringLiteral("impreso")},
            {QStringLiteral("created_at"),
             QString(QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(" 10:00:00"))},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("tipo_plato"), QStringLiteral(" Entradas")}}, 7}},
            {QStringLiteral("payload"),
             comanda(QStringLiteral("Mesa 8"),
                     {item(QStringLiteral("Cerveza"), 1, QStringLiteral("licores"))})}};
        // Added directly because the job needs its own items list beside the payload. Its
        // created_at is today, so the history of today, loaded next, includes it.
        k.server.data().printJobs.append(job);
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(c->history().size(), 1);
        // comida and postres come from the card, entradas from the job's tipo_plato " Entradas"
        // after trimming and lower-casing, and comidas from the default set, as nothing here uses
        // it. The bare 7 in the items list is skipped, and licores is missing because it stands
        // only inside the payload.
        QCOMPARE(c->categoriasDisponibles(), (QStringList{"comida", "comidas", "entradas", "postres"}));
    }

    void aFailedLoadOfAnotherDayKeepsTheListsDate_data() {
        QTest::addColumn<int>("listaDesde"); // days before today of the list on show; 0 is "today"
        // True moves the calendar one day on and reloads; false picks another date. The drop
        // column then chooses between no answer and status 500 for that load.
        QTest::addColumn<bool>("nextMorning");
        QTest::addColumn<bool>("drop");
        QTest::newRow("today's list, a date picked, no answer") << 0 << false << true;
        QTest::newRow("today's list, a date picked, status 500") << 0 << false << false;
        QTest::newRow("a picked day's list, another picked, status 500") << 2 << false << false;
        QTest::newRow("today's list, past midnight, no answer") << 0 << true << true;
    }

    // The list that stays after a failed load is the day it was loaded for: the date field says
    // that day, so its jobs and printed count are never read as another day's. Past midnight the
    // field shows the list's day, and the next load still asks for the day it is.
    void aFailedLoadOfAnotherDayKeepsTheListsDate() {
        QFETCH(int, listaDesde);
        QFETCH(bool, nextMorning);
        QFETCH(bool, drop);
        Kitchen k;
        auto c = k.controller();
        const auto dayText = [](QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
        const auto lastQuery = [&k] {
            return k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                .last()
                .query.toString();
        };
        // With today as 10 May and listaDesde 2, the list on show is for 8 May and the day asked
        // for later is 9 May. With listaDesde 0 the list is today's.
        const QDate listDay = k.dia.addDays(-listaDesde);
        const qint64 id = k.queue(
            comanda(QStringLiteral("Mesa 1"), {item(QStringLiteral("Arepa"), 1, QStringLiteral("comida"))}));
        // For an older list the job's created_at is rewritten to that day, since a freshly queued
        // job would not appear in its history. Today's list is loaded without picking a date, so
        // it keeps following the calendar.
        if (listaDesde != 0) {
            const qsizetype i = k.server.data().printJobIndex(id);
            QJsonObject job = k.server.data().printJobs.at(i).toObject();
            job.insert(QStringLiteral("created_at"), QString(dayText(listDay) + QStringLiteral(" 12:00:00")));
            k.server.data().printJobs.replace(i, job);
            QCoro::waitFor(c->seleccionarFechaHistorial(listDay));
        } else {
            QCoro::waitFor(c->cargarHistorialComandas());
        }
        QCOMPARE(c->history().size(), 1);
        QCOMPARE(c->fechaHistorial(), dayText(listDay));

        // Set only after the first list has been loaded and checked, so there is something on show
        // for the failed load to keep.
        k.fault(QStringLiteral("/print_jobs/history"), faultWith(drop ? 0 : 500, drop));
        // Watches from here on, so the signals of the successful first load are not counted.
        QSignalSpy shown(c.get(), &ComandasController::historyChanged);
        const QDate asked = nextMorning ? k.dia.addDays(1) : k.dia.addDays(-1);
        if (nextMorning) {
            k.dia = asked;
            QCoro::waitFor(c->cargarHistorialComandas());
        } else {
            QCoro::waitFor(c->seleccionarFechaHistorial(asked));
        }
        // The request did go out for the new day. Only the field goes back to the day of the list
        // still on show, so the two are checked apart.
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=") + dayText(asked));
        QCOMPARE(c->history().size(), 1);
        QCOMPARE(c->fechaHistorial(), dayText(listDay));
        // The signal is expected although the jobs are the same as before, because listeners also
        // have to learn which date the field now shows.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(c->fechaInicialSelector(), listDay);

        // Once the server answers, the day asked for is shown with its own list; past midnight a
        // list of "today" still follows the calendar.
        k.server.clearFaults();
        // After midnight a plain reload must be enough. If the failed load had pinned the old
        // list's date, this would ask for that day again and the query check below would fail.
        if (nextMorning)
            QCoro::waitFor(c->cargarHistorialComandas());
        else
            QCoro::waitFor(c->seleccionarFechaHistorial(asked));
        QCOMPARE(lastQuery(), QStringLiteral("destino=cocina&fecha=") + dayText(asked));
        QCOMPARE(c->fechaHistorial(), dayText(asked));
        // The only job belongs to listDay, so the day asked for has an empty history. A size of 1
        // would mean the old list was still there.
        QCOMPARE(c->history().size(), 0);
    }

    void historyByDateFirstTwentyAndPrintedCount() {
        Kitchen k;
        auto c = k.controller();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Jobs 0, 5, 10, 15 and 20 are marked as printed, five of the 25.
        for (int i = 0; i < 25; ++i) {
            const qint64 id = k.queue(comanda(QStringLiteral("Mesa %1").arg(i),
                                              {item(QStringLiteral("Arepa"), 1, QStringLiteral("comida"))}));
            if (i % 5 == 0)
                k.setEstado(id, QStringLiteral("impreso"));
        }
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                     .last()
                     .query.toString(),
                 QStringLiteral("destino=cocina&fecha=") + today);
        QCOMPARE(c->history().size(), 25);
        QCOMPARE(c->historialVisible().size(), 20);
        // The count covers the whole history and not just the visible part. The first 20 jobs,
        // taken from either end, hold only four printed ones, so a count of 5 proves it.
        QCOMPARE(c->comandasImpresas(), 5);

        // A date field emptied by hand asks without `fecha`.
        c->setFechaHistorial(QStringLiteral("  "));
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                     .last()
                     .query.toString(),
                 QStringLiteral("destino=cocina"));

        // A chosen date is written zero-padded and reloads the history (nothing that day).
        QCoro::waitFor(c->seleccionarFechaHistorial(QDate(2025, 3, 7)));
        QCOMPARE(c->fechaHistorial(), QStringLiteral("2025-03-07"));
        QCOMPARE(k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                     .last()
                     .query.toString(),
                 QStringLiteral("destino=cocina&fecha=2025-03-07"));
        QCOMPARE(c->history().size(), 0);
        QCOMPARE(c->comandasImpresas(), 0);

        // A failing history keeps what was shown.
        QCoro::waitFor(c->seleccionarFechaHistorial(QDate::currentDate()));
        // Brings back a full list before the fault is set. Otherwise the last check would compare
        // against the empty day above and prove nothing about keeping the list.
        QCOMPARE(c->history().size(), 25);
        k.fault(QStringLiteral("/print_jobs/history"), faultWith(500));
        QCoro::waitFor(c->cargarHistorialComandas());
        QCOMPARE(c->history().size(), 25);
    }

    // Calls the card function directly, with no Kitchen or server, since its result depends only
    // on the job and the set of categories passed in.
    void historyCards() {
        const QSet<QString> comida{QStringLiteral("comida"), QStringLiteral("comidas")};
        // The three items cover a passing one, one outside the set, and one without a cantidad.
        // They give "Bandeja paisa x2, Arepa x1": Jugo is left out and a missing quantity counts
        // as 1.
        QJsonObject payload = comanda(QStringLiteral("Mesa 6"),
                                      {item(QStringLiteral("Bandeja paisa"), 2, QStringLiteral("comida")),
                                       item(QStringLiteral("Jugo"), 1, QStringLiteral("bebidas")),
                                       QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Arepa")},
                                                   {QStringLiteral("categoria"), QStringLiteral("comida")}}});
        payload.insert(QStringLiteral("titular"), QStringLiteral("Familia Pérez"));
        // The payload is given as JSON text here and as an object in the bare job below. Both
        // forms must be read the same way.
        const QJsonObject job{
            {QStringLiteral("id"), 3},
            {QStringLiteral("estado"), QStringLiteral("impreso")},
            {QStringLiteral("printed_at"), QStringLiteral("2025-03-07 20:11:00")},
            {QStringLiteral("payload"), QString::fromUtf8(QJsonDocument(payload).toJson())}};
        const auto card = comandas::detail::historialCard(job, comida);
        // The function may return no card. QVERIFY leaves the test on failure, so the lines below
        // can dereference the result.
        QVERIFY(card);
        QVERIFY(card->impresa);
        QCOMPARE(card->titulo, QStringLiteral("Mesa 6 · Familia Pérez"));
        QCOMPARE(card->items, QStringLiteral("Bandeja paisa x2, Arepa x1"));
        QCOMPARE(card->printedAt, QStringLiteral("2025-03-07 20:11:00"));

        // The job's own table wins; without any, "mesa"; nothing passing, no card.
        QJsonObject own = job;
        own.insert(QStringLiteral("mesa"), QStringLiteral("Terraza"));
        own.insert(QStringLiteral("estado"), QStringLiteral("pendiente"));
        QCOMPARE(comandas::detail::historialCard(own, comida)->titulo,
                 QStringLiteral("Terraza · Familia Pérez"));
        QVERIFY(!comandas::detail::historialCard(own, comida)->impresa);
        const QJsonObject bare{
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("items"),
                          QJsonArray{item(QStringLiteral("Sopa"), 1, QStringLiteral("comida"))}}}}};
        // With neither a table nor a titular the title is just the word "mesa", without the
        // separator.
        QCOMPARE(comandas::detail::historialCard(bare, comida)->titulo, QStringLiteral("mesa"));
        // Two ways to get no card: no item in the chosen categories, and a payload that is neither
        // an object nor JSON text.
        QVERIFY(!comandas::detail::historialCard(job, {QStringLiteral("postres")}));
        QVERIFY(!comandas::detail::historialCard(QJsonObject{{QStringLiteral("payload"), 5}}, comida));
    }

    void authorizeAndClear_data() {
        // The action is also the last part of the request path, so each row names both the server
        // call and the controller method that run() chooses.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("busyStatus");
        QTest::addColumn<QString>("okStatus");
        QTest::addColumn<QString>("failStatus");
        QTest::newRow("authorize") << "authorize"
                                   << "Autorizando comanda para impresion"
                                   << "Comanda autorizada para impresion"
                                   << "No se pudo autorizar la comanda";
        QTest::newRow("done") << "done"
                              << "Limpiando comanda impresa"
                              << "Comanda marcada como impresa"
                              << "No se pudo limpiar la comanda";
    }

    void authorizeAndClear() {
        QFETCH(QString, action);
        QFETCH(QString, busyStatus);
        QFETCH(QString, okStatus);
        QFETCH(QString, failStatus);
        Kitchen k;
        auto c = k.controller();
        const qint64 id = k.queue(comanda(
            QStringLiteral("Mesa 1"), {item(QStringLiteral("Bandeja paisa"), 2, QStringLiteral("comida"))}));
        QCoro::waitFor(c->consultarPrintJobs());
        const QString path = QStringLiteral("/print_jobs/%1/%2").arg(id).arg(action);
        // Each call starts a new task for the row's action, which lets the same press be repeated
        // under the different server answers below.
        const auto run = [&] {
            return action == QLatin1String("authorize") ? c->procesarPrintJob(id)
                                                        : c->marcarJobComoImpreso(id);
        };

        // No answer at all: the busy mark ends, the card stays, the failure is said.
        k.fault(path, faultWith(0, true));
        {
            // A QCoro task runs as soon as it is called, up to its first suspension. The busy mark
            // and status can therefore be checked at once, before the event loop delivers any
            // reply.
            QCoro::Task<> task = run();
            QVERIFY(c->isBusy(id));
            QCOMPARE(c->statusText(), busyStatus);
            QCoro::Task<> second = run(); // a double tap sends nothing more
            QCoro::waitFor(std::move(task));
            QCoro::waitFor(std::move(second));
        }
        QVERIFY(!c->isBusy(id));
        QCOMPARE(c->statusText(), failStatus);
        QCOMPARE(ids(c->recent()), QList<qint64>{id});
        // run() was called twice but only one request arrived, so the second call ended at the
        // busy mark.
        QCOMPARE(k.requests(path), 1);

        // An error status: the same.
        k.server.clearFaults();
        k.fault(path, faultWith(409));
        QCoro::waitFor(run());
        QCOMPARE(c->statusText(), failStatus);
        // After an error status the comanda must still be pending, otherwise the cook could not
        // press again. The successful attempt further down depends on it.
        QVERIFY(c->pending().contains(id));

        // 200: gone from pending and recent, the history reloaded.
        k.server.clearFaults();
        // Taken just before the press that succeeds, so the check for histories + 1 measures the
        // reload caused by that press alone.
        const int histories = k.requests(QStringLiteral("/print_jobs/history"));
        QCoro::waitFor(run());
        QCOMPARE(c->statusText(), okStatus);
        QVERIFY(!c->pending().contains(id));
        QVERIFY(c->recent().isEmpty());
        QVERIFY(!c->isBusy(id));
        QCOMPARE(k.requests(QStringLiteral("/print_jobs/history")), histories + 1);
        // Looks at the job in the server's own data, to show that the action took effect there and
        // not just on the screen.
        const QJsonObject job = k.server.data().printJobs.at(k.server.data().printJobIndex(id)).toObject();
        if (action == QLatin1String("authorize")) {
            QVERIFY(job.value(QStringLiteral("autorizado")).toBool());
            // Listed again (its print failed), it is a new comanda for the kitchen.
            QVERIFY(!c->notifiedIds().contains(id));
        } else {
            QCOMPARE(job.value(QStringLiteral("estado")).toString(), QStringLiteral("impreso"));
            QVERIFY(!c->notifiedIds().contains(id));
            QCOMPARE(c->comandasImpresas(), 1);
        }
        // The list also holds the dropped attempt and the one answered with 409. last() picks the
        // request that succeeded.
        const DevServer::Request post = k.server.requests(DevServer::Business, path).last();
        QCOMPARE(post.body, QByteArray("{}"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
    }

    // Authorized, then its print failed (the kitchen printer refused): the server hands it back,
    // and the kitchen sees it again, announced as new, while it waits.
    void authorizedComandaThatFailedToPrintShowsAgain() {
        Kitchen k;
        // Port 0 lets the system pick a free port. The listener is closed at the end of the inner
        // block, so a later connection to that port finds nobody listening and is refused.
        quint16 refusing = 0;
        {
            QTcpServer gone;
            gone.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            refusing = gone.serverPort();
        }
        SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"),
                                            QStringLiteral("tcp://127.0.0.1:%1").arg(refusing));
        auto c = k.controller();
        support::MessageSpy messages(c.get());
        const qint64 id = k.queue(
            comanda(QStringLiteral("Mesa 6"), {item(QStringLiteral("Ajiaco"), 1, QStringLiteral("comida"))}));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(ids(c->recent()), QList<qint64>{id});
        QCOMPARE(messages.size(), 1);
        // Authorizing takes the card away and also forgets the id as announced. Without the second
        // part the comanda would come back below without a message.
        QCoro::waitFor(c->procesarPrintJob(id));
        QVERIFY(c->recent().isEmpty());

        // One poll takes the authorized job, fails to print it on the refusing port and hands it
        // back with the release call counted below.
        BackgroundPrintService monitor({QStringLiteral("cocina")});
        QCoro::waitFor(monitor.poll());
        QCOMPARE(k.requests(QStringLiteral("/print_jobs/%1/release").arg(id)), 1);

        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(ids(c->recent()), QList<qint64>{id});
        QVERIFY(c->pending().contains(id));
        // One message from the first listing and one from the return after the failed print.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Nueva comanda pendiente: Mesa 6"));
    }

    // A listing taken before the cook's press and answered after it still holds the comanda just
    // authorized or cleared: it is not shown (nor announced) again.
    void aListingOlderThanThePressDoesNotBringTheComandaBack_data() {
        QTest::addColumn<bool>("authorize");
        QTest::newRow("authorized") << true;
        QTest::newRow("cleared") << false;
    }

    void aListingOlderThanThePressDoesNotBringTheComandaBack() {
        QFETCH(bool, authorize);
        Kitchen k;
        auto c = k.controller();
        support::MessageSpy messages(c.get());
        const qint64 id = k.queue(
            comanda(QStringLiteral("Mesa 6"), {item(QStringLiteral("Ajiaco"), 1, QStringLiteral("comida"))}));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(ids(c->recent()), QList<qint64>{id});
        // Saves the server's listing as it stands before the press. It is played back later as the
        // late answer, so the reply still contains the comanda whatever the server has stored
        // since.
        const QByteArray before =
            QJsonDocument(k.server.data().listarPrintJobs(QStringLiteral("cocina"), QString())).toJson();
        DevServer::Fault late = support::answering(200, before, "GET");
        // The delay leaves time for the press to finish while the listing is under way, and times
        // = 1 uses the saved answer up after a single request.
        late.delayMs = 500;
        late.times = 1;
        k.fault(QStringLiteral("/print_jobs"), late);
        // Started but not awaited. The order matters: the listing leaves first, the press on the
        // next line starts and ends, and only then does the old answer arrive.
        QCoro::Task<> listing = c->consultarPrintJobs();
        QCoro::waitFor(authorize ? c->procesarPrintJob(id) : c->marcarJobComoImpreso(id));
        QVERIFY(c->recent().isEmpty());
        // The outdated answer is handled here. The comanda must stay out of both the cards and the
        // pending ids, and the message count stays at the one from the first listing.
        QCoro::waitFor(std::move(listing));
        QVERIFY(c->recent().isEmpty());
        QVERIFY(!c->pending().contains(id));
        QCOMPARE(messages.size(), 1);
        // The next listing is the server's word again.
        k.server.clearFaults();
        QCoro::waitFor(c->consultarPrintJobs());
        QVERIFY(c->recent().isEmpty());
    }

    void queueFailuresKeepWhatIsShown_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("status");
        QTest::newRow("status 500") << false << "No se pudieron consultar comandas";
        QTest::newRow("no answer") << true << "Error conectando con la impresora o servidor";
    }

    void queueFailuresKeepWhatIsShown() {
        QFETCH(bool, drop);
        QFETCH(QString, status);
        Kitchen k;
        auto c = k.controller();
        k.queue(comanda(QStringLiteral("Mesa 1"),
                        {item(QStringLiteral("Bandeja paisa"), 2, QStringLiteral("comida"))}));
        QCoro::waitFor(c->consultarPrintJobs());
        // The server's queue is emptied before the failing query. If the failure were read as an
        // empty listing, pending and recent would drop to 0 instead of staying at 1.
        k.server.data().printJobs = {};
        k.fault(QStringLiteral("/print_jobs"), faultWith(drop ? 0 : 500, drop));
        QCoro::waitFor(c->consultarPrintJobs());
        QCOMPARE(c->statusText(), status);
        QCOMPARE(c->pending().size(), 1);
        QCOMPARE(c->recent().size(), 1);
        QVERIFY(!c->loading());
    }

    void oneQueryAtATime() {
        Kitchen k;
        auto c = k.controller();
        // The delay keeps the first query open while the second is called. Without it the two
        // might simply run one after the other and the count would say nothing.
        k.fault(QStringLiteral("/print_jobs"), faultWith(0, false, 300));
        QCoro::Task<> first = c->consultarPrintJobs();
        QVERIFY(c->loading());
        // Returns without sending a request because a query is already loading. The caller does
        // not get a fresh listing of its own.
        QCoro::waitFor(c->consultarPrintJobs());
        QCoro::waitFor(std::move(first));
        QCOMPARE(k.requests(QStringLiteral("/print_jobs")), 1);
        QVERIFY(!c->loading());
    }

    // The controller stays while the cook looks at other tabs; a return starts as the page does:
    // the queue asked at once (a comanda stored meanwhile shows, events or not) and today's history.
    void everyVisitAsksTheQueueAndTodaysHistory() {
        Kitchen k;
        auto c = k.controller();
        // activated() returns no task to wait for, so the test watches loading() until the query
        // it started has ended.
        c->activated();
        QTRY_VERIFY(!c->loading());
        QVERIFY(c->recent().isEmpty());
        // Leaves a picked date behind, three days back. The next visit has to drop it and return
        // to today, or the date check below would still see the old day.
        QCoro::waitFor(c->seleccionarFechaHistorial(k.dia.addDays(-3)));
        const qint64 id = k.queue(
            comanda(QStringLiteral("Mesa 2"), {item(QStringLiteral("Ajiaco"), 1, QStringLiteral("comida"))}));
        c->activated();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(ids(c->recent()), QList<qint64>{id});
        QCOMPARE(c->fechaHistorial(), k.dia.toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(k.server.requests(DevServer::Business, QStringLiteral("/print_jobs/history"))
                     .last()
                     .query.toString(),
                 QStringLiteral("destino=cocina&fecha=") + k.dia.toString(QStringLiteral("yyyy-MM-dd")));
        // Exactly one queue request per visit. The second visit comes after the first query ended,
        // so it is not swallowed by the one-query rule.
        QCOMPARE(k.requests(QStringLiteral("/print_jobs")), 2);
    }

    // The company record that did not come at the start (servers down) comes with a later visit.
    void aCompanyRecordNotReadIsAskedAgainOnAVisit() {
        Kitchen k;
        const QString path = QStringLiteral("/restaurante_info.php");
        k.server.data().restaurante =
            QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Fonda La Nueva")}};
        DevServer::Fault drop;
        drop.drop = true;
        // The record is dropped on both servers, so a fallback from one to the other cannot supply
        // it either.
        k.server.setFault(DevServer::Account, path, drop);
        k.server.setFault(DevServer::Local, path, drop);
        auto c = k.controller();
        c->activated();
        QTRY_VERIFY(!c->loading());
        QTest::qWait(800); // the layer's attempts end
        QVERIFY(c->empresa().nombre != QStringLiteral("Fonda La Nueva"));
        k.server.clearFaults();
        // The visit itself has to ask again, because no new controller is made. QTRY_COMPARE then
        // waits for the name to arrive.
        c->activated();
        QTRY_COMPARE(c->empresa().nombre, QStringLiteral("Fonda La Nueva"));
    }

    void loopStartsOnceWithTheTimerAndFollowsEvents() {
        Kitchen k;
        auto c = k.controller();
        c->activated();
        QVERIFY(c->loopActive());
        QCOMPARE(c->statusText(), QStringLiteral("Autorizacion manual de comandas activa"));
        QVERIFY(c->pollTimer()->isActive());
        // 180000 ms is three minutes between polls.
        QCOMPARE(c->pollTimer()->interval(), 180000);
        // A second activation while the first query is still loading. It must neither start a
        // second loop nor send another request, so the count below stays at 1.
        c->activated();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(k.requests(QStringLiteral("/print_jobs")), 1);

        // A print-job event queries the queue and loads the history; other events do not.
        const int histories = k.requests(QStringLiteral("/print_jobs/history"));
        k.hub.publish({{QStringLiteral("type"), QStringLiteral("menu.updated")}});
        k.hub.publish({{QStringLiteral("type"), QStringLiteral("print_jobs.updated")}});
        QTRY_COMPARE(k.requests(QStringLiteral("/print_jobs")), 2);
        QTRY_VERIFY(k.requests(QStringLiteral("/print_jobs/history")) >= histories + 1);

        // The timer's tick is a query.
        QTRY_VERIFY(!c->loading());
        // start(20) replaces the three-minute interval and restarts the timer, so the test need
        // not wait for a real tick. Several ticks may pass before the check, hence "at least 3".
        c->pollTimer()->start(20);
        QTRY_VERIFY(k.requests(QStringLiteral("/print_jobs")) >= 3);

        // Has to stop both sources of queries, the timer and the event hub. The event published
        // next must not lead to a request.
        c->dispose();
        QVERIFY(!c->pollTimer()->isActive());
        k.hub.publish({{QStringLiteral("type"), QStringLiteral("print_jobs.updated")}});
        // A query started by one of the fast ticks may still be open after dispose(). It has to
        // end before the count is taken.
        QTRY_VERIFY(!c->loading());
        const int queries = k.requests(QStringLiteral("/print_jobs"));
        QTest::qWait(500);
        QCOMPARE(k.requests(QStringLiteral("/print_jobs")), queries);
    }

    void aControllerGoneMidQueryIsLeftAlone() {
        Kitchen k;
        auto c = k.controller();
        k.queue(comanda(QStringLiteral("Mesa 1"),
                        {item(QStringLiteral("Bandeja paisa"), 2, QStringLiteral("comida"))}));
        k.fault(QStringLiteral("/print_jobs"), faultWith(0, false, 200));
        QCoro::Task<> task = c->consultarPrintJobs();
        // Destroys the controller while its request is still waiting for the delayed answer. The
        // coroutine resumes afterwards and must finish without touching the members of the object
        // that is gone.
        c.reset();
        QCoro::waitFor(std::move(task));
        QCOMPARE(k.requests(QStringLiteral("/print_jobs")), 1);
    }

    void printerLabel_data() {
        QTest::addColumn<QVariant>("target");
        QTest::addColumn<QString>("label");
        QTest::newRow("network") << QVariant(QStringLiteral("tcp://192.168.1.50:9100"))
                                 << "192.168.1.50:9100";
        QTest::newRow("spooler") << QVariant(QStringLiteral("EPSON TM-T20")) << "EPSON TM-T20";
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << "Predeterminada";
        QTest::newRow("default") << QVariant() << "Predeterminada";
    }

    void printerLabel() {
        QFETCH(QVariant, target);
        QFETCH(QString, label);
        Kitchen k;
        // An invalid QVariant in the table stands for no printer chosen and becomes nullopt. This
        // keeps it apart from the blank row, which is a chosen value made of spaces.
        const std::optional<QString> t =
            target.isValid() ? std::optional<QString>(target.toString()) : std::nullopt;
        auto c = k.controller();
        c->setImpresoraElegida(t);
        QCOMPARE(c->printerLabel(), label);
        // The same rule at start, from the stored preference.
        if (t)
            SettingsStore::instance().setString(QStringLiteral("orvane_printer_cocina"), *t);
        // This controller never receives setImpresoraElegida, so its label comes from the
        // preference read at start. In the default row nothing was stored above.
        QCOMPARE(k.controller()->printerLabel(), label);
    }

    // The rows mark the limits of the picker: no earlier than 1 January 2023 and no later than
    // today. A date outside is moved to the nearer limit, so 2022-12-31 gives 2023-01-01, and text
    // that is not a date gives today.
    void datePickerStart_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QDate>("start");
        const QDate today = QDate::currentDate();
        QTest::newRow("a date") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("before 2023") << "2022-12-31" << QDate(2023, 1, 1);
        QTest::newRow("future") << today.addDays(3).toString(QStringLiteral("yyyy-MM-dd")) << today;
        QTest::newRow("unreadable") << "ayer" << today;
        QTest::newRow("empty") << "" << today;
    }

    void datePickerStart() {
        QFETCH(QString, field);
        QFETCH(QDate, start);
        Kitchen k;
        auto c = k.controller();
        // Only the text field is set and no history is loaded, so the start date is worked out
        // from the text alone.
        c->setFechaHistorial(field);
        QCOMPARE(c->fechaInicialSelector(), start);
    }
};

// Starts a QCoreApplication without any GUI, which still provides the event loop that waitFor and
// QTRY need. The moc output is included after it because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestComandasController)
#include "test_comandas_controller.moc"
