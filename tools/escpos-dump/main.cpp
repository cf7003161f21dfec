// escpos-dump [FILE]: reads an ESC/POS byte stream from FILE, or from standard input when FILE is
// absent or "-", and prints one line per command and per printed text line.
// escpos-dump --build monitor|caja [--raw] PAYLOAD.json: builds the document of a print payload with
// the real builders (the cash register's with its default company fields) and prints its dump, or
// with --raw the bytes themselves, for another reader or a printer.
#include "common/installation_settings.h"
#include "printing/escpos.h"
#include "printing/escpos_dump.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {

int usage(QTextStream &err, int code) {
    err << "usage: escpos-dump [FILE|-]\n"
           "       escpos-dump --build monitor|caja [--raw] PAYLOAD.json\n";
    return code;
}

bool readAll(const QString &name, QByteArray *out, QTextStream &err) {
    QFile in;
    const bool fromStdin = name.isEmpty() || name == QLatin1String("-");
    const bool opened = fromStdin ? in.open(stdin, QIODevice::ReadOnly)
                                  : (in.setFileName(name), in.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "escpos-dump: " << (fromStdin ? QStringLiteral("stdin") : name) << ": " << in.errorString()
            << "\n";
        return false;
    }
    *out = in.readAll();
    return true;
}

int build(QStringList args, QTextStream &err) {
    const QString variant = args.takeFirst();
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if ((variant != QLatin1String("monitor") && variant != QLatin1String("caja")) || args.size() != 1)
        return usage(err, 2);
    QByteArray json;
    if (!readAll(args.first(), &json, err))
        return 1;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        err << "escpos-dump: the payload is not a JSON object: " << parseError.errorString() << "\n";
        return 1;
    }
    const escpos::EscPosResult built =
        variant == QLatin1String("monitor")
            ? escpos::crearEscPos(doc.object())
            : escpos::crearEscPosDesdePayload(doc.object(),
                                              QString::fromLatin1(escpos::kNegocioPredeterminado), {},
                                              InstallationSettings::current().defaultWeb);
    if (!built.ok()) {
        err << "escpos-dump: " << built.error << "\n";
        return 1;
    }
    if (raw) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        out.write(built.bytes);
        return 0;
    }
    QTextStream(stdout) << escpos_dump::describe(built.bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (!args.isEmpty() && (args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")))
        return usage(err, 0);
    if (!args.isEmpty() && args.first() == QLatin1String("--build")) {
        args.removeFirst();
        return args.isEmpty() ? usage(err, 2) : build(args, err);
    }
    if (args.size() > 1)
        return usage(err, 2);
    QByteArray bytes;
    if (!readAll(args.value(0), &bytes, err))
        return 1;
    QTextStream(stdout) << escpos_dump::describe(bytes);
    return 0;
}
