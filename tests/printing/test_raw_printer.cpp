#include "loopback_listener.h"
#include "printing/raw_printer.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using raw_printer::RawPrintResult;

namespace {

QByteArray everyByte() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// DLE EOT 1, 2 and 4 (printer status, offline cause, paper sensor), from the printer's reference.
const QByteArray kStatusRequests = QByteArray::fromHex("100401100402100404");
// A printer that answers every status with "all well" (only the fixed bits set).
using StatusAnswers = QMap<int, quint8>;
const StatusAnswers kAllWell{{1, 0x12}, {2, 0x12}, {4, 0x12}};

RawPrintResult print(const QByteArray &bytes, const QString &target) {
    return QCoro::waitFor(raw_printer::printRaw(bytes, QStringLiteral("Orvane Ticket"), target));
}

#ifdef Q_OS_UNIX
// A kernel-level listener on a free loopback port that the test never accepts from.
int listenLoopback(int backlog, sockaddr_in *addr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    *addr = {};
    addr->sin_family = AF_INET;
    addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(*addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(addr), len) != 0 || ::listen(fd, backlog) != 0)
        addr->sin_port = 0;
    else
        ::getsockname(fd, reinterpret_cast<sockaddr *>(addr), &len);
    return fd;
}

// A loopback port whose listen queue is full: the kernel drops further connection attempts, so a
// connect neither succeeds nor is refused until the caller gives up. Nothing leaves the machine.
class StalledPort {
public:
    StalledPort() {
        sockaddr_in addr{};
        m_listener = listenLoopback(0, &addr);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; m_port && i < 4; ++i) { // fill the accept queue; later attempts hang in SYN_SENT
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
            m_fillers.append(fd);
        }
        QTest::qWait(50);
    }
    ~StalledPort() {
        for (int fd : std::as_const(m_fillers))
            ::close(fd);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

// Accepts at the kernel level but never reads: a printer whose buffer is full.
class SilentPort {
public:
    SilentPort() {
        sockaddr_in addr{};
        m_listener = listenLoopback(4, &addr);
        m_port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(m_listener); }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
};
#endif

} // namespace

class TestRawPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tcpDeliversBytesUnchanged_data();
    void tcpDeliversBytesUnchanged();
    void tcpDefaultPort();
    void tcpInvalidTarget_data();
    void tcpInvalidTarget();
    void tcpRefused();
    void tcpConnectTimeout();
    void tcpWriteStalls();
    void tcpStatus_data();
    void tcpStatus();
    void tcpPrinterHangsUp_data();
    void tcpPrinterHangsUp();
    void tcpPrinterWithoutStatus();
    void printerThatNeverAnswersIsNoLongerWaitedFor();
    void aWaitingTicketStopsOnceThePrinterIsKnownSilent();
    void probe_data();
    void probe();
    void spoolerWithoutServer_data();
    void spoolerWithoutServer();
    void spoolerStuck();
    void exitWhileSpooling();
    void exceptionText();

private:
    TestEnv env;
};

void TestRawPrinter::initTestCase() {
    // Every spooler call of this test meets a CUPS server that is not there.
    qputenv("CUPS_SERVER", (env.dir() + QStringLiteral("/no-cupsd.sock")).toUtf8());
    qputenv("CUPS_SERVERROOT", env.dir().toUtf8());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

void TestRawPrinter::tcpDeliversBytesUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoration"); // wraps "tcp://127.0.0.1:PORT"
    QTest::newRow("all 256 values") << everyByte() << "%1";
    QTest::newRow("spaces around the target") << everyByte() << "   %1 \t";
    QByteArray big;
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
        big.append(static_cast<char>((i * 7) & 0xFF));
    QTest::newRow("3 MB, several writes") << big << "%1";
    QTest::newRow("empty document") << QByteArray() << "%1";
}

void TestRawPrinter::tcpDeliversBytesUnchanged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoration);
    LoopbackListener printer;
    QVERIFY(printer.isListening());
    printer.answerStatus(kAllWell);
    const QString target = decoration.arg(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    const RawPrintResult r = print(bytes, target);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTRY_VERIFY(printer.closed(0));
    QCOMPARE(printer.connections(), 1);
    QCOMPARE(printer.received(0), bytes + kStatusRequests);
}

