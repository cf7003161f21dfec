#include "printing/print_job_monitor.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/settings_store.h"
#include "net/api.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "printing/escpos.h"
#include "printing/printer_service_io.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <vector>

using raw_printer::RawPrintResult;
using Clock = std::chrono::steady_clock;

namespace {

// These two serve both as queue destinations and as printer purposes: leerCola() compares a
// destination with kCocina, and propositoImpresora() returns one of them.
const QString kCocina = QStringLiteral("cocina");
const QString kCaja = QStringLiteral("caja");

// Every live monitor, so that a printer test reaches all of them.
QList<BackgroundPrintService *> &monitors() {
    // A local static is built on first use, so it does not depend on the initialisation order of
    // other files. The pointers are not owned: the constructor adds one and the destructor must
    // remove it.
    static QList<BackgroundPrintService *> list;
    return list;
}

// How long a stopped print is given to say how it ended.
constexpr std::chrono::milliseconds kStopAnswer{1000};

QString trabajo(qint64 id) {
    return QStringLiteral("Trabajo ") + QString::number(id);
}

bool is2xx(int status) {
    return status >= 200 && status < 300;
}

// The path is taken by value because a coroutine keeps its own copy of it across the suspension; a
// reference could dangle by then.
QCoro::Task<secure_http::Result> postVacio(QString path) {
    QCoro::Task<secure_http::Result> request =
        secure_http::post(api::business(path), QByteArrayLiteral("{}"), api::jsonHeaders());
    co_return co_await request;
}

QList<qint64> leerIds(const char *key) {
    QList<qint64> ids;
    for (const QString &text : SettingsStore::instance().getStringList(QString::fromLatin1(key))) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    return ids;
}

void guardarIds(const char *key, const QList<qint64> &ids) {
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    auto &store = SettingsStore::instance();
    if (texts.isEmpty())
        store.remove(QString::fromLatin1(key));
    else
        store.setStringList(QString::fromLatin1(key), texts);
}

void deberConfirmacion(qint64 id, bool sinItems) {
    for (const char *key : {BackgroundPrintService::kConfirmacionesPendientes,
                            BackgroundPrintService::kConfirmacionesSinItems}) {
        QList<qint64> ids = leerIds(key);
        const bool suya = (key == BackgroundPrintService::kConfirmacionesSinItems) == sinItems;
        if (suya && !ids.contains(id)) {
            ids << id;
            guardarIds(key, ids);
        }
    }
}

void saldarConfirmacion(qint64 id) {
    for (const char *key : {BackgroundPrintService::kConfirmacionesPendientes,
                            BackgroundPrintService::kConfirmacionesSinItems}) {
        QList<qint64> ids = leerIds(key);
        if (ids.removeAll(id) > 0)
            guardarIds(key, ids);
    }
}

// Jobs without a usable payload, for the rest of this process.
QSet<qint64> &omitidos() {
    static QSet<qint64> ids;
    return ids;
}

// The printer a purpose prints to, as the back-off knows it: trimmed, empty for the default.
QString targetFor(const QString &proposito) {
    return printer_service_io::preferredPrinterFor(proposito).value_or(QString()).trimmed();
}

// Signals the end of a print to whoever waits for it with a time limit.
class PrintRelay : public QObject {
    Q_OBJECT
signals:
    void finished();
};

// Shared by the running print and by the caller that may stop waiting for it. Both hold it through
// a shared_ptr, so a print that ends late still writes into live memory.
struct PrintRace {
    // Empty until the print has ended, which is how printWithin() tells a finished print from a
    // timeout.
    std::optional<RawPrintResult> result;
    PrintRelay relay;
};

QCoro::Task<> printInto(BackgroundPrintService::PrintFn print, QByteArray bytes, QString documentName,
                        QString target, std::shared_ptr<raw_printer::PrintStop> stop,
                        std::shared_ptr<PrintRace> race) {
    QCoro::Task<RawPrintResult> printing =
        print(std::move(bytes), std::move(documentName), std::move(target), std::move(stop));
    race->result = co_await printing;
    emit race->relay.finished();
}

} // namespace

