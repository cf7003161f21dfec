/*
 * Fills a development server with generated dishes, closed accounts and inventory, then serves
 * them until told to quit. The caller starts the thread, acquires the semaphore once, and only
 * then reads the token and the addresses; it ends with quit() and wait(). The data depends only on
 * the sizes and today's date, so runs on the same day get the same restaurant.
 */
#pragma once

// A large restaurant on the development server, for the figures that must hold with big data. The
// server lives on a thread of its own, so that building its answers is not counted against the
// client's event loop.
#include "bench_support.h"
#include "devserver/devserver.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>

struct BigRestaurant {
    int dishes = 16; // the demo menu when not more
    int closedAccounts = 10000;
    int accountDays = 400; // the accounts spread over this many days up to today
    int products = 2000;
};

class BigRestaurantServer : public QThread {
public:
    explicit BigRestaurantServer(BigRestaurant size) : m_size(size) {}

    // Read when run() begins, so a change has to come before start().
    DevServer::Options options = DevServer::testOptions();
    QString token; // an administrator's session
    QUrl account;
    QUrl business;
    // Starts at zero and is released once, after the token and both addresses are written.
    QSemaphore ready;

protected:
    void run() override {
        // Created inside run() so that it belongs to this thread, whose event loop serves it, and
        // is destroyed here too once exec() returns.
        DevServer server(options);
        DemoData &d = server.data();
        if (m_size.dishes > d.platos.size())
            d.platos = bench::menu(m_size.dishes);
        QJsonArray ventas;
        // With 10,000 accounts over 400 days this is 25 a day: account 0 falls 399 days ago and
        // account 9,999 today. The inner max avoids dividing by zero, the outer one keeps the
        // divisor below at 1 or more.
        const int perDay = std::max(1, m_size.closedAccounts / std::max(1, m_size.accountDays));
        const QDate today = QDate::currentDate();
        for (int i = 0; i < m_size.closedAccounts; ++i) {
            const QDate day = today.addDays(-(m_size.accountDays - 1) + i / perDay);
            // Hours run from 11 to 21 and minutes are padded to two digits: account 25 gets
            // 14:25:00.
            const QString fecha =
                day.toString(Qt::ISODate) +
                QStringLiteral(" %1:%2:00").arg(11 + i % 11).arg(i % 60, 2, 10, QLatin1Char('0'));
            // Scatters subtotals between 24,000 and 113,999 without a random generator: account 1
            // gets 31,919. The two items are the same in every account and do not add up to it.
            const double subtotal = 24000 + (i * 7919) % 90000;
            ventas.append(QJsonObject{
                {QStringLiteral("id"), i + 1},
                {QStringLiteral("mesa"), QStringLiteral("Mesa %1").arg(i % 15 + 1)},
                {QStringLiteral("titular"), QStringLiteral("Cliente %1").arg(i)},
                {QStringLiteral("mesero"),
                 i % 2 ? QStringLiteral("Mateo Mesero") : QStringLiteral("Marta Mesera")},
                {QStringLiteral("items"),
                 QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Bandeja paisa")},
                                        {QStringLiteral("cantidad"), 1 + i % 3},
                                        {QStringLiteral("total"), 32000}},
                            QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Limonada de coco")},
                                        {QStringLiteral("cantidad"), 1},
                                        {QStringLiteral("total"), 9500}}}},
                {QStringLiteral("subtotal"), subtotal},
                {QStringLiteral("total"), subtotal * 1.08},
                {QStringLiteral("fecha"), fecha},
                {QStringLiteral("created_at"), fecha}});
        }
        d.ventas = ventas;
        QJsonArray inventario;
        // Stock steps through 0 to 59, so in every 60 products ten lie below the minimum of 10.
        for (int i = 0; i < m_size.products; ++i)
            inventario.append(
                QJsonObject{{QStringLiteral("id"), i + 1},
                            {QStringLiteral("nombre"), QStringLiteral("Producto %1").arg(i + 1)},
                            {QStringLiteral("cantidad"), (i * 37) % 60},
                            {QStringLiteral("unidad"), QStringLiteral("kg")},
                            {QStringLiteral("stock_minimo"), 10},
                            {QStringLiteral("costo_unitario"), 1000 + i}});
        d.inventario = inventario;
        // Ending the process here keeps the caller from waiting forever on the semaphore.
        if (!server.start())
            qFatal("development server did not start");
        token = server.createSession(1);
        account = server.baseUrl(DevServer::Account);
        business = server.baseUrl(DevServer::Business);
        ready.release();
        exec();
    }

private:
    BigRestaurant m_size;
};
