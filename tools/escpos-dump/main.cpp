// escpos-dump [FILE]: reads an ESC/POS byte stream from FILE, or from standard input when FILE is
// absent or "-", and prints one line per command and per printed text line.
#include "printing/escpos_dump.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() > 1 || (!args.isEmpty() && (args.first() == QLatin1String("-h") ||
                                                args.first() == QLatin1String("--help")))) {
        err << "usage: escpos-dump [FILE|-]\n";
        return args.size() > 1 ? 2 : 0;
    }
    QFile in;
    const bool fromStdin = args.isEmpty() || args.first() == QLatin1String("-");
    const bool opened = fromStdin ? in.open(stdin, QIODevice::ReadOnly)
                                  : (in.setFileName(args.first()), in.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "escpos-dump: " << (fromStdin ? QStringLiteral("stdin") : args.first()) << ": "
            << in.errorString() << "\n";
        return 1;
    }
    QTextStream(stdout) << escpos_dump::describe(in.readAll());
    return 0;
}
