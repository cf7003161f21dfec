// The staff accounts' controller, headless, against the development server on loopback: the list
// and its failures, the form's checks, registration, change (with and without a new password) and
// removal, each proven by signing in as the account afterwards, and how entries are read.

#include "app/pages/meseros/meseros_controller.h"
#include "net/api.h"
#include "support/page_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace meseros;

namespace {

// Shared setup of the tests: a controller signed in as "admin", a spy on its messages and short
// helpers around both. A test normally builds one on its stack, scripts the server's answers,
// calls start() for the first load, drives the controller through its setters and coroutines, then
// compares three things: the controller's state, the last message and the requests the server
// logged. The server comes from the base class, so it outlives the controller.
struct Meseros : support::PageFixture {
    std::unique_ptr<MeserosController> c;
    // Declared after c, so it is destroyed before the controller whose raw pointer it was given.
    std::unique_ptr<support::MessageSpy> messages;

    Meseros() : PageFixture(QStringLiteral("admin")) {
        c = std::make_unique<MeserosController>(context);
        messages = std::make_unique<support::MessageSpy>(c.get());
    }
    // Does what opening the page does and returns once the first load has ended, well or badly. It
    // has to return void, because QTRY_VERIFY leaves the enclosing function with a bare return
    // when its wait runs out.
    void start() {
        c->activated();
        QTRY_VERIFY(c->cargado() || c->cargaFallida());
        // The outcome flags and cargando() are separate state, so both are awaited; a test that
        // began while the load was still marked as running could see its own calls mixed with it.
        QTRY_VERIFY(!c->cargando());
    }
    // Runs an event loop until the coroutine ends, so network answers are delivered while the test
    // stands still. The task is taken by value because it can only be moved; a named task is
    // handed over with std::move.
    void wait(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QString last() const { return messages->lastText(); }
    // Holds what has been logged for the path so far, the load made by start() included. Counts in
    // the tests are therefore totals: 2 for /meseros.php means the first load and one reload.
    QList<DevServer::Request> log(const QString &path) const {
        return server.requests(DevServer::Account, path);
    }
    // Scripts the reply to one method on one path. To affect the first load it must be called
    // before start(); called later, it meets only the requests that follow.
    void answer(const QByteArray &method, const QString &path, int status, const QByteArray &body) {
        server.setFault(DevServer::Account, path, support::answering(status, body, method));
    }
    // Types into the form through the public setters and leaves the selection alone, so it also
    // serves for registering while a row is selected.
    void fill(const QString &nombre, const QString &documento, const QString &usuario,
              const QString &password, int rol = kRolMesero) {
        c->setNombre(nombre);
        c->setDocumento(documento);
        c->setUsuario(usuario);
        c->setPassword(password);
        c->setRol(rol);
    }
    // Gives the first row with that user name, or -1. Look a row up again after a reload instead
    // of keeping its number, since added or removed accounts may shift it.
    int rowOf(const QString &username) const {
        for (qsizetype i = 0; i < c->personal().size(); ++i)
            if (detail::celda(c->personal().at(i), ColUsuario) == username)
                return int(i);
        return -1;
    }
    QStringList usernames() const {
        QStringList out;
        for (const QJsonValue &e : c->personal())
            out << detail::celda(e, ColUsuario);
        return out;
    }
    // Goes straight to the sign-in call and not through the controller, so it shows what the
    // server really stored rather than what the page believes.
    api::LoginResult login(const QString &user, const QString &password) {
        return QCoro::waitFor(api::iniciarSesion(user, password));
    }
};

} // namespace

class TestMeserosController : public QObject {
    Q_OBJECT
private slots:
    void loadsTheRestaurantsStaff();
    // Qt Test runs a _data slot first and then its namesake once per row; the pairing is by name,
    // so the two must be renamed together.
    void aLoadThatFailsKeepsTheList_data();
    void aLoadThatFailsKeepsTheList();
    void theFormIsCheckedBeforeSending_data();
    void theFormIsCheckedBeforeSending();
    void registerCreatesAnAccountThatSignsIn();
    void aTakenUserNameIsRefusedClearly_data();
    void aTakenUserNameIsRefusedClearly();
    void registerWithoutConnectionSaysSo();
    void registeringKeepsTheSelectedRow();
    void aLateSuccessKeepsTheRowChosenMeanwhile_data();
    void aLateSuccessKeepsTheRowChosenMeanwhile();
    void updateWithoutPasswordKeepsIt();
    void updateWithNewPasswordChangesIt();
    void updateWithBlankPasswordIsRefused();
    void updateSendsStoredValuesAsTheyAre();
    void removeEndsTheAccount();
    void entriesAreReadLeniently_data();
    void entriesAreReadLeniently();
    void selectingFillsTheForm();
    void limpiarClearsEverything();
    void answersAfterDisposeChangeNothing();
};

void TestMeserosController::loadsTheRestaurantsStaff() {
    Meseros m;
    m.start();
    // Activation must cause a single load; a second request here would also upset the totals
    // counted in the other tests.
    QCOMPARE(m.log(QStringLiteral("/meseros.php")).size(), 1);
    QCOMPARE(m.log(QStringLiteral("/meseros.php")).first().method, QByteArray("GET"));
    // Cashiers, waiters and the cook of the demo restaurant; never the administrator.
    QCOMPARE(m.usernames(), (QStringList{"caja", "mesero", "cocina", "mesero2", "sofia.restrepo",
                                         "julian.cardenas", "valentina.caja"}));
    // The entry carries a role number, and celda() turns it into the word shown. Row 2 is "cocina"
    // in the order checked above.
    QCOMPARE(detail::celda(m.c->personal().at(2), ColRol), QStringLiteral("Cocina"));
    QCOMPARE(detail::celda(m.c->personal().at(0), ColEstado), QStringLiteral("activo"));
    QVERIFY(m.messages->isEmpty());
}

void TestMeserosController::aLoadThatFailsKeepsTheList_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::newRow("500") << 500 << QByteArray(R"({"message":"caido"})") << false;
    // Valid JSON with status 200 can still be a failure: the list has to be an array, so an object
    // must not be taken for an empty staff.
    QTest::newRow("object instead of array") << 200 << QByteArray(R"({"status":"ok"})") << false;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << false;
    QTest::newRow("no answer") << 0 << QByteArray() << true;
}

