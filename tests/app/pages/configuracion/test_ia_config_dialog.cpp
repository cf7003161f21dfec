// The AI configuration dialog offscreen against the development server: parseList, the load with
// its odd answers and errors, the save with its body, its errors and what follows a success.

#include "app/pages/configuracion/ia_config_dialog.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"
#include "theme/spinner.h"
#include "theme/toast.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Loads (GET) and saves (PUT) share this path, so the tests tell them apart by method or by count.
const QString kPath = QStringLiteral("/analytics/ia_config");

// Holds everything one opened dialog touches: the parent window that owns it, the count of saved
// callbacks, the returned result and the coroutine still running. Closing the window is enough to
// take the dialog down with it.
struct Fixture : support::PageFixture {
    std::unique_ptr<QWidget> window;
    int saved = 0;
    // Empty while the dialog is open, false after a cancel, true after a save. A plain bool could
    // not tell an open dialog from a cancelled one.
    std::optional<bool> result;
    // Kept so that the destructor can ask whether the coroutine has ended.
    QCoro::Task<> running;

    Fixture() : PageFixture(QStringLiteral("admin")), window(std::make_unique<QWidget>()) {
        window->resize(900, 700);
        window->show();
        // The history is static and outlives a test; toasts left by an earlier one would otherwise
        // satisfy the checks on history().
        OrvaneToast::clearHistory();
    }
    // The dialog's coroutine ends before the fixture it writes into.
    ~Fixture() {
        // Deleting the window deletes the dialog, which lets the awaited call in run() return. The
        // wait that follows gives the coroutine up to 3 seconds to write its result while this
        // object still exists.
        window.reset();
        (void)QTest::qWaitFor([this] { return running.isReady(); }, 3000);
    }
    // Both the business service and the local server answer the same way.
    void answer(const QByteArray &method, int status, const QByteArray &body, int delayMs = 0) {
        // Status 0 with an empty body leaves the server's own answer in place, so answer("PUT", 0,
        // {}, 500) only makes the real save half a second slower.
        DevServer::Fault f = support::answering(status, body, method);
        f.delayMs = delayMs;
        support::faultEverywhere(server, kPath, f);
    }
    // A free coroutine: a capturing lambda would not outlive the call that started it.
    static QCoro::Task<> run(Fixture *f) {
        // Both the callback and the assignment write through the raw pointer, so the fixture must
        // outlive this coroutine.
        f->result = co_await abrirIaConfig(f->context, f->window.get(), [f] { ++f->saved; });
    }
    // The coroutine runs at once up to its first suspension, so the dialog already exists when
    // findChild looks for it. The result is null if none was created.
    IaConfigDialog *open() {
        running = run(this);
        return window->findChild<IaConfigDialog *>();
    }
    // Waits at most 5 seconds and hands the dialog back even if it is still loading; a null from
    // open() is passed on.
    IaConfigDialog *openLoaded() {
        IaConfigDialog *d = open();
        if (d)
            (void)QTest::qWaitFor([d] { return !d->cargando(); }, 5000);
        return d;
    }
    template <typename T> static T *in(IaConfigDialog *d, const char *name) {
        return support::named<T>(d, QLatin1String(name));
    }
};

} // namespace

class TestIaConfigDialog : public QObject {
    Q_OBJECT
private slots:
    void parseList_data();
    void parseList();
    void loadsTheStoredConfiguration();
    void oddLoads_data();
    void oddLoads();
    void savesTheFieldsAndReloadsTheSummary();
    void aRefusedSaveStaysOpen_data();
    void aRefusedSaveStaysOpen();
    void whileSavingNothingCloses();
    void aDialogGoneBeforeItsLoadTakesNoAnswer();
    void renders_data();
    void renders();
};

void TestIaConfigDialog::parseList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    // Splitting at the commas gives "a", " " and " b"; trimming and dropping the blank piece
    // leaves a and b.
    QTest::newRow("a, empty, b") << QStringLiteral("a, , b")
                                 << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("only commas and blanks") << QStringLiteral(" , ,, ") << QStringList();
    // Blanks and the newline at the edges of a term go, but the spaces inside "plato del dia"
    // stay.
    QTest::newRow("order kept, inner blanks kept")
        << QStringLiteral(" cortesia ,prueba\n,  plato del dia")
        << QStringList{QStringLiteral("cortesia"), QStringLiteral("prueba"), QStringLiteral("plato del dia")};
}

void TestIaConfigDialog::parseList() {
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QCOMPARE(ia_config::parseList(text), list);
}

