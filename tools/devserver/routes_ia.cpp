/*
 * Answers the forecast, chat and AI configuration requests without any model behind them. The
 * forecast is arithmetic on the history in the request body, and the chat picks a fixed sentence
 * by keyword and fills in figures from the context sent along. Neither reads the server's own
 * sales, so the same body yields the same result, apart from a forecast with no valid dates, which
 * starts from today. The configuration is the one piece of state: the GET and PUT handlers share a
 * store object that belongs to the server.
 */
#include "devserver/routes.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

// The AI paths: the sales forecast and the support chat on the account service (canned answers
// shaped like the real service's), and the AI configuration on the business service and the local
// server. Slow, failing and non-JSON answers come from the server's fault switches, e.g.
//   server.setFault(DevServer::Account, "/ai_chat.php", {.status = 503, .body = "<html>..."});
namespace devroutes {

namespace {

// The AI configuration the restaurant keeps; one per running server.
class IaConfigStore : public QObject {
public:
    using QObject::QObject;
    // These values are served until the first accepted PUT replaces the whole object. They live in
    // memory, so a new server starts with them again.
    QJsonObject config{{QStringLiteral("excluded_plate_terms"),
                        QJsonArray{QStringLiteral("prueba"), QStringLiteral("cortesia")}},
                       {QStringLiteral("forecast_focus"),
                        QJsonArray{QStringLiteral("ventas_por_mesa"), QStringLiteral("propinas")}},
                       {QStringLiteral("support_contact"),
                        QJsonObject{{QStringLiteral("email"), QStringLiteral("soporte@orvane.test")},
                                    {QStringLiteral("phone"), QStringLiteral("+57 300 000 0000")}}}};
};

// Rounds to whole pesos and groups the digits the Colombian way: 12499.6 becomes $12.500.
QString pesos(double amount) {
    return QStringLiteral("$") +
           QLocale(QLocale::Spanish, QLocale::Colombia).toString(std::round(amount), 'f', 0);
}

// Accepts a figure as a JSON number or as text, so "18500.00" and 18500 read the same. Text that
// is no number, null and a missing key give 0.
double numero(const QJsonValue &v) {
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

DevServer::Reply pronostico(const QJsonObject &body) {
    const QJsonValue historial = body.value(QStringLiteral("ventas_historial"));
    const QJsonValue resumen = body.value(QStringLiteral("resumen"));
    // readBody has proved that both keys exist, not what they hold, so the types are checked here.
    // Errors on this path use status and message instead of the plain error reply.
    if (!historial.isArray() || !resumen.isObject())
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                        {QStringLiteral("message"), QStringLiteral("Solicitud de pronostico invalida")}},
            400);
    QList<double> totales;
    // Starting point when no entry has a readable date: the forecast then begins tomorrow.
    QDate ultima = QDate::currentDate();
    for (const QJsonValue &v : historial.toArray()) {
        const QJsonObject venta = v.toObject();
        const double total = numero(venta.value(QStringLiteral("total")));
        // Zero, negative and unreadable totals would pull the mean down, so they are left out. The
        // entry's date below still counts.
        if (total > 0)
            totales << total;
        // The first ten characters are the day, so a fecha with a time after it is read as well.
        const QDate fecha =
            QDate::fromString(venta.value(QStringLiteral("fecha")).toString().left(10), Qt::ISODate);
        // The last valid date in list order wins, not the greatest, so the history is expected
        // oldest first, as the dashboard summary builds it.
        if (fecha.isValid())
            ultima = fecha;
    }
    // Also protects the mean below from a division by zero, because n is at least 1 once a total
    // exists.
    if (totales.isEmpty())
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                        {QStringLiteral("message"), QStringLiteral("Sin ventas para pronosticar")}},
            422);
    // The mean of the last three cuts, with a gentle upward drift.
    const qsizetype n = std::min<qsizetype>(3, totales.size());
    double base = 0;
    // Starts n places before the end. With five totals n is 3 and the loop takes indexes 2, 3 and
    // 4; with two totals it takes both.
    for (qsizetype i = totales.size() - n; i < totales.size(); ++i)
        base += totales.at(i);
    base /= double(n);
    QJsonArray puntos;
    // Each day adds 1.5 % of the base, not compounded: a base of 200000 gives 203000 on the first
    // day and 221000 on the seventh.
    for (int d = 1; d <= 7; ++d)
        puntos.append(QJsonObject{{QStringLiteral("fecha"), ultima.addDays(d).toString(Qt::ISODate)},
                                  {QStringLiteral("total"), std::round(base * (1.0 + 0.015 * d))}});
    // The default name covers a summary without plato_top, which the dashboard route leaves out
    // when there are no sales.
    const QString plato =
        resumen.toObject().value(QStringLiteral("plato_top")).toString(QStringLiteral("Bandeja paisa"));
    // Counts the usable totals, not the entries sent: ten entries with three zeros leave 7 and
    // read "baja".
    const QString confianza = totales.size() >= 8 ? QStringLiteral("media") : QStringLiteral("baja");
    // Uses the same factor as the first point of the list, so the headline figure and the chart
    // agree; change them together.
    const double proximo = std::round(base * 1.015);
    // The two-argument arg() fills both places in one pass, so a dish name that happens to contain
    // "%2" is not replaced in turn.
    return DevServer::Reply::json(QJsonObject{
        {QStringLiteral("status"), QStringLiteral("ok")},
        {QStringLiteral("insight_ventas"),
         QStringLiteral(
             "BI: Las ventas vienen estables y %1 sigue liderando. Accion: refuerza el inventario de sus "
             "insumos antes del fin de semana. Confianza: %2.")
             .arg(plato, confianza)},
        // The service writes this figure as text.
        {QStringLiteral("prediccion_proximo_corte"), QString::number(proximo, 'f', 2)},
        {QStringLiteral("ventas_pronostico"), puntos},
        {QStringLiteral("bi_metricas"),
         QJsonObject{{QStringLiteral("confianza"), confianza},
                     {QStringLiteral("tendencia"), QStringLiteral("estable")},
                     {QStringLiteral("cortes_analizados"), int(totales.size())}}}});
}

