#include "app/shell/main_controller.h"

// Loading the accounting link's configuration arrives with its page.
QCoro::Task<> MainController::cargarSiigoConfig() {
    co_return;
}
