/*
 * Brings the application up: opens the settings, loads the installation settings, gives the
 * navigator its screen builders and shows the frame, then leaves the first screen to a coroutine.
 * That coroutine runs up to its first wait before exec() and finishes from the event loop, so the
 * window is already up while the credential store is being read.
 */
#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/shell/home.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "common/credential_store.h"
#include "common/diagnostics.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

void registerScreens() {
    InitSesion::install();
    Navigator::setHomeFactory(homeShellFactory([] { Navigator::goToLogin(); }));
}

// The session token must be read from the credential store before the gate checks it; a store
// that does not answer in time leaves the token memory-only for this run.
QCoro::Task<> start(QPointer<AppFrame> frame) {
    auto loaded = std::make_shared<bool>(false);
    // One timer is both the limit and the wake-up: the loader restarts it with 0 ms when it is
    // done, so a store that answers after 40 ms ends the wait then, not at 5000.
    auto *limit = new QTimer;
    limit->setSingleShot(true);
    limit->start(5000);
    QPointer<QTimer> guard(limit);
    // The state comes in as parameters because those live in the coroutine's own frame; captures
    // would be gone with the temporary lambda at the first suspension.
    [](std::shared_ptr<bool> done, QPointer<QTimer> timer) -> QCoro::Task<> {
        co_await SettingsStore::instance().credentials().load();
        *done = true;
        if (timer)
            timer->start(0);
    }(loaded, guard);
    co_await qCoro(limit).waitForTimeout();
    // This also clears the guard, so a load that ends after the limit leaves the timer alone.
    delete limit;
    if (!*loaded)
        SettingsStore::instance().credentials().disablePlatform();
    if (frame)
        Navigator::replace(new AuthGate);
}

} // namespace

int main(int argc, char **argv) {
    diagnostics::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setOrganizationName(QStringLiteral("orvane"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QStringList args = QApplication::arguments();
    // The argument wins over the environment variable; as the last argument, with no path after
    // it, it counts as absent.
    const int si = args.indexOf(QStringLiteral("--settings"));
    QString settingsPath = si >= 0 && si + 1 < args.size() ? args.at(si + 1) : qEnvironmentVariable("ORVANE_SETTINGS");
    SettingsStore::instance().open(settingsPath.isEmpty() ? SettingsStore::defaultPath() : settingsPath);

    InstallationSettings installation;
    QString error;
    if (!InstallationSettings::load(InstallationSettings::locate(args), &installation, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Orvane"), error);
        return 2;
    }
    InstallationSettings::setCurrent(installation);

    registerScreens();
    AppFrame frame;
    frame.resize(1280, 800);
    frame.show();
    start(&frame);
    return QApplication::exec();
}
