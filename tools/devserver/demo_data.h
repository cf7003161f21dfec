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
    QJsonObject restaurante;                     // nombre, correo, sitio_web, telefono
    QList<DemoAccount> accounts;                 // one per role, plus more waiters and a second cashier
    QStringList mesas;                           // table names, in the server's order
    QJsonArray platos;                           // {id, nombre, precio, categoria, disponible}
    QMap<QString, QList<DemoOrderLine>> pedidos; // open orders by table
    QSet<QString> requestIds;                    // request_id of every order taken (resends are recognised)
    QJsonArray inventario;                       // stock products
    QJsonArray recetas;                          // dish -> product links
    QJsonArray ventas;                           // closed accounts
    QJsonArray printJobs; // queued and finished print jobs (see the print-job operations)
    int nextId = 1000;

    // Orders of the service floor. An order whose request_id was seen before changes nothing
    // (`duplicate` set); otherwise its lines join the table's open order and a comanda is queued
    // for the kitchen.
    struct OrderItem {
        QString nombre;
        double precio = 0;
        int cantidad = 0;
    };
    void tomarPedido(const QString &requestId, const QString &mesa, const QString &titular,
                     const QString &comentario, const QList<OrderItem> &items, const QString &mesero,
                     bool *duplicate);
    // One unit fewer of `nombre` on `mesa` (the latest line holding it); false when there is none.
    bool disminuirPedido(const QString &mesa, const QString &nombre);
    // The table's open order as the cash register reads it: plato, cantidad, total_precio, titulares.
    QJsonArray pedidosMesa(const QString &mesa) const;
    // Units of `nombre` in the table's open order.
    int unidades(const QString &mesa, const QString &nombre) const;

    // Print jobs. States: "pendiente" (waiting; a kitchen job also needs `autorizado` before a
    // printer may take it), "en_impresion" (claimed by one client), "impreso" (done).
    // Queues a job with the next id and returns that id.
    qint64 encolarPrintJob(const QString &destino, const QJsonObject &payload, bool autorizado = true);
    // A kitchen that authorizes every comanda at once (benchmarks of the order-to-ticket path).
    bool autorizarComandas = false;
    // Index of job `id` in printJobs, or -1.
    qsizetype printJobIndex(qint64 id) const;
    // The jobs a listing shows: with `estado`, those in that state ("pendiente": only the printable
    // ones); without it, the waiting ones (for "cocina": those awaiting authorization).
    QJsonArray listarPrintJobs(const QString &destino, const QString &estado) const;
    // The jobs of `destino` (all when empty) created on `fecha` (any day when empty), newest first.
    QJsonArray historialPrintJobs(const QString &destino, const QString &fecha) const;

    // Closed accounts of `fecha` ("yyyy-MM-dd"; every day when empty), in the order they were closed.
    QJsonArray ventasDelDia(const QString &fecha) const;
    // Index of closed account `id` in ventas, or -1.
    qsizetype ventaIndex(const QString &id) const;

    static DemoData seed();
    const DemoAccount *account(const QString &username) const;
    const DemoAccount *account(int id) const;
    QJsonObject plato(const QString &nombre) const; // empty when unknown
};
