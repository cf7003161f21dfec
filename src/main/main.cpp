#include "app/shell/home.h"
#include "app/shell/main_controller.h"
#include "app/shell/print_monitor_service.h"
#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/start/login.h"
#include "app/start/login_view.h"
#include "app/start/navigator.h"
#include "common/allocator.h"
#include "common/credential_store.h"
#include "common/diagnostics.h"
#include "common/installation_settings.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "main/first_frame.h"
#include "theme/accessible_focus.h"
#include "theme/accessible_items.h"
#include "theme/app_theme.h"
#include "theme/shadows.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

namespace {

void registerScreens() {
    // Before the first window: the painted grids and lists then reach screen readers item by item.
    accessible::install();
    accessible::installKeyboardAids();
    InitSesion::install();
    Navigator::setHomeFactory(homeShellFactory([] { Navigator::goToLogin(); }));
    MainController::setPrintMonitorFactory(print_monitor::factory());
    // Shadows coming in are blurred, and panels' images made, on pool threads rather than in the
    // frames that show a page.
    shadows::setBlurElsewhere(true);
    setDecorationBodiesElsewhere(true);
}

} // namespace

int main(int argc, char **argv) {
    tuneAllocator();
    diagnostics::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setOrganizationName(QStringLiteral("orvane"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QStringList args = QApplication::arguments();
    const qsizetype si = args.indexOf(QStringLiteral("--settings"));
    QString settingsPath =
        si >= 0 && si + 1 < args.size() ? args.at(si + 1) : qEnvironmentVariable("ORVANE_SETTINGS");
    SettingsStore::instance().open(settingsPath.isEmpty() ? SettingsStore::defaultPath() : settingsPath);

    InstallationSettings installation;
    QString error;
    if (!InstallationSettings::load(InstallationSettings::locate(args), &installation, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Orvane"), error);
        return 2;
    }
    InstallationSettings::setCurrent(installation);

    registerScreens();
    InitSesionController::loadStoredLook();
    InitSesion::showCardAfterFirstFrame();
    OrvaneVisuals::holdStyleSheet();
    AppFrame frame;
    // Start-up measurements: the process ends once the first screen is drawn.
    const QString exitAfter = qEnvironmentVariable("ORVANE_EXIT_AFTER");
    if (args.contains(QStringLiteral("--exit-after-first-frame")) ||
        exitAfter == QLatin1String("first-frame"))
        first_frame::exitWhenDrawn(&frame, first_frame::Until::FirstFrame);
    else if (args.contains(QStringLiteral("--exit-after-card-drawn")) ||
             exitAfter == QLatin1String("card-drawn"))
        first_frame::exitWhenDrawn(&frame, first_frame::Until::CardDrawn);
    frame.resize(1280, 800);
    frame.show();
    // The token is read from the credential store before the gate checks it; the gate is on screen
    // with its progress indicator meanwhile.
    AuthGateController::setStoreLoader(session::loadAtStart);
    Navigator::replace(new AuthGate);
    return QApplication::exec();
}
