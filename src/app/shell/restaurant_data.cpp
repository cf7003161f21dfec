/*
 * Loads the restaurant's shared datasets and derives the dashboard figures from them. The larger
 * lists arrive as raw bytes, are decoded (off the interface thread when big), checked, and swapped
 * into the members with a change signal. cargarTodo starts the dataset loads side by side and asks
 * for the analytics summary last, because the summary falls back on the sales rows; its result
 * then feeds the forecast request. Loads are numbered per dataset, and a wait can outlast both the
 * load and the object, so members are touched only after both were checked.
 */
#include "app/shell/restaurant_data.h"

#include "app/shell/services/pronostico_ia.h"
#include "common/json_readers.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "common/thread_pool.h"
#include "net/api.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <vector>

namespace analytics {

namespace {

const QString kFecha = QStringLiteral("fecha");
const QString kTotal = QStringLiteral("total");

// The text of a field; absent and null read as absent.
std::optional<QString> texto(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return json::readString(v);
}

qsizetype positivos(const QList<QJsonObject> &history) {
    return std::count_if(history.begin(), history.end(),
                         [](const QJsonObject &e) { return json::toDouble(e.value(kTotal)) > 0; });
}

QJsonArray toArray(const QList<QJsonObject> &list) {
    QJsonArray out;
    for (const QJsonObject &o : list)
        out.append(o);
    return out;
}

} // namespace

// Stands in for the summary's own history when that is empty. Rows are not added up by day: two
// sales of one date stay two entries.
QList<QJsonObject> ventasHistoryFromAdmin(const QList<VentaRegistrada> &ventas) {
    // Keys first, objects only for the 30 kept: the sales list may hold thousands of rows.
    std::vector<std::pair<QString, double>> kept;
    kept.reserve(size_t(ventas.size()));
    for (const VentaRegistrada &row : ventas) {
        const std::optional<QString> fecha = row.fechaTexto();
        const double total = json::toDouble(row.total);
        // Written as a negated comparison so that a NaN total is dropped as well as zero and
        // negative ones.
        if (!fecha || fecha->trimmed().isEmpty() || !(total > 0))
            continue;
        // The date without the time. A leading blank counts as one too, as the rows are read.
        kept.emplace_back(fecha->section(QLatin1Char(' '), 0, 0), total);
    }
    // Dates are compared as text, which is calendar order for year-month-day dates. Stability
    // keeps sales of the same date in the order they arrived, which matters because the last two
    // entries give the variation.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Keeps the newest end of the sorted list: with 45 rows it starts at index 15 and takes 15 to
    // 44.
    const size_t first = kept.size() > 30 ? kept.size() - 30 : 0;
    QList<QJsonObject> out;
    out.reserve(qsizetype(kept.size() - first));
    for (size_t i = first; i < kept.size(); ++i)
        out.append(QJsonObject{{kFecha, kept[i].first}, {kTotal, kept[i].second}});
    return out;
}

Stats ventasStatsFromHistory(const QList<QJsonObject> &history) {
    QList<double> values;
    for (const QJsonObject &e : history) {
        const double v = json::toDouble(e.value(kTotal));
        if (v > 0)
            values << v;
    }
    Stats s;
    // Without a positive total the default Stats is returned; min_element and max_element must not
    // be dereferenced on an empty list.
    if (values.isEmpty())
        return s;
    double sum = 0;
    for (double v : values)
        sum += v;
    s.promedio = sum / double(values.size());
    s.minima = *std::min_element(values.begin(), values.end());
    s.maxima = *std::max_element(values.begin(), values.end());
    if (values.size() >= 2) {
        const double last = values.at(values.size() - 1);
        const double previous = values.at(values.size() - 2);
        if (previous > 0)
            s.variacion = (last - previous) / previous * 100.0;
    }
    return s;
}

// Decides whether the stored insight may be shown or a fixed warning replaces it. One to three
// positive totals are enough when the average and maximum sale are both known; with two totals and
// an average of 0 the warning about few cuts is returned.
QString biInsightSeguro(const DashboardState &state) {
    const qsizetype n = positivos(state.salesHistory);
    if (n == 0)
        return QStringLiteral(
            "BI: Sin ventas cerradas no hay base confiable para pronosticar. Accion: cierra cuentas "
            "reales en caja y valida que ventas por mesa alimenten el historico. Confianza: "
            "insuficiente.");
    if (state.avgSale > 0 && state.maxSale > 0)
        return state.insightText;
    if (n >= 4)
        return state.insightText;
    return QStringLiteral(
        "BI: Hay pocos cortes cerrados para concluir tendencia. Accion: usar el ultimo corte solo "
        "como referencia y acumular al menos 4 ciclos antes de decidir compras o personal. "
        "Confianza: insuficiente.");
}

int eficienciaPersonal(const DashboardState &state, qsizetype meseros) {
    if (meseros <= 0)
        return 0;
    // The waiter count only decides between zero and a score; the score itself comes from the
    // recent orders. The division is whole: 4 orders give 75, 40 give 83, and 200 would give 115
    // and is held at 98.
    const qint64 value = state.recentComandas == 0 ? 65 : 75 + state.recentComandas / 5;
    return int(std::clamp<qint64>(value, 0, 98));
}

QString confidenceLabel(const DashboardState &state) {
    if (const std::optional<QString> c = texto(state.biMetrics, QStringLiteral("confianza"));
        c && !c->isEmpty())
        return *c;
    // Counts entries whatever their total, unlike biInsightSeguro, which counts positive ones. A
    // new summary clears biMetrics, so this rule applies until metrics are set again.
    return state.salesHistory.size() < 4 ? QStringLiteral("insuficiente") : QStringLiteral("baja");
}

// Fills the dashboard state from a successful summary and returns what the forecast needs. Emits
// nothing itself: the caller signals the change once the state is complete.
QJsonObject aplicarResumen(DashboardState &state, const QJsonObject &resumen,
                           const QList<VentaRegistrada> &ventas) {
    QList<QJsonObject> history = json::mapList(resumen.value(QStringLiteral("ventas_historial")));
    if (history.isEmpty())
        history = ventasHistoryFromAdmin(ventas);
    const Stats stats = ventasStatsFromHistory(history);
    const auto real = [&resumen](const char *key) {
        return json::toDouble(resumen.value(QLatin1String(key)));
    };
    const auto entero = [&resumen](const char *key) {
        return json::readInt(resumen.value(QLatin1String(key)));
    };

    state.topDish = texto(resumen, QStringLiteral("plato_top")).value_or(QStringLiteral("Sin datos"));
    state.topDishCount = entero("plato_top_cantidad");
    state.recentComandas = entero("comandas_recientes");
    // A figure the summary lacks or gives as 0 is taken from the history instead: with totals of
    // 100 and 200 and no promedio_ventas, the average becomes 150.
    state.avgSale = real("promedio_ventas") > 0 ? real("promedio_ventas") : stats.promedio;
    // Tested against 0 rather than for being positive, because a fall in sales is a valid negative
    // figure: -12.5 is kept.
    state.salesVariation = real("variacion_ventas") != 0 ? real("variacion_ventas") : stats.variacion;
    state.avgTip = real("promedio_propinas");
    state.minSale = real("venta_minima") > 0 ? real("venta_minima") : stats.minima;
    state.maxSale = real("venta_maxima") > 0 ? real("venta_maxima") : stats.maxima;
    state.avgPerDish = real("promedio_ventas_por_plato");
    state.leastDish =
        texto(resumen, QStringLiteral("plato_menos_vendido")).value_or(QStringLiteral("Sin datos"));
    state.leastDishCount = entero("plato_menos_vendido_cantidad");
    state.biCurrent = resumen.value(QStringLiteral("bi_actual")).toObject();
    state.salesHistory = history;
    state.topTables = json::mapList(resumen.value(QStringLiteral("mesas_top")));
    state.lowStock = json::mapList(resumen.value(QStringLiteral("inventario_bajo")));
    state.staffRanking = json::mapList(resumen.value(QStringLiteral("eficiencia_personal")));
    // A new summary makes the previous forecast stale.
    state.forecastSeries.clear();
    state.nextCutEstimate = 0;
    state.biMetrics = {};
    // The empty history is tested first, so a warning in the summary never claims closed sales
    // that do not exist.
    if (history.isEmpty())
        state.insightText = QStringLiteral("Aun no hay ventas cerradas para que la IA genere un pronostico.");
    else if (texto(resumen, QStringLiteral("analytics_warning")).value_or(QString()).trimmed().size() > 0)
        state.insightText =
            QStringLiteral("BI local activo con ventas cerradas. El detalle avanzado se completa cuando "
                           "Zelto actualice sus tablas.");
    else
        state.insightText = QString::fromUtf8(inicio::kGenerandoIa);

    // The forecast gets the summary with the history actually used here, so it works on the same
    // rows as the dashboard even when they came from the sales list.
    QJsonObject forecast = resumen;
    forecast.insert(QStringLiteral("ventas_historial"), toArray(history));
    return forecast;
}

// Rebuilds the sales figures from the loaded rows when the summary failed; status 0 means that no
// server answered. Fields it does not set, such as the top dish and recent orders, keep the values
// of the last summary and go into the forecast as they are.
QJsonObject aplicarResumenFallido(DashboardState &state, int status, const QList<VentaRegistrada> &ventas) {
    const QList<QJsonObject> history = ventasHistoryFromAdmin(ventas);
    const Stats stats = ventasStatsFromHistory(history);
    state.insightText =
        status > 0 ? QStringLiteral("No pude leer analytics del Zelto (%1). Revisa que el server local "
                                    "este actualizado.")
                         .arg(status)
                   : QStringLiteral("Error cargando analytics del Zelto. Revisa conexion y server local.");
    state.salesHistory = history;
    state.avgSale = stats.promedio;
    state.minSale = stats.minima;
    state.maxSale = stats.maxima;
    state.salesVariation = stats.variacion;

    QJsonObject forecast{
        {QStringLiteral("ventas_historial"), toArray(state.salesHistory)},
        {QStringLiteral("plato_top"), state.topDish},
        {QStringLiteral("plato_top_cantidad"), state.topDishCount},
        {QStringLiteral("comandas_recientes"), state.recentComandas},
        {QStringLiteral("promedio_ventas"), state.avgSale},
        {QStringLiteral("variacion_ventas"), state.salesVariation},
    };
    // Only the case without an answer passes on the last known bi_actual; after a refusal the
    // forecast goes without it.
    if (status == 0)
        forecast.insert(QStringLiteral("bi_actual"), state.biCurrent);
    return forecast;
}

} // namespace analytics

