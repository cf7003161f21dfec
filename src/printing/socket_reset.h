#pragma once

#include <cstdint>

namespace raw_printer {

// Makes the next close of the connected socket `descriptor` abortive (SO_LINGER on, time 0): what
// the kernel still holds for the peer is thrown away and the peer gets a reset. No Qt, so the
// Windows unit is compiled by the cross-compiler check.
void setAbortiveClose(std::intptr_t descriptor);

} // namespace raw_printer
