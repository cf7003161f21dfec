/*
 * Drives a BackgroundPrintService against a development server and printers on loopback, and
 * checks what each side saw. Most tests build a Station, queue jobs straight into the server's
 * data, let the monitor poll, and then compare the requests the server counted, the bytes the
 * printers received and the status lines. A job is listed, claimed, printed and then marked done,
 * or released when printing fails. Server, printers and monitor share one thread, so waiting has
 * to keep the event loop running. Some knowledge about printers and jobs outlives a monitor, which
 * is why several tests reset it or use ids of their own.
 */
#include "common/settings_store.h"
#include "loopback_listener.h"
#include "net/api.h"
#include "net/realtime_io.h"
#include "net/secure_http.h"
#include "net/secure_http_detail.h"
#include "printing/escpos.h"
#include "printing/print_job_monitor.h"
#include "printing/raw_printer.h"
#include "support/server_log.h"
#include "support/testenv.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// One portion of a dish. The category is what the kitchen filter looks at.
QJsonObject item(const QString &nombre, const QString &categoria) {
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("cantidad"), 1},
            {QStringLiteral("categoria"), categoria}};
}

QJsonObject comanda(const QJsonArray &items) {
    return {{QStringLiteral("tipo"), QStringLiteral("comanda")},
            {QStringLiteral("mesa"), QStringLiteral("Mesa 3")},
            {QStringLiteral("items"), items}};
}

// The name of the dish can be replaced, which lets a test blow the document up to any size while
// the rest stays the same.
QJsonObject ticket(const QString &plato = QStringLiteral("Bandeja paisa")) {
    return {{QStringLiteral("tipo"), QStringLiteral("ticket")},
            {QStringLiteral("mesa"), QStringLiteral("Mesa 3")},
            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), plato},
                                                             {QStringLiteral("cantidad"), 1},
                                                             {QStringLiteral("total"), 32000}}}},
            {QStringLiteral("total"), 32000}};
}

