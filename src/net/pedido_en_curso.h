#pragma once

#include "common/message_kind.h"
#include "net/api.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace secure_http {
struct Result;
}

// The order draft both order pages build and send to /realizar_pedido: the menu they pick from,
// the cart with its pending request id, the ids themselves, and the station's outbox of orders
// that no server answered.
namespace api {

// --- Request ids ---------------------------------------------------------------------------------
// "<user>-<microseconds since the epoch>-<n>", n = (r1 << 1) ^ r2, r1 and r2 in [0, 0x3fffffff).
QString requestIdPedidos(int usuarioId, qint64 micros, quint32 r1, quint32 r2);
// The same with the current time and the system's secure generator (an ordinary one without it).
QString requestIdPedidos(int usuarioId);
// "<user>-<microseconds since the epoch>-<n>", n in 0..2^32−1.
QString requestIdTitular(int usuarioId, qint64 micros, quint32 n);
// The same with the current time and n drawn by the secure generator.
QString requestIdTitular(int usuarioId);

// --- Menu ----------------------------------------------------------------------------------------
// A /platos reply read: its dishes and the text the cache keeps, or why it cannot be read.
struct MenuLeido {
    QString error; // "respuesta no es JSON", "respuesta no es una lista"; empty when read
    QList<Plato> platos;
    QString textoCache;
};
// Decodes a /platos body, on a pool thread when it is long (a big menu is hundreds of kilobytes).
QCoro::Task<MenuLeido> leerMenu(QByteArray body);
// The cached menu, decoded the same way; nothing when there is none or it is damaged.
QCoro::Task<std::optional<QList<Plato>>> leerMenuGuardado();

// --- Cart ----------------------------------------------------------------------------------------
// A cart and its pending request id. The id is made at the first send of a cart and kept across
// failed sends, so a resend carries it and the server's de-duplication keeps one order; any change
// to the cart drops it, and the next send makes a new one. While a send is in flight the cart is
// locked: the lines sent are the lines a success empties, and the id of that send stays.
class PedidoEnCurso {
public:
    const QList<LineaCarrito> &carrito() const { return m_carrito; }
    // Units of `nombre` in the cart (0 when absent).
    int cantidad(const QString &nombre) const;
    double total() const { return totalCarrito(m_carrito); }
    std::optional<QString> requestId() const { return m_requestId; }
    bool bloqueado() const { return m_bloqueado; }

    // False (nothing changes) while a send is in flight.
    bool agregar(const QString &nombre, double precio);
    bool quitar(const QString &nombre);
    // Cart and id go (a success, the order moved to the outbox, another table).
    void vaciar();
    // Locks the cart and gives the id the send carries: the pending one, else a new one from
    // `nuevo`, pending from then on.
    QString iniciarEnvio(const std::function<QString()> &nuevo);
    void terminarEnvio() { m_bloqueado = false; }

private:
    QList<LineaCarrito> m_carrito;
    std::optional<QString> m_requestId;
    bool m_bloqueado = false;
};

// --- Outcome of a send ---------------------------------------------------------------------------
enum class Desenlace {
    Guardado,     // 200: the server stored it
    SinRespuesta, // no server answered, or every one answered with a status worth retrying
    Rechazado,    // a server answered no: retrying the same order cannot help
};
Desenlace desenlace(const secure_http::Result &result);
// The same for an answer already read: whether a server answered, and with which status.
Desenlace desenlace(bool answered, int status);
// What the waiter reads when no server answered a send: the network layer's own text is English
// and technical.
QString textoSinRespuesta();

// --- Outbox --------------------------------------------------------------------------------------
// An order that no server answered, waiting to be sent by itself.
struct PedidoPorEnviar {
    QString requestId;
    QString titular;
    QString mesa;
    QString comentario;
    QList<LineaCarrito> carrito;
    QDateTime tomado;       // when the waiter pressed send
    QString ultimoError;    // the last failure, or the server's text when refused
    bool rechazado = false; // refused by a server: waits for its owner to correct or discard it

