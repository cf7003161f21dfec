/*
 * Keeps the kitchen's pending print jobs, and one day's history of them, in step with the server.
 * The timer, a burst of hub events and a return to the page all lead to consultarPrintJobs, which
 * registers the listed jobs, drops those no longer listed and then reloads the history.
 * Authorizing or clearing a job posts to the server and removes it here once accepted. The work
 * runs in coroutines, so presses and date changes can happen at each co_await. An empty result
 * from request() means the answer is no longer wanted, and the coroutine ends there.
 */
#include "app/pages/comandas/comandas_controller.h"

#include "app/shell/event_hub.h"
#include "common/debouncer.h"
#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/settings_store.h"
#include "printing/print_job_monitor.h"
#include "printing/printer_service_io.h"

#include <QDebug>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace {

using Monitor = BackgroundPrintService;

const QString kCocina = QStringLiteral("cocina");
// In milliseconds: 180 * 1000 is three minutes between two ticks.
constexpr int kIntervaloConsulta = 180 * 1000;
// Events come in bursts (an authorize, then the monitor's claim and done): one query for a burst.
constexpr int kRealtimeDebounceMs = 350;

QSet<QString> categoriasPorDefecto() {
    return {QStringLiteral("comida"), QStringLiteral("comidas")};
}

// A QSet has no fixed order, so without the sort the same selection could be stored and shown
// differently from one run to the next.
QStringList ordenadas(const QSet<QString> &set) {
    QStringList list(set.begin(), set.end());
    // Plain character-code order, as the stored list and the dialog show them.
    std::sort(list.begin(), list.end());
    return list;
}

// A missing or null value gives an empty string, so callers test isEmpty() to choose their
// fallback.
QString texto(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    return v.isNull() || v.isUndefined() ? QString() : json::readString(v);
}

} // namespace

