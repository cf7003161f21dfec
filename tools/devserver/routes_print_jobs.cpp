/*
 * Serves the print-job routes on the Business and Local services, both working on the server's one
 * DemoData. Two GET routes read the jobs, while a single POST wildcard leads to accion, which
 * finds the job and moves it between the three states. A kitchen job goes through authorize, claim
 * and done; other destinations need no authorize, and release takes a claimed job back to
 * "pendiente". accion edits a copy of the job, so a step counts only once that copy is put back
 * into the list.
 */
#include "devserver/routes.h"

// The print-job protocol: queues per destination, an atomic claim (the server runs one request at
// a time, so of two claimers exactly one finds the job "pendiente"), release, authorize, done and
// the history. Every change is announced as "print_jobs.updated" with the job, its destination and
// the action, so that a client can tell the echo of its own step from news.
namespace devroutes {

namespace {

// Defined above registrar, these strings are built before it, since the globals of one source file
// are initialized from top to bottom. kEstado is both the key inside a job and the name of a query
// parameter of the listing.
const QString kEstado = QStringLiteral("estado");
const QString kPendiente = QStringLiteral("pendiente");
const QString kEnImpresion = QStringLiteral("en_impresion");
const QString kImpreso = QStringLiteral("impreso");

void anunciar(DevServer &server, const QJsonObject &job, const QString &accion) {
    server.emitEvent(QStringLiteral("print_jobs.updated"),
                     {{QStringLiteral("job_id"), job.value(QStringLiteral("id"))},
                      {QStringLiteral("destino"), job.value(QStringLiteral("destino"))},
                      {QStringLiteral("accion"), accion}});
}

DevServer::Reply accion(DevServer &server, const DevServer::Request &r) {
    DevServer::Reply reply;
    if (!requireSession(server, r, &reply))
        return reply;
    // "/print_jobs/<id>/<action>"
    const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool ok = false;
    // "/print_jobs/12/claim" splits into three parts and gives id 12. With
    // "/print_jobs/abc/claim", or with a part too few or too many, ok stays false and the answer
    // is 404.
    const qint64 id = parts.size() == 3 ? parts.at(1).toLongLong(&ok) : 0;
    if (!ok)
        return DevServer::Reply::error(404, QStringLiteral("Ruta no encontrada"));
    DemoData &data = server.data();
    const qsizetype index = data.printJobIndex(id);
    if (index < 0)
        return DevServer::Reply::error(404, QStringLiteral("Trabajo de impresion no encontrado"));
    // A QJsonArray hands out its elements by value here, so changes to job reach the list only
    // through replace(index, job).
    QJsonObject job = data.printJobs.at(index).toObject();
    const QString estado = job.value(kEstado).toString();
    const QString que = parts.at(2);
    // Captures by reference, so it stores whatever job holds when it is called. The job is stored
    // before it is announced, so a client that reloads on the event finds the new state.
    auto guardar = [&](const QString &hecho) {
        data.printJobs.replace(index, job);
        anunciar(server, job, hecho);
    };

    if (que == QLatin1String("claim")) {
        // Only destination "cocina" waits for an authorization; a job for another destination can
        // be claimed as soon as it is "pendiente".
        const bool autorizado = job.value(QStringLiteral("destino")).toString() != QLatin1String("cocina") ||
                                job.value(QStringLiteral("autorizado")).toBool();
        if (estado != kPendiente || !autorizado)
            return DevServer::Reply::json(
                QJsonObject{{QStringLiteral("claimed"), false},
                            {QStringLiteral("error"), QStringLiteral("Trabajo no disponible")}},
                409);
        job.insert(kEstado, kEnImpresion);
        // Dereferences the account directly, relying on the session check at the top having
        // passed.
        job.insert(QStringLiteral("claimed_by"), server.accountForToken(r.bearer())->id);
        data.printJobs.replace(index, job);
        return DevServer::Reply::json(
            QJsonObject{{QStringLiteral("claimed"), true}, {QStringLiteral("job"), job}});
    }
    if (que == QLatin1String("release")) {
        if (estado != kEnImpresion)
            return DevServer::Reply::error(409, QStringLiteral("El trabajo no estaba tomado"));
        job.insert(kEstado, kPendiente);
        // A waiting job must not name a holder; the next claim writes its own.
        job.remove(QStringLiteral("claimed_by"));
        // A comanda that failed to print is shown to the kitchen again until it is authorized anew.
        if (job.value(QStringLiteral("destino")).toString() == QLatin1String("cocina") &&
            job.value(QStringLiteral("autorizado")).toBool())
            job.insert(QStringLiteral("liberado"), true);
        guardar(QStringLiteral("release"));
        return DevServer::Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (que == QLatin1String("done")) {
        // A repeated done (its first answer was lost) is answered like the first one.
        if (estado != kImpreso) {
            // Written on the first done only, so a repeat keeps the first printed_at and sends no
            // second event.
            job.insert(kEstado, kImpreso);
            job.insert(QStringLiteral("printed_at"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            guardar(QStringLiteral("done"));
        }
        return DevServer::Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (que == QLatin1String("authorize")) {
        if (estado == kImpreso)
            return DevServer::Reply::error(409, QStringLiteral("El trabajo ya fue impreso"));
        // Saves and announces only when something changes: a first authorization, or a new one
        // after a release set "liberado". Authorizing an already authorized job without that mark
        // still answers ok, but emits nothing.
        if (!job.value(QStringLiteral("autorizado")).toBool() || job.contains(QStringLiteral("liberado"))) {
            job.insert(QStringLiteral("autorizado"), true);
            job.remove(QStringLiteral("liberado"));
            guardar(QStringLiteral("authorize"));
        }
        return DevServer::Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    return DevServer::Reply::error(404, QStringLiteral("Ruta no encontrada"));
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;

    server.route("GET", QStringLiteral("/print_jobs"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        const QString destino = r.query.queryItemValue(QStringLiteral("destino"));
        // An absent parameter reads as an empty string, so both cases end in 400. The state is
        // passed on even when empty.
        if (destino.isEmpty())
            return DevServer::Reply::error(400, QStringLiteral("Falta el campo destino"));
        return DevServer::Reply::json(s->data().listarPrintJobs(destino, r.query.queryItemValue(kEstado)));
    });

    server.route("GET", QStringLiteral("/print_jobs/history"), both, [s](const DevServer::Request &r) {
        DevServer::Reply reply;
        if (!requireSession(*s, r, &reply))
            return reply;
        return DevServer::Reply::json(
            s->data().historialPrintJobs(r.query.queryItemValue(QStringLiteral("destino")),
                                         r.query.queryItemValue(QStringLiteral("fecha"))));
    });

    // The wildcard has to cover both the id and the action. It does not compete with
    // "/print_jobs/history", which is registered for GET.
    server.route("POST", QStringLiteral("/print_jobs/*"), both,
                 [s](const DevServer::Request &r) { return accion(*s, r); });
});

} // namespace devroutes
