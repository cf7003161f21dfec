#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// Finds the restaurant's local server: first under its fixed host names, then by probing the
// private /24 prefixes of this computer's interfaces for GET /health answering "OK".
namespace lan_discovery_io {

struct Limits {
    std::chrono::milliseconds connect{450};
    std::chrono::milliseconds request{650};
    std::chrono::milliseconds head{650};
    std::chrono::milliseconds body{650};
    int batchSize = 24;
};

// Where a probe of `host` actually connects. Production connects to the host itself on port 5000;
// tests map invented addresses to loopback listeners (an empty host means "nothing there").
struct ProbeTarget {
    QString host;
    quint16 port = 5000;
};

struct Options {
    QStringList fixedHostNames;                      // probed first, concurrently
    bool subnetScans = true;                         // probe the interfaces' private /24s unasked
    std::function<QList<QHostAddress>()> interfaces; // the machine's addresses
    std::function<ProbeTarget(const QString &host)> target;
    Limits limits;
};

// Options read from the installation settings, with the real interfaces and direct probes.
Options defaultOptions();

// Replaces the options used by discoverLocalApiBaseUrls() (tests); resetOptions() goes back.
void setOptions(const Options &options);
void resetOptions();

// Bases ("http://host:5000") in the order the servers answered; possibly empty. A search somebody
// asked for (`askedFor`: the administrator's "Buscar servidores en la red") probes the private
// subnets whatever the installation's switch says; the switch governs only the scans nobody asked for.
QCoro::Task<QStringList> discoverLocalApiBaseUrls(bool askedFor = false);
QCoro::Task<QStringList> discoverLocalApiBaseUrls(Options options);

bool isPrivateIpv4(const QString &text);
// The /24 prefixes ("192.168.1") of the private IPv4 addresses, each once, in the order met.
QStringList privatePrefixes(const QList<QHostAddress> &addresses);
// The last-octet order of one prefix: .1 .2 .10 .20 .50 .100 .200, then .2 to .254 (repeats stay:
// a scan probes each host once).
QStringList prefixCandidates(const QString &prefix);
// One health check: true when `host` answers GET /health with status 200 and body "OK".
QCoro::Task<bool> probe(QString host, ProbeTarget target, Limits limits);

} // namespace lan_discovery_io
