#pragma once

#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class InicioAspectGrid;
class InicioController;
class InicioMetricCard;
class InicioSalesChart;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The "Inicio" dashboard: title, four metric cards, quick actions, then the analysis area (chart,
// AI insights, inventory summary, Business Intelligence): two columns 7:4 on a wide shell, one
// column otherwise. It draws the controller's data and redraws on every change.
class InicioPage : public QWidget {
    Q_OBJECT
public:
    explicit InicioPage(InicioController *controller, QWidget *parent = nullptr);

    InicioSalesChart *chart() const { return m_chart; }
    // Whether the analysis area shows two columns.
    bool isWideLayout() const { return m_wide; }
    int metricColumns() const;
    int actionColumns() const;

    // The dialog of the sales behind the chart ("Cerrar", "Abrir ventas").
    QCoro::Task<> abrirHistoricoVentasGrafico();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // The inventory summary and the business figures, once their time has come.
    void refreshLowerSections();
    void relayout();
    void rebuildInventario();
    void rebuildBI();

    QPointer<InicioController> m_controller;
    bool m_wide = false;
    bool m_laidOut = false;
    bool m_lowerSectionsDue = false;
    QLabel *m_title = nullptr;
    InicioAspectGrid *m_metrics = nullptr;
    InicioAspectGrid *m_actions = nullptr;
    QList<InicioMetricCard *> m_cards;
    QBoxLayout *m_analysis = nullptr;
    QVBoxLayout *m_left = nullptr;
    QVBoxLayout *m_right = nullptr;
    QWidget *m_chartSection = nullptr;
    QWidget *m_insights = nullptr;
    QWidget *m_inventorySection = nullptr;
    QWidget *m_biSection = nullptr;
    QBoxLayout *m_chartHeader = nullptr;
    QLabel *m_proximoCorte = nullptr;
    InicioSalesChart *m_chart = nullptr;
    QLabel *m_insightText = nullptr;
    QLabel *m_platoText = nullptr;
    QVBoxLayout *m_inventoryBody = nullptr;
    QVBoxLayout *m_biBody = nullptr;
    QLabel *m_guardedInsight = nullptr;
};

namespace inicio {
PageFactory factory();
}
