#include "printing/raw_printer.h"

#include "printing/blocking_call.h"
#include "printing/socket_reset.h"
#include "printing/spooler_messages.h"
#include "printing/tcp_connect.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QCoroTimer>
#include <QHash>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace raw_printer {

QString exceptionText(const QString &message) {
    return QStringLiteral("Exception: ") + message;
}

QString RawPrintResult::errorText() const {
    return exceptionText(error);
}

QString errorSinPredeterminada() {
    return QLatin1String(spooler_messages::kSinPredeterminada);
}
QString errorAbrir(const QString &printer) {
    return QLatin1String(spooler_messages::kAbrirPrefijo) + printer;
}
QString errorIniciarDocumento() {
    return QLatin1String(spooler_messages::kIniciarDocumento);
}
QString errorEscribir() {
    return QLatin1String(spooler_messages::kEscribir);
}

QString errorConexionCerrada(const QString &target) {
    return QStringLiteral("La impresora de red cerro la conexion: ") + target;
}

namespace {

QString networkError(const QTcpSocket &socket, const QString &where, const QString &target, bool timedOut) {
    if (timedOut)
        return QStringLiteral("Tiempo de espera agotado con la impresora de red ") + where;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("La impresora de red rechazo la conexion: ") + where;
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("No se encontro la impresora de red: ") + where;
    case QAbstractSocket::RemoteHostClosedError:
        return errorConexionCerrada(target);
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Red no disponible para la impresora ") + where;
    default:
        return QStringLiteral("Error de red con la impresora ") + where + QStringLiteral(": ") +
               socket.errorString();
    }
}

// Status waits under way, by host:port: once a printer is known not to answer, none of them has
// anything left to wait for.
class EsperasEstado {
public:
    quint64 add(const QString &where, std::function<void()> wake) {
        m_esperas.emplace(++m_last, std::make_pair(where, std::move(wake)));
        return m_last;
    }
    void remove(quint64 id) { m_esperas.erase(id); }
    void wake(const QString &where) const {
        for (const auto &[id, espera] : m_esperas)
            if (espera.first == where)
                espera.second(); // only starts a timer: nothing is added or removed meanwhile
    }

private:
    quint64 m_last = 0;
    std::map<quint64, std::pair<QString, std::function<void()>>> m_esperas;
};
EsperasEstado &esperasEstado() {
    static EsperasEstado esperas;
    return esperas;
}

// One status wait registered for as long as it lasts, also when its coroutine is destroyed
// mid-wait.
class EsperaRegistrada {
public:
    EsperaRegistrada(const QString &where, std::function<void()> wake) {
        if (!where.isEmpty())
            m_id = esperasEstado().add(where, std::move(wake));
    }
    ~EsperaRegistrada() {
        if (m_id)
            esperasEstado().remove(*m_id);
    }
    EsperaRegistrada(const EsperaRegistrada &) = delete;
    EsperaRegistrada &operator=(const EsperaRegistrada &) = delete;

private:
    std::optional<quint64> m_id;
};

// Resumes at the first of: `progress` from the socket (data to read, bytes written; `*progressed`
// then set), a change of the connection's state, a request on `stop`, `timeout`, and, for a status
// wait (`impresora` not empty), that printer becoming known not to answer. QCoro's own waits would
// sleep through a reset or a close until their time-out.
template <typename Signal>
QCoro::Task<> progressOrStateChange(QAbstractSocket &socket, Signal progress,
                                    std::chrono::milliseconds timeout, PrintStop *stop,
                                    bool *progressed = nullptr, QString impresora = {}) {
    QTimer wake;
    wake.setSingleShot(true);
    const auto now = [&wake] { wake.start(0); };
    QObject::connect(&socket, progress, &wake, [now, progressed] {
        if (progressed)
            *progressed = true;
        now();
    });
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &wake, now);
    if (stop)
        stop->setOnRequest(now);
    const EsperaRegistrada espera(impresora, now);
    wake.start(timeout);
    co_await wake;
    if (stop)
        stop->setOnRequest({});
}

// Closes at once with a reset: what the kernel still holds for the printer is thrown away instead
// of being delivered after the close, so a given-up document never arrives whole.
void resetConnection(QAbstractSocket &socket) {
    if (socket.socketDescriptor() != -1)
        setAbortiveClose(static_cast<std::intptr_t>(socket.socketDescriptor()));
    socket.abort();
}

