/*
 * Checks the sign-up form rules as plain functions, with no server, screen or event loop. Tables
 * of input and expected result cover each rule by itself, mostly with pairs that sit on either
 * side of a limit. validarRegistro() is then tested as the combination: it goes through the rules
 * in a fixed order and returns the message of the first one broken, or nothing for a good form.
 * Its rows start from one accepted form and change just the fields they are about. The last test
 * covers limpio(), which tidies the fields.
 */
#include "app/start/registro_rules.h"

#include <QTest>

using registro::Formulario;

// Needed for the "form" column of validarRegistro_data(), which carries whole forms.
Q_DECLARE_METATYPE(Formulario)

namespace {

// A form every rule accepts.
Formulario valido() {
    // Positional, in the order of Formulario's fields. If a rule becomes stricter and refuses a
    // value here, many rows of validarRegistro_data() fail at once, for a reason they aren't
    // about.
    return {QStringLiteral("La Fonda de María"),
            QStringLiteral("900456789"),
            QStringLiteral("604 555 0199"),
            QStringLiteral("Calle 10 # 43-12, Medellín"),
            QStringLiteral("contacto@lafonda.com.co"),
            QStringLiteral("1037654321"),
            QStringLiteral("lafonda.com.co"),
            QStringLiteral("Ana María Pérez"),
            QStringLiteral("aperez"),
            QStringLiteral("Bandeja#Paisa9")};
}

// The messages stand in the order in which the rules are tried, and the numbers 1 to 9 in the row
// names below follow it. They are compared letter by letter, so an accent added or dropped in the
// text shows up as a failure.
const QString kObligatorios = QStringLiteral("Completa los campos obligatorios");
const QString kEmpresa = QStringLiteral("Ingresa un nombre real de empresa, sin pruebas ni relleno");
const QString kNit = QStringLiteral("El NIT debe contener solo números");
const QString kDocumento = QStringLiteral("El documento de identidad debe contener solo números");
const QString kAdmin = QStringLiteral("Ingresa el nombre real del administrador");
const QString kUsuario =
    QStringLiteral("El usuario debe verse real: 4 a 30 caracteres, letras y sin relleno");
const QString kPassword =
    QStringLiteral("La contrasena debe tener minimo 10 caracteres, mayuscula, minuscula, numero y simbolo");
const QString kCorreo = QStringLiteral("Ingresa un correo válido");
const QString kWeb = QStringLiteral("Ingresa una página web válida o deja el campo vacío");

} // namespace

class TestRegistroRules : public QObject {
    Q_OBJECT
private slots:
    void wordLists();
    void nombreEmpresaSerio_data();
    void nombreEmpresaSerio();
    void nombrePersonaReal_data();
    void nombrePersonaReal();
    void usernameValido_data();
    void usernameValido();
    void passwordSegura_data();
    void passwordSegura();
    void validarRegistro_data();
    void validarRegistro();
    void limpio();
};

// Pins content and order. Adding a word to a list means adding it here, and the rows below may
// need a look, since their examples are built on these words.
void TestRegistroRules::wordLists() {
    QCOMPARE(registro::palabrasEmpresaRelleno(), (QStringList{"test", "prueba", "demo", "asdf", "qwerty",
                                                              "empresa", "restaurante", "xxx", "12345"}));
    QCOMPARE(registro::usuariosReservados(),
             (QStringList{"admin", "administrador", "test", "prueba", "demo", "user", "usuario"}));
    QCOMPARE(
        registro::palabrasPasswordDebil(),
        (QStringList{"password", "contrasena", QStringLiteral("contraseña"), "qwerty", "123456", "orvane"}));
}

