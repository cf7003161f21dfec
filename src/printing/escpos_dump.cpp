/*
 * Turns an ESC/POS byte stream into readable text, with one output line for each text run and each
 * command. describe walks the stream from the front: printable bytes collect until a line feed or
 * a command ends the run, a handful of commands and the QR functions are decoded in place, and the
 * rest go to foreignCommand, which gives back a name and a length. The walk advances by those
 * lengths, so a wrong one makes arguments appear as text or swallows what follows. A command that
 * runs past the end stops the walk, with the remaining bytes quoted. Nothing is kept between
 * calls.
 */
#include "printing/escpos_dump.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>

namespace escpos_dump {

namespace {

// The columns of a line of normal-size text on the printers the documents are laid out for.
constexpr qsizetype kLineColumns = 42;

// Always two digits, so 7 gives "07". The "0x" prefix is added by hex, after toUpper, which keeps
// its x in lower case.
QString hexDigits(quint8 b) {
    return QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}
QString hex(quint8 b) {
    return QStringLiteral("0x") + hexDigits(b);
}

// Escapes the quote and the backslash as well as bytes outside printable ASCII, so a literal
// backslash in the data cannot be mistaken for the start of a \xNN escape. Byte 0xE9 comes out as
// \xE9, whatever code table the printer has selected.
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

QString qrFunctionName(quint8 fn, const QByteArray &params);

// A QR function with a length field that does not fit it takes bytes of what follows, or leaves
// its own for the printer to read as text: said after its name.
QString qrFunction(quint8 fn, const QByteArray &params) {
    // Parameter bytes expected after the function code. The value -1 means no fixed count, as for
    // the store function, whose data varies in length, and for functions not known here; those get
    // no length remark.
    const qsizetype takes = fn == 0x41 ? 2 : (fn == 0x43 || fn == 0x45 || fn == 0x51) ? 1 : -1;
    QString name = qrFunctionName(fn, params);
    if (takes < 0 || params.size() == takes)
        return name;
    // Both numbers add 2 for the symbol type and function bytes, so they compare directly with the
    // length field in the stream. A model command with one parameter byte reads "length 3, the
    // function takes 4".
    return name + QStringLiteral(" (length %1, the function takes %2)").arg(params.size() + 2).arg(takes + 2);
}

QString qrFunctionName(quint8 fn, const QByteArray &params) {
    // A missing parameter reads as 0, because a QR command may arrive with a length too short for
    // its function and must still get a name.
    const auto p = [&](int i) { return i < params.size() ? static_cast<quint8>(params.at(i)) : 0; };
    switch (fn) {
    case 0x41:
        return QStringLiteral("[QR model %1]").arg(p(0) - 0x30);
    case 0x43:
        return QStringLiteral("[QR size %1]").arg(p(0));
    // The level is sent as an ASCII digit from '0' to '3', which indexes the letters: 0x31 gives
    // 1, hence M. Values outside that range are shown in hex instead of reading past the array.
    case 0x45: {
        static const char levels[] = "LMQH";
        const int i = p(0) - 0x30;
        return i >= 0 && i < 4 ? QStringLiteral("[QR level %1]").arg(QLatin1Char(levels[i]))
                               : QStringLiteral("[QR level %1]").arg(hex(p(0)));
    }
    case 0x50:
        // The first parameter byte is not symbol data, so it is left out of both the count and the
        // quoted text. A length field of 8 leaves six parameter bytes and is shown as n=5.
        return QStringLiteral("[QR store n=%1] %2").arg(params.size() - 1).arg(quoted(params.mid(1)));
    case 0x51:
        return QStringLiteral("[QR print]");
    default:
        return QStringLiteral("[QR function %1]").arg(hex(fn));
    }
}

QString argumentName(quint8 c, quint8 n) {
    // Only the second command byte is tested, so the caller must have checked the first. ESC ! and
    // GS a share their second byte with commands named here but mean something else; describe
    // sends those to foreignCommand.
    switch (c) {
    case 0x61: // ESC a
        return n == 0   ? QStringLiteral("left")
               : n == 1 ? QStringLiteral("centre")
               : n == 2 ? QStringLiteral("right")
                        : QStringLiteral("align ") + hex(n);
    case 0x45: // ESC E
        // Only the lowest bit counts, so 0x01 and 0x31 both read as on.
        return n & 1 ? QStringLiteral("bold on") : QStringLiteral("bold off");
    case 0x21: // GS !
        return n == 0x11   ? QStringLiteral("large")
               : n == 0x01 ? QStringLiteral("tall")
               : n == 0x00 ? QStringLiteral("normal")
                           : QStringLiteral("size ") + hex(n);
    default: // GS V
        return n == 0 ? QStringLiteral("cut") : QStringLiteral("cut ") + hex(n);
    }
}

QString codeTableName(quint8 n) {
    switch (n) {
    case 0:
        return QStringLiteral("PC437");
    case 2:
        return QStringLiteral("PC850");
    case 3:
        return QStringLiteral("PC860");
    case 16:
        return QStringLiteral("WPC1252");
    case 19:
        return QStringLiteral("PC858");
    default:
        return QStringLiteral("table ") + QString::number(n);
    }
}

// The drawer connector pin an ESC p / DLE DC4 argument selects.
QString drawerPin(quint8 m) {
    // Testing the lowest bit covers the binary and the ASCII digit forms alike: 0 and 0x30 give
    // pin 2, 1 and 0x31 give pin 5.
    return (m & 1) ? QStringLiteral("pin 5") : QStringLiteral("pin 2");
}

// One command read from the stream: its text, and how many bytes it takes (0: the stream ends
// inside it).
struct Command {
    QString text;
    qsizetype length = 0;
};

// ESC/POS commands the builders never send, named with what the printer does on them, so a dump
// of a stream that carries one (a control byte smuggled in with a text, say) shows its effect.
// `s` starts at the command's first byte.
Command foreignCommand(QByteArrayView s) {
    // Past the end this reads 0, so the cases below can build their text before the length is
    // known to be enough. need then throws away a text made from such zeros.
    const auto at = [&](qsizetype i) { return i < s.size() ? static_cast<quint8>(s.at(i)) : 0; };
    // n is the full length of the command, prefix included. With ESC d and no argument, two bytes
    // are left where three are needed, and the empty Command tells describe that the stream was
    // cut short.
    const auto need = [&](qsizetype n, const QString &text) {
        return s.size() >= n ? Command{text, n} : Command{};
    };
    const quint8 b = at(0);
    const quint8 c = at(1);
    if (b == 0x10) { // DLE: real-time commands, carried out on arrival, ahead of the queued data
        if (s.size() < 2)
            return {};
        switch (c) {
        case 0x04:
            return need(3, QStringLiteral("[DLE EOT %1: real-time status request]").arg(at(2)));
        case 0x05:
            return need(3, QStringLiteral("[DLE ENQ %1: real-time request to the printer]").arg(at(2)));
        case 0x14:
            switch (at(2)) {
            case 1:
                return need(
                    5, QStringLiteral("[DLE DC4 1: real-time cash drawer pulse, %1]").arg(drawerPin(at(3))));
            case 2:
                return need(5, QStringLiteral("[DLE DC4 2: power off]"));
            case 3:
                return need(8, QStringLiteral("[DLE DC4 3: sound the buzzer]"));
            case 7:
                return need(4, QStringLiteral("[DLE DC4 7: transmit status]"));
            case 8:
                return need(10, QStringLiteral("[DLE DC4 8: clear the buffers]"));
            default:
                return need(3, QStringLiteral("[DLE DC4 %1: real-time command]").arg(at(2)));
            }
        default:
            // Takes the DLE byte alone, so the byte after it is read afresh as text or as the
            // start of another command.
            return {QStringLiteral("[0x10]"), 1};
        }
    }
    if (b == 0x1B) {
        switch (c) {
        case 0x70:
            return need(5, QStringLiteral("[ESC p: cash drawer pulse, %1]").arg(drawerPin(at(2))));
        case 0x74:
            return need(3, QStringLiteral("[code table %1 (%2)]").arg(at(2)).arg(codeTableName(at(2))));
        case 0x64:
            return need(3, QStringLiteral("[ESC d: feed %1 lines]").arg(at(2)));
        case 0x4A:
            return need(3, QStringLiteral("[ESC J: feed %1 dots]").arg(at(2)));
        case 0x21:
            return need(3, QStringLiteral("[ESC !: print mode %1]").arg(hex(at(2))));
        case 0x2D:
            // The mask makes 0x30 to 0x32 read the same as 0 to 2.
            return need(3, QStringLiteral("[ESC -: underline %1]").arg(at(2) & 3));
        case 0x47:
            return need(3, QStringLiteral("[ESC G: double strike %1]")
                               .arg(at(2) & 1 ? QStringLiteral("on") : QStringLiteral("off")));
        case 0x4D:
            return need(3, QStringLiteral("[ESC M: font %1]").arg(at(2)));
        case 0x52:
            return need(3, QStringLiteral("[ESC R: international character set %1]").arg(at(2)));
        case 0x33:
            return need(3, QStringLiteral("[ESC 3: line spacing %1 dots]").arg(at(2)));
        case 0x32:
            return need(2, QStringLiteral("[ESC 2: default line spacing]"));
        case 0x3D:
            return need(3, QStringLiteral("[ESC =: peripheral device %1 (printer %2)]")
                               .arg(at(2))
                               .arg(at(2) & 1 ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        case 0x69:
        case 0x6D:
            return need(2, QStringLiteral("[ESC %1: partial cut]").arg(QLatin1Char(static_cast<char>(c))));
        case 0x42:
            return need(4, QStringLiteral("[ESC B: sound the buzzer]"));
        case 0x63:
            return at(2) == 0x35
                       ? need(4, QStringLiteral("[ESC c 5: panel buttons %1]")
                                     .arg(at(3) & 1 ? QStringLiteral("disabled") : QStringLiteral("enabled")))
                       : need(4, QStringLiteral("[ESC c %1]").arg(hex(at(2))));
        case 0x7B:
            return need(3, QStringLiteral("[ESC {: upside-down %1]")
                               .arg(at(2) & 1 ? QStringLiteral("on") : QStringLiteral("off")));
        case 0x4C:
            return need(2, QStringLiteral("[ESC L: page mode]"));
        case 0x53:
            return need(2, QStringLiteral("[ESC S: standard mode]"));
        default:
            // An unlisted command is taken as two bytes, since its argument count is not known
            // here. Any arguments it has are then decoded as ordinary stream bytes.
            return need(2, QStringLiteral("[ESC %1]").arg(hex(c)));
        }
    }
    if (b == 0x1D) {
        switch (c) {
        case 0x56: // GS V m n: cut after feeding n
            // describe handles the three-byte cuts with a smaller m itself, so through it only the
            // four-byte form with a feed amount arrives here.
            return at(2) >= 0x41
                       ? need(4, QStringLiteral("[GS V: feed %1 and cut %2]").arg(at(3)).arg(hex(at(2))))
                       : Command{};
        case 0x42:
            return need(3, QStringLiteral("[GS B: reverse %1]")
                               .arg(at(2) & 1 ? QStringLiteral("on") : QStringLiteral("off")));
        case 0x61:
            return need(3, QStringLiteral("[GS a: automatic status back %1]").arg(hex(at(2))));
        case 0x72:
            return need(3, QStringLiteral("[GS r %1: transmit status]").arg(at(2)));
        case 0x49:
            return need(3, QStringLiteral("[GS I %1: transmit printer ID]").arg(at(2)));
        case 0x48:
        case 0x66:
        case 0x68:
        case 0x77:
            return need(3, QStringLiteral("[GS %1: barcode setting %2]")
                               .arg(QLatin1Char(static_cast<char>(c)))
                               .arg(at(2)));
        case 0x4C:
        case 0x57:
            // The distance is sent low byte first: 0x40 0x02 is 64 + 256 * 2 = 576 dots.
            return need(4, QStringLiteral("[GS %1: %2 %3 dots]")
                               .arg(QLatin1Char(static_cast<char>(c)))
                               .arg(c == 0x4C ? QStringLiteral("left margin") : QStringLiteral("print width"))
                               .arg(at(2) + 256 * at(3)));
        case 0x28: { // GS ( fn pL pH data: functions other than the QR's
            if (s.size() < 5)
                return {};
            // The length field counts only what follows it. A value of 2 makes a command of 5 + 2
            // = 7 bytes, and all of them must be present.
            const qsizetype length = at(3) + 256 * at(4);
            const QString what = at(2) == 0x41   ? QStringLiteral("test print")
                                 : at(2) == 0x45 ? QStringLiteral("printer settings change")
                                                 : QStringLiteral("function");
            return need(5 + length, QStringLiteral("[GS ( %1: %2, %3 bytes]")
                                        .arg(QLatin1Char(static_cast<char>(at(2))))
                                        .arg(what)
                                        .arg(length));
        }
        case 0x76: { // GS v 0 m xL xH yL yH data: raster image
            if (s.size() < 8)
                return {};
            const qsizetype width = at(4) + 256 * at(5);
            const qsizetype height = at(6) + 256 * at(7);
            // The width is in bytes, not dots, so the data is simply width times height. 48 bytes
            // by 100 rows takes 8 + 4800 bytes; skipping them keeps the image from being listed as
            // text and commands.
            return need(8 + width * height,
                        QStringLiteral("[GS v 0: raster image %1x%2 bytes]").arg(width).arg(height));
        }
        case 0x6B: { // GS k m: barcode, NUL-terminated (m < 65) or counted
            if (s.size() < 3)
                return {};
            // In the counted form the fourth byte is the number of data bytes, so a count of 12
            // takes 16 bytes in all.
            if (at(2) >= 0x41)
                return s.size() < 4 ? Command{}
                                    : need(4 + at(3), QStringLiteral("[GS k: barcode %1 bytes]").arg(at(3)));
            // The search starts after the three header bytes, because m itself may be 0. The
            // terminator is part of the length but not of the count shown: three digits report 3
            // bytes and take 7.
            const auto end = std::find(s.begin() + 3, s.end(), '\0');
            return end == s.end()
                       ? Command{}
                       : Command{QStringLiteral("[GS k: barcode %1 bytes]").arg(end - s.begin() - 3),
                                 end - s.begin() + 1};
        }
        default:
            return need(2, QStringLiteral("[GS %1]").arg(hex(c)));
        }
    }
    if (b == 0x1C) // FS: Kanji and NV images, which the builders never use
        return c == 0x70 ? need(4, QStringLiteral("[FS p: print stored image %1]").arg(at(2)))
                         : need(2, QStringLiteral("[FS %1]").arg(hex(c)));
    // Left over are the single control bytes and DEL. From describe, neither a line feed nor a
    // byte from 0x80 up gets this far.
    switch (b) {
    case 0x09:
        return {QStringLiteral("[HT: tab]"), 1};
    case 0x0C:
        return {QStringLiteral("[FF: print page]"), 1};
    case 0x0D:
        return {QStringLiteral("[CR]"), 1};
    case 0x18:
        return {QStringLiteral("[CAN: cancel page data]"), 1};
    default:
        return {QStringLiteral("[%1]").arg(hex(b)), 1};
    }
}

} // namespace

QString describe(const QByteArray &s) {
    QStringList out;
    QByteArray text;
    bool inText = false;
    int widthFactor = 1; // GS ! n widens each character (n's high nibble + 1)
    // inText, not the content of text, decides whether a line is written: a lone line feed shows
    // as an empty pair of quotes, while two commands in a row put nothing between them. The width
    // covers only the run since the last command or line feed, so at double width 21 characters
    // fill the 42 columns and 22 are reported as 44.
    const auto flushText = [&](bool ended) {
        if (inText) {
            QString shown = quoted(text);
            if (const qsizetype columns = text.size() * widthFactor; columns > kLineColumns)
                shown += QStringLiteral(" (%1 columns: wider than the line)").arg(columns);
            out << shown + (ended ? QString() : QStringLiteral(" (no line feed)"));
        }
        text.clear();
        inText = false;
    };
    // Unlike its namesake in foreignCommand, this one has no bounds check, so each use needs the
    // index tested against the size or `left` first.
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
        // Bytes from 0x80 up count as text, since accented letters in a code table are single
        // bytes there.
        if (b >= 0x20 && b != 0x7F) {
            text.append(static_cast<char>(b));
            inText = true;
            ++i;
            continue;
        }
        // The pending run goes out before the command is decoded, which keeps the output in stream
        // order and measures the run with the width that was in force when it was sent.
        flushText(false);
        const qsizetype left = s.size() - i;
        const auto truncated = [&] {
            out << QStringLiteral("[truncated command] ") + quoted(s.mid(i));
            i = s.size();
        };
        // A prefix as the last byte gets 0 here, which matches none of the branches below;
        // foreignCommand then finds it too short and it is reported as truncated.
        const quint8 c = left >= 2 ? at(i + 1) : 0;
        if (b == 0x1B && c == 0x40) {
            out << QStringLiteral("[initialise]");
            // Initialising returns the printer to normal size, so text after it must be measured
            // at single width again.
            widthFactor = 1;
            i += 2;
        } else if ((b == 0x1B && (c == 0x61 || c == 0x45)) || (b == 0x1D && c == 0x21) ||
                   (b == 0x1D && c == 0x56 && (left < 3 || at(i + 2) < 0x41))) {
            // A GS V without its argument is let into this branch too, so this test has to come
            // before the argument is read.
            if (left < 3) {
                truncated();
                break;
            }
            out << QStringLiteral("[%1]").arg(argumentName(c, at(i + 2)));
            // The width is in the high nibble and the height in the low one: 0x11 gives a factor
            // of 2, while 0x01, tall only, stays at 1.
            if (b == 0x1D && c == 0x21)
                widthFactor = ((at(i + 2) >> 4) & 0x07) + 1;
            i += 3;
        } else if (b == 0x1D && c == 0x28 && left >= 3 && at(i + 2) == 0x6B) {
            // Five header bytes plus the symbol type and the function code are the least a usable
            // command has.
            if (left < 7) {
                truncated();
                break;
            }
            const qsizetype length = at(i + 3) + 256 * at(i + 4);
            // A length under 2 would leave the body without the two bytes read from it below. For
            // 1D 28 6B 04 00 31 41 32 00 the length is 4, nine bytes are needed, and the result is
            // "[QR model 2]".
            if (length < 2 || left < 5 + length) {
                truncated();
                break;
            }
            const QByteArray body = s.mid(i + 5, length);
            out << (static_cast<quint8>(body.at(0)) == 0x31
                        ? qrFunction(static_cast<quint8>(body.at(1)), body.mid(2))
                        : QStringLiteral("[GS ( k symbol %1]").arg(hex(static_cast<quint8>(body.at(0)))));
            i += 5 + length;
        } else if (const Command command = foreignCommand(QByteArrayView(s).sliced(i)); command.length > 0) {
            out << command.text;
            // The length is above 0 here, as the branch condition requires; adding 0 would repeat
            // the same command forever.
            i += command.length;
        } else {
            truncated();
            break;
        }
    }
    // Writes a last run that no line feed ended. After a truncated command there is none left, as
    // it was flushed before the command was read.
    flushText(false);
    // An empty stream gives an empty string, not a lone line break.
    return out.join(QLatin1Char('\n')) + (out.isEmpty() ? QString() : QStringLiteral("\n"));
}

} // namespace escpos_dump
