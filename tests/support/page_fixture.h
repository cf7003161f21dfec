#pragma once

// A page's world as the home shell builds it, for page and controller tests: the development
// server on loopback, an account signed in the way a login stores it, the shell's shared objects
// and the context a page gets. Plus the request log, fault and message helpers those tests share.
#include "app/shell/event_hub.h"
#include "app/shell/page_context.h"
#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/shell_preferences.h"
#include "common/session.h"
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

// A fault that answers `status` with `body` (for `method` only, when given).
DevServer::Fault answering(int status, const QByteArray &body, const QByteArray &method = {});

// Sets `fault` on both the business service and the local server: a station uses either, and the
// local one would otherwise answer for a failing cloud.
void faultEverywhere(DevServer &server, const QString &path, const DevServer::Fault &fault);

// The requests `service` saw on `path`, of `method` only when given.
QList<DevServer::Request> requests(const DevServer &server, DevServer::Service service, const QString &path,
                                   const QByteArray &method = {});
// The same over every service.
QList<DevServer::Request> requests(const DevServer &server, const QString &path,
                                   const QByteArray &method = {});

// How many requests every service saw on `path` (the access layer may move to the local server).
int requestsTo(const DevServer &server, const QString &path);

// The bodies of every request on `path`, oldest first.
QList<QByteArray> bodiesTo(const DevServer &server, const QString &path);

// The "request_id" an order's body carries (empty when none).
QString requestIdOf(const QByteArray &body);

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