QString tcp(quint16 port) {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// A loopback port where nothing listens any more: connections are refused at once.
quint16 refusingPort() {
    // Port 0 lets the system choose a free one. The server closes when the function returns, and
    // tests may listen on the same port later to bring the printer back.
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return server.serverPort();
}

#ifdef Q_OS_UNIX
// A printer that accepts at the kernel level and never reads, with a small receive window: a
// document bigger than what the buffers on the way hold never finishes writing.
class SilentPrinter {
public:
    SilentPrinter() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The size is set before listen, since accepted connections take it over from the
        // listening socket.
        const int small = 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        // The address holds port 0, so getsockname is needed to learn the port the system chose.
        // If a step fails the port stays 0, which the tests check before they go on.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~SilentPrinter() { ::close(m_fd); }
    quint16 port() const { return m_port; }

    // The printer comes back: it takes the waiting connection and reads until the other end closes
    // or resets it, or `limitMs` pass. Everything that reached it, in order.
    QByteArray readWhenBack(int limitMs) {
        // Call this after a client has connected: accept waits without a limit when no connection
        // is pending. The limit in milliseconds covers the reading that follows.
        QByteArray got;
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            return got;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QElapsedTimer clock;
        clock.start();
        char buffer[65536];
        while (clock.elapsed() < limitMs) {
            // The socket does not block, so a pause of the sender comes back as an error and not
            // as a wait that would stop the client on this same thread.
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n > 0) {
                got.append(buffer, n);
                continue;
            }
            // Zero means that the other end closed in order. EAGAIN and EWOULDBLOCK mean nothing
            // has come yet; a different error, such as a reset, ends the reading with what was
            // received.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break;
            QTest::qWait(5); // the client writes on this thread
        }
        ::close(fd);
        return got;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
#endif

// Status answers of a printer online, with paper and no error.
const QMap<int, quint8> kOnline{{1, 0x12}, {2, 0x12}, {4, 0x12}};

// A signed-in station against the development server, with an empty print queue, a kitchen and a
// cash-desk printer on loopback, and a monitor whose status lines are kept.
struct Station {
    // The order of the members matters. The environment comes first because the server is started
    // from it, and the monitor comes last so that it is destroyed first, before the printers and
    // the list of statuses that its callback writes to.
    TestEnv env;
    DevServer &server;
    LoopbackListener cocina;
    LoopbackListener caja;
    QStringList statuses;
    std::unique_ptr<BackgroundPrintService> monitor;

    // Leaves the station ready to poll but idle: the monitor is built last, after the sign-in and
    // the printer addresses, and it is not started.
    explicit Station(const QStringList &destinations = {QStringLiteral("caja"), QStringLiteral("cocina")},
                     const QString &user = QStringLiteral("admin"))
        : server(env.startServer()) {
        TestEnv::shortRetries();
        // Printers that answer the status check, as online: a print ends at once.
        for (LoopbackListener *printer : {&cocina, &caja})
            printer->answerStatus(kOnline);
        env.signIn(user);
        // Drops what the server holds at the start, so that job counts and listings depend on the
        // test alone.
        server.data().printJobs = QJsonArray();
        setPrinter(QStringLiteral("cocina"), tcp(cocina.port()));
        setPrinter(QStringLiteral("caja"), tcp(caja.port()));
        monitor = makeMonitor(destinations);
    }

    std::unique_ptr<BackgroundPrintService> makeMonitor(const QStringList &destinations) {
        // The callback keeps a pointer to this station, so the monitor must not outlive it.
        auto m = std::make_unique<BackgroundPrintService>(destinations,
                                                          [this](const QString &s) { statuses << s; });
        // Leaves the monitor to pollOnce. Tests about events switch this on again, before they
        // call start.
        m->setOwnRealtime(false);
        return m;
    }

    // Changes the address of one purpose. The two loopback printers go on listening, so a test can
    // point the station elsewhere and still check that nothing arrived at them.
    static void setPrinter(const QString &purpose, const QString &target) {
        SettingsStore::instance().setString(QStringLiteral("orvane_printer_") + purpose, target);
    }

    // A given id becomes the server's next one, and later jobs count on from it: a first job with
    // id 7 is followed by 8. With 0 the server goes on with its own numbering.
    qint64 queue(const QString &destino, const QJsonObject &payload, qint64 id = 0) {
        if (id)
            server.data().nextId = int(id);
        return server.data().encolarPrintJob(destino, payload);
    }
    // Returns when the poll has ended, with its printing and its reports to the server. The event
    // loop runs meanwhile, which the server and the printers on this thread need.
    void pollOnce() { QCoro::waitFor(monitor->poll()); }
    // A bill as the cash register lays it out, with the company record the server gives.
    static QByteArray cashBill(const QJsonObject &payload) {
        // The name is filled in as a fallback before the company record is loaded, so that the
        // expected bill is built from the same kind of data as the printed one.
        api::EmpresaInfo defaults;
        defaults.nombre = QString::fromLatin1(escpos::kNegocioPredeterminado);
        const api::EmpresaInfo empresa = QCoro::waitFor(api::cargarEmpresaInfo(defaults, false));
        return escpos::crearEscPosDesdePayload(payload, empresa.nombre, empresa.correo, empresa.sitioWeb)
            .bytes;
    }
    // Counts requests that reached the main server, including those whose answer a fault dropped.
    // A repeated attempt therefore shows up even if it had no effect on the job.
    int count(qint64 id, const char *action) const {
        return int(server
                       .requests(DevServer::Business,
                                 QStringLiteral("/print_jobs/%1/%2").arg(id).arg(QLatin1String(action)))
                       .size());
    }
    // Counts requests, not polls: a station with two destinations lists twice per poll, once for
    // each.
    int listings() const {
        return int(server.requests(DevServer::Business, QStringLiteral("/print_jobs")).size());
    }
    // Reads the state from the server's own data, without a request that would disturb the counts.
    // The id must be one that the server has.
    QString estado(qint64 id) {
        return server.data()
            .printJobs.at(server.data().printJobIndex(id))
            .toObject()
            .value(QStringLiteral("estado"))
            .toString();
    }
    void setEstado(qint64 id, const QString &estado) {
        const qsizetype i = server.data().printJobIndex(id);
        // JSON values are copies, so the changed job has to be put back into the array to take
        // effect.
        QJsonObject job = server.data().printJobs.at(i).toObject();
        job.insert(QStringLiteral("estado"), estado);
        server.data().printJobs.replace(i, job);
    }
};

// Limits a fault to POST, so that reading under the same path still works. The tests add what is
// to go wrong.
DevServer::Fault postFault() {
    DevServer::Fault f;
    f.method = "POST";
    return f;
}

} // namespace

// Each test builds what it needs and shares no members with the others. Tests that touch the
// memory kept for the whole process reset it or choose ids that no other row uses.
class TestPrintJobMonitor : public QObject {
    Q_OBJECT
private slots:
    void roleWithoutDestinationsStartsNothing();
    void printsEachKindOnItsPrinter();
    void claimAnswered409();
    void comandaWithoutKitchenItemsIsDoneUnprinted();
    void normalizarCategoria_data();
    void normalizarCategoria();
    void kitchenFilter_data();
    void kitchenFilter();
    void failureReleasesOnlyAfterTheClaim_data();
    void failureReleasesOnlyAfterTheClaim();
    void jobListedTwiceIsProcessedOnce();
    void printerThatNeverReadsIsReleasedAfterTheLimit();
    void printGivenUpAtTheLimit_data();
    void printGivenUpAtTheLimit();
    void refusingPrinterIsNotALoop();
    void ownReleaseEchoWakesNoPoll();
    void failedPrinterWaitsUntilTested();
    void unansweredDoneIsResentNeverReprinted_data();
    void unansweredDoneIsResentNeverReprinted();
    void backoffDoublesUpToTheCap();
    void printerBackIsProbedAndPrintsAtOnce_data();
    void printerBackIsProbedAndPrintsAtOnce();
    void fourthTicketToASilentPrinterIsNotAsked();
    void startQuestionsLearnASilentPrinter_data();
    void startQuestionsLearnASilentPrinter();
    void printerNoLongerChosenIsNotProbed();
    void doneAnswer_data();
    void doneAnswer();
    void owedDoneOfAComandaWithoutItemsIsNotReportedPrinted();
    void jobWithoutObjectPayloadIsNeverPrinted_data();
    void jobWithoutObjectPayloadIsNeverPrinted();
    void quietCloudSendsThePollToTheLocalServer_data();
    void quietCloudSendsThePollToTheLocalServer();
};

void TestPrintJobMonitor::roleWithoutDestinationsStartsNothing() {
    Station station;
    station.queue(QStringLiteral("caja"), ticket());
    // An empty list of destinations is what a role without printing duties gets. The station's own
    // monitor is not started, so every trace below would come from this one.
    BackgroundPrintService waiter({}, [&](const QString &s) { station.statuses << s; });
    waiter.start();
    // The absence of something can only be checked after giving it time to happen.
    QTest::qWait(300);
    QVERIFY(!waiter.isRunning());
    QVERIFY(!waiter.realtimeClient());
    QVERIFY(station.server.requests().isEmpty());
    QCOMPARE(station.server.openSockets(), 0);
    QVERIFY(station.statuses.isEmpty());

    // The same station with a destination does all three.
    BackgroundPrintService cashier({QStringLiteral("caja")});
    cashier.start();
    QVERIFY(cashier.isRunning());
    // The open socket shows the event connection, and the document shows that the start itself
    // looked at the queue, since no poll is called here.
    QTRY_COMPARE(station.server.openSockets(), 1);
    // The monitor's start question may open a connection of its own beside the ticket's.
    QTRY_COMPARE(station.caja.documentConnections().size(), 1);
    cashier.dispose();
    QVERIFY(!cashier.realtimeClient());
}

void TestPrintJobMonitor::printsEachKindOnItsPrinter() {
    Station station;
    const QJsonObject kitchen = comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("Comida")),
                                         item(QStringLiteral("Jugo de lulo"), QStringLiteral("Bebidas"))});
    // The comanda gets id 7 and the bill 8, yet the bill is printed first, because the
    // destinations are served in the order given to the monitor and caja comes first.
    const qint64 comandaId = station.queue(QStringLiteral("cocina"), kitchen, 7);
    const qint64 ticketId = station.queue(QStringLiteral("caja"), ticket());
    station.pollOnce();

    // Compares the whole list, so an additional, missing or reordered message fails here.
    QCOMPARE(station.statuses,
             QStringList({"Buscando impresiones: caja, cocina", "1 trabajo(s) en cola caja",
                          "Imprimiendo trabajo 8...", "Trabajo 8 impreso", "1 trabajo(s) en cola cocina",
                          "Imprimiendo trabajo 7...", "Trabajo 7 impreso"}));
    QTRY_VERIFY(station.caja.closed(0));
    QTRY_VERIFY(station.cocina.closed(0));
    // The bill in the cash register's layout, with the company's e-mail; the comanda in the kitchen's.
    QCOMPARE(documentOf(station.caja.received(0)), Station::cashBill(ticket()));
    QVERIFY(station.caja.received(0).contains("ITEM                         CANT/TOTAL"));
    QVERIFY(station.caja.received(0).contains("contacto@dorvaluneta.example"));
    // The drink was in the job but must not be on the kitchen's paper, so the expected document is
    // built without it.
    const QJsonObject onlyFood = comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("Comida"))});
    QCOMPARE(documentOf(station.cocina.received(0)), escpos::crearEscPos(onlyFood).bytes);
    QCOMPARE(station.estado(comandaId), QStringLiteral("impreso"));
    QCOMPARE(station.estado(ticketId), QStringLiteral("impreso"));

    const QList<DevServer::Request> gets =
        station.server.requests(DevServer::Business, QStringLiteral("/print_jobs"));
    // One listing per destination in a single poll. The kitchen's request also asks for pending
    // jobs alone.
    QCOMPARE(gets.size(), 2);
    QCOMPARE(gets.at(0).query.toString(), QStringLiteral("destino=caja"));
    QCOMPARE(gets.at(1).query.toString(), QStringLiteral("destino=cocina&estado=pendiente"));
    // Claims and confirmations carry no data, but they still send an empty JSON object and its
    // content type.
    for (const DevServer::Request &r : station.server.requests()) {
        if (r.method == "POST") {
            QCOMPARE(r.body, QByteArray("{}"));
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        }
    }
}