namespace {

// The first 90 characters of a body, for the administration banner.
QString shortBody(const QByteArray &body) {
    // Decoded before it is cut, so the limit counts characters and a letter of two bytes such as ñ
    // is not split.
    return QString::fromUtf8(body).left(90);
}

// An inventory product with exactly the four keys the pages read.
QJsonObject productoNormalizado(const QJsonObject &raw) {
    const auto text = [&raw](const char *key) {
        const QJsonValue v = raw.value(QLatin1String(key));
        return v.isUndefined() || v.isNull() ? QString() : json::readString(v);
    };
    // The id keeps its JSON type while the other three become text, empty when absent or null. A
    // missing id leaves its key out, because QJsonObject stores no undefined value.
    return {{QStringLiteral("id"), raw.value(QStringLiteral("id"))},
            {QStringLiteral("nombre"), text("nombre")},
            {QStringLiteral("cantidad"), text("cantidad")},
            {QStringLiteral("comentario"), text("comentario")}};
}

// The elements of a JSON array body as objects; nothing when the body is no array or an element
// is no object (and `plain` is off; with it a bare value becomes {nombre: its text}).
std::optional<QList<QJsonObject>> leerArray(const QByteArray &body, bool plain, bool *isArray) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    *isArray = error.error == QJsonParseError::NoError && doc.isArray();
    // An empty list with isArray false means the body was no array, while nullopt further down
    // means a bad element. aceptarLista treats the two differently, so they must stay apart.
    if (!*isArray)
        return QList<QJsonObject>();
    const QJsonArray array = doc.array();
    QList<QJsonObject> out;
    out.reserve(array.size());
    for (const QJsonValue v : array) {
        if (v.isObject())
            out.append(v.toObject());
        else if (plain)
            out.append(QJsonObject{{QStringLiteral("nombre"), json::readString(v)}});
        else
            return std::nullopt;
    }
    return out;
}

