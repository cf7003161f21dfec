/*
 * Writes peso amounts as text and reads typed amounts and quantities back into numbers. The two
 * readers first match the trimmed input against fixed patterns, reduce it to plain digits with a
 * decimal point, and let leido() convert that; each refusal goes through fallo(), which leaves the
 * value at 0 and the text empty. Callers have to look at the result's state before using its
 * number, since 0 is also a valid amount.
 */
#include "common/money.h"

#include "common/json_readers.h"

#include <QRegularExpression>
#include <cmath>

namespace money {

QString formatAmount(double amount) {
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    const double r = std::round(amount); // halves away from zero
    // Catches negative zero as well: -0.4 rounds to -0, which would print as "-0".
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(r, 'f', 0);
}

QString pesos(double amount) {
    return QLatin1Char('$') + formatAmount(amount);
}

QString decimalPatternCO(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const bool negative = value < 0;
    // Rounding to thousandths comes before the split so that a carry reaches the whole part:
    // 0.9996 becomes 1000 thousandths, that is whole 1 and fraction 0, not a fraction of 1000. The
    // sign is set aside until the end.
    const double scaled = std::round(std::fabs(value) * 1000.0);
    const double whole = std::floor(scaled / 1000.0);
    const int fraction = static_cast<int>(scaled - whole * 1000.0);
    QString digits = QString::number(whole, 'f', 0);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A point goes before a digit when the digits left are a multiple of three: in "1234567"
        // that is at index 1 (six left) and index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits.at(i);
    }
    if (fraction > 0) {
        // Padding keeps the leading zeros of the fraction: 1.05 has fraction 50, written "050" and
        // trimmed to "05", giving "1,05".
        QString frac = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        grouped += QLatin1Char(',') + frac;
    }
    // A value that rounded to nothing, such as -0.0001, stays "0" without a sign.
    if (negative && (whole > 0 || fraction > 0))
        grouped.prepend(QLatin1Char('-'));
    return grouped;
}

namespace {

// The longest integer part a field takes: beyond it a double no longer holds every peso.
constexpr int kMaxDigitos = 12;

// Expects digits with at most a decimal point. The text is rebuilt from the number, so "0012.50"
// comes out as "12.5".
Lectura leido(const QString &digits) {
    Lectura out;
    bool ok = false;
    out.valor = digits.toDouble(&ok);
    if (!ok || !std::isfinite(out.valor)) {
        out.fallo = Lectura::Invalido;
        return out;
    }
    out.texto = json::numberText(out.valor);
    return out;
}

Lectura fallo(Lectura::Fallo f) {
    Lectura out;
    out.fallo = f;
    return out;
}

} // namespace

QString textoAmbiguo() {
    return QStringLiteral(
        "Monto ambiguo: escribe los miles con punto (12.500) y los centavos con coma (12.500,50)");
}

Lectura leerPesos(const QString &typed, int maxDecimales) {
    QString v = typed.trimmed();
    if (v.startsWith(QLatin1Char('$')))
        v = v.mid(1).trimmed();
    if (v.isEmpty())
        return fallo(Lectura::Vacio);
    static const QRegularExpression allowed(QStringLiteral("^[0-9.,]+$"));
    if (!allowed.match(v).hasMatch())
        return fallo(Lectura::Invalido);
    // The three forms exclude each other: grouped needs exactly three digits after each point,
    // plainComma allows no point, and plainPoint takes one or two digits after it. So "12.500" is
    // 12500 while "12.50" is twelve and a half.
    static const QRegularExpression grouped(QStringLiteral("^(\\d{1,3}(?:\\.\\d{3})+)(?:,(\\d+))?$"));
    static const QRegularExpression plainComma(QStringLiteral("^(\\d+)(?:,(\\d+))?$"));
    static const QRegularExpression plainPoint(QStringLiteral("^(\\d+)\\.(\\d{1,2})$"));
    QString whole;
    QString cents;
    if (const auto m = grouped.match(v); m.hasMatch()) {
        whole = m.captured(1).remove(QLatin1Char('.'));
        cents = m.captured(2);
    } else if (const auto c = plainComma.match(v); c.hasMatch()) {
        whole = c.captured(1);
        cents = c.captured(2);
        // "12,500": thousands to some, twelve and a half pesos to others.
        if (cents.size() == 3)
            return fallo(Lectura::Ambiguo);
    } else if (const auto p = plainPoint.match(v); p.hasMatch()) {
        whole = p.captured(1);
        cents = p.captured(2);
    } else {
        // Points and commas in any other arrangement ("12,500.50", "1.23.4", "12.5000").
        return fallo(v.contains(QLatin1Char(',')) && v.contains(QLatin1Char('.')) ? Lectura::Ambiguo
                                                                                  : Lectura::Invalido);
    }
    // Leading zeros count toward the limit. "12.500,500" ends here as invalid with the default of
    // two decimals, because its grouping already settles what the comma means.
    if (whole.size() > kMaxDigitos || cents.size() > maxDecimales)
        return fallo(Lectura::Invalido);
    return leido(cents.isEmpty() ? whole : whole + QLatin1Char('.') + cents);
}

// The same text can differ from leerPesos(): "1.500" is one and a half here and fifteen hundred
// there.
Lectura leerCantidad(const QString &typed, int maxDecimales) {
    const QString v = typed.trimmed();
    if (v.isEmpty())
        return fallo(Lectura::Vacio);
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:[.,](\\d+))?$"));
    const QRegularExpressionMatch m = re.match(v);
    if (!m.hasMatch() || m.captured(1).size() > kMaxDigitos || m.capturedLength(2) > maxDecimales)
        return fallo(Lectura::Invalido);
    Lectura out = leido(m.captured(1) + (m.hasCaptured(2) ? QLatin1Char('.') + m.captured(2) : QString()));
    // What the user wrote, with a point: "2,50" is sent as "2.50", the way it was typed.
    if (out.ok())
        out.texto = QString(v).replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

} // namespace money
