// The administration page's controllers, headless, against the development server on loopback:
// loads and their fallbacks, the writes of every sub-tab checked on the server's data, refusals,
// and the checks of bad input.

#include "app/pages/inventario/inventario_controller.h"
#include "app/shell/restaurant_data.h"
#include "net/api.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Joins the page fixture's server, data and context to a controller and a spy on its messages. The
// spy is declared after the controller it watches and so is destroyed before it.
struct Admin : support::PageFixture {
    std::unique_ptr<InventarioController> c;
    std::unique_ptr<support::MessageSpy> messages;

    // No restaurant stands for an account the shell could not place in one.
    explicit Admin(int rol = 1, std::optional<qint64> restaurante = 1)
        : PageFixture(rol == 1 ? QStringLiteral("admin") : QStringLiteral("cocina")) {
        // The account and the context are filled in before the controller is built from them. The
        // restaurant goes into both, because the data's loads and the controller each take it from
        // their own side.
        data.setCuenta(rol, restaurante);
        context.restauranteId = restaurante;
        context.data = &data;
        c = std::make_unique<InventarioController>(context);
        messages = std::make_unique<support::MessageSpy>(c.get());
    }
    // A QCoro task can be moved but not copied, so a task kept in a variable must be passed with
    // `std::move`.
    void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QString last() const { return messages->lastText(); }
    // The requests to `path` that used `method`, so that writes can be counted apart from the list
    // loads on the same route.
    QList<DevServer::Request> log(const QString &path, const QByteArray &method) const {
        QList<DevServer::Request> out;
        for (const auto &r : all(path))
            if (r.method == method)
                out.append(r);
        return out;
    }
    // The business service and the local server answer the same routes; a station uses either.
    QList<DevServer::Request> all(const QString &path) const {
        // The business entries come first and the local ones after them, so the joined list is
        // grouped by service and not sorted by time.
        return server.requests(DevServer::Business, path) + server.requests(DevServer::Local, path);
    }
    // Naming a method limits the fault to it: a refused POST, for example, leaves the GET that
    // loads the list working.
    void answer(const QString &path, int status, const QByteArray &body, const QByteArray &method = {}) {
        support::faultEverywhere(server, path, support::answering(status, body, method));
    }
    // With no such request the result is an empty object, so the caller's comparison fails with a
    // readable message instead of reading the last entry of an empty list.
    QJsonObject lastBody(const QString &path, const QByteArray &method) const {
        const auto l = log(path, method);
        return l.isEmpty() ? QJsonObject() : l.last().json();
    }
};

// Returns the first match, or an empty object if there is none, which callers detect by its size.
// Values are compared with their JSON type, so the text "2" does not match the number 2.
QJsonObject rowWith(const QList<QJsonObject> &rows, const QString &key, const QJsonValue &value) {
    for (const QJsonObject &r : rows)
        if (r.value(key) == value)
            return r;
    return {};
}

} // namespace

// Each test builds its own `Admin`, so writes, faults and logged requests do not carry over from
// one test to the next.
class TestInventarioController : public QObject {
    Q_OBJECT
private slots:
    // Two loads of one dataset overlap and the first one's answer comes back last: the shared data
    // keeps what the newer load brought.
    void aLateAnswerNeverReplacesANewerList_data() {
        QTest::addColumn<QString>("dataset");
        // The service travels through the table as an int and is cast back to `DevServer::Service`
        // where it is used.
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("older");
        // The older answer has a single row, as in the two cases below, while the server's own
        // lists are longer. The size alone therefore tells which answer the data kept.
        QTest::newRow("stock") << QStringLiteral("inventario") << int(DevServer::Business)
                               << QStringLiteral("/inventario")
                               << QByteArray(R"([{"id":1,"nombre":"Viejo","cantidad":1,"comentario":"x"}])");
        QTest::newRow("tables") << QStringLiteral("mesas") << int(DevServer::Business)
                                << QStringLiteral("/db_admin/mesas")
                                << QByteArray(R"([{"nombre":"Vieja","reservable":true}])");
        QTest::newRow("waiters") << QStringLiteral("meseros") << int(DevServer::Account)
                                 << QStringLiteral("/meseros.php")
                                 << QByteArray(R"([{"id":1,"nombre":"Viejo"}])");
    }
    // Loads once for the expected size, then starts a slow load, runs a fast one to its end, and
    // finally lets the slow one finish. The size must be the same after both.
    void aLateAnswerNeverReplacesANewerList() {
        QFETCH(QString, dataset);
        QFETCH(int, service);
        QFETCH(QString, path);
        QFETCH(QByteArray, older);
        Admin a;
        // An ordinary function that returns the task of the load it picks. It isn't a coroutine
        // itself, so its captured references are used only during the call.
        const auto load = [&a, &dataset]() -> QCoro::Task<> {
            if (dataset == QLatin1String("inventario"))
                return a.data.cargarProductos();
            if (dataset == QLatin1String("mesas"))
                return a.data.cargarMesasAdmin();
            return a.data.cargarMeseros();
        };
        const auto size = [&a, &dataset]() -> qsizetype {
            if (dataset == QLatin1String("inventario"))
                return a.data.inventario().size();
            if (dataset == QLatin1String("mesas"))
                return a.data.mesas().size();
            return a.data.meseros().size();
        };
        // This is request number 1 on the path. The delayed load below is number 2.
        a.wait(load());
        const qsizetype current = size();
        // Without more than one row, the stale one-row answer could not be told from the current
        // list.
        QVERIFY(current > 1);
        DevServer::Fault late;
        late.status = 200;
        late.body = older;
        late.delayMs = 500;
        // The fault serves one request, so the older load uses it up and the newer one gets the
        // server's real list.
        late.times = 1;
        a.server.setFault(DevServer::Service(service), path, late);
        // The task starts at once and runs up to its first wait. It is kept so that the test can
        // come back to it after the newer load.
        QCoro::Task<> first = load();
        // The delayed request must have reached the server before the newer load starts, or the
        // newer one might take the fault and the order would be reversed.
        QTRY_COMPARE(a.server.requests(DevServer::Service(service), path).size(), 2);
        a.wait(load());
        QCOMPARE(size(), current);
        a.wait(std::move(first));
        // Leaves time for anything the late answer may still have queued, so that a change
        // arriving just after the task's end would be seen too.
        QTest::qWait(100);
        QCOMPARE(size(), current);
    }

