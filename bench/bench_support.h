#pragma once

// Pieces the figure programs share: the interface thread's own CPU time, waiting on the event
// loop, and a restaurant's menu of any length.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <ctime>
#include <functional>

namespace bench {

// CPU time of the calling thread, ns: on a shared machine, what the work costs apart from waiting
// for a core.
inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One turn of the event loop, waiting up to `waitMs` for something to do. Objects released with
// deleteLater() go as they would in the application's running loop (processEvents() alone, outside
// exec(), never deletes them: every page left in the shell would stay alive).
inline void turn(QEventLoop::ProcessEventsFlags flags, int waitMs) {
    QCoreApplication::processEvents(flags, waitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done` or `limitMs`; false on the limit.
inline bool spinUntil(const std::function<bool()> &done, qint64 limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        turn(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// `count` dishes named after eight Colombian classics and numbered, food and drinks, all available.
inline QJsonArray menu(int count) {
    const QStringList names = {QStringLiteral("Bandeja paisa"),   QStringLiteral("Ajiaco santafereño"),
                               QStringLiteral("Arepa de choclo"), QStringLiteral("Sancocho de gallina"),
                               QStringLiteral("Jugo de lulo"),    QStringLiteral("Empanada"),
                               QStringLiteral("Posta negra"),     QStringLiteral("Limonada de coco")};
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{
            {QStringLiteral("id"), i + 1},
            {QStringLiteral("nombre"),
             QString(names.at(i % names.size()) + QLatin1Char(' ') + QString::number(i / names.size() + 1))},
            {QStringLiteral("precio"), 3000 + (i % 40) * 1000},
            {QStringLiteral("categoria"),
             i % 8 == 4 || i % 8 == 7 ? QStringLiteral("Bebidas") : QStringLiteral("Comida")},
            {QStringLiteral("disponible"), true}});
    return out;
}

} // namespace bench
