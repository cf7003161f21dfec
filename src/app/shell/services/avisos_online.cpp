#include "app/shell/services/avisos_online.h"

#include "app/shell/shell_preferences.h"
#include "common/json_readers.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "net/api.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Overlapping fetches and checks: only the newest one's answer is read.
constexpr char kNotificaciones[] = "notificaciones";
constexpr char kVersion[] = "version";
} // namespace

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
    // The answer does not matter: a notification the server keeps as unseen is not shown again
    // while this shell lives.
    PageRequest post{
        .method = PageRequest::Post,
        .url = api::account(api::adminNotificationsSeen(*restaurante)),
        .body = QJsonDocument(QJsonObject{{QStringLiteral("ids"), ids}}).toJson(QJsonDocument::Compact),
        .decode = false};
    co_await requestFor(this, m_loads, std::move(post));
}

QCoro::Task<> AvisosOnline::cargarNotificacionesOnline() {
    const std::optional<qint64> restaurante = session::restauranteId();
    if (!restaurante || !m_preferences || !m_preferences->notificationsEnabled())
        co_return;
    PageRequest get{.url = api::account(api::adminNotifications(*restaurante)), .kind = kNotificaciones};
    const std::optional<PageAnswer> r = co_await requestFor(this, m_loads, std::move(get));
    if (!r || !r->ok())
        co_return;
    const QJsonValue results = r->object().value(QStringLiteral("results"));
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
    PageRequest get{.url = api::account(QString::fromLatin1(api::kVersionJson)), .kind = kVersion};
    const std::optional<PageAnswer> r = co_await requestFor(this, m_loads, std::move(get));
    if (!r || !r->ok())
        co_return;
    const QString version = json::readString(r->object().value(QStringLiteral("version"))).trimmed();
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