    // A failure that comes back after a newer load succeeded names no problem: the list is fine.
    void aLateFailureLeavesNoBanner() {
        Admin a;
        DevServer::Fault late = support::answering(409, "cerrado");
        // The delay and the single use work as in the test above: the first load waits for its
        // failure while the second succeeds.
        late.delayMs = 500;
        late.times = 1;
        a.server.setFault(DevServer::Business, QStringLiteral("/db_admin/mesas"), late);
        QCoro::Task<> first = a.data.cargarMesasAdmin();
        // The count is 1 here and not 2, because no load came before the delayed one.
        QTRY_COMPARE(a.server.requests(DevServer::Business, QStringLiteral("/db_admin/mesas")).size(), 1);
        a.wait(a.data.cargarMesasAdmin());
        QVERIFY(a.data.mesas().size() > 1);
        a.wait(std::move(first));
        QTest::qWait(100);
        QCOMPARE(a.data.adminError(), QString());
        QVERIFY(a.data.mesas().size() > 1);
    }

    // The administration route fails and the plain list of tables stands in for it. A fallback
    // that works must leave no error text behind.
    void bannerClearedByPlainFallback() {
        Admin a;
        a.answer(QStringLiteral("/db_admin/mesas"), 500, "caido");
        // The plain route gives bare names and not objects, so the load has to turn each name into
        // a row with a `nombre`.
        a.answer(QStringLiteral("/mesas"), 200, R"(["Mesa 1","Terraza"])");
        a.wait(a.data.cargarMesasAdmin());
        QCOMPARE(a.data.mesas().size(), 2);
        QCOMPARE(a.data.mesas().at(1).value(QStringLiteral("nombre")).toString(), QStringLiteral("Terraza"));
        // A row built from a name alone has no flags, so these texts are the defaults for a table
        // the server says nothing more about.
        QCOMPARE(inventario::detail::reservasMesa(a.data.mesas().at(0)), QStringLiteral("Visible"));
        QCOMPARE(inventario::detail::estadoMesa(a.data.mesas().at(0)), QStringLiteral("disponible"));
        QCOMPARE(a.data.adminError(), QString());
        // The list was copied to the account service with the restaurant id.
        const auto sync = a.server.requests(DevServer::Account, QStringLiteral("/online_api.php"));
        // One load makes one copy, and the copy has been sent by the time the load's task ends,
        // since nothing waits for it here.
        QCOMPARE(sync.size(), 1);
        QCOMPARE(sync.first().query.queryItemValue(QStringLiteral("restaurante_id")), QStringLiteral("1"));
        QCOMPARE(sync.first().json().value(QStringLiteral("mesas")).toArray().size(), 2);
    }

    void cloudCopyRules_data() {
        // A QVariant lets the table hold three different cases: a real id, the id 0, and no id at
        // all.
        QTest::addColumn<QVariant>("restaurante");
        QTest::addColumn<bool>("vacia");
        QTest::addColumn<int>("copias");
        QTest::newRow("id 1, list") << QVariant(1) << false << 1;
        QTest::newRow("id 0") << QVariant(0) << false << 0;
        QTest::newRow("no id") << QVariant() << false << 0;
        // An empty list is not copied even with a valid restaurant, so a load that finds no tables
        // sends nothing to the account service.
        QTest::newRow("empty list") << QVariant(1) << true << 0;
    }
    void cloudCopyRules() {
        QFETCH(QVariant, restaurante);
        QFETCH(bool, vacia);
        QFETCH(int, copias);
        // An invalid QVariant becomes `nullopt`, while 0 stays a value. The two go through as
        // separate cases, though neither may cause a copy.
        Admin a(1, restaurante.isValid() ? std::optional<qint64>(restaurante.toLongLong()) : std::nullopt);
        // Both routes are emptied, so that a fallback to the plain list can't supply tables and
        // turn this into the case with a list.
        if (vacia) {
            a.answer(QStringLiteral("/db_admin/mesas"), 200, "[]");
            a.answer(QStringLiteral("/mesas"), 200, "[]");
        }
        a.wait(a.data.cargarMesasAdmin());
        QCOMPARE(a.server.requests(DevServer::Account, QStringLiteral("/online_api.php")).size(),
                 qsizetype(copias));
    }

    // When the list of sales is empty, the last cut is shown as the single row. An empty answer is
    // a success, so this path differs from the fallbacks after a server error.
    void emptySalesUseLastCut() {
        Admin a;
        a.answer(QStringLiteral("/db_admin/ventas"), 200, "[]");
        a.answer(QStringLiteral("/ventas_ultima_fecha"), 200, R"({"fecha":"2026-12-14","total":845000})");
        a.wait(a.data.cargarVentasAdmin());
        QCOMPARE(a.data.ventasAdmin().size(), 1);
        QCOMPARE(filas(a.data.ventasAdmin()).first().value(QStringLiteral("fecha")).toString(),
                 QStringLiteral("2026-12-14"));
    }

    // Both routes fail, and the banner names the second one, "/platos", as the last tried. Of the
    // 200 characters in the body, 90 are kept.
    void longBodyCutTo90() {
        Admin a;
        const QByteArray body(200, 'x');
        a.answer(QStringLiteral("/db_admin/platos"), 503, body);
        a.answer(QStringLiteral("/platos"), 503, body);
        a.wait(a.data.cargarPlatosAdmin());
        QCOMPARE(a.data.adminError(),
                 QString(QStringLiteral("Servidor 503 en /platos: ") + QString(90, QLatin1Char('x'))));
        // The helper is also checked by itself, so a wrong length can be traced either to the
        // cutting or to the building of the message.
        QCOMPARE(inventario::detail::shortBody(body).size(), 90);
    }

    void tabsByRole() {
        // The order counts too, as the lists are compared element by element. Role 1 gets the five
        // tabs and role 4 gets the stock alone.
        QCOMPARE(Admin(1).c->pestanas(),
                 (QStringList{QStringLiteral("Inventario"), QStringLiteral("Platos y precios"),
                              QStringLiteral("Mesas"), QStringLiteral("Meseros"), QStringLiteral("Ventas")}));
        QCOMPARE(Admin(4).c->pestanas(), QStringList{QStringLiteral("Inventario")});
    }

