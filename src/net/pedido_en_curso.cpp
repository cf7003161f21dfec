#include "net/pedido_en_curso.h"

#include "common/json_readers.h"
#include "common/settings_store.h"
#include "common/thread_pool.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <algorithm>
#include <random>
#include <utility>

namespace api {

namespace {

qint64 microsAhora() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

QString requestIdPedidos(int usuarioId, qint64 micros, quint32 r1, quint32 r2) {
    const quint32 n = (r1 << 1) ^ r2;
    return QStringLiteral("%1-%2-%3").arg(usuarioId).arg(micros).arg(n);
}

QString requestIdPedidos(int usuarioId) {
    constexpr quint32 kBound = 0x3fffffff;
    const qint64 micros = microsAhora();
    if (QRandomGenerator *secure = QRandomGenerator::system()) {
        const quint32 r1 = secure->bounded(kBound);
        const quint32 r2 = secure->bounded(kBound);
        return requestIdPedidos(usuarioId, micros, r1, r2);
    }
    // No secure source: an ordinary generator still keeps ids of one user apart by time.
    static std::mt19937 fallback;
    std::uniform_int_distribution<quint32> draw(0, kBound - 1);
    const quint32 r1 = draw(fallback);
    const quint32 r2 = draw(fallback);
    return requestIdPedidos(usuarioId, micros, r1, r2);
}

QString requestIdTitular(int usuarioId, qint64 micros, quint32 n) {
    return QStringLiteral("%1-%2-%3").arg(usuarioId).arg(micros).arg(n);
}

QString requestIdTitular(int usuarioId) {
    // generate() is uniform over the whole 32-bit range, 0 and 2^32−1 included.
    return requestIdTitular(usuarioId, microsAhora(), QRandomGenerator::system()->generate());
}

namespace {

MenuLeido decodificarMenu(const QByteArray &body) {
    MenuLeido out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        out.error = QStringLiteral("respuesta no es JSON");
    } else if (!doc.isArray()) {
        out.error = QStringLiteral("respuesta no es una lista");
    } else {
        out.platos = leerPlatos(doc.array());
        out.textoCache = textoCachePlatos(doc.array());
    }
    return out;
}

} // namespace

QCoro::Task<MenuLeido> leerMenu(QByteArray body) {
    const bool largo = body.size() >= background::kDecodeBytes;
    auto leer = [body = std::move(body)] { return decodificarMenu(body); };
    co_return co_await background::run(std::move(leer), largo);
}

QCoro::Task<std::optional<QList<Plato>>> leerMenuGuardado() {
    const QString guardado = textoGuardadoPlatos();
    if (guardado.isEmpty())
        co_return std::nullopt;
    const bool largo = guardado.size() >= background::kDecodeBytes;
    auto leer = [guardado]() -> std::optional<QList<Plato>> {
        if (const std::optional<QJsonArray> array = decodificarCachePlatos(guardado))
            return leerPlatos(*array);
        return std::nullopt;
    };
    co_return co_await background::run(std::move(leer), largo);
}

// Lines are matched by exact name, and the first match gives the answer.
int PedidoEnCurso::cantidad(const QString &nombre) const {
    for (const LineaCarrito &linea : m_carrito)
        if (linea.nombre == nombre)
            return linea.cantidad;
    return 0;
}

bool PedidoEnCurso::agregar(const QString &nombre, double precio) {
    if (m_bloqueado)
        return false;
    m_requestId.reset();
    agregarLinea(m_carrito, nombre, precio);
    return true;
}

bool PedidoEnCurso::quitar(const QString &nombre) {
    if (m_bloqueado)
        return false;
    m_requestId.reset();
    quitarLinea(m_carrito, nombre);
    return true;
}

void PedidoEnCurso::vaciar() {
    m_carrito.clear();
    m_requestId.reset();
}

QString PedidoEnCurso::iniciarEnvio(const std::function<QString()> &nuevo) {
    m_bloqueado = true;
    if (!m_requestId)
        m_requestId = nuevo();
    return *m_requestId;
}

Desenlace desenlace(const secure_http::Result &result) {
    return desenlace(result.ok, result.status());
}

Desenlace desenlace(bool answered, int status) {
    if (!answered)
        return Desenlace::SinRespuesta;
    if (status == 200)
        return Desenlace::Guardado;
    return secure_http::detail::isRetryableStatus(status) ? Desenlace::SinRespuesta : Desenlace::Rechazado;
}

QString textoSinRespuesta() {
    return QStringLiteral("No se pudo conectar con nube ni servidor local. Revisa modo LAN/Zelto.");
}

int PedidoPorEnviar::platos() const {
    int n = 0;
    for (const LineaCarrito &linea : carrito)
        n += linea.cantidad;
    return n;
}

namespace {

QJsonObject aJson(const PedidoPorEnviar &pedido) {
    QJsonArray items;
    for (const LineaCarrito &linea : pedido.carrito)
        items.append(QJsonObject{{QStringLiteral("nombre"), linea.nombre},
                                 {QStringLiteral("precio"), linea.precio},
                                 {QStringLiteral("cantidad"), linea.cantidad}});
    return {{QStringLiteral("request_id"), pedido.requestId},
            {QStringLiteral("titular"), pedido.titular},
            {QStringLiteral("mesa"), pedido.mesa},
            {QStringLiteral("comentario"), pedido.comentario},
            {QStringLiteral("items"), items},
            {QStringLiteral("tomado"), pedido.tomado.toString(Qt::ISODateWithMs)},
            {QStringLiteral("ultimo_error"), pedido.ultimoError},
            {QStringLiteral("rechazado"), pedido.rechazado}};
}

// A stored order; nothing when it has no request id or no readable dish (of no use to anyone).
std::optional<PedidoPorEnviar> deJson(const QJsonObject &o) {
    PedidoPorEnviar pedido;
    pedido.requestId = json::readString(o.value(QStringLiteral("request_id")));
    if (pedido.requestId.isEmpty())
        return std::nullopt;
    for (const QJsonObject &item : json::mapList(o.value(QStringLiteral("items")))) {
        LineaCarrito linea{json::readString(item.value(QStringLiteral("nombre"))),
                           json::toDouble(item.value(QStringLiteral("precio"))),
                           int(json::readInt(item.value(QStringLiteral("cantidad"))))};
        if (!linea.nombre.isEmpty() && linea.cantidad >= 1)
            pedido.carrito.append(linea);
    }
    if (pedido.carrito.isEmpty())
        return std::nullopt;
    pedido.titular = json::readString(o.value(QStringLiteral("titular")));
    pedido.mesa = json::readString(o.value(QStringLiteral("mesa")));
    pedido.comentario = json::readString(o.value(QStringLiteral("comentario")));
    pedido.tomado =
        QDateTime::fromString(json::readString(o.value(QStringLiteral("tomado"))), Qt::ISODateWithMs);
    pedido.ultimoError = json::readString(o.value(QStringLiteral("ultimo_error")));
    pedido.rechazado = o.value(QStringLiteral("rechazado")).toBool();
    return pedido;
}

// How a failed try reads in the list: the access layer's text, or the status and short body.
QString textoFallo(const secure_http::Result &r) {
    if (!r.ok)
        return textoSinRespuesta();
    const QString text = replyText(replyObject(r.body()), {});
    return text.isEmpty() ? QStringLiteral("Error %1").arg(r.status()) : text;
}

} // namespace

QString PedidosPorEnviar::clave(int usuarioId) {
    return QStringLiteral("pedidos_por_enviar_%1").arg(usuarioId);
}

bool PedidosPorEnviar::esClave(const QString &key) {
    return key.startsWith(QLatin1String("pedidos_por_enviar_")) ||
           key == QLatin1String(kPedidoPendienteAnterior) ||
           key == QLatin1String(kPedidoTitularPendienteAnterior);
}

PedidosPorEnviar::PedidosPorEnviar(int usuarioId, QObject *parent) : QObject(parent), m_usuarioId(usuarioId) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { (void)enviarPendientes(); });
    // Any answer from a server means the road is open again.
    connect(&secure_http::answers(), &secure_http::AnswerNotifier::answered, this, [this] {
        if (m_iniciado && !m_disposed && !m_enviando)
            QTimer::singleShot(0, this, [this] { enviarAhora(); });
    });
    migrarAnteriores();
}

