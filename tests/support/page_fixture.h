#pragma once

// A page's world as the home shell builds it, for page and controller tests: the development
// server on loopback, an account signed in the way a login stores it, the shell's shared objects
// and the context a page gets. Plus the message helpers those tests share.
#include "app/shell/event_hub.h"
#include "app/shell/page_context.h"
#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/shell_preferences.h"
#include "common/session.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QSignalSpy>

namespace support {

// The context the shell hands a page for the stored session: its ids and the business base of
// `server` (none when null). No shared object is wired; tests point the ones they use at their own.
PageContext signedInContext(const DevServer *server);

// The shared objects a page may be given.
enum Shared { NoShared = 0, Events = 1, Preferences = 2, Data = 4 };

// The access layer's limits: short ones, so failing candidates cost milliseconds, or the ones a
// station runs with, for tests whose sends and retries depend on them.
enum Retries { ShortRetries, DefaultRetries };

// The development server, `username` signed in, the limits asked for, and `context` for that
// session with the shared objects asked for pointed at the fixture's own (the rest left null, as a
// page that does not use them would not notice).
struct PageFixture {
    explicit PageFixture(const QString &username, int shared = NoShared, Retries retries = ShortRetries);

    // `context` as another user of the same station, `usuarioId`, would get it, with `events`.
    PageContext contextFor(int usuarioId, EventHub *events = nullptr) const;

    TestEnv env;
    DevServer &server;
    EventHub hub;
    ShellPreferences preferences;
    RestaurantData data;
    PageContext context;
};

// The texts of the messages `spy` caught (a spy on PageController::message).
QStringList texts(const QSignalSpy &spy);

// The messages a page controller shows, newest last.
class MessageSpy : public QSignalSpy {
public:
    explicit MessageSpy(const PageController *controller)
        : QSignalSpy(controller, &PageController::message) {}
    QString lastText() const { return isEmpty() ? QString() : last().at(0).toString(); }
    int lastKind() const { return isEmpty() ? -1 : int(last().at(1).value<MessageKind>()); }
    int lastStyle() const { return isEmpty() ? -1 : int(last().at(3).value<MessageStyle>()); }
};

} // namespace support
