#pragma once

#include <QByteArray>
#include <QString>

// A reading aid for ESC/POS streams: one line per command by name ("[bold on]", "[QR store n=507]")
// and one per printed line, quoted, with bytes outside printable ASCII written as \xNN. Used by the
// escpos-dump tool and by test failure messages.
namespace escpos_dump {

QString describe(const QByteArray &stream);

} // namespace escpos_dump
