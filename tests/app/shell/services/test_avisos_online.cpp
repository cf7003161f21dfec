// Online notifications and the update check against the development server: the order notices are
// shown in and the ids sent back, ids never shown twice, the switch that silences both, and the
// version notice given once per version.

#include "app/shell/services/avisos_online.h"
#include "app/shell/services/avisos_view.h"
#include "app/shell/shell_preferences.h"
#include "common/settings_store.h"
#include "devserver/avisos.h"
#include "support/server_log.h"
#include "support/testenv.h"
#include "theme/animation.h"
#include "theme/tap_button.h"
#include "theme/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// The listing (GET) and the report of seen ids (POST) share this path, so the helpers below tell
// the two apart by method.
const QString kOnlineApi = QStringLiteral("/online_api.php");

// Runs the event loop until the task has finished, so a test can go on reading signals and the
// store right after it. The task is taken by value because waiting uses it up; callers holding a
// named task must move it in.
void waitFor(QCoro::Task<> task) {
    QCoro::waitFor(std::move(task));
}

// Every notice the queue shows, in order, each ended as soon as it is up (as "OK" would).
QStringList drain(AvisosOnline &avisos, QSignalSpy &shown) {
    // No event loop runs in here: the loop goes on only if avisoTerminado() has already emitted
    // the next notice when it returns. With three notices, the spy starts at 1, grows to 2 and
    // then 3, and the third call adds nothing, which ends the loop.
    QStringList out;
    int seen = 0;
    while (shown.count() > seen) {
        // Each notice stays 8 seconds unless dismissed; a wrong time shows in the comparison.
        const int ms = shown.at(seen).at(1).toInt();
        // A wrong time takes the place of the text, so 5000 would put "(5000 ms)" in the list and
        // the caller's comparison would fail showing it.
        out << (ms == 8000 ? shown.at(seen).at(0).toString() : QStringLiteral("(%1 ms)").arg(ms));
        ++seen;
        avisos.avisoTerminado();
    }
    return out;
}

// The notification listing answers `results` instead of the server's own.
void answerResults(DevServer &server, const QByteArray &results) {
    // The fault is limited to GET so that the POST with the seen ids is still handled by the
    // server itself. `results` is pasted in as raw JSON and must be a complete value: `[]` gives
    // {"status":"ok","results":[]}.
    DevServer::Fault f;
    f.status = 200;
    f.method = "GET";
    f.body = QByteArray(R"({"status":"ok","results":)") + results + '}';
    server.setFault(DevServer::Account, kOnlineApi, f);
}

// One array per POST, in the order received, so a comparison checks the number of reports as well
// as the ids and their order. A POST without "ids" still counts, as an empty array.
QList<QJsonArray> seenRequests(DevServer &server) {
    QList<QJsonArray> out;
    for (const DevServer::Request &r : server.requests(DevServer::Account, kOnlineApi))
        if (r.method == "POST")
            out << r.json().value(QStringLiteral("ids")).toArray();
    return out;
}

// The comparison adds 1 for a GET and 0 for anything else, so reports of seen ids do not count as
// fetches.
int fetches(DevServer &server) {
    int n = 0;
    for (const DevServer::Request &r : server.requests(DevServer::Account, kOnlineApi))
        n += r.method == "GET";
    return n;
}

} // namespace