// Absent rows mean that an element was rejected. Empty rows are a valid result only together with
// isArray.
template <typename Row> struct Decoded {
    bool isArray = false;
    std::optional<QList<Row>> rows;
};

// leerArray with `reduce` applied to each row. A list that splits cleanly into objects is decoded
// an element at a time, so that only the reduced rows are held, never the whole decoded array;
// anything else is decoded whole, as leerArray does, for the same outcome.
template <typename Row, typename Reduce>
Decoded<Row> leerFilas(const QByteArray &body, bool plain, Reduce reduce) {
    Decoded<Row> d;
    if (const std::optional<QList<QByteArrayView>> elements = json::arrayElements(body)) {
        QList<Row> out;
        out.reserve(elements->size());
        for (const QByteArrayView element : *elements) {
            std::optional<QJsonObject> row = json::objectOf(element);
            if (!row)
                break;
            out.append(reduce(*row));
        }
        // A break above leaves fewer rows than elements, and the partial result is discarded for
        // the full decode below. This is how a plain list such as ["Mesa 1"] gets through: its
        // element is no object here, but leerArray turns it into {nombre: "Mesa 1"}.
        if (out.size() == elements->size()) {
            d.isArray = true;
            d.rows = std::move(out);
            return d;
        }
    }
    std::optional<QList<QJsonObject>> rows = leerArray(body, plain, &d.isArray);
    if (rows) {
        QList<Row> out;
        out.reserve(rows->size());
        for (const QJsonObject &row : std::as_const(*rows))
            out.append(reduce(row));
        d.rows = std::move(out);
    }
    return d;
}