// A real-time status byte has bits 1 and 4 set and bits 0 and 7 clear; anything else on the line
// (automatic status back, flow control) is not an answer.
bool isStatusByte(char b) {
    return (static_cast<quint8>(b) & 0x93) == 0x12;
}

// What the answers to DLE EOT 1 (printer), 2 (offline cause) and 4 (paper roll sensor) say is
// wrong, in the order a person at the printer would look; empty when it can print.
QString statusFailure(const std::map<quint8, quint8> &answers) {
    const auto bits = [&](quint8 n, quint8 mask) {
        const auto it = answers.find(n);
        return it != answers.end() && (it->second & mask) == mask;
    };
    if (bits(2, 0x04))
        return QStringLiteral("Tapa abierta");
    if (bits(2, 0x20) || bits(4, 0x60))
        return QStringLiteral("Impresora sin papel");
    if (bits(2, 0x40))
        return QStringLiteral("Error de impresora");
    if (bits(1, 0x08))
        return QStringLiteral("Impresora fuera de linea");
    return {};
}

// What this process learnt about each network printer's status answers, by host:port. Only the
// interface thread prints over TCP, so no lock.
struct EstadoImpresora {
    bool respondio = false; // it has answered once: a later silence is a busy printer, not one without status
    int sinRespuesta = 0;   // prints in a row whose status request got no answer
    std::optional<std::chrono::steady_clock::time_point> omitidoDesde;
};
struct EstadoImpresoras {
    QHash<QString, EstadoImpresora> porImpresora;
    std::chrono::milliseconds revision = kRevisionEstado;
};
EstadoImpresoras &estadoImpresoras() {
    static EstadoImpresoras estados;
    return estados;
}

bool omitido(const QString &where) {
    const auto it = estadoImpresoras().porImpresora.constFind(where);
    return it != estadoImpresoras().porImpresora.constEnd() && it->omitidoDesde &&
           std::chrono::steady_clock::now() < *it->omitidoDesde + estadoImpresoras().revision;
}

void registrarRespuesta(const QString &where, bool respondio) {
    EstadoImpresora &e = estadoImpresoras().porImpresora[where];
    if (respondio) {
        e = EstadoImpresora{true, 0, std::nullopt};
        return;
    }
    // Skipping the question would also skip "out of paper" from a printer that can say it.
    if (e.respondio || ++e.sinRespuesta < kImpresionesSinEstado)
        return;
    const bool nuevo = !omitido(where);
    e.omitidoDesde = std::chrono::steady_clock::now();
    // A ticket that asked before the station knew (the start questions run beside it) stops
    // waiting now, as it would not have asked.
    if (nuevo)
        esperasEstado().wake(where);
}

// A network target's parts; nothing when it names no host.
struct DestinoTcp {
    QString host;
    quint16 port = kPuertoRaw;
    QString where; // host:port
};
std::optional<DestinoTcp> destinoTcp(const QString &target) {
    const QUrl url(target, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty())
        return std::nullopt;
    const quint16 port = static_cast<quint16>(url.port(kPuertoRaw));
    return DestinoTcp{host, port, host + QLatin1Char(':') + QString::number(port)};
}

struct StatusReply {
    std::map<quint8, quint8> answers;
    bool closed = false; // the printer hung up before answering
};

// Asks the printer at `where` for its status, offline cause and paper sensor, one at a time,
// within `timeout` in all; stops at the first request left unanswered, and once the printer is
// known not to answer.
QCoro::Task<StatusReply> preguntarEstado(QTcpSocket &socket, QString where, std::chrono::milliseconds timeout,
                                         PrintStop *stop) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    const auto stopped = [stop] { return stop && stop->isRequested(); };
    StatusReply reply;
    for (const quint8 n : {quint8(1), quint8(2), quint8(4)}) {
        const char request[] = {0x10, 0x04, static_cast<char>(n)};
        socket.write(request, sizeof(request));
        std::optional<char> answer;
        while (!answer) {
            char b = 0;
            while (!answer && socket.getChar(&b))
                if (isStatusByte(b))
                    answer = b;
            if (answer)
                break;
            if (socket.state() != QAbstractSocket::ConnectedState) {
                reply.closed = true;
                co_return reply;
            }
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left <= milliseconds::zero() || stopped() || omitido(where))
                break;
            QCoro::Task<> waiting =
                progressOrStateChange(socket, &QIODevice::readyRead, left, stop, nullptr, where);
            co_await waiting;
        }
        if (!answer)
            break; // no status support (or no more time): what was handed over is all there is to know
        reply.answers[n] = static_cast<quint8>(*answer);
    }
    co_return reply;
}

} // namespace