namespace print_job_monitor::detail {

QCoro::Task<RawPrintResult> printWithin(BackgroundPrintService::PrintFn print, QByteArray bytes,
                                        QString documentName, QString target,
                                        std::chrono::milliseconds limit) {
    auto race = std::make_shared<PrintRace>();
    auto stop = std::make_shared<raw_printer::PrintStop>();
    {
        // Left running on its own: the task object goes, the print goes on and fills `race`.
        QCoro::Task<> running =
            printInto(std::move(print), std::move(bytes), std::move(documentName), target, stop, race);
    }
    if (!race->result)
        co_await qCoro(&race->relay, &PrintRelay::finished, limit);
    if (race->result)
        co_return *race->result;
    // A stopped network print answers at once; a spooler call does not, and is not waited for.
    stop->request();
    if (!race->result)
        co_await qCoro(&race->relay, &PrintRelay::finished, kStopAnswer);
    if (race->result && race->result->ok())
        co_return *race->result;
    const QString where = target.isEmpty() ? QStringLiteral("predeterminada") : target;
    co_return RawPrintResult{QStringLiteral("Tiempo de espera agotado imprimiendo en la impresora ") + where};
}

// With 5 s and 60 s, failures 1 to 5 give 5, 10, 20, 40 and 60 s (the fifth reaches 80 s and is
// capped). The loop stops once the maximum is reached, so a long run of failures cannot overflow
// the delay.
std::chrono::milliseconds backoffDelay(int failures, std::chrono::milliseconds initial,
                                       std::chrono::milliseconds maximum) {
    std::chrono::milliseconds delay = initial;
    for (int i = 1; i < failures && delay < maximum; ++i)
        delay *= 2;
    return std::min(delay, maximum);
}

} // namespace print_job_monitor::detail

BackgroundPrintService::BackgroundPrintService(QStringList destinations, StatusFn onStatus, QObject *parent)
    : QObject(parent), m_destinations(std::move(destinations)), m_onStatus(std::move(onStatus)),
      m_print([](QByteArray bytes, QString documentName, QString target,
                 std::shared_ptr<raw_printer::PrintStop> stop) {
          return raw_printer::printRaw(std::move(bytes), std::move(documentName), std::move(target),
                                       raw_printer::kSpoolerTimeout, std::move(stop));
      }) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundPrintService::pollNow);
    connect(&m_sondeo, &QTimer::timeout, this, &BackgroundPrintService::sondearImpresoras);
    m_empresa.nombre = QString::fromLatin1(escpos::kNegocioPredeterminado);
    m_empresa.sitioWeb = InstallationSettings::current().defaultWeb;
    monitors().append(this);
}

// Leaves the shared list first, so impresoraProbada() can no longer reach this object. Coroutines
// still suspended find their QPointer null when they resume.
BackgroundPrintService::~BackgroundPrintService() {
    monitors().removeAll(this);
    dispose();
}

void BackgroundPrintService::start() {
    if (m_destinations.isEmpty() || m_running)
        return;
    m_running = true;
    ++m_generation;
    m_timer.start(m_timings.pollInterval);
    if (m_destinations.contains(kCaja)) {
        QCoro::Task<> empresa = asegurarEmpresa(); // the bills' fallback, ready before the first one
    }
    if (m_ownRealtime) {
        QPointer<BackgroundPrintService> self(this);
        m_realtime = new OrvaneRealtimeClient(
            InstallationSettings::current().businessBase,
            [self](const QJsonObject &event) {
                if (self)
                    self->onRealtimeEvent(event);
            },
            this);
        // A silent socket may mean the server went away: the poll's request finds the one that
        // answers, and the client follows it there.
        QObject::connect(m_realtime, &OrvaneRealtimeClient::quiet, this, &BackgroundPrintService::pollNow);
        m_realtime->connect();
    }
    conocerImpresoras();
    pollNow();
}

