#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What differs between installations, read once at start from an INI file: where the three
// servers are, the local server's host names, the QR-image service, the payment payload and the
// business's defaults. See assets/demo.ini for every key.
struct InstallationSettings {
    QUrl accountBase;        // [services] account_base
    QUrl businessBase;       // [services] business_base
    QUrl productSite;        // [services] product_site
    QUrl qrService;          // [services] qr_service
    QUrl siigoApiBase;       // [services] siigo_api_base
    QString localHostName;   // [local_server] host_name: the multicast-DNS name of the local server
    QString secondHostName;  // [local_server] second_host_name: the product's other multicast-DNS name
    QString paymentPayload;  // [payment] payload
    QString defaultWeb;      // [business] default_web
    QString defaultPhone;    // [business] default_phone
    bool subnetScans = true; // [discovery] subnet_scans: probe the LAN's private /24 prefixes
    QString printerCodePage; // [printing] code_page: the printers' code table ("PC850", "WPC1252"); empty
                             // prints plain ASCII (see escpos::CodePage)

    static constexpr int kLocalPort = 5000;

    // "http://" + host name + ":5000".
    QString defaultLocalBase() const;
    // The same without the ".local" suffix.
    QString fallbackLocalBase() const;
    // The three names probed first by the local-server discovery.
    QStringList fixedHostNames() const;

    // Reads `path`; on failure returns false and puts a message naming the file and the key into
    // `error`.
    static bool load(const QString &path, InstallationSettings *out, QString *error);

    // Resolution used by main: --installation option, ORVANE_INSTALLATION environment variable,
    // "installation.ini" next to the executable. Empty when none exists.
    static QString locate(const QStringList &arguments);

    // The settings of this process (set once at start; tests set their own).
    static const InstallationSettings &current();
    static void setCurrent(const InstallationSettings &settings);
};
