/*
 * These tests drive the WebSocket client twice over: its frame and handshake functions directly on
 * byte arrays, and the whole EventSocket over loopback. The helpers rebuild the server half of the
 * protocol by hand, so a ScriptedServer can send answers and frames that a well-behaved server
 * would not. Signal spies record what the socket reports, and the QTRY checks turn the event loop
 * until it has arrived. A spy has to exist before open() or close() is called, and later checks
 * rely on the earlier wait having finished.
 */
#include "net/websocket_io.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>
#include <functional>

using websocket::detail::Frame;

namespace {
// Computes the handshake proof: the key text itself, not its decoded bytes, is joined to the
// protocol's fixed GUID, hashed with SHA-1 and written in Base64. The 20-byte digest gives 28
// characters.
QByteArray acceptOf(const QByteArray &key) {
    return QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                    QCryptographicHash::Sha1)
        .toBase64();
}

// Each header ends in CRLF and the last one is followed by an empty line. A test can append frames
// directly to this result, and they then travel in the same write.
QByteArray goodAnswer(const QByteArray &key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           acceptOf(key) + "\r\n\r\n";
}

// A server frame (never masked).
QByteArray serverFrame(quint8 first, const QByteArray &payload) {
    // The first byte holds the final-piece flag (0x80) and the opcode, so 0x81 is a complete text
    // and 0x01 a text with more to come.
    QByteArray out(1, char(first));
    if (payload.size() < 126) {
        out.append(char(payload.size()));
    } else {
        // From 126 bytes on, the length byte is the marker 126 and the real length follows in two
        // bytes, high byte first: 300 becomes 126, 0x01, 0x2C. There is no 64-bit form here, so
        // payloads must stay at or below 65535 bytes.
        out.append(char(126));
        char len[2];
        qToBigEndian<quint16>(quint16(payload.size()), len);
        out.append(len, 2);
    }
    return out + payload;
}

// Reads one client frame: masked, as the client must send them; an empty opcode when it is not.
struct ClientFrame {
    // Stays -1 until a whole masked frame has been read, which lets a test poll for the arrival of
    // one.
    int opcode = -1;
    QByteArray payload;
    // Bytes the frame takes up with its header and mask, so a caller can skip to the next one. A
    // four-byte payload gives 2 + 4 + 4 = 10.
    qsizetype size = 0;
};
ClientFrame readClientFrame(const QByteArray &data) {
    ClientFrame f;
    if (data.size() < 2 || !(quint8(data[1]) & 0x80))
        return f;
    qsizetype pos = 2;
    quint64 len = quint8(data[1]) & 0x7F;
    if (len == 126) {
        len = qFromBigEndian<quint16>(data.constData() + 2);
        pos = 4;
    } else if (len == 127) {
        len = qFromBigEndian<quint64>(data.constData() + 2);
        pos = 10;
    }
    // Until the mask and the whole payload are there, the result keeps opcode -1 and size 0.
    if (data.size() < pos + 4 + qsizetype(len))
        return f;
    const QByteArray mask = data.mid(pos, 4);
    QByteArray payload = data.mid(pos + 4, qsizetype(len));
    // The four mask bytes repeat over the payload, and applying the same XOR again restores the
    // original bytes.
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(payload[i] ^ mask[i % 4]);
    f.opcode = quint8(data[0]) & 0x0F;
    f.payload = payload;
    f.size = pos + 4 + qsizetype(len);
    return f;
}

// A server of the test's own on loopback that answers the handshake with whatever it is told and
// keeps what the client sends after it.
struct ScriptedServer {
    QTcpServer tcp;
    // Called once, when the request header is complete. A test that wants another reply must
    // replace it before the client connects.
    std::function<QByteArray(const QByteArray &key)> answer = goodAnswer;
    // The accepted connection, null until a client arrives. The QTcpServer owns the socket, so it
    // stays readable after the client disconnects.
    QPointer<QTcpSocket> peer;
    QByteArray request;
    QByteArray received;
    // Decides where incoming bytes go: to the request before the handshake is answered, to
    // received afterwards.
    bool answered = false;