void TestRegistroRules::nombreEmpresaSerio_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("serio");
    QTest::newRow("La Fonda de María") << QStringLiteral("La Fonda de María") << true;
    // The same placeholder twice is refused even with "SAS" behind it, while one placeholder
    // within a longer name passes, as in "Restaurante El Cielo" below.
    QTest::newRow("placeholder word twice") << QStringLiteral("Prueba Prueba SAS") << false;
    QTest::newRow("a placeholder word alone") << QStringLiteral("Restaurante") << false;
    // The list holds "demo" in lower case, so the comparison ignores case.
    QTest::newRow("placeholder in capitals") << QStringLiteral("DEMO") << false;
    QTest::newRow("placeholder inside a real name") << QStringLiteral("Restaurante El Cielo") << true;
    // Refused for the repeated placeholder and not for a run: the blank splits the x's into three
    // and three.
    QTest::newRow("xxx twice") << QStringLiteral("Asadero xxx xxx") << false;
    // Three letters would satisfy the letter count, so the refusal comes from the total length.
    QTest::newRow("3 characters") << QStringLiteral("Olé") << false;
    // Eight characters, but only A and B are letters. The next row has three letters and passes.
    QTest::newRow("2 letters") << QStringLiteral("A1 B2 33") << false;
    QTest::newRow("3 letters, digits") << QStringLiteral("ABC 123") << true;
    QTest::newRow("run of four") << QStringLiteral("Cafeeee Central") << false;
    // Blanks count as a run like any other character.
    QTest::newRow("run of four blanks") << QStringLiteral("Casa    Vieja") << false;
    QTest::newRow("punctuation allowed")
        << QStringLiteral("Arepas & Jugos (Sede 2), S.A.S. - Centro") << true;
    QTest::newRow("exclamation mark") << QStringLiteral("¡Qué Rico!") << false;
    QTest::newRow("Latin-1 letters") << QStringLiteral("Sazón Ñañe Ü") << true;
    // Ł and ź lie above U+00FF. The ó between them would be accepted, as the row before shows.
    QTest::newRow("letter beyond Latin-1") << QStringLiteral("Ajiaco Łódź") << false;
    QTest::newRow("trailing line break") << QStringLiteral("La Fonda\n") << true; // trimmed
    // Blanks between words are fine, but a line break isn't a blank to this rule. At the end, as
    // in the row above, it is trimmed away first.
    QTest::newRow("inner line break") << QStringLiteral("La\nFonda") << false;
}

void TestRegistroRules::nombreEmpresaSerio() {
    QFETCH(QString, nombre);
    QFETCH(bool, serio);
    QCOMPARE(registro::nombreEmpresaSerio(nombre), serio);
}

// The rule asks for two parts of at least two letters each. "Ana P" has one such part and fails;
// "Ana P Gómez" has two, and the initial between them does no harm.
void TestRegistroRules::nombrePersonaReal_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("real");
    QTest::newRow("one part") << QStringLiteral("Ana") << false;
    QTest::newRow("Ana María Pérez") << QStringLiteral("Ana María Pérez") << true;
    QTest::newRow("a digit") << QStringLiteral("Ana 2 Pérez") << false;
    QTest::newRow("second part one letter") << QStringLiteral("Ana P") << false;
    QTest::newRow("two parts with initials") << QStringLiteral("Ana P Gómez") << true;
    QTest::newRow("apostrophe and hyphen") << QStringLiteral("Luz-Marina O'Connor") << true;
    // Parts may be separated by any white space, and several tabs in a row don't create an empty
    // part that counts against the name.
    QTest::newRow("tabs between") << QStringLiteral("Juan\t\tRamírez") << true;
    QTest::newRow("run of four") << QStringLiteral("Juaaaan Ramírez") << false;
    QTest::newRow("period") << QStringLiteral("Juan Ramírez Jr.") << false;
    // Nothing is left after trimming, so there are no parts and the result is false, without
    // special treatment by the caller.
    QTest::newRow("blank") << QStringLiteral("   ") << false;
}

void TestRegistroRules::nombrePersonaReal() {
    QFETCH(QString, nombre);
    QFETCH(bool, real);
    QCOMPARE(registro::nombrePersonaReal(nombre), real);
}

