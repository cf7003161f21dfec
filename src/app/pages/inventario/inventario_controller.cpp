#include "app/shell/main_controller.h"

// Reloading the database administration data arrives with its page.
QCoro::Task<> MainController::_refrescarDbAdmin() {
    co_return;
}