    ScriptedServer() {
        // Port 0 lets the system pick a free one, so tests don't collide with other programs;
        // url() reads the chosen port back.
        QVERIFY(tcp.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
            peer = tcp.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this] { onData(); });
        });
    }
    void onData() {
        const QByteArray data = peer->readAll();
        if (answered) {
            received += data;
            return;
        }
        // The request may arrive in several reads, so it is gathered until the empty line that
        // ends the header is seen.
        request += data;
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Header names are matched without regard to case. The 18 characters cut off are the name
        // with its colon, and trimmed() also removes the carriage return left by splitting at the
        // line feed.
        QByteArray key;
        for (const QByteArray &line : request.left(end).split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(18).trimmed();
        answered = true;
        peer->write(answer(key));
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/events?a=1").arg(tcp.serverPort())); }
};
} // namespace

// Each private slot is a test run by Qt Test, and a slot with the suffix _data fills the table
// whose rows run its partner once each. Q_OBJECT in a source file is why the generated .moc is
// included at the end.
class TestWebSocket : public QObject {
    Q_OBJECT
private slots:
    void takeFrame_data();
    void takeFrame();
    void clientFramesAreMasked_data();
    void clientFramesAreMasked();
    void acceptKeyOfTheStandard();
    void refusedAnswers_data();
    void refusedAnswers();
    void framesInTheHandshakePacket();
    void connectionEnds_data();
    void connectionEnds();
    void handlerTurningTheEventLoop();
    void talksWithQtServer();
    void unreachableServerFails();
};

void TestWebSocket::takeFrame_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Above zero is the number of bytes consumed, 0 means the frame is still incomplete, and -1
    // means it is refused. Opcode, fin and size are compared just for rows above zero.
    QTest::addColumn<qsizetype>("taken");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<bool>("fin");
    QTest::addColumn<qsizetype>("payloadSize");

    // Builds just the ten header bytes with a 64-bit length, so a row can announce a huge payload
    // without allocating it.
    const auto longHeader = [](quint8 first, quint64 length) -> QByteArray {
        char h[10] = {char(first), char(127)};
        qToBigEndian<quint64>(length, h + 2);
        return QByteArray(h, 10);
    };
    QTest::newRow("short text") << QByteArray("\x81\x05hello", 7) << qsizetype(7) << 1 << true
                                << qsizetype(5);
    // 0x00C8 is 200, so the frame takes 4 header bytes and 200 of payload.
    QTest::newRow("16-bit length") << QByteArray("\x82\x7e\x00\xc8", 4) + QByteArray(200, 'x')
                                   << qsizetype(204) << 2 << true << qsizetype(200);
    QTest::newRow("64-bit length") << longHeader(0x82, 65536) + QByteArray(65536, 'x') << qsizetype(65546)
                                   << 2 << true << qsizetype(65536);
    // The literal is split because a hexadecimal escape runs on as long as hex digits follow:
    // written together, \x02ab would be a single escape.
    QTest::newRow("first of a message") << QByteArray("\x01\x02"
                                                      "ab",
                                                      4)
                                        << qsizetype(4) << 1 << false << qsizetype(2);
    // Two complete frames of 3 bytes each; one call must take the first and leave the second for
    // the next call.
    QTest::newRow("only the first of two") << QByteArray("\x81\x01"
                                                         "a\x81\x01"
                                                         "b",
                                                         6)
                                           << qsizetype(3) << 1 << true << qsizetype(1);
    // These three rows stop inside the header, inside the extended length and inside the payload.
    // All must ask for more data and not be refused.
    QTest::newRow("one byte") << QByteArray("\x81", 1) << qsizetype(0) << -1 << false << qsizetype(0);
    QTest::newRow("length cut") << QByteArray("\x81\x7e\x00", 3) << qsizetype(0) << -1 << false
                                << qsizetype(0);
    QTest::newRow("payload cut") << QByteArray("\x81\x05hel", 5) << qsizetype(0) << -1 << false
                                 << qsizetype(0);
    QTest::newRow("masked by the server")
        << QByteArray("\x81\x81\x01\x02\x03\x04x", 7) << qsizetype(-1) << -1 << false << qsizetype(0);
    // 0xC1 is a final text frame (0x81) with the first reserved bit (0x40) set, which is valid
    // only when an extension was agreed.
    QTest::newRow("reserved bit") << QByteArray("\xc1\x00", 2) << qsizetype(-1) << -1 << false
                                  << qsizetype(0);
    // Control frames may not be fragmented, and 0x09 is a ping without the final flag.
    QTest::newRow("split ping") << QByteArray("\x09\x00", 2) << qsizetype(-1) << -1 << false << qsizetype(0);
    // Control payloads end at 125 bytes; this ping has 126, the first size that needs the extended
    // length.
    QTest::newRow("long ping") << QByteArray("\x89\x7e\x00\x7e", 4) + QByteArray(126, 'x') << qsizetype(-1)
                               << -1 << false << qsizetype(0);
    // Refused from its header alone: nothing of it is waited for.
    QTest::newRow("over the limit") << longHeader(0x82, quint64(1) << 40) << qsizetype(-1) << -1 << false
                                    << qsizetype(0);
}