void BackgroundPrintService::dispose() {
    m_running = false;
    ++m_generation;
    m_timer.stop();
    m_sondeo.stop();
    if (m_realtime) {
        m_realtime->dispose();
        m_realtime->deleteLater();
        m_realtime = nullptr;
    }
    m_inProgress.clear();
    m_ecos.clear();
    m_destinosActivos.clear();
    m_destinosOtraVez.clear();
    m_conocidas.clear();
}

void BackgroundPrintService::pollNow() {
    if (!m_running)
        return;
    conocerImpresoras();            // the printer chosen for a purpose may have changed since
    QCoro::Task<> polling = poll(); // runs on by itself
}

void BackgroundPrintService::onRealtimeEvent(const QJsonObject &event) {
    if (!m_running || event.value(QStringLiteral("type")).toString() != QLatin1String("print_jobs.updated"))
        return;
    // The server announces every release, ours included; polling on our own echo is what turned a
    // refusing printer into a claim-fail-release loop.
    const Clock::time_point now = Clock::now();
    m_ecos.erase(std::remove_if(m_ecos.begin(), m_ecos.end(), [now](const Eco &e) { return e.until <= now; }),
                 m_ecos.end());
    const QJsonValue accion = event.value(QStringLiteral("accion"));
    const bool puedeSerEco = accion.isUndefined() || accion.toString() == QLatin1String("release");
    if (puedeSerEco && !m_ecos.isEmpty()) {
        // An event that names its job is ours only when that job is; one that says nothing is taken
        // for the oldest echo still expected (at worst a real change waits for the next tick).
        const std::optional<qint64> id = jobId(event.value(QStringLiteral("job_id")));
        const auto it =
            std::find_if(m_ecos.begin(), m_ecos.end(), [&](const Eco &e) { return !id || e.id == *id; });
        if (it != m_ecos.end()) {
            m_ecos.erase(it);
            return;
        }
    }
    pollNow();
}

void BackgroundPrintService::report(const QString &status) {
    if (m_onStatus)
        m_onStatus(status);
    emit statusChanged(status);
}

QCoro::Task<> BackgroundPrintService::poll() {
    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    // Copied into the coroutine because the loop goes on over awaits during which the monitor may
    // be destroyed.
    const QStringList destinations = m_destinations;
    report(QStringLiteral("Buscando impresiones: ") + destinations.join(QStringLiteral(", ")));
    QCoro::Task<> owed = enviarConfirmacionesPendientes();
    co_await owed;
    for (const QString &destino : destinations) {
        // Stops the walk both when the monitor is gone and when it was disposed or restarted
        // during the previous await.
        if (!self || self->m_generation != generation)
            co_return;
        QCoro::Task<> one = self->pollDestino(destino);
        co_await one;
    }
}

QCoro::Task<> BackgroundPrintService::enviarConfirmacionesPendientes() {
    QPointer<BackgroundPrintService> self(this);
    for (qint64 id : confirmacionesPendientes()) {
        if (!self)
            co_return;
        if (self->m_confirmando.contains(id))
            continue;
        self->m_confirmando.insert(id);
        const bool sinItems = leerIds(kConfirmacionesSinItems).contains(id);
        QCoro::Task<Confirmacion> sending = confirmarImpreso(id, sinItems);
        const Confirmacion confirmacion = co_await sending;
        if (!self)
            co_return;
        self->m_confirmando.remove(id);
        const QString hecho =
            sinItems ? QStringLiteral(" sin items para imprimir") : QStringLiteral(" impreso");
        self->report(
            trabajo(id) + hecho +
            (confirmacion == Confirmacion::Debida ? QStringLiteral(" (confirmacion pendiente)") : QString()));
    }
}