void TestIaConfigDialog::loadsTheStoredConfiguration() {
    Fixture f;
    f.answer("GET", 0, {}, 400); // slow; the server's own answer
    IaConfigDialog *d = f.open();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Configuracion visual de IA"));
    // The 400 ms delay keeps the dialog in its loading state long enough for the checks on the
    // hidden form and the disabled save button.
    QVERIFY(d->cargando());
    QTRY_VERIFY(support::shown(d, QStringLiteral("iaCargando")));
    QVERIFY(!Fixture::in<QPushButton>(d, "iaGuardar")->isEnabled());
    QVERIFY(!support::shown(d, QStringLiteral("iaFormulario")));
    QTRY_VERIFY(!d->cargando());
    QCOMPARE(f.server.requests(DevServer::Business, kPath).size(), 1);
    QVERIFY(support::shown(d, QStringLiteral("iaFormulario")));
    QVERIFY(!support::shown(d, QStringLiteral("iaCargando")));
    QVERIFY(Fixture::in<QPushButton>(d, "iaGuardar")->isEnabled());
    // The stored lists come back as text joined with a comma and a blank, the form in which the
    // user edits them.
    QCOMPARE(d->campos(), (ia_config::Campos{
                              QStringLiteral("prueba, cortesia"), QStringLiteral("ventas_por_mesa, propinas"),
                              QStringLiteral("soporte@orvane.test"), QStringLiteral("+57 300 000 0000")}));
    QCOMPARE(Fixture::in<QPlainTextEdit>(d, "iaPlatosIgnorados")->placeholderText(),
             QStringLiteral("ej: prueba, cortesia, ajuste"));
    QCOMPARE(Fixture::in<QPlainTextEdit>(d, "iaEnfoques")->placeholderText(),
             QStringLiteral("ventas_por_mesa, inventario, propinas"));
    QVERIFY(!support::shown(d, QStringLiteral("iaError")));
    // Cancel closes without saving.
    QTest::mouseClick(Fixture::in<QPushButton>(d, "iaCancelar"), Qt::LeftButton);
    QTRY_COMPARE(f.result, std::optional<bool>(false));
    QCOMPARE(f.saved, 0);
    // Still the single GET of the load: cancelling sent no PUT and did not load again.
    QVERIFY(f.server.requests(DevServer::Business, kPath).size() == 1);
}

void TestIaConfigDialog::oddLoads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // a prefix; empty: no error
    QTest::addColumn<QString>("correo");
    // A contact that is text instead of an object is tolerated: the mail and phone fields stay
    // empty and no error appears.
    QTest::newRow("contact as text") << 200
                                     << QByteArray(
                                            R"({"excluded_plate_terms":["a"],"support_contact":"soporte"})")
                                     << QString() << QString();
    QTest::newRow("no lists") << 200 << QByteArray(R"({"support_contact":{"email":"ia@x.test"}})")
                              << QString() << QStringLiteral("ia@x.test");
    // A missing list is accepted in the row above, but a list of the wrong type is an error. Only
    // the prefix is compared, since details follow it.
    QTest::newRow("terms not a list") << 200 << QByteArray(R"({"excluded_plate_terms":"a, b"})")
                                      << QStringLiteral("Error cargando IA: ") << QString();
    // The server's own error text is shown as it came; without a readable one, as in the next row,
    // the dialog uses its fixed sentence.
    QTest::newRow("500 with error") << 500 << QByteArray(R"({"error":"Tabla ia_config no existe"})")
                                    << QStringLiteral("Tabla ia_config no existe") << QString();
    QTest::newRow("500 not JSON") << 500 << QByteArray("<html>")
                                  << QStringLiteral("No se pudo cargar configuracion") << QString();
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << QString() << QString();
}

