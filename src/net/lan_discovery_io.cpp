#include "net/lan_discovery_io.h"

#include "common/installation_settings.h"

#include <QCoroAbstractSocket>
#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QSet>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace lan_discovery_io {

namespace {

// Used for the default target, the Host header and the reported address, so the three agree even
// when a probe is redirected elsewhere.
constexpr quint16 kPort = 5000;
// A health answer is a few bytes; anything far larger is not our server.
constexpr qsizetype kMaxHead = 16 * 1024;
// Limits one declared chunk as well as the bytes buffered while the body is still incomplete.
constexpr qsizetype kMaxBody = 4 * 1024;

// Empty means that defaultOptions() is built afresh for each discovery, so changed settings are
// picked up.
std::optional<Options> &injected() {
    static std::optional<Options> options;
    return options;
}

QList<QHostAddress> realInterfaceAddresses() {
    QList<QHostAddress> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Interfaces that are down cannot reach a server, and loopback would only lead back to
        // this computer.
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                out << a;
        }
    }
    return out;
}

// Clamped at zero because QCoro takes -1 as a wait without a time limit.
std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
}

struct Head {
    int status = 0;
    // -1 means the header was absent; probe() then lets the closing connection mark the end of the
    // body.
    qint64 contentLength = -1;
    bool chunked = false;
};

std::optional<Head> parseHead(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.at(0).startsWith("HTTP/1."))
        return std::nullopt;
    Head h;
    bool ok = false;
    h.status = statusLine.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon or with nothing before it; they do not spoil the rest of the
        // head.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            h.contentLength = value.toLongLong(&ok);
            if (!ok || h.contentLength < 0)
                return std::nullopt;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            h.chunked = true;
        }
    }
    return h;
}

// Decodes a complete chunked body; nullopt while more bytes are needed, an empty optional body
// of false `valid` when malformed.
std::optional<QByteArray> dechunk(const QByteArray &raw, bool *valid) {
    *valid = true;
    // Decoding starts from the first byte on every call, so the caller passes the whole buffer
    // again after each read. For "2\r\nOK\r\n0\r\n\r\n" the size line ends at 1, the data starts
    // at 3, the next size line starts at 7, and its zero ends the body as "OK".
    QByteArray out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return std::nullopt;
        bool ok = false;
        // The size is hexadecimal, and anything after a semicolon is a chunk extension that is
        // ignored.
        const qint64 size = raw.mid(pos, eol - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > kMaxBody) {
            *valid = false;
            return std::nullopt;
        }
        pos = eol + 2;
        if (size == 0)
            return out;
        // The two extra bytes are the line break after the data; until they arrive the chunk
        // counts as incomplete.
        if (raw.size() < pos + size + 2)
            return std::nullopt;
        out += raw.mid(pos, size);
        pos += size + 2;
    }
}

struct ScanState {
    QSet<QString> tried;
    QStringList found;
};

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// could dangle after the first suspension.
QCoro::Task<> probeInto(std::shared_ptr<ScanState> state, QString host, Options options) {
    if (host.isEmpty() || state->tried.contains(host))
        co_return;
    // Marked before the first suspension, so a repeat of the host in the same batch is already
    // skipped.
    state->tried.insert(host);
    const ProbeTarget target = options.target ? options.target(host) : ProbeTarget{host, kPort};
    if (co_await probe(host, target, options.limits))
        state->found << QStringLiteral("http://%1:%2").arg(host).arg(kPort);
}

// QCoro tasks start running when called, so the first loop launches all the probes and the second
// only waits for them. The total time is therefore about that of the slowest probe, not the sum.
QCoro::Task<> probeAll(std::shared_ptr<ScanState> state, QStringList hosts, Options options) {
    std::vector<QCoro::Task<>> running;
    running.reserve(hosts.size());
    for (const QString &h : std::as_const(hosts))
        running.push_back(probeInto(state, h, options));
    for (auto &t : running)
        co_await std::move(t);
}

} // namespace

Options defaultOptions() {
    const InstallationSettings &inst = InstallationSettings::current();
    Options o;
    o.fixedHostNames = inst.fixedHostNames();
    o.subnetScans = inst.subnetScans;
    // Stored as a function, so the interfaces are listed only if a subnet scan is reached. The
    // target stays unset, which makes probeInto() connect to the host itself.
    o.interfaces = realInterfaceAddresses;
    return o;
}

void setOptions(const Options &options) {
    injected() = options;
}
void resetOptions() {
    injected().reset();
}