void TestRegistroRules::usernameValido_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("valido");
    QTest::newRow("jperez") << QStringLiteral("jperez") << true;
    QTest::newRow("reserved admin") << QStringLiteral("admin") << false;
    // Reserved names are matched without regard to case.
    QTest::newRow("reserved in capitals") << QStringLiteral("Usuario") << false;
    // Five characters, starting with a letter, and not reserved, so only the run of four a's can
    // refuse it.
    QTest::newRow("run of four") << QStringLiteral("aaaa1") << false;
    QTest::newRow("a single letter") << QStringLiteral("a") << false;
    QTest::newRow("3 characters") << QStringLiteral("jpe") << false;
    // The shortest accepted length; the row above is one character shorter.
    QTest::newRow("4 characters") << QStringLiteral("jpe1") << true;
    QTest::newRow("period and underscore") << QStringLiteral("j.perez_01") << true;
    QTest::newRow("digit first") << QStringLiteral("1perez") << false;
    QTest::newRow("blank inside") << QStringLiteral("j perez") << false;
    // Unlike the names of companies and people, a user name takes no accented letters.
    QTest::newRow("accented letter") << QStringLiteral("jpérez") << false;
    // 1 + 2 x 10 + 9 = 30 characters, the longest accepted length. The row after it has 1 + 3 x 10
    // = 31 and fails.
    QTest::newRow("30 characters") << QStringLiteral("j").repeated(1) +
                                          QStringLiteral("perez12345").repeated(2) +
                                          QStringLiteral("abcdefghi")
                                   << true;
    QTest::newRow("31 characters") << QStringLiteral("j") + QStringLiteral("perez12345").repeated(3) << false;
}

void TestRegistroRules::usernameValido() {
    QFETCH(QString, username);
    QFETCH(bool, valido);
    QCOMPARE(registro::usernameValido(username), valido);
}

// The refused rows keep to the other requirements as far as they can, so that each shows one
// reason. User name and company are columns because the password may not contain either.
void TestRegistroRules::passwordSegura_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<bool>("segura");
    const QString fonda = QStringLiteral("La Fonda de María");
    QTest::newRow("strong") << QStringLiteral("Bandeja#Paisa9") << "jperez" << fonda << true;
    // Found despite the capital J, so the comparison ignores case.
    QTest::newRow("contains the user name") << QStringLiteral("Jperez#2024") << "jperez" << fonda << false;
    // "j.perez" itself doesn't occur in the password; "jperez" does, once the period is taken out.
    QTest::newRow("user name without its period")
        << QStringLiteral("xJPerez#2024") << "j.perez" << fonda << false;
    // A three-letter user name is too short to be held against the password, since it would turn
    // up by chance in ordinary words.
    QTest::newRow("short user name may appear") << QStringLiteral("Ana#2024xyz") << "ana" << fonda << true;
    // The company is compared without its blanks: "La Fonda" becomes "lafonda", which is how the
    // password begins.
    QTest::newRow("contains the company")
        << QStringLiteral("LaFonda#2024") << "jperez" << QStringLiteral("La Fonda") << false;
    QTest::newRow("orvane in any case") << QStringLiteral("MiOrVaNe#2024") << "jperez" << fonda << false;
    QTest::newRow("weak word password") << QStringLiteral("MyPassword#1") << "jperez" << fonda << false;
    QTest::newRow("weak word contraseña") << QStringLiteral("Contraseña#1x") << "jperez" << fonda << false;
    QTest::newRow("weak digits") << QStringLiteral("Ajiaco#123456") << "jperez" << fonda << false;
    // 5 + 1 + 2 + 1 = 9 characters. The next row adds one letter and reaches the minimum of 10.
    QTest::newRow("9 characters") << QStringLiteral("Arepa#12x") << "jperez" << fonda << false;
    QTest::newRow("10 characters") << QStringLiteral("Arepa#12xy") << "jperez" << fonda << true;
    // Eleven characters with every required kind among them, so the blank alone refuses it.
    QTest::newRow("a blank") << QStringLiteral("Arepa #12xy") << "jperez" << fonda << false;
    QTest::newRow("no upper case") << QStringLiteral("arepa#12xyz") << "jperez" << fonda << false;
    QTest::newRow("no lower case") << QStringLiteral("AREPA#12XYZ") << "jperez" << fonda << false;
    QTest::newRow("no digit") << QStringLiteral("Arepa#Jugos") << "jperez" << fonda << false;
    QTest::newRow("no symbol") << QStringLiteral("Arepa12Jugos") << "jperez" << fonda << false;
    // Only unaccented letters count as letters here, so ó serves as the symbol. The row above has
    // the same make-up without it and fails.
    QTest::newRow("accented letter is the symbol")
        << QStringLiteral("Arepa12Jugó") << "jperez" << fonda << true;
}

