#include "app/pages/inventario/inventario_controller.h"

void InventarioController::activated() {
    (void)refrescarDbAdmin();
}

QCoro::Task<> InventarioController::refrescarDbAdmin() {
    co_return;
}

namespace inventario {

PageFactory factory() {
    return {[](const PageContext &context) { return new InventarioController(context); }, nullptr};
}

} // namespace inventario