void TestRawPrinter::tcpDefaultPort() {
    // Port 9100 on an address of the loopback network that nothing else uses.
    LoopbackListener printer(QHostAddress(QStringLiteral("127.0.0.91")), raw_printer::kPuertoRaw);
    if (!printer.isListening())
        QSKIP("127.0.0.91:9100 is taken");
    LoopbackListener other(QHostAddress(QStringLiteral("127.0.0.91")), 9101);
    QVERIFY(other.isListening());
    printer.answerStatus(kAllWell);
    other.answerStatus(kAllWell);

    QVERIFY(print("A", QStringLiteral("tcp://127.0.0.91")).ok());
    QVERIFY(print("B", QStringLiteral("tcp://127.0.0.91:9101")).ok());
    QTRY_VERIFY(printer.closed(0) && other.closed(0));
    QCOMPARE(printer.received(0), "A" + kStatusRequests);
    QCOMPARE(other.received(0), "B" + kStatusRequests);
    QCOMPARE(printer.connections(), 1);
    QCOMPARE(other.connections(), 1);
}

void TestRawPrinter::tcpInvalidTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("shown");
    QTest::newRow("tcp:// alone") << "tcp://"
                                  << "tcp://";
    QTest::newRow("tcp:// alone, padded") << "  tcp://  "
                                          << "tcp://";
    QTest::newRow("port only") << "tcp://:9100"
                               << "tcp://:9100";
    QTest::newRow("bad port") << "tcp://127.0.0.1:abc"
                              << "tcp://127.0.0.1:abc";
}

void TestRawPrinter::tcpInvalidTarget() {
    QFETCH(QString, target);
    QFETCH(QString, shown);
    const RawPrintResult r = print("x", target);
    QCOMPARE(r.error, QStringLiteral("Impresora de red invalida: ") + shown);
    QCOMPARE(r.errorText(), QStringLiteral("Exception: Impresora de red invalida: ") + shown);
}

void TestRawPrinter::tcpRefused() {
    quint16 port = 0;
    {
        LoopbackListener closedSoon;
        port = closedSoon.port();
    }
    // A refusal ends the attempt at once: with a ten-minute connect time-out the answer must still
    // come while the test waits.
    auto result = std::make_shared<std::optional<RawPrintResult>>();
    raw_printer::printRawTcp("x", QStringLiteral("tcp://127.0.0.1:%1").arg(port), std::chrono::minutes(10))
        .then([result](RawPrintResult r) { *result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 20000);
    QCOMPARE((*result)->error,
             QStringLiteral("La impresora de red rechazo la conexion: 127.0.0.1:%1").arg(port));
    QCOMPARE(print("x", QStringLiteral("tcp://127.0.0.1:%1").arg(port)).errorText(),
             QStringLiteral("Exception: La impresora de red rechazo la conexion: 127.0.0.1:%1").arg(port));
}

void TestRawPrinter::tcpConnectTimeout() {
#ifdef Q_OS_UNIX
    StalledPort stalled;
    QVERIFY(stalled.port() != 0);
    const RawPrintResult r = QCoro::waitFor(raw_printer::printRawTcp(
        "x", QStringLiteral("tcp://127.0.0.1:%1").arg(stalled.port()), std::chrono::milliseconds(200)));
    QCOMPARE(
        r.error,
        QStringLiteral("Tiempo de espera agotado con la impresora de red 127.0.0.1:%1").arg(stalled.port()));
#else
    QSKIP("needs POSIX sockets");
#endif
}

void TestRawPrinter::tcpWriteStalls() {
#ifdef Q_OS_UNIX
    SilentPort silent;
    const QByteArray huge(32 * 1024 * 1024, 'x'); // more than every buffer on the way can hold
    const RawPrintResult r = QCoro::waitFor(
        raw_printer::printRawTcp(huge, QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port()),
                                 raw_printer::kTcpConnectTimeout, std::chrono::milliseconds(300)));
    QCOMPARE(
        r.error,
        QStringLiteral("Tiempo de espera agotado con la impresora de red 127.0.0.1:%1").arg(silent.port()));
#else
    QSKIP("needs POSIX sockets");
#endif
}