void TestPrintJobMonitor::claimAnswered409() {
    Station station;
    // A fixed id, because the path of the fault below contains it.
    const qint64 id = station.queue(QStringLiteral("caja"), ticket(), 15);
    DevServer::Fault taken = postFault();
    taken.status = 409;
    // The answer of a server on which somebody else was quicker to take the job.
    taken.body = R"({"claimed":false})";
    station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/15/claim"), taken);
    station.pollOnce();

    QVERIFY2(station.statuses.contains(QStringLiteral("Trabajo 15 no disponible (409)")),
             qPrintable(station.statuses.join(" | ")));
    // A connection might arrive a little after the poll has ended, so its absence is checked with
    // a delay.
    QTest::qWait(100);
    QCOMPARE(station.caja.connections(), 0);
    // The job belongs to the station that claimed it. Releasing it from here would offer it again
    // while the other one prints.
    QCOMPARE(station.count(id, "release"), 0);
    QCOMPARE(station.count(id, "done"), 0);
}

void TestPrintJobMonitor::comandaWithoutKitchenItemsIsDoneUnprinted() {
    Station station;
    // Neither category belongs to the default kitchen set, so the filter leaves nothing to print.
    const qint64 id =
        station.queue(QStringLiteral("cocina"),
                      comanda({item(QStringLiteral("Cerveza"), QStringLiteral("Bebidas")),
                               item(QStringLiteral("Postre de natas"), QStringLiteral("Postres"))}));
    station.pollOnce();

    QCOMPARE(station.statuses.last(), QStringLiteral("Trabajo %1 sin items para imprimir").arg(id));
    // The filter has its say before printing is announced, so the user is not told of a print that
    // does not happen.
    QVERIFY(!station.statuses.contains(QStringLiteral("Imprimiendo trabajo %1...").arg(id)));
    // The job is still confirmed, or it would stay pending and come back with each poll.
    QCOMPARE(station.count(id, "done"), 1);
    QCOMPARE(station.estado(id), QStringLiteral("impreso"));
    QTest::qWait(100);
    QCOMPARE(station.cocina.connections(), 0);
}

void TestPrintJobMonitor::normalizarCategoria_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    // In UTF-8 an accented vowel such as á is the two bytes C3 A1. Read as Latin-1 they become
    // this character and a second one, and the rows below expect such pairs to be mended.
    const QChar A(0x00C3);
    QTest::newRow("capital and trailing space") << QJsonValue(QStringLiteral("Comidas ")) << "comidas";
    // Vowels lose their accent while ñ stays, since it is a letter of its own.
    QTest::newRow("accents") << QJsonValue(QStringLiteral("Bebídas Ácidas Té Ñoquis Ópalo Úrsula"))
                             << QString::fromUtf8("bebidas acidas te ñoquis opalo ursula");
    QTest::newRow("mis-decoded a") << QJsonValue(QStringLiteral("p") + A + QChar(0x00A1) + "n") << "pan";
    QTest::newRow("mis-decoded e") << QJsonValue(QStringLiteral("caf") + A + QChar(0x00A9)) << "cafe";
    // The second half of this pair is a soft hyphen, which is not visible in most output, so it is
    // written by its number.
    QTest::newRow("mis-decoded i, soft hyphen")
        << QJsonValue(QStringLiteral("beb") + A + QChar(0x00AD) + "das") << "bebidas";
    QTest::newRow("mis-decoded o") << QJsonValue(QStringLiteral("arr") + A + QChar(0x00B3) + "z") << "arroz";
    QTest::newRow("mis-decoded u") << QJsonValue(QStringLiteral("men") + A + QChar(0x00BA)) << "menu";
    QTest::newRow("number") << QJsonValue(5) << "5";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    // A missing field gives the same empty text as null, which the filter treats as no category.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
}

void TestPrintJobMonitor::normalizarCategoria() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(BackgroundPrintService::normalizarCategoria(value), expected);
}

void TestPrintJobMonitor::kitchenFilter_data() {
    QTest::addColumn<QVariant>("stored"); // a list of texts, or nothing stored
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QStringList>("kept");
    const QJsonArray mixed{item("A", "Comidas "), item("B", "bebidas"),
                           QJsonObject{{"nombre", "C"}, {"cantidad", 1}}};
    // With the default set, C is dropped: an item without a category does not count as food.
    QTest::newRow("default set") << QVariant() << mixed << QStringList{"A"};
    QTest::newRow("empty stored list is the default set")
        << QVariant(QStringList()) << mixed << QStringList{"A"};
    // The stored entries are not empty as a list, so the default does not apply, but blanks
    // normalise to nothing. What then matches is the item whose own category is empty.
    QTest::newRow("set that normalises to empty keeps only uncategorised")
        << QVariant(QStringList{" ", ""}) << mixed << QStringList{"C"};
    const QString misDecoded = QStringLiteral("beb") + QChar(0x00C3) + QChar(0x00AD) + QStringLiteral("das");
    QTest::newRow("stored accent matches mis-decoded item")
        << QVariant(QStringList{QStringLiteral("Bebídas")})
        << QJsonArray{item("D", misDecoded), item("E", "comida")} << QStringList{"D"};
    QTest::newRow("first present field, null skipped")
        << QVariant()
        << QJsonArray{QJsonObject{{"nombre", "F"}, {"categoria", QJsonValue::Null}, {"tipo", "Comida"}},
                      QJsonObject{{"nombre", "G"}, {"tipo_plato", "comida"}, {"categoria_plato", "bebidas"}},
                      QJsonObject{{"nombre", "H"}, {"categoria_plato", "COMIDAS"}},
                      QJsonObject{{"nombre", "I"}, {"categoria", "bebidas"}, {"tipo", "comida"}}}
        << QStringList{"F", "G", "H"};
}

void TestPrintJobMonitor::kitchenFilter() {
    QFETCH(QVariant, stored);
    QFETCH(QJsonArray, items);
    QFETCH(QStringList, kept);
    // A fresh environment per row, so that the categories stored for one row do not reach the
    // next.
    TestEnv env;
    // An invalid variant means that the key is not written at all, which is a different case from
    // an empty list.
    if (stored.isValid())
        SettingsStore::instance().setStringList(QStringLiteral("orvane_comanda_categorias"),
                                                stored.toStringList());

    QJsonObject payload = comanda(items);
    // The filter may change the items alone; this field shows that the rest of the payload is
    // passed on.
    payload.insert(QStringLiteral("comentario"), QStringLiteral("sin cebolla"));
    const QJsonObject filtered = BackgroundPrintService::payloadFiltradoParaImpresion(payload);
    QStringList names;
    for (const QJsonValue &v : filtered.value(QStringLiteral("items")).toArray())
        names << v.toObject().value(QStringLiteral("nombre")).toString();
    QCOMPARE(names, kept);
    QCOMPARE(filtered.value(QStringLiteral("comentario")).toString(), QStringLiteral("sin cebolla"));

    // A bill is never filtered.
    QJsonObject bill = payload;
    // The same items, drinks included, in a bill: the guest pays for them, so the payload must
    // come back unchanged.
    bill.insert(QStringLiteral("tipo"), QStringLiteral("ticket"));
    QCOMPARE(BackgroundPrintService::payloadFiltradoParaImpresion(bill), bill);
}