    // Takes one table through its whole life: created without a selection, renamed with one, then
    // deleted. After each write both the request and the server's data can be looked at.
    void tableCreateRenameDelete() {
        Admin a;
        auto *m = a.c->mesas();
        // The outer spaces are cut before sending and the inner one stays: "  Balcón 2 " is stored
        // as "Balcón 2".
        m->nombre = QStringLiteral("  Balcón 2 ");
        a.wait(m->guardar());
        QVERIFY(a.server.data().mesas.contains(QStringLiteral("Balcón 2")));
        QCOMPARE(a.lastBody(QStringLiteral("/db_admin/mesas"), "POST").value(QStringLiteral("reservable")),
                 QJsonValue(true));
        // A successful save clears the form, so the next entry starts empty.
        QVERIFY(m->nombre.isEmpty());
        // A rename sends the old name.
        m->seleccionar(QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Balcón 2")},
                                   {QStringLiteral("reservable"), false}});
        // Choosing a row takes over its flag, replacing the form's default of true seen in the
        // POST above.
        QCOMPARE(m->reservable, false);
        m->nombre = QStringLiteral("Balcón Norte");
        // With a row selected, the same call sends a PUT in place of a POST.
        a.wait(m->guardar());
        const QJsonObject put = a.lastBody(QStringLiteral("/db_admin/mesas"), "PUT");
        // Tables are identified by name, so the request must carry both names: the old one finds
        // the row and the new one replaces it.
        QCOMPARE(put.value(QStringLiteral("nombre_actual")).toString(), QStringLiteral("Balcón 2"));
        QCOMPARE(put.value(QStringLiteral("nombre")).toString(), QStringLiteral("Balcón Norte"));
        QVERIFY(a.server.data().mesas.contains(QStringLiteral("Balcón Norte")));
        QVERIFY(!a.server.data().mesas.contains(QStringLiteral("Balcón 2")));
        // The local list already has the new name, which shows that saving also reloads it.
        QVERIFY(rowWith(a.data.mesas(), QStringLiteral("nombre"), QStringLiteral("Balcón Norte")).size() > 0);
        m->seleccionar(QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Balcón Norte")}});
        a.wait(m->eliminar());
        QVERIFY(!a.server.data().mesas.contains(QStringLiteral("Balcón Norte")));
        // Deleting drops the selection, so a later save would create a table and not try to change
        // one that is gone.
        QVERIFY(!m->seleccion);
    }

    // The selection decides what saving means: with a dish selected it updates that dish, and
    // without one it creates a new dish.
    void dishAddWithSelectionUpdates() {
        Admin a;
        auto *p = a.c->platos();
        const qsizetype antes = a.server.data().platos.size();
        // The id arrives as the text "2" and the dish as not available; the checks below show what
        // becomes of each.
        p->seleccionar(QJsonObject{{QStringLiteral("id"), QStringLiteral("2")},
                                   {QStringLiteral("nombre"), QStringLiteral("Ajiaco")},
                                   {QStringLiteral("precio"), 28000},
                                   {QStringLiteral("categoria"), QStringLiteral("Sopas")},
                                   {QStringLiteral("disponible"), false}});
        QCOMPARE(p->seleccion, std::optional<qint64>(2));
        p->precio = QStringLiteral("29500");
        a.wait(p->guardar()); // "Agregar" and "Modificar" both save
        const QJsonObject put = a.lastBody(QStringLiteral("/db_admin/platos"), "PUT");
        // The id goes back as a number although the row had it as text. The price goes as text.
        QCOMPARE(put.value(QStringLiteral("id")), QJsonValue(2));
        QCOMPARE(put.value(QStringLiteral("precio")), QJsonValue(QStringLiteral("29500")));
        // The row said false, but a save sends true: writing a dish also makes it available again.
        QCOMPARE(put.value(QStringLiteral("disponible")), QJsonValue(true));
        // An unchanged count and no POST together prove that the save was an update and not an
        // addition.
        QCOMPARE(a.server.data().platos.size(), antes);
        QVERIFY(a.log(QStringLiteral("/db_admin/platos"), "POST").isEmpty());
        // A new dish goes by POST, also with disponible true.
        p->nombre = QStringLiteral("Arepa de choclo rellena");
        // One dot followed by two digits is read as a decimal point, so "9000.50" is stored as
        // 9000.5 and not as a grouped thousand.
        p->precio = QStringLiteral("9000.50");
        p->categoria = QStringLiteral("Entradas");
        // This goes out as a POST although a dish was selected earlier, because the successful
        // update cleared that selection.
        a.wait(p->guardar());
        QCOMPARE(a.lastBody(QStringLiteral("/db_admin/platos"), "POST").value(QStringLiteral("disponible")),
                 QJsonValue(true));
        QCOMPARE(a.server.data().platos.size(), antes + 1);
        const QJsonObject nuevo =
            rowWith(a.data.platos(), QStringLiteral("nombre"), QStringLiteral("Arepa de choclo rellena"));
        QCOMPARE(nuevo.value(QStringLiteral("precio")).toDouble(), 9000.5);
        // The row is taken from the reloaded list, since the id needed for deleting was given by
        // the server.
        p->seleccionar(nuevo);
        a.wait(p->eliminar());
        QCOMPARE(a.server.data().platos.size(), antes);
        // A row whose id does not parse fills the form but leaves nothing selected.
        p->seleccionar(QJsonObject{{QStringLiteral("id"), QStringLiteral("x1")},
                                   {QStringLiteral("nombre"), QStringLiteral("Jugo")}});
        // With nothing selected, saving this form would create a dish. The unreadable id is never
        // sent.
        QVERIFY(!p->seleccion);
        QCOMPARE(p->nombre, QStringLiteral("Jugo"));
    }