void TestMeserosController::aLoadThatFailsKeepsTheList() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    Meseros m;
    m.start();
    const QJsonArray before = m.c->personal();
    // Guards the comparison below: if the first load had given nothing, keeping an empty list
    // would prove nothing.
    QVERIFY(!before.isEmpty());
    DevServer::Fault f;
    f.status = status;
    f.body = body;
    f.drop = drop;
    // Set after start(), so the first load succeeds and the explicit reload is the one that fails.
    m.server.setFault(DevServer::Account, QStringLiteral("/meseros.php"), f);
    m.wait(m.c->cargarMeseros());
    QCOMPARE(m.c->personal(), before);
    // A failed load is told through this flag alone; no message is sent, as the next check
    // confirms.
    QVERIFY(m.c->cargaFallida());
    QVERIFY(m.messages->isEmpty());
}

// Each row breaks one rule and keeps the other fields valid, so the expected text shows which
// check answered. Blanks count as empty: a name of two spaces gets the same message as a missing
// document.
void TestMeserosController::theFormIsCheckedBeforeSending_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    const QString completa = QStringLiteral("Completa los datos del mesero");
    QTest::newRow("no name") << "  "
                             << "1234"
                             << "laura"
                             << "clave1" << completa;
    QTest::newRow("no document") << "Laura"
                                 << ""
                                 << "laura"
                                 << "clave1" << completa;
    QTest::newRow("no user") << "Laura"
                             << "1234"
                             << " "
                             << "clave1" << completa;
    QTest::newRow("password of blanks") << "Laura"
                                        << "1234"
                                        << "laura"
                                        << "    " << completa;
    // Thousands dots are refused in typed input, even though a stored document may hold them;
    // updateSendsStoredValuesAsTheyAre covers that case.
    QTest::newRow("document with a dot") << "Laura"
                                         << "12.345"
                                         << "laura"
                                         << "clave1" << QStringLiteral("El documento debe ser numérico");
    QTest::newRow("document with letters") << "Laura"
                                           << "CC1234"
                                           << "laura"
                                           << "clave1" << QStringLiteral("El documento debe ser numérico");
    QTest::newRow("user with a space") << "Laura"
                                       << "1234"
                                       << "laura gomez"
                                       << "clave1" << QStringLiteral("El usuario no puede tener espacios");
    QTest::newRow("user of 300 characters") << "Laura"
                                            << "1234" << QString(300, u'a') << "clave1"
                                            << QStringLiteral("El usuario admite máximo 50 caracteres");
}

