#pragma once

#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The "Inicio" dashboard: it reads the shell's RestaurantData (the dashboard values, the last cut,
// products, waiters) and keeps no data of its own. `changed` tells the view to redraw whenever any
// of what it shows changed.
class InicioController : public PageController {
    Q_OBJECT
public:
    explicit InicioController(PageContext context, QObject *parent = nullptr);

    RestaurantData *data() const { return context().data; }
    bool notificationsEnabled() const;

    // "Actualizar insight" and the "Pronóstico" tag: the summary again, with its forecast.
    QCoro::Task<> actualizarInsight();
    // The rows of the sales dialog, newest first: the dashboard's history, or the local
    // reconstruction when that is empty.
    QList<QJsonObject> filasHistorico() const;
    // The quick actions and the sales dialog's "Abrir ventas" (a tab the role lacks is refused by
    // the shell with its message).
    void irA(const QString &tab);

signals:
    void changed();
};

// What the page writes, as functions of the data (tested headless).
namespace inicio::detail {

struct Metric {
    QString value;
    QString subtitle;
    QString badge;
};
// The four metric cards, in page order.
Metric ultimoCorte(const UltimoCorte &corte);
Metric platoTop(const DashboardState &state);
Metric actualizaciones(qsizetype productos, bool avisos);
Metric eficiencia(const DashboardState &state, qsizetype meseros);
// Whether " COP" follows a value.
bool muestraMoneda(const QString &value);

// "$" + the es_CO decimal pattern.
QString pesos(double amount);
// Inventory state of a product's `cantidad` text: "OK" above 5, else "Revisar" (unreadable is 0).
QString estadoInventario(const QString &cantidad);
// "Producto con mayor salida" text.
QString textoPlatoTop(const DashboardState &state);
// The Business Intelligence lines (label, value), in order.
QList<QPair<QString, QString>> lineasBI(const DashboardState &state);
// "Proximo corte estimado: $..." or empty when there is no estimate.
QString proximoCorte(const DashboardState &state);

} // namespace inicio::detail
