#pragma once

#include <QCoroTask>
#include <QObject>

// The data the administration pages share, filled by the shell's full refresh (at start, every
// 180 s and after realtime bursts). Pages read it and ask it to reload; none keeps its own copy.
// TODO: the datasets (analytics summary, dishes, tables, inventory, sales of the day, waiters, last
// cut), each with its signal, and their loads in cargarTodo().
class RestaurantData : public QObject {
    Q_OBJECT
public:
    explicit RestaurantData(QObject *parent = nullptr) : QObject(parent) {}

    // The loads of one full refresh.
    QCoro::Task<> cargarTodo() { co_return; }
};
