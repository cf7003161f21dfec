#include "printing/raw_printer_windows.h"

#include "printing/blocking_call.h"
#include "printing/tcp_connect.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QTcpSocket>
#include <QUrl>

namespace raw_printer {

QString exceptionText(const QString &message) { return QStringLiteral("Exception: ") + message; }

QString RawPrintResult::errorText() const { return exceptionText(error); }

QString _errorSinPredeterminada() { return QStringLiteral("No se encontro impresora predeterminada"); }
QString _errorAbrir(const QString &printer) {
    return QStringLiteral("No se pudo abrir la impresora predeterminada: ") + printer;
}
QString _errorIniciarDocumento() { return QStringLiteral("No se pudo iniciar documento de impresion"); }
QString _errorEscribir() { return QStringLiteral("Error escribiendo bytes RAW en impresora"); }

namespace {

QString networkError(const QTcpSocket &socket, const QString &where, bool timedOut) {
    if (timedOut)
        return QStringLiteral("Tiempo de espera agotado con la impresora de red ") + where;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("La impresora de red rechazo la conexion: ") + where;
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("No se encontro la impresora de red: ") + where;
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("La impresora de red cerro la conexion: ") + where;
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Red no disponible para la impresora ") + where;
    default:
        return QStringLiteral("Error de red con la impresora ") + where + QStringLiteral(": ") + socket.errorString();
    }
}

} // namespace

QCoro::Task<RawPrintResult> _printRawTcp(QByteArray bytes, QString target, std::chrono::milliseconds connectTimeout,
                                         std::chrono::milliseconds writeTimeout) {
    const QUrl url(target, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty())
        co_return RawPrintResult{QStringLiteral("Impresora de red invalida: ") + target};
    const int port = url.port(kPuertoRaw);
    const QString where = host + QLatin1Char(':') + QString::number(port);

    QTcpSocket socket;
    auto io = qCoro(socket);
    QCoro::Task<bool> connecting = tcp_connect::connectWithin(socket, host, static_cast<quint16>(port), connectTimeout);
    const bool connected = co_await connecting;
    if (!connected) {
        // Still trying when the time-out ended the wait; an error has already closed the socket.
        const bool timedOut = socket.state() != QAbstractSocket::UnconnectedState ||
                              socket.error() == QAbstractSocket::SocketTimeoutError;
        const QString message = networkError(socket, where, timedOut);
        socket.abort();
        co_return RawPrintResult{message};
    }

    if (socket.write(bytes) != bytes.size()) {
        const QString message = networkError(socket, where, false);
        socket.abort();
        co_return RawPrintResult{message};
    }
    while (socket.bytesToWrite() > 0) {
        const std::optional<qint64> written = co_await io.waitForBytesWritten(writeTimeout);
        if (!written || socket.state() != QAbstractSocket::ConnectedState) {
            const bool timedOut = socket.state() == QAbstractSocket::ConnectedState;
            const QString message = networkError(socket, where, timedOut);
            socket.abort();
            co_return RawPrintResult{message};
        }
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_await io.waitForDisconnected(writeTimeout);
    co_return RawPrintResult{};
}

QCoro::Task<RawPrintResult> printRawWindows(QByteArray bytes, QString documentName, QString target) {
    target = target.trimmed();
    // The job is a named lambda, not a temporary in the co_await expression: GCC 12 destroys a
    // capturing lambda temporary there twice (its captured QByteArray with it).
    if (target.startsWith(QLatin1String("tcp://"))) {
        QCoro::Task<RawPrintResult> tcp = _printRawTcp(std::move(bytes), std::move(target));
        co_return co_await tcp;
    }

    auto job = [bytes = std::move(bytes), documentName = std::move(documentName), target = std::move(target)]() {
        std::unique_ptr<Spooler> spooler = _platformSpooler();
        QString printer = target;
        if (printer.isEmpty()) {
            QString error;
            printer = spooler->_obtenerImpresoraPredeterminada(&error);
            if (printer.isEmpty())
                return error.isEmpty() ? _errorSinPredeterminada() : error;
        }
        return spooler->printRaw(bytes, documentName, printer);
    };
    QCoro::Task<QString> spooled = blocking_call::run<QString>(std::move(job));
    const QString error = co_await spooled;
    co_return RawPrintResult{error};
}

} // namespace raw_printer
