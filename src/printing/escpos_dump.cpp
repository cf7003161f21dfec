#include "printing/escpos_dump.h"

#include <QStringList>

namespace escpos_dump {

namespace {

QString hexDigits(quint8 b) { return QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper(); }
QString hex(quint8 b) { return QStringLiteral("0x") + hexDigits(b); }

QString quoted(const QByteArray &text) {
    QString out = QStringLiteral("\"");
    for (const char ch : text) {
        const auto b = static_cast<quint8>(ch);
        if (b == '"' || b == '\\')
            out += QStringLiteral("\\") + QLatin1Char(ch);
        else if (b >= 0x20 && b < 0x7F)
            out += QLatin1Char(ch);
        else
            out += QStringLiteral("\\x") + hexDigits(b);
    }
    return out + QLatin1Char('"');
}

QString qrFunction(quint8 fn, const QByteArray &params) {
    const auto p = [&](int i) { return i < params.size() ? static_cast<quint8>(params.at(i)) : 0; };
    switch (fn) {
    case 0x41:
        return QStringLiteral("[QR model %1]").arg(p(0) - 0x30);
    case 0x43:
        return QStringLiteral("[QR size %1]").arg(p(0));
    case 0x45: {
        static const char levels[] = "LMQH";
        const int i = p(0) - 0x30;
        return i >= 0 && i < 4 ? QStringLiteral("[QR level %1]").arg(QLatin1Char(levels[i]))
                               : QStringLiteral("[QR level %1]").arg(hex(p(0)));
    }
    case 0x50:
        return QStringLiteral("[QR store n=%1] %2").arg(params.size() - 1).arg(quoted(params.mid(1)));
    case 0x51:
        return QStringLiteral("[QR print]");
    default:
        return QStringLiteral("[QR function %1]").arg(hex(fn));
    }
}

// Commands of three bytes: a pattern with the argument's name, or empty for any other command.
QString oneArgument(quint8 b, quint8 c) {
    if ((b == 0x1B && (c == 0x61 || c == 0x45)) || (b == 0x1D && (c == 0x21 || c == 0x56)))
        return QStringLiteral("[%1]");
    return {};
}

QString argumentName(quint8 c, quint8 n) {
    switch (c) {
    case 0x61: // ESC a
        return n == 0 ? QStringLiteral("left") : n == 1 ? QStringLiteral("centre")
                                              : n == 2 ? QStringLiteral("right")
                                                       : QStringLiteral("align ") + hex(n);
    case 0x45: // ESC E
        return n & 1 ? QStringLiteral("bold on") : QStringLiteral("bold off");
    case 0x21: // GS !
        return n == 0x11 ? QStringLiteral("large") : n == 0x01 ? QStringLiteral("tall")
                                                 : n == 0x00 ? QStringLiteral("normal")
                                                             : QStringLiteral("size ") + hex(n);
    default: // GS V
        return n == 0 ? QStringLiteral("cut") : QStringLiteral("cut ") + hex(n);
    }
}

} // namespace

QString describe(const QByteArray &s) {
    QStringList out;
    QByteArray text;
    bool inText = false;
    const auto flushText = [&](bool ended) {
        if (inText)
            out << quoted(text) + (ended ? QString() : QStringLiteral(" (no line feed)"));
        text.clear();
        inText = false;
    };
    const auto at = [&](qsizetype i) { return static_cast<quint8>(s.at(i)); };
    qsizetype i = 0;
    while (i < s.size()) {
        const quint8 b = at(i);
        if (b == 0x0A) {
            inText = true;
            flushText(true);
            ++i;
            continue;
        }
        if (b != 0x1B && b != 0x1D) {
            if (b < 0x20 || b == 0x7F) {
                flushText(false);
                out << QStringLiteral("[%1]").arg(hex(b));
            } else {
                text.append(static_cast<char>(b));
                inText = true;
            }
            ++i;
            continue;
        }
        flushText(false);
        const qsizetype left = s.size() - i;
        const auto truncated = [&] {
            out << QStringLiteral("[truncated command] ") + quoted(s.mid(i));
            i = s.size();
        };
        if (left < 2) {
            truncated();
            break;
        }
        const quint8 c = at(i + 1);
        if (b == 0x1B && c == 0x40) {
            out << QStringLiteral("[initialise]");
            i += 2;
        } else if (const QString name = oneArgument(b, c); !name.isEmpty()) {
            if (left < 3) {
                truncated();
                break;
            }
            out << name.arg(argumentName(c, at(i + 2)));
            i += 3;
        } else if (b == 0x1D && c == 0x28 && (left < 3 || at(i + 2) == 0x6B)) {
            if (left < 7) {
                truncated();
                break;
            }
            const qsizetype length = at(i + 3) + 256 * at(i + 4);
            if (length < 2 || left < 5 + length) {
                truncated();
                break;
            }
            const QByteArray body = s.mid(i + 5, length);
            out << (static_cast<quint8>(body.at(0)) == 0x31
                        ? qrFunction(static_cast<quint8>(body.at(1)), body.mid(2))
                        : QStringLiteral("[GS ( k symbol %1]").arg(hex(static_cast<quint8>(body.at(0)))));
            i += 5 + length;
        } else {
            out << QStringLiteral("[%1 %2]").arg(b == 0x1B ? QStringLiteral("ESC") : QStringLiteral("GS"), hex(c));
            i += 2;
        }
    }
    flushText(false);
    return out.join(QLatin1Char('\n')) + (out.isEmpty() ? QString() : QStringLiteral("\n"));
}

} // namespace escpos_dump
