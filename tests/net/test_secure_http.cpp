/*
 * Checks secure_http from two sides: the URL, header and settings helpers by comparing their
 * results, and whole requests by running sh::get to its end against a DevServer and reading back
 * the result, the server's log and the settings store. The store, the current installation, the
 * limits and the LAN scanner are shared by the tests and the code under test, so what a test
 * stores decides where its requests go. Tests that use the store or an installation construct a
 * TestEnv first and change settings only after it. The limits and the scanner are put back after
 * each test.
 */
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;
namespace sh = secure_http;
namespace shd = secure_http::detail;

namespace {

// Installation of a real shop: both cloud services on https, the local server by its mDNS name.
InstallationSettings productionLike() {
    // The candidate and default-address rows below spell these hosts out, so a change here has to
    // be made there too. Port 5000 is not set here; the code under test adds it to the local name.
    InstallationSettings s;
    s.accountBase = QUrl(QStringLiteral("https://cuentas.example.com"));
    s.businessBase = QUrl(QStringLiteral("https://negocio.example.com"));
    s.localHostName = QStringLiteral("orvane-server.local");
    s.subnetScans = false;
    return s;
}

// Plain strings make a failed comparison of candidate lists readable. toString() decodes escapes
// such as %20, so rows compared through this helper must be written decoded.
QStringList texts(const QList<QUrl> &urls) {
    QStringList out;
    for (const QUrl &u : urls)
        out << u.toString();
    return out;
}

// The same instance the request code reads: a key written through it takes effect on the next call
// under test.
SettingsStore &store() {
    return SettingsStore::instance();
}

// As if a LAN scan had just run: the next unforced scan is throttled.
void holdScanThrottle() {
    // The stamp is in milliseconds since the epoch. The hold lasts 30 s from here (see
    // scanThrottle), so a test relying on it has to reach its scan before that.
    store().setInt(QString::fromLatin1(secure_http::kLanDiscoveryLastRun),
                   QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// Qt Test runs init() and cleanup() around every test function, and around every data row of those
// that have a _data slot.
class TestSecureHttp : public QObject {
    Q_OBJECT
private slots:
    // Needed before each row and not just once, because cleanup() replaces the limits after each.
    void init() { TestEnv::shortRetries(); }
    void cleanup() {
        // Default limits again, whatever the test installed, such as the 300 ms pause of
        // abandonedRequestReachesNothingNew. Qt Test calls cleanup() after a failed check as well,
        // so the tests need not restore anything before returning.
        shd::setLimits({});
        // scanThrottle installs a scanner that refers to a local variable of the test; it must not
        // outlive that test.
        shd::resetScanner();
    }

    void normalizeBaseUrl_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks, no scheme, slashes") << " 192.168.1.20:5000// "
                                                    << "http://192.168.1.20:5000";
        QTest::newRow("empty") << ""
                               << "http://orvane-server.local:5000";
        QTest::newRow("blank") << "   "
                               << "http://orvane-server.local:5000";
        QTest::newRow("https kept") << "https://a.example/"
                                    << "https://a.example";
        QTest::newRow("upper-case scheme is not a scheme") << "HTTP://a"
                                                           << "http://HTTP://a";
        QTest::newRow("path kept") << "http://a:5000/api/"
                                   << "http://a:5000/api";
    }
    void normalizeBaseUrl() {
        TestEnv env;
        // Must come after TestEnv, which points every base at loopback. The two blank rows take
        // their host from localHostName.
        InstallationSettings::setCurrent(productionLike());
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shd::normalizeBaseUrl(text), expected);
    }

    // A port is dropped only when it is the default of the address's own scheme: 443 for https, 80
    // for http. Path, query and fragment always go.
    void baseOf_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https default port") << "https://10.1.2.3:443/x"
                                            << "https://10.1.2.3";
        QTest::newRow("http other port") << "http://10.0.0.5:5000/mesas"
                                         << "http://10.0.0.5:5000";
        QTest::newRow("http default port") << "http://10.0.0.5:80/mesas"
                                           << "http://10.0.0.5";
        // 80 is the default of http only; dropping it here would turn the base into port 443.
        QTest::newRow("https on 80 keeps it") << "https://h.example:80/a"
                                              << "https://h.example:80";
        QTest::newRow("no port") << "https://h.example/a?b=1#c"
                                 << "https://h.example";
    }
    void baseOf() {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(shd::baseOf(QUrl(address)), expected);
    }