// Extra calls are merged: however many arrive during a pass, they lead to one more pass, not one
// each.
QCoro::Task<> BackgroundPrintService::pollDestino(QString destino) {
    // One reading of a queue at a time: a tick or an event that comes while the queue is being
    // worked through asks for one more pass afterwards. Overlapping passes would each claim the whole
    // backlog in turn, and under load their claims time out, which leaves jobs claimed for nobody.
    if (m_destinosActivos.contains(destino)) {
        m_destinosOtraVez.insert(destino);
        co_return;
    }
    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    m_destinosActivos.insert(destino);
    do {
        // Cleared before the reading, not after, so that a request made while it runs survives to
        // the loop's test.
        m_destinosOtraVez.remove(destino);
        QCoro::Task<> reading = leerCola(destino);
        co_await reading;
        // Leaves without touching the sets: dispose() has emptied them, and a new run may already
        // have its own entry for this destination.
        if (!self || self->m_generation != generation)
            co_return;
    } while (m_destinosOtraVez.contains(destino));
    m_destinosActivos.remove(destino);
}

QCoro::Task<> BackgroundPrintService::leerCola(QString destino) {
    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("destino"), destino);
    if (destino == kCocina)
        query.addQueryItem(QStringLiteral("estado"), QStringLiteral("pendiente"));
    QCoro::Task<secure_http::Result> listing =
        secure_http::get(api::business(QLatin1String(api::kPrintJobs), query));
    const secure_http::Result r = co_await listing;
    if (!self)
        co_return;
    if (!r.ok) {
        report(QStringLiteral("Error leyendo cola ") + destino + QStringLiteral(": ") + r.error);
        co_return;
    }
    if (r.status() != 200) {
        report(QStringLiteral("No pude leer cola ") + destino + QStringLiteral(" (") +
               QString::number(r.status()) + QLatin1Char(')'));
        co_return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body());
    if (!doc.isArray())
        co_return;
    const QJsonArray jobs = doc.array();
    if (jobs.isEmpty())
        co_return;
    report(QString::number(jobs.size()) + QStringLiteral(" trabajo(s) en cola ") + destino);
    for (const QJsonValue job : jobs) {
        if (!job.isObject()) {
            report(QStringLiteral("Error leyendo cola ") + destino +
                   QStringLiteral(": trabajo sin formato de objeto"));
            co_return;
        }
        QCoro::Task<> processing = procesarJob(job.toObject());
        co_await processing;
        if (!self || self->m_generation != generation)
            co_return;
    }
}

