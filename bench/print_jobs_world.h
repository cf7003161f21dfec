#pragma once

// A station's print world on loopback, for the print-job figures: the development server in
// process, a signed-in session, and a raw printer per purpose that keeps every document it receives.
#include "bench_support.h"
#include "common/settings_store.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <functional>
#include <memory>

// Counts documents by the job id printed in their "Mesa: J<id>" line, when the printer closes.
class CountingPrinter : public QObject {
public:
    CountingPrinter() {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *bytes = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, this,
                        [socket, bytes] { *bytes += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, bytes] {
                    *bytes += socket->readAll();
                    static const QRegularExpression mesa(QStringLiteral("Mesa: J(\\d+)"));
                    const QRegularExpressionMatch m = mesa.match(QString::fromLatin1(*bytes));
                    if (m.hasMatch()) {
                        const qint64 id = m.captured(1).toLongLong();
                        ++m_printed[id];
                        if (onDocument)
                            onDocument(id);
                    }
                    delete bytes;
                    socket->deleteLater();
                });
            }
        });
    }
    QString target() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QHash<qint64, int> &printed() const { return m_printed; }
    std::function<void(qint64 id)> onDocument;

private:
    QTcpServer m_server;
    QHash<qint64, int> m_printed;
};

struct PrintWorld {
    TestEnv env;
    DevServer *server = &env.startServer();
    CountingPrinter caja;
    CountingPrinter cocina;

    PrintWorld() {
        server->data().printJobs = QJsonArray();
        env.signIn(QStringLiteral("admin"));
        auto &store = SettingsStore::instance();
        store.setString(QStringLiteral("orvane_printer_caja"), caja.target());
        store.setString(QStringLiteral("orvane_printer_cocina"), cocina.target());
    }

    // Queues a bill ("caja") or a kitchen order ("cocina") whose table names the job, and
    // announces it as the server does.
    qint64 queue(const QString &destino) {
        const qint64 id = server->data().nextId;
        const bool kitchen = destino == QLatin1String("cocina");
        QJsonObject item{{QStringLiteral("nombre"), QStringLiteral("Plato %1").arg(id)},
                         {QStringLiteral("cantidad"), 1},
                         {QStringLiteral("total"), 12000}};
        if (kitchen)
            item.insert(QStringLiteral("categoria"), QStringLiteral("Comida"));
        const QJsonObject payload{
            {QStringLiteral("tipo"), kitchen ? QStringLiteral("comanda") : QStringLiteral("ticket")},
            {QStringLiteral("mesa"), QStringLiteral("J%1").arg(id)},
            {QStringLiteral("items"), QJsonArray{item}},
            {QStringLiteral("total"), 12000}};
        server->data().encolarPrintJob(destino, payload);
        server->emitEvent(QStringLiteral("print_jobs.updated"),
                          {{QStringLiteral("job_id"), id},
                           {QStringLiteral("destino"), destino},
                           {QStringLiteral("accion"), QStringLiteral("queue")}});
        return id;
    }
};

// A raw network printer that fails now and then, as printers do; decided per connection:
// - Ok: reads everything and answers every status request (DLE EOT n) with "ready";
// - Reset: reads the document up to its table line, then resets the connection (RST): a cut
//   document, never printed;
// - Stall: reads nothing for `stallMs`, then everything, and prints it (a printer busy warming up);
//   the status requests it finds then are long past the client's wait;
// - PaperOut: takes the whole document and answers the status requests with "paper out": nothing
//   printed;
// - Refuse: this connection is served, then the printer is off for `offMs` (its port closed, so
//   connection attempts meanwhile are refused).
// A document counts as printed once only when it arrived whole (its table line and the cut that
// ends it) on a connection that could print.
class FaultyPrinter : public QObject {
public:
    enum Kind { Ok, Reset, Stall, PaperOut, Refuse };
    static constexpr int kKinds = 5;