void TestMeserosController::theFormIsCheckedBeforeSending() {
    QFETCH(QString, nombre);
    QFETCH(QString, documento);
    QFETCH(QString, usuario);
    QFETCH(QString, password);
    QFETCH(QString, message);
    Meseros m;
    m.start();
    const QJsonArray before = m.c->personal();
    m.fill(nombre, documento, usuario, password);
    m.wait(m.c->guardarMesero());
    QCOMPARE(m.last(), message);
    // The spy records the signal's arguments in order: the text is at 0 and the kind at 1.
    QCOMPARE(m.messages->last().at(1).value<MessageKind>(), MessageKind::Error);
    // An empty log proves the refusal came from the form's own checks and not from the server.
    QVERIFY(m.log(QStringLiteral("/registrar_mesero.php")).isEmpty());
    QCOMPARE(m.c->personal(), before);
    // The form keeps what was typed, to be corrected.
    QCOMPARE(m.c->nombre(), nombre);
    QCOMPARE(m.c->usuario(), usuario);
}

void TestMeserosController::registerCreatesAnAccountThatSignsIn() {
    Meseros m;
    m.start();
    // The fields are padded on purpose. Outer blanks are cut from all four, the password included,
    // while the blank inside "Laura Gómez" stays: "  Laura Gómez " is sent as "Laura Gómez".
    m.fill(QStringLiteral("  Laura Gómez "), QStringLiteral(" 1032456789 "), QStringLiteral(" laura.gomez "),
           QStringLiteral(" clave123 "), kRolCaja);
    m.wait(m.c->guardarMesero());
    const auto posts = m.log(QStringLiteral("/registrar_mesero.php"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().header("Content-Type"), QByteArray("application/json"));
    // Compared byte by byte, so the order of the keys and the types count too: the document
    // travels as text, rol_id as the number 2.
    QCOMPARE(
        posts.first().body,
        QByteArray(R"({"nombre":"Laura Gómez","documento_identidad":"1032456789","username":"laura.gomez",)"
                   R"("password":"clave123","rol_id":2})"));
    QCOMPARE(m.last(), QStringLiteral("Mesero registrado"));
    // The load from start() plus the reload that follows a success; the new row below can only
    // come from that reload.
    QCOMPARE(m.log(QStringLiteral("/meseros.php")).size(), 2);
    QVERIFY(m.rowOf(QStringLiteral("laura.gomez")) >= 0);
    QCOMPARE(detail::celda(m.c->personal().at(m.rowOf(QStringLiteral("laura.gomez"))), ColRol),
             QStringLiteral("Caja"));
    QCOMPARE(m.c->nombre(), QString());
    QCOMPARE(m.c->documento(), QString());
    QCOMPARE(m.c->usuario(), QString());
    QVERIFY(!m.c->hayPassword());
    // The emptied form falls back to role 3, the waiter, and does not keep the cashier role just
    // used.
    QCOMPARE(m.c->rol(), 3);
    // Signing in with the trimmed password shows that the account was created with "clave123" and
    // not with the padded text.
    const api::LoginResult r = m.login(QStringLiteral("laura.gomez"), QStringLiteral("clave123"));
    QCOMPARE(r.kind, api::LoginResult::Ok);
    QCOMPARE(r.sesion.rolId, 2);
}

void TestMeserosController::aTakenUserNameIsRefusedClearly_data() {
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<QString>("message");
    // Unscripted, the development server itself refuses the duplicate and its sentence is shown as
    // it came. The second row answers 409 with an empty object, so a fallback text must appear.
    QTest::newRow("server's words") << false << QStringLiteral("El usuario mesero ya existe");
    QTest::newRow("409 without words") << true << QStringLiteral("Ese usuario ya existe");
}

void TestMeserosController::aTakenUserNameIsRefusedClearly() {
    QFETCH(bool, scripted);
    QFETCH(QString, message);
    Meseros m;
    m.start();
    const QJsonArray before = m.c->personal();
    if (scripted)
        m.answer("POST", QStringLiteral("/registrar_mesero.php"), 409, "{}");
    m.fill(QStringLiteral("Otra Marta"), QStringLiteral("999"), QStringLiteral("mesero"),
           QStringLiteral("x1"));
    m.wait(m.c->guardarMesero());
    // The values pass the form's checks, so the request does go out; the refusal is the server's
    // answer.
    QCOMPARE(m.log(QStringLiteral("/registrar_mesero.php")).size(), 1);
    QCOMPARE(m.last(), message);
    QCOMPARE(m.messages->last().at(1).value<MessageKind>(), MessageKind::Error);
    QCOMPARE(m.c->personal(), before);
    // Still only the first load: a refused registration does not reload the list.
    QCOMPARE(m.log(QStringLiteral("/meseros.php")).size(), 1);
    QCOMPARE(m.c->usuario(), QStringLiteral("mesero"));
    // The first Marta still signs in with her own password.
    QCOMPARE(m.login(QStringLiteral("mesero"), QStringLiteral("mesero123")).kind, api::LoginResult::Ok);
}

void TestMeserosController::registerWithoutConnectionSaysSo() {
    Meseros m;
    m.start();
    // Taken down only after start(), so the list is loaded and the registration is what meets the
    // dead connection.
    m.server.setDown(DevServer::Account, true);
    m.fill(QStringLiteral("Laura"), QStringLiteral("1"), QStringLiteral("laura"), QStringLiteral("x"));
    m.wait(m.c->guardarMesero());
    QCOMPARE(m.last(), QStringLiteral("No se pudo conectar con el servidor"));
    QCOMPARE(m.c->usuario(), QStringLiteral("laura"));
    // The sending mark must fall on failure as well as on success, and the typed values stay for
    // another try.
    QVERIFY(!m.c->enviando());
}

void TestMeserosController::registeringKeepsTheSelectedRow() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("cocina")));
    // Copied out of the selection so it can be compared after the reload. The dereference needs a
    // selected entry that has a key, which "cocina" has.
    const QJsonValue id = *m.c->seleccionado();
    m.fill(QStringLiteral("Nuevo Cocinero"), QStringLiteral("77"), QStringLiteral("nuevo.cocina"),
           QStringLiteral("x1"), kRolCocina);
    m.wait(m.c->guardarMesero());
    QCOMPARE(m.last(), QStringLiteral("Mesero registrado"));
    QVERIFY(m.c->haySeleccion());
    QCOMPARE(*m.c->seleccionado(), id);
    // The selection is held by key and the row is worked out against the reloaded list, so the
    // expected row is looked up afresh as well.
    QCOMPARE(m.c->filaSeleccionada(), m.rowOf(QStringLiteral("cocina")));
}