QCoro::Task<> BackgroundPrintService::procesarJob(QJsonObject job) {
    const std::optional<qint64> maybeId = jobId(job.value(QStringLiteral("id")));
    if (!maybeId || m_inProgress.contains(*maybeId))
        co_return;
    const qint64 id = *maybeId;
    // Printed here already, only its confirmation is missing: never again.
    if (confirmacionesPendientes().contains(id) || omitidos().contains(id))
        co_return;
    // A printer that just failed is left alone for a while; the listing says where the job goes.
    if (impresoraEnPausa(targetFor(propositoImpresora(payloadFromJob(job)))))
        co_return;

    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    const Timings timings = m_timings;
    const PrintFn print = m_print;
    m_inProgress.insert(id);
    // From here on the job is seen through to done or release even when the monitor is disposed
    // or destroyed on the way; only the monitor's own bookkeeping is skipped then.
    auto say = [self](const QString &status) {
        if (self)
            self->report(status);
    };
    auto finish = [self, generation, id] {
        if (self && self->m_generation == generation)
            self->m_inProgress.remove(id);
    };

    QCoro::Task<secure_http::Result> claiming = postVacio(api::printJobClaim(QString::number(id)));
    const secure_http::Result claim = co_await claiming;
    if (!claim.ok) {
        say(QStringLiteral("Fallo imprimiendo trabajo ") + QString::number(id) + QStringLiteral(": ") +
            claim.error);
        finish();
        co_return;
    }
    if (claim.status() != 200) {
        say(trabajo(id) + QStringLiteral(" no disponible (") + QString::number(claim.status()) +
            QLatin1Char(')'));
        finish();
        co_return;
    }
    const QJsonDocument answer = QJsonDocument::fromJson(claim.body());
    if (!answer.isObject() || answer.object().value(QStringLiteral("claimed")) != QJsonValue(true)) {
        say(trabajo(id) + QStringLiteral(" no fue tomado"));
        finish();
        co_return;
    }
    const QJsonValue claimedJob = answer.object().value(QStringLiteral("job"));
    if (claimedJob.isObject())
        job = claimedJob.toObject();

    if (!tienePayload(job)) {
        // Built from nothing it would come out as a blank bill for $0. Handed back once, so that a
        // station that can read it prints it; this one does not look at it again.
        omitidos().insert(id);
        const QString motivo = trabajo(id) + QStringLiteral(" sin datos para imprimir");
        qDebug().noquote() << motivo;
        say(motivo);
        if (self)
            self->m_ecos.append({id, Clock::now() + timings.ecoPropio});
        QCoro::Task<> releasing = releaseJob(id);
        co_await releasing;
        finish();
        co_return;
    }

    const QJsonObject payload = payloadFiltradoParaImpresion(payloadFromJob(job));
    if (self && propositoImpresora(payload) == kCaja) {
        QCoro::Task<> empresa = self->asegurarEmpresa();
        co_await empresa;
    }
    const escpos::EscPosResult built = documentoPara(payload, self ? self->m_empresa : api::EmpresaInfo{});
    QString error;
    if (!built.ok()) {
        error = raw_printer::exceptionText(built.error);
    } else if (built.bytes.isEmpty()) {
        say(trabajo(id) + QStringLiteral(" sin items para imprimir"));
        // Nothing was printed, but the job must not come back either.
        QCoro::Task<Confirmacion> sending = confirmarImpreso(id, true);
        co_await sending;
        finish();
        co_return;
    } else {
        say(QStringLiteral("Imprimiendo trabajo ") + QString::number(id) + QStringLiteral("..."));
        const QString target = targetFor(propositoImpresora(payload));
        QCoro::Task<RawPrintResult> printing = print_job_monitor::detail::printWithin(
            print, built.bytes, nombreDocumento(payload), target, timings.printTimeout);
        const RawPrintResult printed = co_await printing;
        if (self && printed.ok())
            self->exitoImpresora(target);
        else if (self)
            self->fallaImpresora(target);
        if (printed.ok()) {
            // Printed: releasing it now would have it printed a second time.
            QCoro::Task<Confirmacion> sending = confirmarImpreso(id);
            const Confirmacion confirmacion = co_await sending;
            say(trabajo(id) + (confirmacion == Confirmacion::Debida
                                   ? QStringLiteral(" impreso (confirmacion pendiente)")
                                   : QStringLiteral(" impreso")));
            finish();
            co_return;
        }
        error = printed.errorText();
    }

    say(QStringLiteral("Fallo imprimiendo trabajo ") + QString::number(id) + QStringLiteral(": ") + error);
    if (self)
        self->m_ecos.append({id, Clock::now() + timings.ecoPropio});
    QCoro::Task<> releasing = releaseJob(id);
    co_await releasing;
    finish();
}

// Uses no monitor state, so a claimed job is given back even if its monitor was destroyed during
// the print.
QCoro::Task<> BackgroundPrintService::releaseJob(qint64 id) {
    QCoro::Task<secure_http::Result> sending = postVacio(api::printJobRelease(QString::number(id)));
    co_await sending;
}

