#include "app/shell/services/avisos_online.h"

#include "app/shell/shell_preferences.h"
#include "common/json_readers.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "net/api.h"

#include <QJsonArray>
#include <QJsonDocument>

AvisosOnline::AvisosOnline(ShellPreferences *preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences) {}

void AvisosOnline::encolar(qint64 id, const QString &text) {
    if (m_actual.isEmpty()) {
        m_actual = text;
        m_actualId = id;
        emit aviso(text, kAvisoMs);
    } else {
        m_pendientes << text;
        m_pendientesIds << id;
    }
}

void AvisosOnline::avisoTerminado(bool mostrado) {
    if (m_actualId > 0) {
        if (mostrado)
            m_vistos.append(m_actualId);
        else
            m_seen.remove(m_actualId); // never on screen: a later fetch brings it again
    }
    m_actual.clear();
    m_actualId = 0;
    if (!m_pendientes.isEmpty()) {
        encolar(m_pendientesIds.takeFirst(), m_pendientes.takeFirst());
        return;
    }
    if (!m_vistos.isEmpty())
        (void)informarVistos(std::exchange(m_vistos, {}));
}

QCoro::Task<> AvisosOnline::informarVistos(QJsonArray ids) {
    const std::optional<qint64> restaurante = session::restauranteId();
    if (!restaurante)
        co_return;
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("ids"), ids}}).toJson(QJsonDocument::Compact);
    // The answer does not matter: a notification the server keeps as unseen is not shown again
    // while this shell lives.
    co_await secure_http::post(api::account(api::adminNotificationsSeen(*restaurante)), body,
                               api::jsonHeaders());
}

QCoro::Task<> AvisosOnline::cargarNotificacionesOnline() {
    const std::optional<qint64> restaurante = session::restauranteId();
    if (!restaurante || !m_preferences || !m_preferences->notificationsEnabled())
        co_return;
    QPointer self(this);
    const secure_http::Result r =
        co_await secure_http::get(api::account(api::adminNotifications(*restaurante)));
    if (!self || r.status() != 200)
        co_return;
    const QJsonValue results = json::safeJsonMap(r.body()).value(QStringLiteral("results"));
    // Only a list of objects counts; anything else is as good as an empty list.
    const QJsonArray list = results.toArray();
    if (!results.isArray() || list.isEmpty() ||
        std::any_of(list.begin(), list.end(), [](const QJsonValue &v) { return !v.isObject(); }))
        co_return;

    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonObject n = list.at(i).toObject();
        const qint64 id = json::readInt(QJsonValue(json::readString(n.value(QStringLiteral("id")))));
        if (id < 1 || m_seen.contains(id))
            continue;
        // Recorded before it is shown: an overlapping fetch never shows it a second time.
        m_seen.insert(id);
        // A null or blank title or message is as good as none.
        const QString title = json::textOr(n.value(QStringLiteral("title")), QStringLiteral("Orvane"));
        const QString text = json::textOr(n.value(QStringLiteral("message")));
        encolar(id, text.isEmpty() ? title : QString(title + QStringLiteral(": ") + text));
    }
}

QCoro::Task<> AvisosOnline::revisarActualizaciones() {
    QPointer self(this);
    const secure_http::Result r =
        co_await secure_http::get(api::account(QString::fromLatin1(api::kVersionJson)));
    if (!self || r.status() != 200)
        co_return;
    const QString version =
        json::readString(json::safeJsonMap(r.body()).value(QStringLiteral("version"))).trimmed();
    if (version.isEmpty())
        co_return;
    auto &store = SettingsStore::instance();
    const QString stored = store.getString(QLatin1String(kAppVersion));
    const QString notifiedKey = QLatin1String(kAppVersionNotified) + version;
    const bool notified = store.getBool(notifiedKey, false);
    if (!stored.isEmpty() && stored != version && !notified && m_preferences &&
        m_preferences->notificationsEnabled()) {
        emit message(QStringLiteral("Actualizacion ") + version + QStringLiteral(" instalada al recargar"),
                     MessageKind::Info, 4000);
        store.setBool(notifiedKey, true);
    }
    store.setString(QLatin1String(kAppVersion), version);
}
