/*
 * Turns one signal into typed subscriptions: publish reads the event's type, and each
 * subscription's lambda drops the types outside its own list.
 */
#include "app/shell/event_hub.h"

#include <QVariant>

QMetaObject::Connection EventHub::subscribe(const QStringList &types, QObject *receiver, Handler handler) {
    return connect(this, &EventHub::published, receiver,
                   [types, handler = std::move(handler)](const QString &type, const QJsonObject &event) {
                       if (types.contains(type))
                           handler(event);
                   });
}

void EventHub::publish(const QJsonObject &event) {
    emit published(typeOf(event), event);
}

QString EventHub::typeOf(const QJsonObject &event) {
    // A numeric "type" of 5 becomes "5"; an object gives an empty string.
    return event.value(QStringLiteral("type")).toVariant().toString();
}