// The reduce step for lists whose rows are kept whole.
QJsonObject igual(const QJsonObject &row) {
    return row;
}

// leerFilas off the interface thread when the body is large.
template <typename Row, typename Reduce>
QCoro::Task<Decoded<Row>> decodeList(QByteArray body, bool plain, Reduce reduce) {
    // The size must be read before the next line moves the body into the work. The work owns its
    // bytes, so it depends on nothing of the caller while it runs on another thread.
    const bool elsewhere = body.size() >= background::kDecodeBytes;
    auto work = [body = std::move(body), plain, reduce] { return leerFilas<Row>(body, plain, reduce); };
    co_return co_await background::run(std::move(work), elsewhere);
}

// Replaces `list` by `rows`; a large old list is released on a pool thread.
template <typename Row> void replaceList(QList<Row> &list, QList<Row> &&rows) {
    // The new rows are in place before the old ones are handed over for release.
    background::release(std::exchange(list, std::move(rows)));
}

} // namespace

// Keeps a null date, a missing date and a date with text apart so that fila() can rebuild the row
// with the same keys. The total stays a raw JSON value and is converted only where it is used.
VentaRegistrada VentaRegistrada::from(const QJsonObject &row) {
    VentaRegistrada v;
    const QJsonValue fecha = row.value(QStringLiteral("fecha"));
    if (fecha.isNull()) {
        v.tipoFecha = Fecha::Nula;
    } else if (!fecha.isUndefined()) {
        v.tipoFecha = Fecha::Texto;
        v.fecha = json::readString(fecha);
    }
    v.total = row.value(QStringLiteral("total"));
    return v;
}

