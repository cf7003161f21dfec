/*
 * Starts a cupsd that a test owns completely and points this process's CUPS clients at it. start()
 * writes both configuration files, launches the daemon and returns once its socket accepts a
 * connection; queues can be added after that. Failures come back as text, with an empty string for
 * success, so a test can show the reason directly. The destructor ends the daemon before the
 * temporary folder that holds its files is removed.
 */
#pragma once

// A private cupsd for one test: its own configuration, spool and state in a temporary folder,
// listening only on a local socket there; no browsing, no sharing. libcups finds it through
// CUPS_SERVER / CUPS_SERVERROOT. Stopped by its own process id.
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

// The environment variables set by start() apply to the whole test process, so two daemons at once
// would compete for them.
class CupsDaemon {
public:
    // With a list of folders given, findExecutable looks only there and not in PATH. Empty when
    // cupsd is not installed.
    static QString executable() {
        return QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }

    // Empty on success, else why it could not start.
    QString start() {
        if (executable().isEmpty())
            return QStringLiteral("cupsd is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString d = m_dir.path();
        // These are the folders that cups-files.conf names below, so they must exist before the
        // daemon starts.
        for (const char *sub : {"spool", "cache", "state", "log", "tmp"})
            QDir(d).mkpath(QString::fromLatin1(sub));
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral(
                  "Listen %1\nLogLevel warn\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\n"
                  "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socketPath()));
        // arg() replaces each %1, so one call puts the temporary folder in all the paths.
        // FileDevice No makes cupsd refuse queues that print to a file: address.
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral(
                  "ServerRoot %1\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nRequestRoot %1/spool\n"
                  "TempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                  "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nSystemGroup root\nFileDevice No\n")
                  .arg(d));
        m_process.setProgram(executable());
        // -f keeps cupsd in the foreground. Otherwise it would detach, and the process held here
        // would no longer be the daemon that the destructor has to stop.
        m_process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                                QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
        // A test that crashes must not leave its cupsd behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + m_process.errorString();
        // LPDEST and PRINTER would override the default queue chosen with setDefault, so values
        // inherited from the user's session are removed.
        qputenv("CUPS_SERVER", socketPath().toUtf8());
        qputenv("CUPS_SERVERROOT", d.toUtf8());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        // A started process is not yet a listening one, so a fresh probe is made each round until
        // one connects.
        for (int i = 0; i < 200; ++i) { // up to ~10 s for the socket to answer
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            if (probe.waitForConnected(50))
                return {};
            // A daemon that rejects its configuration exits early; this reports its output and log
            // at once instead of using up all the rounds. The qWait below turns the event loop
            // between probes.
            if (m_process.state() == QProcess::NotRunning)
                return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_process.readAll()) +
                       log();
            QTest::qWait(50);
        }
        return QStringLiteral("cupsd did not answer on ") + socketPath();
    }

    // Asks first, giving cupsd 5 seconds to finish, and kills it only after that. The last wait
    // collects the killed process, and returns at once if it had already ended.
    ~CupsDaemon() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate(); // SIGTERM to this cupsd's own pid
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QString socketPath() const {
        return m_dir.filePath(QStringLiteral("cups.sock"));
    }
    // Empty when the log does not exist, for example because cupsd stopped before opening it.
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // Runs an administration command (lpadmin, lpstat) against this daemon; empty on success.
    QString admin(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
        QProcess p;
        p.setProgram(QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}));
        // -h sends the command to this daemon's socket and not to the system's own.
        p.setArguments(QStringList{QStringLiteral("-h"), socketPath()} + arguments);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        // A program that was not found ends here too, since a process that never started cannot
        // finish.
        if (!p.waitForFinished(15000))
            return program + QStringLiteral(" did not finish");
        const QByteArray out = p.readAll();
        // Filled before the exit code is checked, so a caller also gets the output of a command
        // that failed.
        if (output)
            *output = out;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(out);
        return {};
    }

    // A raw queue (no filters, no driver) delivering to `deviceUri`.
    QString addRawQueue(const QString &name, const QString &deviceUri) {
        // After -p, -E enables the queue and lets it accept jobs; placed before it, the same
        // option would ask for encryption.
        return admin(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), name, QStringLiteral("-v"), deviceUri, QStringLiteral("-E")});
    }
    QString setDefault(const QString &name) {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }

private:
    void write(const QString &name, const QString &text) {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    // A short path matters because the socket lives inside, and Unix socket addresses hold only
    // about a hundred bytes.
    QTemporaryDir m_dir{QStringLiteral("/tmp/orvane-cups-XXXXXX")};
    QProcess m_process;
};
