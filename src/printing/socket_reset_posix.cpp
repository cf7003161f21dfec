/*
 * Sets the linger option on a POSIX socket, whose descriptor is narrowed back to int.
 */
#include "printing/socket_reset.h"

#include <sys/socket.h>

namespace raw_printer {

void setAbortiveClose(std::intptr_t descriptor) {
    const linger abortive{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
}

} // namespace raw_printer
