#pragma once

#include "net/api.h"
#include "net/realtime_io.h"
#include "printing/escpos.h"
#include "printing/raw_printer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The background print-job monitor: polls the server's print queues of this station's
// destinations ("caja" bills, "cocina" kitchen orders), claims each job, keeps only the kitchen's
// categories, builds the ESC/POS document and prints it on the printer chosen for its purpose, then
// reports the job done. A failure after the claim releases the job so that another poll or station
// prints it.
//
// A bill ("tipo" "ticket") is printed in the cash register's layout, with the company record as
// its fallback; a comanda and anything else in the monitor's. This is the station's only claimer
// of its destinations: no page runs a print loop of its own.
//
// Beyond the plain protocol it keeps these promises:
// - every print ends, in success or failure, within a time limit, so a printer that never takes
//   the bytes cannot hold a job claimed for ever;
// - a job printed here whose `done` got no answer or a 5xx is never released nor printed again:
//   the confirmation is owed (kept in the settings store, so it survives a restart) and sent again
//   at each poll until the server answers it; a 4xx settles it too (the server will never take it);
// - after a printer fails, jobs for it wait (5 s, doubling up to 60 s; a success or a printer test
//   clears it), and the server's echo of our own release does not trigger another poll; meanwhile a
//   network printer is asked for its status every 2 s, and once it is back the jobs go at once;
// - a job whose payload is not an object is never printed (it would come out as a blank bill): it
//   is released once and left alone by this station until the process ends;
// - when it starts, and whenever a purpose's network printer changes, it asks that printer for its
//   status (nothing on paper) up to three times, so that a printer that never answers is known
//   within one status wait of the start, and a ticket already waiting for its answer stops then.
//
//     auto *monitor = new BackgroundPrintService({"caja", "cocina"}, [](const QString &s) { ... }, this);
//     monitor->setOwnRealtime(false);      // the owner forwards its own socket's print events:
//     events->subscribe({"print_jobs.updated"}, monitor, [monitor](const QJsonObject &e) {
//         monitor->onRealtimeEvent(e);
//     });
//     monitor->start();
//     ...
//     monitor->dispose();
class BackgroundPrintService : public QObject {
    Q_OBJECT
public:
    using StatusFn = std::function<void(const QString &status)>;
    // Sends finished bytes to a printer target (document name, target); raw_printer by default.
    // `stop` is requested when the caller gives the print up.
    using PrintFn = std::function<QCoro::Task<raw_printer::RawPrintResult>(
        QByteArray bytes, QString documentName, QString target,
        std::shared_ptr<raw_printer::PrintStop> stop)>;

    // Time limits; tests shorten them.
    struct Timings {
        std::chrono::milliseconds pollInterval{5000};
        // The whole print call, connection and status check included; past it the print counts as
        // failed (the transport's own limits are shorter, this is the last word).
        std::chrono::milliseconds printTimeout{40000};
        std::chrono::milliseconds backoffInicial{5000};
        std::chrono::milliseconds backoffMaximo{60000};
        // How long the server's announcement of one of our own releases is waited for.
        std::chrono::milliseconds ecoPropio{3000};
        // How often a network printer in its back-off is asked whether it is back.
        std::chrono::milliseconds sondeo{2000};
    };

