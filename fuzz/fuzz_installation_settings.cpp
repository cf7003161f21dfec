// The installation file: any bytes written to a real file in a temporary folder, then loaded.
#include "fuzz_support.h"

#include "common/installation_settings.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installation.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(fuzz::bytes(data, size));
    }
    InstallationSettings settings;
    QString error;
    const bool loaded = InstallationSettings::load(path, &settings, &error);
    FUZZ_CHECK(loaded || !error.isEmpty());
    return 0;
}