    // Sales are identified by their date, so adding, changing and deleting all find the same row
    // through "2026-12-01".
    void saleWrites() {
        Admin a;
        auto *v = a.c->ventas();
        v->fecha = QStringLiteral("2026-12-01");
        v->total = QStringLiteral("150000");
        a.wait(v->guardar());
        QVERIFY(rowWith(filas(a.data.ventasAdmin()), QStringLiteral("fecha"), QStringLiteral("2026-12-01"))
                    .size() > 0);
        v->seleccionar(QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-01")},
                                   {QStringLiteral("total"), 150000}});
        v->total = QStringLiteral("175000");
        a.wait(v->guardar());
        // The whole body is compared: the date that names the sale and the total as text, with no
        // further fields.
        QCOMPARE(a.lastBody(QStringLiteral("/db_admin/ventas"), "PUT"),
                 (QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-01")},
                              {QStringLiteral("total"), QStringLiteral("175000")}}));
        QCOMPARE(rowWith(filas(a.data.ventasAdmin()), QStringLiteral("fecha"), QStringLiteral("2026-12-01"))
                     .value(QStringLiteral("total"))
                     .toDouble(),
                 175000.0);
        // The date is enough to select a sale for deletion; the row needs no total.
        v->seleccionar(QJsonObject{{QStringLiteral("fecha"), QStringLiteral("2026-12-01")}});
        a.wait(v->eliminar());
        QVERIFY(rowWith(filas(a.data.ventasAdmin()), QStringLiteral("fecha"), QStringLiteral("2026-12-01"))
                    .isEmpty());
    }

    // Each row names a form, the operation called on it and the HTTP method that operation should
    // use, which is also the method whose answer is delayed.
    void aLateSuccessKeepsTheRowChosenMeanwhile_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("dish saved") << QStringLiteral("platos") << QStringLiteral("guardar")
                                    << QByteArray("PUT");
        QTest::newRow("dish removed")
            << QStringLiteral("platos") << QStringLiteral("eliminar") << QByteArray("DELETE");
        QTest::newRow("table saved") << QStringLiteral("mesas") << QStringLiteral("guardar")
                                     << QByteArray("PUT");
        QTest::newRow("table removed")
            << QStringLiteral("mesas") << QStringLiteral("eliminar") << QByteArray("DELETE");
        QTest::newRow("sale saved") << QStringLiteral("ventas") << QStringLiteral("guardar")
                                    << QByteArray("PUT");
        QTest::newRow("sale removed")
            << QStringLiteral("ventas") << QStringLiteral("eliminar") << QByteArray("DELETE");
        // Saving a product always creates one, so its method is POST even with a row selected.
        // Changing the selected product is the separate operation "actualizar".
        QTest::newRow("product added")
            << QStringLiteral("inventario") << QStringLiteral("guardar") << QByteArray("POST");
        QTest::newRow("product changed")
            << QStringLiteral("inventario") << QStringLiteral("actualizar") << QByteArray("PUT");
        QTest::newRow("product removed")
            << QStringLiteral("inventario") << QStringLiteral("eliminar") << QByteArray("DELETE");
        QTest::newRow("recipe saved")
            << QStringLiteral("recetas") << QStringLiteral("guardar") << QByteArray("PUT");
        QTest::newRow("recipe removed")
            << QStringLiteral("recetas") << QStringLiteral("eliminar") << QByteArray("DELETE");
    }

    // The administrator picks another row while a write is on its way: its success leaves that
    // row's form as it is (the list still reloads); the write itself went for the first row.
    void aLateSuccessKeepsTheRowChosenMeanwhile() {
        QFETCH(QString, form);
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        Admin a;
        // Fills the lists first, because the test needs real rows of each kind to choose from.
        a.wait(a.c->refrescarDbAdmin());
        auto *platos = a.c->platos();
        auto *mesas = a.c->mesas();
        auto *ventas = a.c->ventas();
        auto *productos = a.c->productos();
        // Gives the five forms one shape, so that a single sequence of steps below serves them
        // all. The branches fill it in the order of its fields, which is why new fields must be
        // added to every branch.
        struct Form {
            QString path;
            QString key;   // the field the form shows from a row
            QString clave; // what a write names the row by
            QList<QJsonObject> rows;
            std::function<void(const QJsonObject &)> elegir;
            std::function<QString()> campo;
            std::function<bool()> elegido;
            std::function<QCoro::Task<>()> enviar;
        } f;
        const QString nombre = QStringLiteral("nombre");
        const QString id = QStringLiteral("id");
        if (form == QLatin1String("platos")) {
            f = {QLatin1String(api::kDbAdminPlatos),
                 nombre,
                 id,
                 a.data.platos(),
                 [platos](const QJsonObject &r) { platos->seleccionar(r); },
                 [platos] { return platos->nombre; },
                 [platos] { return platos->seleccion.has_value(); },
                 [platos, op] {
                     // `op` is captured by value, and the returned task is that of the operation
                     // the table row asks for.
                     return op == QLatin1String("guardar") ? platos->guardar() : platos->eliminar();
                 }};
        } else if (form == QLatin1String("mesas")) {
            f = {QLatin1String(api::kDbAdminMesas),
                 nombre,
                 nombre,
                 a.data.mesas(),
                 [mesas](const QJsonObject &r) { mesas->seleccionar(r); },
                 [mesas] { return mesas->nombre; },
                 [mesas] { return mesas->seleccion.has_value(); },
                 [mesas, op] {
                     return op == QLatin1String("guardar") ? mesas->guardar() : mesas->eliminar();
                 }};
        } else if (form == QLatin1String("ventas")) {
            f = {QLatin1String(api::kDbAdminVentas),
                 QStringLiteral("fecha"),
                 QStringLiteral("fecha"),
                 filas(a.data.ventasAdmin()),
                 [ventas](const QJsonObject &r) { ventas->seleccionar(r); },
                 [ventas] { return ventas->fecha; },
                 [ventas] { return ventas->seleccion.has_value(); },
                 [ventas, op] {
                     return op == QLatin1String("guardar") ? ventas->guardar() : ventas->eliminar();
                 }};
        } else if (form == QLatin1String("inventario")) {
            f = {QLatin1String(api::kInventario),
                 nombre,
                 id,
                 a.data.inventario(),
                 [productos](const QJsonObject &r) { productos->seleccionarProducto(r); },
                 [productos] { return productos->nombre; },
                 [productos] { return productos->seleccion.has_value(); },
                 [productos, op] {
                     // Saving creates a new product, so the form is overwritten with one that
                     // passes the checks. Starting from the row chosen earlier shows that its
                     // selection doesn't turn the save into an update.
                     if (op == QLatin1String("guardar")) {
                         productos->nombre = QStringLiteral("Panela");
                         productos->cantidad = QStringLiteral("3");
                         productos->comentario = QStringLiteral("bloques");
                         return productos->guardarProducto();
                     }
                     return op == QLatin1String("actualizar") ? productos->actualizarProducto()
                                                              : productos->eliminarProducto();
                 }};
        } else {
            // Recipes live in the same controller as products but have a selection of their own,
            // `seleccionReceta`, and a separate set of fields.
            f = {QLatin1String(api::kInventarioRecetas),
                 QStringLiteral("plato_nombre"),
                 id,
                 a.data.recetas(),
                 [productos](const QJsonObject &r) { productos->seleccionarReceta(r); },
                 [productos] { return productos->platoReceta; },
                 [productos] { return productos->seleccionReceta.has_value(); },
                 [productos, op] {
                     return op == QLatin1String("guardar") ? productos->guardarReceta()
                                                           : productos->eliminarReceta();
                 }};
        }
        // Two rows are needed: one to write and another to choose while that write is pending.
        QVERIFY(f.rows.size() >= 2);
        const QJsonObject enviada = f.rows.at(0);
        const QJsonObject elegida = f.rows.at(1);
        // The second row must show some text, otherwise a form that was wrongly cleared would look
        // the same as one that was kept.
        QVERIFY(!inventario::detail::texto(elegida, f.key).isEmpty());
        f.elegir(enviada);
        // The write's answer is held back for 400 ms, once, and just for its own method. The loads
        // by GET are not slowed.
        DevServer::Fault held = support::delayed(400);
        held.method = method;
        held.times = 1;
        support::faultEverywhere(a.server, f.path, held);
        // The lists have already been loaded, so the reload after the write is recognised by a
        // count higher than this one.
        const int listas = int(a.log(f.path, "GET").size());
        // The task runs to its first wait before this call returns, so the write takes its values
        // from the first row before the second is chosen.
        QCoro::Task<> write = f.enviar();
        f.elegir(elegida);
        a.wait(std::move(write));
        QCOMPARE(a.log(f.path, method).size(), 1);
        // A new product has no id to send, so for a POST there is no key to compare with the first
        // row.
        if (method != "POST")
            QCOMPARE(a.lastBody(f.path, method).value(f.clave), enviada.value(f.clave));
        // Both the field and the selection must belong to the second row: the late success may
        // neither clear the form nor drop the choice.
        QCOMPARE(f.campo(), inventario::detail::texto(elegida, f.key));
        QVERIFY(f.elegido());
        // Keeping the form must not stop the reload, or the list would go on showing the values
        // from before the write.
        QVERIFY(a.log(f.path, "GET").size() > listas);
        QVERIFY(a.messages->lastKind() != int(MessageKind::Error));
    }

    void refusedWriteKeepsForm() {
        Admin a;
        auto *p = a.c->platos();
        // The fault is limited to POST, so what fails is the write itself and not a load of the
        // dishes.
        a.answer(QStringLiteral("/db_admin/platos"), 500, "error", "POST");
        p->nombre = QStringLiteral("Bandeja paisa");
        p->precio = QStringLiteral("32000");
        a.wait(p->guardar());
        // The typed text stays after a refusal, so the administrator can try again without
        // entering it anew. Compare the successful save, which clears the form.
        QCOMPARE(p->nombre, QStringLiteral("Bandeja paisa"));
        QCOMPARE(a.last(), QStringLiteral("No se pudo guardar en el servidor"));
    }

    // Without a restaurant the two stock routes are skipped, but the refresh goes on. The request
    // for dishes proves that it ran at all and that the two empty logs mean something.
    void noRestaurantNoInventoryRequest() {
        Admin a(1, std::nullopt);
        a.wait(a.c->refrescarDbAdmin());
        QVERIFY(a.all(QStringLiteral("/inventario")).isEmpty());
        QVERIFY(a.all(QStringLiteral("/inventario/recetas")).isEmpty());
        QVERIFY(!a.all(QStringLiteral("/db_admin/platos")).isEmpty());
    }

    // One call loads both products and recipes, and a failure of the first must not keep the
    // second from being requested.
    void inventory500StillLoadsRecipes() {
        Admin a;
        a.answer(QStringLiteral("/inventario"), 500, "x");
        a.wait(a.data.cargarProductos());
        QCOMPARE(a.all(QStringLiteral("/inventario/recetas")).size(), 1);
        QVERIFY(a.data.inventario().isEmpty());
    }

    // Takes one product through adding, changing and deleting. Adding needs a comment, while
    // changing accepts an empty one.
    void productAddRules() {
        Admin a;
        auto *p = a.c->productos();
        a.wait(a.data.cargarProductos());
        // An empty comment: nothing at all.
        p->nombre = QStringLiteral("Papa criolla");
        p->cantidad = QStringLiteral("12");
        a.wait(p->guardarProducto());
        // Neither a request nor a message: the save stops without telling the administrator
        // anything, unlike the refusals checked in `badInput`.
        QVERIFY(a.log(QStringLiteral("/inventario"), "POST").isEmpty());
        QVERIFY(a.messages->isEmpty());
        // With a product selected "Agregar" still creates and drops the selection.
        p->seleccionarProducto(a.data.inventario().first());
        // Proves that the selection was really there, as otherwise its absence after the save
        // would show nothing.
        QVERIFY(p->seleccion);
        p->nombre = QStringLiteral("Papa criolla");
        p->cantidad = QStringLiteral("12");
        p->comentario = QStringLiteral("Bulto de la plaza");
        // Counted before the addition, and used again at the end to show that the deletion brought
        // the stock back to the same size.
        const qsizetype antes = a.server.data().inventario.size();
        a.wait(p->guardarProducto());
        QCOMPARE(a.server.data().inventario.size(), antes + 1);
        QVERIFY(!p->seleccion);
        QCOMPARE(a.last(), QStringLiteral("Producto agregado correctamente"));
        const QJsonObject nuevo =
            rowWith(a.data.inventario(), QStringLiteral("nombre"), QStringLiteral("Papa criolla"));
        // `keys()` returns the names sorted, so the expected list is alphabetical. It also shows
        // that the row has these four fields and no others.
        QCOMPARE(nuevo.keys(), (QStringList{QStringLiteral("cantidad"), QStringLiteral("comentario"),
                                            QStringLiteral("id"), QStringLiteral("nombre")}));
        // The quantity is sent and kept as text, so it is read back as a string.
        QCOMPARE(nuevo.value(QStringLiteral("cantidad")).toString(), QStringLiteral("12"));
        // "Modificar" with an empty comment sends it empty.
        p->seleccionarProducto(nuevo);
        p->comentario.clear();
        p->cantidad = QStringLiteral("10.5");
        a.wait(p->actualizarProducto());
        // The empty text is sent as such and not left out of the body, which is what lets the
        // administrator remove a comment.
        QCOMPARE(a.lastBody(QStringLiteral("/inventario"), "PUT").value(QStringLiteral("comentario")),
                 QJsonValue(QString()));
        QCOMPARE(a.last(), QStringLiteral("Producto actualizado"));
        QCOMPARE(rowWith(a.data.inventario(), QStringLiteral("nombre"), QStringLiteral("Papa criolla"))
                     .value(QStringLiteral("cantidad"))
                     .toString(),
                 QStringLiteral("10.5"));
        // The row is looked up again because the list was reloaded by the change, and deleting
        // works on the selected product.
        p->seleccionarProducto(
            rowWith(a.data.inventario(), QStringLiteral("nombre"), QStringLiteral("Papa criolla")));
        a.wait(p->eliminarProducto());
        QCOMPARE(a.last(), QStringLiteral("Producto eliminado"));
        QCOMPARE(a.server.data().inventario.size(), antes);
        // The deletion cleared the selection, so a second call finds nothing to delete and asks
        // for a product.
        a.wait(p->eliminarProducto());
        QCOMPARE(a.last(), QStringLiteral("Selecciona un producto"));
    }

    // The three writes fail with the same status but have three different messages, so each row
    // pairs a method with its own text.
    void productRefusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("add") << QByteArray("POST") << QStringLiteral("No se pudo guardar en el servidor");
        QTest::newRow("modify") << QByteArray("PUT") << QStringLiteral("No se pudo actualizar");
        QTest::newRow("delete") << QByteArray("DELETE") << QStringLiteral("No se pudo eliminar");
    }
    void productRefusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, mensaje);
        Admin a;
        auto *p = a.c->productos();
        // Only the method under test is refused.
        a.answer(QStringLiteral("/inventario"), 500, "no", method);
        // Changing and deleting need the selection. Adding ignores it but uses the fields that it
        // fills in, among them the comment it requires.
        p->seleccionarProducto(QJsonObject{{QStringLiteral("id"), 1},
                                           {QStringLiteral("nombre"), QStringLiteral("Arroz")},
                                           {QStringLiteral("cantidad"), QStringLiteral("25")},
                                           {QStringLiteral("comentario"), QStringLiteral("kg")}});
        if (method == "POST")
            a.wait(p->guardarProducto());
        else if (method == "PUT")
            a.wait(p->actualizarProducto());
        else
            a.wait(p->eliminarProducto());
        QCOMPARE(a.last(), mensaje);
        // The form keeps its values after a refusal, whichever of the three writes failed.
        QCOMPARE(p->nombre, QStringLiteral("Arroz"));
    }

    // The ids come as the number 1, the text "abc" and the text "3". The first and the last can be
    // read as numbers and may be used in a recipe; the middle one can't.
    void recipeChooserAndBody() {
        Admin a;
        a.answer(
            QStringLiteral("/inventario"), 200,
            R"([{"id":1,"nombre":"Arroz","cantidad":25},{"id":"abc","nombre":"Sal"},{"id":"3","nombre":"Pollo"}])",
            "GET");
        a.wait(a.data.cargarProductos());
        auto *p = a.c->productos();
        // The product with the unreadable id stays in the list; it is just not offered for
        // recipes.
        QCOMPARE(a.data.inventario().size(), 3);
        const auto elegibles = p->productosElegibles();
        QCOMPARE(elegibles.size(), 2);
        QCOMPARE(elegibles.at(0).first, 1);
        QCOMPARE(elegibles.at(1).first, 3);
        // Index 1 is the product with the id "abc". Choosing it selects nothing, so no write can
        // be aimed at it.
        p->seleccionarProducto(a.data.inventario().at(1));
        QVERIFY(!p->seleccion);
        // Goes back to the server's own products, since the recipe below refers to one of them by
        // its id.
        a.server.clearFaults();
        a.wait(a.data.cargarProductos());
        // Incomplete recipe.
        p->platoReceta = QStringLiteral("Mojarra frita");
        p->cantidadReceta = QStringLiteral("0.25");
        // The dish and the quantity are filled in but no product is chosen, so the save stops and
        // asks for what is missing.
        a.wait(p->guardarReceta());
        QCOMPARE(a.last(), QStringLiteral("Completa plato, unidad y cantidad"));
        p->productoReceta = 3;
        a.wait(p->guardarReceta());
        const QJsonObject body = a.lastBody(QStringLiteral("/inventario/recetas"), "POST");
        // The product's id goes as a number, while the quantity keeps the text form used for the
        // other amounts.
        QVERIFY(body.value(QStringLiteral("inventario_id")).isDouble());
        QCOMPARE(body.value(QStringLiteral("inventario_id")).toInteger(), 3);
        QCOMPARE(body.value(QStringLiteral("cantidad_por_plato")), QJsonValue(QStringLiteral("0.25")));
        QCOMPARE(body.value(QStringLiteral("activo")), QJsonValue(true));
        const QJsonObject receta =
            rowWith(a.data.recetas(), QStringLiteral("plato_nombre"), QStringLiteral("Mojarra frita"));
        // Product 3 has this name in the server's own data. The replaced list called it "Pollo",
        // so the name shows that the real stock was used.
        QCOMPARE(receta.value(QStringLiteral("inventario_nombre")).toString(),
                 QStringLiteral("Carne de res"));
        // A successful save clears the chosen product, so the next recipe doesn't inherit it.
        QVERIFY(!p->productoReceta);
        p->seleccionarReceta(receta);
        QCOMPARE(p->productoReceta, std::optional<qint64>(3));
        p->cantidadReceta = QStringLiteral("0.3");
        a.wait(p->guardarReceta());
        // With a recipe selected the save becomes a PUT that carries the recipe's id.
        QCOMPARE(a.lastBody(QStringLiteral("/inventario/recetas"), "PUT").value(QStringLiteral("id")),
                 receta.value(QStringLiteral("id")));
        p->seleccionarReceta(
            rowWith(a.data.recetas(), QStringLiteral("plato_nombre"), QStringLiteral("Mojarra frita")));
        a.wait(p->eliminarReceta());
        QVERIFY(rowWith(a.data.recetas(), QStringLiteral("plato_nombre"), QStringLiteral("Mojarra frita"))
                    .isEmpty());
    }

    // Role 4 may look at the stock but not change it. Both ways are covered: choosing a row
    // selects nothing, and a completely filled form is not sent.
    void kitchenCannotWrite() {
        Admin a(4);
        auto *p = a.c->productos();
        p->seleccionarProducto(
            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nombre"), QStringLiteral("Arroz")}});
        QVERIFY(!p->seleccion);
        p->nombre = QStringLiteral("Sal");
        p->cantidad = QStringLiteral("1");
        p->comentario = QStringLiteral("kg");
        a.wait(p->guardarProducto());
        // All three fields were filled, so it is the role that stops the save and not the rule
        // about empty comments.
        QVERIFY(a.log(QStringLiteral("/inventario"), "POST").isEmpty());
    }

    // The columns are shared by all forms: `nombre` holds the date for a sale and the dish for a
    // recipe, and `numero` is the price, quantity or total. The table form has no number and
    // leaves it empty.
    void badInput_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("mensaje");
        const QString largo(1000, QLatin1Char('a'));
        const QString muyLargo = QStringLiteral("El texto es demasiado largo (máximo 120 caracteres)");
        const QString precio = QStringLiteral("Precio inválido: usa solo números, con hasta dos decimales");
        const QString cantidad = QStringLiteral("Cantidad inválida: usa un número positivo, p. ej. 2.5");
        const QString html = QStringLiteral("El texto no puede contener < ni >");
        // "12,500" could mean twelve and a half or twelve thousand five hundred. It is refused
        // with this explanation instead of being read either way.
        const QString ambiguo = QStringLiteral(
            "Monto ambiguo: escribe los miles con punto (12.500) y los centavos con coma (12.500,50)");
        QTest::newRow("dish empty") << "plato"
                                    << ""
                                    << "1000"
                                    << "El nombre es obligatorio";
        QTest::newRow("dish long") << "plato" << largo << "1000" << muyLargo;
        // Four decimals are too many for a price, and the digits after the dot are no group of
        // three, so it isn't a grouped thousand either.
        QTest::newRow("dish 12.3456") << "plato"
                                      << "Ajiaco"
                                      << "12.3456" << precio;
        QTest::newRow("dish 12,500") << "plato"
                                     << "Ajiaco"
                                     << "12,500" << ambiguo;
        // The comma comes before the dot here, the reverse of the accepted "12.500,50", so it gets
        // the same explanation as "12,500".
        QTest::newRow("dish 12,500.50") << "plato"
                                        << "Ajiaco"
                                        << "12,500.50" << ambiguo;
        // The exponent form is a number to many parsers but is refused here, as the two rows for
        // products and sales also check.
        QTest::newRow("dish 1e9") << "plato"
                                  << "Ajiaco"
                                  << "1e9" << precio;
        QTest::newRow("dish negative") << "plato"
                                       << "Ajiaco"
                                       << "-5" << precio;
        QTest::newRow("dish html") << "plato"
                                   << "<b>Ajiaco</b>"
                                   << "1000" << html;
        // Spaces alone count as an empty name, because the name is trimmed before it is judged.
        QTest::newRow("table empty") << "mesa"
                                     << "  "
                                     << ""
                                     << "El nombre es obligatorio";
        QTest::newRow("table long") << "mesa" << largo << "" << muyLargo;
        QTest::newRow("table html") << "mesa"
                                    << "<script>x</script>"
                                    << "" << html;
        QTest::newRow("product negative") << "producto"
                                          << "Arroz"
                                          << "-3" << cantidad;
        QTest::newRow("product 1e9") << "producto"
                                     << "Arroz"
                                     << "1e9" << cantidad;
        QTest::newRow("product long") << "producto" << largo << "3" << muyLargo;
        QTest::newRow("product html") << "producto"
                                      << "<i>Arroz</i>"
                                      << "3" << html;
        // The text has the right shape, but there is no month 13 and no day 40, so the date must
        // be checked and not just its pattern.
        QTest::newRow("sale bad date") << "venta"
                                       << "2026-13-40"
                                       << "1000"
                                       << "Fecha inválida: usa el formato AAAA-MM-DD";
        // Both fields are empty, and the message shows that the date is judged before the total.
        QTest::newRow("sale empty") << "venta"
                                    << ""
                                    << ""
                                    << "Fecha inválida: usa el formato AAAA-MM-DD";
        QTest::newRow("sale 1e9") << "venta"
                                  << "2026-12-01"
                                  << "1e9" << precio;
        QTest::newRow("sale 1,500") << "venta"
                                    << "2026-12-01"
                                    << "1,500" << ambiguo;
        QTest::newRow("recipe negative") << "receta"
                                         << "Ajiaco"
                                         << "-1" << cantidad;
        QTest::newRow("recipe html") << "receta"
                                     << "<b>Ajiaco</b>"
                                     << "1" << html;
    }
    // These two are declared here and defined after the class. They are the counterpart of
    // `badInput`: values that the checks must let through.
    void serverValues_data();
    void serverValues();
    void badInput() {
        QFETCH(QString, form);
        QFETCH(QString, nombre);
        QFETCH(QString, numero);
        QFETCH(QString, mensaje);
        Admin a;
        // The lists are loaded before the requests are counted, so that any later difference comes
        // from the save.
        a.wait(a.c->refrescarDbAdmin());
        const qsizetype platos = a.data.platos().size();
        // Counts requests of every path and service, so a write to an unexpected route would be
        // noticed as well.
        const auto antes = a.server.requests().size();
        if (form == QLatin1String("plato")) {
            a.c->platos()->nombre = nombre;
            a.c->platos()->precio = numero;
            a.wait(a.c->platos()->guardar());
        } else if (form == QLatin1String("mesa")) {
            a.c->mesas()->nombre = nombre;
            a.wait(a.c->mesas()->guardar());
        } else if (form == QLatin1String("producto")) {
            a.c->productos()->nombre = nombre;
            a.c->productos()->cantidad = numero;
            // The comment has to be filled, since an empty one ends the save silently before the
            // name or the quantity gives a message.
            a.c->productos()->comentario = QStringLiteral("bodega");
            a.wait(a.c->productos()->guardarProducto());
        } else if (form == QLatin1String("venta")) {
            a.c->ventas()->fecha = nombre;
            a.c->ventas()->total = numero;
            a.wait(a.c->ventas()->guardar());
        } else {
            a.c->productos()->platoReceta = nombre;
            // A product has to be chosen, or the message about an incomplete recipe would come in
            // place of the one expected here.
            a.c->productos()->productoReceta = 1;
            a.c->productos()->cantidadReceta = numero;
            a.wait(a.c->productos()->guardarReceta());
        }
        QCOMPARE(a.last(), mensaje);
        // The input is refused before anything is sent: not even a reload follows.
        QCOMPARE(a.server.requests().size(), antes);
        QCOMPARE(a.data.platos().size(), platos);
    }
};

