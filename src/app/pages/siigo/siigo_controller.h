#pragma once

#include "app/shell/page_controller.h"
#include "app/shell/tabs.h"

#include <QCoroTask>

// The Siigo accounting link's state.
class SiigoController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;

    // Every visit reloads the link's configuration.
    void activated() override;

    // TODO: fetch the stored configuration from the account service.
    QCoro::Task<> cargarSiigoConfig();
};

namespace siigo {
PageFactory factory();
}