namespace comandas::detail {

QString formatDate(const QDateTime &when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString etiquetaImpresora(const std::optional<QString> &target) {
    if (!target || target->trimmed().isEmpty())
        return QStringLiteral("Predeterminada");
    QString label = *target;
    const qsizetype at = label.indexOf(QLatin1String("tcp://"));
    if (at >= 0)
        label.remove(at, 6);
    return label;
}

// An item with a category passes when the set contains it; one without passes only when the set is
// empty. With the set {comida}, an item of "comida" stays, while one of "bebida" and one with no
// category are left out. Entries that are not objects are skipped.
QJsonArray itemsQuePasan(const QJsonArray &items, const QSet<QString> &categorias) {
    QJsonArray out;
    for (const QJsonValue v : items) {
        if (!v.isObject())
            continue;
        const QString categoria = Monitor::categoriaItem(v.toObject());
        if (categoria.isEmpty() ? categorias.isEmpty() : categorias.contains(categoria))
            out.append(v);
    }
    return out;
}

// Gives no card when no item of the job passes the filter, so the job is absent from the visible
// history though still in m_history. The table comes from the job, then from the payload, then is
// the plain word "mesa". Items of 2 "Arepa" and one "Sopa" without a quantity read "Arepa x2, Sopa
// x1". A job without a usable id gets -1.
std::optional<ComandaHistorial> historialCard(const QJsonObject &job, const QSet<QString> &categorias) {
    const QJsonObject payload = Monitor::payloadFromJob(job);
    const QJsonArray items = itemsQuePasan(payload.value(QStringLiteral("items")).toArray(), categorias);
    if (items.isEmpty())
        return std::nullopt;
    ComandaHistorial card;
    card.id = Monitor::jobId(job.value(QStringLiteral("id"))).value_or(-1);
    card.impresa = texto(job, QStringLiteral("estado")) == QLatin1String("impreso");
    QString mesa = texto(job, QStringLiteral("mesa"));
    if (mesa.isEmpty())
        mesa = texto(payload, QStringLiteral("mesa"));
    if (mesa.isEmpty())
        mesa = QStringLiteral("mesa");
    const QString titular = texto(payload, QStringLiteral("titular"));
    card.titulo = titular.isEmpty() ? mesa : mesa + QStringLiteral(" · ") + titular;
    QStringList partes;
    for (const QJsonValue v : items) {
        const QJsonObject item = v.toObject();
        const QString cantidad = texto(item, QStringLiteral("cantidad"));
        partes << texto(item, QStringLiteral("nombre")) + QStringLiteral(" x") +
                      (cantidad.isEmpty() ? QStringLiteral("1") : cantidad);
    }
    card.items = partes.join(QStringLiteral(", "));
    card.printedAt = texto(job, QStringLiteral("printed_at"));
    return card;
}

} // namespace comandas::detail

using namespace comandas::detail;

ComandasController::ComandasController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent) {
    // Stand-by company data: comandas that bring no company of their own are completed with it
    // until cargarEmpresa has an answer.
    m_empresa.nombre = QStringLiteral("DORVA LUNETA SAMPIR");
    m_empresa.sitioWeb = InstallationSettings::current().defaultWeb;
    m_printerLabel = etiquetaImpresora(printer_service_io::preferredPrinterFor(kCocina));
    m_categorias = Monitor::categoriasSeleccionadas();

    // Only the interval is set here. The timer starts in iniciarImpresorLocal, so merely building
    // the controller polls nothing.
    m_timer.setInterval(kIntervaloConsulta);
    connect(&m_timer, &QTimer::timeout, this, [this] { (void)consultarPrintJobs(); });

    // The history is also asked on its own, because consultarPrintJobs returns at once while
    // another query is running.
    m_realtime = new Debouncer(
        kRealtimeDebounceMs,
        [this] {
            (void)consultarPrintJobs();
            (void)cargarHistorialComandas();
        },
        this);
    if (PageController::context().events)
        PageController::context().events->subscribe({QStringLiteral("print_jobs.updated")}, this,
                                                    [this](const QJsonObject &) {
                                                        // An event that arrives after dispose() must not
                                                        // start again the debouncer that was cancelled
                                                        // there.
                                                        if (!isDisposed())
                                                            m_realtime->trigger();
                                                    });
    (void)cargarEmpresa();
}

ComandasController::~ComandasController() = default;

// The first activation starts the loop; later ones find it running and only refresh.
void ComandasController::activated() {
    if (!m_loopActive) {
        iniciarImpresorLocal();
        return;
    }
    if (isDisposed())
        return;
    // Kept across tab switches: a return starts as the page does, with today's history and the
    // queue asked at once rather than at the next tick or event.
    m_fecha.reset();
    // Both dates are cleared: with m_fecha alone, the field would go on showing the retained day.
    m_fechaRetenida.reset();
    emit historyChanged();
    if (!m_empresaLeida) // a start without servers is not final
        (void)cargarEmpresa();
    // While a query is out, consultarPrintJobs would return without doing anything, so the history
    // is loaded directly for the date just reset. Otherwise the query loads it as its last step.
    if (m_loading)
        (void)cargarHistorialComandas();
    else
        (void)consultarPrintJobs();
}

// Stops the two sources that start queries by themselves. A query already out ends through the
// empty result of request().
void ComandasController::dispose() {
    PageController::dispose();
    m_timer.stop();
    m_realtime->cancel();
}

QString ComandasController::ultimaConsultaTexto() const {
    return m_lastQuery ? formatDate(*m_lastQuery) : QStringLiteral("Sin consultas");
}

QString ComandasController::categoriasTexto() const {
    return QStringLiteral("Categorias: ") + (m_categorias.isEmpty()
                                                 ? QStringLiteral("ninguna")
                                                 : ordenadas(m_categorias).join(QStringLiteral(", ")));
}

