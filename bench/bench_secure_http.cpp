// What the access layer costs on top of the server's own answer, and how fast it moves to the
// local server when the cloud refuses connections. Everything runs on loopback against the
// development server, in process.
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "devserver/devserver.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace sh = secure_http;

namespace {

// The server, settings and session shared by the four benchmarks. The settings file sits in a
// temporary directory, so a run neither reads nor changes the user's own settings.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<DevServer> server;
    QString token;

    World() {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        SettingsStore::instance().open(dir.filePath(QStringLiteral("settings.ini")));
        SettingsStore::instance().clear();
        server = std::make_unique<DevServer>(DevServer::testOptions());
        if (!server->start())
            qFatal("development server did not start");
        // Filled in after start(), from the running server, and made current before the first
        // request is sent.
        InstallationSettings s;
        s.accountBase = server->baseUrl(DevServer::Account);
        s.businessBase = server->baseUrl(DevServer::Business);
        s.localHostName = server->options().localAddress.toString();
        s.subnetScans = false;
        InstallationSettings::setCurrent(s);
        token = server->createSession(1);
        // sh::get() is handed only a URL, so the token goes into the settings; rawGet() receives
        // it as an argument instead.
        SettingsStore::instance().setString(QStringLiteral("session_token"), token);
    }
    // setPath() replaces the whole path and keeps the scheme, host and port of the service. The
    // path must begin with a slash, or the URL is invalid.
    QUrl url(DevServer::Service service, const QString &path) const {
        QUrl u = server->baseUrl(service);
        u.setPath(path);
        return u;
    }
};

// Built on the first call, which must come after main has created the application. What one
// benchmark leaves in the server or the settings is still there for the next, so each sets the
// state it needs before its loop.
World &world() {
    static World w;
    return w;
}

// Uses the layer's own network manager, so both paths send through the same client. Returns 0 when
// no HTTP answer came, which the callers' comparison with 200 treats as a failure.
int rawGet(const QUrl &url, const QString &token) {
    QNetworkRequest req(url);
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = sh::network().get(req);
    QCoro::waitFor(qCoro(reply).waitForFinished());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The manager leaves finished replies to the caller. The status is read first, and the
    // deletion waits for the event loop.
    reply->deleteLater();
    return status;
}

// The server's own answer through the same network client: the baseline.
void BM_RawGet(benchmark::State &state) {
    World &w = world();
    w.server->setDown(DevServer::Business, false);
    const QUrl url = w.url(DevServer::Business, QStringLiteral("/mesas"));
    rawGet(url, w.token); // warm connection
    for (auto _ : state)
        if (rawGet(url, w.token) != 200)
            state.SkipWithError("raw request failed");
}
BENCHMARK(BM_RawGet)->Unit(benchmark::kMicrosecond);

// The same request through the layer (headers, candidates, remembered base, hard cap).
void BM_LayerGet(benchmark::State &state) {
    World &w = world();
    w.server->setDown(DevServer::Business, false);
    // A base remembered from an earlier benchmark could send these requests to the local server.
    // The untimed request below then settles the base again before timing starts.
    SettingsStore::instance().remove(QString::fromLatin1(sh::kActiveApiBaseUrl));
    const QUrl url = w.url(DevServer::Business, QStringLiteral("/mesas"));
    QCoro::waitFor(sh::get(url));
    for (auto _ : state)
        if (QCoro::waitFor(sh::get(url)).status() != 200)
            state.SkipWithError("layer request failed");
}
BENCHMARK(BM_LayerGet)->Unit(benchmark::kMicrosecond);

// Cloud refusing connections, nothing remembered: two refused attempts with the 300 ms pause,
// then the local server answers.
void BM_FirstRequestCloudRefused(benchmark::State &state) {
    World &w = world();
    const QUrl url = w.url(DevServer::Business, QStringLiteral("/mesas"));
    w.server->setDown(DevServer::Business, true);
    for (auto _ : state) {
        // Forgotten in every iteration: otherwise the second one would start at the local server
        // and measure no refusal.
        SettingsStore::instance().remove(QString::fromLatin1(sh::kActiveApiBaseUrl));
        QElapsedTimer t;
        t.start();
        const sh::Result r = QCoro::waitFor(sh::get(url));
        // Manual time is given in seconds: 312,000,000 ns becomes 0.312 and is reported as 312 ms.
        // Clearing the setting happens before the clock starts and is left out.
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // A 200 alone does not tell who answered; the host in the result's URL does.
        if (r.status() != 200 || r.response.url.host() != w.server->options().localAddress.toString())
            state.SkipWithError("the local server did not answer");
    }
    w.server->setDown(DevServer::Business, false);
}
// The count is fixed because each iteration includes the 300 ms pause: five take at least 1.5 s.
BENCHMARK(BM_FirstRequestCloudRefused)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The next requests start at the remembered local server: no cloud attempt at all.
void BM_NextRequestCloudRefused(benchmark::State &state) {
    World &w = world();
    const QUrl url = w.url(DevServer::Business, QStringLiteral("/mesas"));
    w.server->setDown(DevServer::Business, true);
    SettingsStore::instance().remove(QString::fromLatin1(sh::kActiveApiBaseUrl));
    // Untimed: this request goes through the refusals and leaves the local server remembered for
    // the loop.
    QCoro::waitFor(sh::get(url));
    // Emptied after the warm-up, so that the check below concerns only the timed requests.
    w.server->clearLog();
    for (auto _ : state)
        if (QCoro::waitFor(sh::get(url)).status() != 200)
            state.SkipWithError("the local server did not answer");
    if (!w.server->requests(DevServer::Business, QStringLiteral("/mesas")).isEmpty())
        state.SkipWithError("the cloud was tried again");
    w.server->setDown(DevServer::Business, false);
}
BENCHMARK(BM_NextRequestCloudRefused)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The World is static and outlives main, but its server has to go while the application still
    // exists.
    world().server.reset();
    return 0;
}
