/*
 * Pins the default timings, sizes and counts of the HTTP layer, the LAN probe, the realtime client
 * and the credential store to literal values, so a changed default fails here by name.
 * defaults_data() reads the values once and lays them out as rows, and defaults() compares one row
 * at a time. It is a program of its own, since limits shortened by another test would be read as
 * defaults.
 */
#include "common/credential_store.h"
#include "net/lan_discovery_io.h"
#include "net/realtime_io.h"
#include "net/secure_http_detail.h"

#include <QTest>

// The time limits, sizes and counts the stations and servers rely on, read from the defaults the
// application runs with (no test has shortened anything in this process).
class TestProductionLimits : public QObject {
    Q_OBJECT
private slots:
    void defaults_data() {
        // Both columns are qint64 and QTest matches column types exactly, so durations and counts
        // are cast. `maxReplyBytes` goes in uncast and therefore has to stay a qint64.
        QTest::addColumn<qint64>("actual");
        QTest::addColumn<qint64>("expected");
        const secure_http::detail::Limits http = secure_http::detail::limits();
        const lan_discovery_io::Limits probe = lan_discovery_io::defaultOptions().limits;
        // Only its const getters are called, to read the values a new client starts with.
        const OrvaneRealtimeClient realtime(QUrl(QStringLiteral("https://negocio.example")), {});
        const CredentialStore credentials(QStringLiteral("limites"));

        QTest::newRow("attempt time-out, ms") << qint64(http.attemptTimeout.count()) << qint64(8000);
        QTest::newRow("pause before the second attempt, ms")
            << qint64(http.retryPause.count()) << qint64(300);
        QTest::newRow("attempts per candidate") << qint64(http.attemptsPerCandidate) << qint64(2);
        QTest::newRow("parallel attempt after, ms") << qint64(http.hedgeDelay.count()) << qint64(1500);
        QTest::newRow("LAN scan throttle, ms") << qint64(http.scanThrottle.count()) << qint64(30000);
        QTest::newRow("LAN scan cap, ms") << qint64(http.scanTimeout.count()) << qint64(6000);
        QTest::newRow("largest reply, bytes") << http.maxReplyBytes << qint64(16 * 1024 * 1024);
        QTest::newRow("probe connection, ms") << qint64(probe.connect.count()) << qint64(450);
        QTest::newRow("probe request, ms") << qint64(probe.request.count()) << qint64(650);
        QTest::newRow("probe response head, ms") << qint64(probe.head.count()) << qint64(650);
        QTest::newRow("probe body, ms") << qint64(probe.body.count()) << qint64(650);
        QTest::newRow("probes per batch") << qint64(probe.batchSize) << qint64(24);
        // pauseFor() counts attempts from 1 and doubles: 1000, 2000 and so on up to 1000 * 2^5 =
        // 32000 for the sixth. Attempt 20 checks that the pause stays at that ceiling instead of
        // growing on.
        QTest::newRow("first reconnect pause, ms") << qint64(realtime.pauseFor(1).count()) << qint64(1000);
        QTest::newRow("second reconnect pause, ms") << qint64(realtime.pauseFor(2).count()) << qint64(2000);
        QTest::newRow("sixth reconnect pause, ms") << qint64(realtime.pauseFor(6).count()) << qint64(32000);
        QTest::newRow("later reconnect pauses, ms") << qint64(realtime.pauseFor(20).count()) << qint64(32000);
        QTest::newRow("websocket handshake cap, ms")
            << qint64(realtime.connectTimeout().count()) << qint64(10000);
        QTest::newRow("websocket ping interval, ms")
            << qint64(realtime.pingInterval().count()) << qint64(1000);
        QTest::newRow("unanswered ping before the socket is quiet, ms")
            << qint64(realtime.quietAfter().count()) << qint64(1000);
        // Far above the one-second ping values: a quiet socket is noticed early, but the
        // connection counts as dead only after 45 seconds of silence.
        QTest::newRow("silence before a connection is dead, ms")
            << qint64(realtime.deadAfter().count()) << qint64(45000);
        QTest::newRow("credential store load cap, ms")
            << qint64(credentials.loadTimeout().count()) << qint64(5000);
    }
    void defaults() {
        QFETCH(qint64, actual);
        QFETCH(qint64, expected);
        // On a mismatch QTest prints the row name, which is why the names carry the unit.
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestProductionLimits)
#include "test_production_limits.moc"
