/*
 * Turns the server's sales, dishes, tables and stock into the JSON the dashboard reads. Two
 * builders do the computing: one makes the analytics summary, the other finds the latest day with
 * sales. Both work on a const DemoData and keep no results, so every request computes afresh and
 * shows accounts closed a moment earlier. The installer's small `get` helper puts the session
 * check in front of each route, and the builder runs after that check has passed.
 */
#include "devserver/routes.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <algorithm>

// The dashboard's paths: the analytics summary the server computes from its closed accounts, the
// last cash cut, the administration lists (sales, dishes, tables), the inventory with its recipes,
// and the waiter accounts of the account service.
namespace devroutes {

namespace {

// The part of fecha before the first space, used as the day's key. A sale without fecha gives an
// empty text, which the summary skips.
QString dia(const QJsonObject &venta) {
    return venta.value(QStringLiteral("fecha")).toString().section(QLatin1Char(' '), 0, 0);
}

double total(const QJsonObject &venta) {
    return venta.value(QStringLiteral("total")).toDouble();
}

// Name and count of the greatest (or smallest) entry; ties go to the name first in text order.
QPair<QString, int> extremo(const QMap<QString, int> &counts, bool greatest) {
    // An empty map returns this untouched: an empty name and 0. Strict comparisons keep the first
    // of equal entries, and QMap iterates in key order, so with {"Ajiaco": 4, "Sopa": 4} both
    // directions return Ajiaco.
    QPair<QString, int> best;
    bool first = true;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (first || (greatest ? it.value() > best.second : it.value() < best.second)) {
            best = {it.key(), it.value()};
            first = false;
        }
    }
    return best;
}

// The summary of the closed accounts: one cut per day (the day's total), the last 30 days, oldest
// first; dish, table and waiter rankings over the same accounts; products under their minimum.
QJsonObject resumenAnalytics(const DemoData &d) {
    // The keys are year-first dates, so the map's text order is also date order; the trim, the
    // history and the variation below depend on that.
    QMap<QString, double> cortes; // by day, in date order
    QMap<QString, double> propinas;
    QMap<QString, int> platos;
    QMap<QString, int> mesas;
    QMap<QString, int> meseros;
    int unidades = 0;
    double subtotales = 0;
    for (const QJsonValue &v : d.ventas) {
        const QJsonObject venta = v.toObject();
        const QString fecha = dia(venta);
        // Without a day the sale cannot join a cut, so it is left out of the rankings and averages
        // as well.
        if (fecha.isEmpty())
            continue;
        cortes[fecha] += total(venta);
        // What was paid above the subtotal: a total of 108000 over a subtotal of 100000 adds 8000
        // to the day.
        propinas[fecha] += total(venta) - venta.value(QStringLiteral("subtotal")).toDouble();
        subtotales += venta.value(QStringLiteral("subtotal")).toDouble();
        mesas[venta.value(QStringLiteral("mesa")).toString()] += 1;
        meseros[venta.value(QStringLiteral("mesero")).toString()] += 1;
        for (const QJsonValue &i : venta.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = i.toObject();
            const int cantidad = item.value(QStringLiteral("cantidad")).toInt();
            // Dishes count by units, not by accounts: an item with cantidad 3 adds 3. Tables and
            // waiters above get 1 per account.
            platos[item.value(QStringLiteral("nombre")).toString()] += cantidad;
            unidades += cantidad;
        }
    }
    // Drops the oldest days until 30 remain. These are days with sales, so they can span more than
    // a month of the calendar. Dishes, tables, waiters, units and subtotals are not trimmed and go
    // on covering all dated sales.
    while (cortes.size() > 30) {
        // Must come before the removal from cortes, which supplies the key; swapped, it would
        // remove the next day's tips and the two maps would no longer share their days.
        propinas.remove(cortes.firstKey());
        cortes.remove(cortes.firstKey());
    }

    QJsonArray historial;
    QJsonArray historialPropinas;
    double suma = 0;
    double minima = 0;
    double maxima = 0;
    for (auto it = cortes.begin(); it != cortes.end(); ++it) {
        historial.append(
            QJsonObject{{QStringLiteral("fecha"), it.key()}, {QStringLiteral("total"), it.value()}});
        historialPropinas.append(QJsonObject{{QStringLiteral("fecha"), it.key()},
                                             {QStringLiteral("total"), propinas.value(it.key())}});
        suma += it.value();
        // The first day seeds the minimum. Starting from the initial 0 would keep it at 0 for any
        // positive totals.
        minima = it == cortes.begin() ? it.value() : std::min(minima, it.value());
        maxima = std::max(maxima, it.value());
    }
    const QList<double> valores = cortes.values();
    double variacion = 0;
    // Compares the last two days that have sales, not today with yesterday: 200000 followed by
    // 250000 gives 25. With fewer than two days, or an earlier total of 0, it stays 0 and the
    // division is avoided.
    if (valores.size() >= 2 && valores.at(valores.size() - 2) > 0)
        variacion =
            (valores.last() - valores.at(valores.size() - 2)) / valores.at(valores.size() - 2) * 100.0;
    double sumaPropinas = 0;
    for (double p : propinas)
        sumaPropinas += p;

    const auto top = extremo(platos, true);
    const auto menos = extremo(platos, false);
    QList<QPair<QString, int>> rankingPlatos;
    for (auto it = platos.begin(); it != platos.end(); ++it)
        rankingPlatos.append({it.key(), it.value()});
    // Stable, so dishes with equal counts keep the alphabetical order they were copied in and the
    // top five do not change between requests.
    std::stable_sort(rankingPlatos.begin(), rankingPlatos.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    QJsonArray platosTop;
    // The bound is the smaller of 5 and the list's size, so a short menu is not read past its end.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, rankingPlatos.size()); ++i)
        platosTop.append(QJsonObject{{QStringLiteral("nombre"), rankingPlatos.at(i).first},
                                     {QStringLiteral("cantidad"), rankingPlatos.at(i).second}});

    const auto mesaTop = extremo(mesas, true);
    QJsonArray mesasTop;
    // Without this test, extremo's empty result would show up as a table with no name.
    if (!mesas.isEmpty())
        mesasTop.append(QJsonObject{{QStringLiteral("mesa"), mesaTop.first},
                                    {QStringLiteral("cuentas"), mesaTop.second}});

    // Efficiency: the waiter's share of the accounts, scaled so the busiest reads in the nineties.
    QJsonArray eficiencia;
    // The greatest count is the divisor below. With 10, 5 and 1 accounts the waiters read 92, 46
    // and 9; the busiest gets 92 whatever the count.
    const auto meseroTop = extremo(meseros, true);
    if (!meseros.isEmpty() && meseroTop.second > 0) {
        QList<QPair<QString, int>> ranking;
        for (auto it = meseros.begin(); it != meseros.end(); ++it)
            ranking.append({it.key(), it.value()});
        std::stable_sort(ranking.begin(), ranking.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        for (const auto &[nombre, cuentas] : ranking)
            eficiencia.append(
                QJsonObject{{QStringLiteral("nombre"), nombre},
                            {QStringLiteral("eficiencia"), qRound(92.0 * cuentas / meseroTop.second)}});
    }

    QJsonArray bajo;
    for (const QJsonValue &v : d.inventario) {
        const QJsonObject p = v.toObject();
        // Strictly less: a product exactly at its minimum is not listed. A missing stock_minimo
        // reads as 0, so such a product is listed just when its quantity is negative.
        if (p.value(QStringLiteral("cantidad")).toDouble() <
            p.value(QStringLiteral("stock_minimo")).toDouble())
            bajo.append(p);
    }
    // The real summary now and then carries an element that is no object (a product row the
    // server could not join); readers of these lists skip it.
    if (!bajo.isEmpty())
        bajo.append(QJsonValue::Null);
    // Like the null above, this is added to a filled list alone, so an empty list still means
    // there is nothing to report.
    if (!eficiencia.isEmpty())
        eficiencia.append(QStringLiteral("sin datos"));

    // Written in the same form as the day keys, so cortes.value(hoy) finds today's cut, or gives 0
    // when nothing has been sold today.
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const int cuentas = int(d.ventas.size());
    // The sales and tip averages divide by the days kept, not by accounts: days of 100000 and
    // 300000 average 200000. The average per dish divides by units sold. Each has a test for zero,
    // since the result must be a finite number to be written as JSON.
    QJsonObject resumen{
        {QStringLiteral("ventas_historial"), historial},
        {QStringLiteral("promedio_ventas"), cortes.isEmpty() ? 0.0 : suma / double(cortes.size())},
        {QStringLiteral("variacion_ventas"), variacion},
        {QStringLiteral("venta_minima"), minima},
        {QStringLiteral("venta_maxima"), maxima},
        {QStringLiteral("plato_top"), top.first},
        {QStringLiteral("plato_top_cantidad"), top.second},
        {QStringLiteral("comandas_recientes"), cuentas},
        {QStringLiteral("promedio_propinas"), cortes.isEmpty() ? 0.0 : sumaPropinas / double(cortes.size())},
        {QStringLiteral("promedio_ventas_por_plato"), unidades > 0 ? subtotales / unidades : 0.0},
        {QStringLiteral("plato_menos_vendido"), menos.first},
        {QStringLiteral("plato_menos_vendido_cantidad"), menos.second},
        {QStringLiteral("bi_actual"), QJsonObject{{QStringLiteral("ventas_hoy"), cortes.value(hoy)},
                                                  {QStringLiteral("cuentas_cerradas"), cuentas},
                                                  {QStringLiteral("cortes"), int(cortes.size())}}},
        {QStringLiteral("mesas_top"), mesasTop},
        {QStringLiteral("inventario_bajo"), bajo},
        {QStringLiteral("eficiencia_personal"), eficiencia},
        {QStringLiteral("platos_top"), platosTop},
        {QStringLiteral("propinas_historial"), historialPropinas},
        {QStringLiteral("ia_config"), QJsonObject{{QStringLiteral("modelo"), QStringLiteral("orvane-bi")}}},
    };
    // With no sales the two dish names are taken out, so a reader can tell "no dish" from a dish
    // with an empty name; the counts stay at 0.
    if (cuentas == 0) {
        resumen.remove(QStringLiteral("plato_top"));
        resumen.remove(QStringLiteral("plato_menos_vendido"));
    }
    return resumen;
}

// The latest day with closed accounts: its total and the time of its last account.
QJsonObject ultimoCorte(const DemoData &d) {
    QString ultimo;
    for (const QJsonValue &v : d.ventas) {
        const QString fecha = v.toObject().value(QStringLiteral("fecha")).toString();
        // Text comparison finds the latest time because fecha is fixed-width and year-first. An
        // empty fecha is never greater, so it cannot win.
        if (fecha > ultimo)
            ultimo = fecha;
    }
    if (ultimo.isEmpty())
        return {{QStringLiteral("fecha"), QJsonValue::Null}, {QStringLiteral("total"), 0}};
    const QString diaCorte = ultimo.section(QLatin1Char(' '), 0, 0);
    double suma = 0;
    // A second pass is needed because the latest day is known only after the first. The answer
    // pairs the time of the last account with the sum of the whole day, not with that account's
    // own total.
    for (const QJsonValue &v : d.ventas)
        if (dia(v.toObject()) == diaCorte)
            suma += total(v.toObject());
    return {{QStringLiteral("fecha"), ultimo}, {QStringLiteral("total"), suma}};
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;
    // A GET of the business paths that answers `make` for a signed-in station.
    const auto get = [s, both](const QString &path, std::function<DevServer::Reply()> make) {
        // The handler outlives this helper's call, so it captures `make` by value; a reference
        // would dangle by the time a request arrives.
        s->route("GET", path, both, [s, make](const DevServer::Request &r) {
            DevServer::Reply reply;
            if (!requireSession(*s, r, &reply))
                return reply;
            return make();
        });
    };

    get(QStringLiteral("/analytics/resumen"),
        [s] { return DevServer::Reply::json(resumenAnalytics(s->data())); });
    get(QStringLiteral("/ventas_ultima_fecha"),
        [s] { return DevServer::Reply::json(ultimoCorte(s->data())); });
    get(QStringLiteral("/db_admin/ventas"), [s] { return DevServer::Reply::json(s->data().ventas); });
    get(QStringLiteral("/db_admin/platos"), [s] { return DevServer::Reply::json(s->data().platos); });
    get(QStringLiteral("/db_admin/mesas"), [s] {
        QJsonArray mesas;
        // Ids follow the position in the list, starting at 1, and are assigned anew for each
        // request. Reordering or removing a table changes the ids of those after it.
        int id = 1;
        for (const QString &nombre : std::as_const(s->data().mesas))
            mesas.append(QJsonObject{{QStringLiteral("id"), id++},
                                     {QStringLiteral("nombre"), nombre},
                                     {QStringLiteral("visible"), true},
                                     {QStringLiteral("estado"), QStringLiteral("disponible")}});
        return DevServer::Reply::json(mesas);
    });
    get(QStringLiteral("/inventario"), [s] { return DevServer::Reply::json(s->data().inventario); });
    get(QStringLiteral("/inventario/recetas"), [s] { return DevServer::Reply::json(s->data().recetas); });
});

} // namespace devroutes
