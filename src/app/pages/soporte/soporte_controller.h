#pragma once

#include "app/shell/page_controller.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace soporte {

// One line of the conversation, as shown: "Usuario: ..." or "Bot: ...".
struct ChatBubble {
    QString text;
    bool fromUser = false;
    friend bool operator==(const ChatBubble &, const ChatBubble &) = default;
};

inline constexpr char kSinHistorialBi[] =
    "BI: Sin ventas cerradas no hay base confiable para pronosticar. Accion: cierra cuentas reales en caja y "
    "valida que ventas por mesa alimenten el historico. Confianza: insuficiente.";

// The restaurant's figures that travel with every message, so the assistant answers about this
// restaurant. The defaults are those of a dashboard that has loaded nothing yet.
// The soporte page fills it from the shell's shared data (RestaurantData) at every message.
struct ContextoSoporte {
    int totalProductos = 0;
    int totalMesas = 0;
    int totalPlatos = 0;
    int totalMeseros = 0;
    int totalVentasRegistradas = 0;

    double promedioPorCorte = 0;
    double ventaMinima = 0;
    double ventaMaxima = 0;
    double variacionUltimoCorte = 0;
    double promedioPropinas = 0;
    QString platoLider = QStringLiteral("Sin datos");
    qint64 platoLiderCantidad = 0;
    QString platoMenorSalida = QStringLiteral("Sin datos");
    qint64 platoMenorSalidaCantidad = 0;
    double promedioVentasPorPlato = 0;
    QJsonObject biMetricas; // its "confianza" travels
    QString insight = QString::fromUtf8(kSinHistorialBi);
    QList<QJsonObject> mesasTop;
    QList<QJsonObject> inventarioBajo;
    QList<QJsonObject> eficienciaPersonal;
    QList<QJsonObject> pronostico;
};

// The conversation as a list model (Qt::DisplayRole: the line; kFromUserRole: who wrote it).
class Conversacion : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kFromUserRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatBubble> &mensajes() const { return m_mensajes; }
    void agregar(const ChatBubble &bubble);

private:
    QList<ChatBubble> m_mensajes;
};

namespace detail {
// The chat request body: {"mensaje", "contexto"} with the counts and the business snapshot (the
// first 5 tables, 8 low-stock products, 5 staff entries and 4 forecast points).
QByteArray cuerpoChat(const QString &mensaje, const ContextoSoporte &contexto);
// The bot's reply in an answer of any status: respuesta, else message, else "Sin respuesta";
// nothing when the body is not a JSON object.
std::optional<QString> respuestaBot(const QByteArray &body);
} // namespace detail

} // namespace soporte

// The "Soporte" page's state: the conversation with the AI assistant and the message being typed.
// Both live until logout, across tab switches.
class SoporteController : public PageController {
    Q_OBJECT
public:
    using Proveedor = std::function<soporte::ContextoSoporte()>;

    explicit SoporteController(PageContext context, QObject *parent = nullptr);

    soporte::Conversacion *conversacion() { return &m_conversacion; }
    const QList<soporte::ChatBubble> &mensajes() const { return m_conversacion.mensajes(); }

    // The text in the input field (kept so it survives a rebuilt page).
    QString borrador() const { return m_borrador; }
    void setBorrador(const QString &text) { m_borrador = text; }

    // Where the figures sent with each message come from (read at the moment of sending).
    void setProveedorContexto(Proveedor proveedor) { m_proveedor = std::move(proveedor); }
    soporte::ContextoSoporte contexto() const;

    // Sends the draft: a blank one does nothing; else the user's line is appended, the draft
    // cleared and the reply appended when it arrives. Several may be in flight; replies are
    // appended in the order they arrive. Ends when the reply (or the error line) is appended.
    QCoro::Task<> enviarMensaje();

signals:
    // A line was appended; the view scrolls to the end.
    void mensajeAgregado();
    void borradorChanged(const QString &text);

private:
    void agregar(const soporte::ChatBubble &bubble);

    soporte::Conversacion m_conversacion;
    QString m_borrador;
    Proveedor m_proveedor;
};
