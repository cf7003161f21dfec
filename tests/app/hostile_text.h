#pragma once

// Text nobody should type but someone will paste: the inputs every form of the client must
// survive, and the checks that it did (the event loop still turns, printed text stays text).
#include "printing/escpos_dump.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace hostile {

struct Input {
    const char *name;
    QString text;
    bool typed; // short enough to go in key by key
};

inline QString repeatedTo(const QString &piece, qsizetype length) {
    QString out;
    out.reserve(length);
    while (out.size() < length)
        out += piece;
    out.truncate(length);
    return out;
}

// The commands a text could smuggle to a printer (initialise, cut, drawer pulse, real-time
// requests, code table), NUL and every kind of line break among ordinary words.
inline QString controlText() {
    QString s = QStringLiteral("Ana ");
    s += QChar(0x1B) + QStringLiteral("@") + QChar(0x1D) + QStringLiteral("V") + QChar(0);
    s += QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA);
    s += QChar(0x10) + QChar(0x14) + QChar(0x01) + QChar(0x00) + QChar(0x05);
    s += QChar(0x1C) + QStringLiteral("p") + QChar(0x1B) + QStringLiteral("t") + QChar(0x10);
    s += QStringLiteral("\r\n\t\v\f") + QChar(0x7F) + QChar(0x85) + QChar(0x2028) + QStringLiteral("fin");
    return s;
}

inline QString rtlText() {
    return QStringLiteral("\u0645\u0637\u0639\u0645 \u05DE\u05E1\u05E2\u05D3\u05D4 \u202Eodacoug\u202C "
                          "\u200F\u061C\u2067x\u2069");
}

inline QString emojiText() {
    QString s =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \U0001F1E8\U0001F1F4 "
                       "\U0001F372\uFE0F \U0001F44D\U0001F3FD ");
    s += QChar(0xD83C); // a lone high surrogate
    s += QStringLiteral(" x ");
    s += QChar(0xDF72); // a lone low surrogate
    s += QChar(0xFFFF);
    s += QChar(0xFEFF);
    return s;
}

inline QList<Input> inputs() {
    return {
        {"10000 letras", repeatedTo(QStringLiteral("Bandeja paisa con arepa y ñ "), 10000), false},
        {"10000 sin espacios", QString(10000, QLatin1Char('W')), false},
        {"10000 controles", repeatedTo(controlText(), 10000), false},
        {"controles", controlText(), false},
        {"derecha a izquierda", rtlText(), true},
        {"emoji y sustitutos sueltos", emojiText(), false},
        {"emoji tecleado", QStringLiteral("\U0001F372 \U0001F1E8\U0001F1F4"), true},
    };
}

// Key by key as a keyboard (or an input method) would send it: one event per character, the
// two halves of a character beyond the BMP together. QTest::keyClicks takes Latin-1 only.
inline void typeText(QWidget *field, const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        const QString character = text.mid(i, n);
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, character, Qt::NoModifier);
        i += n - 1;
    }
}

// Puts `text` in a field as the user would: key by key when `typed`, otherwise as a paste
// (replacing what was there), so the field's editing signals fire either way.
inline void enter(QWidget *field, const QString &text, bool typed) {
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setFocus();
        line->selectAll();
        if (typed) {
            line->del();
            typeText(line, text);
        } else {
            line->insert(text);
        }
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->setFocus();
        plain->selectAll();
        if (typed) {
            plain->textCursor().removeSelectedText();
            typeText(plain, text);
        } else {
            plain->insertPlainText(text);
        }
    }
}

// Not a speed check: whether the page froze. Started before the text goes in; alive() then lets a
// 0 ms timer fire and asks whether it did, and whether the whole (typing, the action, the timer)
// stayed within a bound far beyond any honest amount of work. A page stuck in a loop, or working
// through the text for seconds on the UI thread, fails it.
class Watch {
public:
    Watch() { m_clock.start(); }
    bool alive(qint64 boundMs = 10000) const {
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        const bool turned = QTest::qWaitFor([&fired] { return fired; },
                                            int(std::max<qint64>(0, boundMs - m_clock.elapsed())));
        return turned && m_clock.elapsed() <= boundMs;
    }

private:
    QElapsedTimer m_clock;
};

inline bool responsive() {
    return Watch().alive();
}

// The printer commands of a stream, in order, without the printed text: the lines of the reader
// that are commands. Two documents built from the same payload shape must give the same list
// whatever their text says.
inline QStringList commands(const QByteArray &stream) {
    QStringList out;
    for (const QString &line : escpos_dump::describe(stream).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('[')))
            out << line;
    return out;
}

// Bytes of a text run that a printer could read as anything but a character to print.
inline bool printableOnly(const QByteArray &textRun) {
    for (const char ch : textRun) {
        const auto b = static_cast<quint8>(ch);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

} // namespace hostile