void TestRegistroRules::passwordSegura() {
    QFETCH(QString, password);
    QFETCH(QString, username);
    QFETCH(QString, empresa);
    QFETCH(bool, segura);
    QCOMPARE(registro::passwordSegura(password, username, empresa), segura);
}

void TestRegistroRules::validarRegistro_data() {
    QTest::addColumn<Formulario>("form");
    QTest::addColumn<QString>("message"); // empty: accepted
    // Builds a fresh valid form, lets the row alter it and returns the copy, so no row sees the
    // changes of another.
    const auto with = [](auto change) {
        Formulario f = valido();
        change(f);
        return f;
    };
    QTest::newRow("valid") << valido() << QString();
    // Telephone, address and web page are the only fields that may be missing.
    QTest::newRow("optional fields empty") << with([](Formulario &f) {
        f.telefono.clear();
        f.direccion.clear();
        f.sitioWeb.clear();
    }) << QString();
    // validarRegistro() trims by itself, so callers may pass the form as typed. The tab after the
    // NIT would otherwise break the digits rule, and a web page of blanks counts as empty.
    QTest::newRow("blanks around every field") << with([](Formulario &f) {
        f.restauranteNombre = "  " + f.restauranteNombre + " ";
        f.nit = " " + f.nit + "\t";
        f.username = " " + f.username;
        f.sitioWeb = "  ";
    }) << QString();
    // U+0301 is a combining accent, not a letter. The name passes only because the pair is
    // composed into í and é before the rule looks at it.
    QTest::newRow("decomposed accents read as letters")
        << with([](Formulario &f) { f.adminNombre = QStringLiteral("Ana Mari\u0301a Pe\u0301rez"); })
        << QString();

    QTest::newRow("1 name empty") << with([](Formulario &f) { f.restauranteNombre.clear(); })
                                  << kObligatorios;
    // Blanks give the message for a missing field and not the one about digits, which shows that
    // trimming comes before the first rule.
    QTest::newRow("1 NIT blanks only") << with([](Formulario &f) { f.nit = "   "; }) << kObligatorios;
    QTest::newRow("1 e-mail empty") << with([](Formulario &f) { f.correo.clear(); }) << kObligatorios;
    QTest::newRow("1 document empty")
        << with([](Formulario &f) { f.documentoIdentidad.clear(); }) << kObligatorios;
    QTest::newRow("1 admin empty") << with([](Formulario &f) { f.adminNombre.clear(); }) << kObligatorios;
    QTest::newRow("1 user empty") << with([](Formulario &f) { f.username.clear(); }) << kObligatorios;
    QTest::newRow("1 password empty") << with([](Formulario &f) { f.password.clear(); }) << kObligatorios;
    QTest::newRow("2 Prueba Prueba SAS")
        << with([](Formulario &f) { f.restauranteNombre = "Prueba Prueba SAS"; }) << kEmpresa;
    // This row and the next lie outside the accepted length on both sides, with 4 and 16 digits;
    // the valid form has 9.
    QTest::newRow("3 NIT of 4 digits") << with([](Formulario &f) { f.nit = "9004"; }) << kNit;
    QTest::newRow("3 NIT of 16 digits") << with([](Formulario &f) { f.nit = "9004567891234567"; }) << kNit;
    QTest::newRow("3 NIT with dots") << with([](Formulario &f) { f.nit = "900.456.789"; }) << kNit;
    QTest::newRow("4 document with a letter")
        << with([](Formulario &f) { f.documentoIdentidad = "10376A"; }) << kDocumento;
    QTest::newRow("5 admin Ana") << with([](Formulario &f) { f.adminNombre = "Ana"; }) << kAdmin;
    QTest::newRow("6 user admin") << with([](Formulario &f) { f.username = "admin"; }) << kUsuario;
    // Long enough and with all kinds of characters, but it contains "aperez", the user name of the
    // valid form.
    QTest::newRow("7 password with the user")
        << with([](Formulario &f) { f.password = "Aperez#2024"; }) << kPassword;
    QTest::newRow("8 e-mail without a dot")
        << with([](Formulario &f) { f.correo = "contacto@lafonda"; }) << kCorreo;
    QTest::newRow("8 e-mail with a blank")
        << with([](Formulario &f) { f.correo = "con tacto@lafonda.co"; }) << kCorreo;
    QTest::newRow("9 web midominio") << with([](Formulario &f) { f.sitioWeb = "midominio"; }) << kWeb;
    QTest::newRow("9 web midominio.co")
        << with([](Formulario &f) { f.sitioWeb = "midominio.co"; }) << QString();
    // Scheme, path and query are allowed around the host name.
    QTest::newRow("9 web with scheme and path")
        << with([](Formulario &f) { f.sitioWeb = "https://www.lafonda.com.co/menu?x=1"; }) << QString();
    // The ending after the last dot needs more than one letter: "lafonda.c" fails where
    // "midominio.co" passes.
    QTest::newRow("9 web with a one-letter ending")
        << with([](Formulario &f) { f.sitioWeb = "lafonda.c"; }) << kWeb;

    // The first failing rule wins.
    QTest::newRow("order: empty field before bad company") << with([](Formulario &f) {
        f.restauranteNombre = "Demo";
        f.password.clear();
    }) << kObligatorios;
    // Each row in this group breaks two neighbouring rules and expects the message of the earlier
    // one. Together they fix the whole order, so moving a rule in validarRegistro() makes at least
    // one of them fail.
    QTest::newRow("order: company before NIT") << with([](Formulario &f) {
        f.restauranteNombre = "Restaurante";
        f.nit = "12";
    }) << kEmpresa;
    QTest::newRow("order: NIT before document") << with([](Formulario &f) {
        f.nit = "12";
        f.documentoIdentidad = "x";
    }) << kNit;
    QTest::newRow("order: document before admin") << with([](Formulario &f) {
        f.documentoIdentidad = "x";
        f.adminNombre = "Ana";
    }) << kDocumento;
    QTest::newRow("order: admin before user") << with([](Formulario &f) {
        f.adminNombre = "Ana";
        f.username = "a";
    }) << kAdmin;
    QTest::newRow("order: user before password") << with([](Formulario &f) {
        f.username = "a";
        f.password = "corta";
    }) << kUsuario;
    QTest::newRow("order: password before e-mail") << with([](Formulario &f) {
        f.password = "corta";
        f.correo = "sin-arroba";
    }) << kPassword;
    QTest::newRow("order: e-mail before web") << with([](Formulario &f) {
        f.correo = "sin-arroba";
        f.sitioWeb = "midominio";
    }) << kCorreo;
}

