// The spooler on CUPS: one raw job (Create-Job, then Send-Document) on the local CUPS server,
// with the same messages as the Windows spooler so callers cannot tell them apart.
#include "printing/cups_http.h"
#include "printing/raw_printer.h"

namespace raw_printer {

namespace {

// Keeps no state between calls: printing and looking up the default printer each open their own
// connection, so a server restart between two jobs needs no handling here.
class CupsSpooler final : public Spooler {
public:
    // No connection and no default destination both leave the name empty, so the caller gets the
    // same message for either. `error` may be null.
    QString obtenerImpresoraPredeterminada(QString *error) override {
        cups_http::Http http = cups_http::connect();
        QString name = http ? cups_http::defaultDestination(http.get()) : QString();
        if (name.isEmpty() && error)
            *error = errorSinPredeterminada();
        return name;
    }

    QString printRaw(const QByteArray &bytes, const QString &documentName, const QString &printer) override {
        cups_http::Http http = cups_http::connect();
        // An unreachable server is reported like a printer that cannot be opened, naming the
        // printer.
        if (!http)
            return errorAbrir(printer);
        const cups_http::Api &cups = *cups_http::api();
        const QByteArray uri = cups_http::printerUri(printer);
        // Copied because cupsUser returns a pointer to storage the library owns, while the name is
        // needed for up to three requests.
        const QByteArray user = QByteArray(cups.cupsUser());
        const QByteArray title = documentName.toUtf8();
        const char *resource = "/printers/";

        ipp_t *create = cups.ippNewRequest(IPP_OP_CREATE_JOB);
        cups.ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        cups.ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                          user.constData());
        cups.ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
        const cups_http::Ipp created(cups.cupsDoRequest(http.get(), create, resource)); // frees `create`
        // Without a response there is no IPP status to read, so the library's last error stands in
        // for it.
        const ipp_status_t createStatus =
            created ? cups.ippGetStatusCode(created.get()) : cups.cupsLastError();
        if (createStatus == IPP_STATUS_ERROR_NOT_FOUND)
            return errorAbrir(printer);
        ipp_attribute_t *jobIdAttr =
            created ? cups.ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
        // A success status without a job-id also fails here: Send-Document and the later cancel
        // both address the job by that number.
        if (!cups_http::succeeded(createStatus) || !jobIdAttr)
            return errorIniciarDocumento();
        const int jobId = cups.ippGetInteger(jobIdAttr, 0);

        // Held by an owner, unlike `create`: cupsSendRequest does not free the request it sends.
        const cups_http::Ipp send(cups.ippNewRequest(IPP_OP_SEND_DOCUMENT));
        cups.ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          uri.constData());
        cups.ippAddInteger(send.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        cups.ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                          user.constData());
        cups.ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                          title.constData());
        cups.ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                          CUPS_FORMAT_RAW);
        // The job has this single document, so the server may close it to further data and print
        // it.
        cups.ippAddBoolean(send.get(), IPP_TAG_OPERATION, "last-document", 1);
        // The variable length sends the body in chunks, so no total size is announced.
        // HTTP_STATUS_CONTINUE means the server is ready for the document data on this same
        // connection.
        http_status_t status = cups.cupsSendRequest(http.get(), send.get(), resource, CUPS_LENGTH_VARIABLE);
        if (status == HTTP_STATUS_CONTINUE && !bytes.isEmpty())
            status =
                cups.cupsWriteRequestData(http.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
        // Asked for only while the status is still CONTINUE. Any refused or broken transfer leaves
        // `answer` null and takes the cancel path below.
        const cups_http::Ipp answer(
            status == HTTP_STATUS_CONTINUE ? cups.cupsGetResponse(http.get(), resource) : nullptr);
        if (!answer || !cups_http::succeeded(cups.ippGetStatusCode(answer.get()))) {
            cancel(uri, jobId, user);
            return errorEscribir();
        }
        return {};
    }

private:
    // A job whose data did not arrive must not sit in the queue waiting for it. A fresh connection:
    // the one that failed may be half way through a request.
    static void cancel(const QByteArray &uri, int jobId, const QByteArray &user) {
        // The cancel is best effort: its outcome is not reported, and the caller returns the write
        // error either way.
        cups_http::Http http = cups_http::connect();
        if (!http)
            return;
        const cups_http::Api &cups = *cups_http::api();
        ipp_t *request = cups.ippNewRequest(IPP_OP_CANCEL_JOB);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                          user.constData());
        // cupsDoRequest frees `request`; ippDelete frees the response, which nobody reads.
        cups.ippDelete(cups.cupsDoRequest(http.get(), request, "/jobs/"));
    }
};

} // namespace

std::unique_ptr<Spooler> platformSpooler() {
    return std::make_unique<CupsSpooler>();
}

} // namespace raw_printer
