#pragma once

namespace diagnostics {
// Discards every debug, info and warning line of the process unless ORVANE_DEBUG=1 is set.
void install();
// True when ORVANE_DEBUG=1 asked for diagnostic output.
bool enabled();
} // namespace diagnostics