void TestWebSocket::takeFrame() {
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, taken);
    QFETCH(int, opcode);
    QFETCH(bool, fin);
    QFETCH(qsizetype, payloadSize);
    Frame frame;
    QCOMPARE(websocket::detail::takeFrame(bytes, frame, EventSocket::kMaxMessage), taken);
    if (taken > 0) {
        QCOMPARE(int(frame.opcode), opcode);
        QCOMPARE(frame.fin, fin);
        QCOMPARE(frame.payload.size(), payloadSize);
        // The payload is the tail of the bytes taken: for 204 taken and 200 of payload, it starts
        // at offset 4.
        QCOMPARE(frame.payload, bytes.sliced(taken - payloadSize, payloadSize));
    }
}

void TestWebSocket::clientFramesAreMasked_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("headerSize");
    // The sizes sit on both sides of each change of length form. The header is 2 bytes plus 4 of
    // mask, with 0, 2 or 8 more for the length: 6, 8 or 14.
    for (const auto &[size, header] :
         {std::pair<qsizetype, qsizetype>{0, 6}, {125, 6}, {126, 8}, {65535, 8}, {65536, 14}})
        QTest::addRow("%lld bytes", qlonglong(size)) << size << header;
}

void TestWebSocket::clientFramesAreMasked() {
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, headerSize);
    QByteArray payload(size, Qt::Uninitialized);
    // A varying pattern shows a shifted or wrongly cycled mask that a run of equal bytes could
    // hide.
    for (qsizetype i = 0; i < size; ++i)
        payload[i] = char(i * 7);
    // A fixed mask keeps the frame the same on each run. None of its four bytes is zero, so each
    // payload byte must change.
    const QByteArray frame = websocket::detail::clientFrame(0x1, payload, 0xA1B2C3D4);
    QCOMPARE(frame.size(), headerSize + size);
    QCOMPARE(quint8(frame[0]), quint8(0x81));
    const ClientFrame read = readClientFrame(frame);
    QCOMPARE(read.opcode, 1);
    QCOMPARE(read.payload, payload);
    // An empty payload has nothing to mask and both sides would be equal, so it is left out.
    if (size > 0)
        QVERIFY(frame.right(size) != payload);
}