void TestPrintJobMonitor::failureReleasesOnlyAfterTheClaim_data() {
    QTest::addColumn<bool>("claimLost");
    QTest::addColumn<QString>("statusStart");
    QTest::addColumn<int>("releases");
    QTest::newRow("printer refuses after the claim")
        << false << "Fallo imprimiendo trabajo 21: Exception: " << 1;
    QTest::newRow("claim request fails") << true << "Fallo imprimiendo trabajo 21: " << 0;
}

void TestPrintJobMonitor::failureReleasesOnlyAfterTheClaim() {
    QFETCH(bool, claimLost);
    QFETCH(QString, statusStart);
    QFETCH(int, releases);
    Station station;
    // The printer refuses in both rows. In the second the claim is already lost, so it is not
    // reached.
    Station::setPrinter(QStringLiteral("caja"), tcp(refusingPort()));
    const qint64 id = station.queue(QStringLiteral("caja"), ticket(), 21);
    if (claimLost) {
        DevServer::Fault lost = postFault();
        // The request is dropped before the server acts on it, so the job was not taken and stays
        // pending.
        lost.drop = true;
        station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/21/claim"), lost);
    }
    station.pollOnce();

    QVERIFY2(station.statuses.last().startsWith(statusStart), qPrintable(station.statuses.last()));
    // The announcement comes after a successful claim, so its absence shows that the work ended
    // before that.
    QCOMPARE(station.statuses.contains(QStringLiteral("Imprimiendo trabajo 21...")), !claimLost);
    // A release without a claim of one's own could free a job that another station is printing.
    QCOMPARE(station.count(id, "release"), releases);
    QCOMPARE(station.count(id, "done"), 0);
    QCOMPARE(station.estado(id), QStringLiteral("pendiente"));
    // The job has to leave this set after a failure as well, or a later attempt would take it for
    // one still being worked on.
    QVERIFY(station.monitor->jobsInProgress().isEmpty());
}

void TestPrintJobMonitor::jobListedTwiceIsProcessedOnce() {
    Station station({QStringLiteral("caja")});
    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    // Taken before the first claim, so this copy still describes the job as waiting.
    const QJsonObject listed = station.server.data().printJobs.at(0).toObject();
    // The first claim is slow to be answered, so the job is still waiting on the server when it
    // comes again: from a second poll (tick and event) and straight from a listing.
    DevServer::Fault slow = postFault();
    slow.delayMs = 300;
    // One slow answer is enough; a second claim, if there were one, would be answered at once and
    // would show in the count.
    slow.times = 1;
    station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/%1/claim").arg(id), slow);
    QCoro::Task<> timer = station.monitor->poll();
    // The first claim must be on its way before the others start, otherwise the three would not
    // overlap.
    QTRY_COMPARE(station.count(id, "claim"), 1);
    QCoro::Task<> event = station.monitor->poll();
    QCoro::Task<> again = station.monitor->procesarJob(listed);
    // All three tasks are awaited, since they work with the monitor and must not be left running
    // when the test ends.
    QCoro::waitFor(timer);
    QCoro::waitFor(event);
    QCoro::waitFor(again);

    QTRY_VERIFY(station.caja.closed(0));
    QCOMPARE(station.count(id, "claim"), 1);
    QCOMPARE(station.count(id, "done"), 1);
    QCOMPARE(station.caja.connections(), 1);
    // A second claim refused by the server would leave this message. Its absence shows that the
    // monitor itself held the duplicates back.
    QCOMPARE(station.statuses.filter(QStringLiteral("no disponible")), QStringList());
    QVERIFY(station.monitor->jobsInProgress().isEmpty());
    // The poll that came meanwhile looked at the queue once more, after the first pass ended.
    const QList<DevServer::Request> gets =
        station.server.requests(DevServer::Business, QStringLiteral("/print_jobs"));
    // The second poll is not lost and does not run beside the first: it leads to one more listing
    // afterwards.
    QCOMPARE(gets.size(), 2);
    const QList<DevServer::Request> dones =
        station.server.requests(DevServer::Business, QStringLiteral("/print_jobs/%1/done").arg(id));
    QVERIFY(gets.at(1).atMs >= dones.at(0).atMs);
}

void TestPrintJobMonitor::printerThatNeverReadsIsReleasedAfterTheLimit() {
#ifdef Q_OS_UNIX
    Station station;
    SilentPrinter silent;
    QVERIFY(silent.port());
    Station::setPrinter(QStringLiteral("caja"), tcp(silent.port()));
    // Far more than the kernel buffers between the two ends hold.
    const qint64 id =
        station.queue(QStringLiteral("caja"), ticket(QString(3 * 1024 * 1024, QLatin1Char('n'))));
    BackgroundPrintService::Timings t;
    // Half a second keeps the test short. The limit has to be reached, as this printer does not
    // read at all.
    t.printTimeout = std::chrono::milliseconds(500);
    station.monitor->setTimings(t);
    station.pollOnce();

    // The message names the printer by its address, so that the user can tell which one has
    // stopped.
    QCOMPARE(
        station.statuses.last(),
        QStringLiteral("Fallo imprimiendo trabajo %1: Exception: Tiempo de espera agotado imprimiendo en la "
                       "impresora %2")
            .arg(id)
            .arg(tcp(silent.port())));
    // Part of the document is still on this side, so the job is handed back and is not marked as
    // done.
    QCOMPARE(station.count(id, "release"), 1);
    QCOMPARE(station.count(id, "done"), 0);
    QCOMPARE(station.estado(id), QStringLiteral("pendiente"));
    QVERIFY(station.monitor->jobsInProgress().isEmpty());
#else
    QSKIP("needs POSIX sockets");
#endif
}

void TestPrintJobMonitor::printGivenUpAtTheLimit_data() {
    // 0 stands for the ordinary ticket, which fits into the buffers.
    QTest::addColumn<int>("platoSize");
    QTest::addColumn<bool>("handedOver");
    // The whole ticket sits in the printer's buffers; only its status answer is missing.
    QTest::newRow("handed over whole") << 0 << true;
    // Far more than the kernel buffers between the two ends hold.
    QTest::newRow("cut off on the way") << 3 * 1024 * 1024 << false;
}

// A printer stalls past the print's limit and then comes back and reads what it holds. A ticket it
// had taken whole is printed when it comes back: the job must be done, not released to be printed a
// second time elsewhere. One it had taken in part must be released, and the rest must never reach
// it, or it would be printed here as well as by whoever prints the released job.
void TestPrintJobMonitor::printGivenUpAtTheLimit() {
#ifdef Q_OS_UNIX
    QFETCH(int, platoSize);
    QFETCH(bool, handedOver);
    Station station;
    SilentPrinter silent;
    QVERIFY(silent.port());
    Station::setPrinter(QStringLiteral("caja"), tcp(silent.port()));
    const qint64 id = station.queue(QStringLiteral("caja"),
                                    platoSize ? ticket(QString(platoSize, QLatin1Char('n'))) : ticket());
    BackgroundPrintService::Timings t;
    t.printTimeout = std::chrono::milliseconds(300);
    station.monitor->setTimings(t);
    station.pollOnce();

    // The two outcomes exclude each other: a job is either confirmed or handed back, and each
    // exactly once.
    QCOMPARE(station.count(id, "done"), handedOver ? 1 : 0);
    QCOMPARE(station.count(id, "release"), handedOver ? 0 : 1);
    QCOMPARE(station.estado(id), handedOver ? QStringLiteral("impreso") : QStringLiteral("pendiente"));
    QCOMPARE(station.statuses.last(),
             handedOver ? QStringLiteral("Trabajo %1 impreso").arg(id)
                        : QStringLiteral("Fallo imprimiendo trabajo %1: Exception: Tiempo de espera agotado "
                                         "imprimiendo en la impresora %2")
                              .arg(id)
                              .arg(tcp(silent.port())));

    // Called after the poll has given up, when the connection is still waiting to be accepted and
    // holds what was sent before the limit.
    const QByteArray got = silent.readWhenBack(5000);
    QVERIFY(!got.isEmpty());
    // The document ends with the cut command 1D 56 00. Its presence proves that the whole ticket
    // arrived; in the other row it must be missing even though the printer reads on until the
    // connection ends.
    QCOMPARE(documentOf(got).endsWith(QByteArrayLiteral("\x1d\x56\x00")), handedOver);
#else
    QSKIP("needs POSIX sockets");
#endif
}

