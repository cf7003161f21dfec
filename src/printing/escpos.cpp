#include "printing/escpos.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/money.h"

#include <QJsonArray>
#include <QList>
#include <QRegularExpression>

namespace escpos {

namespace {

// Printer state set by these commands lasts until it is changed, so each bold or size command
// below needs its counterpart before ordinary text. kLarge doubles width and height, kTall the
// height alone.
constexpr char kInit[] = "\x1B\x40";
constexpr char kCentre[] = "\x1B\x61\x01";
constexpr char kLeft[] = "\x1B\x61\x00";
constexpr char kBoldOn[] = "\x1B\x45\x01";
constexpr char kBoldOff[] = "\x1B\x45\x00";
constexpr char kLarge[] = "\x1D\x21\x11";
constexpr char kTall[] = "\x1D\x21\x01";
constexpr char kNormal[] = "\x1D\x21\x00";
constexpr char kCut[] = "\x1D\x56\x00";
// A QR code takes the model, size and error correction commands, then the data, then the print
// command. The two bytes after 1D 28 6B count what follows them, low byte first: 04 00 here for 31
// 41 32 00.
constexpr char kQrModel[] = "\x1D\x28\x6B\x04\x00\x31\x41\x32\x00";
constexpr char kQrSize[] = "\x1D\x28\x6B\x03\x00\x31\x43\x04";
constexpr char kQrLevel[] = "\x1D\x28\x6B\x03\x00\x31\x45\x31";
constexpr char kQrStoreHead[] = "\x1D\x28\x6B";
constexpr char kQrPrint[] = "\x1D\x28\x6B\x03\x00\x31\x51\x30";
constexpr qsizetype kQrMaxData = 7089; // GS ( k store: pL + 256 pH = data + 3, at most 7092

// The commands hold NUL bytes, so their length comes from the array, not from strlen.
template <std::size_t N> void put(QByteArray &out, const char (&command)[N]) {
    // N counts the literal's closing NUL, which is not part of the command. kLeft is an array of 4
    // and sends 3 bytes; strlen would stop at its zero argument and send 2.
    out.append(command, static_cast<qsizetype>(N - 1));
}

const QString kRegla = QString(kColumnas, QLatin1Char('-'));

// A payload field as text: missing and null take the default, anything else its textual form.
QString textOf(const QJsonValue &value, const QString &def = {}) {
    if (value.isUndefined() || value.isNull())
        return def;
    return json::readString(value);
}

// JSON null counts as absent, while an empty string counts as present. That matters where a label
// is printed or a fallback chosen.
bool present(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    return !v.isUndefined() && !v.isNull();
}

bool esNegocioPredeterminado(const QString &name) {
    // Only the given name is put in upper case; the constant is compared as it stands.
    return name.toUpper() == QLatin1String(kNegocioPredeterminado);
}

// Collects one document's bytes. Commands go in raw through cmd, text through the encoder. A line
// break inside a text becomes a space there, so paper advances only through line and feed.
class Documento {
public:
    explicit Documento(CodePage codePage) : m_codePage(codePage) {
        m_out.reserve(4096); // a long bill with its QR fits without regrowing
    }
    // Every document starts here: initialise resets the code table too, so it is chosen after.
    void begin() {
        put(m_out, kInit);
        m_out.append(selectCodePage(m_codePage));
    }
    void cmd(const QByteArray &bytes) { m_out.append(bytes); }
    template <std::size_t N> void cmd(const char (&command)[N]) { put(m_out, command); }
    void text(const QString &text) { m_out.append(encodeText(text, m_codePage)); }
    void line(const QString &text) {
        this->text(text);
        m_out.append('\n');
    }
    void rule() { line(kRegla); }
    void feed(int count) { m_out.append(QByteArray(count, '\n')); }
    QByteArray &bytes() { return m_out; }

private:
    CodePage m_codePage;
    QByteArray m_out;
};

struct Empresa {
    QString nombre;
    QString correo;
    QString web;
};

EscPosResult construir(const QJsonObject &payload, Variante v, const Empresa &pantalla, CodePage codePage) {
    const bool caja = v == Variante::Caja;

    QList<QJsonObject> items;
    const QJsonValue itemsValue = payload.value(QStringLiteral("items"));
    if (itemsValue.isArray()) {
        const QJsonArray list = itemsValue.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject())
                return {{}, QStringLiteral("Item %1 de la impresion no es un objeto").arg(i + 1)};
            items.append(list.at(i).toObject());
        }
    } else if (!itemsValue.isUndefined() && !itemsValue.isNull()) {
        return {{}, QStringLiteral("Los items de la impresion no son una lista")};
    }
    if (!caja && items.isEmpty())
        return {};