    int platos() const; // units over all lines
};

// The outbox of one signed-in user: orders kept in the settings file (per user, so they survive a
// crash or a restart and nobody else is offered them) and sent by themselves, oldest first, one at
// a time, each under its own request id, so a send whose answer was lost is stored once. They go
// at once when any request of the station is answered or the realtime client connects, otherwise
// after a back-off from 2 to 30 seconds. The shell owns one per session; both order pages use it.
class PedidosPorEnviar : public QObject {
    Q_OBJECT
public:
    struct Tiempos {
        std::chrono::milliseconds primeraEspera{2000};
        std::chrono::milliseconds maximaEspera{30000};
    };

    // Settings key of `usuarioId`'s outbox (a JSON array).
    static QString clave(int usuarioId);
    // Whether `key` is some user's outbox (or an order kept by the older one-slot pages).
    static bool esClave(const QString &key);
    // The single unsent order each page used to keep; read once into the outbox of its owner.
    static constexpr auto kPedidoPendienteAnterior = "pedido_pendiente";
    static constexpr auto kPedidoTitularPendienteAnterior = "pedido_titular_pendiente";

    PedidosPorEnviar(int usuarioId, QObject *parent = nullptr);
    ~PedidosPorEnviar() override;

    int usuarioId() const { return m_usuarioId; }
    // The orders waiting, oldest first (those a page is sending right now left out).
    QList<PedidoPorEnviar> pedidos() const;
    int cantidad() const { return int(pedidos().size()); }
    bool contiene(const QString &requestId) const;

    // Starts sending to `businessBase` (the shell's start; nothing goes out before it).
    void iniciar(const QUrl &businessBase);
    // Logout: stops for good; the orders stay in the settings file for their owner's next session.
    void dispose();
    void setTiempos(const Tiempos &tiempos) { m_tiempos = tiempos; }
    // Sends what waits now instead of at the end of the back-off.
    void enviarAhora();
    bool enviando() const { return m_enviando; }
    // The wait before the next automatic try (0 when none is planned).
    std::chrono::milliseconds esperaActual() const;

    // A page's own send: kept in the file before it leaves, so a crash in between never loses it,
    // and left to the page until it calls one of the two below.
    void reservar(const PedidoPorEnviar &pedido);
    // The page's send was answered (stored, or refused and kept in the page's cart): it goes.
    void soltar(const QString &requestId);
    // No server answered the page's send: the outbox sends it from now on. A refused one
    // (`rechazado`, the page gone meanwhile) waits for its owner instead.
    void encolar(const QString &requestId, const QString &error, bool rechazado = false);
    // The page's send ended as `desenlace`: stored goes, unanswered is the outbox's from now on
    // (with `error`), refused goes back to the page's cart while the page is there, else it waits
    // refused for its owner.
    void terminarEnvio(const QString &requestId, Desenlace desenlace, const QString &error,
                       bool paginaPresente);
    // The owner gave it up.
    void descartar(const QString &requestId);

signals:
    void changed(); // the list, the count or an entry's last error
    void message(const QString &text, MessageKind kind, int durationMs);

private:
    QList<PedidoPorEnviar> leer() const;
    void escribir(const QList<PedidoPorEnviar> &pedidos) const;
    void migrarAnteriores();
    void programar();
    QCoro::Task<> enviarPendientes();

    int m_usuarioId;
    QUrl m_base;
    Tiempos m_tiempos;
    bool m_iniciado = false;
    bool m_disposed = false;
    bool m_enviando = false;
    bool m_otraVez = false;
    std::chrono::milliseconds m_espera{0};
    QSet<QString> m_enPagina; // request ids whose page is sending them
    QTimer m_timer;
};

// The outbox a page's controller uses: the shell's when it gave one, else one owned by `owner` (a
// controller built on its own, as tests and tools do) that starts sending to `base` at once.
PedidosPorEnviar *porEnviarPara(PedidosPorEnviar *delContexto, int usuarioId, const QUrl &base,
                                QObject *owner);

} // namespace api
