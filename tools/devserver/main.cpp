/*
 * Reads the ports from the command line, starts one DevServer and hands the thread to the Qt event
 * loop, which then serves the requests; a failed start prints its reason to stderr and exits with
 * status 1.
 */
#include "devserver/devserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// The development server on loopback: account service 127.0.0.1:8080, business service
// 127.0.0.2:8080, local server 127.0.0.3:5000, with the demo restaurant.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption accountPort(QStringLiteral("account-port"), QStringLiteral("Account service port."),
                                   QStringLiteral("port"), QStringLiteral("8080"));
    QCommandLineOption businessPort(QStringLiteral("business-port"), QStringLiteral("Business service port."),
                                    QStringLiteral("port"), QStringLiteral("8080"));
    QCommandLineOption localPort(QStringLiteral("local-port"), QStringLiteral("Local server port."),
                                 QStringLiteral("port"), QStringLiteral("5000"));
    QCommandLineOption eventEvery(QStringLiteral("demo-events"),
                                  QStringLiteral("Emit a demo change event every N seconds (0: never)."),
                                  QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({accountPort, businessPort, localPort, eventEvery});
    // Exits the process by itself on --help or an unknown option, so no server is created in those
    // cases.
    parser.process(app);

    DevServer::Options o;
    // toUShort() yields 0 for text that is not a number from 0 to 65535: 8081 stays 8081, 70000
    // becomes 0.
    o.accountPort = parser.value(accountPort).toUShort();
    o.businessPort = parser.value(businessPort).toUShort();
    o.localPort = parser.value(localPort).toUShort();
    DevServer server(o);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "orvane-devserver: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("orvane-devserver: account %s, business %s, local %s\n",
                qPrintable(server.baseUrl(DevServer::Account).toString()),
                qPrintable(server.baseUrl(DevServer::Business).toString()),
                qPrintable(server.baseUrl(DevServer::Local).toString()));
    // Piped output is buffered in blocks; without the flush a script waiting for the addresses
    // could see nothing while the event loop runs.
    std::fflush(stdout);
    const int every = parser.value(eventEvery).toInt();
    // Declared after `server`, so it is destroyed first and cannot fire into a server that is
    // gone.
    QTimer demo;
    // Seconds become milliseconds, 5 giving 5000; 0, a negative number or unreadable text leaves
    // the timer stopped.
    if (every > 0) {
        QObject::connect(&demo, &QTimer::timeout, &server,
                         [&server] { server.emitEvent(QStringLiteral("tables.updated")); });
        demo.start(every * 1000);
    }
    return QCoreApplication::exec();
}
