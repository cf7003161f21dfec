#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the sign-up form accepts before anything is sent: it turns away test data and filler
// ("Prueba Prueba SAS", "aaaa1", a password made of the user name). Pure functions over texts, so
// the form's every rule is tested without a screen or a server.
namespace registro {

// The ten fields of the form, as typed.
struct Formulario {
    QString restauranteNombre;
    QString nit;
    QString telefono;
    QString direccion;
    QString correo;
    QString documentoIdentidad;
    QString sitioWeb;
    QString adminNombre;
    QString username;
    QString password;

    // Every field trimmed, as the rules read it and the server gets it. The texts are also put in
    // composed Unicode form (an accent typed as a separate mark still counts as a letter), all but
    // the password, which must reach the server exactly as the login screen will send it.
    Formulario limpio() const;
};

// Company names that are filler, not a business.
const QStringList &palabrasEmpresaRelleno();
// User names nobody may take.
const QStringList &usuariosReservados();
// Words no password may contain.
const QStringList &palabrasPasswordDebil();

// A name that looks like a real business: more than 3 characters, at least 3 letters, no run of
// four equal characters, not a filler word (nor one written twice), only letters, digits, blank and
// . , & ( ) -.
bool nombreEmpresaSerio(const QString &nombre);
// At least two parts longer than one character, no digit, no run of four, only letters, white
// space, apostrophe and hyphen.
bool nombrePersonaReal(const QString &nombre);
// 4 to 30 characters, a letter first, then letters, digits, period or underscore; not reserved and
// without a run of four.
bool usernameValido(const QString &username);
// At least 10 characters without blanks, with upper and lower case, a digit and a symbol, without
// the user name, the company name or a weak word inside.
bool passwordSegura(const QString &password, const QString &username, const QString &empresa);

// The first rule the form breaks, as the message to show; nothing when the form is acceptable.
// Reads the fields trimmed.
std::optional<QString> validarRegistro(const Formulario &form);

} // namespace registro
