#pragma once

#include "app/shell/main_controller.h"

// The shell's print monitor: the background print-job service for the role's queues, woken by the
// shell's realtime events instead of a socket of its own.
namespace print_monitor {

// The factory the shell uses in the application (tests install their own or none).
PrintMonitorFactory factory();

} // namespace print_monitor