void TestWebSocket::acceptKeyOfTheStandard() {
    // The sample key and answer from the WebSocket standard, written out so that the check does
    // not depend on acceptOf.
    QCOMPARE(websocket::detail::acceptFor("dGhlIHNhbXBsZSBub25jZQ=="),
             QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

void TestWebSocket::refusedAnswers_data() {
    QTest::addColumn<QByteArray>("answer"); // %1 stands for the right accept value

    // No %1 here, so this value is sent whatever the key was. The next four rows carry the right
    // accept value, which leaves a single thing wrong in each.
    QTest::newRow("wrong accept") << QByteArray(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kxKWzo7YxBOXOo=\r\n\r\n");
    QTest::newRow("not switching") << QByteArray(
        "HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: %1\r\n\r\n");
    QTest::newRow("no upgrade") << QByteArray(
        "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: %1\r\n\r\n");
    QTest::newRow("connection kept") << QByteArray(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
        "keep-alive\r\nSec-WebSocket-Accept: %1\r\n\r\n");
    QTest::newRow("extension imposed")
        << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                      "Upgrade\r\nSec-WebSocket-Accept: %1\r\n"
                      "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n");
    // The header never ends and the server keeps the connection open, so the client has to give up
    // because of the size.
    QTest::newRow("endless header") << "HTTP/1.1 101 Switching Protocols\r\nX-Relleno: " +
                                           QByteArray(20000, 'x');
}

void TestWebSocket::refusedAnswers() {
    QFETCH(QByteArray, answer);
    ScriptedServer server;
    // QByteArray::replace changes the array in place, so it works on a copy of the captured
    // answer.
    server.answer = [answer](const QByteArray &key) -> QByteArray {
        return QByteArray(answer).replace("%1", acceptOf(key));
    };
    EventSocket socket;
    QSignalSpy finished(&socket, &EventSocket::openFinished);
    QSignalSpy ended(&socket, &EventSocket::disconnected);
    socket.open(server.url());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // A refused handshake is also reported as a disconnection, once, and it must already have
    // happened when the wait for openFinished ends.
    QCOMPARE(ended.size(), 1);
    QVERIFY(socket.isClosed());
    QVERIFY(!socket.isOpen());
}

void TestWebSocket::framesInTheHandshakePacket() {
    ScriptedServer server;
    // A fragmented text with a ping between its pieces, then a binary message, all in the packet
    // of the handshake's answer.
    server.answer = [](const QByteArray &key) -> QByteArray {
        // 0x01 begins the text, 0x89 is a whole ping, 0x80 is the last continuation, and 0x82 is a
        // binary message long enough for the 16-bit length. The client must keep what follows the
        // header's empty line and hold the unfinished text across the ping.
        return goodAnswer(key) + serverFrame(0x01, "{\"type\":\"or") + serverFrame(0x89, "hola") +
               serverFrame(0x80, "ders.updated\",\"nota\":\"año\"}") +
               serverFrame(0x82, QByteArray(300, 'b'));
    };
    EventSocket socket;
    QSignalSpy finished(&socket, &EventSocket::openFinished);
    QSignalSpy texts(&socket, &EventSocket::textMessageReceived);
    QSignalSpy binaries(&socket, &EventSocket::binaryMessageReceived);
    socket.open(server.url());
    // The binary message is the last one sent, so once it is here the handshake and the text can
    // be checked without waiting.
    QTRY_COMPARE(binaries.size(), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(socket.isOpen());
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("{\"type\":\"orders.updated\",\"nota\":\"año\"}"));
    QCOMPARE(binaries.at(0).at(0).toByteArray(), QByteArray(300, 'b'));

    // The request as a server reads it, and the ping answered with its own payload.
    QVERIFY(server.request.startsWith("GET /ws/events?a=1 HTTP/1.1\r\n"));
    QVERIFY(server.request.contains("\r\nHost: 127.0.0.1:"));
    QVERIFY(server.request.contains("\r\nSec-WebSocket-Version: 13\r\n"));
    QTRY_VERIFY(readClientFrame(server.received).opcode != -1);
    const ClientFrame pong = readClientFrame(server.received);
    QCOMPARE(pong.opcode, 0xA);
    QCOMPARE(pong.payload, QByteArray("hola"));

    socket.ping();
    // The new ping is appended after the pong, so growth beyond pong.size shows its arrival, and
    // the same offset cuts the pong away.
    QTRY_VERIFY(server.received.size() > pong.size);
    QCOMPARE(readClientFrame(server.received.mid(pong.size)).opcode, 0x9);
}

void TestWebSocket::connectionEnds_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("closeAnswer"); // null: the client drops the connection unanswered

    // Going away (1001), then a message after the close that must not be delivered.
    QTest::newRow("server closes") << serverFrame(0x88, QByteArray("\x03\xe9", 2)) +
                                          serverFrame(0x81, "tarde")
                                   << QByteArray("\x03\xe9", 2);
    // 0x80 continues a message that was never started. The valid text behind it in the same write
    // must not be delivered either.
    QTest::newRow("continuation with no message begun")
        << serverFrame(0x80, "suelto") + serverFrame(0x81, "después") << QByteArray();
    // Opcode 3 is reserved for future data frames, so the client cannot know how to treat it.
    QTest::newRow("unknown opcode") << serverFrame(0x83, "raro") << QByteArray();
}

void TestWebSocket::connectionEnds() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, closeAnswer);
    ScriptedServer server;
    EventSocket socket;
    QSignalSpy finished(&socket, &EventSocket::openFinished);
    QSignalSpy ended(&socket, &EventSocket::disconnected);
    QSignalSpy texts(&socket, &EventSocket::textMessageReceived);
    socket.open(server.url());
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(socket.isOpen());
    server.peer->write(sent);
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(socket.isClosed());
    QCOMPARE(texts.size(), 0);
    // Waiting for the server's side to end first means that whatever the client sent has arrived,
    // so an empty received proves that no close frame was sent.
    QTRY_COMPARE(server.peer->state(), QAbstractSocket::UnconnectedState);
    const ClientFrame answer = readClientFrame(server.received);
    if (closeAnswer.isNull()) {
        QVERIFY(server.received.isEmpty());
    } else {
        QCOMPARE(answer.opcode, 0x8);
        // The close is answered with the same status code, 0x03E9, that is 1001.
        QCOMPARE(answer.payload, closeAnswer);
    }
}

