#pragma once

#include "app/shell/page_request.h"
#include "common/message_kind.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ShellPreferences;

// What the account service tells the signed-in station while the home shell lives: the
// administrator notifications not yet seen and whether a newer version has been published. It
// lives as long as the shell (the seen ids with it) and reads the preferences the settings page
// keeps. Headless: the notices are queued here and shown one after another by whoever listens.
class AvisosOnline : public QObject {
    Q_OBJECT
public:
    static constexpr int kAvisoMs = 8000;
    static constexpr char kAppVersion[] = "app_version";
    static constexpr char kAppVersionNotified[] = "app_version_notified_";

    explicit AvisosOnline(ShellPreferences *preferences, QObject *parent = nullptr);

    // Fetches the unseen notifications and queues each new one (newest last in the reply, so the
    // list is walked from its end). Silent on any failure. The server is told which were seen once
    // the queue has shown them all.
    QCoro::Task<> cargarNotificacionesOnline();
    // Compares the published version with the one this installation last saw; a newer one is told
    // once. Nothing is downloaded: the newer version is taken when the application is reloaded.
    QCoro::Task<> revisarActualizaciones();

    const QSet<qint64> &seenNotificationIds() const { return m_seen; }
    // The notices waiting behind the one on screen.
    QStringList avisosPendientes() const { return m_pendientes; }
    // The notice ended ("OK" or its time ran out): the next one comes up. `mostrado` false: it
    // never came on screen (its window went first), so it is not reported seen.
    void avisoTerminado(bool mostrado = true);

signals:
    // Show `text` for `durationMs` with an "OK" that dismisses it; call avisoTerminado() when it ends.
    void aviso(const QString &text, int durationMs);
    // A transient message (the update notice).
    void message(const QString &text, MessageKind kind, int durationMs);

private:
    void encolar(qint64 id, const QString &text);
    QCoro::Task<> informarVistos(QJsonArray ids);

    LoadGenerations m_loads;
    QPointer<ShellPreferences> m_preferences;
    QSet<qint64> m_seen; // fetched in this shell: never queued twice
    QString m_actual;
    qint64 m_actualId = 0;
    QStringList m_pendientes;
    QList<qint64> m_pendientesIds;
    QJsonArray m_vistos; // shown, not yet reported
};