// After the bytes, the printer is asked for its status on the same connection; what it reports
// decides whether the ticket counts as printed.
void TestRawPrinter::tcpStatus_data() {
    QTest::addColumn<StatusAnswers>("answers");
    QTest::addColumn<QString>("error");
    QTest::newRow("online, paper in") << kAllWell << "";
    QTest::newRow("paper near its end: still prints") << StatusAnswers{{1, 0x12}, {2, 0x12}, {4, 0x1E}} << "";
    QTest::newRow("drawer open and feed button: still prints")
        << StatusAnswers{{1, 0x56}, {2, 0x1A}, {4, 0x12}} << "";
    QTest::newRow("offline, no cause given")
        << StatusAnswers{{1, 0x1A}, {2, 0x12}, {4, 0x12}} << "Impresora fuera de linea";
    QTest::newRow("cover open") << StatusAnswers{{1, 0x1A}, {2, 0x16}, {4, 0x12}} << "Tapa abierta";
    QTest::newRow("paper end") << StatusAnswers{{1, 0x1A}, {2, 0x32}, {4, 0x72}} << "Impresora sin papel";
    QTest::newRow("paper sensor alone")
        << StatusAnswers{{1, 0x12}, {2, 0x12}, {4, 0x72}} << "Impresora sin papel";
    QTest::newRow("error") << StatusAnswers{{1, 0x1A}, {2, 0x52}, {4, 0x12}} << "Error de impresora";
    QTest::newRow("cover open with paper end: the cover first")
        << StatusAnswers{{1, 0x1A}, {2, 0x36}, {4, 0x72}} << "Tapa abierta";
}

void TestRawPrinter::tcpStatus() {
    QFETCH(StatusAnswers, answers);
    QFETCH(QString, error);
    LoopbackListener printer;
    printer.answerStatus(answers);
    const QByteArray ticket = QByteArray::fromHex("1b40") + "Sopa\n" + QByteArray::fromHex("1d5600");
    const RawPrintResult r = print(ticket, QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    QCOMPARE(r.error, error);
    QTRY_VERIFY(printer.closed(0));
    QCOMPARE(printer.received(0), ticket + kStatusRequests);
}

void TestRawPrinter::tcpPrinterHangsUp_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("resets after 10 bytes") << "reset 10";
    QTest::newRow("resets at the status request") << "reset 101";
    QTest::newRow("closes at the status request") << "close";
}

void TestRawPrinter::tcpPrinterHangsUp() {
    QFETCH(QString, how);
    LoopbackListener printer;
    printer.answerStatus(kAllWell);
    if (how == QLatin1String("close"))
        printer.closeOnStatus();
    else
        printer.resetAfter(how.section(QLatin1Char(' '), 1).toInt());
    const QByteArray ticket(100, 'x');
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
    const RawPrintResult r = print(ticket, QStringLiteral(" ") + target);
    QCOMPARE(r.error, QStringLiteral("La impresora de red cerro la conexion: ") + target);
}

void TestRawPrinter::tcpPrinterWithoutStatus() {
    QCOMPARE(raw_printer::kTcpStatusTimeout, std::chrono::milliseconds(2000));
    LoopbackListener printer; // takes everything, answers nothing
    const QByteArray ticket = QByteArray::fromHex("1b40") + "Sopa\n" + QByteArray::fromHex("1d5600");
    const RawPrintResult r = QCoro::waitFor(raw_printer::printRawTcp(
        ticket, QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()), raw_printer::kTcpConnectTimeout,
        raw_printer::kTcpWriteTimeout, std::chrono::milliseconds(300)));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTRY_VERIFY(printer.closed(0));
    // Asked once; with no answer there is no point in the other two requests.
    QCOMPARE(printer.received(0), ticket + QByteArray::fromHex("100401"));
}

