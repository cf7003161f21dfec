/*
 * Shows the frame and waits for its exposure before opening the login; a current screen of another
 * type leaves null.
 */
#include "support/login_screen.h"

#include "app/start/navigator.h"

#include <QTest>

namespace support {

LoginScreen::LoginScreen(QSize size) {
    frame.resize(size);
    frame.show();
    exposed = QTest::qWaitForWindowExposed(&frame);
    InitSesion::install();
    Navigator::goToLogin();
    screen = qobject_cast<InitSesion *>(Navigator::current());
}

} // namespace support
