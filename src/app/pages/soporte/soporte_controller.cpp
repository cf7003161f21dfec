/*
 * Holds the support chat: a list model of lines, the JSON sent to the assistant, the reading of
 * its answer, and the controller that ties them together. enviarMensaje drives it all: it appends
 * the user's line, builds the body from the draft and the current figures, waits for the answer,
 * then appends a reply or an error line. Lines enter the model through the controller's agregar,
 * so each one is also announced by mensajeAgregado.
 */
#include "app/pages/soporte/soporte_controller.h"

#include "common/json_readers.h"
#include "net/api.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace soporte {

int Conversacion::rowCount(const QModelIndex &parent) const {
    // The list is flat: only the invisible root has rows, and a line has no children.
    return parent.isValid() ? 0 : int(m_mensajes.size());
}

QVariant Conversacion::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_mensajes.size())
        return {};
    const ChatBubble &b = m_mensajes.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return b.text;
    case Qt::AccessibleDescriptionRole:
        // A reader says who wrote the line, as the bubble's side and tint show it.
        return b.fromUser ? QStringLiteral("Enviado por ti") : QStringLiteral("Respuesta del asistente");
    case kFromUserRole:
        return b.fromUser;
    default:
        return {};
    }
}

QHash<int, QByteArray> Conversacion::roleNames() const {
    return {{Qt::DisplayRole, "text"}, {kFromUserRole, "fromUser"}};
}

void Conversacion::agregar(const ChatBubble &bubble) {
    // The new row's index is the size before the append. The append must stay between the begin
    // and end calls, or attached views lose track of the rows.
    const int row = int(m_mensajes.size());
    beginInsertRows({}, row, row);
    m_mensajes.append(bubble);
    endInsertRows();
}

namespace detail {

namespace {

// Copies at most n entries from the front, in order; a shorter list is copied whole and an empty
// one gives an empty array.
QJsonArray primeros(const QList<QJsonObject> &list, qsizetype n) {
    QJsonArray out;
    for (qsizetype i = 0; i < list.size() && i < n; ++i)
        out.append(list.at(i));
    return out;
}

} // namespace

QByteArray cuerpoChat(const QString &mensaje, const ContextoSoporte &c) {
    // A missing key is sent as an explicit null. An undefined value would make QJsonObject drop
    // the key from the body altogether.
    const QJsonValue confianza = c.biMetricas.contains(QStringLiteral("confianza"))
                                     ? c.biMetricas.value(QStringLiteral("confianza"))
                                     : QJsonValue(QJsonValue::Null);
    const QJsonObject bi{
        {QStringLiteral("promedio_por_corte"), c.promedioPorCorte},
        {QStringLiteral("venta_minima"), c.ventaMinima},
        {QStringLiteral("venta_maxima"), c.ventaMaxima},
        {QStringLiteral("variacion_ultimo_corte"), c.variacionUltimoCorte},
        {QStringLiteral("promedio_propinas"), c.promedioPropinas},
        {QStringLiteral("plato_lider"), c.platoLider},
        {QStringLiteral("plato_lider_cantidad"), c.platoLiderCantidad},
        {QStringLiteral("plato_menor_salida"), c.platoMenorSalida},
        {QStringLiteral("plato_menor_salida_cantidad"), c.platoMenorSalidaCantidad},
        {QStringLiteral("promedio_ventas_por_plato"), c.promedioVentasPorPlato},
        {QStringLiteral("confianza"), confianza},
        {QStringLiteral("insight"), c.insight},
        {QStringLiteral("mesas_top"), primeros(c.mesasTop, 5)},
        {QStringLiteral("inventario_bajo"), primeros(c.inventarioBajo, 8)},
        {QStringLiteral("eficiencia_personal"), primeros(c.eficienciaPersonal, 5)},
        {QStringLiteral("pronostico"), primeros(c.pronostico, 4)},
    };
    const QJsonObject contexto{
        {QStringLiteral("total_productos"), c.totalProductos},
        {QStringLiteral("total_mesas"), c.totalMesas},
        {QStringLiteral("total_platos"), c.totalPlatos},
        {QStringLiteral("total_meseros"), c.totalMeseros},
        {QStringLiteral("total_ventas_registradas"), c.totalVentasRegistradas},
        {QStringLiteral("business_intelligence"), bi},
    };
    const QJsonObject body{{QStringLiteral("mensaje"), mensaje.trimmed()},
                           {QStringLiteral("contexto"), contexto}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QString> respuestaBot(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Malformed text and a top-level array both end here with no value, which the caller turns
    // into an error line. An empty object passes and gives "Sin respuesta".
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject data = doc.object();
    QString reply = QStringLiteral("Sin respuesta");
    // The order is the priority: a blank "respuesta" with "message" set to "Hola" gives "Hola".
    // Trimming serves only the test; the reply keeps its own spacing.
    for (const auto *key : {"respuesta", "message"}) {
        const QJsonValue v = data.value(QLatin1String(key));
        // A blank reply would show an empty bot line: it counts as absent.
        if (!v.isUndefined() && !v.isNull() && !json::readString(v).trimmed().isEmpty()) {
            reply = json::readString(v);
            break;
        }
    }
    return reply;
}

} // namespace detail

} // namespace soporte

using soporte::ChatBubble;

SoporteController::SoporteController(PageContext context, QObject *parent)
    : PageController(std::move(context), parent) {}

soporte::ContextoSoporte SoporteController::contexto() const {
    // Calling an empty std::function throws, so without a provider the default figures are sent.
    return m_proveedor ? m_proveedor() : soporte::ContextoSoporte();
}

// The model is changed before the signal, so a view that scrolls to the end finds the new row
// already there.
void SoporteController::agregar(const ChatBubble &bubble) {
    m_conversacion.agregar(bubble);
    emit mensajeAgregado();
}

QCoro::Task<> SoporteController::enviarMensaje() {
    // A trimmed copy is taken first, because the draft is cleared before the request body is built
    // from it.
    const QString text = m_borrador.trimmed();
    if (text.isEmpty())
        co_return;
    agregar({QStringLiteral("Usuario: ") + text, true});
    m_borrador.clear();
    emit borradorChanged(m_borrador);

    // The body, figures included, is complete before the wait begins, so later changes to the data
    // or the draft do not affect a message already sent.
    PageRequest chat{.method = PageRequest::Post,
                     .url = api::account(QLatin1String(api::kAiChat)),
                     .body = soporte::detail::cuerpoChat(text, contexto()),
                     .decode = false};
    const std::optional<PageAnswer> r = co_await request(std::move(chat));
    // Without an answer object the send ends quietly: the user's line stays, and neither a reply
    // nor an error line follows.
    if (!r)
        co_return;
    // The HTTP status is not looked at here: an error answer whose body is a JSON object is shown
    // as the bot's reply. A request that got no answer, or a body that is not an object, takes the
    // error path.
    const std::optional<QString> reply = r->answered ? soporte::detail::respuestaBot(r->body) : std::nullopt;
    if (!reply) {
        qDebug().noquote() << QStringLiteral("Error: ") +
                                  (r->answered ? QStringLiteral("la respuesta no es un objeto JSON")
                                               : r->error);
        agregar({QStringLiteral("Bot: Ocurrió un error al enviar el mensaje."), false});
        co_return;
    }
    agregar({QStringLiteral("Bot: ") + *reply, false});
}