// Values the server gave go back as they came, whatever the checks of typed input would say of them;
// only what the administrator typed or changed is judged, and amounts are read as written here.
void TestInventarioController::serverValues_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QJsonObject>("row"); // the row as the server listed it
    QTest::addColumn<QString>("campo");   // the field the administrator changes ("" for none)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonObject>("sent");
    // At 142 characters this comment is over the 120 allowed for typed text, so it passes only if
    // values from the server are exempt.
    const QString largo =
        QStringLiteral("Comprar solo al proveedor de siempre; revisar fecha de vencimiento y "
                       "temperatura al recibir, guardar en la bodega fría de la cocina principal.");
    // The date has a time and the total more than two decimals; typed by hand, neither would fit
    // the formats that the messages in `badInput` ask for.
    const QJsonObject venta{{"fecha", "2025-03-07 14:30:00"}, {"total", 30240.000000000004}};
    // The total goes out as "30240.000000000004", with its digits intact. Rounding it to cents
    // would change a value that nobody touched.
    QTest::newRow("sale with a time, untouched")
        << "venta" << venta << ""
        << ""
        << "/db_admin/ventas" << QByteArray("PUT")
        << QJsonObject{{"fecha", "2025-03-07 14:30:00"}, {"total", "30240.000000000004"}};
    // The typed "32.400" has a dot before a group of three digits, so it is read as 32400. The
    // date still goes back with its time.
    QTest::newRow("sale with a time, total typed")
        << "venta" << venta << "total"
        << "32.400"
        << "/db_admin/ventas" << QByteArray("PUT")
        << QJsonObject{{"fecha", "2025-03-07 14:30:00"}, {"total", "32400"}};
    // The time is part of what identifies the sale, so a deletion that sent the date alone would
    // not name this row.
    QTest::newRow("sale with a time, deleted")
        << "venta" << venta << ""
        << ""
        << "/db_admin/ventas" << QByteArray("DELETE") << QJsonObject{{"fecha", "2025-03-07 14:30:00"}};
    const QJsonObject producto{{"id", 2}, {"nombre", "Frijol"}, {"cantidad", 2.3}, {"comentario", largo}};
    // The comma in "2,5" is taken as a decimal mark and the quantity is sent as "2.5". The long
    // comment was not typed, so it goes along unjudged.
    QTest::newRow("product, quantity typed with a comma")
        << "producto" << producto << "cantidad"
        << "2,5"
        << "/inventario" << QByteArray("PUT")
        << QJsonObject{{"id", 2}, {"nombre", "Frijol"}, {"cantidad", "2.5"}, {"comentario", largo}};
    // The number 2.3 is sent as the text "2.3", without extra digits from its binary form.
    QTest::newRow("product untouched")
        << "producto" << producto << ""
        << ""
        << "/inventario" << QByteArray("PUT")
        << QJsonObject{{"id", 2}, {"nombre", "Frijol"}, {"cantidad", "2.3"}, {"comentario", largo}};
    const QJsonObject plato{
        {"id", 3}, {"nombre", "Sancocho de gallina"}, {"precio", 26000.5}, {"categoria", "Comida"}};
    // For a price "27.500" means 27500, as a dot before three digits groups thousands.
    QTest::newRow("dish price typed in grouped thousands") << "plato" << plato << "precio"
                                                           << "27.500"
                                                           << "/db_admin/platos" << QByteArray("PUT")
                                                           << QJsonObject{{"id", 3},
                                                                          {"nombre", "Sancocho de gallina"},
                                                                          {"precio", "27500"},
                                                                          {"categoria", "Comida"},
                                                                          {"disponible", true}};
    // Changing the name must not disturb the price: 26000.5 is sent as "26000.5" and is not read
    // again as something typed.
    QTest::newRow("dish with cents, name typed") << "plato" << plato << "nombre"
                                                 << "Sancocho"
                                                 << "/db_admin/platos" << QByteArray("PUT")
                                                 << QJsonObject{{"id", 3},
                                                                {"nombre", "Sancocho"},
                                                                {"precio", "26000.5"},
                                                                {"categoria", "Comida"},
                                                                {"disponible", true}};
    const QJsonObject receta{
        {"id", 2}, {"plato_nombre", "Bandeja paisa"}, {"inventario_id", 2}, {"cantidad_por_plato", 0.15}};
    // The row has no `activo`, yet the body carries it as true: saving a recipe sets it.
    QTest::newRow("recipe untouched") << "receta" << receta << ""
                                      << ""
                                      << "/inventario/recetas" << QByteArray("PUT")
                                      << QJsonObject{{"id", 2},
                                                     {"plato_nombre", "Bandeja paisa"},
                                                     {"inventario_id", 2},
                                                     {"cantidad_por_plato", "0.15"},
                                                     {"activo", true}};
}

