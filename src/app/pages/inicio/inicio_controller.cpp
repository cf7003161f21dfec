#include "app/pages/inicio/inicio_controller.h"

namespace inicio {

PageFactory factory() {
    return {[](const PageContext &context) { return new InicioController(context); }, nullptr};
}

} // namespace inicio