void TestPrintJobMonitor::refusingPrinterIsNotALoop() {
    Station station;
    Station::setPrinter(QStringLiteral("caja"), tcp(refusingPort()));
    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    station.monitor = station.makeMonitor({QStringLiteral("caja")});
    // The monitor's own releases come back to it as events, a second way in which a refusing
    // printer could keep it busy.
    station.monitor->setOwnRealtime(true);
    BackgroundPrintService::Timings t;
    // With a tick of 100 ms and pauses of 400, 800 and 1600 ms, the third pause ends after the two
    // seconds observed, so about three claims are expected.
    t.pollInterval = std::chrono::milliseconds(100);
    t.backoffInicial = std::chrono::milliseconds(400);
    t.backoffMaximo = std::chrono::milliseconds(1600);
    station.monitor->setTimings(t);
    station.monitor->start();
    QTest::qWait(2000);
    station.monitor->dispose();

    // Attempts at about 0, 0.5 and 1.4 s; a monitor without pauses claims at every tick and event.
    const int claims = station.count(id, "claim");
    QVERIFY2(claims >= 2 && claims <= 4, qPrintable(QString::number(claims)));
    // The last release may still be on its way when the monitor is stopped.
    QTRY_COMPARE(station.count(id, "release"), claims);
    // Two seconds hold about 20 ticks. At least half of them must list the queue, which shows that
    // the pause holds back the printer's jobs and not the looking.
    QVERIFY(station.listings() >= 10);
}

void TestPrintJobMonitor::ownReleaseEchoWakesNoPoll() {
    Station station({QStringLiteral("caja")});
    Station::setPrinter(QStringLiteral("caja"), tcp(refusingPort()));
    station.monitor->setOwnRealtime(true);
    BackgroundPrintService::Timings t;
    // The tick is far beyond the length of the test, so each listing after the first must come
    // from an event.
    t.pollInterval = std::chrono::minutes(10);
    station.monitor->setTimings(t);
    station.monitor->start();
    // Connection and first listing have to be over before the job is queued, or the counts below
    // could mix up start and event.
    QTRY_COMPARE(station.server.openSockets(), 1);
    QTRY_COMPARE(station.listings(), 1);

    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    station.server.emitEvent(
        QStringLiteral("print_jobs.updated"),
        {{QStringLiteral("job_id"), id}, {QStringLiteral("accion"), QStringLiteral("queue")}});
    QTRY_COMPARE(station.count(id, "release"), 1);
    // One listing at the start and one for the announced job.
    QCOMPARE(station.listings(), 2);
    // The server announced that release; it was ours, so nothing new to look at.
    QTRY_VERIFY(station.server.events().size() >= 2);
    // Time enough for a wrongly woken poll to reach the server.
    QTest::qWait(300);
    QCOMPARE(station.listings(), 2);

    // Somebody else's change is looked at at once; the job itself waits for its printer.
    station.server.emitEvent(
        QStringLiteral("print_jobs.updated"),
        {{QStringLiteral("job_id"), id + 1}, {QStringLiteral("accion"), QStringLiteral("queue")}});
    QTRY_COMPARE_WITH_TIMEOUT(station.listings(), 3, 10000);
    QTest::qWait(100);
    // The new listing shows the first job too, but its printer is pausing after the failure, so it
    // is not claimed again.
    QCOMPARE(station.count(id, "claim"), 1);
}

void TestPrintJobMonitor::failedPrinterWaitsUntilTested() {
    Station station;
    // The port is kept, because a working printer has to appear later at the very same address.
    const quint16 port = refusingPort();
    Station::setPrinter(QStringLiteral("caja"), tcp(port));
    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    station.pollOnce();
    QCOMPARE(station.count(id, "release"), 1);

    LoopbackListener revived(QHostAddress(QStringLiteral("127.0.0.1")), port);
    revived.answerStatus(kOnline);
    QVERIFY(revived.isListening());
    station.pollOnce();
    QCOMPARE(station.count(id, "claim"), 1); // still paused: 5 s after one failure

    // The address is given with blanks around it and must still match the stored one. A successful
    // test ends the pause at once.
    BackgroundPrintService::impresoraProbada(QStringLiteral(" ") + tcp(port) + QStringLiteral(" "));
    station.pollOnce();
    QCOMPARE(station.count(id, "claim"), 2);
    QCOMPARE(station.statuses.last(), QStringLiteral("Trabajo %1 impreso").arg(id));
    QTRY_VERIFY(revived.closed(0));
    QCOMPARE(documentOf(revived.received(0)), Station::cashBill(ticket()));
}

void TestPrintJobMonitor::unansweredDoneIsResentNeverReprinted_data() {
    QTest::addColumn<bool>("applied");
    QTest::newRow("request lost") << false;
    QTest::newRow("answer lost") << true;
}

void TestPrintJobMonitor::unansweredDoneIsResentNeverReprinted() {
    QFETCH(bool, applied);
    Station station;
    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    DevServer::Fault lost = postFault();
    // With drop the server does not see the confirmation; with applyThenDrop it acts on it and
    // only the answer is missing. The station cannot tell the two apart and must behave the same.
    lost.drop = !applied;
    lost.applyThenDrop = applied;
    // Two confirmations are lost, the one after printing and the one of the second poll. The third
    // goes through.
    lost.times = 2;
    station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/%1/done").arg(id), lost);
    station.pollOnce();

    const QString owed = QStringLiteral("Trabajo %1 impreso (confirmacion pendiente)").arg(id);
    QCOMPARE(station.statuses.last(), owed);
    // The job is on paper, so the debt is noted by its id. It is this note that keeps a later poll
    // from printing it again.
    QCOMPARE(BackgroundPrintService::confirmacionesPendientes(), QList<qint64>{id});
    QTRY_VERIFY(station.caja.closed(0));

    // Offered again (as after another station's release): confirmed, not printed.
    station.setEstado(id, QStringLiteral("pendiente"));
    station.pollOnce();
    // A second confirmation and no second claim: the note is looked at before the job is taken.
    QCOMPARE(station.count(id, "done"), 2);
    QCOMPARE(station.count(id, "claim"), 1);
    QCOMPARE(station.statuses.filter(owed).size(), 2);

    // A restart in between: the owed confirmation comes back from the settings file.
    station.monitor.reset();
    SettingsStore::instance().open(station.env.settingsPath());
    station.env.signIn(QStringLiteral("admin")); // the token lives in the credential store, not the file
    station.monitor = station.makeMonitor({QStringLiteral("caja")});
    station.pollOnce();
    // The new monitor knows of the debt and settles it without having printed the job itself.
    QCOMPARE(station.count(id, "done"), 3);
    QCOMPARE(station.statuses.last(), QStringLiteral("Trabajo %1 impreso").arg(id));
    QVERIFY(BackgroundPrintService::confirmacionesPendientes().isEmpty());
    QCOMPARE(station.estado(id), QStringLiteral("impreso"));

    // Once settled, the job leads to no further request, and the printer has seen one connection
    // in the whole test.
    station.pollOnce();
    QCOMPARE(station.count(id, "done"), 3);
    QCOMPARE(station.count(id, "claim"), 1);
    QCOMPARE(station.count(id, "release"), 0);
    QCOMPARE(station.caja.connections(), 1);
}