void TestIaConfigDialog::oddLoads() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, correo);
    Fixture f;
    f.answer("GET", status, body);
    IaConfigDialog *d = f.openLoaded();
    QVERIFY(d);
    QVERIFY(d->error().startsWith(error));
    // Every text starts with an empty prefix, so the line above proves nothing for the rows
    // without an error. This one does.
    QCOMPARE(d->error().isEmpty(), error.isEmpty());
    QCOMPARE(support::shown(d, QStringLiteral("iaError")), !error.isEmpty());
    if (!error.isEmpty())
        QVERIFY(Fixture::in<QLabel>(d, "iaError")->text().contains(QStringLiteral("#e06c75")));
    QCOMPARE(d->campos().correo, correo);
    QCOMPARE(d->campos().telefono, QString());
    // Only a configuration that loaded may be saved: after a failed load the empty fields would
    // wipe the stored one. Cancelling is always possible.
    auto *guardar = Fixture::in<QPushButton>(d, "iaGuardar");
    QCOMPARE(guardar->isEnabled(), error.isEmpty());
    QVERIFY(Fixture::in<QPushButton>(d, "iaCancelar")->isEnabled());
    if (!error.isEmpty()) {
        // The click on the disabled button does nothing, so guardar() is also called directly to
        // show that the method itself refuses after a failed load.
        QTest::mouseClick(guardar, Qt::LeftButton);
        QCoro::waitFor(d->guardar());
        QVERIFY(f.server.requests(DevServer::Business, kPath).size() +
                    f.server.requests(DevServer::Local, kPath).size() >=
                1);
        // Looks through the server's whole log, not just this path, so a PUT sent anywhere would
        // be noticed.
        for (const DevServer::Request &r : f.server.requests())
            QVERIFY2(r.method != "PUT", qPrintable(r.path));
        QVERIFY(d->isVisible());
    }
    // Closing the dialog lets the coroutine end before the fixture is destroyed.
    d->reject();
}

void TestIaConfigDialog::savesTheFieldsAndReloadsTheSummary() {
    Fixture f;
    IaConfigDialog *d = f.openLoaded();
    QVERIFY(d);
    Fixture::in<QPlainTextEdit>(d, "iaPlatosIgnorados")->setPlainText(QStringLiteral("a, , b"));
    // An emptied field must be sent as an empty array, not as a list with one empty term.
    Fixture::in<QPlainTextEdit>(d, "iaEnfoques")->setPlainText(QString());
    Fixture::in<QLineEdit>(d, "iaCorreo")->setText(QStringLiteral("  ia@restaurante.test "));
    Fixture::in<QLineEdit>(d, "iaTelefono")->setText(QStringLiteral(" 3001234567"));
    QTest::mouseClick(Fixture::in<QPushButton>(d, "iaGuardar"), Qt::LeftButton);
    QTRY_COMPARE(f.result, std::optional<bool>(true));
    QCOMPARE(f.saved, 1);
    QList<DevServer::Request> puts;
    // The log for this path also holds the GET of the load, so the PUTs are picked out before
    // counting.
    for (const DevServer::Request &r : f.server.requests(DevServer::Business, kPath))
        if (r.method == "PUT")
            puts << r;
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().header("Content-Type"), QByteArray("application/json"));
    // Compared as parsed JSON, so key order does not matter. The typed "a, , b" has become two
    // terms, the outer blanks of mail and phone are gone, and the empty list is sent rather than
    // left out.
    QCOMPARE(puts.first().json(),
             (QJsonObject{{QStringLiteral("excluded_plate_terms"),
                           QJsonArray{QStringLiteral("a"), QStringLiteral("b")}},
                          {QStringLiteral("forecast_focus"), QJsonArray()},
                          {QStringLiteral("support_contact"),
                           QJsonObject{{QStringLiteral("email"), QStringLiteral("ia@restaurante.test")},
                                       {QStringLiteral("phone"), QStringLiteral("3001234567")}}}}));
    QVERIFY(!OrvaneToast::history().isEmpty());
    QCOMPARE(OrvaneToast::history().last().text, QStringLiteral("Configuracion IA guardada"));
    QCOMPARE(OrvaneToast::history().last().durationMs, 4000);
    // The next opening shows what was saved.
    IaConfigDialog *again = nullptr;
    // The old dialog stays a child of the window until it is deleted. Opening sooner could make
    // findChild return the old one.
    QTRY_VERIFY((again = f.window->findChild<IaConfigDialog *>()) == nullptr);
    again = f.openLoaded();
    // The text is rebuilt from the stored list, so the typed "a, , b" comes back as "a, b".
    QCOMPARE(again->campos().platosIgnorados, QStringLiteral("a, b"));
    QCOMPARE(again->campos().enfoques, QString());
    again->reject();
}

void TestIaConfigDialog::aRefusedSaveStaysOpen_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("403 with error") << 403
                                    << QByteArray(R"({"error":"Solo el administrador configura la IA"})")
                                    << QStringLiteral("Solo el administrador configura la IA");
    QTest::newRow("500 not JSON") << 500 << QByteArray("oops") << QStringLiteral("No se pudo guardar IA");
    // Only the "error" key is read; a "message" in its place leads to the fixed sentence.
    QTest::newRow("500 message only")
        << 500 << QByteArray(R"({"message":"x"})") << QStringLiteral("No se pudo guardar IA");
}

