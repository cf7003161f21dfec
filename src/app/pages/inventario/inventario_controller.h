#pragma once

#include "app/shell/page_controller.h"
#include "app/shell/tabs.h"

#include <QCoroTask>

// The database administration page ("Inventario"): inventory for everyone; dishes, tables, waiters
// and sales for administrators.
class InventarioController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;

    // Every visit reloads the administration data.
    void activated() override;

    // TODO: reload the tables, dishes, sales, inventory and recipes the page shows.
    QCoro::Task<> refrescarDbAdmin();
};

namespace inventario {
PageFactory factory();
}
