/*
 * Compares printer byte streams and, when they differ, fails the test with a readable excerpt
 * instead of raw bytes. The macros do the comparing and call the functions only to word the
 * failure, so a passing check costs no dump. golden() and readFile() supply expected streams kept
 * on disk.
 */
#pragma once

// Byte-stream assertions that explain themselves: on a mismatch the failure message shows both
// streams through the ESC/POS reader, from a few lines before the first difference.
#include "printing/escpos_dump.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace escpos_check {

inline QString firstDifference(const QByteArray &actual, const QByteArray &expected) {
    const QStringList a = escpos_dump::describe(actual).split(QLatin1Char('\n'));
    const QStringList e = escpos_dump::describe(expected).split(QLatin1Char('\n'));
    // Stops at the first differing line, or at the end of the shorter dump when one is the
    // beginning of the other.
    qsizetype i = 0;
    while (i < a.size() && i < e.size() && a.at(i) == e.at(i))
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 3);
    QString out =
        QStringLiteral("streams differ at dump line %1 (actual %2 bytes, expected %3)\n--- actual\n")
            .arg(i + 1)
            .arg(actual.size())
            .arg(expected.size());
    out += a.mid(from, 8).join(QLatin1Char('\n'));
    out += QStringLiteral("\n--- expected\n");
    out += e.mid(from, 8).join(QLatin1Char('\n'));
    return out;
}

inline QString golden(const QString &name) {
    return qEnvironmentVariable("ORVANE_SOURCE_DIR") + QStringLiteral("/tests/printing/golden/") + name;
}

// An unreadable file gives an empty array, so a missing expected stream shows up as a mismatch
// against any output that is not empty.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace escpos_check

// This is a macro because QFAIL returns from the function it stands in, which must therefore
// return void. Each argument is evaluated once, into a local copy.
#define ESCPOS_COMPARE(actual, expected)                                                                     \
    do {                                                                                                     \
        const QByteArray a_ = (actual);                                                                      \
        const QByteArray e_ = (expected);                                                                    \
        if (a_ != e_)                                                                                        \
            QFAIL(qPrintable(escpos_check::firstDifference(a_, e_)));                                        \
    } while (false)

// Looks for the part anywhere in the stream, and an empty part is always found.
#define ESCPOS_CONTAINS(stream, part)                                                                        \
    do {                                                                                                     \
        const QByteArray s_ = (stream);                                                                      \
        const QByteArray p_ = (part);                                                                        \
        if (!s_.contains(p_))                                                                                \
            QFAIL(qPrintable(QStringLiteral("missing:\n") + escpos_dump::describe(p_) +                      \
                             QStringLiteral("in:\n") + escpos_dump::describe(s_)));                          \
    } while (false)