void TestPrintJobMonitor::backoffDoublesUpToTheCap() {
    using print_job_monitor::detail::backoffDelay;
    using std::chrono::milliseconds;
    // The pause is the initial time doubled for each further failure. The fifth would be 80 s and
    // is held at 60 s, and so is a count as high as 50.
    const milliseconds initial(5000), cap(60000);
    QCOMPARE(backoffDelay(1, initial, cap), milliseconds(5000));
    QCOMPARE(backoffDelay(2, initial, cap), milliseconds(10000));
    QCOMPARE(backoffDelay(3, initial, cap), milliseconds(20000));
    QCOMPARE(backoffDelay(4, initial, cap), milliseconds(40000));
    QCOMPARE(backoffDelay(5, initial, cap), milliseconds(60000));
    QCOMPARE(backoffDelay(50, initial, cap), milliseconds(60000));
    // A monitor whose times nobody set, so these are the defaults a station runs with.
    BackgroundPrintService monitor({QStringLiteral("caja")});
    QCOMPARE(monitor.timings().pollInterval, milliseconds(5000));
    QCOMPARE(monitor.timings().backoffInicial, milliseconds(5000));
    QCOMPARE(monitor.timings().backoffMaximo, milliseconds(60000));
}

void TestPrintJobMonitor::printerBackIsProbedAndPrintsAtOnce_data() {
    QTest::addColumn<bool>("answersStatus");
    QTest::newRow("answers status") << true;
    QTest::newRow("no status support") << false;
}

// A kitchen printer refuses while a comanda waits for it; its back-off and the tick are far away.
// Asked every so often during the back-off, it is found back as soon as it accepts, and the
// comanda goes at once. The questions put nothing on paper.
void TestPrintJobMonitor::printerBackIsProbedAndPrintsAtOnce() {
    QFETCH(bool, answersStatus);
    // What is known about printers is kept outside the monitor, so traces of an earlier test at
    // the same port are cleared first.
    raw_printer::detail::resetEstadoImpresoras();
    Station station({QStringLiteral("cocina")});
    const quint16 port = refusingPort();
    Station::setPrinter(QStringLiteral("cocina"), tcp(port));
    const QJsonObject food = comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("comida"))});
    const qint64 id = station.queue(QStringLiteral("cocina"), food);
    BackgroundPrintService::Timings t;
    // Tick and pause are ten minutes each. Within the five seconds allowed below, the question
    // every 200 ms is what can bring the printer back.
    t.pollInterval = std::chrono::minutes(10);
    t.backoffInicial = std::chrono::minutes(10);
    t.backoffMaximo = std::chrono::minutes(10);
    t.sondeo = std::chrono::milliseconds(200);
    station.monitor->setTimings(t);
    station.monitor->start();
    QTRY_COMPARE(station.count(id, "release"), 1);
    QTest::qWait(700); // a few questions go unanswered: the port is closed

    LoopbackListener revived(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QVERIFY(revived.isListening());
    if (answersStatus)
        revived.answerStatus(kOnline);
    QTRY_COMPARE_WITH_TIMEOUT(station.estado(id), QStringLiteral("impreso"), 5000);
    // One claim before the failure and one after the printer was found; the questions themselves
    // claim nothing.
    QCOMPARE(station.count(id, "claim"), 2);
    QVERIFY(station.statuses.contains(QStringLiteral("Impresora lista: ") + tcp(port)));
    // At least one connection asked and another printed. The last one has to be closed before the
    // received bytes are looked at.
    QTRY_VERIFY(revived.connections() >= 2 && revived.closed(revived.connections() - 1));
    int documents = 0;
    for (int i = 0; i < revived.connections(); ++i) {
        // A connection that only asked leaves nothing here, which tells the questions from the one
        // document.
        const QByteArray got = documentOf(revived.received(i));
        if (got.isEmpty())
            continue; // a question: status requests only
        ++documents;
        QCOMPARE(got, escpos::crearEscPos(BackgroundPrintService::payloadFiltradoParaImpresion(food)).bytes);
    }
    QCOMPARE(documents, 1);
    // The printer is declared after the station and so destroyed before it. Stopping the monitor
    // here keeps it from asking a printer that is gone.
    station.monitor->dispose();
}

// Through the station: three comandas to a kitchen printer without status support each ask it and
// wait; the fourth is not asked, and the poll goes on without its wait.
void TestPrintJobMonitor::fourthTicketToASilentPrinterIsNotAsked() {
    raw_printer::detail::resetEstadoImpresoras();
    Station station({QStringLiteral("cocina")});
    // With no answers set the printer still accepts and reads, but it is silent when asked for its
    // status.
    station.cocina.answerStatus({});
    const QByteArray asked = QByteArray::fromHex("100401");
    for (int i = 0; i < 4; ++i)
        station.queue(QStringLiteral("cocina"),
                      comanda({item(QStringLiteral("Ajiaco %1").arg(i), QStringLiteral("comida"))}));
    station.pollOnce();
    // The pattern ends right after the word, so a job whose confirmation is still owed would not
    // be counted.
    QCOMPARE(station.statuses.filter(QRegularExpression(QStringLiteral("^Trabajo \\d+ impreso$"))).size(), 4);
    QTRY_VERIFY(station.cocina.connections() == 4 && station.cocina.closed(3));
    // The status question goes out behind the document, so it is the last thing these printers
    // receive.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(station.cocina.received(i).endsWith(asked), qPrintable(QString::number(i)));
    // The fourth stream ends with the cut, which shows that the document was complete and nothing
    // was asked after it.
    QVERIFY(station.cocina.received(3).endsWith(QByteArrayLiteral("\x1d\x56\x00")));
    QVERIFY(!station.cocina.received(3).contains(asked));
    // The printer is now known as silent for the whole process, and a later test might be given
    // the same port.
    raw_printer::detail::resetEstadoImpresoras();
}

void TestPrintJobMonitor::startQuestionsLearnASilentPrinter_data() {
    QTest::addColumn<bool>("answers");
    QTest::newRow("never answers status") << false;
    QTest::newRow("answers status") << true;
}

