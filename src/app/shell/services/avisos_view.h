#pragma once

#include <functional>

class AvisosOnline;
class QWidget;
class ShellPreferences;

namespace shell {

// Shows the notices of `avisos` in the window of `window`, one after another: each for its time or
// until its "OK" is pressed, then the next. The update notice shows as an ordinary message.
void mostrarAvisos(AvisosOnline *avisos, QWidget *window);

// Gives the home shell its notices: one AvisosOnline owned by `shellWindow`, shown there, behind
// the shell's two hooks (the notification fetch on reservation events and dashboard refreshes, the
// update check at start).
AvisosOnline *instalarAvisos(QWidget *shellWindow, ShellPreferences *preferences,
                             std::function<void()> &cargarNotificacionesOnline,
                             std::function<void()> &revisarActualizaciones);

} // namespace shell