// The tests run from top to bottom and the first match answers, so a question about both sales and
// dishes gets the sales text. They look for parts of words: "ventas" matches "venta". Figures come
// from `contexto` and its business_intelligence object; missing ones show as 0 and missing dish
// names as "Sin datos".
QString respuestaChat(const QString &mensaje, const QJsonObject &contexto) {
    const QJsonObject bi = contexto.value(QStringLiteral("business_intelligence")).toObject();
    const QString m = mensaje.toLower();
    // "inventario" holds "venta": asked first.
    if (m.contains(QStringLiteral("inventario")) || m.contains(QStringLiteral("stock")))
        return QStringLiteral(
                   "Hay %1 productos con inventario bajo de %2 registrados. Revisa primero los insumos del "
                   "ajiaco y la bandeja paisa.")
            .arg(bi.value(QStringLiteral("inventario_bajo")).toArray().size())
            .arg(contexto.value(QStringLiteral("total_productos")).toInt());
    if (m.contains(QStringLiteral("venta")) || m.contains(QStringLiteral("corte")))
        return QStringLiteral(
                   "El promedio por corte es %1 (mínimo %2, máximo %3). Para subirlo, impulsa combos con "
                   "jugos naturales en las horas flojas.")
            .arg(pesos(numero(bi.value(QStringLiteral("promedio_por_corte")))),
                 pesos(numero(bi.value(QStringLiteral("venta_minima")))),
                 pesos(numero(bi.value(QStringLiteral("venta_maxima")))));
    // toLower() keeps accents and contains() does not ignore them, so both spellings of the word
    // are listed.
    if (m.contains(QStringLiteral("plato")) || m.contains(QStringLiteral("menu")) ||
        m.contains(QStringLiteral("menú")))
        return QStringLiteral(
                   "Tu plato líder es %1 (%2 vendidos); el de menor salida, %3. Prueba destacar %3 en el "
                   "almuerzo ejecutivo.")
            .arg(bi.value(QStringLiteral("plato_lider")).toString(QStringLiteral("Sin datos")))
            .arg(numero(bi.value(QStringLiteral("plato_lider_cantidad"))))
            .arg(bi.value(QStringLiteral("plato_menor_salida")).toString(QStringLiteral("Sin datos")));
    // Reached by greetings and anything else without a keyword. The counts are read with toInt(),
    // so here, unlike in numero, a figure sent as text shows as 0.
    return QStringLiteral(
               "Hola, soy el asistente de Orvane. Puedo ayudarte con ventas, inventario, platos y mesas de "
               "tu restaurante (%1 mesas, %2 platos, %3 meseros).")
        .arg(contexto.value(QStringLiteral("total_mesas")).toInt())
        .arg(contexto.value(QStringLiteral("total_platos")).toInt())
        .arg(contexto.value(QStringLiteral("total_meseros")).toInt());
}

