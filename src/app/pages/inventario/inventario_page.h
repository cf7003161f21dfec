#pragma once

#include "app/shell/page_context.h"
#include "app/shell/tabs.h"

#include <QPointer>
#include <QWidget>

class InventarioController;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// The administration page: a tab bar over the sub-tabs the role has ("Inventario" for everyone;
// dishes, tables, waiters and sales for administrators). Each CRUD sub-tab shows the shared error
// banner, its form and its table; the lists come from the shell's RestaurantData.
class InventarioPage : public QWidget {
    Q_OBJECT
public:
    InventarioPage(InventarioController *controller, const PageContext &context, QWidget *parent = nullptr);

    InventarioController *controller() const;
    QTabBar *tabBar() const { return m_tabs; }

private:
    void buildTab(int index);
    // Puts `page` in the place of sub-tab `index`'s placeholder.
    void placeTab(int index, QWidget *page);
    // Each fills its sub-tab's column.
    void buildInventario(QVBoxLayout *column);
    void buildPlatos(QVBoxLayout *column);
    void buildMesas(QVBoxLayout *column);
    void buildVentas(QVBoxLayout *column);
    QWidget *errorBanner();

    QPointer<InventarioController> m_controller;
    PageContext m_context;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<bool> m_built; // per sub-tab: built yet
};

namespace inventario {
PageFactory factory();
}
