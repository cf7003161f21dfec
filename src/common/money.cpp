/*
 * Formats amounts as text, either as plain whole pesos or grouped with decimals. Input that is not
 * finite prints as "0".
 */
#include "common/money.h"

#include <cmath>

namespace money {

QString formatAmount(double amount) {
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    const double r = std::round(amount); // halves away from zero
    // Also catches negative zero: -0.4 rounds to it and must not print a sign.
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(r, 'f', 0);
}

QString pesos(double amount) { return QLatin1Char('$') + formatAmount(amount); }

QString decimalPatternCO(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const bool negative = value < 0;
    // Rounding to thousandths before the split lets a carry reach the whole part: 1.9996 becomes
    // 2000 thousandths, so "2".
    const double scaled = std::round(std::fabs(value) * 1000.0);
    const double whole = std::floor(scaled / 1000.0);
    const int fraction = static_cast<int>(scaled - whole * 1000.0);
    QString digits = QString::number(whole, 'f', 0);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits.at(i);
    }
    if (fraction > 0) {
        // Padding keeps the place value: 50 thousandths become "050", then "05".
        QString frac = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        grouped += QLatin1Char(',') + frac;
    }
    // -0.0004 rounds to nothing and loses its sign.
    if (negative && (whole > 0 || fraction > 0))
        grouped.prepend(QLatin1Char('-'));
    return grouped;
}

} // namespace money
