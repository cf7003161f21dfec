#pragma once

#include "devserver/devserver.h"

#include <QTemporaryDir>
#include <chrono>
#include <memory>

class InstallationSettings;

// What every test needs: a settings file of its own in a temporary folder, no proxy, and (when
// asked) the development server on a loopback triple of its own with installation settings that
// point at it.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    QString settingsPath() const;
    QString dir() const { return m_dir.path(); }

    // Starts the development server (test options unless given) and makes the process's
    // installation settings point at it: account and business bases, the local server's host name,
    // subnet scans off. Fails the test when the server cannot start.
    DevServer &startServer();
    DevServer &startServer(const DevServer::Options &options);
    DevServer *server() { return m_server.get(); }

    // Installation settings pointing at `server` (or at nothing reachable when null).
    static InstallationSettings installationFor(const DevServer *server);

    // Signs in the demo account `username` on the development server and stores the session
    // record through the session's own writer, as a login does.
    QString signIn(const QString &username);

    // Access-layer limits for tests: 2 s per attempt and 20 ms before the second one, so failing
    // candidates cost milliseconds. Every limit, the LAN scanner and the discovery options go back
    // to their defaults when the environment ends.
    static void shortRetries();
    // The access layer's limits as they are, but `timeout` for each attempt.
    static void setAttemptTimeout(std::chrono::milliseconds timeout);

    // Installation settings naming the account service "https://c.example/api/" and the business
    // service "https://n.example", which nothing reaches: for checks that only read a request's URL.
    static void exampleBases();

    // A send whose answer the station never sees, as when it stops while waiting: the server holds
    // the request unanswered (`stored` false) or carries it out and closes without answering.
    static DevServer::Fault lostAnswer(bool stored);
    // The two rows of that case, in a bool column "storedBeforeKill".
    static void lostAnswerRows();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
};