    const bool comanda =
        textOf(payload.value(QStringLiteral("tipo")), QStringLiteral("ticket")) == QLatin1String("comanda");
    const QJsonValue empresaValue = payload.value(QStringLiteral("empresa"));
    const QJsonObject empresa = empresaValue.isObject() ? empresaValue.toObject() : QJsonObject{};

    Documento d(codePage);
    d.begin();
    d.cmd(kCentre);
    d.cmd(kBoldOn);
    d.cmd(kLarge);

    QString nombre = textOf(empresa.value(QStringLiteral("nombre"))).trimmed();
    if (nombre.isEmpty())
        nombre = caja ? pantalla.nombre : QString::fromLatin1(kNegocioPredeterminado);
    if (caja && comanda) {
        for (const QString &l : brandLines(nombre))
            d.line(l);
    } else if (esNegocioPredeterminado(nombre)) {
        d.line(QStringLiteral("DORVA LUNETA"));
        d.line(QStringLiteral("SAMPIR"));
    } else {
        d.line(nombre);
    }
    d.cmd(kNormal);

    if (comanda) {
        d.line(QStringLiteral("COMANDA"));
        if (caja)
            d.cmd(kNormal);
    }
    d.cmd(kBoldOff);

    if (!comanda) {
        QString web = textOf(empresa.value(QStringLiteral("sitio_web"))).trimmed();
        if (caja) {
            if (web.isEmpty())
                web = pantalla.web;
            d.line(web);
            QString correo = textOf(empresa.value(QStringLiteral("correo"))).trimmed();
            if (correo.isEmpty())
                correo = pantalla.correo;
            if (!correo.isEmpty())
                d.line(correo);
        } else if (!web.isEmpty()) {
            d.line(web);
        }
    }
    d.rule();

    d.cmd(kLeft);
    d.cmd(kBoldOn);
    d.line(QStringLiteral("Mesa: ") + textOf(payload.value(QStringLiteral("mesa"))));
    if (comanda) {
        if (present(payload, QStringLiteral("mesero")))
            d.line(QStringLiteral("Mesero: ") + textOf(payload.value(QStringLiteral("mesero"))));
        if (caja && present(payload, QStringLiteral("mesero_id")))
            d.line(QStringLiteral("ID Mesero: ") + textOf(payload.value(QStringLiteral("mesero_id"))));
        const QString titular = textOf(payload.value(QStringLiteral("titular"))).trimmed();
        if (!titular.isEmpty())
            d.line(QStringLiteral("Titular: ") + titular);
    }
    const QString fecha = textOf(payload.value(QStringLiteral("fecha")));
    if (caja || !fecha.isEmpty())
        d.line(QStringLiteral("Fecha: ") + fecha);
    d.cmd(kBoldOff);
    d.rule();

    if (comanda) {
        const QString comentario = textOf(payload.value(QStringLiteral("comentario")));
        if (!comentario.trimmed().isEmpty()) {
            d.cmd(kBoldOn);
            d.line(QStringLiteral("NOTA:"));
            d.cmd(kBoldOff);
            d.line(caja ? comentario : comentario.trimmed());
            d.rule();
        }
    }

    if (caja) {
        d.cmd(kBoldOn);
        d.line(comanda
                   ? QStringLiteral("ITEM") + QString(34, QLatin1Char(' ')) + QStringLiteral("CANT")
                   : QStringLiteral("ITEM") + QString(25, QLatin1Char(' ')) + QStringLiteral("CANT/TOTAL"));
        d.cmd(kBoldOff);
    }