// Three prints in a row without a status answer: the fourth is not asked, so it takes no wait
// (its status wait here is ten minutes), and counts as printed once written and closed cleanly.
// After the period it is asked again; a printer that answers is asked for good.
void TestRawPrinter::printerThatNeverAnswersIsNoLongerWaitedFor() {
    raw_printer::detail::resetEstadoImpresoras(std::chrono::milliseconds(400));
    LoopbackListener printer; // takes everything, answers nothing
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
    const QByteArray ticket = QByteArray::fromHex("1b40") + "Sopa\n" + QByteArray::fromHex("1d5600");
    const QByteArray asked = ticket + QByteArray::fromHex("100401");
    const auto printWaiting = [&](std::chrono::milliseconds statusWait) {
        return raw_printer::printRawTcp(ticket, target, raw_printer::kTcpConnectTimeout,
                                        raw_printer::kTcpWriteTimeout, statusWait);
    };
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!raw_printer::omiteEstado(target));
        const RawPrintResult r = QCoro::waitFor(printWaiting(std::chrono::milliseconds(100)));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QTRY_VERIFY(printer.closed(i));
        QCOMPARE(printer.received(i), asked);
    }
    QVERIFY(raw_printer::omiteEstado(QStringLiteral(" ") + target));

    bool finished = false;
    RawPrintResult fourth;
    const auto run = [&]() -> QCoro::Task<> {
        fourth = co_await printWaiting(std::chrono::minutes(10));
        finished = true;
    };
    QCoro::Task<> printing = run();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
    QVERIFY2(fourth.ok(), qPrintable(fourth.error));
    QTRY_VERIFY(printer.closed(3));
    QCOMPARE(printer.received(3), ticket);

    // Not asked, a cut connection is still a failed print.
    LoopbackListener cutting;
    const QString cuttingTarget = QStringLiteral("tcp://127.0.0.1:%1").arg(cutting.port());
    for (int i = 0; i < 3; ++i)
        QCoro::waitFor(raw_printer::printRawTcp("x", cuttingTarget, raw_printer::kTcpConnectTimeout,
                                                raw_printer::kTcpWriteTimeout,
                                                std::chrono::milliseconds(50)));
    QVERIFY(raw_printer::omiteEstado(cuttingTarget));
    cutting.resetAfter(1000);
    QVERIFY(!QCoro::waitFor(raw_printer::printRawTcp(QByteArray(4 * 1024 * 1024, 'x'), cuttingTarget)).ok());

    // The period passed: asked again; still silent, it is left alone again at once.
    QTest::qWait(500);
    QVERIFY(!raw_printer::omiteEstado(target));
    QVERIFY(QCoro::waitFor(printWaiting(std::chrono::milliseconds(100))).ok());
    QTRY_VERIFY(printer.closed(4));
    QCOMPARE(printer.received(4), asked);
    QVERIFY(raw_printer::omiteEstado(target));

    // It answers once: it can say "out of paper", so it is asked however often it is slow to.
    QTest::qWait(500);
    printer.answerStatus(kAllWell);
    QVERIFY(QCoro::waitFor(printWaiting(std::chrono::milliseconds(1000))).ok());
    printer.answerStatus({});
    for (int i = 0; i < 4; ++i)
        QVERIFY(QCoro::waitFor(printWaiting(std::chrono::milliseconds(50))).ok());
    QVERIFY(!raw_printer::omiteEstado(target));
    QCOMPARE(printer.received(printer.connections() - 1), asked);
    raw_printer::detail::resetEstadoImpresoras();
}

