// Realtime events under a dropping server, run on demand (not part of the suite):
//   soak_realtime [events=10000] [subscribers=3] [dropEveryMs=2000]
// Three realtime clients listen to the development server on loopback while it emits events in
// bursts; every `dropEveryMs` the server closes its socket and its listener for a moment (events
// keep coming meanwhile). After the last event every subscriber must have handled every event id
// exactly once, the ones missed while down arriving through the replay from its last id. Prints
// the counts and the time; exit status 1 when an id was missed or handled twice.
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
    const int dropEveryMs = argc > 3 ? QByteArray(argv[3]).toInt() : 2000;

    TestEnv env;
    DevServer &server = env.startServer();
    env.signIn(QStringLiteral("mesero"));
    SettingsStore::instance().setBool(QLatin1String(secure_http::kLocalApiEnabled), false);

    std::vector<QHash<qint64, int>> handled{size_t(subscribers)};
    std::vector<std::unique_ptr<OrvaneRealtimeClient>> clients;
    for (int s = 0; s < subscribers; ++s) {
        auto client = std::make_unique<OrvaneRealtimeClient>(
            InstallationSettings::current().businessBase,
            [&handled, s](const QJsonObject &e) { ++handled[size_t(s)][e.value(QStringLiteral("id")).toInteger()]; });
        client->setPauseUnit(std::chrono::milliseconds(20));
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
    qint64 nextDrop = dropEveryMs;
    // Two events every millisecond or so; the server goes down for 100 ms every dropEveryMs.
    while (emitted < events) {
        for (int i = 0; i < 2 && emitted < events; ++i, ++emitted)
            server.emitEvent(QStringLiteral("orders.updated"));
        if (clock.elapsed() >= nextDrop) {
            ++drops;
            server.setDown(DevServer::Business, true);
            QTest::qWait(100);
            server.setDown(DevServer::Business, false);
            nextDrop = clock.elapsed() + dropEveryMs;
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

    int broken = 0;
    std::printf("events emitted       %d\n", emitted);
    std::printf("socket drops         %d\n", drops);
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