// The reverse of from() for these two keys: a missing date or total is left out rather than
// written as null. A date that arrived as a number comes back as text.
QJsonObject VentaRegistrada::fila() const {
    QJsonObject row;
    if (tipoFecha == Fecha::Nula)
        row.insert(QStringLiteral("fecha"), QJsonValue::Null);
    else if (tipoFecha == Fecha::Texto)
        row.insert(QStringLiteral("fecha"), fecha);
    if (!total.isUndefined())
        row.insert(QStringLiteral("total"), total);
    return row;
}

QList<QJsonObject> filas(const QList<VentaRegistrada> &ventas) {
    QList<QJsonObject> out;
    out.reserve(ventas.size());
    for (const VentaRegistrada &v : ventas)
        out.append(v.fila());
    return out;
}

RestaurantData::RestaurantData(QObject *parent) : QObject(parent) {}

// Overrides the stored session's account for later calls. It loads nothing and signals nothing, so
// the caller starts any reload.
void RestaurantData::setCuenta(int rolId, std::optional<qint64> restauranteId) {
    m_rolId = rolId;
    m_restauranteId = restauranteId;
}

int RestaurantData::rolId() const {
    if (m_rolId)
        return *m_rolId;
    // Read from the settings on each call while no account was set, so a change of the stored role
    // is seen at once.
    return int(SettingsStore::instance().getInt(QLatin1String(session::kRolId), 0));
}

std::optional<qint64> RestaurantData::restauranteId() const {
    if (m_restauranteId)
        return *m_restauranteId;
    return session::restauranteId();
}

// Several fields can be changed for one signal. The function runs before this returns and must not
// be empty, since calling an empty std::function throws.
void RestaurantData::updateDashboard(const std::function<void(DashboardState &)> &change) {
    change(m_dashboard);
    emit dashboardChanged();
}

void RestaurantData::setAdminError(const QString &text) {
    // The same failure repeated by periodic refreshes signals once. The admin lists share this one
    // text, so the list that finished last decides what it says.
    if (text == m_adminError)
        return;
    m_adminError = text;
    emit adminErrorChanged(text);
}

QCoro::Task<> RestaurantData::cargarTodo() {
    QPointer self(this);
    // Read once, so that both role checks below agree even if the stored role changes.
    const int rol = rolId();
    // Every load starts at once (tasks run eagerly up to their first wait); then all are awaited.
    std::vector<QCoro::Task<>> loads;
    loads.push_back(cargarProductos());
    loads.push_back(cargarPlatosAdmin());
    loads.push_back(cargarMesasAdmin());
    loads.push_back(cargarVentasAdmin());
    if (rol == 1)
        loads.push_back(cargarMeseros());
    loads.push_back(cargarVentasUltimaFecha());
    if ((rol == 1 || rol == 2) && m_notifications) {
        auto notifications = m_notifications;
        loads.push_back(notifications());
    }
    // Awaited one after another, but all are already running, so the wait is about as long as the
    // slowest load and not the sum.
    for (auto &load : loads)
        co_await load;
    if (!self)
        co_return;
    // Must follow the loads: the summary uses m_ventasAdmin when it has no history or when it
    // fails.
    co_await cargarResumenAnalytics();
}

QCoro::Task<std::optional<PageAnswer>> RestaurantData::request(PageRequest request) {
    return requestFor(this, m_cargas, std::move(request));
}

