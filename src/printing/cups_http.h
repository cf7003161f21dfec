#pragma once

// Shared by the CUPS (_posix.cpp) files only: a connection to the configured CUPS server with a
// bounded connect and bounded waits, so a stuck server cannot hold a worker thread for ever.
//
// libcups (and the TLS, zeroconf and Kerberos chain behind it) is loaded at the first printer
// listing or print, not at start: the calls go through a table resolved from the library on first
// use. Without the library every call behaves as a server that cannot be reached.
#include <cups/cups.h>

#include <QString>

#include <memory>

namespace cups_http {

inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr double kIoTimeoutSeconds = 30.0;

// The library calls this client makes, with their own signatures.
struct Api {
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::httpSetTimeout) httpSetTimeout;
    decltype(&::httpAssembleURI) httpAssembleURI;
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsUser) cupsUser;
    decltype(&::cupsGetDefault2) cupsGetDefault2;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::cupsSendRequest) cupsSendRequest;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::cupsGetResponse) cupsGetResponse;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::ippPort) ippPort;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippAddInteger) ippAddInteger;
    decltype(&::ippAddBoolean) ippAddBoolean;
    decltype(&::ippGetStatusCode) ippGetStatusCode;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippFirstAttribute) ippFirstAttribute;
    decltype(&::ippNextAttribute) ippNextAttribute;
    decltype(&::ippGetName) ippGetName;
    decltype(&::ippGetGroupTag) ippGetGroupTag;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippGetInteger) ippGetInteger;
};

// The table, loaded once (thread-safe); null when the library or one of its calls is missing.
const Api *api();

struct HttpCloser {
    void operator()(http_t *http) const { api()->httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t *ipp) const { api()->ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// cupsServer() is a host name or a local socket path (CUPS_SERVER, client.conf, the default).
// Null when the library is missing or the server does not answer; every other call below is made
// only on a connection, so it finds the table loaded.
inline Http connect() {
    const Api *cups = api();
    if (!cups)
        return nullptr;
    Http http(cups->httpConnect2(cups->cupsServer(), cups->ippPort(), nullptr, AF_UNSPEC,
                                 cups->cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
    if (http)
        cups->httpSetTimeout(http.get(), kIoTimeoutSeconds, nullptr, nullptr);
    return http;
}

// The queue's URI on the local server and the request resource that goes with it.
inline QByteArray printerUri(const QString &name) {
    char uri[HTTP_MAX_URI];
    const QByteArray resource = "/printers/" + name.toUtf8();
    api()->httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                           api()->ippPort(), resource.constData());
    return QByteArray(uri);
}

inline QString defaultDestination(http_t *http) {
    const char *name = api()->cupsGetDefault2(http);
    return name ? QString::fromUtf8(name) : QString();
}

inline bool succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace cups_http
