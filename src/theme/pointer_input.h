#pragma once

class QEvent;
class QMouseEvent;

// Which device drives the pointer. Hover states and the drawn cursor follow a real mouse only: mouse
// events that the system or Qt synthesise from a touch screen (or a pen) would otherwise leave a
// hover or the drawn ring behind where the last tap was.
namespace pointer {

// Whether `event` comes from a real mouse (not synthesised from touch, not from a touch screen or
// pen device).
bool isRealMouse(const QMouseEvent *event);

// Whether the pointer input being handled now came from touch (or a pen). The application's input
// is watched from the first call on; enter and hover events carry no device of their own, so hover
// components ask this when the pointer enters them.
bool touchActive();

// Starts watching the application's input (done by every hover component when it is created).
void watch();

} // namespace pointer
