#include "support/testenv.h"

#include "common/installation_settings.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "net/lan_discovery_io.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"

#include <QNetworkProxy>
#include <QTest>

TestEnv::TestEnv() {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    SettingsStore::instance().open(settingsPath());
    SettingsStore::instance().clear();
    InstallationSettings::setCurrent(installationFor(nullptr));
}

TestEnv::~TestEnv() {
    // A request still retrying (a page's load against a server a case took down) would otherwise
    // scan for, find and remember the next case's local server.
    secure_http::detail::abandonInFlight();
    SettingsStore::instance().clear();
    // The development server listens on fixed loopback ports: a pooled connection whose closing
    // the client has not yet read would take the next test's first request, and a POST on it
    // fails by design (it is never sent twice). Closing the server here and letting the client
    // see it keeps tests apart.
    m_server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    secure_http::detail::setLimits({});
    secure_http::detail::resetScanner();
    lan_discovery_io::resetOptions();
}

void TestEnv::shortRetries() {
    secure_http::detail::Limits l;
    l.attemptTimeout = std::chrono::milliseconds(2000);
    l.retryPause = std::chrono::milliseconds(20);
    secure_http::detail::setLimits(l);
}

void TestEnv::setAttemptTimeout(std::chrono::milliseconds timeout) {
    secure_http::detail::Limits l = secure_http::detail::limits();
    l.attemptTimeout = timeout;
    secure_http::detail::setLimits(l);
}

void TestEnv::exampleBases() {
    InstallationSettings s = installationFor(nullptr);
    s.accountBase = QUrl(QStringLiteral("https://c.example/api/"));
    s.businessBase = QUrl(QStringLiteral("https://n.example"));
    InstallationSettings::setCurrent(s);
}

DevServer::Fault TestEnv::lostAnswer(bool stored) {
    DevServer::Fault fault;
    fault.blackHole = !stored;
    fault.applyThenDrop = stored;
    return fault;
}

void TestEnv::lostAnswerRows() {
    QTest::addColumn<bool>("storedBeforeKill");
    QTest::newRow("kill before the server stored it") << false;
    QTest::newRow("answer lost after the server stored it") << true;
}

QString TestEnv::settingsPath() const {
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

InstallationSettings TestEnv::installationFor(const DevServer *server) {
    InstallationSettings s;
    if (server) {
        s.accountBase = server->baseUrl(DevServer::Account);
        s.businessBase = server->baseUrl(DevServer::Business);
        s.localHostName = server->options().localAddress.toString();
    } else {
        // Nothing listens on these: connections are refused at once. The local server's address
        // is one no development server uses (the demo one may be running on 127.0.0.3:5000).
        s.accountBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
        s.businessBase = QUrl(QStringLiteral("http://127.0.0.2:9"));
        s.localHostName = QStringLiteral("127.255.255.3");
    }
    s.productSite = QUrl(QStringLiteral("http://127.0.0.1:9"));
    s.qrService = QUrl(QStringLiteral("http://127.0.0.1:9"));
    s.paymentPayload = QStringLiteral("PAGO-TEST");
    s.defaultWeb = QStringLiteral("www.prueba.example");
    s.defaultPhone = QStringLiteral("601 000 0000");
    s.subnetScans = false;
    return s;
}

DevServer &TestEnv::startServer() {
    return startServer(DevServer::testOptions());
}

DevServer &TestEnv::startServer(const DevServer::Options &options) {
    QString error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_server = std::make_unique<DevServer>(attempt == 0 ? options : DevServer::testOptions());
        if (m_server->start(&error))
            break;
        m_server.reset();
    }
    if (!m_server)
        qFatal("development server did not start: %s", qPrintable(error));
    InstallationSettings::setCurrent(installationFor(m_server.get()));
    return *m_server;
}

QString TestEnv::signIn(const QString &username) {
    Q_ASSERT(m_server);
    const DemoAccount *a = m_server->data().account(username);
    Q_ASSERT(a);
    SessionRecord record;
    record.token = m_server->createSession(a->id);
    record.usuarioId = a->id;
    record.rolId = a->rolId;
    record.restauranteId = a->restauranteId;
    session::save(record);
    return record.token;
}