void TestRegistroRules::validarRegistro() {
    QFETCH(Formulario, form);
    QFETCH(QString, message);
    // No value means the form was accepted. It is turned into an empty string so that it can be
    // compared with the empty "message" of the accepting rows.
    const std::optional<QString> result = registro::validarRegistro(form);
    QCOMPARE(result.value_or(QString()), message);
}

void TestRegistroRules::limpio() {
    Formulario f = valido();
    // Both accents are separate combining characters, and there is white space at either end, so
    // trimming and composing are tested together.
    f.adminNombre = QStringLiteral(" Jose\u0301 Pe\u0301rez\t");
    f.password = QStringLiteral(" Cafe\u0301#2024x ");
    const Formulario l = f.limpio();
    QCOMPARE(l.adminNombre, QStringLiteral("José Pérez"));
    // "José" is 4, the blank 1 and "Pérez" 5. Uncomposed it would be 12, since each accent would
    // take a place of its own.
    QCOMPARE(l.adminNombre.size(), 10);
    // The password is only trimmed: the login sends it as typed, so must the sign-up.
    QCOMPARE(l.password, QStringLiteral("Cafe\u0301#2024x"));
}

// The rules need neither an application object nor an event loop, so the lighter main() is enough.
QTEST_APPLESS_MAIN(TestRegistroRules)
#include "test_registro_rules.moc"
