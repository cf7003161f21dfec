#pragma once

#include "app/shell/page_controller.h"
#include "app/shell/tabs.h"

// The "Inicio" dashboard's state.
// TODO: metric cards, the sales chart with its forecast, insights and the inventory summary, read
// from RestaurantData; the view with its wide and medium layouts.
class InicioController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;
};

namespace inicio {
PageFactory factory();
}
