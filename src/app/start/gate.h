#pragma once

#include "common/role.h"
#include "theme/toast.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;

// The session check at start: is the stored sign-in still valid on the account service?
class AuthGateController : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Pending,    // not decided yet
        NoToken,    // nothing stored: login, store untouched
        Admitted,   // valid session: role check
        MissingId,  // "ok" without a usable id: login, store untouched
        Refused,    // the service refused the session: whole store cleared, login
        CheckFailed // nobody answered usefully: session record removed, login
    };
    Q_ENUM(Outcome)

    explicit AuthGateController(QObject *parent = nullptr);

    // Waits for the credential store's load (when one is installed), then checks the session.
    QCoro::Task<> verificarSesion();

    // What must finish before the stored token is read: at start, the credential store's load,
    // which may take seconds. The gate is on screen meanwhile.
    using StoreLoader = std::function<QCoro::Task<>()>;
    static void setStoreLoader(StoreLoader loader);

    Outcome outcome() const { return m_outcome; }
    int usuarioId() const { return m_usuarioId; }
    int rolId() const { return m_rolId; }
    int restauranteId() const { return m_restauranteId; }

    // The session-check address on the account service.
    static QUrl sessionCheckUrl();

signals:
    void irLogin();
    void irMenuHome(int usuarioId, int rolId);

private:
    void decide(Outcome outcome);

    Outcome m_outcome = Outcome::Pending;
    int m_usuarioId = 0;
    int m_rolId = 0;
    int m_restauranteId = 0;
};

// The first screen: a centred progress indicator while the session is checked once, then the
// login screen or the role check.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    explicit AuthGate(QWidget *parent = nullptr);
    AuthGateController *controller() const { return m_controller; }
    // The progress indicator appears this long after the gate, if it is still deciding.
    static constexpr int kProgressDelayMs = 150;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void irLogin();
    AuthGateController *m_controller;
    QProgressBar *m_progress;
    bool m_started = false;
};

// The role check after sign-in: roles 1 to 4 go on to the home shell; any other stays here.
class MenuHomeController : public QObject {
    Q_OBJECT
public:
    MenuHomeController(int usuarioId, int rolId, QObject *parent = nullptr);
    static bool isAdmitted(int rolId) { return roles::isAdmitted(rolId); }
    int usuarioId() const { return m_usuarioId; }
    int rolId() const { return m_rolId; }
    // Emits abrirHome for an admitted role, else the message "Rol no reconocido".
    void redirigir();

signals:
    void abrirHome(int usuarioId, int rolId);
    void message(const QString &text, MessageKind kind, int durationMs);

private:
    int m_usuarioId;
    int m_rolId;
};

// "Bienvenido al sistema" on the page background; redirects once its first frame is drawn.
class MenuHome : public QWidget {
    Q_OBJECT
public:
    MenuHome(int usuarioId, int rolId, QWidget *parent = nullptr);
    MenuHomeController *controller() const { return m_controller; }
    bool hasRedirected() const { return m_redirected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MenuHomeController *m_controller;
    class OrvaneBackground *m_background;
    class ElidedLabel *m_heading;
    bool m_redirected = false;
};