    for (const QJsonObject &item : std::as_const(items)) {
        QString name = textOf(item.value(QStringLiteral("nombre")));
        if (caja && !present(item, QStringLiteral("nombre")))
            name = textOf(item.value(QStringLiteral("plato")));
        const QString cantidad = textOf(item.value(QStringLiteral("cantidad")), QStringLiteral("1"));
        if (comanda) {
            d.cmd(kBoldOn);
            d.cmd(kLarge);
            d.line(QStringLiteral("x") + cantidad);
            d.cmd(kTall);
            d.line(name.toUpper());
            d.cmd(kNormal);
            d.cmd(kBoldOff);
            d.line({});
        } else {
            d.cmd(kBoldOn);
            d.cmd(kTall);
            d.line(name.toUpper());
            if (caja) {
                d.cmd(kBoldOff);
                d.cmd(kNormal);
            } else {
                d.cmd(kNormal);
                d.cmd(kBoldOff);
            }
            d.line(QStringLiteral("Cantidad: x") + cantidad);
            if (present(item, QStringLiteral("total")))
                d.line(QStringLiteral("Total: ") +
                       money::pesos(json::toDouble(item.value(QStringLiteral("total")))));
            else
                d.line(caja ? QStringLiteral("Total: ") : QStringLiteral("Total: $0"));
            d.line({});
        }
    }

    if (caja || !comanda)
        d.rule();

    if (!comanda) {
        d.line(QStringLiteral("Subtotal:       ") +
               money::pesos(json::toDouble(payload.value(QStringLiteral("subtotal")))));
        d.line(QStringLiteral("Servicio (8%):  ") +
               money::pesos(json::toDouble(payload.value(QStringLiteral("servicio")))));
        if (caja) {
            d.cmd(kBoldOn);
            d.cmd(kLarge);
            d.cmd(kCentre);
        } else {
            d.cmd(kCentre);
            d.cmd(kBoldOn);
            d.cmd(kLarge);
        }
        d.line(QStringLiteral("TOTAL"));
        d.line(money::pesos(json::toDouble(payload.value(QStringLiteral("total")))));
        d.cmd(kNormal);
        d.cmd(kBoldOff);

        const QJsonValue qrValue = payload.value(QStringLiteral("qr"));
        if (qrValue.isObject() && present(qrValue.toObject(), QStringLiteral("data"))) {
            QString data = textOf(qrValue.toObject().value(QStringLiteral("data")));
            if (!caja)
                data = data.trimmed();
            if (!data.isEmpty()) {
                d.rule();
                d.line(QStringLiteral("Escanea para pagar"));
                QString error;
                if (!addQr(d.bytes(), data, v, &error))
                    return {{}, error};
            }
        }
    }

    d.cmd(kCentre);
    d.rule();
    d.line(comanda ? QStringLiteral("FIN COMANDA") : QStringLiteral("GRACIAS POR SU VISITA"));
    d.feed(caja ? 9 : 4);
    d.cmd(kCut);
    return {d.bytes(), {}};
}

} // namespace

