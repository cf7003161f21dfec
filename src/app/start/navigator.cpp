/*
 * Forwards navigation requests to the one registered frame and builds the login and home screens
 * through factories set at start-up. The frame pointer and both factories are shared by the whole
 * process; the pointer turns null when the frame is destroyed, and from then on requests show
 * nothing.
 */
#include "app/start/navigator.h"

#include "app/start/frame.h"
#include "app/start/gate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QPointer<AppFrame> &theFrame() {
    static QPointer<AppFrame> frame;
    return frame;
}

Navigator::LoginFactory &loginFactory() {
    static Navigator::LoginFactory factory;
    return factory;
}

Navigator::HomeFactory &homeFactory() {
    static Navigator::HomeFactory factory;
    return factory;
}

// Stands in for a screen whose builder has not been registered.
QWidget *placeholder(const QString &objectName, const QString &text) {
    auto *w = new QWidget;
    w->setObjectName(objectName);
    auto *layout = new QVBoxLayout(w);
    auto *label = new QLabel(text, w);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return w;
}

} // namespace

void Navigator::setFrame(AppFrame *frame) {
    theFrame() = frame;
}
AppFrame *Navigator::frame() {
    return theFrame();
}

QWidget *Navigator::current() {
    return theFrame() ? theFrame()->current() : nullptr;
}

// Takes ownership of the screen in either case: without a frame it is deleted right here, so the
// caller must not count on the pointer after the call.
void Navigator::replace(QWidget *screen) {
    if (theFrame())
        theFrame()->replace(screen);
    else
        delete screen;
}

void Navigator::push(QWidget *screen) {
    if (theFrame())
        theFrame()->push(screen);
    else
        delete screen;
}

void Navigator::pop() {
    if (theFrame())
        theFrame()->pop();
}

// The login is built only when there is a frame to take it, so nothing is left to delete
// otherwise.
void Navigator::goToLogin() {
    if (theFrame())
        theFrame()->resetTo(makeLogin());
}

void Navigator::goToRoleCheck(int userId, int roleId) {
    replace(new MenuHome(userId, roleId));
}

void Navigator::goToHome(int userId, int roleId) {
    replace(makeHome(userId, roleId));
}

// Builds the screen without showing it, so the caller has to place or delete it; an unknown name
// gives null.
QWidget *Navigator::route(const QString &name) {
    return name == QLatin1String("/login") ? makeLogin() : nullptr;
}

void Navigator::setLoginFactory(LoginFactory factory) {
    loginFactory() = std::move(factory);
}
void Navigator::setHomeFactory(HomeFactory factory) {
    homeFactory() = std::move(factory);
}

QWidget *Navigator::makeLogin() {
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (loginFactory())
        return loginFactory()();
    return placeholder(QStringLiteral("loginPlaceholder"), QStringLiteral("Pantalla de inicio de sesión"));
}

QWidget *Navigator::makeHome(int userId, int roleId) {
    if (homeFactory())
        return homeFactory()(userId, roleId);
    // Each arg() fills the lowest marker left: user 7 with role 2 reads "usuario 7, rol 2".
    return placeholder(QStringLiteral("homePlaceholder"),
                       QStringLiteral("Pantalla principal (usuario %1, rol %2)").arg(userId).arg(roleId));
}
