/*
 * Turns an INI file into a checked settings record and holds one such record for the whole
 * process. The path from locate() goes to load(), which stops at the first bad key; the record it
 * fills reaches the rest of the program through setCurrent() and is read back with current().
 * Until setCurrent() has run, current() gives a default record with empty addresses and host
 * names. The host-name methods derive their results from the loaded fields at each call.
 */
#include "common/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// Built at the first call, so it does not depend on the start order of other globals. setCurrent()
// assigns into this same object, so a reference taken earlier from current() sees the new values.
InstallationSettings &storage() {
    static InstallationSettings s;
    return s;
}

// An optional key that is missing or blank returns true and leaves *out as it was. A value that is
// present must be valid even when the key is optional, so a typing error is reported instead of
// passing for "not set".
bool readUrl(QSettings &ini, const char *key, bool required, QUrl *out, QString *error, const QString &file) {
    const QString text = ini.value(QLatin1String(key)).toString().trimmed();
    if (text.isEmpty()) {
        if (required) {
            *error = QStringLiteral("%1: falta la clave %2").arg(file, QLatin1String(key));
            return false;
        }
        return true;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        *error = QStringLiteral("%1: la clave %2 no es una dirección http(s) válida")
                     .arg(file, QLatin1String(key));
        return false;
    }
    *out = url;
    return true;
}

// Six is the length of ".local": "caja.local" gives "caja", and a name without that ending comes
// back unchanged.
QString stripLocal(const QString &host) {
    return host.endsWith(QLatin1String(".local")) ? host.chopped(6) : host;
}
} // namespace

QString InstallationSettings::defaultLocalBase() const {
    return QStringLiteral("http://%1:%2").arg(localHostName).arg(kLocalPort);
}

QString InstallationSettings::fallbackLocalBase() const {
    return QStringLiteral("http://%1:%2").arg(stripLocal(localHostName)).arg(kLocalPort);
}

// The order is kept for the caller. With "caja" as localHostName the first two entries are both
// "caja"; an empty second name is left out.
QStringList InstallationSettings::fixedHostNames() const {
    QStringList names{localHostName, stripLocal(localHostName)};
    if (!secondHostName.isEmpty())
        names << secondHostName;
    return names;
}

bool InstallationSettings::load(const QString &path, InstallationSettings *out, QString *error) {
    const QString file = QDir::toNativeSeparators(path);
    // Checked before QSettings opens the path, because QSettings treats a missing file as an empty
    // one and reports no error.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *error = QStringLiteral("No se encontró el archivo de instalación: %1").arg(file);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("%1: el archivo de instalación no se pudo leer").arg(file);
        return false;
    }
    // Filled apart from *out and copied at the very end, so a failed load leaves the caller's
    // record untouched.
    InstallationSettings s;
    if (!readUrl(ini, "services/account_base", true, &s.accountBase, error, file) ||
        !readUrl(ini, "services/business_base", true, &s.businessBase, error, file) ||
        !readUrl(ini, "services/product_site", false, &s.productSite, error, file) ||
        !readUrl(ini, "services/qr_service", false, &s.qrService, error, file) ||
        !readUrl(ini, "services/siigo_api_base", false, &s.siigoApiBase, error, file))
        return false;
    s.localHostName = ini.value(QStringLiteral("local_server/host_name")).toString().trimmed();
    if (s.localHostName.isEmpty() || s.localHostName.contains(QLatin1Char('/')) ||
        s.localHostName.contains(QLatin1Char(' '))) {
        *error =
            QStringLiteral("%1: la clave local_server/host_name falta o no es un nombre de host").arg(file);
        return false;
    }
    s.secondHostName = ini.value(QStringLiteral("local_server/second_host_name")).toString().trimmed();
    s.paymentPayload = ini.value(QStringLiteral("payment/payload")).toString();
    s.defaultWeb = ini.value(QStringLiteral("business/default_web")).toString().trimmed();
    s.defaultPhone = ini.value(QStringLiteral("business/default_phone")).toString().trimmed();
    // The default applies only when the key is absent. "TRUE" is accepted through toLower(), while
    // a key left blank or holding "1" is refused below.
    const QString scans = ini.value(QStringLiteral("discovery/subnet_scans"), QStringLiteral("true"))
                              .toString()
                              .trimmed()
                              .toLower();
    if (scans != QLatin1String("true") && scans != QLatin1String("false")) {
        *error = QStringLiteral("%1: la clave discovery/subnet_scans debe ser true o false").arg(file);
        return false;
    }
    s.subnetScans = scans == QLatin1String("true");
    s.printerCodePage = ini.value(QStringLiteral("printing/code_page")).toString().trimmed();
    *out = s;
    return true;
}

// Paths from the option and the environment are returned without a check that the file exists, so
// load() reports a wrong one by name instead of another file being used silently. The two-word
// form wins over "--installation=" wherever each stands, and as the last argument, with no value
// after it, it falls through to the next source.
QString InstallationSettings::locate(const QStringList &arguments) {
    const qsizetype i = arguments.indexOf(QStringLiteral("--installation"));
    if (i >= 0 && i + 1 < arguments.size())
        return arguments.at(i + 1);
    // Fifteen is the length of "--installation=", the equals sign included.
    for (const QString &a : arguments)
        if (a.startsWith(QLatin1String("--installation=")))
            return a.mid(15);
    QString env = qEnvironmentVariable("ORVANE_INSTALLATION");
    if (!env.isEmpty())
        return env;
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("installation.ini"));
    return QFileInfo::exists(beside) ? beside : QString();
}

const InstallationSettings &InstallationSettings::current() {
    return storage();
}
void InstallationSettings::setCurrent(const InstallationSettings &settings) {
    storage() = settings;
}
