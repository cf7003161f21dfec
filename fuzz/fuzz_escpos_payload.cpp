// The two ticket builders given any JSON object as payload, under each code table.
#include "fuzz_support.h"

#include "common/installation_settings.h"
#include "printing/escpos.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const char *const tables[] = {"", "PC850", "WPC1252"};
    InstallationSettings settings = InstallationSettings::current();
    settings.printerCodePage = QString::fromLatin1(tables[data[0] % 3]);
    InstallationSettings::setCurrent(settings);

    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data + 1, size - 1));
    if (!doc.isObject())
        return 0;
    const QJsonObject payload = doc.object();

    const escpos::EscPosResult monitor = escpos::crearEscPos(payload);
    // A document is never handed over half written.
    FUZZ_CHECK(monitor.ok() || monitor.bytes.isEmpty());
    const escpos::EscPosResult caja =
        escpos::crearEscPosDesdePayload(payload, QStringLiteral("Empresa"), QString(), QString());
    FUZZ_CHECK(caja.ok() || caja.bytes.isEmpty());
    FUZZ_CHECK(!caja.ok() || !caja.bytes.isEmpty());
    return 0;
}