void TestIaConfigDialog::aRefusedSaveStaysOpen() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    Fixture f;
    // The fault covers PUT alone, so the load succeeds and the save button is enabled.
    f.answer("PUT", status, body);
    IaConfigDialog *d = f.openLoaded();
    QTest::mouseClick(Fixture::in<QPushButton>(d, "iaGuardar"), Qt::LeftButton);
    QTRY_VERIFY(!d->guardando());
    QCOMPARE(d->error(), error);
    QVERIFY(support::shown(d, QStringLiteral("iaError")));
    QVERIFY(d->isVisible());
    QCOMPARE(f.saved, 0);
    // The coroutine is still waiting on the open dialog, so nothing has been returned yet.
    QVERIFY(!f.result.has_value());
    // Saving again clears the error at once.
    f.server.clearFaults();
    QTest::mouseClick(Fixture::in<QPushButton>(d, "iaGuardar"), Qt::LeftButton);
    // Checked before the event loop runs again: the old error goes with the click, not with the
    // answer.
    QCOMPARE(d->error(), QString());
    QTRY_COMPARE(f.result, std::optional<bool>(true));
}

void TestIaConfigDialog::whileSavingNothingCloses() {
    Fixture f;
    // Half a second in which the saving state can be seen before the real answer arrives.
    f.answer("PUT", 0, {}, 500);
    IaConfigDialog *d = f.openLoaded();
    auto *save = Fixture::in<QPushButton>(d, "iaGuardar");
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(d->guardando());
    QCOMPARE(save->text(), QStringLiteral("Guardando..."));
    QVERIFY(!save->isEnabled());
    QVERIFY(!Fixture::in<QPushButton>(d, "iaCancelar")->isEnabled());
    QVERIFY(save->findChild<Spinner *>()->isVisible());
    // Escape normally rejects a dialog; here it must be ignored until the save has been answered.
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(d->isVisible());
    QTRY_COMPARE(f.result, std::optional<bool>(true));
    // One GET for the load and one PUT for the save. Neither the blocked Escape nor the success
    // adds a request.
    QCOMPARE(f.server.requests(DevServer::Business, kPath).size(), 2);
}

// The window closes while the load is out: the dialog goes with it and the late answer touches
// nothing (the sanitizer run sees any access).
void TestIaConfigDialog::aDialogGoneBeforeItsLoadTakesNoAnswer() {
    Fixture f;
    f.answer("GET", 200, R"({"support_contact":{"email":"tarde@x.test"}})", 300);
    // A QPointer turns null when its object is deleted, which is how the test sees the dialog go.
    QPointer<IaConfigDialog> d = f.open();
    QVERIFY(d);
    // The window may close only once the request has reached the server; otherwise there would be
    // no late answer to test.
    QTRY_COMPARE(support::requestsTo(f.server, kPath), 1);
    f.window.reset();
    QVERIFY(!d);
    QTRY_VERIFY(f.running.isReady());
    // Longer than the 300 ms delay, so the answer comes due within this wait.
    QTest::qWait(400);
    QCOMPARE(support::requestsTo(f.server, kPath), 1);
}

void TestIaConfigDialog::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestIaConfigDialog::renders() {
    QFETCH(bool, dark);
    OrvaneVisuals::followThemeState();
    // The theme state is shared by the whole process, which is why the end of the test sets it
    // back to light.
    ThemeState::current().setDark(dark);
    Fixture f;
    // A refused save puts the error label into the picture as well.
    f.answer("PUT", 400, R"({"error":"El correo de soporte no es valido"})");
    IaConfigDialog *d = f.openLoaded();
    QTest::mouseClick(Fixture::in<QPushButton>(d, "iaGuardar"), Qt::LeftButton);
    QTRY_VERIFY(!d->error().isEmpty());
    QTest::qWait(300);
    const QImage image = d->grab().toImage();
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-soporte"));
    QDir().mkpath(dir);
    // Only the writing of the file is checked. The pictures, one for each theme, are left in the
    // temporary directory to be looked at.
    QVERIFY(image.save(QStringLiteral("%1/ia-config-%2.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    d->reject();
    ThemeState::current().setDark(false);
}

QTEST_MAIN(TestIaConfigDialog)
#include "test_ia_config_dialog.moc"