void TestMeserosController::aLateSuccessKeepsTheRowChosenMeanwhile_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("enviado"); // the row selected when the change is sent, if any
    QTest::newRow("register") << QStringLiteral("registrar") << QString::fromLatin1(api::kRegistrarMesero)
                              << QString();
    QTest::newRow("change") << QStringLiteral("modificar") << QString::fromLatin1(api::kActualizarMesero)
                            << QStringLiteral("mesero2");
    QTest::newRow("remove") << QStringLiteral("quitar") << QString::fromLatin1(api::kEliminarMesero)
                            << QStringLiteral("julian.cardenas");
}

// The administrator picks another account while a change is on its way: its success leaves that
// account's form as it is; the change is made and the list reloads.
void TestMeserosController::aLateSuccessKeepsTheRowChosenMeanwhile() {
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, enviado);
    Meseros m;
    m.start();
    // Registering works from typed values with no selection; changing and removing need a selected
    // row, whose user name is in enviado.
    if (enviado.isEmpty())
        m.fill(QStringLiteral("Nuevo Cocinero"), QStringLiteral("77"), QStringLiteral("nuevo.cocina"),
               QStringLiteral("x1"), kRolCocina);
    else
        m.c->seleccionarFila(m.rowOf(enviado));
    if (op == QLatin1String("modificar"))
        m.c->setNombre(QStringLiteral("Mateo Restrepo"));
    // The answer is held for 400 ms, and only once, which leaves time to pick another row before
    // it arrives.
    DevServer::Fault held = support::delayed(400);
    held.times = 1;
    m.server.setFault(DevServer::Account, path, held);
    // Counted before the change is sent, so that listas + 1 below means one reload caused by the
    // change.
    const int listas = int(m.log(QStringLiteral("/meseros.php")).size());
    // A QCoro task starts running when it is called and goes on to its first suspension. The
    // request is therefore under way, and enviando() already true, before any event loop turns.
    QCoro::Task<> change = op == QLatin1String("registrar")   ? m.c->guardarMesero()
                           : op == QLatin1String("modificar") ? m.c->actualizarMesero()
                                                              : m.c->eliminarMesero();
    QVERIFY(m.c->enviando());
    m.c->seleccionarFila(m.rowOf(QStringLiteral("cocina")));
    const QJsonValue elegido = *m.c->seleccionado();
    const QString nombre = m.c->nombre();
    // Makes sure the form was really filled by the new selection; otherwise a form wiped by the
    // late success could compare equal to an empty name.
    QVERIFY(!nombre.isEmpty());
    m.wait(std::move(change));
    QCOMPARE(m.log(path).size(), 1);
    // The success is still announced although another row is selected; only the clearing of the
    // form is left out.
    QCOMPARE(m.messages->lastKind(), int(MessageKind::Success));
    QCOMPARE(m.log(QStringLiteral("/meseros.php")).size(), listas + 1);
    QCOMPARE(m.c->usuario(), QStringLiteral("cocina"));
    QCOMPARE(m.c->nombre(), nombre);
    QCOMPARE(*m.c->seleccionado(), elegido);
    QCOMPARE(m.c->filaSeleccionada(), m.rowOf(QStringLiteral("cocina")));
    // The operation is proven by its mark on the reloaded list: a new row, a missing row or a
    // changed name.
    if (op == QLatin1String("registrar"))
        QVERIFY(m.rowOf(QStringLiteral("nuevo.cocina")) >= 0);
    else if (op == QLatin1String("quitar"))
        QCOMPARE(m.rowOf(enviado), -1);
    else
        QCOMPARE(detail::celda(m.c->personal().at(m.rowOf(enviado)), ColNombre),
                 QStringLiteral("Mateo Restrepo"));
}