namespace {

// The twelve Spanish accented letters, the only folding the QR data gets; every other character is
// returned unchanged.
char16_t foldTwelve(char16_t c) {
    switch (c) {
    case u'á':
        return u'a';
    case u'é':
        return u'e';
    case u'í':
        return u'i';
    case u'ó':
        return u'o';
    case u'ú':
        return u'u';
    case u'Á':
        return u'A';
    case u'É':
        return u'E';
    case u'Í':
        return u'I';
    case u'Ó':
        return u'O';
    case u'Ú':
        return u'U';
    case u'ñ':
        return u'n';
    case u'Ñ':
        return u'N';
    default:
        return c;
    }
}

// The plain-ASCII stand-in of each character from U+00A0 to U+00FF: its base letter for a letter,
// the nearest ASCII for the usual symbols, nullptr ("?") for the rest.
constexpr const char *kLatin1Fold[96] = {
    " ",     "!",     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // A0 no-break space, ¡
    nullptr, nullptr, "a",     "\"",    nullptr, nullptr, nullptr, nullptr, // A8 ª «
    "o",     nullptr, nullptr, nullptr, nullptr, "u",     nullptr, nullptr, // B0 ° µ
    nullptr, nullptr, "o",     "\"",    nullptr, nullptr, nullptr, "?",     // B8 º » ¿
    "A",     "A",     "A",     "A",     "A",     "A",     "AE",    "C",     // C0 À-Å Æ Ç
    "E",     "E",     "E",     "E",     "I",     "I",     "I",     "I",     // C8 È-Ë Ì-Ï
    "D",     "N",     "O",     "O",     "O",     "O",     "O",     "x",     // D0 Ð Ñ Ò-Ö ×
    "O",     "U",     "U",     "U",     "U",     "Y",     "TH",    "ss",    // D8 Ø Ù-Ü Ý Þ ß
    "a",     "a",     "a",     "a",     "a",     "a",     "ae",    "c",     // E0 à-å æ ç
    "e",     "e",     "e",     "e",     "i",     "i",     "i",     "i",     // E8 è-ë ì-ï
    "d",     "n",     "o",     "o",     "o",     "o",     "o",     nullptr, // F0 ð ñ ò-ö ÷
    "o",     "u",     "u",     "u",     "u",     "y",     "th",    "y",     // F8 ø ù-ü ý þ ÿ
};

// The upper halves (0x80-0xFF) of the supported code tables, as the printer's reference gives
// them; 0 where the table has no character.
constexpr char16_t kPc850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t kWpc1252[128] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const char16_t *upperHalf(CodePage codePage) {
    switch (codePage) {
    case CodePage::Pc850:
        return kPc850;
    case CodePage::Wpc1252:
        return kWpc1252;
    case CodePage::Ascii:
        break;
    }
    return nullptr;
}

// The byte of `c` in the table's upper half, or 0 when the table lacks it.
char inTable(const char16_t *upper, char32_t c) {
    // The lower bound also keeps c from being 0, which would match the empty places of a table. A
    // found byte is 0x80 or more, so 0 is free to mean "not there".
    if (!upper || c < 0x80 || c > 0xFFFF)
        return 0;
    // The position gives the byte. é is entry 2 in kPc850 and becomes 0x82; in kWpc1252 it is
    // entry 105 and becomes 0xE9.
    for (int i = 0; i < 128; ++i)
        if (upper[i] == c)
            return static_cast<char>(0x80 + i);
    return 0;
}

// Includes the Unicode breaks (next line, line separator, paragraph separator), which would
// otherwise end up as "?".
bool isLineBreak(char32_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text rule, appended to `out`: see safeText. With an upper half, the characters it holds are
// written as its bytes instead of being folded.
void appendText(QByteArray &out, QStringView text, const char16_t *upper) {
    // The order of the tests matters. Breaks and tabs become a space before the control test would
    // drop them, and the code table is tried before folding. "Piña", CR LF, "fría" gives "Pina
    // fria" without a table. The output may be longer than the input: ß folds to "ss".
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A character beyond the BMP is one character, and one "?", though Qt stores two units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The pair is read as one code point and its second half skipped. A lone surrogate is
            // left as it is and ends as "?".
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (isLineBreak(c) || c == u'\t') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i; // CR LF is one line break
            out.append(' ');
        } else if (c < 0x20 || c == 0x7F) {
            // dropped: a control character here would reach the printer as a command
        } else if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (const char b = inTable(upper, c)) {
            out.append(b);
        } else if (c >= 0xA0 && c <= 0xFF && kLatin1Fold[c - 0xA0]) {
            out.append(kLatin1Fold[c - 0xA0]);
        } else {
            out.append('?');
        }
    }
}

} // namespace

// Blanks and case are ignored, so " pc850 " is recognised. Any other name, the empty one included,
// falls back to ASCII, which needs no table in the printer.
CodePage codePageNamed(const QString &name) {
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("PC850"))
        return CodePage::Pc850;
    if (n == QLatin1String("WPC1252"))
        return CodePage::Wpc1252;
    return CodePage::Ascii;
}

CodePage installedCodePage() {
    return codePageNamed(InstallationSettings::current().printerCodePage);
}

QByteArray selectCodePage(CodePage codePage) {
    switch (codePage) {
    case CodePage::Pc850:
        return QByteArray("\x1B\x74\x02", 3);
    case CodePage::Wpc1252:
        return QByteArray("\x1B\x74\x10", 3);
    case CodePage::Ascii:
        break;
    }
    return {};
}

// The ASCII form of the rule encodeText applies, returned as a string: the result is what a
// printer without a code table would be sent.
QString safeText(const QString &text) {
    QByteArray ascii;
    ascii.reserve(text.size());
    appendText(ascii, text, nullptr);
    return QString::fromLatin1(ascii);
}

QByteArray encodeText(const QString &text, CodePage codePage) {
    QByteArray out;
    out.reserve(text.size());
    appendText(out, text, upperHalf(codePage));
    return out;
}

