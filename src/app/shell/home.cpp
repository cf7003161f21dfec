#include "app/shell/home.h"

#include "app/shell/home_view.h"

#include <QCoreApplication>
#include <QTimer>

std::function<QWidget *(int userId, int roleId)> homeShellFactory(std::function<void()> goToLogin) {
    return [goToLogin = std::move(goToLogin)](int userId, int roleId) -> QWidget * {
        auto *home = new HomeView(userId, roleId);
        QObject::connect(home, &HomeView::loggedOut, home, [goToLogin] {
            // Replacing the screens deletes the shell: run it with no shell code on the stack.
            if (goToLogin)
                QTimer::singleShot(0, qApp, goToLogin);
        });
        return home;
    };
}