void TestMeserosController::updateWithoutPasswordKeepsIt() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("mesero2")));
    QCOMPARE(m.c->nombre(), QStringLiteral("Mateo Mesero"));
    m.c->setNombre(QStringLiteral("Mateo Restrepo"));
    m.c->setRol(kRolCaja);
    m.wait(m.c->actualizarMesero());
    const auto posts = m.log(QStringLiteral("/actualizar_mesero.php"));
    QCOMPARE(posts.size(), 1);
    // The password key is absent, not empty, when the field was left blank; that is how a change
    // says to keep the old one. The id 5 comes from the selected entry.
    QCOMPARE(posts.first().body,
             QByteArray(R"({"id":5,"nombre":"Mateo Restrepo","documento_identidad":"5050",)"
                        R"("username":"mesero2","rol_id":2})"));
    QCOMPARE(m.last(), QStringLiteral("Mesero actualizado"));
    // Here the changed row is still the selected one when the answer arrives, so the success
    // clears selection and form.
    QVERIFY(!m.c->haySeleccion());
    QCOMPARE(m.c->nombre(), QString());
    QCOMPARE(detail::celda(m.c->personal().at(m.rowOf(QStringLiteral("mesero2"))), ColNombre),
             QStringLiteral("Mateo Restrepo"));
    // The old password still opens the account, now with role 2.
    const api::LoginResult r = m.login(QStringLiteral("mesero2"), QStringLiteral("mesero123"));
    QCOMPARE(r.kind, api::LoginResult::Ok);
    QCOMPARE(r.sesion.rolId, 2);
}

