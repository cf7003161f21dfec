#pragma once

#include "app/start/registro_rules.h"
#include "common/message_kind.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

// The sign-up's state and operations: checks the form, then asks the account service, in turn, to
// check the company, to register the restaurant with its administrator and to sign that
// administrator in. Every outcome is a `message` (the view shows it in the "Aviso" notice) or
// `sesionIniciada`.
//
// The three requests go straight to the account service: no bearer token (there is no session
// yet), no other server and no retry, since a registration sent twice could create the restaurant
// twice. Each one has its own time-out, so a service that takes the connection and never answers
// still gives the button back.
class RegistroController : public QObject {
    Q_OBJECT
public:
    explicit RegistroController(QObject *parent = nullptr);

    // A registration is running: the button is disabled and a second press does nothing.
    bool isBusy() const { return m_busy; }

    // The whole sign-up with the form as typed.
    QCoro::Task<> registrar(registro::Formulario form);

signals:
    void busyChanged(bool busy);
    void message(const QString &text, MessageKind kind, int durationMs);
    // The session record is stored; the screen gives way to the role check.
    void sesionIniciada(qint64 usuarioId, qint64 rolId);

private:
    void setBusy(bool busy);
    void avisar(const QString &text);

    bool m_busy = false;
};

namespace registro::detail {

// How long each of the three requests may take, answer included (30 s; tests shorten it).
std::chrono::milliseconds requestTimeout();
void setRequestTimeout(std::chrono::milliseconds timeout);

// The outcome of one direct request: an answer of any status, or a failure with its text.
struct Respuesta {
    bool ok = false;
    int status = 0;
    QByteArray body;
    QString error;
};
// POSTs `body` as JSON to `url` once, without the access layer.
QCoro::Task<Respuesta> postDirecto(QUrl url, QByteArray body, std::chrono::milliseconds timeout);

// The bodies of the company check and of the registration, keys in the order the service expects.
QByteArray cuerpoVerificacion(const Formulario &form);
QByteArray cuerpoRegistro(const Formulario &form);

} // namespace registro::detail