// Counts over the whole of m_history, with neither the category filter nor the kMaxHistorial
// limit, so the number can be higher than the printed cards on view.
int ComandasController::comandasImpresas() const {
    return int(std::count_if(m_history.begin(), m_history.end(), [](const QJsonObject &job) {
        return texto(job, QStringLiteral("estado")) == QLatin1String("impreso");
    }));
}

QJsonArray ComandasController::itemsVisibles(const QJsonArray &items) const {
    return itemsQuePasan(items, m_categorias);
}

// The limit counts jobs examined, not cards produced: a job whose items are all filtered out still
// uses up a place. The filter is applied on each call, so a change of categories needs no new
// load.
QList<ComandaHistorial> ComandasController::historialVisible() const {
    QList<ComandaHistorial> out;
    for (qsizetype i = 0; i < m_history.size() && i < kMaxHistorial; ++i) {
        if (auto card = historialCard(m_history.at(i), m_categorias))
            out.append(*card);
    }
    return out;
}

// Emits changed() even when the text is the same, so it also publishes whatever members were
// changed just before it.
void ComandasController::setStatus(const QString &status) {
    m_status = status;
    emit changed();
}

// Takes effect once, as m_loopActive stays set from then on. The first tick comes a full interval
// after start(), so the queue and the history are asked for right away.
void ComandasController::iniciarImpresorLocal() {
    if (m_loopActive || isDisposed())
        return;
    m_loopActive = true;
    setStatus(QStringLiteral("Autorizacion manual de comandas activa"));
    (void)consultarPrintJobs();
    (void)cargarHistorialComandas();
    m_timer.start();
}

// Runs one at a time: a call made while m_loading is set is dropped, not queued. The flag stays
// set through the history reload at the end, so that whole stretch counts as one query.
QCoro::Task<> ComandasController::consultarPrintJobs() {
    if (m_loading || isDisposed())
        co_return;
    // The controller may be destroyed while the coroutine waits. This pointer then becomes null,
    // and is checked before members are touched again.
    QPointer self(this);
    m_loading = true;
    // Emptied at the start, so that it holds only the jobs settled while this query runs.
    m_settledDuringQuery.clear();
    m_lastQuery = QDateTime::currentDateTime();
    emit changed();

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("destino"), kCocina);
    PageRequest listing{.url = api::business(QLatin1String(api::kPrintJobs), query)};
    const std::optional<PageAnswer> result = co_await request(std::move(listing));
    if (!result) {
        // A query still out when the page went is over: nothing is loading any more.
        if (self)
            m_loading = false;
        co_return;
    }

    // On either failure the pending jobs, the cards and the notified ids stay as they were; only
    // the status tells of it.
    if (!result->answered) {
        qDebug().noquote() << QStringLiteral("Error consultando comandas: ") + result->error;
        setStatus(QStringLiteral("Error conectando con la impresora o servidor"));
    } else if (!result->ok()) {
        setStatus(QStringLiteral("No se pudieron consultar comandas"));
    } else {
        // A job settled by a press while the listing was out is listed as it was before the press.
        QJsonArray jobs = result->array();
        // Goes from the last index down, so that removing an entry does not shift those still to
        // be looked at.
        for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
            const auto id = Monitor::jobId(jobs.at(i).toObject().value(QStringLiteral("id")));
            if (id && m_settledDuringQuery.contains(*id))
                jobs.removeAt(i);
        }
        if (result->json.isArray() && !jobs.isEmpty()) {
            QSet<qint64> listed;
            for (const QJsonValue v : jobs) {
                if (const auto id = Monitor::jobId(v.toObject().value(QStringLiteral("id"))))
                    listed.insert(*id);
            }
            // A job without an id ends the pass. Those before it stay registered, but the removal
            // below is skipped, so nothing is dropped on the strength of an incomplete set of ids.
            bool valid = true;
            for (const QJsonValue v : jobs) {
                if (!registrarPrintJobPendiente(v.toObject())) {
                    valid = false;
                    break;
                }
            }
            if (!valid) {
                qDebug() << "Error consultando comandas: trabajo sin id";
                setStatus(QStringLiteral("Error conectando con la impresora o servidor"));
            } else {
                // The server's listing is the truth: what it no longer lists is gone from here.
                for (auto it = m_pending.begin(); it != m_pending.end();) {
                    if (listed.contains(it.key())) {
                        ++it;
                    } else {
                        // The arrival time goes together with its job, and before the erase, since
                        // the iterator holding the key is invalid afterwards.
                        m_llegada.remove(it.key());
                        it = m_pending.erase(it);
                    }
                }
                // An id forgotten here is announced as new if the server lists it again later.
                for (auto it = m_notified.begin(); it != m_notified.end();)
                    it = listed.contains(*it) ? std::next(it) : m_notified.erase(it);
                m_recent.removeIf([&listed](const ComandaReciente &r) { return !listed.contains(r.id); });
                setStatus(QStringLiteral("Comandas pendientes de autorizacion"));
                emit recentChanged();
            }
        } else {
            // Nothing is left to authorize, also when the only jobs listed were settled during the
            // query, so every trace of earlier ones is dropped at once.
            m_pending.clear();
            m_llegada.clear();
            m_recent.clear();
            m_notified.clear();
            setStatus(QStringLiteral("Esperando comandas nuevas"));
            emit recentChanged();
        }
    }

    // Runs after a failed listing too, since the history is a request of its own. It is a second
    // wait, hence the second check of self.
    co_await cargarHistorialComandas();
    if (!self)
        co_return;
    m_loading = false;
    emit changed();
}

