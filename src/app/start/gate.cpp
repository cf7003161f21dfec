#include "app/start/gate.h"

#include "net/api.h"

#include "app/start/navigator.h"
#include "common/display_flags.h"
#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/settings_store.h"
#include "net/pedido_en_curso.h"
#include "net/secure_http.h"
#include "theme/background.h"
#include "theme/elided_label.h"
#include "theme/toast.h"

#include <QEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace {

// Kept out of the coroutine: GCC 12 mishandles braced lists of string literals inside one.
QByteArray sessionCheckBody(const QString &token) {
    return QJsonDocument(QJsonObject{{QLatin1String(session::kToken), token}}).toJson(QJsonDocument::Compact);
}

secure_http::Headers jsonHeaders() {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

// Ids beyond an int are no ids of ours.
bool usableId(qint64 v) {
    return v != 0 && v >= INT_MIN && v <= INT_MAX;
}

} // namespace

AuthGateController::AuthGateController(QObject *parent) : QObject(parent) {}

QUrl AuthGateController::sessionCheckUrl() {
    return api::account(QString::fromLatin1(api::kVerificarSesion));
}

void AuthGateController::decide(Outcome outcome) {
    m_outcome = outcome;
    auto &store = SettingsStore::instance();
    switch (outcome) {
    case Outcome::Admitted:
        emit irMenuHome(m_usuarioId, m_rolId);
        return;
    case Outcome::Refused:
        // Orders taken but not sent belong to the restaurant, not to the session: they wait in
        // the settings file for their owner's next sign-in.
        store.clearExcept(&api::PedidosPorEnviar::esClave);
        break;
    case Outcome::CheckFailed:
        // A failed check says nothing about the session's validity: the station keeps its
        // printers, local-server and display settings, and only signs in again.
        session::remove();
        break;
    case Outcome::Pending:
    case Outcome::NoToken:
    case Outcome::MissingId:
        break;
    }
    emit irLogin();
}

namespace {
AuthGateController::StoreLoader &storeLoader() {
    static AuthGateController::StoreLoader loader;
    return loader;
}
} // namespace

// Has to be set before the first gate is shown, since the check takes the loader out when it
// starts.
void AuthGateController::setStoreLoader(StoreLoader loader) {
    storeLoader() = std::move(loader);
}

QCoro::Task<> AuthGateController::verificarSesion() {
    QPointer self(this);
    // Taken once: a second gate in the same run finds the store loaded.
    if (StoreLoader loader = std::exchange(storeLoader(), {})) {
        co_await loader();
        if (!self)
            co_return;
    }
    const QString token = session::token();
    if (token.isEmpty()) {
        decide(Outcome::NoToken);
        co_return;
    }
    const secure_http::Result r =
        co_await secure_http::post(sessionCheckUrl(), sessionCheckBody(token), jsonHeaders());
    if (!self)
        co_return;
    if (!r.ok) {
        decide(Outcome::CheckFailed);
        co_return;
    }
    if (r.status() == 401 || r.status() == 403) {
        decide(Outcome::Refused);
        co_return;
    }
    if (r.status() != 200) {
        decide(Outcome::CheckFailed);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        decide(Outcome::CheckFailed);
        co_return;
    }
    const QJsonObject reply = doc.object();
    if (reply.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        decide(Outcome::Refused);
        co_return;
    }
    const QJsonValue user = reply.contains(QLatin1String(session::kUsuarioId))
                                ? reply.value(QLatin1String(session::kUsuarioId))
                                : reply.value(QStringLiteral("id"));
    const qint64 usuario = json::readInt(user);
    const qint64 rol = json::readInt(reply.value(QLatin1String(session::kRolId)));
    const qint64 restaurante = json::readInt(reply.value(QLatin1String(session::kRestauranteId)));
    if (!usableId(usuario) || !usableId(rol) || !usableId(restaurante)) {
        decide(Outcome::MissingId);
        co_return;
    }
    m_usuarioId = int(usuario);
    m_rolId = int(rol);
    m_restauranteId = int(restaurante);
    session::saveIds(usuario, rol, restaurante);
    decide(Outcome::Admitted);
}

AuthGate::AuthGate(QWidget *parent)
    : QWidget(parent), m_controller(new AuthGateController(this)), m_progress(new QProgressBar(this)) {
    setObjectName(QStringLiteral("authGate"));
    m_progress->setObjectName(QStringLiteral("gateProgress"));
    m_progress->setRange(0, 0); // busy
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    // Shown once the check has taken a moment: a store that answers at once leaves no flash of it,
    // and the first screen is not laid out around it.
    m_progress->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_progress, 0, Qt::AlignCenter);
    layout->addStretch();

    connect(m_controller, &AuthGateController::irLogin, this, &AuthGate::irLogin);
    connect(m_controller, &AuthGateController::irMenuHome, this, [this](int usuarioId, int rolId) {
        if (Navigator::current() == this)
            Navigator::goToRoleCheck(usuarioId, rolId);
    });
}

void AuthGate::irLogin() {
    if (Navigator::current() == this)
        Navigator::goToLogin();
}

void AuthGate::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(kProgressDelayMs, m_progress, &QWidget::show);
    m_controller->verificarSesion();
}

MenuHomeController::MenuHomeController(int usuarioId, int rolId, QObject *parent)
    : QObject(parent), m_usuarioId(usuarioId), m_rolId(rolId) {}

// An unrecognised role gets the message and no navigation, so the greeting stays on screen.
void MenuHomeController::redirigir() {
    if (isAdmitted(m_rolId))
        emit abrirHome(m_usuarioId, m_rolId);
    else
        emit message(QStringLiteral("Rol no reconocido"), MessageKind::Error, 4000);
}

MenuHome::MenuHome(int usuarioId, int rolId, QWidget *parent)
    : QWidget(parent), m_controller(new MenuHomeController(usuarioId, rolId, this)) {
    setObjectName(QStringLiteral("menuHome"));
    // Painted, so no style sheet rule for labels can shrink the greeting.
    m_heading = new ElidedLabel(QStringLiteral("Bienvenido al sistema"), TextRole::Display);
    m_heading->setObjectName(QStringLiteral("menuHomeTitle"));
    m_heading->setAlignment(Qt::AlignCenter);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(m_heading, 0, Qt::AlignCenter);
    m_background = new OrvaneBackground(page, this);
    // The paint events to watch go to the background, not to this widget, hence the filter.
    m_background->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_background);

    connect(m_controller, &MenuHomeController::abrirHome, this, [this](int u, int r) {
        if (Navigator::current() == this)
            Navigator::goToHome(u, r);
    });
    connect(m_controller, &MenuHomeController::message, this,
            [this](const QString &text, MessageKind kind, int ms) { showMessage(this, text, kind, ms); });
}

bool MenuHome::eventFilter(QObject *watched, QEvent *event) {
    // The background covers the page; its first paint is the page's first frame.
    if (watched == m_background && event->type() == QEvent::Paint && !m_redirected) {
        // Set before the timer is queued, so further paints do not redirect again.
        m_redirected = true;
        // Runs from the event loop once the paint has returned, so the screen is not replaced
        // while it is being painted; with the controller as context, the call is dropped if the
        // screen goes first.
        QTimer::singleShot(0, m_controller, &MenuHomeController::redirigir);
    }
    return QWidget::eventFilter(watched, event);
}
