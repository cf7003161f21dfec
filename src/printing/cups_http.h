#pragma once

// Shared by the CUPS (_posix.cpp) files only: a connection to the configured CUPS server with a
// bounded connect and bounded waits, so a stuck server cannot hold a worker thread for ever.
#include <cups/cups.h>

#include <QString>

#include <memory>

namespace cups_http {

inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr double kIoTimeoutSeconds = 30.0;

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// cupsServer() is a host name or a local socket path (CUPS_SERVER, client.conf, the default).
inline Http connect() {
    Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                           nullptr));
    if (http)
        httpSetTimeout(http.get(), kIoTimeoutSeconds, nullptr, nullptr);
    return http;
}

// The queue's URI on the local server and the request resource that goes with it.
inline QByteArray printerUri(const QString &name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.toUtf8().constData());
    return QByteArray(uri);
}

inline QString defaultDestination(http_t *http) {
    const char *name = cupsGetDefault2(http);
    return name ? QString::fromUtf8(name) : QString();
}

inline bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

} // namespace cups_http