// Returns false only for a job without a usable id, which makes the caller give up on the listing.
// The payload is completed before it is stored: "tipo" is always overwritten, "empresa" only when
// absent or null.
bool ComandasController::registrarPrintJobPendiente(const QJsonObject &job) {
    const std::optional<qint64> id = Monitor::jobId(job.value(QStringLiteral("id")));
    if (!id)
        return false;
    QJsonObject payload = Monitor::payloadFromJob(job);
    payload.insert(QStringLiteral("tipo"), QStringLiteral("comanda"));
    const QJsonValue empresa = payload.value(QStringLiteral("empresa"));
    if (empresa.isUndefined() || empresa.isNull())
        payload.insert(QStringLiteral("empresa"),
                       QJsonObject{{QStringLiteral("nombre"), m_empresa.nombre},
                                   {QStringLiteral("correo"), m_empresa.correo},
                                   {QStringLiteral("sitio_web"), m_empresa.sitioWeb}});
    registrarComandaRecibida(*id, payload, true);
    return true;
}

void ComandasController::quitarReciente(qint64 id) {
    m_recent.removeIf([id](const ComandaReciente &r) { return r.id == id; });
}

// With notificar the job comes from a listing: an id already in m_notified is ignored, so a job
// seen at every poll is announced once and its card keeps its place. Without it the stored payload
// is filtered again after a change of categories, so the card is rebuilt and no message is shown.
void ComandasController::registrarComandaRecibida(qint64 id, QJsonObject payload, bool notificar) {
    if (notificar && m_notified.contains(id))
        return;
    if (isDisposed())
        return;
    if (notificar)
        m_notified.insert(id);

    const QJsonArray items = itemsQuePasan(payload.value(QStringLiteral("items")).toArray(), m_categorias);
    // Stored before the filter's result matters: a job with no item to show stays pending, and a
    // later choice of categories can bring its card up.
    m_pending.insert(id, payload);
    // The first arrival time is kept when the job is registered again, so the date shown for a
    // payload without "fecha" does not move.
    if (!m_llegada.contains(id))
        m_llegada.insert(id, QDateTime::currentDateTime());
    // The old card goes first, otherwise rebuilding would leave two for the same id. It must also
    // go when no item passes any more.
    quitarReciente(id);
    if (items.isEmpty()) {
        setStatus(QStringLiteral("Comanda recibida sin items de categorias seleccionadas"));
        emit recentChanged();
        return;
    }

    ComandaReciente record;
    record.id = id;
    record.mesa = texto(payload, QStringLiteral("mesa"));
    record.fecha = texto(payload, QStringLiteral("fecha"));
    if (record.fecha.isEmpty())
        record.fecha = formatDate(m_llegada.value(id));
    record.titular = texto(payload, QStringLiteral("titular"));
    record.mesero = texto(payload, QStringLiteral("mesero"));
    record.comentario = texto(payload, QStringLiteral("comentario"));
    record.items = items;
    // Newest in front, so cutting the list to kMaxRecientes drops the oldest card. Its job remains
    // in m_pending.
    m_recent.prepend(record);
    if (m_recent.size() > kMaxRecientes)
        m_recent.resize(kMaxRecientes);
    setStatus(QStringLiteral("Nueva comanda recibida, pendiente de imprimir"));
    emit recentChanged();

    if (notificar) {
        const QString mesa = record.mesa.isEmpty() ? QStringLiteral("mesa") : record.mesa;
        notify(QStringLiteral("Nueva comanda pendiente: ") + mesa, MessageKind::Success);
    }
}

