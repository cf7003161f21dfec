#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

struct DemoAccount {
    int id = 0;
    QString username;
    QString password;
    QString nombre;
    int rolId = 0;
    int restauranteId = 1;
    QString documento;
};

// One line of a table's open order.
struct DemoOrderLine {
    QString nombre;
    double precio = 0;
    int cantidad = 0;
    QString titular;
    QString mesero;
};

// The development server's restaurant: everything the screens need to show something real.
struct DemoData {
    QJsonObject restaurante;          // nombre, correo, sitio_web, telefono
    QList<DemoAccount> accounts;      // one per role, plus a second waiter
    QStringList mesas;                // table names, in the server's order
    QJsonArray platos;                // {id, nombre, precio, categoria, disponible}
    QMap<QString, QList<DemoOrderLine>> pedidos; // open orders by table
    QSet<QString> requestIds;         // request_id of every order taken (resends are recognised)
    QJsonArray inventario;            // stock products
    QJsonArray recetas;               // dish -> product links
    QJsonArray ventas;                // closed accounts
    QJsonArray printJobs;             // queued and finished print jobs
    int nextId = 1000;

    static DemoData seed();
    const DemoAccount *account(const QString &username) const;
    const DemoAccount *account(int id) const;
    QJsonObject plato(const QString &nombre) const; // empty when unknown
};