    void replaceBase() {
        TestEnv env;
        InstallationSettings::setCurrent(productionLike());
        const QUrl a(QStringLiteral("https://negocio.example.com/pedidos_mesa?mesa=Mesa%201#f"));
        // With nullopt the path of the address is kept. The new base is normalized first: it comes
        // without a scheme and with a trailing slash. Fully encoded output shows that %20 is
        // neither decoded nor encoded twice.
        QCOMPARE(
            shd::replaceBase(a, QStringLiteral("10.0.0.5:5000/"), std::nullopt).toString(QUrl::FullyEncoded),
            QStringLiteral("http://10.0.0.5:5000/pedidos_mesa?mesa=Mesa%201#f"));
        // A given path replaces the whole path, the base's own /api included: the result is /x,
        // not /api/x. Query and fragment still come from the address. The expected text has a
        // plain space because toString() decodes %20.
        QCOMPARE(shd::replaceBase(a, QStringLiteral("http://h:5000/api"), QStringLiteral("/x")).toString(),
                 QStringLiteral("http://h:5000/x?mesa=Mesa 1#f"));
    }

    // The order is the point of these rows. A business address tries the remembered server first,
    // then itself, then the local base and its fallback. An account address always starts with
    // itself and puts the remembered server second. An entry that would appear twice keeps its
    // first place.
    void candidateUris_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("localBase"); // stored "orvane_local_api_base_url"; empty: default
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("expected");
        const QString biz = QStringLiteral("https://negocio.example.com");
        const QString acc = QStringLiteral("https://cuentas.example.com");
        const QString def = QStringLiteral("http://orvane-server.local:5000");
        // The local name without its .local ending, a second way to reach the same server. It is
        // listed only while the local base is the default one.
        const QString fb = QStringLiteral("http://orvane-server:5000");
        QTest::newRow("business, nothing remembered")
            << biz + "/mesas"
            << ""
            << "" << true << QStringList{biz + "/mesas", def + "/mesas", fb + "/mesas"};
        QTest::newRow("business, local remembered")
            << biz + "/mesas" << def << "" << true
            << QStringList{def + "/mesas", biz + "/mesas", fb + "/mesas"};
        QTest::newRow("business, other server remembered, query kept")
            << biz + "/pedidos_mesa?mesa=3"
            << "http://10.0.0.9:5000"
            << "" << true
            << QStringList{"http://10.0.0.9:5000/pedidos_mesa?mesa=3", biz + "/pedidos_mesa?mesa=3",
                           def + "/pedidos_mesa?mesa=3", fb + "/pedidos_mesa?mesa=3"};
        QTest::newRow("business, configured base not the default: no fallback")
            << biz + "/mesas"
            << ""
            << "http://10.0.0.7:5000" << true << QStringList{biz + "/mesas", "http://10.0.0.7:5000/mesas"};
        // The remembered server is also the default local base, so it appears once, after the
        // account service.
        QTest::newRow("account login, local remembered")
            << acc + "/initses.php" << def << "" << true
            << QStringList{acc + "/initses.php", def + "/initses.php", fb + "/initses.php"};
        // A remembered local server may stand in for the account service; the business cloud may
        // not, so it is left out although it is stored.
        QTest::newRow("account, business base remembered is not a substitute")
            << acc + "/verificar_sesion.php" << biz << "" << true
            << QStringList{acc + "/verificar_sesion.php", def + "/verificar_sesion.php",
                           fb + "/verificar_sesion.php"};
        QTest::newRow("account, other remembered server")
            << acc + "/restaurante_info.php"
            << "http://10.0.0.9:5000"
            << "" << true
            << QStringList{acc + "/restaurante_info.php", "http://10.0.0.9:5000/restaurante_info.php",
                           def + "/restaurante_info.php", fb + "/restaurante_info.php"};
        // Substitutes are allowed path by path. /initses.php, /verificar_sesion.php and
        // /restaurante_info.php have them; this path is asked of the account service alone.
        QTest::newRow("account path without a local twin")
            << acc + "/cambiar_password.php" << def << "" << true
            << QStringList{acc + "/cambiar_password.php"};
        // The switch also silences a remembered server that is still in the store.
        QTest::newRow("local api disabled")
            << biz + "/mesas" << def << "" << false << QStringList{biz + "/mesas"};
        QTest::newRow("other host") << "https://otro.example/mesas" << def << "" << true
                                    << QStringList{"https://otro.example/mesas"};
        // The scheme counts when an address is matched to a service: the same host over http gets
        // no substitutes.
        QTest::newRow("business host over plain http is another service")
            << "http://negocio.example.com/mesas" << def << "" << true
            << QStringList{"http://negocio.example.com/mesas"};
        QTest::newRow("remembered equal to the address: listed once")
            << biz + "/mesas" << biz << "" << true
            << QStringList{biz + "/mesas", def + "/mesas", fb + "/mesas"};
    }
    void candidateUris() {
        TestEnv env;
        InstallationSettings::setCurrent(productionLike());
        QFETCH(QString, address);
        QFETCH(QString, remembered);
        QFETCH(QString, localBase);
        QFETCH(bool, enabled);
        QFETCH(QStringList, expected);
        // An empty column leaves the key absent, which is the state of a new installation, instead
        // of storing an empty text.
        if (!remembered.isEmpty())
            store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl), remembered);
        if (!localBase.isEmpty())
            store().setString(QString::fromLatin1(sh::kLocalApiBaseUrl), localBase);
        store().setBool(QString::fromLatin1(sh::kLocalApiEnabled), enabled);
        QCOMPARE(texts(shd::candidateUris(QUrl(address))), expected);
    }

    void localApiSettings() {
        TestEnv env;
        InstallationSettings::setCurrent(productionLike());
        // With nothing stored, the base is built from the installation's local name and the local
        // server is enabled.
        QCOMPARE(sh::getLocalApiBaseUrl(), QStringLiteral("http://orvane-server.local:5000"));
        QVERIFY(sh::getLocalApiEnabled());
        store().setString(QString::fromLatin1(sh::kActiveApiBaseUrl), QStringLiteral("http://10.0.0.9:5000"));
        // Saving normalizes the text as normalizeBaseUrl does. With the local server enabled, the
        // remembered base survives even though the configured one changed.
        sh::saveLocalApiSettings(QStringLiteral(" 10.0.0.7:5000/ "), true);
        QCOMPARE(sh::getLocalApiBaseUrl(), QStringLiteral("http://10.0.0.7:5000"));
        QVERIFY(store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
        // Disabling forgets the remembered base, so enabling later starts again from the normal
        // order.
        sh::saveLocalApiSettings(QStringLiteral("10.0.0.8:5000"), false);
        QVERIFY(!sh::getLocalApiEnabled());
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
        // Written straight to the store, past the normalizing of saveLocalApiSettings: the reader
        // has to cope with a blank value too, and gives the default.
        store().setString(QString::fromLatin1(sh::kLocalApiBaseUrl), QStringLiteral("   "));
        QCOMPARE(sh::getLocalApiBaseUrl(), QStringLiteral("http://orvane-server.local:5000"));
    }

    void secureHeaders() {
        TestEnv env;
        // Without a session the header is absent, not present with an empty token.
        QVERIFY(!shd::secureHeaders().contains(QStringLiteral("Authorization")));
        const sh::Headers h =
            shd::secureHeaders({{QStringLiteral("authorization"), QStringLiteral("Bearer mine")},
                                {QStringLiteral("X-Otro"), QStringLiteral("1")}});
        QCOMPARE(h.value(QStringLiteral("authorization")), QStringLiteral("Bearer mine")); // no session: kept
        store().setString(QStringLiteral("session_token"), QStringLiteral("tok"));
        const sh::Headers s =
            shd::secureHeaders({{QStringLiteral("authorization"), QStringLiteral("Bearer mine")},
                                {QStringLiteral("X-Otro"), QStringLiteral("1")}});
        // Two entries, not three: the session's header takes the place of the caller's lower-case
        // one. Comparing names by case would send two authorizations.
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.value(QStringLiteral("Authorization")), QStringLiteral("Bearer tok"));
        QCOMPARE(s.value(QStringLiteral("X-Otro")), QStringLiteral("1"));
    }

    // The business service answers: the caller gets its body, the token travelled, and the
    // business base is remembered.
    void businessAnswers() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString token = env.signIn(QStringLiteral("admin"));
        const sh::Result r =
            QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QVERIFY(QJsonDocument::fromJson(r.body()).isArray());
        const auto log = server.requests(DevServer::Business, QStringLiteral("/mesas"));
        // A first attempt that succeeds is not repeated.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().bearer(), token);
        QCOMPARE(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)),
                 server.baseUrl(DevServer::Business).toString());
    }

    // Cloud refusing connections: the local server answers, is remembered, and the next business
    // request goes there first while an account request still starts at the account service.
    void fallsBackToLocalAndRemembersIt() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Only the business service goes down; the local one keeps its own address, which is how
        // the host check below tells who answered.
        server.setDown(DevServer::Business, true);
        const QUrl mesas = server.url(DevServer::Business, QStringLiteral("/mesas"));
        sh::Result r = QCoro::waitFor(sh::get(mesas));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        QCOMPARE(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)),
                 server.baseUrl(DevServer::Local).toString());

        // The counts that follow cover only the requests made from here on.
        server.clearLog();
        // The business service is back, so its count of zero can only come from the remembered
        // order and not from a refused connection.
        server.setDown(DevServer::Business, false);
        r = QCoro::waitFor(sh::get(mesas));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/mesas")).size(), 0);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/mesas")).size(), 1);

        r = QCoro::waitFor(sh::get(server.url(DevServer::Account, QStringLiteral("/restaurante_info.php"))));
        QCOMPARE(r.status(), 200);
        QCOMPARE(server.requests(DevServer::Account, QStringLiteral("/restaurante_info.php")).size(), 1);
        QCOMPARE(server.requests(DevServer::Local, QStringLiteral("/restaurante_info.php")).size(), 0);
        // The account service is never remembered.
        QCOMPARE(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)),
                 server.baseUrl(DevServer::Local).toString());
    }

    // Both services answer with an error worth retrying. Each is tried twice, then the last answer
    // received is handed over with ok set, since a reply did arrive. Different codes and bodies
    // show which answer was kept: the local 503, not the account's 500.
    void keptRetryableResponseIsReturned() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        const QString path = QStringLiteral("/restaurante_info.php");
        server.setFault(DevServer::Account, path, support::answering(500, "{\"e\":1}"));
        server.setFault(DevServer::Local, path, support::answering(503, "{\"ocupado\":true}"));
        // With every candidate failing, a LAN scan would be next; holding it keeps the test to the
        // two services it counts.
        holdScanThrottle();
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Account, path)));
        QVERIFY(r.ok);
        QCOMPARE(r.status(), 503);
        QCOMPARE(r.body(), QByteArray("{\"ocupado\":true}"));
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        QCOMPARE(server.requests(DevServer::Account, path).size(), 2);
        QCOMPARE(server.requests(DevServer::Local, path).size(), 2);
        // An answer with a retryable status does not make its server the remembered one.
        QVERIFY(!store().contains(QString::fromLatin1(sh::kActiveApiBaseUrl)));
    }

    // A substitute lacking the path is skipped after one answer; the caller sees the network error
    // of the requested address, not the 404.
    void substitute404GivesLastError() {
        TestEnv env;
        DevServer &server = env.startServer();
        server.setDown(DevServer::Business, true);
        holdScanThrottle();
        const QString path = QStringLiteral("/no_existe");
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Business, path)));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(r.error));
        // One request: a 404 is not retried on the same server, unlike the 500 and 503 above.
        QCOMPARE(server.requests(DevServer::Local, path).size(), 1);
    }

    // A 404 from the requested address itself is a final answer. It is returned as it is, and the
    // local server is not asked, in contrast to the substitute's 404 in the test above.
    void requested404IsReturned() {
        TestEnv env;
        DevServer &server = env.startServer();
        const QString path = QStringLiteral("/no_existe");
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Business, path)));
        QVERIFY(r.ok);
        QCOMPARE(r.status(), 404);
        QCOMPARE(server.requests(DevServer::Local, path).size(), 0);
    }

    // A request still retrying when its servers are replaced (a test case ending, a reconfigured
    // installation) must not scan for, reach or remember the new ones once abandoned.
    void abandonedRequestReachesNothingNew() {
        TestEnv env;
        DevServer &old = env.startServer();
        old.setDown(DevServer::Business, true);
        old.setDown(DevServer::Local, true);
        // A copy of the current limits, so that only the pause changes. 300 ms between attempts
        // leaves time to replace the servers while the request waits.
        shd::Limits slow = shd::limits();
        slow.retryPause = 300ms;
        shd::setLimits(slow);
        // Started here but awaited only after the replacement below, so the request is under way
        // when its servers go.
        auto pending = sh::get(old.url(DevServer::Business, QStringLiteral("/mesas")));

        // Has to come before the new installation is set: a request still live after its pause
        // could read the new addresses and go there.
        shd::abandonInFlight();
        DevServer fresh(DevServer::testOptions());
        QString error;
        QVERIFY2(fresh.start(&error), qPrintable(error));
        InstallationSettings::setCurrent(TestEnv::installationFor(&fresh));
        const sh::Result r = QCoro::waitFor(std::move(pending));
        QVERIFY(!r.ok);
        // Keeps the event loop running a little longer, so that a stray late request would show in
        // the log.
        QTest::qWait(100);
        QCOMPARE(fresh.requests().size(), 0);
        QVERIFY(store().getString(QString::fromLatin1(sh::kActiveApiBaseUrl)).isEmpty());
    }

    void nothingReachable() {
        TestEnv env; // every base points at closed loopback ports
        const sh::Result r = QCoro::waitFor(sh::get(QUrl(QStringLiteral("http://127.0.0.2:9/mesas"))));
        // Total failure is reported through the result, with ok false and a text to show.
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    // A server that sends a head and then one byte at a time never goes silent; the attempt is
    // still cut at its cap and the next candidate answers.
    void trickleIsCutAtTheCap() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        TestEnv::setAttemptTimeout(300ms);
        DevServer::Fault trickle;
        // A byte every 20 ms against a cap of 300 ms: about 15 bytes arrive per attempt. A timer
        // restarted by each byte would never run out.
        trickle.trickleMs = 20;
        server.setFault(DevServer::Business, QStringLiteral("/mesas"), trickle);
        const sh::Result r =
            QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status(), 200);
        QCOMPARE(r.response.url.host(), server.options().localAddress.toString());
        // The cut attempt is retried once before the next candidate gets its turn.
        QCOMPARE(server.requests(DevServer::Business, QStringLiteral("/mesas")).size(), 2);

        server.setDown(DevServer::Local, true);
        // The first half left the local server remembered. Without it and with that server down,
        // the trickling one is all that remains, and its partial body must not pass for an answer.
        store().remove(QString::fromLatin1(sh::kActiveApiBaseUrl));
        const sh::Result failed =
            QCoro::waitFor(sh::get(server.url(DevServer::Business, QStringLiteral("/mesas"))));
        QVERIFY(!failed.ok);
    }
    // A stamp in the future (a clock that ran ahead and was corrected) does not hold the scan off.
    void scanThrottle_data() {
        QTest::addColumn<qint64>("stampOffsetMs"); // stored stamp minus now
        QTest::addColumn<int>("scans");
        // The window is 30 s: a stamp 10 s old lies inside it, one 31 s old outside.
        QTest::newRow("10 s ago: throttled") << qint64(-10000) << 0;
        QTest::newRow("31 s ago: runs") << qint64(-31000) << 1;
        QTest::newRow("1 s ahead: runs") << qint64(1000) << 1;
        QTest::newRow("a day ahead: runs") << qint64(86400000) << 1;
    }
    void scanThrottle() {
        QFETCH(qint64, stampOffsetMs);
        QFETCH(int, scans);
        TestEnv env;
        int ran = 0;
        // Stands in for the real scan and counts its runs. It finds nothing, so the returned list
        // is empty whether it ran or not and only the counter tells the cases apart.
        shd::setScanner([&ran]() -> QCoro::Task<QStringList> {
            ++ran;
            co_return QStringList();
        });
        store().setInt(QString::fromLatin1(sh::kLanDiscoveryLastRun),
                       QDateTime::currentMSecsSinceEpoch() + stampOffsetMs);
        // false asks for an unforced scan, the kind the throttle applies to.
        QVERIFY(QCoro::waitFor(shd::discoveredLocalBases(false)).isEmpty());
        QCOMPARE(ran, scans);
        // A scan that ran stamps the present, so the next one within 30 s is throttled.
        QVERIFY(QCoro::waitFor(shd::discoveredLocalBases(false)).isEmpty());
        QCOMPARE(ran, scans);
        // This matters for the rows with a stamp ahead of the clock: a stamp one day ahead can
        // only be at or below the present now if the scan wrote over it.
        if (scans > 0)
            QVERIFY(store().getInt(QString::fromLatin1(sh::kLanDiscoveryLastRun)) <=
                    QDateTime::currentMSecsSinceEpoch());
    }

    // Large answers are read a slice per turn; each arrives whole and in order, whether it ends
    // on a slice's edge or not.
    void largeRepliesArriveWhole_data() {
        QTest::addColumn<qint64>("size");
        // A slice is 256 KiB. The rows end exactly on an edge, one byte past it, and after twelve
        // full slices plus 4321 bytes.
        QTest::newRow("one slice") << qint64(256 * 1024);
        QTest::newRow("a byte past a slice") << qint64(256 * 1024 + 1);
        QTest::newRow("a day of sales") << qint64(3 * 1024 * 1024 + 4321);
    }
    void largeRepliesArriveWhole() {
        QFETCH(qint64, size);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        QByteArray body(size, Qt::Uninitialized);
        // i * 7 alone repeats every 256 bytes, which would make all slices equal and hide a
        // swapped or repeated one. i / 251 breaks that: one slice further on, it has grown by 1044
        // or 1045, so each byte differs by 20 or 21 modulo 256.
        for (qint64 i = 0; i < size; ++i)
            body[i] = char((i * 7 + i / 251) & 0xff);
        const QString path = QStringLiteral("/ventas_cuentas");
        server.route("GET", path, DevServer::Business | DevServer::Local,
                     [body](const DevServer::Request &) { return DevServer::Reply::text(body); });
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Business, path)));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Sizes first, so that a short read is reported with its numbers.
        QCOMPARE(r.body().size(), body.size());
        QVERIFY(r.body() == body);
    }

    // A reply past 16 MiB is not read to its end: the request fails with a clear error and no
    // other server is asked for the same thing.
    void replySizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 16777216 bytes pass, one more fails.
        QTest::newRow("16 MiB") << qint64(16 * 1024 * 1024) << true;
        QTest::newRow("16 MiB + 1") << qint64(16 * 1024 * 1024 + 1) << false;
        QTest::newRow("17 MiB") << qint64(17 * 1024 * 1024) << false;
    }
    void replySizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        const QString path = QStringLiteral("/ventas_cuentas");
        // Both services offer the same reply, so the local count of zero below means it was not
        // asked, not that it had nothing to give.
        server.route("GET", path, DevServer::Business | DevServer::Local, [size](const DevServer::Request &) {
            return DevServer::Reply::text(QByteArray(size, 'x'));
        });
        const sh::Result r = QCoro::waitFor(sh::get(server.url(DevServer::Business, path)));
        QCOMPARE(r.ok, accepted);
        if (accepted) {
            QCOMPARE(r.status(), 200);
            QCOMPARE(qint64(r.body().size()), size);
        } else {
            // Compared in full, so a change of this message in secure_http has to be made here
            // too.
            QCOMPARE(r.error, QStringLiteral("Respuesta demasiado grande"));
            // What was read before the limit is dropped; the caller gets no partial body.
            QVERIFY(r.body().isEmpty());
        }
        // Too large is final on the first attempt, unlike the trickling reply, which is tried
        // twice.
        QCOMPARE(server.requests(DevServer::Business, path).size(), 1);
        QCOMPARE(server.requests(DevServer::Local, path).size(), 0);
    }
};

// A QCoreApplication is enough: the requests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestSecureHttp)
#include "test_secure_http.moc"