void TestMeserosController::updateWithNewPasswordChangesIt() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("sofia.restrepo")));
    m.c->setPassword(QStringLiteral(" nueva456 "));
    m.wait(m.c->actualizarMesero());
    const auto posts = m.log(QStringLiteral("/actualizar_mesero.php"));
    QCOMPARE(posts.size(), 1);
    // The password is trimmed and added as the last key. The name, document and role 3 were not
    // touched and go out as the selection filled them.
    QCOMPARE(posts.first().body,
             QByteArray(R"({"id":6,"nombre":"Sofía Restrepo","documento_identidad":"1036654321",)"
                        R"("username":"sofia.restrepo","rol_id":3,"password":"nueva456"})"));
    QCOMPARE(m.login(QStringLiteral("sofia.restrepo"), QStringLiteral("nueva456")).kind,
             api::LoginResult::Ok);
    // The old password must stop working, and the result is Rechazado, since the account still
    // exists; a removed account gives NoExiste.
    QCOMPARE(m.login(QStringLiteral("sofia.restrepo"), QStringLiteral("mesero123")).kind,
             api::LoginResult::Rechazado);
}

void TestMeserosController::updateWithBlankPasswordIsRefused() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("mesero")));
    // Blanks differ from an empty field: empty means keep the password, while three spaces are
    // something typed and are refused before sending.
    m.c->setPassword(QStringLiteral("   "));
    m.wait(m.c->actualizarMesero());
    QCOMPARE(m.last(), QStringLiteral("La contraseña no puede ser solo espacios"));
    QVERIFY(m.log(QStringLiteral("/actualizar_mesero.php")).isEmpty());
    QVERIFY(m.c->haySeleccion());
    // A taken user name on a change is refused too, and the list stays.
    m.c->setPassword(QString());
    // With the password emptied again the form is valid, so this time the refusal comes from the
    // server and carries its sentence.
    m.c->setUsuario(QStringLiteral("cocina"));
    const QJsonArray before = m.c->personal();
    m.wait(m.c->actualizarMesero());
    QCOMPARE(m.last(), QStringLiteral("El usuario cocina ya existe"));
    QCOMPARE(m.c->personal(), before);
    QVERIFY(m.c->haySeleccion());
}

