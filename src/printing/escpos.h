#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// ESC/POS documents for 42-column thermal printers: bills ("ticket") and kitchen orders
// ("comanda") built from a print payload, plus the two fixed test documents. Everything here is a
// pure function of its arguments and of the installation's code table (installedCodePage); the
// bytes go unchanged to raw_printer::printRaw.
namespace escpos {

// A finished document, or the reason it could not be built (then `bytes` is empty: a document
// is never handed over half written).
struct EscPosResult {
    QByteArray bytes;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The two builders share one skeleton and differ in a handful of lines; see the implementation.
enum class Variante { Monitor, Caja };

// The business whose name is split over two header lines.
inline constexpr auto kNegocioPredeterminado = "DORVA LUNETA SAMPIR";
inline constexpr int kColumnas = 42;

// The background monitor's builder (kitchen jobs, bills from the queue, the system test ticket).
// An empty `bytes` with ok() means the payload had no items: nothing to print.
EscPosResult crearEscPos(const QJsonObject &payload);

// The cash register's builder: falls back to the company fields the screen has loaded
// (`companyName` for a blank empresa.nombre, `web` and `email` for blank contact fields). Never
// empty when ok().
EscPosResult crearEscPosDesdePayload(const QJsonObject &payload, const QString &companyName,
                                     const QString &email, const QString &web);

// The system test ticket: a one-item bill of the special-cased business, built by the monitor
// variant. `web` defaults to the installation's business web address, `now` to the local time.
EscPosResult crearEscPosPruebaSistema();
EscPosResult crearEscPosPruebaSistema(const QDateTime &now, const QString &web);

// The printer test page: a few centred lines and a cut, independent of any payload.
QByteArray crearPaginaPruebaImpresora();
QByteArray crearPaginaPruebaImpresora(const QDateTime &now);

// The test documents' time stamp: "YYYY-MM-DD HH:MM:SS.mmm".
QString marcaTiempo(const QDateTime &now);

// Appends the QR block (the monitor variant centres first). The data is length-prefixed, so it is
// never read as commands: it keeps every character, has only the twelve Spanish accented letters
// (á é í ó ú Á É Í Ó Ú ñ Ñ) folded, and is written one byte per character (ISO 8859-1) whatever
// the code table; a character outside ISO 8859-1, or data longer than the store command carries
// (7,089 characters), appends nothing and returns false with a message in `error`.
bool addQr(QByteArray &buffer, const QString &data, Variante variante, QString *error);

// How text is written. The printer starts in a table whose upper half differs from model to model,
// so by default text is folded to plain ASCII, which every printer prints the same. An installation
// whose printers take a known table names it ([printing] code_page) and gets its accents: each
// document then selects that table (ESC t n) right after initialising.
enum class CodePage { Ascii, Pc850, Wpc1252 };

// "PC850" or "WPC1252" (any case, spaces around ignored); anything else, empty included, is Ascii.
CodePage codePageNamed(const QString &name);
// The table of this installation's settings.
CodePage installedCodePage();
// ESC t n for the table (n = 2 for PC850, 16 for WPC1252); nothing for Ascii.
QByteArray selectCodePage(CodePage codePage);

// The text rule, so that text can never become a printer command: every C0 control character
// and DEL is dropped, except that a line break (CR, LF, CR LF, VT, FF, NEL, LS, PS) or a tab
// becomes one space. Then every Latin-1 letter is folded to its base letter (è -> e, Ñ -> N,
// ß -> ss), ¿ ¡ ° º ª « » and the no-break space to their nearest ASCII, and anything else beyond
// ASCII becomes "?". The result is plain printable ASCII.
QString safeText(const QString &text);

// A text run as printed: the text rule, then one byte per character. With a code table, the
// characters that table holds are written in it (only the folding step is skipped for them).
QByteArray encodeText(const QString &text, CodePage codePage = CodePage::Ascii);

// The header lines of a business name: trimmed, the default business when blank, the default
// business on two lines, otherwise split at runs of two or more spaces.
QStringList brandLines(const QString &businessName);

} // namespace escpos
