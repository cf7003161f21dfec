#include "net/websocket_io.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

namespace {
// The low four bits of a frame's first byte. Bit 0x8 marks a control frame, which takeFrame tests
// by that bit alone. A continuation does not say text or binary, so handleFrame remembers the
// opcode of the message's first frame.
constexpr quint8 kContinuation = 0x0;
constexpr quint8 kText = 0x1;
constexpr quint8 kBinary = 0x2;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPing = 0x9;
constexpr quint8 kPong = 0xA;
// A server's answer to the handshake is a few hundred bytes; more without its end is not one.
constexpr qsizetype kMaxHandshakeAnswer = 16 * 1024;

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Matches whole comma-separated items, ignoring case and surrounding blanks: "keep-alive, Upgrade"
// holds "upgrade", while "upgraded" does not.
bool hasToken(QByteArrayView list, QByteArrayView token) {
    for (const QByteArray &part : list.toByteArray().split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

namespace websocket::detail {
qsizetype takeFrame(QByteArrayView data, Frame &frame, qint64 maxPayload) {
    if (data.size() < 2)
        return 0;
    const auto b0 = quint8(data[0]);
    const auto b1 = quint8(data[1]);
    const bool fin = b0 & 0x80;
    const quint8 opcode = b0 & 0x0F;
    // No extension was agreed, so reserved bits are a fault; and a server never masks.
    if ((b0 & 0x70) || (b1 & 0x80))
        return -1;
    qsizetype pos = 2;
    // The seven-bit length is the payload size up to 125; 126 and 127 announce a 16-bit or 64-bit
    // big-endian size instead. The bytes 81 7E 01 2C give length 300 and pos 4, so the whole frame
    // takes 304 bytes.
    quint64 length = b1 & 0x7F;
    if (length == 126) {
        if (data.size() < 4)
            return 0;
        length = qFromBigEndian<quint16>(data.data() + 2);
        pos = 4;
    } else if (length == 127) {
        if (data.size() < 10)
            return 0;
        length = qFromBigEndian<quint64>(data.data() + 2);
        pos = 10;
    }
    const bool control = opcode & 0x8;
    // Checked before waiting for the payload, so an oversized frame is refused from its header
    // instead of being buffered. It also bounds length, which keeps the later casts to qsizetype
    // in range.
    if ((control && (!fin || length > 125)) || length > quint64(maxPayload))
        return -1;
    if (quint64(data.size() - pos) < length)
        return 0;
    frame.fin = fin;
    frame.opcode = opcode;
    // A deep copy: the caller trims its receive buffer afterwards, and the payload has to outlive
    // that.
    frame.payload = data.sliced(pos, qsizetype(length)).toByteArray();
    return pos + qsizetype(length);
}

QByteArray clientFrame(quint8 opcode, QByteArrayView payload, quint32 maskKey) {
    QByteArray out;
    // 14 is the largest header: 2 fixed bytes, 8 of extended length and 4 of mask.
    out.reserve(payload.size() + 14);
    out.append(char(0x80 | opcode));
    const qsizetype n = payload.size();
    // The smallest length form that fits is used. 0x80 in this second byte is the mask flag: 5
    // bytes of payload give 0x85, and 300 give 0xFE followed by 01 2C.
    if (n < 126) {
        out.append(char(0x80 | n));
    } else if (n <= 0xFFFF) {
        out.append(char(0x80 | 126));
        char len[2];
        qToBigEndian<quint16>(quint16(n), len);
        out.append(len, 2);
    } else {
        out.append(char(0x80 | 127));
        char len[8];
        qToBigEndian<quint64>(quint64(n), len);
        out.append(len, 8);
    }
    char mask[4];
    qToBigEndian<quint32>(maskKey, mask);
    out.append(mask, 4);
    // The mask repeats every four bytes in the order it was sent. With the key 0x12345678, a first
    // byte 0x41 goes out as 0x41 ^ 0x12 = 0x53; the same XOR restores it.
    for (qsizetype i = 0; i < n; ++i)
        out.append(char(payload[i] ^ mask[i % 4]));
    return out;
}

// SHA-1 over the key's base64 text, not its decoded bytes, followed by the protocol's fixed GUID.
// The 20-byte digest becomes 28 base64 characters.
QByteArray acceptFor(QByteArrayView key) {
    QCryptographicHash sha(QCryptographicHash::Sha1);
    sha.addData(key);
    sha.addData(QByteArrayView("258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    return sha.result().toBase64();
}
} // namespace websocket::detail

using websocket::detail::Frame;

EventSocket::EventSocket(QObject *parent) : QObject(parent) {}

EventSocket::~EventSocket() = default;

bool EventSocket::isOpen() const {
    return m_state == State::Open;
}

bool EventSocket::isClosed() const {
    return m_state == State::Idle || m_state == State::Closed;
}

void EventSocket::open(const QUrl &url) {
    // One object serves one connection: a second call is ignored, even after the first has closed.
    if (m_state != State::Idle)
        return;
    m_url = url;
    m_state = State::Connecting;
    if (url.scheme() == QLatin1String("wss")) {
        openSecure(url);
        return;
    }
    if (url.scheme() != QLatin1String("ws") || url.host().isEmpty()) {
        // Told from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, &EventSocket::fail);
        return;
    }
    m_tcp = new QTcpSocket(this);
    connect(m_tcp, &QTcpSocket::connected, this, &EventSocket::sendHandshake);
    connect(m_tcp, &QTcpSocket::readyRead, this, &EventSocket::readFromServer);
    connect(m_tcp, &QTcpSocket::disconnected, this, &EventSocket::finish);
    connect(m_tcp, &QTcpSocket::errorOccurred, this, &EventSocket::fail);
    m_tcp->connectToHost(url.host(), quint16(url.port(80)));
}

void EventSocket::openSecure(const QUrl &url) {
    m_secure = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_secure, &QWebSocket::connected, this, [this] {
        m_state = State::Open;
        emit openFinished(true);
    });
    connect(m_secure, &QWebSocket::disconnected, this, &EventSocket::finish);
    connect(m_secure, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &EventSocket::finish);
    connect(m_secure, &QWebSocket::textMessageReceived, this, &EventSocket::textMessageReceived);
    connect(m_secure, &QWebSocket::binaryMessageReceived, this, &EventSocket::binaryMessageReceived);
    connect(m_secure, &QWebSocket::pong, this, &EventSocket::pong);
    m_secure->open(url);
}

void EventSocket::sendHandshake() {
    m_state = State::Handshaking;
    m_key = randomBytes(16).toBase64();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, and without them its colons could not be told from
    // the one before the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1 && m_url.port() != 80)
        host += ':' + QByteArray::number(m_url.port());
    // Path and query remain. An address with a query but no path yields "?a=1", which becomes
    // "/?a=1".
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    m_tcp->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
                 "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

void EventSocket::readFromServer() {
    // A handler that turns the event loop (a dialog) while frames are handed out must not read
    // them again from here; and the socket does not announce what arrived meanwhile a second
    // time, so the loop below reads until nothing is left.
    if (m_reading)
        return;
    QPointer self(this);
    do {
        m_in.append(m_tcp->readAll());
        // False also covers a handler that deleted this object, so nothing here may touch a member
        // after it.
        if (m_state == State::Handshaking && !takeHandshakeAnswer())
            return;
        readFrames();
    } while (self && (m_state == State::Open || m_state == State::Closing) && m_tcp->bytesAvailable() > 0);
}

bool EventSocket::takeHandshakeAnswer() {
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > kMaxHandshakeAnswer)
            fail();
        return false;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool upgrade = false;
    bool connection = false;
    bool accepted = false;
    bool extras = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value.compare("websocket", Qt::CaseInsensitive) == 0;
        else if (name == "connection")
            connection = hasToken(value, "upgrade");
        else if (name == "sec-websocket-accept")
            accepted = value == websocket::detail::acceptFor(m_key);
        // Nothing of the kind was asked for, so a server that imposes one cannot be followed.
        else if ((name == "sec-websocket-extensions" || name == "sec-websocket-protocol") && !value.isEmpty())
            extras = true;
    }
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "101" || !upgrade ||
        !connection || !accepted || extras) {
        fail();
        return false;
    }
    m_in.remove(0, end + 4);
    m_state = State::Open;
    QPointer self(this);
    emit openFinished(true);
    // The owner may have closed or dropped the socket on hearing it.
    return self && m_state == State::Open;
}

void EventSocket::readFrames() {
    QPointer self(this);
    // Frames are consumed by offset and m_in is trimmed once at the end, which spares moving the
    // remaining bytes after each small frame.
    qsizetype used = 0;
    m_reading = true;
    while (m_state == State::Open || m_state == State::Closing) {
        Frame frame;
        const qsizetype taken =
            websocket::detail::takeFrame(QByteArrayView(m_in).sliced(used), frame, kMaxMessage);
        if (taken == 0)
            break;
        if (taken < 0) {
            m_reading = false;
            fail();
            return;
        }
        used += taken;
        handleFrame(frame);
        if (!self)
            return;
    }
    m_reading = false;
    if (m_state == State::Closed)
        m_in.clear();
    else
        m_in.remove(0, used);
}

void EventSocket::handleFrame(Frame &frame) {
    switch (frame.opcode) {
    case kPing:
        // A pong must carry the ping's payload back. Once closing has begun no more frames are
        // owed, so the ping is dropped.
        if (m_state == State::Open)
            send(kPong, frame.payload);
        return;
    case kPong:
        emit pong();
        return;
    case kClose:
        if (!m_closeSent) {
            // Echo the status code, as the closing handshake asks.
            send(kClose, QByteArrayView(frame.payload).first(std::min<qsizetype>(2, frame.payload.size())));
            m_closeSent = true;
        }
        m_state = State::Closing;
        // Pending writes, the close reply among them, are flushed before the socket disconnects;
        // its disconnected signal then leads to finish.
        m_tcp->disconnectFromHost();
        return;
    case kText:
    case kBinary:
        // A new data frame may not start while a fragmented message is unfinished; control frames
        // may come between the fragments.
        if (m_inMessage) {
            fail();
            return;
        }
        m_messageOpcode = frame.opcode;
        m_message = std::move(frame.payload);
        m_inMessage = !frame.fin;
        break;
    case kContinuation:
        // takeFrame limits a single frame; this sum limits a message spread over many.
        if (!m_inMessage || m_message.size() + frame.payload.size() > kMaxMessage) {
            fail();
            return;
        }
        m_message.append(frame.payload);
        m_inMessage = !frame.fin;
        break;
    default:
        fail();
        return;
    }
    if (m_inMessage || m_state != State::Open)
        return;
    // Emptied before the signal, since the handler may reenter or delete this object; no member is
    // used after the emit.
    const QByteArray message = std::exchange(m_message, {});
    if (m_messageOpcode == kText)
        emit textMessageReceived(QString::fromUtf8(message));
    else
        emit binaryMessageReceived(message);
}

// Without a connected socket the frame is silently dropped. Each frame gets a fresh mask key.
void EventSocket::send(quint8 opcode, QByteArrayView payload) {
    if (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState)
        m_tcp->write(websocket::detail::clientFrame(opcode, payload, QRandomGenerator::system()->generate()));
}

void EventSocket::ping() {
    if (m_secure) {
        m_secure->ping();
        return;
    }
    if (m_state == State::Open)
        send(kPing, {});
}

void EventSocket::close() {
    if (m_secure) {
        m_secure->close();
        return;
    }
    // Covers a socket still opening and a second close() while the server has not answered the
    // first: both end at once.
    if (m_state != State::Open) {
        abort();
        return;
    }
    // Normal closure; the server answers with its own close frame and ends the connection.
    send(kClose, QByteArrayView("\x03\xe8", 2));
    m_closeSent = true;
    m_state = State::Closing;
}

void EventSocket::abort() {
    if (m_secure) {
        m_secure->abort();
        return;
    }
    if (m_tcp)
        m_tcp->abort();
    // A TCP socket that had not connected emits no disconnected signal, so the end is reported
    // from here.
    finish();
}

void EventSocket::fail() {
    if (m_tcp && m_tcp->state() != QAbstractSocket::UnconnectedState) {
        // A protocol fault: what the server sends next means nothing.
        m_tcp->disconnect(this);
        m_tcp->abort();
    }
    finish();
}

void EventSocket::finish() {
    if (m_finished)
        return;
    m_finished = true;
    // Read before m_state is overwritten: a failed opening emits openFinished(false) and then
    // disconnected, an ended connection only the latter. Handlers of both already see isClosed().
    const bool opening = m_state == State::Connecting || m_state == State::Handshaking;
    m_state = State::Closed;
    QPointer self(this);
    if (opening)
        emit openFinished(false);
    if (self)
        emit disconnected();
}