PedidosPorEnviar::~PedidosPorEnviar() = default;

QList<PedidoPorEnviar> PedidosPorEnviar::leer() const {
    QList<PedidoPorEnviar> out;
    const QString text = SettingsStore::instance().getString(clave(m_usuarioId));
    for (const QJsonValue v : QJsonDocument::fromJson(text.toUtf8()).array())
        if (const std::optional<PedidoPorEnviar> pedido = deJson(v.toObject()))
            out.append(*pedido);
    return out;
}

void PedidosPorEnviar::escribir(const QList<PedidoPorEnviar> &pedidos) const {
    if (pedidos.isEmpty()) {
        SettingsStore::instance().remove(clave(m_usuarioId));
        return;
    }
    QJsonArray array;
    for (const PedidoPorEnviar &pedido : pedidos)
        array.append(aJson(pedido));
    SettingsStore::instance().setString(
        clave(m_usuarioId), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void PedidosPorEnviar::migrarAnteriores() {
    SettingsStore &store = SettingsStore::instance();
    QList<PedidoPorEnviar> pedidos = leer();
    bool cambio = false;
    for (const char *anterior : {kPedidoPendienteAnterior, kPedidoTitularPendienteAnterior}) {
        const QString key = QLatin1String(anterior);
        if (!store.contains(key))
            continue;
        const QJsonObject record = json::safeJsonMap(store.getString(key));
        // Another waiter's kept order waits for them.
        if (!record.isEmpty() && json::readInt(record.value(QStringLiteral("usuario_id"))) != m_usuarioId)
            continue;
        store.remove(key);
        std::optional<PedidoPorEnviar> pedido = deJson(record);
        if (!pedido || contiene(pedido->requestId))
            continue;
        pedido->tomado = QDateTime::currentDateTime();
        pedidos.append(*pedido);
        cambio = true;
    }
    if (cambio)
        escribir(pedidos);
}

QList<PedidoPorEnviar> PedidosPorEnviar::pedidos() const {
    QList<PedidoPorEnviar> out = leer();
    out.removeIf([this](const PedidoPorEnviar &p) { return m_enPagina.contains(p.requestId); });
    return out;
}

bool PedidosPorEnviar::contiene(const QString &requestId) const {
    const QList<PedidoPorEnviar> all = leer();
    return std::any_of(all.begin(), all.end(),
                       [&](const PedidoPorEnviar &p) { return p.requestId == requestId; });
}

void PedidosPorEnviar::iniciar(const QUrl &businessBase) {
    if (m_disposed)
        return;
    m_base = businessBase;
    m_iniciado = true;
    enviarAhora();
}

void PedidosPorEnviar::dispose() {
    m_disposed = true;
    m_timer.stop();
}

void PedidosPorEnviar::enviarAhora() {
    if (!m_iniciado || m_disposed)
        return;
    if (m_enviando) {
        // The answer that woke us may have come while our own try was failing.
        m_otraVez = true;
        return;
    }
    m_timer.stop();
    (void)enviarPendientes();
}

std::chrono::milliseconds PedidosPorEnviar::esperaActual() const {
    return m_timer.isActive() ? m_espera : std::chrono::milliseconds(0);
}

void PedidosPorEnviar::programar() {
    m_espera =
        m_espera.count() == 0 ? m_tiempos.primeraEspera : std::min(m_espera * 2, m_tiempos.maximaEspera);
    m_timer.start(m_espera);
}

void PedidosPorEnviar::reservar(const PedidoPorEnviar &pedido) {
    QList<PedidoPorEnviar> all = leer();
    all.removeIf([&](const PedidoPorEnviar &p) { return p.requestId == pedido.requestId; });
    all.append(pedido);
    m_enPagina.insert(pedido.requestId);
    escribir(all);
}

void PedidosPorEnviar::soltar(const QString &requestId) {
    m_enPagina.remove(requestId);
    QList<PedidoPorEnviar> all = leer();
    if (all.removeIf([&](const PedidoPorEnviar &p) { return p.requestId == requestId; }) > 0)
        escribir(all);
    emit changed();
}

void PedidosPorEnviar::encolar(const QString &requestId, const QString &error, bool rechazado) {
    m_enPagina.remove(requestId);
    QList<PedidoPorEnviar> all = leer();
    for (PedidoPorEnviar &p : all) {
        if (p.requestId == requestId) {
            p.ultimoError = error;
            p.rechazado = rechazado;
        }
    }
    escribir(all);
    emit changed();
    // The page's own try was the first one: the outbox waits before its next.
    if (m_iniciado && !m_disposed && !m_enviando && !m_timer.isActive())
        programar();
}

void PedidosPorEnviar::terminarEnvio(const QString &requestId, Desenlace desenlace, const QString &error,
                                     bool paginaPresente) {
    if (desenlace == Desenlace::Guardado || (desenlace == Desenlace::Rechazado && paginaPresente))
        soltar(requestId);
    else
        encolar(requestId, error, desenlace == Desenlace::Rechazado);
}

void PedidosPorEnviar::descartar(const QString &requestId) {
    if (m_enPagina.contains(requestId))
        return;
    QList<PedidoPorEnviar> all = leer();
    if (all.removeIf([&](const PedidoPorEnviar &p) { return p.requestId == requestId; }) == 0)
        return;
    escribir(all);
    emit changed();
}

QCoro::Task<> PedidosPorEnviar::enviarPendientes() {
    if (!m_iniciado || m_disposed || m_enviando)
        co_return;
    m_enviando = true;
    m_otraVez = false;
    QPointer self(this);
    bool sinRespuesta = false;
    QSet<QString> probados;
    for (;;) {
        const QList<PedidoPorEnviar> cola = pedidos();
        const auto siguiente = std::find_if(cola.begin(), cola.end(), [&](const PedidoPorEnviar &p) {
            return !p.rechazado && !probados.contains(p.requestId);
        });
        if (siguiente == cola.end())
            break;
        const PedidoPorEnviar &pedido = *siguiente; // `cola` holds it across the send
        probados.insert(pedido.requestId);
        const QByteArray body =
            cuerpoPedido(pedido.requestId, pedido.titular, pedido.mesa, pedido.comentario, pedido.carrito);
        const secure_http::Result r =
            co_await secure_http::post(join(m_base, QLatin1String(kRealizarPedido)), body, jsonHeaders());
        if (!self)
            co_return;
        if (m_disposed)
            break;
        const Desenlace d = desenlace(r);
        QList<PedidoPorEnviar> all = leer();
        const auto it = std::find_if(all.begin(), all.end(), [&](const PedidoPorEnviar &p) {
            return p.requestId == pedido.requestId;
        });
        if (d == Desenlace::Guardado) {
            if (it != all.end())
                all.erase(it);
            escribir(all);
            m_espera = std::chrono::milliseconds(0);
            emit changed();
            emit message(QStringLiteral("Pedido enviado: ") + pedido.mesa, MessageKind::Success, 4000);
            continue;
        }
        if (it != all.end()) {
            it->ultimoError = textoFallo(r);
            it->rechazado = d == Desenlace::Rechazado;
            escribir(all);
            emit changed();
        }
        if (d == Desenlace::SinRespuesta) {
            // Later orders would meet the same closed road; they wait with this one, in order.
            sinRespuesta = true;
            break;
        }
    }
    m_enviando = false;
    if (m_disposed)
        co_return;
    if (m_otraVez && !sinRespuesta) {
        enviarAhora();
        co_return;
    }
    m_otraVez = false;
    const QList<PedidoPorEnviar> quedan = pedidos();
    const bool esperan =
        std::any_of(quedan.begin(), quedan.end(), [](const PedidoPorEnviar &p) { return !p.rechazado; });
    // Also an order a page handed over after this round's last look waits for the next one.
    if (esperan)
        programar();
    else
        m_espera = std::chrono::milliseconds(0);
}

PedidosPorEnviar *porEnviarPara(PedidosPorEnviar *delContexto, int usuarioId, const QUrl &base,
                                QObject *owner) {
    if (delContexto)
        return delContexto;
    auto *propio = new PedidosPorEnviar(usuarioId, owner);
    propio->iniciar(base);
    return propio;
}

} // namespace api
