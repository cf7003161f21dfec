/*
 * Starts the program: opens the settings store, loads the installation settings and shows an empty
 * window until the event loop ends.
 */
#include "common/diagnostics.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

int main(int argc, char **argv) {
    diagnostics::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setOrganizationName(QStringLiteral("orvane"));

    const QStringList args = QApplication::arguments();
    const int si = args.indexOf(QStringLiteral("--settings"));
    // The argument wins over the environment variable, also when --settings comes last without a
    // value; an empty result means the default path.
    QString settingsPath = si >= 0 && si + 1 < args.size() ? args.at(si + 1) : qEnvironmentVariable("ORVANE_SETTINGS");
    SettingsStore::instance().open(settingsPath.isEmpty() ? SettingsStore::defaultPath() : settingsPath);

    InstallationSettings installation;
    QString error;
    if (!InstallationSettings::load(InstallationSettings::locate(args), &installation, &error)) {
        // A failed load ends here with exit code 2, before the settings become current.
        QMessageBox::critical(nullptr, QStringLiteral("Orvane"), error);
        return 2;
    }
    InstallationSettings::setCurrent(installation);

    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Inicia sesión"));
    frame.resize(1280, 800);
    frame.show();
    return QApplication::exec();
}
