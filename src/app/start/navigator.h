#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class AppFrame;

// Moves between the application's screens. The frame shows the top of a stack of screens; screens
// replace one another, may push a screen over themselves and pop it, and "/login" drops them all.
// Screens call these from their own code; a screen that replaces itself is deleted later, once the
// current event has been handled.
class Navigator {
public:
    using LoginFactory = std::function<QWidget *()>;
    using HomeFactory = std::function<QWidget *(int userId, int roleId)>;

    // The frame that shows the screens (set by AppFrame itself).
    static void setFrame(AppFrame *frame);
    static AppFrame *frame();

    // The screen shown now (null before the first one).
    static QWidget *current();
    // Replaces the screen shown by `screen`.
    static void replace(QWidget *screen);
    // Shows `screen` over the current one, which is kept for pop().
    static void push(QWidget *screen);
    // Drops the screen shown and shows the one below it; does nothing on the last screen.
    static void pop();
    // The named route "/login": the login screen, every earlier screen dropped.
    static void goToLogin();
    // The role check for a signed-in user (after login, sign-up or a valid stored session).
    static void goToRoleCheck(int userId, int roleId);
    // The home shell.
    static void goToHome(int userId, int roleId);
    // Screens built by route name: "/login" is the only one.
    static QWidget *route(const QString &name);

    // Builders of the login screen and the home shell. Until they are set, placeholders stand in.
    static void setLoginFactory(LoginFactory factory);
    static void setHomeFactory(HomeFactory factory);
    static QWidget *makeLogin();
    static QWidget *makeHome(int userId, int roleId);
};
