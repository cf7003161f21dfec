#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// Raw delivery of a finished ESC/POS stream to one printer: to a network printer's raw TCP port
// for a "tcp://host[:port]" target, otherwise as a RAW document through the platform's spooler
// (winspool on Windows, CUPS elsewhere) to the named printer, or to the default printer when the
// target is empty. A network printer is asked for its status after the bytes (a printer out of
// paper takes them all the same); nothing is retried here.
namespace raw_printer {

// Success, or the failure's message (without the "Exception: " prefix callers show).
struct RawPrintResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
    // The message as callers show it: "Exception: " + message.
    QString errorText() const;
};

// Lets whoever waits for a print give it up. A network print stops at once: bytes it has not yet
// handed over are thrown away with the connection (closed with a reset), so the printer never gets
// the rest of the document and the print fails; a document already handed over whole ends as one
// whose printer did not answer the status requests (success). A spooler call cannot be taken back
// and goes on.
class PrintStop {
public:
    void request() {
        if (m_requested)
            return;
        m_requested = true;
        // Taken out first: the print may resume, and set its next callback, inside this call.
        if (const std::function<void()> onRequest = std::exchange(m_onRequest, {}))
            onRequest();
    }
    bool isRequested() const { return m_requested; }
    // What request() does besides recording it; the print under way sets it for each of its waits.
    void setOnRequest(std::function<void()> onRequest) { m_onRequest = std::move(onRequest); }

private:
    bool m_requested = false;
    std::function<void()> m_onRequest;
};

// "Exception: " + message: how print errors read wherever they are shown.
QString exceptionText(const QString &message);

inline constexpr quint16 kPuertoRaw = 9100;
inline constexpr std::chrono::milliseconds kTcpConnectTimeout{3000};
// A printer that stops taking bytes (paper out with a full buffer) must not hold the caller for
// ever: the write gives up after this long without progress.
inline constexpr std::chrono::milliseconds kTcpWriteTimeout{30000};

// An offline shared printer or a wedged driver can hold a spooler call for good: the caller stops
// waiting after this long.
inline constexpr std::chrono::milliseconds kSpoolerTimeout{30000};

// Sends `bytes` unchanged. `target` is trimmed; only an exact lower-case "tcp://" prefix means a
// network printer, so "TCP://..." is a spooler printer name like any other. A spooler call that has
// not come back within `spoolerLimit` fails with "Tiempo de espera agotado con la impresora " + the
// name ("predeterminada" for the default printer) and finishes in the background; until it does,
// further prints to that printer fail the same way at once.
// `stop` (optional) is passed to the network path.
QCoro::Task<RawPrintResult> printRaw(QByteArray bytes, QString documentName, QString target,
                                     std::chrono::milliseconds spoolerLimit = kSpoolerTimeout,
                                     std::shared_ptr<PrintStop> stop = {});

// After the bytes, the real-time status requests (DLE EOT 1, 2, 4) are answered within this long
// by a printer that implements them; one that does not costs this much per print.
inline constexpr std::chrono::milliseconds kTcpStatusTimeout{2000};

// The network path: connect (time-out `connectTimeout`), write everything, flush, then ask for the
// printer's status, offline cause and paper sensor on the same connection and close. A connection
// reset or closed before the status answered fails with "La impresora de red cerro la conexion: "
// + target; a status that reports a fault fails with "Tapa abierta", "Impresora sin papel",
// "Error de impresora" or "Impresora fuera de linea"; no answer within `statusTimeout` is success
// (and counts towards kImpresionesSinEstado; while omiteEstado() no status is asked at all).
// A request on `stop` before the last byte was handed over fails with "Tiempo de espera agotado con
// la impresora de red " + host:port; after it, the status wait ends there.
QCoro::Task<RawPrintResult> printRawTcp(QByteArray bytes, QString target,
                                        std::chrono::milliseconds connectTimeout = kTcpConnectTimeout,
                                        std::chrono::milliseconds writeTimeout = kTcpWriteTimeout,
                                        std::chrono::milliseconds statusTimeout = kTcpStatusTimeout,
                                        std::shared_ptr<PrintStop> stop = {});

// A printer that never answers the status requests would cost the whole status wait on every
// ticket. After this many prints in a row without an answer the network path stops asking that
// printer (host:port): a ticket then counts as printed once the whole document was written and the
// connection closed cleanly. It asks again once this long has passed, and in every new process. A
// printer that has answered once in this process is always asked: its silence is a busy printer.
inline constexpr int kImpresionesSinEstado = 3;
inline constexpr std::chrono::milliseconds kRevisionEstado{10 * 60 * 1000};

// Whether prints to the network printer `target` ("tcp://host[:port]") currently skip the status
// requests.
bool omiteEstado(const QString &target);

// How a printer answered a probe (a connection and the status requests, nothing on paper).
struct ProbeResult {
    bool listo = false;     // accepted and, when it answers status, reports it can print
    QString error;          // why not, when not
    bool conectado = false; // the connection was taken
    bool respondio = false; // a status request was answered
};

// How long a probe waits for the first status answer; a printer that takes the connection and
// says nothing within it is one without status support, and ready.
inline constexpr std::chrono::milliseconds kProbeStatusTimeout{500};

// Connects to the network printer `target`, asks its status unless it is known not to answer, and
// closes. Nothing is printed. A question left unanswered on an open connection counts towards
// kImpresionesSinEstado as an unanswered print does; an answer keeps the printer asked.
QCoro::Task<ProbeResult> probarImpresoraTcp(QString target,
                                            std::chrono::milliseconds connectTimeout = kTcpConnectTimeout,
                                            std::chrono::milliseconds statusTimeout = kProbeStatusTimeout);

namespace detail {
// Forgets what was learnt about printers' status answers, and sets the period after which a
// printer that does not answer is asked again (tests shorten it).
void resetEstadoImpresoras(std::chrono::milliseconds revision = kRevisionEstado);
} // namespace detail

// The spooler behind printRaw, one implementation per platform. Its calls block and run on
// a worker thread (see blocking_call); an instance is made for each print on that thread.
class Spooler {
public:
    virtual ~Spooler() = default;
    // The default printer's name, or empty with the message in `error`.
    virtual QString obtenerImpresoraPredeterminada(QString *error) = 0;
    // One RAW document named `documentName` to `printer`: empty on success, else the message.
    virtual QString printRaw(const QByteArray &bytes, const QString &documentName,
                             const QString &printer) = 0;
};

std::unique_ptr<Spooler> platformSpooler();

// The messages shared by both spoolers.
QString errorSinPredeterminada();           // "No se encontro impresora predeterminada"
QString errorAbrir(const QString &printer); // "No se pudo abrir la impresora predeterminada: " + name
QString errorIniciarDocumento();            // "No se pudo iniciar documento de impresion"
QString errorEscribir();                    // "Error escribiendo bytes RAW en impresora"
QString errorConexionCerrada(const QString &target); // "La impresora de red cerro la conexion: " + target
QString errorTiempoAgotado(const QString &printer);  // "Tiempo de espera agotado con la impresora " + name

} // namespace raw_printer