// Three outcomes: no value when the request ended without a result for the page, true when the
// server accepted, false for anything else. Callers must tell the first from false, because after
// it they touch no member.
QCoro::Task<std::optional<bool>> ComandasController::enviarAccion(QString path) {
    PageRequest action{
        .method = PageRequest::Post, .url = api::business(path), .body = QByteArrayLiteral("{}")};
    const std::optional<PageAnswer> result = co_await request(std::move(action));
    if (!result)
        co_return std::nullopt;
    co_return result->ok();
}

// m_busy holds the id while the request is out, so a second press on the same job does nothing,
// while other jobs can be authorized in parallel. On refusal the id leaves m_busy but the job
// stays in m_pending, ready to be tried again.
QCoro::Task<> ComandasController::procesarPrintJob(qint64 id) {
    if (m_busy.contains(id) || isDisposed())
        co_return;
    m_busy.insert(id);
    setStatus(QStringLiteral("Autorizando comanda para impresion"));
    emit recentChanged();
    const std::optional<bool> done = co_await enviarAccion(api::printJobAuthorize(QString::number(id)));
    if (!done)
        co_return;
    const bool ok = *done;
    m_busy.remove(id);
    if (ok) {
        m_pending.remove(id);
        m_llegada.remove(id);
        // Should its print fail, the server lists it again: it must come back as a new comanda.
        m_notified.remove(id);
        quitarReciente(id);
        // The listing on its way may still contain this job. If it brings 7 and 8 and 7 was
        // authorized meanwhile, consultarPrintJobs takes 7 out and registers only 8. Without this
        // mark 7 would return as a new comanda, since its id has just left m_notified.
        if (m_loading)
            m_settledDuringQuery.insert(id);
        setStatus(QStringLiteral("Comanda autorizada para impresion"));
    } else {
        setStatus(QStringLiteral("No se pudo autorizar la comanda"));
    }
    emit recentChanged();
    co_await cargarHistorialComandas();
}

// Follows the same steps as procesarPrintJob, sharing its m_busy guard, but reports the job as
// done instead of authorizing it. A job being authorized therefore cannot be cleared at the same
// time.
QCoro::Task<> ComandasController::marcarJobComoImpreso(qint64 id) {
    if (m_busy.contains(id) || isDisposed())
        co_return;
    m_busy.insert(id);
    setStatus(QStringLiteral("Limpiando comanda impresa"));
    emit recentChanged();
    const std::optional<bool> done = co_await enviarAccion(api::printJobDone(QString::number(id)));
    if (!done)
        co_return;
    const bool ok = *done;
    m_busy.remove(id);
    if (ok) {
        m_pending.remove(id);
        m_llegada.remove(id);
        m_notified.remove(id);
        quitarReciente(id);
        if (m_loading)
            m_settledDuringQuery.insert(id);
        setStatus(QStringLiteral("Comanda marcada como impresa"));
    } else {
        setStatus(QStringLiteral("No se pudo limpiar la comanda"));
    }
    emit recentChanged();
    co_await cargarHistorialComandas();
}