// Each test builds its own TestEnv first, so the environment is destroyed last. The preferences
// are declared before the AvisosOnline that is given a pointer to them, for the same reason. Qt
// Test runs a slot once per row of the slot with the same name plus "_data".
class TestAvisosOnline : public QObject {
    Q_OBJECT
private slots:
    void notificationsShownOldestFirst_data() {
        QTest::addColumn<QByteArray>("results");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("ids");
        // The order comes from the position in the list, not from the id: 9, 5, 7 is shown
        // backwards as 7, 5, 9, where sorting by id would give 5, 7, 9.
        QTest::newRow("9, 5, 7")
            << QByteArray(R"([{"id":9,"title":"T9","message":"M9"},{"id":5,"title":"T5","message":"M5"},)"
                          R"({"id":7,"title":"T7","message":"M7"}])")
            << QStringList{"T7: M7", "T5: M5", "T9: M9"} << QList<int>{7, 5, 9};
        // A repeated id is shown once, at its first place in the reversed list. Reversed, 7, 5, 7
        // gives 7, 5 and then a dropped 7. Dropping the repeat before reversing would give 5, 7
        // instead.
        QTest::newRow("7, 5, 7")
            << QByteArray(R"([{"id":7,"title":"A","message":"x"},{"id":5,"title":"B","message":"y"},)"
                          R"({"id":7,"title":"A","message":"x"}])")
            << QStringList{"A: x", "B: y"} << QList<int>{7, 5};
        // The text "12" counts as the number 12, while "abc" and 0 give no usable id and their
        // entries are neither shown nor reported. A missing title becomes "Orvane", and an empty
        // message leaves the title alone, without a colon.
        QTest::newRow("ids as text, unreadable and zero ids skipped, no title, no message")
            << QByteArray(R"([{"id":"12","message":"Reserva"},{"id":"abc","title":"X"},{"id":0,"title":"Y"},)"
                          R"({"id":"3","title":"Inventario bajo","message":""}])")
            << QStringList{"Inventario bajo", "Orvane: Reserva"} << QList<int>{3, 12};
        // A null is no text, and where a message counts only when not empty, neither are blanks.
        QTest::newRow("null and blank titles and messages")
            << QByteArray(
                   R"([{"id":21,"title":null,"message":null},{"id":22,"title":"  ","message":"Mesa 4 libre"},)"
                   R"({"id":23,"title":"Caja","message":null},{"id":24,"title":"Cocina","message":" 	"}])")
            << QStringList{"Cocina", "Caja", "Orvane: Mesa 4 libre", "Orvane"} << QList<int>{24, 23, 22, 21};
        // An object where a list is expected shows nothing and reports nothing, although it has a
        // valid id inside.
        QTest::newRow("not a list") << QByteArray(R"({"id":4})") << QStringList{} << QList<int>{};
        // One entry that is not an object discards the whole list, so the valid notice with id 4
        // is not shown either.
        QTest::newRow("a list with a non-object")
            << QByteArray(R"([{"id":4,"title":"T"},5])") << QStringList{} << QList<int>{};
    }
    void notificationsShownOldestFirst() {
        QFETCH(QByteArray, results);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, ids);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        answerResults(server, results);
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        // The spy has to exist before the load, because the first notice is emitted while the load
        // runs.
        QSignalSpy spy(&avisos, &AvisosOnline::aviso);
        waitFor(avisos.cargarNotificacionesOnline());
        // Queued: one at a time, the next when the one shown ends.
        if (!shown.isEmpty()) {
            // Of three notices, one has been emitted and two are still waiting.
            QCOMPARE(spy.count(), 1);
            QCOMPARE(avisos.avisosPendientes().size(), shown.size() - 1);
        }
        QCOMPARE(drain(avisos, spy), shown);
        QJsonArray expected;
        for (int id : ids)
            expected.append(id);
        // Reported once every notice was shown, in one request.
        QTRY_COMPARE(seenRequests(server), ids.isEmpty() ? QList<QJsonArray>{} : QList<QJsonArray>{expected});
        // Without ids no report was sent, and the last request would be the GET. With ids the last
        // one is the POST, which names the restaurant in its query and not just in the session.
        if (!ids.isEmpty())
            QCOMPARE(
                server.requests(DevServer::Account, kOnlineApi).last().query.queryItemValue("restaurante_id"),
                QStringLiteral("1"));

