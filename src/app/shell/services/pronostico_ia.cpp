/*
 * Sends an analytics summary to the forecast service and turns the outcome into a PronosticoIa for
 * the dashboard. cargarPronosticoIa() numbers the load, starts a timer and launches the request as
 * a separate coroutine; both share one Carrera, and the timer is the single thing waited on. When
 * it fires, the shared state tells a timeout from an answer, and the detail functions build the
 * body and read the reply.
 */
#include "app/shell/services/pronostico_ia.h"

#include "common/json_readers.h"
#include "net/api.h"

#include <QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace inicio {

namespace {

// The summary keys the forecast service reads, in the order it documents them.
const QStringList &clavesResumen() {
    // Built once, on the first call. The list also acts as a filter: summary keys missing from it
    // are not copied into the body's `resumen`.
    static const QStringList keys{QStringLiteral("plato_top"),
                                  QStringLiteral("plato_top_cantidad"),
                                  QStringLiteral("platos_top"),
                                  QStringLiteral("comandas_recientes"),
                                  QStringLiteral("promedio_ventas"),
                                  QStringLiteral("variacion_ventas"),
                                  QStringLiteral("promedio_propinas"),
                                  QStringLiteral("propinas_historial"),
                                  QStringLiteral("mesas_top"),
                                  QStringLiteral("inventario_bajo"),
                                  QStringLiteral("eficiencia_personal"),
                                  QStringLiteral("bi_actual"),
                                  QStringLiteral("ia_config")};
    return keys;
}

// A present, non-null value's text, else nothing.
std::optional<QString> texto(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return json::readString(value);
}

// A number, or a text that reads as one.
std::optional<double> real(const QJsonValue &value) {
    // " 12.5 " gives 12.5; "abc", an empty text, a bool or null leaves `ok` false and gives
    // nothing, so a bad value is not mistaken for a forecast of 0.
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.isString() ? value.toString().trimmed().toDouble(&ok) : 0.0;
    return ok ? std::optional<double>(d) : std::nullopt;
}

// The request racing its time limit: whichever ends first wakes the waiting forecast. A request
// that outlives the limit keeps running; its answer is dropped.
struct Carrera {
    // Kept apart from `answer`, which is empty both before the request ends and when it ended
    // without a result.
    bool terminada = false;
    std::optional<PageAnswer> answer; // nothing: the owner went or a newer forecast began
    // Turns null when the forecast deletes the timer, so a request ending later does not touch it.
    QPointer<QTimer> timer;
};

// Takes the shared pointer by value: this coroutine may outlive the forecast that started it and
// still writes its result here.
QCoro::Task<> enviar(std::shared_ptr<Carrera> carrera, QObject *owner, LoadGenerations &loads,
                     PageRequest request) {
    QCoro::Task<std::optional<PageAnswer>> sending = requestFor(owner, loads, std::move(request));
    carrera->answer = co_await sending;
    carrera->terminada = true;
    // The result is stored first, then the timer is restarted at zero to end the wait early. It
    // can fire only from the event loop, so an answer that arrives before the wait begins still
    // wakes it.
    if (carrera->timer)
        carrera->timer->start(0);
}

} // namespace

namespace detail {

QByteArray cuerpoPronostico(const QJsonObject &resumen, const QList<QJsonObject> &historial) {
    QJsonArray ventas;
    for (const QJsonObject &v : historial)
        ventas.append(v);
    QJsonObject datos;
    // A key the summary lacks goes out as an explicit null, so the object has the same set of keys
    // in each request.
    for (const QString &key : clavesResumen())
        datos.insert(key, resumen.contains(key) ? resumen.value(key) : QJsonValue(QJsonValue::Null));
    const QJsonObject body{{QStringLiteral("ventas_historial"), ventas}, {QStringLiteral("resumen"), datos}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

PronosticoIa leerRespuesta(int status, const QJsonObject &data) {
    PronosticoIa out;
    if (status != 200) {
        out.resultado = PronosticoIa::Resultado::Rechazado;
        // A blank message would leave the dashboard without any insight: the fixed text stands in.
        const std::optional<QString> message = texto(data.value(QStringLiteral("message")));
        // With status 503 and a message of only spaces, the insight becomes "No pude generar el
        // pronostico IA (503)."
        out.insight = message && !message->trimmed().isEmpty()
                          ? *message
                          : QStringLiteral("No pude generar el pronostico IA (%1).").arg(status);
        return out;
    }
    out.resultado = PronosticoIa::Resultado::Actualizado;
    out.insight = texto(data.value(QStringLiteral("insight_ventas")));
    out.proximoCorte = real(data.value(QStringLiteral("prediccion_proximo_corte")));
    out.pronostico = json::mapList(data.value(QStringLiteral("ventas_pronostico")));
    out.biMetricas = data.value(QStringLiteral("bi_metricas")).toObject();
    return out;
}

} // namespace detail

std::optional<QString> insightTras(const PronosticoIa &r, const QString &actual) {
    // The insight of a non-failed result may itself be nothing, for instance a 200 without
    // `insight_ventas`; the current text then stays.
    if (r.resultado != PronosticoIa::Resultado::Fallido)
        return r.insight;
    if (actual == QLatin1String(kGenerandoIa))
        return QString::fromUtf8(kPronosticoSinRespuesta);
    return std::nullopt;
}

QCoro::Task<std::optional<PronosticoIa>> cargarPronosticoIa(QObject *owner, LoadGenerations &loads,
                                                            QJsonObject resumen,
                                                            std::chrono::milliseconds limite) {
    // Taken before anything else: a newer summary without closed sales also overtakes this one.
    const quint64 numero = loads.begin(kCargaPronostico);
    const QList<QJsonObject> historial = json::mapList(resumen.value(QStringLiteral("ventas_historial")));
    // Leaves before any timer or request exists, yet the load number is already taken, so an older
    // forecast still under way is discarded.
    if (historial.isEmpty()) {
        PronosticoIa out;
        out.resultado = PronosticoIa::Resultado::SinHistorial;
        out.insight = QString::fromUtf8(kSinHistorialIa);
        co_return out;
    }

    QPointer guard(owner);
    auto carrera = std::make_shared<Carrera>();
    // Has no parent on purpose: if the owner dies during the wait, the timer still fires, the
    // coroutine resumes and deletes it.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    carrera->timer = timer;
    timer->start(limite);
    PageRequest post{.method = PageRequest::Post,
                     .url = api::account(QLatin1String(api::kAiSalesForecast)),
                     .body = detail::cuerpoPronostico(resumen, historial),
                     .kind = kCargaPronostico,
                     .generation = numero};
    enviar(carrera, owner, loads, std::move(post));
    co_await qCoro(timer).waitForTimeout();
    delete timer;
    // The owner is checked first, so `loads` is not read after the owner has gone.
    if (!guard || !loads.isCurrent(kCargaPronostico, numero) || (carrera->terminada && !carrera->answer))
        co_return std::nullopt;

    // Starts out as Fallido, so the two branches without an answer only fill in `error`.
    PronosticoIa out;
    if (!carrera->terminada) {
        out.error = QStringLiteral("Tiempo de espera agotado (%1 ms)").arg(limite.count());
        loads.drop(kCargaPronostico); // the late answer lands nowhere
    } else if (!carrera->answer->answered) {
        out.error = carrera->answer->error;
    } else {
        out = detail::leerRespuesta(carrera->answer->status, carrera->answer->object());
    }
    if (!out.cambiaTablero())
        qDebug().noquote() << QStringLiteral("Error cargando pronostico IA: ") + out.error;
    co_return out;
}

} // namespace inicio