// Replaces m_history only when a proper array arrives. On any other answer the old list stays and
// volverAFechaDeLista brings the date back to it.
QCoro::Task<> ComandasController::cargarHistorialComandas() {
    if (isDisposed())
        co_return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("destino"), kCocina);
    // Uses the day to ask for, not the one on display: a retained date describes the old list and
    // must not be requested again in place of today.
    const QString fecha = fechaPedida().trimmed();
    if (!fecha.isEmpty())
        query.addQueryItem(QStringLiteral("fecha"), fecha);
    // A load started for an older date never overwrites a newer one.
    PageRequest load{.url = api::business(QLatin1String(api::kPrintJobsHistory), query), .kind = "historial"};
    // Noted before the wait, because the chosen date can change meanwhile and m_fechaLista must
    // describe the list that was really asked for. sigueHoy is true when no date was picked.
    const FechaLista pedida{.fecha = fecha, .sigueHoy = !m_fecha};
    const std::optional<PageAnswer> result = co_await request(std::move(load));
    if (!result)
        co_return;
    if (!result->answered)
        qDebug().noquote() << QStringLiteral("Error cargando historial de comandas: ") + result->error;
    if (!result->answered || !result->ok() || !result->json.isArray()) {
        volverAFechaDeLista(fecha);
        co_return;
    }
    QList<QJsonObject> history;
    for (const QJsonValue v : result->array()) {
        if (v.isObject())
            history.append(v.toObject());
    }
    // List, date and retained day change together before the signals, so listeners never see the
    // new jobs under the old day.
    m_history = std::move(history);
    m_fechaLista = pedida;
    m_fechaRetenida.reset();
    emit historyChanged();
    emit changed();
}

void ComandasController::volverAFechaDeLista(const QString &pedida) {
    // The list that stays is another day's (a date picked, or past midnight, with no answer): the
    // field says that day, so that its jobs are never read as the new one's. A list of "today"
    // keeps following the calendar, so the next load still asks for the day it is.
    if (!m_fechaLista || m_fechaLista->fecha == pedida)
        return;
    // Say the list is of the 3rd and followed today, and the load after midnight fails: m_fecha
    // stays empty and the 3rd is retained, so the field shows the 3rd while the next load asks for
    // the 4th. If a picked day failed on the 3rd itself, nothing is retained and the field returns
    // to today.
    if (m_fechaLista->sigueHoy) {
        m_fecha.reset();
        if (m_fechaLista->fecha != hoy().toString(QStringLiteral("yyyy-MM-dd")))
            m_fechaRetenida = m_fechaLista->fecha;
    } else {
        m_fecha = m_fechaLista->fecha;
        m_fechaRetenida.reset();
    }
    emit historyChanged();
}

// The day the field shows. A picked date comes first; the retained one counts only while none is
// picked.
QString ComandasController::fechaHistorial() const {
    if (!m_fecha && m_fechaRetenida)
        return *m_fechaRetenida;
    return fechaPedida();
}

// The day to request. Without a picked date, today is worked out on each call, so it moves on by
// itself at midnight.
QString ComandasController::fechaPedida() const {
    return m_fecha.value_or(hoy().toString(QStringLiteral("yyyy-MM-dd")));
}

void ComandasController::setFechaHistorial(const QString &fecha) {
    // The same text is ignored only when it was already picked. Choosing the day that is merely
    // shown as retained, or as today, must still be stored, or the next load would ask for the
    // current day.
    if (fecha == fechaHistorial() && m_fecha)
        return;
    m_fecha = fecha;
    emit historyChanged();
}

