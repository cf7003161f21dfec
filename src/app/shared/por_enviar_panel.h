#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace api {
class PedidosPorEnviar;
struct PedidoPorEnviar;
} // namespace api

// The user's outbox as both order pages show it: "Pedidos por enviar: " and the count, then one row
// per order (table, holder, dishes, last error, when it was taken) with "Descartar" (after a
// confirmation) and, where the page can take the order back into its cart, "Corregir" for one a
// server refused. Hidden while the outbox is empty.
class PorEnviarPanel : public QWidget {
    Q_OBJECT
public:
    struct Acciones {
        std::function<void(const QString &requestId)> descartar;
        // Empty where the page cannot take an order back; false when the cart is busy.
        std::function<bool(const QString &requestId)> corregir;
    };

    PorEnviarPanel(api::PedidosPorEnviar *porEnviar, Acciones acciones, QWidget *parent = nullptr);

    void refresh();
    // "Mesa 4 · Ana · 2 platos: Ajiaco x1, Tinto x1 · 14:32"
    static QString resumen(const api::PedidoPorEnviar &pedido);

private:
    QWidget *fila(const api::PedidoPorEnviar &pedido);
    QCoro::Task<> descartar(QString requestId, QString mesa);

    QPointer<api::PedidosPorEnviar> m_porEnviar;
    Acciones m_acciones;
    QLabel *m_titulo;
    QVBoxLayout *m_filas;
};