    FaultyPrinter(QRandomGenerator *random, int faultPercent, int stallMs = 2500, int offMs = 20)
        : m_random(random), m_faultPercent(faultPercent), m_stallMs(stallMs), m_offMs(offMs) {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port = m_server.serverPort();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                serve(socket);
                if (oneAtATime) {
                    // The next sender waits in the listen backlog until this one hangs up.
                    m_server.pauseAccepting();
                    connect(socket, &QTcpSocket::disconnected, this, [this] { m_server.resumeAccepting(); });
                }
            }
        });
    }
    QString target() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    const QHash<qint64, int> &printed() const { return m_printed; }
    int connections(Kind kind) const { return m_byKind[kind]; }
    // Documents that arrived whole on a connection that could not print (paper out).
    int wholeButUnprinted() const { return m_unprinted; }
    int stallsPending() const { return m_stallsPending; }
    // Called when a document has arrived whole (its cut) on a connection that could print it.
    std::function<void(qint64 id)> onPrinted;
    // Called when the client closes a connection that printed a document: a printer that takes a
    // document as finished only when its sender hangs up sees it then.
    std::function<void(qint64 id)> onClosed;
    // True: a printer that serves one connection at a time, as many raw network printers do.
    bool oneAtATime = false;
    // False: a printer without status support, which never answers a status request.
    bool answersStatus = true;

private:
    struct Conn {
        Kind kind = Ok;
        QByteArray bytes;
        qsizetype scanned = 0;
        bool reading = true;
        bool counted = false;
        bool closed = false;
        qint64 printedId = -1;
    };

    Kind draw() {
        if (int(m_random->bounded(100)) >= m_faultPercent)
            return Ok;
        return Kind(1 + m_random->bounded(4));
    }

    void serve(QTcpSocket *socket) {
        auto conn = std::make_shared<Conn>();
        conn->kind = draw();
        ++m_byKind[conn->kind];
        if (conn->kind == Refuse) {
            m_server.close();
            QTimer::singleShot(m_offMs, this, [this] {
                m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
            });
        }
        if (conn->kind == Stall) {
            conn->reading = false;
            ++m_stallsPending;
            QTimer::singleShot(m_stallMs, this, [this, socket, conn] {
                --m_stallsPending;
                conn->reading = true;
                take(socket, conn);
                if (conn->closed)
                    socket->deleteLater();
            });
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, conn] { take(socket, conn); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, conn] {
            conn->closed = true;
            if (conn->printedId >= 0 && onClosed)
                onClosed(conn->printedId);
            if (conn->reading) {
                take(socket, conn);
                socket->deleteLater();
            }
        });
    }

    void take(QTcpSocket *socket, const std::shared_ptr<Conn> &conn) {
        if (!conn->reading)
            return;
        conn->bytes += socket->readAll();
        static const QRegularExpression mesa(QStringLiteral("Mesa: J(\\d+)\\n"));
        const QRegularExpressionMatch m = mesa.match(QString::fromLatin1(conn->bytes));
        if (conn->kind == Reset) {
            if (!m.hasMatch())
                return;
            const linger abortive{1, 0}; // close with RST, not FIN
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                         sizeof(abortive));
            conn->reading = false;
            socket->abort();
            socket->deleteLater();
            return;
        }
        const qsizetype cut =
            conn->bytes.indexOf(QByteArrayLiteral("\x1d\x56"), m.hasMatch() ? m.capturedEnd() : 0);
        if (m.hasMatch() && cut >= 0 && !conn->counted) {
            conn->counted = true;
            if (conn->kind == PaperOut)
                ++m_unprinted;
            else {
                const qint64 id = m.captured(1).toLongLong();
                ++m_printed[id];
                conn->printedId = id;
                if (onPrinted)
                    onPrinted(id);
            }
        }
        // Real-time status requests, wherever they stand in the stream.
        if (!answersStatus)
            return;
        for (qsizetype &from = conn->scanned; from + 2 < conn->bytes.size(); ++from) {
            if (conn->bytes.at(from) != 0x10 || conn->bytes.at(from + 1) != 0x04)
                continue;
            const char n = conn->bytes.at(from + 2);
            // Ready: 0x12 for each. Paper out: offline (1), paper end stop (2), paper end (4).
            char answer = 0x12;
            if (conn->kind == PaperOut)
                answer = n == 1 ? 0x1a : n == 2 ? 0x32 : 0x72;
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(&answer, 1);
            from += 2;
        }
    }

    QRandomGenerator *m_random;
    int m_faultPercent;
    int m_stallMs;
    int m_offMs;
    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<qint64, int> m_printed;
    int m_byKind[kKinds] = {};
    int m_unprinted = 0;
    int m_stallsPending = 0;
};