// A starting monitor asks its printer for status before it has tickets: one that never answers is
// known by the first comanda, which then does not wait for an answer; one that answers stays asked.
void TestPrintJobMonitor::startQuestionsLearnASilentPrinter() {
    QFETCH(bool, answers);
    raw_printer::detail::resetEstadoImpresoras();
    Station station({QStringLiteral("cocina")});
    if (!answers)
        station.cocina.answerStatus({});
    BackgroundPrintService::Timings t;
    // The next tick is out of reach, so the connections counted below belong to the start.
    t.pollInterval = std::chrono::minutes(10);
    station.monitor->setTimings(t);
    station.monitor->start();
    // A printer that answers is asked once. A silent one is asked as often as it takes to be
    // regarded as silent.
    const int questions = answers ? 1 : raw_printer::kImpresionesSinEstado;
    QTRY_VERIFY(station.cocina.connections() == questions && station.cocina.closed(questions - 1));
    QTest::qWait(800); // no further question
    QCOMPARE(station.cocina.connections(), questions);
    for (int i = 0; i < questions; ++i) {
        QVERIFY(!station.cocina.received(i).isEmpty());
        // The questions must not carry a single byte that could end up on paper.
        QVERIFY2(LoopbackListener::onlyStatusRequests(station.cocina.received(i)),
                 qPrintable(QString::number(i)));
    }
    QCOMPARE(raw_printer::omiteEstado(tcp(station.cocina.port())), !answers);

    const qint64 id = station.queue(QStringLiteral("cocina"),
                                    comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("comida"))}));
    station.monitor->pollNow();
    QTRY_COMPARE(station.count(id, "done"), 1);
    // Connections count from 0, so the one after the questions has the number of the questions as
    // its index.
    QTRY_VERIFY(station.cocina.connections() == questions + 1 && station.cocina.closed(questions));
    const QByteArray printed = station.cocina.received(questions);
    QVERIFY(documentOf(printed).contains("AJIACO"));
    // The printer that answered is still asked with its ticket; the silent one gets the document
    // alone.
    QCOMPARE(printed.contains(QByteArray::fromHex("100401")), answers);
    station.monitor->dispose();
    raw_printer::detail::resetEstadoImpresoras();
}

// A printer left behind for another one is not asked about any more.
void TestPrintJobMonitor::printerNoLongerChosenIsNotProbed() {
    raw_printer::detail::resetEstadoImpresoras();
    Station station({QStringLiteral("cocina")});
    const quint16 port = refusingPort();
    Station::setPrinter(QStringLiteral("cocina"), tcp(port));
    const qint64 id = station.queue(QStringLiteral("cocina"),
                                    comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("comida"))}));
    BackgroundPrintService::Timings t;
    t.pollInterval = std::chrono::minutes(10);
    // The long pause keeps the job itself from being tried again, so the connections seen by the
    // old printer are questions.
    t.backoffInicial = std::chrono::minutes(10);
    t.backoffMaximo = std::chrono::minutes(10);
    t.sondeo = std::chrono::milliseconds(100);
    station.monitor->setTimings(t);
    station.monitor->start();
    QTRY_COMPARE(station.count(id, "release"), 1);

    LoopbackListener old(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QVERIFY(old.isListening());
    old.answerStatus({{1, 0x1a}, {2, 0x32}, {4, 0x72}}); // out of paper: not back
    QTRY_VERIFY(old.connections() >= 2);                 // asked while it is the kitchen's printer
    // The address changes while the old printer is still being asked, without a restart of the
    // monitor.
    Station::setPrinter(QStringLiteral("cocina"), tcp(station.cocina.port()));
    // Lets a question that was already under way finish before the count is taken.
    QTest::qWait(300);
    const int asked = old.connections();
    // Five intervals of 100 ms, in which a monitor that still asked would have shown up.
    QTest::qWait(500);
    QCOMPARE(old.connections(), asked);
    station.monitor->dispose();
}

void TestPrintJobMonitor::doneAnswer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("owed");
    QTest::newRow("404: the server will never take it") << 404 << false;
    QTest::newRow("409") << 409 << false;
    QTest::newRow("400") << 400 << false;
    QTest::newRow("500: asked again") << 500 << true;
    QTest::newRow("503") << 503 << true;
}

// A done refused with a 4xx is over (it would be refused again every few seconds for as long as the
// station runs); only a lost answer or a 5xx leaves it owed.
void TestPrintJobMonitor::doneAnswer() {
    QFETCH(int, status);
    QFETCH(bool, owed);
    Station station({QStringLiteral("caja")});
    const qint64 id = station.queue(QStringLiteral("caja"), ticket());
    DevServer::Fault refused = postFault();
    refused.status = status;
    refused.body = R"({"error":"no"})";
    // Both servers get the fault, because a failed request may be tried on the other one and would
    // succeed there.
    station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/%1/done").arg(id), refused);
    station.server.setFault(DevServer::Local, QStringLiteral("/print_jobs/%1/done").arg(id), refused);
    station.pollOnce();
    // The ticket is on paper in each row. The message differs in whether the confirmation is still
    // to be sent.
    QCOMPARE(station.statuses.last(),
             owed ? QStringLiteral("Trabajo %1 impreso (confirmacion pendiente)").arg(id)
                  : QStringLiteral("Trabajo %1 impreso").arg(id));
    QCOMPARE(BackgroundPrintService::confirmacionesPendientes(), owed ? QList<qint64>{id} : QList<qint64>{});
    // Whatever the server says to the confirmation, the job is not handed back, for it would be
    // printed again.
    QCOMPARE(station.count(id, "release"), 0);
    // A 5xx may have been tried on the local server as well, which is then asked first.
    const auto dones = [&] {
        const QString path = QStringLiteral("/print_jobs/%1/done").arg(id);
        return int(station.server.requests(DevServer::Business, path).size() +
                   station.server.requests(DevServer::Local, path).size());
    };
    // The number before the second poll is not fixed, since a 5xx may have led to a request on
    // each server, so the change is compared.
    const int before = dones();

    station.server.clearFaults();
    station.pollOnce();
    // An owed confirmation is sent once more and now accepted. A refused one is not repeated.
    QCOMPARE(dones(), owed ? before + 1 : before);
    QVERIFY(BackgroundPrintService::confirmacionesPendientes().isEmpty());
    QCOMPARE(station.count(id, "claim"), 1);
    QTRY_VERIFY(station.caja.closed(0));
    QCOMPARE(station.caja.connections(), 1);
}

void TestPrintJobMonitor::owedDoneOfAComandaWithoutItemsIsNotReportedPrinted() {
    Station station({QStringLiteral("cocina")});
    const qint64 id = station.queue(QStringLiteral("cocina"),
                                    comanda({item(QStringLiteral("Cerveza"), QStringLiteral("Bebidas"))}));
    DevServer::Fault lost = postFault();
    lost.drop = true;
    // One loss is enough: the confirmation of the second poll is accepted.
    lost.times = 1;
    station.server.setFault(DevServer::Business, QStringLiteral("/print_jobs/%1/done").arg(id), lost);
    station.pollOnce();
    const QString sinItems = QStringLiteral("Trabajo %1 sin items para imprimir").arg(id);
    // The debt does not change this message, since the user has no paper to look for.
    QCOMPARE(station.statuses.last(), sinItems);
    QCOMPARE(BackgroundPrintService::confirmacionesPendientes(), QList<qint64>{id});

    // Cleared so that the checks below see what the second poll says about the job.
    station.statuses.clear();
    station.pollOnce();
    QCOMPARE(station.count(id, "done"), 2);
    QVERIFY(BackgroundPrintService::confirmacionesPendientes().isEmpty());
    QVERIFY2(station.statuses.contains(sinItems), qPrintable(station.statuses.join(" | ")));
    // The settled debt must remember that nothing was printed; otherwise the second poll would
    // report a comanda that nobody finds.
    QVERIFY(station.statuses.filter(QStringLiteral(" impreso")).isEmpty());
    QCOMPARE(station.cocina.connections(), 0);
}

