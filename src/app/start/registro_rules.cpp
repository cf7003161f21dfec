/*
 * Decides whether a sign-up form is acceptable, and answers with the message for the first rule it
 * breaks. validarRegistro takes a cleaned copy of the form and passes its fields through the name,
 * user and password checks and a few patterns of its own. Those checks share small helpers for
 * letters, repeated characters and alphanumeric reduction. Nothing is kept between calls except
 * constant word lists and patterns, each built at first use.
 */
#include "app/start/registro_rules.h"

#include <QRegularExpression>

namespace registro {

namespace {

// Whole-text patterns: "\A(?:...)\z", so a trailing line break never passes the way "$" lets it.
// Unicode-aware: white space includes the non-breaking kinds a pasted text may carry.
QRegularExpression whole(const QString &pattern) {
    // anchoredPattern wraps the text in a group, so alternatives inside a pattern are anchored as
    // a whole.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// Unanchored counterpart of whole(): a match anywhere in the text counts.
QRegularExpression part(const QString &pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Letters are the ASCII ones plus the Latin-1 range U+00C0 to U+00FF.
const QRegularExpression &letra() {
    static const QRegularExpression re = part(QStringLiteral("[a-zA-Z\\x{00C0}-\\x{00FF}]"));
    return re;
}

// One character followed by at least three copies of itself.
bool tieneRachaDeCuatro(const QString &texto) {
    // The group takes one character and \1{3,} needs three more of it: "aaa" passes, "aaaa" is a
    // run. Case matters here, so callers pass lower-cased text.
    static const QRegularExpression re = part(QStringLiteral("(.)\\1{3,}"));
    return re.match(texto).hasMatch();
}

// Lower case with everything outside a-z and 0-9 removed.
QString soloAlfanumerico(const QString &texto) {
    // Works only after toLower(), since capitals are outside the kept set: "Juan.Perez" gives
    // "juanperez".
    static const QRegularExpression re = part(QStringLiteral("[^a-z0-9]"));
    return texto.toLower().remove(re);
}

QString limpiar(const QString &texto) {
    return texto.trimmed().normalized(QString::NormalizationForm_C);
}

} // namespace

Formulario Formulario::limpio() const {
    // Positional initialisation: the order must follow the declaration of Formulario, because
    // every field is a QString and a swap would still compile.
    return {limpiar(restauranteNombre), limpiar(nit),         limpiar(telefono),
            limpiar(direccion),         limpiar(correo),      limpiar(documentoIdentidad),
            limpiar(sitioWeb),          limpiar(adminNombre), limpiar(username),
            password.trimmed()};
}

const QStringList &palabrasEmpresaRelleno() {
    static const QStringList words{
        QStringLiteral("test"),        QStringLiteral("prueba"), QStringLiteral("demo"),
        QStringLiteral("asdf"),        QStringLiteral("qwerty"), QStringLiteral("empresa"),
        QStringLiteral("restaurante"), QStringLiteral("xxx"),    QStringLiteral("12345")};
    return words;
}

const QStringList &usuariosReservados() {
    static const QStringList words{QStringLiteral("admin"),  QStringLiteral("administrador"),
                                   QStringLiteral("test"),   QStringLiteral("prueba"),
                                   QStringLiteral("demo"),   QStringLiteral("user"),
                                   QStringLiteral("usuario")};
    return words;
}

// Compared against a lower-cased password, so entries must be lower case.
const QStringList &palabrasPasswordDebil() {
    static const QStringList words{QStringLiteral("password"),   QStringLiteral("contrasena"),
                                   QStringLiteral("contraseña"), QStringLiteral("qwerty"),
                                   QStringLiteral("123456"),     QStringLiteral("orvane")};
    return words;
}

bool nombreEmpresaSerio(const QString &nombre) {
    const QString name = nombre.trimmed();
    const QString lower = name.toLower();
    if (name.size() <= 3)
        return false;
    int letras = 0;
    // Counts letters one match at a time, so digits and punctuation don't help: "AB 123" has two
    // and is refused.
    for (auto it = letra().globalMatch(name); it.hasNext(); it.next())
        ++letras;
    if (letras <= 2)
        return false;
    if (tieneRachaDeCuatro(lower))
        return false;
    // A filler word is refused alone or doubled, not merely present: "Restaurante" and "Prueba
    // Prueba SAS" fail, while "Restaurante El Sol" passes.
    for (const QString &word : palabrasEmpresaRelleno())
        if (lower == word || lower.contains(word + QLatin1Char(' ') + word))
            return false;
    static const QRegularExpression permitido =
        whole(QStringLiteral("[a-zA-Z\\x{00C0}-\\x{00FF}0-9 .,&()\\-]+"));
    return permitido.match(name).hasMatch();
}

bool nombrePersonaReal(const QString &nombre) {
    const QString name = nombre.trimmed();
    static const QRegularExpression espacios = part(QStringLiteral("\\s+"));
    int largas = 0;
    // Single-character parts are skipped, not refused: "J Perez" has one long part and fails, "Ana
    // J Perez" has two and passes.
    for (const QString &p : name.split(espacios, Qt::SkipEmptyParts))
        if (p.size() > 1)
            ++largas;
    if (largas < 2)
        return false;
    static const QRegularExpression digito = part(QStringLiteral("[0-9]"));
    if (digito.match(name).hasMatch() || tieneRachaDeCuatro(name.toLower()))
        return false;
    static const QRegularExpression permitido = whole(QStringLiteral("[a-zA-Z\\x{00C0}-\\x{00FF}\\s'\\-]+"));
    return permitido.match(name).hasMatch();
}

bool usernameValido(const QString &username) {
    // One leading letter plus 3 to 29 more characters gives the 4 to 30 limit.
    static const QRegularExpression forma = whole(QStringLiteral("[a-zA-Z][a-zA-Z0-9._]{3,29}"));
    if (!forma.match(username).hasMatch())
        return false;
    const QString lower = username.trimmed().toLower();
    // The list is matched against the whole name, so "Admin" is refused but "admin1" is not.
    return !usuariosReservados().contains(lower) && !tieneRachaDeCuatro(lower);
}

bool passwordSegura(const QString &password, const QString &username, const QString &empresa) {
    static const QRegularExpression blanco = part(QStringLiteral("\\s"));
    if (password.size() < 10 || blanco.match(password).hasMatch())
        return false;
    static const QRegularExpression mayuscula = part(QStringLiteral("[A-Z]"));
    static const QRegularExpression minuscula = part(QStringLiteral("[a-z]"));
    static const QRegularExpression digito = part(QStringLiteral("[0-9]"));
    static const QRegularExpression simbolo = part(QStringLiteral("[^A-Za-z0-9]"));
    // Each class must appear at least once, in any position.
    for (const QRegularExpression *re : {&mayuscula, &minuscula, &digito, &simbolo})
        if (!re->match(password).hasMatch())
            return false;
    const QString p = password.toLower();
    const QString u = soloAlfanumerico(username);
    const QString c = soloAlfanumerico(empresa);
    // Names reduced to three characters or fewer are not searched for, as they would turn up by
    // chance, and an empty one is contained in every text. With the company "El Sol", reduced to
    // "elsol", the password "Elsol#2024x" is refused.
    if ((u.size() > 3 && p.contains(u)) || (c.size() > 3 && p.contains(c)))
        return false;
    for (const QString &word : palabrasPasswordDebil())
        if (p.contains(word))
            return false;
    return true;
}

std::optional<QString> validarRegistro(const Formulario &form) {
    const Formulario f = form.limpio();
    // Phone, address and website are absent from this list, so they may stay empty. Testing the
    // cleaned copy makes a field of blanks count as empty.
    for (const QString *requerido : {&f.restauranteNombre, &f.nit, &f.correo, &f.documentoIdentidad,
                                     &f.adminNombre, &f.username, &f.password})
        if (requerido->isEmpty())
            return QStringLiteral("Completa los campos obligatorios");
    if (!nombreEmpresaSerio(f.restauranteNombre))
        return QStringLiteral("Ingresa un nombre real de empresa, sin pruebas ni relleno");
    // [0-9] rather than \d, which under the Unicode option would also accept digits of other
    // scripts. Separators are refused too: "900123-4" fails.
    static const QRegularExpression nit = whole(QStringLiteral("[0-9]{5,15}"));
    if (!nit.match(f.nit).hasMatch())
        return QStringLiteral("El NIT debe contener solo números");
    static const QRegularExpression documento = whole(QStringLiteral("[0-9]+"));
    if (!documento.match(f.documentoIdentidad).hasMatch())
        return QStringLiteral("El documento de identidad debe contener solo números");
    if (!nombrePersonaReal(f.adminNombre))
        return QStringLiteral("Ingresa el nombre real del administrador");
    if (!usernameValido(f.username))
        return QStringLiteral("El usuario debe verse real: 4 a 30 caracteres, letras y sin relleno");
    // Runs after the user and company names have passed their own checks, and needs both to look
    // for them inside the password.
    if (!passwordSegura(f.password, f.username, f.restauranteNombre))
        return QStringLiteral(
            "La contrasena debe tener minimo 10 caracteres, mayuscula, minuscula, numero y simbolo");
    static const QRegularExpression correo = whole(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+"));
    if (!correo.match(f.correo).hasMatch())
        return QStringLiteral("Ingresa un correo válido");
    // The scheme is optional and anything on the same line may follow the domain: "sol.com/menu"
    // passes, "localhost" has no dot and fails.
    static const QRegularExpression web =
        whole(QStringLiteral("(https?://)?[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}.*"));
    if (!f.sitioWeb.isEmpty() && !web.match(f.sitioWeb).hasMatch())
        return QStringLiteral("Ingresa una página web válida o deja el campo vacío");
    return std::nullopt;
}

} // namespace registro