// An empty array passes, because all_of is true for no elements; a client can therefore clear a
// list by sending [].
bool textList(const QJsonValue &v) {
    if (!v.isArray())
        return false;
    // Kept in a variable so that begin() and end() belong to the same array; two toArray() calls
    // would give iterators of two separate temporaries.
    const QJsonArray a = v.toArray();
    return std::all_of(a.begin(), a.end(), [](const QJsonValue &e) { return e.isString(); });
}

} // namespace

static Registrar registrar([](DevServer &server) {
    DevServer *s = &server;
    // The server is the QObject parent and deletes the store with itself, so the raw pointer the
    // two configuration handlers capture stays valid as long as the server does. Each run of the
    // installer makes its own store, and servers do not share a configuration.
    auto *store = new IaConfigStore(&server);

    server.route(
        "POST", QStringLiteral("/ai_sales_forecast.php"), DevServer::Account,
        [s](const DevServer::Request &r) {
            DevServer::Reply reply;
            QJsonObject body;
            if (!requireSession(*s, r, &reply) ||
                !readBody(r, {QStringLiteral("ventas_historial"), QStringLiteral("resumen")}, &body, &reply))
                return reply;
            return pronostico(body);
        });

    server.route(
        "POST", QStringLiteral("/ai_chat.php"), DevServer::Account, [s](const DevServer::Request &r) {
            DevServer::Reply reply;
            QJsonObject body;
            if (!requireSession(*s, r, &reply) ||
                !readBody(r, {QStringLiteral("mensaje"), QStringLiteral("contexto")}, &body, &reply))
                return reply;
            // A message that is not text becomes an empty string and gets the same 400 as one made
            // of blanks.
            const QString mensaje = body.value(QStringLiteral("mensaje")).toString().trimmed();
            if (mensaje.isEmpty())
                return DevServer::Reply::json(
                    QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                {QStringLiteral("message"), QStringLiteral("Escribe un mensaje")}},
                    400);
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                            {QStringLiteral("respuesta"),
                             respuestaChat(mensaje, body.value(QStringLiteral("contexto")).toObject())}});
        });

    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    server.route("GET", QStringLiteral("/analytics/ia_config"), both,
                 [s, store](const DevServer::Request &r) {
                     DevServer::Reply reply;
                     if (!requireSession(*s, r, &reply))
                         return reply;
                     return DevServer::Reply::json(store->config);
                 });

    server.route(
        "PUT", QStringLiteral("/analytics/ia_config"), both, [s, store](const DevServer::Request &r) {
            DevServer::Reply reply;
            QJsonObject body;
            if (!requireSession(*s, r, &reply) ||
                !readBody(r,
                          {QStringLiteral("excluded_plate_terms"), QStringLiteral("forecast_focus"),
                           QStringLiteral("support_contact")},
                          &body, &reply))
                return reply;
            // All checks come before the assignment, so a refused request leaves the stored
            // configuration as it was.
            if (!textList(body.value(QStringLiteral("excluded_plate_terms"))) ||
                !textList(body.value(QStringLiteral("forecast_focus"))))
                return DevServer::Reply::error(400, QStringLiteral("Las listas deben ser textos"));
            const QJsonValue contact = body.value(QStringLiteral("support_contact"));
            if (!contact.isObject())
                return DevServer::Reply::error(400, QStringLiteral("support_contact debe ser un objeto"));
            // Replaces the configuration as a whole and copies just the known keys, so extra
            // fields in the body are not kept or sent back. An email or phone that is missing or
            // not text is stored as empty text, not as the earlier value.
            store->config = QJsonObject{
                {QStringLiteral("excluded_plate_terms"), body.value(QStringLiteral("excluded_plate_terms"))},
                {QStringLiteral("forecast_focus"), body.value(QStringLiteral("forecast_focus"))},
                {QStringLiteral("support_contact"),
                 QJsonObject{
                     {QStringLiteral("email"), contact.toObject().value(QStringLiteral("email")).toString()},
                     {QStringLiteral("phone"),
                      contact.toObject().value(QStringLiteral("phone")).toString()}}}};
            // "ok" goes into a copy; added to the store itself, it would turn up in later GET
            // answers as if it were a setting.
            QJsonObject answer = store->config;
            answer.insert(QStringLiteral("ok"), true);
            return DevServer::Reply::json(answer);
        });
});

} // namespace devroutes