    BackgroundPrintService(QStringList destinations, StatusFn onStatus = {}, QObject *parent = nullptr);
    ~BackgroundPrintService() override;

    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }
    void setPrintFunction(PrintFn print) { m_print = std::move(print); }
    // True (the default): start() opens a realtime client of its own. False: the owner already
    // listens to the server's events and forwards them to onRealtimeEvent(), and calls pollNow()
    // when its client says quiet().
    void setOwnRealtime(bool own) { m_ownRealtime = own; }

    // Nothing for no destinations or when already running; otherwise polls at once, every
    // pollInterval, on "print_jobs.updated" and when the realtime socket goes quiet.
    void start();
    // Stops the timer and the realtime client and forgets the jobs in progress. A print already
    // under way still ends with done or release. start() may be called again.
    void dispose();

    bool isRunning() const { return m_running; }
    const QStringList &destinations() const { return m_destinations; }
    QSet<qint64> jobsInProgress() const { return m_inProgress; }
    OrvaneRealtimeClient *realtimeClient() const { return m_realtime; }

    // One poll: owed confirmations first, then each destination in order.
    QCoro::Task<> poll();
    // GET the destination's queue ("pendiente" only for "cocina") and process its jobs in order.
    // While a destination is being worked through, another call only asks for one more pass.
    QCoro::Task<> pollDestino(QString destino);
    // Claim, filter, build, print, done; release after a failure that follows the claim.
    QCoro::Task<> procesarJob(QJsonObject job);
    // POST release; its answer and errors are ignored.
    static QCoro::Task<> releaseJob(qint64 id);
    // How a `done` ended.
    enum class Confirmacion {
        Hecha,     // 2xx
        Debida,    // no answer or 5xx: owed, sent again at each poll
        Rechazada, // 4xx: the server will never take it; settled and logged
    };
    // POST done for a job finished here (printed, or `sinItems`: nothing of it to print). Unless
    // owed, the job is settled; while owed it is never released nor printed again.
    static QCoro::Task<Confirmacion> confirmarImpreso(qint64 id, bool sinItems = false);

    // --- Print jobs (shared with the kitchen screen) ---------------------------------------------
    // The job's `payload`: decoded when text, copied when an object, else empty.
    static QJsonObject payloadFromJob(const QJsonObject &job);
    // Whether the job carries a payload that is an object (or the JSON text of one).
    static bool tienePayload(const QJsonObject &job);
    // The document for a payload: a bill in the cash register's layout (blank company fields from
    // `empresa`), anything else in the monitor's.
    static escpos::EscPosResult documentoPara(const QJsonObject &payload, const api::EmpresaInfo &empresa);
    // A comanda keeps only the items of `categorias`; every other kind passes unchanged.
    static QJsonObject payloadFiltradoParaImpresion(const QJsonObject &payload,
                                                    const QSet<QString> &categorias);
    // The same with the station's stored categories.
    static QJsonObject payloadFiltradoParaImpresion(const QJsonObject &payload);
    // Lower case, trimmed, accents (and their mis-decoded UTF-8 forms) folded to plain vowels.
    static QString normalizarCategoria(const QJsonValue &value);
    // The normalised first of `categoria`, `tipo`, `tipo_plato`, `categoria_plato` present and not null.
    static QString categoriaItem(const QJsonObject &item);
    // The stored kitchen categories, normalised, blanks dropped; {"comida", "comidas"} when none stored.
    static QSet<QString> categoriasSeleccionadas();
    // "cocina" for a comanda, "caja" for anything else.
    static QString propositoImpresora(const QJsonObject &payload);
    // "Orvane Comanda" or "Orvane Ticket".
    static QString nombreDocumento(const QJsonObject &payload);
    // The job's `id` as an integer (a number or an integer text); nothing otherwise.
    static std::optional<qint64> jobId(const QJsonValue &value);

    // A printer test succeeded on `target` (empty: the default printer): every monitor of this
    // process lets jobs go to it again at once.
    static void impresoraProbada(const QString &target);

    // Confirmations owed: ids of jobs finished here whose `done` has not been answered.
    static QList<qint64> confirmacionesPendientes();
    // Jobs this process will not touch again: their payload was not an object.
    static QSet<qint64> trabajosOmitidos();

    static constexpr auto kComandaCategorias = "orvane_comanda_categorias";
    static constexpr auto kConfirmacionesPendientes = "orvane_print_jobs_done_pendientes";
    // The owed ones that had nothing to print: resent, they are not reported as printed.
    static constexpr auto kConfirmacionesSinItems = "orvane_print_jobs_done_sin_items";

public slots:
    // A realtime event from the owner's hub (or the monitor's own client).
    void onRealtimeEvent(const QJsonObject &event);
    // Polls now, without waiting for the next tick; only while running.
    void pollNow();

signals:
    void statusChanged(const QString &status);

private:
    struct Backoff {
        int failures = 0;
        std::chrono::steady_clock::time_point until;
    };
    struct Eco {
        qint64 id = 0;
        std::chrono::steady_clock::time_point until;
    };

    void report(const QString &status);
    QCoro::Task<> enviarConfirmacionesPendientes();
    QCoro::Task<> leerCola(QString destino);
    QCoro::Task<> asegurarEmpresa();
    bool impresoraEnPausa(const QString &target) const;
    void fallaImpresora(const QString &target);
    void exitoImpresora(const QString &target);
    void sondearImpresoras();
    QCoro::Task<> sondear(QString target);
    void conocerImpresoras();
    QCoro::Task<> preguntarAlEmpezar(QString target);

    QStringList m_destinations;
    StatusFn m_onStatus;
    Timings m_timings;
    PrintFn m_print;
    bool m_ownRealtime = true;
    bool m_running = false;
    quint64 m_generation = 0;
    QTimer m_timer;
    QTimer m_sondeo;
    QSet<QString> m_sondeando;
    QSet<QString> m_conocidas; // network printers asked since start()
    QPointer<OrvaneRealtimeClient> m_realtime;
    api::EmpresaInfo m_empresa;
    bool m_empresaPedida = false;
    QSet<qint64> m_inProgress;
    QSet<qint64> m_confirmando;
    QSet<QString> m_destinosActivos;
    QSet<QString> m_destinosOtraVez;
    QHash<QString, Backoff> m_backoff; // by printer target, trimmed; empty for the default printer
    QList<Eco> m_ecos;
};

namespace print_job_monitor::detail {

// Runs `print` and gives its result, or a failure once `limit` has passed without one. At the
// limit the print is stopped: a network print that had handed its whole document over ends as
// printed (its printer is only slow to answer; releasing the job would print it twice), one that
// had not is cut off with a reset so the rest never reaches the printer, and fails. A spooler call
// cannot be taken back; it ends on its own while the caller goes on.
QCoro::Task<raw_printer::RawPrintResult> printWithin(BackgroundPrintService::PrintFn print, QByteArray bytes,
                                                     QString documentName, QString target,
                                                     std::chrono::milliseconds limit);

// The wait after `failures` failures in a row (1 = the first): initial, doubled each time, capped.
std::chrono::milliseconds backoffDelay(int failures, std::chrono::milliseconds initial,
                                       std::chrono::milliseconds maximum);

} // namespace print_job_monitor::detail
