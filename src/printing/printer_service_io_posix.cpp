// Installed printers from the CUPS server: queue name, device URI as the port, default flag.
#include "printing/blocking_call.h"
#include "printing/cups_http.h"
#include "printing/printer_service_io.h"

#include <QUrl>

namespace printer_service_io {

namespace {

// Device URIs may carry credentials (smb://user:password@host/queue); they are shown on screen.
QString withoutCredentials(const QString &deviceUri) {
    QUrl url(deviceUri);
    if (!url.isValid() || url.userInfo().isEmpty())
        return deviceUri;
    url.setUserInfo(QString());
    return url.toString();
}

QList<OrvanePrinter> listCupsPrinters() {
    cups_http::Http http = cups_http::connect();
    if (!http)
        return {};
    const cups_http::Api &cups = *cups_http::api();
    ipp_t *request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char *const wanted[] = {"printer-name", "device-uri"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                       wanted);
    const cups_http::Ipp answer(cups.cupsDoRequest(http.get(), request, "/")); // frees `request`
    if (!answer || !cups_http::succeeded(cups.ippGetStatusCode(answer.get())))
        return {};
    const QString defaultName = cups_http::defaultDestination(http.get());

    QList<OrvanePrinter> printers;
    QString name;
    QString device;
    const auto flush = [&] {
        if (!name.trimmed().isEmpty())
            printers.append(installedPrinter(name.trimmed(), withoutCredentials(device.trimmed()),
                                             name.trimmed() == defaultName));
        name.clear();
        device.clear();
    };
    for (ipp_attribute_t *attr = cups.ippFirstAttribute(answer.get()); attr;
         attr = cups.ippNextAttribute(answer.get())) {
        // Printers are groups of attributes separated by unnamed separators.
        const char *attrName = cups.ippGetName(attr);
        if (!attrName || cups.ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
            flush();
            continue;
        }
        const QByteArray key(attrName);
        if (key == "printer-name")
            name = QString::fromUtf8(cups.ippGetString(attr, 0, nullptr));
        else if (key == "device-uri")
            device = QString::fromUtf8(cups.ippGetString(attr, 0, nullptr));
    }
    flush();
    return printers;
}

} // namespace

QCoro::Task<QList<OrvanePrinter>> installedWindowsPrinters() {
    QCoro::Task<QList<OrvanePrinter>> listing = blocking_call::run<QList<OrvanePrinter>>(&listCupsPrinters);
    co_return co_await listing;
}

} // namespace printer_service_io
