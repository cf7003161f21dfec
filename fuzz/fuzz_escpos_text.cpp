// The text rule: whatever the text, what reaches paper is printable and holds no command byte.
#include "fuzz_support.h"

#include "printing/escpos.h"

#include <QString>

namespace {
bool printableAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray raw = fuzz::bytes(data, size);
    // The same bytes read as UTF-8 and as UTF-16, so lone surrogates and every code unit appear.
    const QString utf8 = QString::fromUtf8(raw);
    const QString utf16(reinterpret_cast<const QChar *>(raw.constData()), raw.size() / 2);
    for (const QString &text : {utf8, utf16}) {
        FUZZ_CHECK(printableAscii(escpos::safeText(text)));
        for (escpos::CodePage table :
             {escpos::CodePage::Ascii, escpos::CodePage::Pc850, escpos::CodePage::Wpc1252}) {
            const QByteArray encoded = escpos::encodeText(text, table);
            for (const char byte : encoded)
                FUZZ_CHECK(uchar(byte) >= 0x20 && uchar(byte) != 0x7F);
        }
        (void)escpos::brandLines(text);
        (void)escpos::codePageNamed(text);
        QByteArray buffer;
        QString error;
        const bool added = escpos::addQr(buffer, text, escpos::Variante::Caja, &error);
        FUZZ_CHECK(added || (buffer.isEmpty() && !error.isEmpty()));
    }
    return 0;
}