// Chooses the row, changes at most one field, saves or deletes, and then compares the one request
// that went out with the expected body.
void TestInventarioController::serverValues() {
    QFETCH(QString, form);
    QFETCH(QJsonObject, row);
    QFETCH(QString, campo);
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(QJsonObject, sent);
    Admin a;
    // The refresh comes first and the log is cleared after it, so that the requests counted below
    // belong to the write and what follows it.
    a.wait(a.c->refrescarDbAdmin());
    // The server keeps sales under the date and time they were closed.
    if (form == QLatin1String("venta"))
        a.server.data().ventas.append(row);
    a.server.clearLog();
    // Messages from the refresh are dropped too, so an error found at the end must come from the
    // write.
    a.messages->clear();
    const bool borrar = method == "DELETE";
    if (form == QLatin1String("venta")) {
        auto *v = a.c->ventas();
        v->seleccionar(row);
        // An empty `campo` matches none of these names, so in the untouched cases the form keeps
        // exactly what the row put there.
        if (campo == QLatin1String("total"))
            v->total = typed;
        a.wait(borrar ? v->eliminar() : v->guardar());
    } else if (form == QLatin1String("producto")) {
        auto *p = a.c->productos();
        p->seleccionarProducto(row);
        if (campo == QLatin1String("cantidad"))
            p->cantidad = typed;
        // Products have their own call for changes, because `guardarProducto` would create a
        // second one.
        a.wait(p->actualizarProducto());
    } else if (form == QLatin1String("plato")) {
        auto *p = a.c->platos();
        p->seleccionar(row);
        if (campo == QLatin1String("precio"))
            p->precio = typed;
        if (campo == QLatin1String("nombre"))
            p->nombre = typed;
        a.wait(p->guardar());
    } else {
        auto *p = a.c->productos();
        p->seleccionarReceta(row);
        a.wait(p->guardarReceta());
    }
    // No refusal, neither ours nor the server's: the request went out with the values as received.
    for (const QList<QVariant> &m : std::as_const(*a.messages))
        QVERIFY2(m.at(1).value<MessageKind>() != MessageKind::Error, qPrintable(m.at(0).toString()));
    // Exactly one write, so a request that was refused and repeated would not pass.
    QCOMPARE(a.log(path, method).size(), 1);
    // Whole objects are compared, so an extra or missing field fails just as a changed value or a
    // number sent as text does.
    QCOMPARE(a.lastBody(path, method), sent);
}

// Creates a QCoreApplication: there is an event loop for the network and the coroutines, but no
// window system is needed.
QTEST_GUILESS_MAIN(TestInventarioController)
#include "test_inventario_controller.moc"