bool omiteEstado(const QString &target) {
    const std::optional<DestinoTcp> destino = destinoTcp(target.trimmed());
    return destino && omitido(destino->where);
}

namespace detail {
void resetEstadoImpresoras(std::chrono::milliseconds revision) {
    estadoImpresoras().porImpresora.clear();
    estadoImpresoras().revision = revision;
}
} // namespace detail

QCoro::Task<RawPrintResult> printRawTcp(QByteArray bytes, QString target,
                                        std::chrono::milliseconds connectTimeout,
                                        std::chrono::milliseconds writeTimeout,
                                        std::chrono::milliseconds statusTimeout,
                                        std::shared_ptr<PrintStop> stop) {
    const std::optional<DestinoTcp> destino = destinoTcp(target);
    if (!destino)
        co_return RawPrintResult{QStringLiteral("Impresora de red invalida: ") + target};
    const QString host = destino->host;
    const quint16 port = destino->port;
    const QString where = destino->where;
    const auto stopped = [&stop] { return stop && stop->isRequested(); };

    QTcpSocket socket;
    auto io = qCoro(socket);
    if (stopped())
        co_return RawPrintResult{networkError(socket, where, target, true)};
    if (stop)
        stop->setOnRequest([&socket] { socket.abort(); });
    QCoro::Task<bool> connecting = tcp_connect::connectWithin(socket, host, port, connectTimeout);
    const bool connected = co_await connecting;
    if (stop)
        stop->setOnRequest({});
    if (!connected || stopped()) {
        // Still trying when the time-out ended the wait; an error has already closed the socket.
        const bool timedOut = stopped() || socket.state() != QAbstractSocket::UnconnectedState ||
                              socket.error() == QAbstractSocket::SocketTimeoutError;
        const QString message = networkError(socket, where, target, timedOut);
        socket.abort();
        co_return RawPrintResult{message};
    }

    // The status queries follow the document at once; held back by Nagle's algorithm until the
    // printer acknowledges the document, each would wait out its delayed acknowledgement.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (socket.write(bytes) != bytes.size()) {
        const QString message = networkError(socket, where, target, false);
        socket.abort();
        co_return RawPrintResult{message};
    }
    while (socket.bytesToWrite() > 0) {
        bool progressed = false;
        QCoro::Task<> waiting =
            progressOrStateChange(socket, &QIODevice::bytesWritten, writeTimeout, stop.get(), &progressed);
        co_await waiting;
        if (stopped()) {
            // Given up with part of the document still here: the printer must not get the rest.
            resetConnection(socket);
            co_return RawPrintResult{networkError(socket, where, target, true)};
        }
        if (socket.state() != QAbstractSocket::ConnectedState || !progressed) {
            const bool timedOut = socket.state() == QAbstractSocket::ConnectedState;
            const QString message = networkError(socket, where, target, timedOut);
            socket.abort();
            co_return RawPrintResult{message};
        }
    }

    // Bytes in the socket are not a printed ticket: a printer out of paper, with its cover open or
    // resetting takes them all the same. Ask it, one status at a time, on the same connection;
    // unless it has shown that it never answers, and then the clean close is all there is to know.
    StatusReply status;
    const bool preguntar = !omitido(where);
    if (preguntar) {
        QCoro::Task<StatusReply> asking = preguntarEstado(socket, where, statusTimeout, stop.get());
        status = co_await asking;
        if (status.closed) {
            socket.abort();
            co_return RawPrintResult{errorConexionCerrada(target)};
        }
        registrarRespuesta(where, !status.answers.empty());
    }

    bool fallo = false;
    const QMetaObject::Connection vigilancia =
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [&fallo] { fallo = true; });
    if (stop)
        stop->setOnRequest([&socket] { socket.abort(); });
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_await io.waitForDisconnected(writeTimeout);
    if (stop)
        stop->setOnRequest({});
    QObject::disconnect(vigilancia);
    if (!preguntar && (fallo || socket.state() != QAbstractSocket::UnconnectedState)) {
        socket.abort();
        co_return RawPrintResult{errorConexionCerrada(target)};
    }
    co_return RawPrintResult{statusFailure(status.answers)};
}

