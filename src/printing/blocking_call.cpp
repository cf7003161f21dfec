#include "printing/blocking_call.h"

#include <QCoreApplication>

namespace blocking_call::detail {

namespace {

// Closes the gate when the statics go, for a process that had no application object.
struct CloseAtExit {
    ~CloseAtExit() { closeGate(); }
};

} // namespace

Gate &gate() {
    static Gate *const g = [] {
        auto *created = new Gate; // never deleted: see Gate
        // The application object runs its post routines first thing in its destructor, before
        // its event loop and threads are torn down.
        qAddPostRoutine(&closeGate);
        return created;
    }();
    static CloseAtExit closer;
    return *g;
}

void closeGate() {
    Gate &g = gate();
    const std::lock_guard<std::mutex> lock(g.mutex);
    g.open = false;
}

} // namespace blocking_call::detail