// Questions beside a ticket (a station's first questions when it starts) can be the ones that show
// the printer never answers: the ticket that asked before then stops waiting (its wait here is ten
// minutes) and counts as printed. A printer that has answered keeps its tickets waiting.
void TestRawPrinter::aWaitingTicketStopsOnceThePrinterIsKnownSilent() {
    raw_printer::detail::resetEstadoImpresoras();
    LoopbackListener printer; // takes everything, answers nothing
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
    const QByteArray ticket = QByteArray::fromHex("1b40") + "Sopa\n" + QByteArray::fromHex("1d5600");
    const QByteArray asked = ticket + QByteArray::fromHex("100401");
    bool finished = false;
    RawPrintResult r;
    const auto stop = std::make_shared<raw_printer::PrintStop>();
    const auto run = [&]() -> QCoro::Task<> {
        r = co_await raw_printer::printRawTcp(ticket, target, raw_printer::kTcpConnectTimeout,
                                              raw_printer::kTcpWriteTimeout, std::chrono::minutes(10), stop);
        finished = true;
    };
    QCoro::Task<> printing = run();
    QTRY_COMPARE(printer.received(0), asked);
    const auto question = [&] {
        return QCoro::waitFor(raw_printer::probarImpresoraTcp(target, raw_printer::kTcpConnectTimeout,
                                                              std::chrono::milliseconds(50)));
    };
    for (int i = 1; i < raw_printer::kImpresionesSinEstado; ++i)
        QVERIFY(question().conectado);
    QVERIFY(!finished);
    QVERIFY(question().conectado);
    QVERIFY(raw_printer::omiteEstado(target));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTRY_VERIFY(printer.closed(0));
    QCOMPARE(printer.received(0), asked);

    // Once it has answered, a ticket waiting for it is not cut short by silent questions.
    raw_printer::detail::resetEstadoImpresoras();
    printer.answerStatus(kAllWell);
    QVERIFY(question().respondio);
    printer.answerStatus({});
    finished = false;
    QCoro::Task<> again = run();
    QTRY_COMPARE(printer.received(printer.connections() - 1), asked);
    for (int i = 0; i < raw_printer::kImpresionesSinEstado; ++i)
        QVERIFY(question().conectado);
    QVERIFY(!raw_printer::omiteEstado(target));
    QTest::qWait(300);
    QVERIFY(!finished);
    stop->request();
    QTRY_VERIFY(finished);
    raw_printer::detail::resetEstadoImpresoras();
}

void TestRawPrinter::probe_data() {
    QTest::addColumn<QString>("printer"); // how the printer behaves
    QTest::addColumn<bool>("listo");
    QTest::addColumn<QString>("error");
    QTest::newRow("answers ready") << "ready" << true << "";
    QTest::newRow("no status support") << "silent" << true << "";
    QTest::newRow("out of paper") << "paper" << false << "Impresora sin papel";
    QTest::newRow("hangs up") << "close" << false << "La impresora de red cerro la conexion: {target}";
    QTest::newRow("refuses") << "off" << false << "La impresora de red rechazo la conexion: 127.0.0.1:{port}";
}

// A question to a printer puts nothing on paper: status requests only, then the connection closes.
void TestRawPrinter::probe() {
    QFETCH(QString, printer);
    QFETCH(bool, listo);
    QFETCH(QString, error);
    raw_printer::detail::resetEstadoImpresoras();
    auto listener = std::make_unique<LoopbackListener>();
    const quint16 port = listener->port();
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    if (printer == QLatin1String("ready"))
        listener->answerStatus(kAllWell);
    else if (printer == QLatin1String("paper"))
        listener->answerStatus({{1, 0x1a}, {2, 0x32}, {4, 0x72}});
    else if (printer == QLatin1String("close"))
        listener->closeOnStatus();
    else if (printer == QLatin1String("off"))
        listener.reset();
    const raw_printer::ProbeResult r =
        QCoro::waitFor(raw_printer::probarImpresoraTcp(QStringLiteral(" ") + target));
    QCOMPARE(r.listo, listo);
    QCOMPARE(r.error, error.replace(QStringLiteral("{target}"), target)
                          .replace(QStringLiteral("{port}"), QString::number(port)));
    if (!listener)
        return;
    QTRY_VERIFY(listener->closed(0));
    const QByteArray got = listener->received(0);
    QVERIFY(!got.isEmpty());
    for (qsizetype i = 0; i < got.size(); i += 3)
        QCOMPARE(got.mid(i, 2), QByteArray::fromHex("1004"));
}

void TestRawPrinter::spoolerWithoutServer_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty: default printer") << ""
                                            << "No se encontro impresora predeterminada";
    QTest::newRow("blank: default printer") << "   "
                                            << "No se encontro impresora predeterminada";
    QTest::newRow("named printer") << "Cocina"
                                   << "No se pudo abrir la impresora predeterminada: Cocina";
    QTest::newRow("upper-case scheme is a printer name")
        << " TCP://10.0.0.5 "
        << "No se pudo abrir la impresora predeterminada: TCP://10.0.0.5";
}

void TestRawPrinter::spoolerWithoutServer() {
    QFETCH(QString, target);
    QFETCH(QString, error);
    QCOMPARE(print(everyByte(), target).error, error);
}

