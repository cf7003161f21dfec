#pragma once

// A station's print world on loopback, for the print-job figures: the development server in
// process, a signed-in session, and a raw printer per purpose that keeps every document it receives.
#include "common/settings_store.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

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
                connect(socket, &QTcpSocket::readyRead, this, [socket, bytes] { *bytes += socket->readAll(); });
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
        const QJsonObject payload{{QStringLiteral("tipo"), kitchen ? QStringLiteral("comanda") : QStringLiteral("ticket")},
                                  {QStringLiteral("mesa"), QStringLiteral("J%1").arg(id)},
                                  {QStringLiteral("items"), QJsonArray{item}},
                                  {QStringLiteral("total"), 12000}};
        server->data().encolarPrintJob(destino, payload);
        server->emitEvent(QStringLiteral("print_jobs.updated"),
                          {{QStringLiteral("job_id"), id}, {QStringLiteral("destino"), destino},
                           {QStringLiteral("accion"), QStringLiteral("queue")}});
        return id;
    }

    // Runs the event loop until `done` or `limitMs`; false on the limit.
    static bool spinUntil(const std::function<bool()> &done, qint64 limitMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }
};