void TestWebSocket::handlerTurningTheEventLoop() {
    // A handler that opens a dialog turns the event loop while its message is handed out; what
    // arrives meanwhile is delivered once each, in order.
    ScriptedServer server;
    server.answer = [](const QByteArray &key) -> QByteArray {
        return goodAnswer(key) + serverFrame(0x81, "1");
    };
    EventSocket socket;
    QStringList seen;
    bool nested = false;
    QObject::connect(&socket, &EventSocket::textMessageReceived, &socket, [&](const QString &message) {
        seen << message;
        if (message != QLatin1String("1") || nested)
            return;
        nested = true;
        // Both frames are sent while "1" is still being handled, and the wait turns the event loop
        // so that they reach the client before this handler returns.
        server.peer->write(serverFrame(0x81, "2") + serverFrame(0x81, "3"));
        QTest::qWait(150);
    });
    socket.open(server.url());
    QTRY_COMPARE(seen.size(), 3);
    // Gives a duplicate delivery time to show up before the list is compared.
    QTest::qWait(50);
    QCOMPARE(seen, (QStringList{"1", "2", "3"}));
    QVERIFY(socket.isOpen());
}

// Checks the client against Qt's own server, which shares none of the helpers above, so a
// misreading common to client and helpers would show here.
void TestWebSocket::talksWithQtServer() {
    QWebSocketServer server(QStringLiteral("prueba"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QPointer<QWebSocket> peer;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        peer = server.nextPendingConnection();
        // Ties the accepted socket to the server, which then destroys it at the end of the test.
        peer->setParent(&server);
    });
    EventSocket socket;
    QSignalSpy finished(&socket, &EventSocket::openFinished);
    QSignalSpy texts(&socket, &EventSocket::textMessageReceived);
    QSignalSpy pongs(&socket, &EventSocket::pong);
    QSignalSpy ended(&socket, &EventSocket::disconnected);
    // arg() with one value fills the lowest-numbered place, %1, and leaves %2B as it stands. The
    // encoded plus must reach the server unchanged.
    socket.open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/events?session_token=a%2Bb").arg(server.serverPort())));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The client can finish its handshake before the server's newConnection has been handled, so
    // the peer needs a wait of its own.
    QTRY_VERIFY(peer);
    QCOMPARE(peer->requestUrl().query(QUrl::FullyEncoded), QStringLiteral("session_token=a%2Bb"));

    // Long enough for the 64-bit length and several reads.
    const QString big = QString(QStringLiteral("ñandú ")).repeated(20000);
    peer->sendTextMessage(big);
    QTRY_COMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), big);

    socket.ping();
    QTRY_COMPARE(pongs.size(), 1);

    QSignalSpy peerEnded(peer.data(), &QWebSocket::disconnected);
    socket.close();
    QTRY_COMPARE(ended.size(), 1);
    QTRY_COMPARE(peerEnded.size(), 1);
    QCOMPARE(peer->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QVERIFY(socket.isClosed());
}

void TestWebSocket::unreachableServerFails() {
    // A port nobody listens on: bound, then closed.
    QTcpServer probe;
    // The system hands out a free port; after close() a connection to it is refused at once
    // instead of timing out.
    QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    EventSocket socket;
    QSignalSpy finished(&socket, &EventSocket::openFinished);
    QSignalSpy ended(&socket, &EventSocket::disconnected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/events").arg(port)));
    QCOMPARE(finished.size(), 0); // never told before the event loop runs
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(ended.size(), 1);

    // A scheme other than WebSocket must fail the same way, through a later signal and not inside
    // open(), so callers need a single path for failures.
    EventSocket notWeb;
    QSignalSpy notWebFinished(&notWeb, &EventSocket::openFinished);
    notWeb.open(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    QCOMPARE(notWebFinished.size(), 0);
    QTRY_COMPARE(notWebFinished.size(), 1);
    QCOMPARE(notWebFinished.at(0).at(0).toBool(), false);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWebSocket)
#include "test_websocket.moc"
