#pragma once

// The login screen as start-up shows it, for the tests that drive it with the mouse and keys.
#include "app/start/frame.h"
#include "app/start/login_view.h"

#include <QSize>

namespace support {

// An application frame of `size`, shown, with the login screen opened in it.
struct LoginScreen {
    explicit LoginScreen(QSize size = QSize(1280, 800));

    AppFrame frame;
    bool exposed = false;
    InitSesion *screen = nullptr; // null when the login did not open
};

} // namespace support