QCoro::Task<BackgroundPrintService::Confirmacion> BackgroundPrintService::confirmarImpreso(qint64 id,
                                                                                           bool sinItems) {
    QCoro::Task<secure_http::Result> sending = postVacio(api::printJobDone(QString::number(id)));
    const secure_http::Result done = co_await sending;
    const int status = done.ok ? done.status() : 0;
    if (is2xx(status)) {
        saldarConfirmacion(id);
        co_return Confirmacion::Hecha;
    }
    if (status >= 400 && status < 500) {
        // Sent again it would be refused again, every few seconds for as long as the station runs.
        saldarConfirmacion(id);
        qDebug().noquote() << trabajo(id) + QStringLiteral(": el servidor rechazo la confirmacion (") +
                                  QString::number(status) + QLatin1Char(')');
        co_return Confirmacion::Rechazada;
    }
    deberConfirmacion(id, sinItems);
    co_return Confirmacion::Debida;
}

QCoro::Task<> BackgroundPrintService::asegurarEmpresa() {
    if (m_empresaPedida)
        co_return;
    m_empresaPedida = true;
    QPointer<BackgroundPrintService> self(this);
    QCoro::Task<api::EmpresaInfo> loading = api::cargarEmpresaInfo(m_empresa, false);
    const api::EmpresaInfo empresa = co_await loading;
    if (self)
        self->m_empresa = empresa;
}

// An entry whose time has passed no longer blocks, but it stays with its count. If a printer fails
// at 0 s and again at 6 s, the second failure rests it for 10 s, until 16 s.
bool BackgroundPrintService::impresoraEnPausa(const QString &target) const {
    const auto it = m_backoff.constFind(target);
    return it != m_backoff.constEnd() && Clock::now() < it->until;
}

void BackgroundPrintService::fallaImpresora(const QString &target) {
    Backoff &b = m_backoff[target];
    ++b.failures;
    b.until = Clock::now() + print_job_monitor::detail::backoffDelay(b.failures, m_timings.backoffInicial,
                                                                     m_timings.backoffMaximo);
    if (m_running && target.startsWith(QLatin1String("tcp://")) && !m_sondeo.isActive())
        m_sondeo.start(m_timings.sondeo);
}

void BackgroundPrintService::exitoImpresora(const QString &target) {
    m_backoff.remove(target);
}

void BackgroundPrintService::sondearImpresoras() {
    // A printer no purpose prints to any more (another was chosen) is not asked again.
    const QSet<QString> elegidas{targetFor(kCaja), targetFor(kCocina)};
    for (auto it = m_backoff.begin(); it != m_backoff.end();)
        it = elegidas.contains(it.key()) ? std::next(it) : m_backoff.erase(it);
    // Every network printer whose last print failed, its pause over or not: between the end of a
    // pause and the next tick's attempt it is just as likely to come back.
    bool enPausa = false;
    for (auto it = m_backoff.cbegin(); it != m_backoff.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("tcp://")))
            continue;
        enPausa = true;
        if (!m_sondeando.contains(it.key())) {
            QCoro::Task<> probing = sondear(it.key()); // runs on by itself
        }
    }
    if (!enPausa)
        m_sondeo.stop();
}

QCoro::Task<> BackgroundPrintService::sondear(QString target) {
    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    m_sondeando.insert(target);
    QCoro::Task<raw_printer::ProbeResult> probing = raw_printer::probarImpresoraTcp(target);
    const raw_printer::ProbeResult probe = co_await probing;
    if (!self)
        co_return;
    self->m_sondeando.remove(target);
    if (!probe.listo || self->m_generation != generation || !self->m_backoff.contains(target))
        co_return;
    // Back: what waited for it goes now, not when its pause would have ended.
    self->exitoImpresora(target);
    self->report(QStringLiteral("Impresora lista: ") + target);
    self->pollNow();
}