QCoro::Task<std::optional<QByteArray>> RestaurantData::getBody(QString path, const char *dataset,
                                                               quint64 carga) {
    // The number comes from the caller, so an admin list and its fallback count as one load. The
    // body stays undecoded because the list loaders decode it themselves, possibly on another
    // thread.
    PageRequest get{.url = api::business(path), .kind = dataset, .generation = carga, .decode = false};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    // Stale or orphaned, so the banner is left alone. The caller gets nullopt here just as for a
    // failure, and has to check the load number itself to tell them apart.
    if (!a)
        co_return std::nullopt;
    if (!a->answered) {
        setAdminError(QString(QStringLiteral("Error en ") + path + QStringLiteral(": ") + a->error));
        co_return std::nullopt;
    }
    if (a->status != 200) {
        setAdminError(QStringLiteral("Servidor %1 en %2: %3").arg(a->status).arg(path, shortBody(a->body)));
        co_return std::nullopt;
    }
    co_return a->body;
}

// Turns the outcome of a decode into the banner text and tells whether the rows may be used. A
// rejected element is checked first because the body was an array in that case and would pass the
// next test.
bool RestaurantData::aceptarLista(const QString &path, bool plain, bool isArray, bool rowsOk, bool empty) {
    if (!rowsOk) {
        // An element that is no object fails the load as a whole.
        setAdminError(QString(QStringLiteral("Error en ") + path + QStringLiteral(": elemento invalido")));
        return false;
    }
    if (!isArray) {
        // Only the plain lists report this. The others stay silent because their loaders go on to
        // a fallback request.
        if (plain)
            setAdminError(QString(QStringLiteral("Respuesta invalida en ") + path));
        return false;
    }
    // An empty plain list does not clear the banner, so an error left by the admin list before it
    // stays visible. Any other accepted list clears it.
    if (!plain || !empty)
        setAdminError(QString());
    return true;
}

QCoro::Task<RestaurantData::Lista> RestaurantData::getList(QString path, bool plain, const char *dataset,
                                                           quint64 carga) {
    QPointer self(this);
    std::optional<QByteArray> body = co_await getBody(path, dataset, carga);
    // An empty Lista covers failure, staleness and deletion alike, which is why callers check the
    // load again before using it.
    if (!self || !body)
        co_return Lista{};
    Decoded<QJsonObject> decoded = co_await decodeList<QJsonObject>(std::move(*body), plain, &igual);
    if (!self)
        co_return Lista{};
    const bool rowsOk = decoded.rows.has_value();
    // The test of rowsOk comes first in the last argument, so absent rows are never dereferenced.
    if (!aceptarLista(path, plain, decoded.isArray, rowsOk, !rowsOk || decoded.rows->isEmpty()))
        co_return Lista{};
    co_return Lista{std::move(*decoded.rows), true};
}

// Follows the same steps as getList, but reduces each row to its date and total while decoding, so
// a long sales list is not held as full objects.
QCoro::Task<QList<VentaRegistrada>> RestaurantData::getVentas(quint64 carga) {
    QPointer self(this);
    const QString path = QLatin1String(api::kDbAdminVentas);
    std::optional<QByteArray> body = co_await getBody(path, "ventasAdmin", carga);
    if (!self || !body)
        co_return QList<VentaRegistrada>();
    Decoded<VentaRegistrada> decoded =
        co_await decodeList<VentaRegistrada>(std::move(*body), false, &VentaRegistrada::from);
    if (!self)
        co_return QList<VentaRegistrada>();
    const bool rowsOk = decoded.rows.has_value();
    if (!aceptarLista(path, false, decoded.isArray, rowsOk, !rowsOk || decoded.rows->isEmpty()))
        co_return QList<VentaRegistrada>();
    co_return std::move(*decoded.rows);
}

