#include "app/shell/main_controller.h"

// The loads of one full dashboard refresh (inventory, dishes, tables, sales, waiters, last cut,
// notifications, then the analytics summary) arrive with the dashboard page.
QCoro::Task<> MainController::_cargarDatosDashboard() {
    co_return;
}
