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

// What a peso or quantity field holds, read. `texto` is the number as the servers read it
// ("12500", "2.5"), sent in place of what was typed.
struct Lectura {
    enum Fallo { Ninguno, Vacio, Invalido, Ambiguo };
    Fallo fallo = Ninguno;
    double valor = 0;
    QString texto;
    bool ok() const { return fallo == Ninguno; }
};

// A peso amount as people in Colombia write it: "12.500" and "1.234.567" are grouped thousands,
// a comma starts the cents ("12.500,50", "12500,5"); a lone point before one or two digits is a
// decimal point ("12500.5", the form the servers send). A leading "$" is allowed. A comma before
// three digits ("12,500") or a point and a comma in the other order could mean either, so they are
// refused as ambiguous; more than `maxDecimales` cents, signs and letters are invalid.
Lectura leerPesos(const QString &typed, int maxDecimales = 2);

// A quantity: digits with a decimal point or a decimal comma ("2.5", "2,5"), at most
// `maxDecimales` of them, never negative. The point is a decimal point, as the screens show it.
Lectura leerCantidad(const QString &typed, int maxDecimales = 4);

// The message for an amount that could be read two ways.
QString textoAmbiguo();

} // namespace money
