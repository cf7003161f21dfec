#pragma once

#include "app/shell/page_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// The AI sales forecast that follows every analytics summary: the summary goes to the account
// service, whose answer feeds the dashboard's insight, the chart's forecast line, the next-cut
// estimate and the BI confidence.
namespace inicio {

// How long the whole forecast may take (every candidate and retry included).
inline constexpr std::chrono::milliseconds kLimitePronosticoIa{18000};

inline constexpr char kSinHistorialIa[] = "Aun no hay ventas cerradas para que la IA genere un pronostico.";
// The insight while the forecast is on its way, and once it got no answer at all.
inline constexpr char kGenerandoIa[] = "Generando analisis BI con IA del VPS...";
inline constexpr char kPronosticoSinRespuesta[] = "No pude generar el pronostico IA (sin respuesta).";

// What the dashboard does with one forecast. The caller applies it in one state update, and only
// when its page still exists.
struct PronosticoIa {
    enum class Resultado {
        SinHistorial, // no closed sales: nothing was sent; `insight` says so
        Rechazado,    // the server answered another status than 200: `insight` holds its message
        Actualizado,  // 200: every field below replaces the dashboard's
        Fallido,      // no answer (time limit, no server): the dashboard keeps what it had
    };
    Resultado resultado = Resultado::Fallido;
    // The insight text to show; nothing keeps the current one.
    std::optional<QString> insight;
    // Only for Actualizado: the estimate of the next cash cut (nothing when absent or not a
    // number: the dashboard stores 0 and hides its line), the forecast points, the BI metrics.
    std::optional<double> proximoCorte;
    QList<QJsonObject> pronostico;
    QJsonObject biMetricas;
    // Only for Fallido: what went wrong, for the diagnostic log.
    QString error;

    // Whether the dashboard changes at all.
    bool cambiaTablero() const { return resultado != Resultado::Fallido; }
};

// The insight the dashboard shows after `r` when it shows `actual` now; nothing keeps `actual`. A
// forecast that got no answer replaces only the text that said it was on its way, so the
// dashboard never promises an analysis that is not coming (other texts, such as a failed summary's,
// stay).
std::optional<QString> insightTras(const PronosticoIa &r, const QString &actual);

// The load kind of a forecast among its owner's loads.
inline constexpr char kCargaPronostico[] = "pronostico_ia";

// Asks for the forecast of `resumen` (the analytics summary, or the dashboard's own figures when
// the summary could not be had; see the dashboard's loader) for `owner`, whose loads `loads`
// numbers. `limite` caps the whole request. Nothing once `owner` is deleted or a newer forecast
// began (its summary is the one that counts).
QCoro::Task<std::optional<PronosticoIa>>
cargarPronosticoIa(QObject *owner, LoadGenerations &loads, QJsonObject resumen,
                   std::chrono::milliseconds limite = kLimitePronosticoIa);

namespace detail {
// The request body: `ventas_historial` and `resumen` with exactly the keys the service reads (null
// for those the summary lacks).
QByteArray cuerpoPronostico(const QJsonObject &resumen, const QList<QJsonObject> &historial);
// The outcome of an answer of status `status` with the decoded body `data` (empty when it is no
// JSON object).
PronosticoIa leerRespuesta(int status, const QJsonObject &data);
} // namespace detail

} // namespace inicio
