// Realtime events under a dropping and stalling server, run on demand (not part of the suite):
//   soak_realtime [events=10000] [subscribers=3] [faultEveryMs=2000] [deadAfterMs=300]
// Three realtime clients listen to the development server on loopback while it emits events in
// bursts. Every `faultEveryMs` the server misbehaves in turn: it closes its sockets and its listener
// for 100 ms; it holds the open sockets mute (no event, no pong, nothing read) for twice the
// clients' silence limit, so they give the sockets up; or it holds them mute for a third of that
// limit and then resumes on the same sockets. Events keep coming meanwhile. After the last event
// every subscriber must have handled every event id exactly once, the ones missed arriving through
// the replay from its last id. Prints the counts and the time; exit status 1 when an id was
// missed or handled twice.
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv) {
    qputenv("ORVANE_KEYCHAIN", "off");
    qputenv("no_proxy", "*");
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int subscribers = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const int faultEveryMs = argc > 3 ? QByteArray(argv[3]).toInt() : 2000;
    const int deadAfterMs = argc > 4 ? QByteArray(argv[4]).toInt() : 300;

    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);

    std::vector<QHash<qint64, int>> handled{size_t(subscribers)};
    std::vector<std::unique_ptr<OrvaneRealtimeClient>> clients;
    int opened = 0;
    for (int s = 0; s < subscribers; ++s) {
        auto client = std::make_unique<OrvaneRealtimeClient>(
            InstallationSettings::current().businessBase, [&handled, s](const QJsonObject &e) {
                ++handled[size_t(s)][e.value(QStringLiteral("id")).toInteger()];
            });
        client->setPauseUnit(std::chrono::milliseconds(20));
        client->setPingInterval(std::chrono::milliseconds(deadAfterMs / 4));
        client->setDeadAfter(std::chrono::milliseconds(deadAfterMs));
        QObject::connect(client.get(), &OrvaneRealtimeClient::opened, [&opened] { ++opened; });
        client->connect();
        clients.push_back(std::move(client));
    }
    if (!QTest::qWaitFor([&] { return server.openSockets() == subscribers; }, 10000)) {
        std::printf("the subscribers never connected\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    int emitted = 0;
    int drops = 0;
    int longSilences = 0;
    int shortSilences = 0;
    int faults = 0;
    bool faulty = false; // a fault is under way; the next waits for it to end
    qint64 nextFault = faultEveryMs;
    const auto endFault = [&] {
        faulty = false;
        nextFault = clock.elapsed() + faultEveryMs;
    };
    // Two events every millisecond or so; a fault every faultEveryMs, the three kinds in turn.
    while (emitted < events) {
        for (int i = 0; i < 2 && emitted < events; ++i, ++emitted)
            server.emitEvent(QStringLiteral("orders.updated"));
        if (!faulty && clock.elapsed() >= nextFault) {
            faulty = true;
            switch (faults++ % 3) {
            case 0:
                ++drops;
                server.setDown(DevServer::Business, true);
                QTimer::singleShot(100, &server, [&] {
                    server.setDown(DevServer::Business, false);
                    endFault();
                });
                break;
            case 1:
            case 2: {
                const bool outlasts = faults % 3 == 2;
                ++(outlasts ? longSilences : shortSilences);
                server.setMuted(DevServer::Business, true);
                QTimer::singleShot(outlasts ? 2 * deadAfterMs : deadAfterMs / 3, &server, [&] {
                    server.setMuted(DevServer::Business, false);
                    endFault();
                });
                break;
            }
            }
        }
        QTest::qWait(1);
    }
    const bool settled = QTest::qWaitFor(
        [&] {
            for (const auto &h : handled)
                if (h.size() < events)
                    return false;
            return true;
        },
        60000);
    const qint64 elapsedMs = clock.elapsed();
    QTest::qWait(2 * deadAfterMs); // a socket held mute at the end resumes: nothing more may arrive

    int broken = 0;
    std::printf("events emitted       %d\n", emitted);
    std::printf("socket drops         %d\n", drops);
    std::printf("silences past limit  %d\n", longSilences);
    std::printf("silences resumed     %d\n", shortSilences);
    std::printf("sockets opened       %d (%d at the start)\n", opened, subscribers);
    for (int s = 0; s < subscribers; ++s) {
        int missing = 0;
        int twice = 0;
        for (qint64 id = 1; id <= events; ++id) {
            const int n = handled[size_t(s)].value(id);
            missing += n == 0;
            twice += n > 1;
        }
        broken += missing + twice;
        std::printf("subscriber %d         handled %lld ids, missing %d, twice or more %d\n", s,
                    qlonglong(handled[size_t(s)].size()), missing, twice);
    }
    std::printf("settled              %s\n", settled ? "yes" : "no");
    std::printf("time                 %.1f s\n", double(elapsedMs) / 1000.0);
    return broken == 0 && settled ? 0 : 1;
}