// A document stored with dots is sent back as stored when only the name changes; typed, it is judged.
void TestMeserosController::updateSendsStoredValuesAsTheyAre() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("valentina.caja")));
    QCOMPARE(m.c->documento(), QStringLiteral("43.912.555"));
    m.c->setNombre(QStringLiteral("Valentina Ospina Gil"));
    m.wait(m.c->actualizarMesero());
    const auto posts = m.log(QStringLiteral("/actualizar_mesero.php"));
    QCOMPARE(posts.size(), 1);
    // The dotted document passes because it equals the stored value; the numeric rule applies to a
    // document that was changed.
    QCOMPARE(posts.first().body,
             QByteArray(R"({"id":8,"nombre":"Valentina Ospina Gil","documento_identidad":"43.912.555",)"
                        R"("username":"valentina.caja","rol_id":2})"));
    QCOMPARE(m.last(), QStringLiteral("Mesero actualizado"));
    // The same document typed anew is typed input, and refused.
    m.c->seleccionarFila(m.rowOf(QStringLiteral("valentina.caja")));
    // One digit away from the stored 43.912.555, so it counts as changed and its dots are now
    // refused.
    m.c->setDocumento(QStringLiteral("43.912.556"));
    m.wait(m.c->actualizarMesero());
    QCOMPARE(m.last(), QStringLiteral("El documento debe ser numérico"));
    // The count stays at 1, the first update, so the second attempt was stopped before sending.
    QCOMPARE(m.log(QStringLiteral("/actualizar_mesero.php")).size(), 1);
}

void TestMeserosController::removeEndsTheAccount() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("julian.cardenas")));
    m.wait(m.c->eliminarMesero());
    const auto posts = m.log(QStringLiteral("/eliminar_mesero.php"));
    QCOMPARE(posts.size(), 1);
    // Removal sends the key alone, as a number, just as the list gave it.
    QCOMPARE(posts.first().body, QByteArray(R"({"id":7})"));
    QCOMPARE(m.last(), QStringLiteral("Mesero eliminado"));
    QCOMPARE(m.rowOf(QStringLiteral("julian.cardenas")), -1);
    QVERIFY(!m.c->haySeleccion());
    QCOMPARE(m.login(QStringLiteral("julian.cardenas"), QStringLiteral("mesero123")).kind,
             api::LoginResult::NoExiste);
    // Without a selection nothing is sent.
    m.wait(m.c->eliminarMesero());
    // The success above cleared the selection, so this call has no key to send and the log does
    // not grow.
    QCOMPARE(m.log(QStringLiteral("/eliminar_mesero.php")).size(), 1);
}

// The expected cells follow the column order: name, document, user name, role, state. A missing
// role reads "Usuario" and a missing state "activo".
void TestMeserosController::entriesAreReadLeniently_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("bare text") << QByteArray(R"("Pedro Pérez")")
                               << QStringList{"Pedro Pérez", "", "", "Usuario", "activo"};
    QTest::newRow("role as text 4") << QByteArray(
                                           R"({"id":9,"nombre":"Ana","rol_id":"4","estado":"inactivo"})")
                                    << QStringList{"Ana", "", "", "Cocina", "inactivo"};
    // A JSON number is cut to its whole part, so 2.7 becomes 2, "Caja". Text gets no such cut: "4"
    // is read as 4, but "3.5" in the next row is no whole number and gives "Usuario".
    QTest::newRow("real role truncated")
        << QByteArray(R"({"nombre":"Luis","rol_id":2.7})") << QStringList{"Luis", "", "", "Caja", "activo"};
    QTest::newRow("decimal text role") << QByteArray(R"({"nombre":"Eva","rol_id":"3.5"})")
                                       << QStringList{"Eva", "", "", "Usuario", "activo"};
    // Role 1 has no name of its own in this list and reads like an unknown role.
    QTest::newRow("administrator role")
        << QByteArray(R"({"nombre":"Jefe","rol_id":1})") << QStringList{"Jefe", "", "", "Usuario", "activo"};
    // A null name becomes an empty cell, and a numeric document is shown as the text "123".
    QTest::newRow("numbers and nulls")
        << QByteArray(R"({"nombre":null,"documento_identidad":123,"username":"u","rol_id":3})")
        << QStringList{"", "123", "u", "Mesero", "activo"};
}

void TestMeserosController::entriesAreReadLeniently() {
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, cells);
    Meseros m;
    // Scripted before start(), so the first load already receives the single odd entry.
    m.answer("GET", QStringLiteral("/meseros.php"), 200, "[" + entry + "]");
    m.start();
    QCOMPARE(m.c->personal().size(), 1);
    QStringList got;
    for (int col = 0; col < ColCount; ++col)
        got << detail::celda(m.c->personal().at(0), col);
    QCOMPARE(got, cells);
}