QCoro::Task<> RestaurantData::cargarProductos() {
    // Without a restaurant there is no inventory to ask for; the list already loaded stays.
    if (!restauranteId())
        co_return;
    QPointer self(this);
    PageRequest get{
        .url = api::business(QLatin1String(api::kInventario)), .kind = "productos", .decode = false};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    if (!a)
        co_return;
    // The request took its own number, and the answer carries it back for the check after
    // decoding.
    const quint64 carga = a->generation;
    if (!a->answered) {
        qDebug().noquote() << "Error al cargar productos: " << a->error;
        co_return;
    }
    if (a->status == 200) {
        Decoded<QJsonObject> decoded = co_await decodeList<QJsonObject>(a->body, false, &productoNormalizado);
        // Decoding is a second wait, during which a newer load may have begun or the object may
        // have been deleted.
        if (!self || !cargaVigente("productos", carga))
            co_return;
        if (!decoded.rows) {
            qDebug().noquote() << "Error al cargar productos: elemento invalido";
            co_return;
        }
        // A reply with status 200 that is no array keeps the old inventory.
        if (decoded.isArray) {
            replaceList(m_inventario, std::move(*decoded.rows));
            emit inventarioChanged();
        }
    }
    // Reached after a refusal as well, since the recipes have a request of their own. No answer, a
    // bad element or a stale load ends earlier, without it.
    co_await cargarRecetasInventario();
}

QCoro::Task<> RestaurantData::cargarRecetasInventario() {
    if (!restauranteId())
        co_return;
    PageRequest get{.url = api::business(QLatin1String(api::kInventarioRecetas)), .kind = "recetas"};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    if (!a)
        co_return;
    if (!a->answered) {
        qDebug().noquote() << "Error cargando recetas inventario: " << a->error;
        co_return;
    }
    // Nothing is awaited after the answer, so the checks made by requestFor still hold and no
    // guard is needed here. On anything but an array with status 200 the old recipes stay.
    if (!a->ok() || !a->json.isArray())
        co_return;
    m_recetas = json::mapList(a->array());
    emit recetasChanged();
}

QCoro::Task<> RestaurantData::cargarPlatosAdmin() {
    QPointer self(this);
    // Taken here so that the admin list and its fallback share one number, and a newer call makes
    // both stale.
    const quint64 carga = m_cargas.begin("platos");
    Lista lista = co_await getList(QLatin1String(api::kDbAdminPlatos), false, "platos", carga);
    // Must come before the test for empty rows: a stale load also returns none and would otherwise
    // go on to send the fallback.
    if (!self || !cargaVigente("platos", carga))
        co_return;
    // Failure and a truly empty list both lead to the plain list. If that gives nothing either,
    // the dishes become empty and the signal is still sent.
    if (lista.rows.isEmpty()) {
        lista = co_await getList(QLatin1String(api::kPlatos), true, "platos", carga);
        if (!self || !cargaVigente("platos", carga))
            co_return;
    }
    m_platos = std::move(lista.rows);
    emit platosChanged();
}

QCoro::Task<> RestaurantData::cargarMesasAdmin() {
    QPointer self(this);
    // One number for both table requests, as in cargarPlatosAdmin.
    const quint64 carga = m_cargas.begin("mesas");
    Lista lista = co_await getList(QLatin1String(api::kDbAdminMesas), false, "mesas", carga);
    if (!self || !cargaVigente("mesas", carga))
        co_return;
    if (lista.rows.isEmpty()) {
        lista = co_await getList(QLatin1String(api::kMesas), true, "mesas", carga);
        if (!self || !cargaVigente("mesas", carga))
            co_return;
    }
    m_mesas = std::move(lista.rows);
    emit mesasChanged();
    // The account service keeps a copy of the tables for online orders; its answer is not needed.
    const std::optional<qint64> restaurante = restauranteId();
    // An empty list is not sent, so a failed load cannot replace the service's copy with nothing.
    if (restaurante && *restaurante > 0 && !m_mesas.isEmpty()) {
        QJsonArray mesas;
        for (const QJsonObject &m : std::as_const(m_mesas))
            mesas.append(m);
        // Has no kind, so a newer load of tables does not affect it. It runs after mesasChanged,
        // so views need not wait for it, though cargarTodo does.
        PageRequest sync{
            .method = PageRequest::Post,
            .url = api::account(api::syncMesas(*restaurante)),
            .body =
                QJsonDocument(QJsonObject{{QStringLiteral("mesas"), mesas}}).toJson(QJsonDocument::Compact),
            .decode = false};
        (void)co_await request(std::move(sync));
    }
}

