#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>

// The station's realtime events, handed out by type. The shell's one realtime client publishes
// here; controllers subscribe to the types they care about (and debounce on their own).
//
//   ctx.events->subscribe({"menu.updated", "tables.updated"}, this, [this](const QJsonObject &) {
//       m_reload.trigger();
//   });
class EventHub : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonObject &event)>;

    explicit EventHub(QObject *parent = nullptr) : QObject(parent) {}

    // Calls `handler` for every event whose "type" is in `types`, for as long as `receiver` lives.
    QMetaObject::Connection subscribe(const QStringList &types, QObject *receiver, Handler handler);
    // Hands `event` to every subscriber of its type.
    void publish(const QJsonObject &event);

    // The type of an event as text (empty when absent).
    static QString typeOf(const QJsonObject &event);

signals:
    void published(const QString &type, const QJsonObject &event);
};
