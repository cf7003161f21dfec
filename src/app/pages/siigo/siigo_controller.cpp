#include "app/pages/siigo/siigo_controller.h"

void SiigoController::activated() {
    (void)cargarSiigoConfig();
}

QCoro::Task<> SiigoController::cargarSiigoConfig() {
    co_return;
}

namespace siigo {

PageFactory factory() {
    return {[](const PageContext &context) { return new SiigoController(context); }, nullptr};
}

} // namespace siigo