QCoro::Task<> ComandasController::seleccionarFechaHistorial(QDate date) {
    if (!date.isValid())
        co_return;
    // Today is kept as "no date" rather than as text, so the history goes on following the
    // calendar after midnight.
    if (date == hoy()) {
        m_fecha.reset();
        m_fechaRetenida.reset();
        emit historyChanged();
    } else {
        setFechaHistorial(date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    co_await cargarHistorialComandas();
}

// A date that cannot be read opens the selector on today, and one outside its range moves to the
// nearer end.
QDate ComandasController::fechaInicialSelector() const {
    const QDate today = hoy();
    QDate date = QDate::fromString(fechaHistorial().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = today;
    return std::clamp(date, primeraFechaSelector(), today);
}

// Joins the default categories, the selected ones and those found in the recent cards and the
// history. A selected category stays on offer even when no current job uses it, so that it can be
// deselected.
QStringList ComandasController::categoriasDisponibles() const {
    QSet<QString> set = categoriasPorDefecto();
    set.unite(m_categorias);
    const auto add = [&set](const QJsonArray &items) {
        for (const QJsonValue v : items) {
            if (!v.isObject())
                continue;
            const QString categoria = Monitor::categoriaItem(v.toObject());
            if (!categoria.isEmpty())
                set.insert(categoria);
        }
    };
    for (const ComandaReciente &r : m_recent)
        add(r.items);
    for (const QJsonObject &job : m_history) {
        const QJsonValue items = job.value(QStringLiteral("items"));
        if (items.isArray())
            add(items.toArray());
    }
    return ordenadas(set);
}

// Names are normalized first and blank ones dropped; the set then merges those that became equal.
void ComandasController::guardarCategoriasComanda(const QStringList &categorias) {
    QSet<QString> set;
    for (const QString &c : categorias) {
        const QString n = Monitor::normalizarCategoria(c);
        if (!n.isEmpty())
            set.insert(n);
    }
    SettingsStore::instance().setStringList(QString::fromLatin1(Monitor::kComandaCategorias), ordenadas(set));
    // Read back as the station's monitor reads it, so that both filter alike (an empty selection
    // is the default set for both).
    m_categorias = Monitor::categoriasSeleccionadas();
    // Oldest first, so that the newest ends in front as when they arrived.
    const QMap<qint64, QJsonObject> pending = m_pending;
    // Walks a copy because registrarComandaRecibida writes to m_pending. The map goes by rising id
    // and each card is put in front: 3, 5 and 9 end as 9, 5, 3.
    for (auto it = pending.begin(); it != pending.end(); ++it)
        registrarComandaRecibida(it.key(), it.value(), false);
    emit changed();
    emit recentChanged();
    emit historyChanged();
}

// Renews only the label; the choice itself is not saved here.
void ComandasController::setImpresoraElegida(const std::optional<QString> &target) {
    m_printerLabel = etiquetaImpresora(target);
    emit changed();
}

// The body is left undecoded because aplicarEmpresaInfo reads it raw, together with the status.
// Once m_empresaLeida is true a later failure does not clear it; until then each return to the
// page tries again.
QCoro::Task<> ComandasController::cargarEmpresa() {
    PageRequest load{
        .url = api::account(QLatin1String(api::kRestauranteInfo)), .kind = "empresa", .decode = false};
    const std::optional<PageAnswer> r = co_await request(std::move(load));
    if (!r)
        co_return;
    // The kitchen's header has no phone.
    if (r->answered)
        m_empresaLeida = api::aplicarEmpresaInfo(r->status, r->body, &m_empresa, false) || m_empresaLeida;
    else
        qDebug().noquote() << QStringLiteral("Error cargando empresa en cocina: ") + r->error;
    emit changed();
}