        // Reported unseen again (the seen request may have failed): still not shown twice.
        waitFor(avisos.cargarNotificacionesOnline());
        // The scripted answer still lists the same ids, so it is this object's own memory of them
        // that keeps the count unchanged.
        QCOMPARE(spy.count(), shown.size());
        // Nothing new was shown, so no second report goes out either.
        QCOMPARE(seenRequests(server).size(), ids.isEmpty() ? 0 : 1);
    }

    void noticesShowOneAfterAnother() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Without animations the checks on the current toast do not depend on how far a transition
        // has got.
        motion::setEnabled(false);
        OrvaneToast::clearHistory();
        answerResults(
            server, R"([{"id":2,"title":"Segunda","message":"b"},{"id":1,"title":"Primera","message":"a"}])");
        QWidget window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        // The window has to be connected before the load, or the first notice would be emitted
        // with nobody there to show it.
        shell::mostrarAvisos(&avisos, &window);
        waitFor(avisos.cargarNotificacionesOnline());
        // There is no waiting here: the first toast must already be up when the load returns.
        OrvaneToast *toast = OrvaneToast::current(&window);
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("Primera: a"));
        QCOMPARE(toast->duration(), 8000);
        // The second waits until the first is dismissed with its "OK"; a click elsewhere on it does not.
        QCOMPARE(avisos.avisosPendientes(), QStringList{"Segunda: b"});
        QTest::mouseClick(toast, Qt::LeftButton, {}, QPoint(40, toast->height() / 2));
        // Lets events posted by the click run, so that a dismissal it had wrongly caused would
        // show in the next line.
        QCoreApplication::processEvents();
        // Compares the toast itself and not its text, so a new toast with the same words would not
        // pass.
        QCOMPARE(OrvaneToast::current(&window), toast);
        TapButton *ok = toast->actionButton();
        QVERIFY(ok && ok->isVisible());
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The current toast is looked up again each time and checked for null first, since there
        // may be none for a moment between two notices.
        QTRY_VERIFY(OrvaneToast::current(&window) &&
                    OrvaneToast::current(&window)->text() == QStringLiteral("Segunda: b"));
        // A notice leaves the queue when it comes on screen, not when it ends, so the queue is
        // empty while the second one is still up.
        QVERIFY(avisos.avisosPendientes().isEmpty());
        // The next one is pressed from the keyboard and offers the same action.
        ok = OrvaneToast::current(&window)->actionButton();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(OrvaneToast::current(&window)->duration(), 8000);
        // The key goes to the button itself, which takes focus as if reached with Tab; Space then
        // presses it.
        ok->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ok, Qt::Key_Space);
        QTRY_VERIFY(!OrvaneToast::current(&window));
    }

    void shellHooksRunBoth() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        OrvaneToast::clearHistory();
        QWidget window;
        window.resize(900, 600);
        window.show();
        ShellPreferences preferences;
        std::function<void()> cargar;
        std::function<void()> revisar;
        // The two functions are empty until this call fills them in, and calling one before that
        // would throw std::bad_function_call.
        AvisosOnline *avisos = shell::instalarAvisos(&window, &preferences, cargar, revisar);
        // The window is the parent and so deletes the object; the test must not delete it.
        QCOMPARE(avisos->parent(), &window);
        revisar();
        // The hooks return nothing to wait on, so the test polls for their effect. With no version
        // stored yet, the check stores the server's 2.4.0.
        QTRY_COMPARE(SettingsStore::instance().getString(QStringLiteral("app_version")),
                     QStringLiteral("2.4.0"));
        cargar();
        // The ids are remembered as soon as the notices are loaded, before they are all shown:
        // three are known here while the server has not yet been told of one.
        QTRY_COMPARE(avisos->seenNotificationIds().size(), 3);
        // Seen once shown: reported when the last has come on screen after the others' "OK".
        QTRY_VERIFY(OrvaneToast::current(&window));
        QVERIFY(DevAvisos::of(server).seenRequests.isEmpty());
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY(OrvaneToast::current(&window) && OrvaneToast::current(&window)->actionButton());
            const QPointer<OrvaneToast> shown = OrvaneToast::current(&window);
            shown->actionButton()->click();
            QTRY_VERIFY(OrvaneToast::current(&window) != shown.data());
        }
        QTRY_VERIFY(!DevAvisos::of(server).seenRequests.isEmpty());
        // The history is shared by all toasts, which is why it was cleared at the start. That the
        // first entry is a notification also shows that the earlier version check put up no toast.
        QCOMPARE(
            OrvaneToast::history().first().text,
            QStringLiteral("Reserva nueva: Mesa 6 para 4 personas hoy a las 8:00 p. m. (Familia Restrepo)"));
    }

    // No answer is scripted here, so the server's own record of what has been seen decides what
    // the second load gets.
    void serverNotificationsMarkedSeen() {
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        QSignalSpy spy(&avisos, &AvisosOnline::aviso);
        waitFor(avisos.cargarNotificacionesOnline());
        // The demo's three, the untitled one under the default title, oldest first.
        QCOMPARE(
            drain(avisos, spy),
            (QStringList{QStringLiteral(
                             "Reserva nueva: Mesa 6 para 4 personas hoy a las 8:00 p. m. (Familia Restrepo)"),
                         QStringLiteral("Inventario bajo: Quedan 2 kg de frijol para la bandeja paisa"),
                         QStringLiteral("Orvane: La caja 2 cerró su turno")}));
        // The wait matters: the server must have received the ids before the second load, or it
        // could list the first three again next to the new one.
        QTRY_COMPARE(seenRequests(server).size(), 1);
        // The demo's notifications are seen now; one published later is the only one fetched next time.
        DevAvisos::of(server).publicar(1, QStringLiteral("Reserva nueva"),
                                       QStringLiteral("Mesa 3 a las 7:30 p. m."));
        AvisosOnline again(&preferences);
        QSignalSpy spyAgain(&again, &AvisosOnline::aviso);
        waitFor(again.cargarNotificacionesOnline());
        QCOMPARE(drain(again, spyAgain), QStringList{"Reserva nueva: Mesa 3 a las 7:30 p. m."});
    }

    void nothingFetchedWhenSwitchedOffOrWithoutRestaurant_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("restaurant");
        QTest::newRow("notifications off") << false << true;
        QTest::newRow("no restaurant stored") << true << false;
    }
    void nothingFetchedWhenSwitchedOffOrWithoutRestaurant() {
        QFETCH(bool, enabled);
        QFETCH(bool, restaurant);
        TestEnv env;
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // Signing in stores a restaurant id. Removing it afterwards leaves a signed-in user
        // without a restaurant, which is the case under test.
        if (!restaurant)
            SettingsStore::instance().remove(QStringLiteral("restaurante_id"));
        ShellPreferences preferences;
        preferences.setNotificationsEnabled(enabled);
        AvisosOnline avisos(&preferences);
        QSignalSpy spy(&avisos, &AvisosOnline::aviso);
        waitFor(avisos.cargarNotificacionesOnline());
        // The switch stops the request itself, not just the showing of what it brings.
        QCOMPARE(fetches(server), 0);
        QCOMPARE(spy.count(), 0);
    }

    void failuresAreSilent_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        // 0 is not an HTTP status here: it selects the branch that takes the server down, so no
        // answer comes at all.
        QTest::newRow("down") << 0;
    }
    void failuresAreSilent() {
        QFETCH(int, status);
        TestEnv env;
        TestEnv::shortRetries();
        DevServer &server = env.startServer();
        env.signIn(QStringLiteral("admin"));
        // A version has to be stored beforehand. Without one the check would count as a first run,
        // which is silent anyway, and the test would prove nothing.
        SettingsStore::instance().setString(QStringLiteral("app_version"), QStringLiteral("2.3.0"));
        if (status) {
            DevServer::Fault f;
            f.status = status;
            // The body of the error answer holds a usable notice and a new version, so code that
            // read it without looking at the status would show the one or store the other.
            f.body = R"({"results":[{"id":1,"title":"x"}],"version":"9.9.9"})";
            // The wildcard covers both the notification listing and the version file, since both
            // are asked for below.
            server.setFault(DevServer::Account, QStringLiteral("*"), f);
        } else {
            server.setDown(DevServer::Account, true);
        }
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        QSignalSpy shown(&avisos, &AvisosOnline::aviso);
        QSignalSpy messages(&avisos, &AvisosOnline::message);
        waitFor(avisos.cargarNotificacionesOnline());
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(shown.count(), 0);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(SettingsStore::instance().getString(QStringLiteral("app_version")), QStringLiteral("2.3.0"));
    }

    // There is no sign-in here: the version check works without a session.
    void updateNoticeOncePerVersion() {
        TestEnv env;
        DevServer &server = env.startServer();
        auto &store = SettingsStore::instance();
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        QSignalSpy messages(&avisos, &AvisosOnline::message);

        // First run: the version is only stored.
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(store.getString(QStringLiteral("app_version")), QStringLiteral("2.4.0"));
        QCOMPARE(messages.count(), 0);
        // The stored version now equals the server's, so a second check has nothing to tell.
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 0);

        // A new version is told once.
        DevAvisos::of(server).version = QStringLiteral("2.5.0");
        // The stored 2.4.0 differs from 2.5.0 and 2.5.0 has no flag yet, so the notice is given,
        // the version stored and the flag set.
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(),
                 QStringLiteral("Actualizacion 2.5.0 instalada al recargar"));
        QCOMPARE(messages.first().at(2).toInt(), 4000);
        QCOMPARE(store.getString(QStringLiteral("app_version")), QStringLiteral("2.5.0"));
        // The version is part of the key, so each version has its own flag. The stored app_version
        // alone could not remember 2.5.0 once another version had replaced it.
        QCOMPARE(store.getBool(QStringLiteral("app_version_notified_2.5.0")), true);
        waitFor(avisos.revisarActualizaciones());
        // Even after going back to an older version and forward again, 2.5.0 is not told twice.
        DevAvisos::of(server).version = QStringLiteral("2.4.0");
        // Any difference counts, not just a higher number. 2.4.0 was stored silently on the first
        // run and got no flag, so going back to it gives the second message.
        waitFor(avisos.revisarActualizaciones());
        DevAvisos::of(server).version = QStringLiteral("2.5.0");
        // 2.5.0 already has its flag, so the count stays at 2.
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 2); // 2.4.0 was never told before, 2.5.0 only once
        QCOMPARE(messages.last().at(0).toString(),
                 QStringLiteral("Actualizacion 2.4.0 instalada al recargar"));
    }

    // Two checks overlap (the shell's timer and a full refresh): the older one, answered after the
    // newer one, neither tells its version nor stores it.
    void aCheckOvertakenByANewerOneIsDropped() {
        TestEnv env;
        DevServer &server = env.startServer();
        auto &store = SettingsStore::instance();
        store.setString(QStringLiteral("app_version"), QStringLiteral("2.4.0"));
        DevServer::Fault late = support::answering(200, R"({"version":"2.3.0"})");
        late.delayMs = 400;
        // The delay applies to one request only, so the second check gets the server's normal
        // answer at once.
        late.times = 1;
        server.setFault(DevServer::Account, QStringLiteral("/version.json"), late);
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        QSignalSpy messages(&avisos, &AvisosOnline::message);
        // A QCoro task starts running when it is called, so the request goes out although nobody
        // waits for the result yet.
        QCoro::Task<> older = avisos.revisarActualizaciones();
        // The older request must have reached the server before the newer check starts; otherwise
        // the newer one could take the single delayed answer and the roles would be swapped.
        QTRY_COMPARE(server.requests(DevServer::Account, QStringLiteral("/version.json")).size(), 1);
        DevAvisos::of(server).version = QStringLiteral("2.5.0");
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 1);
        // Now the late 2.3.0 arrives. It differs from the stored 2.5.0, so without the check for a
        // newer call it would be told and would overwrite the newer version.
        waitFor(std::move(older));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().at(0).toString(),
                 QStringLiteral("Actualizacion 2.5.0 instalada al recargar"));
        QCOMPARE(store.getString(QStringLiteral("app_version")), QStringLiteral("2.5.0"));
    }

    void updateCheckWithNotificationsOff() {
        TestEnv env;
        DevServer &server = env.startServer();
        auto &store = SettingsStore::instance();
        store.setString(QStringLiteral("app_version"), QStringLiteral("2.3.0"));
        ShellPreferences preferences;
        preferences.setNotificationsEnabled(false);
        AvisosOnline avisos(&preferences);
        QSignalSpy messages(&avisos, &AvisosOnline::message);
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(store.getString(QStringLiteral("app_version")), QStringLiteral("2.4.0"));
        // The version is stored but not marked as told, because no message was given.
        QVERIFY(!store.contains(QStringLiteral("app_version_notified_2.4.0")));
        // Unlike the notification listing, the version file is still requested with the switch
        // off; the switch silences just the message.
        QCOMPARE(server.requests(DevServer::Account, QStringLiteral("/version.json")).size(), 1);
    }

    void emptyOrMissingVersionChangesNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray(R"({"version":""})");
        QTest::newRow("missing") << QByteArray(R"({"notes":"x"})");
        QTest::newRow("null") << QByteArray(R"({"version":null})");
        // A version made of blanks counts as missing, just like an empty one.
        QTest::newRow("blank") << QByteArray(R"({"version":"  "})");
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void emptyOrMissingVersionChangesNothing() {
        QFETCH(QByteArray, body);
        TestEnv env;
        DevServer &server = env.startServer();
        DevServer::Fault f;
        // The status is a success, so it has to be the body that makes the check give up.
        f.status = 200;
        f.body = body;
        server.setFault(DevServer::Account, QStringLiteral("/version.json"), f);
        // Each of these bodies differs from the stored 2.3.0, so an unreadable version taken at
        // face value would be told or stored.
        SettingsStore::instance().setString(QStringLiteral("app_version"), QStringLiteral("2.3.0"));
        ShellPreferences preferences;
        AvisosOnline avisos(&preferences);
        QSignalSpy messages(&avisos, &AvisosOnline::message);
        waitFor(avisos.revisarActualizaciones());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(SettingsStore::instance().getString(QStringLiteral("app_version")), QStringLiteral("2.3.0"));
    }
};

// These tests create widgets, which need the full application object this macro sets up.
QTEST_MAIN(TestAvisosOnline)
#include "test_avisos_online.moc"
