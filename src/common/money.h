#pragma once

#include <QString>

namespace money {

// Whole pesos as printed on bills and the service-floor screens: rounded half away from zero, no
// thousands separator, "-" for negatives (1080 -> "1080", 12500.5 -> "12501").
QString formatAmount(double amount);

// "$" + formatAmount.
QString pesos(double amount);

// The es_CO decimal pattern of the dashboard: "." between thousands, "," before at most three
// decimals, trailing zeros dropped (1234567.5 -> "1.234.567,5").
QString decimalPatternCO(double value);

} // namespace money