void TestMeserosController::selectingFillsTheForm() {
    Meseros m;
    // Three shapes of entry: a bare text without a key, one keyed by usuario_id with numbers as
    // text, and one keyed by id without a role.
    m.answer(
        "GET", QStringLiteral("/meseros.php"), 200,
        R"(["Pedro Pérez",{"usuario_id":"12","nombre":"Ana","documento_identidad":"55","username":"ana",)"
        R"("rol_id":"4"},{"id":13,"nombre":"Sin rol"}])");
    m.start();
    QSignalSpy form(m.c.get(), &MeserosController::formularioCambiado);
    // Typed before selecting, to show that choosing a row drops it. It must not emit
    // formularioCambiado itself, since the single signal counted below belongs to the selection.
    m.c->setPassword(QStringLiteral("escrita"));
    m.c->seleccionarFila(1);
    QCOMPARE(form.size(), 1);
    // The key is kept as it came, the text "12" and not the number 12, so a later change would
    // name the account as the server did.
    QCOMPARE(*m.c->seleccionado(), QJsonValue(QStringLiteral("12")));
    QCOMPARE(m.c->filaSeleccionada(), 1);
    QCOMPARE(m.c->nombre(), QStringLiteral("Ana"));
    QCOMPARE(m.c->documento(), QStringLiteral("55"));
    QCOMPARE(m.c->usuario(), QStringLiteral("ana"));
    QCOMPARE(m.c->rol(), 4);
    QVERIFY(!m.c->hayPassword());
    m.c->seleccionarFila(2);
    // An entry without a role puts 3 in the form, although its cell in the list would read
    // "Usuario". Its missing user name also replaces the "ana" left by the row before.
    QCOMPARE(m.c->rol(), 3);
    QCOMPARE(m.c->usuario(), QString());
    // A bare text fills the name but has no key to change or remove.
    m.c->seleccionarFila(0);
    QCOMPARE(m.c->nombre(), QStringLiteral("Pedro Pérez"));
    QVERIFY(!m.c->haySeleccion());
    QCOMPARE(m.c->filaSeleccionada(), -1);
}

void TestMeserosController::limpiarClearsEverything() {
    Meseros m;
    m.start();
    m.c->seleccionarFila(m.rowOf(QStringLiteral("cocina")));
    // A password is typed as well, since selecting a row fills the other fields but leaves this
    // one empty.
    m.c->setPassword(QStringLiteral("x"));
    m.c->limpiarMeseroSeleccionado();
    QVERIFY(!m.c->haySeleccion());
    QCOMPARE(m.c->nombre(), QString());
    QCOMPARE(m.c->documento(), QString());
    QCOMPARE(m.c->usuario(), QString());
    QVERIFY(!m.c->hayPassword());
    QCOMPARE(m.c->rol(), 3);
}

void TestMeserosController::answersAfterDisposeChangeNothing() {
    Meseros m;
    DevServer::Fault slow;
    // The delay keeps the answer out until dispose() has run; start() is not used, as it would
    // wait for the load to end.
    slow.delayMs = 300;
    m.server.setFault(DevServer::Account, QStringLiteral("/meseros.php"), slow);
    auto task = m.c->cargarMeseros();
    m.c->dispose();
    // The disposed controller's coroutine must still run to its end, or this wait would not
    // return; it just leaves list and flags untouched.
    QCoro::waitFor(std::move(task));
    QVERIFY(m.c->personal().isEmpty());
    QVERIFY(!m.c->cargado());
    // And a controller deleted while its load runs is left alone.
    auto *c = new MeserosController(PageContext{});
    (void)c->cargarMeseros();
    delete c;
    // Keeps the event loop turning for a while after the delete, so anything the abandoned load
    // still had queued would run inside this test.
    QTest::qWait(400);
}

QTEST_GUILESS_MAIN(TestMeserosController)
#include "test_meseros_controller.moc"