void BackgroundPrintService::conocerImpresoras() {
    for (const QString &destino : std::as_const(m_destinations)) {
        const QString target = targetFor(destino);
        if (!target.startsWith(QLatin1String("tcp://")) || m_conocidas.contains(target))
            continue;
        m_conocidas.insert(target);
        QCoro::Task<> asking = preguntarAlEmpezar(target); // runs on by itself
    }
}

QCoro::Task<> BackgroundPrintService::preguntarAlEmpezar(QString target) {
    // Otherwise each of the first tickets to a printer that never answers status would wait out
    // the whole status wait, holding the printer, before the station knew.
    QPointer<BackgroundPrintService> self(this);
    const quint64 generation = m_generation;
    const auto sigue = [&self, &target, generation] {
        return self && self->m_generation == generation && !raw_printer::omiteEstado(target) &&
               self->m_conocidas.contains(target);
    };
    if (!sigue())
        co_return;
    // The first alone: a printer that answers, refuses or is not there needs no more questions.
    QCoro::Task<raw_printer::ProbeResult> first = raw_printer::probarImpresoraTcp(target);
    const raw_printer::ProbeResult probe = co_await first;
    if (!self || probe.respondio || !probe.conectado || !sigue())
        co_return;
    // The others at once: one after another they would keep the first tickets waiting for an
    // answer for longer. Behind a ticket on a printer that serves one connection at a time they
    // wait their turn, and the ticket is not held up by them.
    std::vector<QCoro::Task<raw_printer::ProbeResult>> rest;
    for (int i = 1; i < raw_printer::kImpresionesSinEstado; ++i)
        rest.push_back(raw_printer::probarImpresoraTcp(target));
    for (QCoro::Task<raw_printer::ProbeResult> &question : rest)
        co_await question;
}

// Does not poll by itself; waiting jobs go out at the next tick or event. The target is trimmed to
// match the keys made by targetFor().
void BackgroundPrintService::impresoraProbada(const QString &target) {
    for (BackgroundPrintService *m : std::as_const(monitors()))
        m->exitoImpresora(target.trimmed());
}

QList<qint64> BackgroundPrintService::confirmacionesPendientes() {
    QList<qint64> ids = leerIds(kConfirmacionesPendientes);
    for (qint64 id : leerIds(kConfirmacionesSinItems))
        if (!ids.contains(id))
            ids << id;
    return ids;
}

QSet<qint64> BackgroundPrintService::trabajosOmitidos() {
    return omitidos();
}

std::optional<qint64> BackgroundPrintService::jobId(const QJsonValue &value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // toInteger() gives 0 for a number with a fraction, so 7.5 fails the comparison below and
        // is refused, while 7.0 gives 7. Large ids keep their exact value because the integer, not
        // the double, is returned.
        const qint64 i = value.toInteger();
        if (static_cast<double>(i) == d)
            return i;
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 i = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
    }
    return std::nullopt;
}

