#pragma once

// The home shell as a signed-in user sees it, for tests that drive its pages.
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "support/testenv.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace support {

// The shell of the demo account `username` (whose id is its role, `role`), signed in on `env`'s
// development server (started here), shown `width` wide and active, on page `tab`.
inline std::unique_ptr<HomeView> signedInShell(TestEnv &env, const QString &username, int role,
                                               const QString &tab, int width = 1280) {
    env.startServer();
    env.signIn(username);
    auto home = std::make_unique<HomeView>(role, role);
    home->resize(width, 800);
    home->show();
    if (!QTest::qWaitForWindowExposed(home.get()))
        return nullptr;
    QApplication::setActiveWindow(home.get());
    home->controller()->goToPage(int(home->controller()->tabNames().indexOf(tab)));
    return home;
}

} // namespace support
