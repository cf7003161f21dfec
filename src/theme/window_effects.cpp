#include "theme/window_effects.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>) && __has_include(<dlfcn.h>)
#define ORVANE_XCB_PROBE 1
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <xcb/xcb.h>
#endif

namespace window_effects {

namespace {

std::optional<bool> g_override;

#ifdef ORVANE_XCB_PROBE
// Whether a compositing manager owns the _NET_WM_CM_Sn selection of the default screen. libxcb is
// already loaded by the xcb platform plugin whenever this runs, so its functions are looked up in
// the process rather than linked.
bool x11Compositing() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    using InternAtom = xcb_intern_atom_cookie_t (*)(xcb_connection_t *, uint8_t, uint16_t, const char *);
    using InternAtomReply =
        xcb_intern_atom_reply_t *(*)(xcb_connection_t *, xcb_intern_atom_cookie_t, xcb_generic_error_t **);
    using GetOwner = xcb_get_selection_owner_cookie_t (*)(xcb_connection_t *, xcb_atom_t);
    using GetOwnerReply =
        xcb_get_selection_owner_reply_t *(*)(xcb_connection_t *, xcb_get_selection_owner_cookie_t,
                                             xcb_generic_error_t **);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(RTLD_DEFAULT, "xcb_intern_atom"));
    auto internAtomReply = reinterpret_cast<InternAtomReply>(dlsym(RTLD_DEFAULT, "xcb_intern_atom_reply"));
    auto getOwner = reinterpret_cast<GetOwner>(dlsym(RTLD_DEFAULT, "xcb_get_selection_owner"));
    auto getOwnerReply =
        reinterpret_cast<GetOwnerReply>(dlsym(RTLD_DEFAULT, "xcb_get_selection_owner_reply"));
    if (!internAtom || !internAtomReply || !getOwner || !getOwnerReply)
        return false;
    // The screen number of DISPLAY (":0.1" -> 1).
    int screen = 0;
    if (const char *display = std::getenv("DISPLAY")) {
        if (const char *dot = std::strrchr(display, '.'); dot && std::strchr(display, ':') < dot)
            screen = std::atoi(dot + 1);
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = internAtomReply(
        connection, internAtom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        getOwnerReply(connection, getOwner(connection, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composited;
}
#endif

bool ask() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
#ifdef ORVANE_XCB_PROBE
        return x11Compositing();
#else
        return false;
#endif
    }
    // Frame-buffer and VNC back ends have no compositor; the rest (wayland, windows, cocoa, offscreen)
    // compose every window.
    return !(platform == QLatin1String("linuxfb") || platform == QLatin1String("eglfs") ||
             platform == QLatin1String("vnc") || platform == QLatin1String("minimal"));
}

} // namespace

bool translucentWindows() {
    if (g_override)
        return *g_override;
    if (!qGuiApp)
        return true;
    static const bool answer = ask();
    return answer;
}

namespace detail {
void setTranslucentWindowsOverride(std::optional<bool> value) {
    g_override = value;
}
} // namespace detail

} // namespace window_effects
