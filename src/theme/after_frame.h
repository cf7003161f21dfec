#pragma once

#include <functional>

class QObject;
class QWidget;

// Work a screen puts off so that its first frame goes out without it: the one way pages and the
// shell defer building, so that the reasons and the guards are written once.
namespace after_frame {

// Runs `then` once, `delayMs` after `widget`'s first paint, or `atTheLatestMs` after this call when
// no paint comes first (a widget never shown, or offscreen); never after `widget` is gone. The
// paint's own turn is left to end first, so the frame reaches the screen before `then` runs.
void run(QWidget *widget, std::function<void()> then, int delayMs, int atTheLatestMs);

// Runs `then` in a later turn of the event loop while `owner` lives. A zero timer rather than a
// queued call, so that the loop takes its input in between.
void nextTurn(QObject *owner, std::function<void()> then);

} // namespace after_frame