QCoro::Task<QStringList> discoverLocalApiBaseUrls(bool askedFor) {
    Options options = injected() ? *injected() : defaultOptions();
    if (askedFor)
        options.subnetScans = true;
    return discoverLocalApiBaseUrls(std::move(options));
}

QCoro::Task<QStringList> discoverLocalApiBaseUrls(Options options) {
    auto state = std::make_shared<ScanState>();
    co_await probeAll(state, options.fixedHostNames, options);
    if (!state->found.isEmpty() || !options.subnetScans || !options.interfaces)
        co_return state->found;

    // At least 1, since a step of zero would keep the batch loop from advancing.
    const int batch = qMax(1, options.limits.batchSize);
    const QStringList prefixes = privatePrefixes(options.interfaces());
    for (const QString &prefix : prefixes) {
        // Batches follow the order as written, repeats included; a repeat is skipped at its probe.
        const QStringList pending = prefixCandidates(prefix);
        for (qsizetype i = 0; i < pending.size(); i += batch) {
            // A batch is finished completely before its result is checked, so several servers may
            // be returned. With 24 per batch, the first covers the seven preferred octets and then
            // .2 to .18.
            co_await probeAll(state, pending.mid(i, batch), options);
            if (!state->found.isEmpty())
                co_return state->found;
        }
    }
    co_return state->found;
}

bool isPrivateIpv4(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts.at(i).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    // The three private ranges: 172.16 to 172.31 match, while 172.32 does not.
    return n[0] == 10 || (n[0] == 192 && n[1] == 168) || (n[0] == 172 && n[1] >= 16 && n[1] <= 31);
}

QStringList privatePrefixes(const QList<QHostAddress> &addresses) {
    QStringList out;
    for (const QHostAddress &a : addresses) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = a.toString();
        if (!isPrivateIpv4(text))
            continue;
        const QString prefix = text.section(QLatin1Char('.'), 0, 2);
        if (!out.contains(prefix))
            out << prefix;
    }
    return out;
}

QStringList prefixCandidates(const QString &prefix) {
    QList<int> order{1, 2, 10, 20, 50, 100, 200};
    for (int i = 2; i <= 254; ++i)
        order << i;
    QStringList out;
    out.reserve(order.size());
    for (int last : order)
        out << prefix + QLatin1Char('.') + QString::number(last);
    return out;
}

QCoro::Task<bool> probe(QString host, ProbeTarget target, Limits limits) {
    if (target.host.isEmpty())
        co_return false;
    QTcpSocket socket;
    socket.connectToHost(target.host, target.port);
    if (!co_await qCoro(socket).waitForConnected(limits.connect))
        co_return false;

    const QByteArray request = "GET /health HTTP/1.1\r\nHost: " + host.toUtf8() + ":" +
                               QByteArray::number(kPort) + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    socket.write(request);
    QDeadlineTimer deadline(limits.request);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !co_await qCoro(socket).waitForBytesWritten(remaining(deadline)))
            co_return false;
    }

    QByteArray buffer;
    qsizetype headEnd = -1;
    deadline = QDeadlineTimer(limits.head);
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (buffer.size() > kMaxHead || deadline.hasExpired())
            co_return false;
        if (socket.bytesAvailable() == 0 && (socket.state() != QAbstractSocket::ConnectedState ||
                                             !co_await qCoro(socket).waitForReadyRead(remaining(deadline))))
            co_return false;
        buffer += socket.readAll();
    }
    const std::optional<Head> head = parseHead(buffer.left(headEnd));
    if (!head || head->status != 200)
        co_return false;
    buffer.remove(0, headEnd + 4);

    deadline = QDeadlineTimer(limits.body);
    std::optional<QByteArray> body;
    for (;;) {
        if (head->chunked) {
            bool valid = true;
            body = dechunk(buffer, &valid);
            if (!valid)
                co_return false;
        } else if (head->contentLength >= 0 && buffer.size() >= head->contentLength) {
            body = buffer.left(head->contentLength);
        }
        if (body)
            break;
        if (buffer.size() > kMaxBody || deadline.hasExpired())
            co_return false;
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                // Without a length the body ends with the connection.
                if (head->chunked || head->contentLength >= 0)
                    co_return false;
                body = buffer;
                break;
            }
            if (!co_await qCoro(socket).waitForReadyRead(remaining(deadline)) &&
                socket.state() == QAbstractSocket::ConnectedState)
                co_return false;
        }
        buffer += socket.readAll();
    }
    co_return QString::fromUtf8(*body).trimmed() == QLatin1String("OK");
}

} // namespace lan_discovery_io
