#pragma once

#include <QWidget>
#include <functional>

// The home shell as the navigator builds it once the role check admits the user: a factory of
// `HomeView(user id, role id)` whose logout runs `goToLogin` (which shows "/login" and drops every
// earlier screen).
std::function<QWidget *(int userId, int roleId)> homeShellFactory(std::function<void()> goToLogin);