QCoro::Task<ProbeResult> probarImpresoraTcp(QString target, std::chrono::milliseconds connectTimeout,
                                            std::chrono::milliseconds statusTimeout) {
    target = target.trimmed();
    const std::optional<DestinoTcp> destino = destinoTcp(target);
    if (!destino)
        co_return ProbeResult{false, QStringLiteral("Impresora de red invalida: ") + target};
    QTcpSocket socket;
    auto io = qCoro(socket);
    QCoro::Task<bool> connecting =
        tcp_connect::connectWithin(socket, destino->host, destino->port, connectTimeout);
    const bool connected = co_await connecting;
    if (!connected) {
        const bool timedOut = socket.state() != QAbstractSocket::UnconnectedState ||
                              socket.error() == QAbstractSocket::SocketTimeoutError;
        const QString message = networkError(socket, destino->where, target, timedOut);
        socket.abort();
        co_return ProbeResult{false, message};
    }
    QString problema;
    bool respondio = false;
    if (!omitido(destino->where)) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QCoro::Task<StatusReply> asking = preguntarEstado(socket, destino->where, statusTimeout, nullptr);
        const StatusReply status = co_await asking;
        problema = status.closed ? errorConexionCerrada(target) : statusFailure(status.answers);
        respondio = !status.answers.empty();
        if (!status.closed)
            registrarRespuesta(destino->where, respondio);
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_await io.waitForDisconnected(connectTimeout);
    }
    socket.abort();
    co_return ProbeResult{problema.isEmpty(), problema, true, respondio};
}

QString errorTiempoAgotado(const QString &printer) {
    return QStringLiteral("Tiempo de espera agotado con la impresora ") + printer;
}

namespace {

// Printers whose spooler call outlived its limit and is still inside. Another print to one of them
// fails at once instead of parking one more thread beside it: the spooler is wedged for it.
struct Wedged {
    std::mutex mutex;
    QSet<QString> printers;
};
Wedged &wedged() {
    static Wedged *const w = new Wedged; // never deleted: a worker may come back during exit
    return *w;
}

// One spooler call: whether its caller gave up on it, and whether it came back.
struct CallState {
    bool abandoned = false;
    bool done = false;
};

} // namespace

QCoro::Task<RawPrintResult> printRaw(QByteArray bytes, QString documentName, QString target,
                                     std::chrono::milliseconds spoolerLimit,
                                     std::shared_ptr<PrintStop> stop) {
    target = target.trimmed();
    // The job is a named lambda, not a temporary in the co_await expression: GCC 12 destroys a
    // capturing lambda temporary there twice (its captured QByteArray with it).
    if (target.startsWith(QLatin1String("tcp://"))) {
        QCoro::Task<RawPrintResult> tcp = printRawTcp(std::move(bytes), std::move(target), kTcpConnectTimeout,
                                                      kTcpWriteTimeout, kTcpStatusTimeout, std::move(stop));
        co_return co_await tcp;
    }

    const QString shownName = target.isEmpty() ? QStringLiteral("predeterminada") : target;
    auto state = std::make_shared<CallState>();
    {
        const std::lock_guard<std::mutex> lock(wedged().mutex);
        if (wedged().printers.contains(target))
            co_return RawPrintResult{errorTiempoAgotado(shownName)};
    }
    auto job = [bytes = std::move(bytes), documentName = std::move(documentName), target, state]() {
        std::unique_ptr<Spooler> spooler = platformSpooler();
        QString printer = target;
        QString error;
        if (printer.isEmpty()) {
            printer = spooler->obtenerImpresoraPredeterminada(&error);
            if (printer.isEmpty() && error.isEmpty())
                error = errorSinPredeterminada();
        }
        if (!printer.isEmpty())
            error = spooler->printRaw(bytes, documentName, printer);
        const std::lock_guard<std::mutex> lock(wedged().mutex);
        state->done = true;
        if (state->abandoned)
            wedged().printers.remove(target);
        return error;
    };
    QCoro::Task<std::optional<QString>> spooled = blocking_call::run<QString>(std::move(job), spoolerLimit);
    const std::optional<QString> error = co_await spooled;
    if (error)
        co_return RawPrintResult{*error};
    {
        const std::lock_guard<std::mutex> lock(wedged().mutex);
        if (!state->done) {
            state->abandoned = true;
            wedged().printers.insert(target);
        }
    }
    co_return RawPrintResult{errorTiempoAgotado(shownName)};
}

} // namespace raw_printer