bool addQr(QByteArray &buffer, const QString &data, Variante variante, QString *error) {
    // The store command carries at most this much; past it a printer may take the rest of the data
    // for commands (and past 65,532 the two length bytes would wrap and make sure it does).
    if (data.size() > kQrMaxData) {
        if (error)
            *error = QStringLiteral("El codigo QR es demasiado largo para la impresora");
        return false;
    }
    QByteArray bytes(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char16_t c = foldTwelve(data.at(i).unicode());
        if (c > 0xFF) {
            if (error)
                *error =
                    QStringLiteral("El codigo QR contiene caracteres que la impresora no puede codificar");
            return false;
        }
        bytes[i] = static_cast<char>(c);
    }
    if (variante == Variante::Monitor)
        put(buffer, kCentre);
    put(buffer, kQrModel);
    put(buffer, kQrSize);
    put(buffer, kQrLevel);
    const qsizetype length = bytes.size() + 3;
    put(buffer, kQrStoreHead);
    buffer.append(static_cast<char>(length % 256));
    buffer.append(static_cast<char>((length / 256) % 256));
    buffer.append("\x31\x50\x30", 3);
    buffer.append(bytes);
    put(buffer, kQrPrint);
    return true;
}

// A run of two or more blanks in the name marks a line break: "CAFE  SOL" gives two lines, "CAFE
// SOL" one. The name is trimmed and defaulted first, so the list does not come back empty for a
// blank name.
QStringList brandLines(const QString &businessName) {
    QString name = businessName.trimmed();
    if (name.isEmpty())
        name = QString::fromLatin1(kNegocioPredeterminado);
    if (esNegocioPredeterminado(name))
        return {QStringLiteral("DORVA LUNETA"), QStringLiteral("SAMPIR")};
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    return name.split(gap, Qt::SkipEmptyParts);
}

EscPosResult crearEscPos(const QJsonObject &payload) {
    // No company data is passed, as the Monitor variant does not read it.
    return construir(payload, Variante::Monitor, {}, installedCodePage());
}

EscPosResult crearEscPosDesdePayload(const QJsonObject &payload, const QString &companyName,
                                     const QString &email, const QString &web) {
    return construir(payload, Variante::Caja, {companyName, email, web}, installedCodePage());
}

QString marcaTiempo(const QDateTime &now) {
    // Qt keeps milliseconds only, so the microsecond digits that follow when non-zero never do.
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

EscPosResult crearEscPosPruebaSistema() {
    return crearEscPosPruebaSistema(QDateTime::currentDateTime(), InstallationSettings::current().defaultWeb);
}

EscPosResult crearEscPosPruebaSistema(const QDateTime &now, const QString &web) {
    const QJsonObject payload{
        {QStringLiteral("tipo"), QStringLiteral("ticket")},
        {QStringLiteral("mesa"), QStringLiteral("mesa_prueba")},
        {QStringLiteral("fecha"), marcaTiempo(now)},
        {QStringLiteral("empresa"),
         QJsonObject{{QStringLiteral("nombre"), QString::fromLatin1(kNegocioPredeterminado)},
                     {QStringLiteral("sitio_web"), web}}},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Prueba caja")},
                                {QStringLiteral("cantidad"), 1},
                                {QStringLiteral("total"), 1000}}}},
        {QStringLiteral("subtotal"), 1000},
        {QStringLiteral("servicio"), 80},
        {QStringLiteral("total"), 1080},
    };
    return crearEscPos(payload);
}

QByteArray crearPaginaPruebaImpresora() {
    return crearPaginaPruebaImpresora(QDateTime::currentDateTime());
}

QByteArray crearPaginaPruebaImpresora(const QDateTime &now) {
    // Written directly, without a payload or construir, yet begin() still has to come first to
    // reset the printer and select the code page.
    Documento d(installedCodePage());
    d.begin();
    d.cmd(kCentre);
    d.cmd(kBoldOn);
    d.line(QStringLiteral("ORVANE"));
    d.cmd(kBoldOff);
    d.line(QStringLiteral("Prueba impresora predeterminada"));
    d.text(marcaTiempo(now));
    // The time was written with text, which adds no line end: the first of these three ends its
    // line and the other two leave blank ones.
    d.feed(3);
    d.cmd(kCut);
    return d.bytes();
}

} // namespace escpos
