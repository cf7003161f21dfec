#pragma once

#include <optional>

// What the window system can do for our top-level windows.
namespace window_effects {

// Whether top-level windows can have translucent pixels (rounded pop-up menus and dialogs need it).
// An X11 desktop without a compositing manager cannot: the corners would show black, so pop-ups and
// dialogs fall back to square corners there. Wayland, Windows, macOS and the offscreen platform can.
// Read once per process.
bool translucentWindows();

namespace detail {
// Forces the answer (tests); nullopt goes back to asking the window system.
void setTranslucentWindowsOverride(std::optional<bool> value);
} // namespace detail

} // namespace window_effects