void TestPrintJobMonitor::jobWithoutObjectPayloadIsNeverPrinted_data() {
    QTest::addColumn<QJsonValue>("payload");
    QTest::addColumn<qint64>("id"); // jobs left alone stay so for the whole process: one id per row
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(9001);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(9002);
    QTest::newRow("number") << QJsonValue(5) << qint64(9003);
    QTest::newRow("list") << QJsonValue(QJsonArray{1, 2}) << qint64(9004);
    QTest::newRow("text that is no JSON") << QJsonValue(QStringLiteral("hola")) << qint64(9005);
    // The payload may also come as text. This row is valid JSON but a list, so it still gives no
    // object to print.
    QTest::newRow("text of a list") << QJsonValue(QStringLiteral("[1,2]")) << qint64(9006);
}

// Built from nothing it would come out as a blank bill for $0 and be marked done: it is handed
// back once, said, and this station looks at it no more.
void TestPrintJobMonitor::jobWithoutObjectPayloadIsNeverPrinted() {
    QFETCH(QJsonValue, payload);
    QFETCH(qint64, id);
    Station station({QStringLiteral("caja")});
    // Queued as an ordinary bill and then spoiled in the server's data, so the payload is the one
    // thing wrong with the job.
    station.queue(QStringLiteral("caja"), ticket(), id);
    const qsizetype i = station.server.data().printJobIndex(id);
    QJsonObject job = station.server.data().printJobs.at(i).toObject();
    if (payload.isUndefined())
        job.remove(QStringLiteral("payload"));
    else
        job.insert(QStringLiteral("payload"), payload);
    station.server.data().printJobs.replace(i, job);

    station.pollOnce();
    QCOMPARE(station.count(id, "claim"), 1);
    // The job is handed back, so it stays pending on the server and is not lost.
    QCOMPARE(station.count(id, "release"), 1);
    QCOMPARE(station.count(id, "done"), 0);
    QCOMPARE(station.statuses.last(), QStringLiteral("Trabajo %1 sin datos para imprimir").arg(id));
    QCOMPARE(station.estado(id), QStringLiteral("pendiente"));
    QVERIFY(BackgroundPrintService::trabajosOmitidos().contains(id));

    station.pollOnce();
    // The list of jobs left alone belongs to the process and not to a monitor, so a new monitor
    // does not start over with the same job.
    station.monitor = station.makeMonitor({QStringLiteral("caja")}); // the shell's restart of its monitor
    station.pollOnce();
    QCOMPARE(station.count(id, "claim"), 1);
    QCOMPARE(station.count(id, "release"), 1);
    QTest::qWait(100);
    QCOMPARE(station.caja.connections(), 0);
}

void TestPrintJobMonitor::quietCloudSendsThePollToTheLocalServer_data() {
    QTest::addColumn<QString>("destino");
    QTest::newRow("bill") << QStringLiteral("caja");
    QTest::newRow("comanda") << QStringLiteral("cocina");
}

// The cloud goes silent with the monitor's socket still open to it, and a document is stored on
// the local server. The next tick is far away: the quiet socket alone makes the monitor poll, the
// access layer's hedge finds the local server, and the document is printed once.
void TestPrintJobMonitor::quietCloudSendsThePollToTheLocalServer() {
    QFETCH(QString, destino);
    Station station({destino});
    DevServer &server = station.server;
    // An attempt outlasts the test: only the hedge can reach the local server in time.
    secure_http::detail::Limits limits = secure_http::detail::limits();
    // With 30 s for one attempt, waiting for the silent server to time out would exceed the limits
    // below.
    limits.attemptTimeout = std::chrono::milliseconds(30000);
    secure_http::detail::setLimits(limits);
    const std::chrono::milliseconds hedge = limits.hedgeDelay;
    // Makes the main server the one in use at the start, so that there is something to move away
    // from.
    SettingsStore::instance().setString(QLatin1String(secure_http::kActiveApiBaseUrl),
                                        server.baseUrl(DevServer::Business).toString());
    BackgroundPrintService::Timings timings;
    // The next tick is a minute away and cannot be what finds the document.
    timings.pollInterval = std::chrono::milliseconds(60000);
    station.monitor->setTimings(timings);
    station.monitor->setOwnRealtime(true);
    station.monitor->start();
    OrvaneRealtimeClient *client = station.monitor->realtimeClient();
    QVERIFY(client);
    // The first poll and the connection use the client made by start, so the short times are set
    // on it right away. At a ping every 100 ms, three go unanswered before 300 ms of silence count
    // as quiet.
    client->setPingInterval(std::chrono::milliseconds(100));
    client->setQuietAfter(std::chrono::milliseconds(300));
    QSignalSpy quiet(client, &OrvaneRealtimeClient::quiet);
    QTRY_VERIFY(client->isOpen());
    // The first poll has to be over before the server falls silent, or it would hang in the fault
    // and hide the one under test.
    QTRY_COMPARE(station.listings(), 1);
    QTRY_COMPARE(station.statuses.size(), 1); // the first poll found nothing

    // Muting silences the open socket without closing it; the fault below does the same to new
    // requests. A closed socket would be noticed in another way.
    server.setMuted(DevServer::Business, true);
    server.setFault(DevServer::Business, QStringLiteral("*"), support::blackHole());
    const QJsonObject payload = destino == QLatin1String("caja")
                                    ? ticket()
                                    : comanda({item(QStringLiteral("Ajiaco"), QStringLiteral("Comida"))});
    const qint64 id = station.queue(destino, payload);
    LoopbackListener &printer = destino == QLatin1String("caja") ? station.caja : station.cocina;
    QTRY_COMPARE_WITH_TIMEOUT(quiet.size(), 1, 2000);
    QElapsedTimer clock;
    clock.start();
    // The time the access layer waits before it asks the second server, plus 1.5 s for claiming
    // and printing.
    const int limitMs = int((hedge + std::chrono::milliseconds(1500)).count());
    QTRY_COMPARE_WITH_TIMEOUT(printer.documentConnections().size(), qsizetype(1), limitMs);
    QVERIFY2(clock.elapsed() <= limitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(station.estado(id), QStringLiteral("impreso"));

    // The socket followed the local server; the event it replays from there finds nothing new.
    QTRY_VERIFY(server.requests(DevServer::Local, QStringLiteral("/ws/events")).size() == 1);
    QTest::qWait(500);
    const QString claim = QStringLiteral("/print_jobs/%1/claim").arg(id);
    // The claims on both servers are added up, since the document must be taken once, whichever of
    // them answered.
    QCOMPARE(server.requests(DevServer::Local, claim).size() +
                 server.requests(DevServer::Business, claim).size(),
             qsizetype(1));
    QCOMPARE(printer.documentConnections().size(), qsizetype(1));
    // The signal came once: after the move the connection is alive again and does not count as
    // quiet a second time.
    QCOMPARE(quiet.size(), 1);
}

QTEST_GUILESS_MAIN(TestPrintJobMonitor)
#include "test_print_job_monitor.moc"