QCoro::Task<> RestaurantData::cargarVentasAdmin() {
    QPointer self(this);
    const quint64 carga = m_cargas.begin("ventasAdmin");
    QList<VentaRegistrada> rows = co_await getVentas(carga);
    if (!self || !cargaVigente("ventasAdmin", carga))
        co_return;
    if (rows.isEmpty()) {
        // No sale rows: the last cut stands in for them, so the dashboard still has one figure.
        PageRequest get{.url = api::business(QLatin1String(api::kVentasUltimaFecha)),
                        .kind = "ventasAdmin",
                        .generation = carga};
        const std::optional<PageAnswer> a = co_await request(std::move(get));
        // Nothing means a newer load owns the rows now, so they stay. Any other failure falls
        // through and leaves the sales list empty.
        if (!a)
            co_return;
        if (a->ok()) {
            const QJsonObject corte = a->object();
            // A reply of {} or one that is no object adds no row, instead of a sale without date
            // and total.
            if (!corte.isEmpty())
                rows = {VentaRegistrada::from(corte)};
        }
    }
    replaceList(m_ventasAdmin, std::move(rows));
    emit ventasAdminChanged();
}

QCoro::Task<> RestaurantData::cargarMeseros() {
    PageRequest get{.url = api::account(QLatin1String(api::kMeseros)), .kind = "meseros"};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    // Failures are silent and keep the previous waiters.
    if (!a || !a->ok() || !a->json.isArray())
        co_return;
    m_meseros = a->array();
    emit meserosChanged();
}

QCoro::Task<> RestaurantData::cargarVentasUltimaFecha() {
    // Asks the same address as the fallback in cargarVentasAdmin, but under its own kind. Sharing
    // a kind would let the two loads, which run at the same time, drop each other's answers.
    PageRequest get{.url = api::business(QLatin1String(api::kVentasUltimaFecha)), .kind = "ultimoCorte"};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    if (!a)
        co_return;
    if (a->ok()) {
        const QJsonObject corte = a->object();
        m_ultimoCorte.total = json::toDouble(corte.value(QStringLiteral("total")));
        const QJsonValue fecha = corte.value(QStringLiteral("fecha"));
        m_ultimoCorte.fecha = fecha.isUndefined() || fecha.isNull() ? QString() : json::readString(fecha);
    } else if (!a->answered) {
        qDebug().noquote() << "Error cargando ventas: " << a->error;
    }
    // Cleared after a failure too, so a view does not wait forever; the earlier total and date
    // then stay.
    m_ultimoCorte.cargando = false;
    emit ultimoCorteChanged();
}

QCoro::Task<> RestaurantData::cargarResumenAnalytics() {
    PageRequest get{.url = api::business(QLatin1String(api::kAnalyticsResumen)), .kind = "resumen"};
    const std::optional<PageAnswer> a = co_await request(std::move(get));
    if (!a)
        co_return;
    QJsonObject forecast;
    if (a->ok())
        forecast = analytics::aplicarResumen(m_dashboard, a->object(), m_ventasAdmin);
    else
        forecast = analytics::aplicarResumenFallido(m_dashboard, a->answered ? a->status : 0, m_ventasAdmin);
    // Sent before the forecast is awaited, so the new figures show while it is still being
    // prepared.
    emit dashboardChanged();
    if (!a->answered)
        qDebug().noquote() << "Error cargando analytics: " << a->error;
    co_await pedirPronostico(std::move(forecast));
}

QCoro::Task<> RestaurantData::pedirPronostico(QJsonObject resumen) {
    // Counts requests even when no forecast function is set.
    ++m_forecastRequests;
    if (!m_forecast)
        co_return;
    // The copy lives in this coroutine until the forecast ends, so a lambda that is itself a
    // coroutine keeps its captures even if m_forecast is replaced or this object is deleted
    // meanwhile.
    auto request = m_forecast;
    co_await request(std::move(resumen));
}