// Text that is not a JSON object gives an empty payload, which propositoImpresora() then sends to
// the "caja" printer.
QJsonObject BackgroundPrintService::payloadFromJob(const QJsonObject &job) {
    const QJsonValue payload = job.value(QStringLiteral("payload"));
    if (payload.isObject())
        return payload.toObject();
    if (payload.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return {};
}

bool BackgroundPrintService::tienePayload(const QJsonObject &job) {
    const QJsonValue payload = job.value(QStringLiteral("payload"));
    return payload.isObject() ||
           (payload.isString() && QJsonDocument::fromJson(payload.toString().toUtf8()).isObject());
}

escpos::EscPosResult BackgroundPrintService::documentoPara(const QJsonObject &payload,
                                                           const api::EmpresaInfo &empresa) {
    if (payload.value(QStringLiteral("tipo")).toString() == QLatin1String("ticket"))
        return escpos::crearEscPosDesdePayload(payload, empresa.nombre, empresa.correo, empresa.sitioWeb);
    return escpos::crearEscPos(payload);
}

QString BackgroundPrintService::normalizarCategoria(const QJsonValue &value) {
    QString text = value.isNull() || value.isUndefined() ? QString() : json::readString(value);
    text = text.toLower().trimmed();
    static const struct {
        QChar from;
        QChar to;
    } acentos[] = {{QChar(0x00E1), u'a'},
                   {QChar(0x00E9), u'e'},
                   {QChar(0x00ED), u'i'},
                   {QChar(0x00F3), u'o'},
                   {QChar(0x00FA), u'u'}};
    for (const auto &a : acentos)
        text.replace(a.from, a.to);
    // The same vowels read as Latin-1 from their UTF-8 bytes: "Ã" and a second character. The text
    // was lower-cased first, so "Ã" (U+00C3) is now "ã" (U+00E3); both are matched.
    static const struct {
        QChar second;
        QChar to;
    } malDecodificadas[] = {{QChar(0x00A1), u'a'},
                            {QChar(0x00A9), u'e'},
                            {QChar(0x00AD), u'i'},
                            {QChar(0x00B3), u'o'},
                            {QChar(0x00BA), u'u'}};
    for (const auto &m : malDecodificadas) {
        text.replace(QString(QChar(0x00C3)) + m.second, QString(m.to));
        text.replace(QString(QChar(0x00E3)) + m.second, QString(m.to));
    }
    return text;
}

QString BackgroundPrintService::categoriaItem(const QJsonObject &item) {
    for (const char *field : {"categoria", "tipo", "tipo_plato", "categoria_plato"}) {
        const QJsonValue v = item.value(QLatin1String(field));
        // The first field present decides, even if it normalises to nothing; the later ones are
        // not tried then.
        if (!v.isUndefined() && !v.isNull())
            return normalizarCategoria(v);
    }
    return {};
}

QSet<QString> BackgroundPrintService::categoriasSeleccionadas() {
    const QStringList stored =
        SettingsStore::instance().getStringList(QString::fromLatin1(kComandaCategorias));
    if (stored.isEmpty())
        return {QStringLiteral("comida"), QStringLiteral("comidas")};
    QSet<QString> set;
    for (const QString &c : stored) {
        const QString n = normalizarCategoria(c);
        if (!n.isEmpty())
            set.insert(n);
    }
    return set;
}

QJsonObject BackgroundPrintService::payloadFiltradoParaImpresion(const QJsonObject &payload) {
    // Tested here as well so that other kinds of payload do not cost a read of the settings.
    if (payload.value(QStringLiteral("tipo")).toString() != QLatin1String("comanda"))
        return payload;
    return payloadFiltradoParaImpresion(payload, categoriasSeleccionadas());
}

QJsonObject BackgroundPrintService::payloadFiltradoParaImpresion(const QJsonObject &payload,
                                                                 const QSet<QString> &categorias) {
    if (payload.value(QStringLiteral("tipo")).toString() != QLatin1String("comanda"))
        return payload;
    QJsonArray kept;
    for (const QJsonValue item : payload.value(QStringLiteral("items")).toArray()) {
        const QString categoria = categoriaItem(item.toObject());
        if (categoria.isEmpty() ? categorias.isEmpty() : categorias.contains(categoria))
            kept.append(item);
    }
    QJsonObject out = payload;
    out.insert(QStringLiteral("items"), kept);
    return out;
}

// Decides the printer as well as the document name. A missing or unknown `tipo` counts as a bill.
QString BackgroundPrintService::propositoImpresora(const QJsonObject &payload) {
    return payload.value(QStringLiteral("tipo")).toString() == QLatin1String("comanda") ? kCocina : kCaja;
}

QString BackgroundPrintService::nombreDocumento(const QJsonObject &payload) {
    return propositoImpresora(payload) == kCocina ? QStringLiteral("Orvane Comanda")
                                                  : QStringLiteral("Orvane Ticket");
}

#include "print_job_monitor.moc"
