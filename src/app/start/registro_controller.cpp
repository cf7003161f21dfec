/*
 * Runs the sign-up as one coroutine of three dependent requests: company check, registration,
 * login. Each goes through postDirecto, which turns whatever happens on the network into a
 * Respuesta, and then through revisarPaso, which turns that into either "go on" or the message
 * that ends the sign-up. The busy flag spans the whole chain and is cleared at one common exit,
 * after which either a notice is emitted or the session is stored and announced. The controller
 * may be destroyed during a request, so members are touched after a wait only once that has been
 * checked.
 */
#include "app/start/registro_controller.h"

#include "app/start/login.h"
#include "common/json_readers.h"
#include "net/api.h"
#include "net/secure_http.h"

#include <QCoroSignal>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <memory>

namespace registro::detail {

namespace {

std::chrono::milliseconds &timeoutSetting() {
    static std::chrono::milliseconds timeout{30000};
    return timeout;
}

// These replies are a few hundred bytes; a server sending more is not the account service.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

} // namespace

std::chrono::milliseconds requestTimeout() {
    return timeoutSetting();
}
// A sign-up reads this once when it starts, so a change applies to the next one and not to one
// already running.
void setRequestTimeout(std::chrono::milliseconds timeout) {
    timeoutSetting() = timeout;
}

// The arguments are taken by value because the coroutine outlives the caller's expression. The
// result always has either ok with a status and body, or an error text.
QCoro::Task<Respuesta> postDirecto(QUrl url, QByteArray body, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The size has to be read before the body is moved into the device below. With upload
    // buffering off, Qt needs the length given here.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *cuerpo = secure_http::oneShotBody(std::move(body));
    QPointer<QNetworkReply> reply = secure_http::network().post(request, cuerpo);
    // The reply reads from the device while sending, so the device must live as long as the reply
    // and is deleted with it.
    cuerpo->setParent(reply);
    struct Estado {
        bool timedOut = false;
        bool tooLarge = false;
    };
    // Shared with the two callbacks below, which belong to the reply and can outlive this
    // coroutine's frame.
    auto estado = std::make_shared<Estado>();
    // A hard cap on the whole request: the transfer time-out alone only measures silence.
    QTimer::singleShot(timeout, reply, [reply, estado] {
        if (reply && !reply->isFinished()) {
            // Set before abort(), which emits finished: the code waiting on that signal must
            // already see why the request ended.
            estado->timedOut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, estado](qint64 received, qint64) {
                         // Exactly 1048576 bytes still pass; one more sets the flag. The flag
                         // keeps later progress signals from queuing a second abort, and the
                         // queued call lets the reply finish emitting this signal first.
                         if (received > kMaxReplyBytes && !estado->tooLarge) {
                             estado->tooLarge = true;
                             QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                         }
                     });
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // never end.
    if (reply && !reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    Respuesta r;
    if (!reply) {
        r.error = QStringLiteral("La solicitud se canceló.");
        co_return r;
    }
    // A status alone is no proof of a full answer: a connection that drops after the "200" header
    // leaves a valid status with a connection error, which counts as a failure. A 404 read in full
    // counts as answered.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError err = reply->error();
    // Codes below ContentAccessDenied are the connection's (and proxy's) own; from there on Qt only
    // names the HTTP status that was read.
    const bool answered =
        status.isValid() && (err == QNetworkReply::NoError || err >= QNetworkReply::ContentAccessDenied);
    // The two flags come first because an aborted reply carries a cancellation error of its own,
    // which would hide the real reason.
    if (estado->timedOut) {
        r.error = QStringLiteral("El servidor no respondió a tiempo.");
    } else if (estado->tooLarge) {
        r.error = QStringLiteral("Respuesta demasiado grande");
    } else if (answered) {
        // This means "answered", not "accepted": a 500 gets here too, and revisarPaso judges the
        // status.
        r.ok = true;
        r.status = status.toInt();
        r.body = reply->readAll();
    } else {
        r.error = reply->errorString();
    }
    // Deleted later because this code may be running inside the reply's own finished signal.
    reply->deleteLater();
    co_return r;
}

// Leaves out the telephone, the address and the administrator's data, which go out only with the
// registration.
QByteArray cuerpoVerificacion(const Formulario &f) {
    return api::orderedJson({{QStringLiteral("restaurante_nombre"), f.restauranteNombre},
                             {QStringLiteral("nit"), f.nit},
                             {QStringLiteral("documento_identidad"), f.documentoIdentidad},
                             {QStringLiteral("correo"), f.correo},
                             {QStringLiteral("sitio_web"), f.sitioWeb}});
}

QByteArray cuerpoRegistro(const Formulario &f) {
    return api::orderedJson({{QStringLiteral("restaurante_nombre"), f.restauranteNombre},
                             {QStringLiteral("nit"), f.nit},
                             {QStringLiteral("telefono"), f.telefono},
                             {QStringLiteral("direccion"), f.direccion},
                             {QStringLiteral("correo"), f.correo},
                             {QStringLiteral("documento_identidad"), f.documentoIdentidad},
                             {QStringLiteral("sitio_web"), f.sitioWeb},
                             {QStringLiteral("admin_nombre"), f.adminNombre},
                             {QStringLiteral("username"), f.username},
                             {QStringLiteral("password"), f.password}});
}

} // namespace registro::detail

namespace {

using registro::detail::Respuesta;

// A reply may carry any amount of text; a notice shows a readable part of it.
QString legible(const QString &text) {
    // Text at the limit is shown whole. Longer text is cut there and loses trailing spaces before
    // the ellipsis, so it can end up one character over the limit.
    if (text.size() <= InitSesionController::kMaxShownText)
        return text;
    return text.left(InitSesionController::kMaxShownText).trimmed() + QStringLiteral("…");
}

// The body as a JSON object; nothing when it is anything else.
std::optional<QJsonObject> objeto(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty body fails to parse, and "[1]" parses but is no object; both give nothing.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The reply's "message", or `fallback` when it has none.
QString mensajeDe(const QJsonObject &reply, const QString &fallback) {
    const QString text = json::readString(reply.value(QStringLiteral("message"))).trimmed();
    return text.isEmpty() ? fallback : legible(text);
}

const QList<int> kSoloOk{200};
const QList<int> kAltaAceptada{200, 201};
const QString kNoEsObjeto = QStringLiteral("Error: La respuesta del servidor no es un objeto JSON.");

// What one step's answer means: nothing when it may go on, else the message that ends the sign-up.
std::optional<QString> revisarPaso(const Respuesta &r, const QList<int> &aceptados,
                                   const QString &codigoFallido, const QString &rechazado) {
    // The order matters: status and body mean something only once there was an answer. A 409 ends
    // with codigoFallido and its body is not read; a 200 whose object reports a failure shows the
    // service's own message, or rechazado when that is blank.
    if (!r.ok)
        return QStringLiteral("Error: ") + legible(r.error);
    if (!aceptados.contains(r.status))
        return codigoFallido;
    const std::optional<QJsonObject> reply = objeto(r.body);
    if (!reply)
        return kNoEsObjeto;
    if (!api::statusOk(*reply))
        return mensajeDe(*reply, rechazado);
    return std::nullopt;
}

} // namespace

RegistroController::RegistroController(QObject *parent) : QObject(parent) {}

void RegistroController::setBusy(bool busy) {
    // Emits on a real change only, so listeners get one signal per transition.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void RegistroController::avisar(const QString &text) {
    emit message(text, MessageKind::Info, 0);
}

// The form is a copy, so the fields may change while the requests run.
QCoro::Task<> RegistroController::registrar(registro::Formulario form) {
    if (m_busy)
        co_return;
    if (const std::optional<QString> problema = registro::validarRegistro(form)) {
        avisar(*problema);
        co_return;
    }
    const registro::Formulario f = form.limpio();
    const std::chrono::milliseconds limite = registro::detail::requestTimeout();
    // The page can be closed during any of the three waits and takes this object with it. The
    // locals live in the coroutine's frame and stay valid, but members do not, hence the check
    // after each wait.
    QPointer self(this);
    setBusy(true);

    std::optional<QString> fallo;
    api::Sesion sesion;
    // Runs once; the loop is there so that a break from any step lands on the shared exit, where
    // the busy state is cleared.
    do {
        const Respuesta empresa =
            co_await registro::detail::postDirecto(api::account(QLatin1String(api::kVerificarEmpresa)),
                                                   registro::detail::cuerpoVerificacion(f), limite);
        if (!self)
            co_return;
        // The assignment is the test: a message stops the chain, an empty optional lets it go on.
        if ((fallo = revisarPaso(empresa, kSoloOk,
                                 QStringLiteral("No se pudo verificar la información de la empresa."),
                                 QStringLiteral("No se pudo verificar la empresa."))))
            break;

        // Reached only when the company check passed. Once this step succeeds the restaurant
        // exists, so the later messages say "Registro creado" where the login fails.
        const Respuesta alta = co_await registro::detail::postDirecto(
            api::account(QLatin1String(api::kRegister)), registro::detail::cuerpoRegistro(f), limite);
        if (!self)
            co_return;
        if ((fallo = revisarPaso(alta, kAltaAceptada, QStringLiteral("No se pudo completar el registro."),
                                 QStringLiteral("No se pudo completar el registro"))))
            break;

        const Respuesta ingreso = co_await registro::detail::postDirecto(
            api::account(QLatin1String(api::kInitSes)), api::loginBody(f.username, f.password), limite);
        if (!self)
            co_return;
        if ((fallo = revisarPaso(
                 ingreso, kSoloOk,
                 QStringLiteral("Registro creado, pero no se pudo iniciar sesión automáticamente."),
                 QStringLiteral("No se pudo iniciar sesión."))))
            break;
        // The status and the JSON object have passed by now; this reads the session itself, and
        // anything but Ok ends without storing one.
        const api::LoginResult leido = api::leerLogin(ingreso.status, ingreso.body);
        if (leido.kind != api::LoginResult::Ok) {
            fallo = QStringLiteral("Registro creado, pero la sesion devuelta no es valida.");
            break;
        }
        sesion = leido.sesion;
    } while (false);

    // Cleared on success and failure alike, before the outcome is announced, so the button is back
    // when the notice appears.
    setBusy(false);
    if (fallo) {
        avisar(*fallo);
        co_return;
    }
    // Stored before the signal, because the receiver moves straight on to the role check.
    api::guardarSesion(sesion);
    emit sesionIniciada(sesion.usuarioId, sesion.rolId);
}
