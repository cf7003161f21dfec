/*
 * Performs one HTTP request and shapes its result into a PageAnswer. requestFor settles the load
 * number, send picks the access-layer call for the method, and the answer's readers then work on
 * the decoded JSON, which reads as an empty object when the body was no JSON object.
 */
#include "app/shell/page_request.h"

#include "net/api.h"
#include "net/pedido_en_curso.h"
#include "net/secure_http.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

QString PageAnswer::text(const QString &fallback) const {
    return api::replyText(object(), fallback);
}

QString PageAnswer::field(const char *key, const QString &fallback) const {
    const QJsonValue v = object().value(QLatin1String(key));
    // A number or boolean counts as absent too, so it gives the fallback.
    const QString text = v.isString() ? v.toString().trimmed() : QString();
    return text.isEmpty() ? fallback : text;
}

api::Desenlace PageAnswer::desenlace() const {
    return api::desenlace(answered, status);
}

QString PageAnswer::falloDeEnvio() const {
    return answered ? text(QStringLiteral("Error %1").arg(status)) : api::textoSinRespuesta();
}

namespace {

QCoro::Task<secure_http::Result> send(const PageRequest &r) {
    switch (r.method) {
    case PageRequest::Get:
        return secure_http::get(r.url);
    case PageRequest::Post:
        return secure_http::post(r.url, r.body, api::jsonHeaders());
    case PageRequest::Put:
        return secure_http::put(r.url, r.body, api::jsonHeaders());
    case PageRequest::Delete:
        break;
    }
    return secure_http::del(r.url, api::jsonHeaders(), r.body);
}

} // namespace

QCoro::Task<std::optional<PageAnswer>> requestFor(QObject *owner, LoadGenerations &generations,
                                                  PageRequest request) {
    QPointer guard(owner);
    const char *kind = request.kind && *request.kind ? request.kind : nullptr;
    // A caller that sends two requests for one load passes its number in, as a fresh one would
    // outdate the load it already holds.
    const quint64 generation = kind ? (request.generation ? request.generation : generations.begin(kind)) : 0;
    QCoro::Task<secure_http::Result> sending = send(request);
    const secure_http::Result r = co_await sending;
    // Placed before the early return, so a dropped answer does not skip it.
    if (request.secret)
        api::wipe(request.body);
    // The guard is tested first because the numbers may be a member of the deleted owner.
    if (!guard || (kind && !generations.isCurrent(kind, generation)))
        co_return std::nullopt;

    PageAnswer answer;
    answer.answered = r.ok;
    answer.status = r.status();
    answer.body = r.body();
    answer.error = r.error;
    answer.generation = generation;
    if (r.ok && request.decode) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
        if (error.error == QJsonParseError::NoError)
            answer.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    co_return answer;
}
