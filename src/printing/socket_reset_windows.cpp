/*
 * One setsockopt call with l_onoff 1 and l_linger 0; the socket stays open until its owner closes
 * it.
 */
#include "printing/socket_reset.h"

#include <winsock2.h>

namespace raw_printer {

void setAbortiveClose(std::intptr_t descriptor) {
    const linger abortive{1, 0};
    ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char *>(&abortive), sizeof(abortive));
}

} // namespace raw_printer