// A spooler that takes the request and never answers (a CUPS server standing in for an offline
// shared printer or a wedged driver): the caller gets its answer once the limit has passed.
void TestRawPrinter::spoolerStuck() {
    QCOMPARE(raw_printer::kSpoolerTimeout, std::chrono::milliseconds(30000));
    const QByteArray noServer = qgetenv("CUPS_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", noServer); });
    const auto limit = std::chrono::milliseconds(300);
    {
        LoopbackListener stuck;
        qputenv("CUPS_SERVER", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(stuck.port()));

        QCOMPARE(QCoro::waitFor(raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"),
                                                      QStringLiteral("Barra"), limit))
                     .error,
                 QStringLiteral("Tiempo de espera agotado con la impresora Barra"));
        QCOMPARE(stuck.connections(), 1);
        QCOMPARE(QCoro::waitFor(raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"), QString(), limit))
                     .error,
                 QStringLiteral("Tiempo de espera agotado con la impresora predeterminada"));
        QCOMPARE(stuck.connections(), 2);

        // While the first call is still inside, another print to that printer does not park one
        // more thread beside it: it fails at once, without reaching the spooler.
        QCOMPARE(QCoro::waitFor(raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"),
                                                      QStringLiteral(" Barra "), std::chrono::minutes(10)))
                     .error,
                 QStringLiteral("Tiempo de espera agotado con la impresora Barra"));
        QCOMPARE(stuck.connections(), 2);
    }
    // The server went away, so the stuck calls come back; the printer is usable again (here: it
    // reaches the spooler, which now has no server at all).
    qputenv("CUPS_SERVER", noServer);
    QTRY_COMPARE_WITH_TIMEOUT(QCoro::waitFor(raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"),
                                                                   QStringLiteral("Barra"), limit))
                                  .error,
                              QStringLiteral("No se pudo abrir la impresora predeterminada: Barra"), 20000);
}

void TestRawPrinter::exitWhileSpooling() {
#ifdef Q_OS_UNIX
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--exit-while-spooling"), env.dir()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("Tiempo de espera agotado con la impresora Barra\n"));
#else
    QSKIP("needs POSIX sockets");
#endif
}

void TestRawPrinter::exceptionText() {
    QCOMPARE(raw_printer::exceptionText(QStringLiteral("No se encontro impresora predeterminada")),
             QStringLiteral("Exception: No se encontro impresora predeterminada"));
    QVERIFY(RawPrintResult{}.ok());
}

#ifdef Q_OS_UNIX
namespace {

int stuckSpooler = -1;

// Lets the stuck spooler calls come back (closing the listener resets the connections it never
// accepted) while the process is exiting, and gives them time to try to report.
void releaseSpoolerDuringExit() {
    ::close(stuckSpooler);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// The child of exitWhileSpooling: the application quits with one print still waiting on a stuck
// spooler and one already given up on; both calls come back while the process exits.
int exitWhileSpooling(int argc, char **argv, const QByteArray &serverRoot) {
    sockaddr_in addr{};
    stuckSpooler = listenLoopback(8, &addr);
    qputenv("CUPS_SERVER", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(ntohs(addr.sin_port)));
    qputenv("CUPS_SERVERROOT", serverRoot);
    std::atexit(&releaseSpoolerDuringExit);
    QCoreApplication app(argc, argv);
    auto gaveUp = raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"), QStringLiteral("Barra"),
                                        std::chrono::milliseconds(100));
    auto shown = gaveUp.then([](const RawPrintResult &r) {
        std::printf("%s\n", qPrintable(r.error));
        std::fflush(stdout);
    });
    auto waiting = raw_printer::printRaw("x", QStringLiteral("Orvane Ticket"), QStringLiteral("Cocina"));
    QTimer::singleShot(400, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace
#endif

int main(int argc, char **argv) {
#ifdef Q_OS_UNIX
    if (argc == 3 && qstrcmp(argv[1], "--exit-while-spooling") == 0)
        return exitWhileSpooling(1, argv, argv[2]);
#endif
    QCoreApplication app(argc, argv);
    TestRawPrinter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_raw_printer.moc"
