#pragma once

class AppFrame;

// For start-up measurements: ends the process with status 0 once the first screen a user acts on
// (not the session gate's progress) has been drawn, or once the login card's entrance has finished.
namespace first_frame {

enum class Until { FirstFrame, CardDrawn };

// Arms the exit on `frame`. The process ends (without tearing down) from the event loop right
// after the paint that meets the condition, so the frame has reached the window system by then.
void exitWhenDrawn(AppFrame *frame, Until until);

} // namespace first_frame
