#pragma once

#include "devserver/devserver.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

// The administrator notifications and the published version the account service keeps, per
// development server (tests publish new ones while a client runs).
class DevAvisos : public QObject {
    Q_OBJECT
public:
    struct Notificacion {
        qint64 id = 0;
        int restauranteId = 0;
        QString title;
        QString message;
        bool seen = false;
    };

    using QObject::QObject;

    // The state of `server` (made with the demo notifications and version on first use).
    static DevAvisos &of(DevServer &server);

    // Adds an unseen notification with the next id and returns that id.
    qint64 publicar(int restauranteId, const QString &title, const QString &message);

    QList<Notificacion> notificaciones;
    QString version = QStringLiteral("2.4.0");
    qint64 nextId = 1;
    // The `ids` of every "seen" request, in order.
    QList<QJsonArray> seenRequests;
};
