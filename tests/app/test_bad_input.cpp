// Hostile text through the pages: every text field of every tab of the administrator's shell, and
// the order form whose text ends up on a kitchen ticket, given 10,000 characters, printer control
// characters, right-to-left text and emoji. Nothing may crash or freeze, the page must still be
// the page, and no text may reach a printer as a command. Real shell, development server on
// loopback.

#include "app/hostile_text.h"
#include "app/pages/caja/caja_controller.h"
#include "app/pages/caja/caja_page.h"
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/pages/pedidos/pedidos_page.h"
#include "app/pages/ventas/ventas_page.h"
#include "app/pages/ventas/ventas_widgets.h"
#include "app/shared/local_server_dialog.h"
#include "app/shell/event_hub.h"
#include "app/shell/home_view.h"
#include "app/shell/main_controller.h"
#include "app/shell/tabs.h"
#include "app/start/login_view.h"
#include "app/start/registro_page.h"
#include "common/settings_store.h"
#include "devserver/avisos.h"
#include "net/secure_http.h"
#include "printing/escpos.h"
#include "printing/loopback_listener.h"
#include "printing/print_job_monitor.h"
#include "support/page_fixture.h"
#include "theme/animation.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// The text fields a user can reach under `root` now.
QList<QWidget *> editableFields(QWidget *root) {
    QList<QWidget *> out;
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly())
            out << e;
    for (QPlainTextEdit *e : root->findChildren<QPlainTextEdit *>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly())
            out << e;
    return out;
}

QString describe(QWidget *field) {
    return QString::fromLatin1(field->metaObject()->className()) + QLatin1Char(' ') + field->objectName();
}

// The newest queued kitchen order of `mesa`.
QJsonObject ultimaComanda(DevServer &server, const QString &mesa) {
    const QJsonArray jobs = server.data().printJobs;
    for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
        const QJsonObject payload = jobs.at(i).toObject().value(QStringLiteral("payload")).toObject();
        if (payload.value(QStringLiteral("tipo")).toString() == QLatin1String("comanda") &&
            payload.value(QStringLiteral("mesa")).toString() == mesa)
            return payload;
    }
    return {};
}

// `object` with every text replaced by `text`, nested objects and lists included; the keys that
// place a record (its id, day, state, destination, kind) keep their value so the record still
// shows where its kind shows.
QJsonValue withText(const QJsonValue &value, const QString &text) {
    static const QStringList keep{"id", "fecha", "created_at", "estado", "destino", "tipo", "dia", "hora"};
    if (value.isString())
        return text;
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withText(v, text));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            if (!keep.contains(it.key()) && !it.key().endsWith(QLatin1String("_id")))
                it.value() = withText(it.value(), text);
        return out;
    }
    return value;
}

// `value` with every text a server may send as null sent as null, the keys that place a record kept.
QJsonValue withNulls(const QJsonValue &value) {
    static const QStringList keep{"id", "fecha", "estado", "destino", "tipo", "dia", "hora"};
    if (value.isString())
        return QJsonValue(QJsonValue::Null);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withNulls(v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            if (!keep.contains(it.key()) && !it.key().endsWith(QLatin1String("_id")))
                it.value() = withNulls(it.value());
        return out;
    }
    return value;
}

// Every text a user (or a screen reader) can find under `root`: labels, buttons, fields, the cells
// of item views, and the names and values of the accessibility tree, painted lists included.
QStringList visibleTexts(QWidget *root) {
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisible())
            out << l->text();
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible())
            out << b->text();
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (e->isVisible())
            out << e->text();
    for (QAbstractItemView *v : root->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *m = v->model();
        if (!v->isVisible() || !m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->index(r, c).data().toString();
    }
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(root)};
    for (int seen = 0; !pending.isEmpty() && seen < 20000; ++seen) {
        QAccessibleInterface *i = pending.takeLast();
        if (!i || !i->isValid() || i->state().invisible)
            continue;
        out << i->text(QAccessible::Name) << i->text(QAccessible::Value);
        for (int c = 0; c < i->childCount(); ++c)
            pending << i->child(c);
    }
    return out;
}

// Appends to `list` a copy of its newest record of `tipo` (any when empty) written in `text`.
void appendHostile(QJsonArray &list, const QString &text, qint64 id) {
    if (list.isEmpty())
        return;
    QJsonObject copy = withText(list.last(), text).toObject();
    copy[QStringLiteral("id")] = id;
    list.append(copy);
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void paginas_data();
    void paginas();
    void editarVenta_data();
    void editarVenta();
    void qrDelPago_data();
    void qrDelPago();
    void cuentaAlPapel_data();
    void cuentaAlPapel();
    void pedidoAlPapel_data();
    void pedidoAlPapel();
    void datosEnPantalla_data();
    void datosEnPantalla();
    void nulosEnPantalla();
    void dialogosConfiguracion_data();
    void dialogosConfiguracion();
    void pantallasDeInicio_data();
    void pantallasDeInicio();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<HomeView> m_shell;
    HomeView *shell();
};

HomeView *TestBadInput::shell() {
    if (!m_shell) {
        m_shell = std::make_unique<HomeView>(1, 1);
        m_shell->resize(1280, 800);
        m_shell->show();
    }
    return m_shell.get();
}

void TestBadInput::initTestCase() {
    motion::setEnabled(false);
    m_env = std::make_unique<TestEnv>();
    m_env->startServer();
    TestEnv::shortRetries();
    m_env->signIn(QStringLiteral("admin"));
}

void TestBadInput::cleanupTestCase() {
    m_shell.reset();
    m_env.reset();
}

void TestBadInput::init() {
    dialogs::setTestMode(true);
    dialogs::clearTestState();
}

void TestBadInput::paginas_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    for (const QString &tab : tabs::namesFor(1))
        for (const hostile::Input &input : hostile::inputs())
            QTest::addRow("%s / %s", qPrintable(tab), input.name) << tab << input.text << input.typed;
}

// One shell for the whole table: what one tab saved (a name, a message) is then shown by the next.
void TestBadInput::paginas() {
    QFETCH(QString, tab);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    shell()->controller()->goToTab(tab);
    QCOMPARE(m_shell->controller()->currentTab(), tab);
    QTRY_VERIFY(m_shell->currentPageWidget() && m_shell->currentPageWidget()->isVisible());
    QTest::qWait(150); // the page's first loads

    const QList<QWidget *> fields = editableFields(m_shell.get());
    QVERIFY(!fields.isEmpty()); // the shell's search field at least
    for (QWidget *field : fields) {
        const QString name = describe(field);
        QPointer<QWidget> guard(field);
        const hostile::Watch watch;
        hostile::enter(field, text, typed);
        if (guard)
            QTest::keyClick(guard, Qt::Key_Return);
        QVERIFY2(watch.alive(), qPrintable(name));
    }
    QVERIFY(hostile::responsive());
    QCOMPARE(m_shell->controller()->currentTab(), tab);
    QWidget *page = m_shell->currentPageWidget();
    QVERIFY(page && page->isVisible());
    QVERIFY(!m_shell->grab().isNull());
}

void TestBadInput::datosEnPantalla_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    for (const int width : {1280, 420})
        for (const hostile::Input &input : hostile::inputs())
            QTest::addRow("%s %d", input.name, width) << input.text << width;
}

// What others typed comes back in every list: the restaurant's name, a dish, a table's order and
// holder, a kitchen ticket's note, a product, a recipe, a closed account and a waiter all carry the
// text, and every tab of a new shell opens over them without freezing.
void TestBadInput::datosEnPantalla() {
    QFETCH(QString, text);
    QFETCH(int, width);
    m_shell.reset();
    DevServer &server = *m_env->server();
    const DemoData before = server.data();
    DemoData &d = server.data();
    d.restaurante[QStringLiteral("nombre")] = text;
    appendHostile(d.platos, text, 990);
    appendHostile(d.inventario, text, 991);
    appendHostile(d.recetas, text, 992);
    appendHostile(d.ventas, text, 993);
    bool duplicate = false;
    d.tomarPedido({}, QStringLiteral("Mesa 9"), text, text, {{text, 1000, 2}}, text, &duplicate);
    for (DemoAccount &a : d.accounts)
        if (a.rolId == 3) {
            a.nombre = text;
            a.documento = text;
            break;
        }
    QStringList frozen;
    shell()->resize(width, 800);
    QDir shots(QDir::temp().filePath(QStringLiteral("orvane-bad-input")));
    shots.mkpath(QStringLiteral("."));
    for (const QString &tab : tabs::namesFor(1)) {
        const hostile::Watch watch;
        shell()->controller()->goToTab(tab);
        QTest::qWait(400); // its loads come back and are shown
        if (!watch.alive())
            frozen << tab;
        QCOMPARE(m_shell->controller()->currentTab(), tab);
        QVERIFY(m_shell->currentPageWidget() && m_shell->currentPageWidget()->isVisible());
        // For a look by eye: every tab over the text.
        const QImage shot = m_shell->grab().toImage();
        QVERIFY(!shot.isNull());
        shot.save(shots.filePath(
            QStringLiteral("%1-%2.png").arg(QString::fromLatin1(QTest::currentDataTag()), tab)));
    }
    QVERIFY2(frozen.isEmpty(), qPrintable(frozen.join(QStringLiteral(", "))));
    m_shell.reset();
    server.data() = before;
}

// Records whose texts came as null, the way real servers send what nobody filled in: no tab shows
// the word "null", neither on screen nor to a screen reader, and neither does any message.
void TestBadInput::nulosEnPantalla() {
    m_shell.reset();
    OrvaneToast::clearHistory();
    DevServer &server = *m_env->server();
    const DemoData before = server.data();
    DemoData &d = server.data();
    for (auto it = d.restaurante.begin(); it != d.restaurante.end(); ++it)
        it.value() = QJsonValue::Null;
    qint64 id = 980;
    for (QJsonArray *list : {&d.platos, &d.inventario, &d.recetas, &d.ventas}) {
        QJsonObject copy = withNulls(list->last()).toObject();
        copy[QStringLiteral("id")] = ++id;
        list->append(copy);
    }
    DevAvisos::of(server).publicar(1, QString(), QString());
    QStringList found;
    static const QRegularExpression nulo(QStringLiteral("\\bnull\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString &tab : tabs::namesFor(1)) {
        shell()->controller()->goToTab(tab);
        QTest::qWait(400); // its loads come back and are shown
        QCOMPARE(m_shell->controller()->currentTab(), tab);
        for (const QString &t : visibleTexts(m_shell.get()))
            if (nulo.match(t).hasMatch())
                found << tab + QStringLiteral(": ") + t;
    }
    for (const auto &toast : OrvaneToast::history())
        if (nulo.match(toast.text).hasMatch())
            found << QStringLiteral("message: ") + toast.text;
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(" | "))));
    m_shell.reset();
    server.data() = before;
}

void TestBadInput::dialogosConfiguracion_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    const struct {
        const char *row, *dialog, *save;
    } dialogos[] = {
        {"rowPerfil", "", "dialogConfirm"},
        {"rowSeguridad", "passwordDialog", "dialogConfirm"},
        {"rowServidorLocal", "servidorLocalDialog", "dialogConfirm"},
        {"rowConfiguracionIA", "iaConfigDialog", "iaGuardar"},
    };
    for (const auto &d : dialogos)
        for (const hostile::Input &input : hostile::inputs())
            QTest::addRow("%s / %s", d.row, input.name)
                << QString::fromLatin1(d.row) << QString::fromLatin1(d.dialog) << QString::fromLatin1(d.save)
                << input.text << input.typed;
}

// The forms the settings page opens as dialogs: filled, saved, then closed if still open.
void TestBadInput::dialogosConfiguracion() {
    QFETCH(QString, row);
    QFETCH(QString, dialog);
    QFETCH(QString, save);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    shell()->controller()->goToTab(QStringLiteral("Configuración"));
    QTRY_VERIFY(m_shell->currentPageWidget() && m_shell->currentPageWidget()->isVisible());
    auto *button = m_shell->currentPageWidget()->findChild<QAbstractButton *>(row);
    QVERIFY(button);
    button->click();
    QPointer<QDialog> form;
    QTRY_VERIFY((form = [&]() -> QDialog * {
        for (QDialog *d : m_shell->findChildren<QDialog *>())
            if (d->isVisible() && (dialog.isEmpty() || d->objectName() == dialog))
                return d;
        return nullptr;
    }()));
    QTest::qWait(150); // a dialog that loads what it shows
    const QList<QWidget *> fields = editableFields(form);
    QVERIFY(!fields.isEmpty());
    const hostile::Watch watch;
    for (QWidget *field : fields)
        hostile::enter(field, text, typed);
    QVERIFY(watch.alive());
    auto *confirm = form->findChild<QPushButton *>(save);
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(watch.alive());
    QTest::qWait(300); // the save's request
    QVERIFY(hostile::responsive());
    if (form)
        form->reject();
    QTRY_VERIFY(!form || !form->isVisible());
    QCOMPARE(m_shell->controller()->currentTab(), QStringLiteral("Configuración"));
    QVERIFY(!m_shell->grab().isNull());
    secure_http::saveLocalApiSettings({}, false);
}

void TestBadInput::editarVenta_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subtotalValido");
    for (const hostile::Input &input : hostile::inputs()) {
        QTest::addRow("%s", input.name) << input.text << true;
        QTest::addRow("%s en el subtotal", input.name) << input.text << false;
    }
}

// The edit form of a closed account, answered with the text in every field. A subtotal that is no
// number is refused: saving it as 0 would erase the amount of a sale that was paid.
void TestBadInput::editarVenta() {
    QFETCH(QString, text);
    QFETCH(bool, subtotalValido);
    shell()->controller()->goToTab(QStringLiteral("Ventas"));
    QTRY_VERIFY(m_shell->currentPageWidget() && m_shell->currentPageWidget()->findChild<VentasCardList *>());
    auto *page = qobject_cast<VentasPage *>(m_shell->currentPageWidget());
    QVERIFY(page);
    VentasCardList *list = page->lista();
    QTRY_VERIFY(list->isVisible() && !list->editRect(0).isEmpty());
    DevServer &server = *m_env->server();
    server.clearLog();
    const QString fecha = QDate::currentDate().toString(Qt::ISODate);
    const QString subtotal = subtotalValido ? QStringLiteral("45000") : text;
    dialogs::pushFormAnswer(QStringList{text, text, fecha, subtotal});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->editRect(0).center());
    QTRY_COMPARE(dialogs::requests().size(), 1);
    QVERIFY(hostile::responsive());
    QTest::qWait(300);
    QVERIFY(hostile::responsive());
    qsizetype writes = 0;
    for (const DevServer::Request &r : server.requests())
        if (r.path.startsWith(QLatin1String("/ventas_cuentas/")) && r.method != "GET")
            ++writes;
    if (subtotalValido) {
        QCOMPARE(writes, 1);
    } else {
        QCOMPARE(writes, 0);
        QCOMPARE(OrvaneToast::history().isEmpty() ? QString() : OrvaneToast::history().last().text,
                 QStringLiteral("El subtotal debe ser un numero"));
    }
    QTRY_VERIFY(!list->editRect(0).isEmpty());
    QVERIFY(page->isVisible());
    QVERIFY(!m_shell->grab().isNull());
}

void TestBadInput::qrDelPago_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("imprime");
    for (const hostile::Input &input : hostile::inputs()) {
        bool latin1 = true;
        for (const QChar c : input.text)
            latin1 = latin1 && c.unicode() <= 0xFF;
        QTest::addRow("%s", input.name) << input.text << (latin1 && input.text.size() <= 7089);
    }
    QTest::addRow("7089, lo que cabe") << QString(7089, QLatin1Char('7')) << true;
    QTest::addRow("7090") << QString(7090, QLatin1Char('7')) << false;
    // A length past what the two length bytes hold would wrap, and the printer would read the rest
    // of the data (here: open the cash drawer) as commands.
    const QString cajon = QString(QChar(0x1B)) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA);
    QTest::addRow("65536 y el cajon") << QString(65536, QLatin1Char('A')) + cajon << false;
}

// The QR block of a bill: its data is length-prefixed, so it never becomes commands, and data the
// command cannot carry is refused rather than sent with a length the printer misreads.
void TestBadInput::qrDelPago() {
    QFETCH(QString, data);
    QFETCH(bool, imprime);
    const auto bill = [](const QString &qr) {
        return QJsonObject{{QStringLiteral("mesa"), QStringLiteral("Mesa 2")},
                           {QStringLiteral("items"),
                            QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Tinto")},
                                                   {QStringLiteral("total"), 3000}}}},
                           {QStringLiteral("subtotal"), 3000},
                           {QStringLiteral("servicio"), 240},
                           {QStringLiteral("total"), 3240},
                           {QStringLiteral("qr"), QJsonObject{{QStringLiteral("data"), qr}}}};
    };
    // The QR store line names its data; only the command itself is compared.
    const auto shape = [](const QByteArray &bytes) {
        QStringList out = hostile::commands(bytes);
        for (QString &line : out)
            if (line.startsWith(QLatin1String("[QR store")))
                line = QStringLiteral("[QR store]");
        return out;
    };
    for (const bool caja : {false, true}) {
        const auto build = [caja](const QJsonObject &p) {
            return caja ? escpos::crearEscPosDesdePayload(p, QStringLiteral("Fonda"), {}, {})
                        : escpos::crearEscPos(p);
        };
        const escpos::EscPosResult doc = build(bill(data));
        QCOMPARE(doc.ok(), imprime);
        if (!imprime) {
            QVERIFY(doc.bytes.isEmpty());
            continue;
        }
        QCOMPARE(shape(doc.bytes), shape(build(bill(QStringLiteral("PAGO"))).bytes));
    }
}

void TestBadInput::cuentaAlPapel_data() {
    QTest::addColumn<QString>("text");
    for (const hostile::Input &input : hostile::inputs())
        QTest::addRow("%s", input.name) << input.text;
}

// A table whose dish and holder carry the text, billed at the cash register: its screen shows it,
// and the station's print monitor sends a printer on loopback the commands of a bill written in
// plain words. The plain bill goes to a printer that answers status, the hostile one to a printer
// the station knows never to answer: the status requests after a document are not the bill's.
void TestBadInput::cuentaAlPapel() {
    QFETCH(QString, text);
    DevServer &server = *m_env->server();
    server.data().printJobs = QJsonArray();
    server.data().pedidos[QStringLiteral("Mesa 9")] = {{text, 8000, 1, text, QStringLiteral("Marta Mesera")}};
    server.data().pedidos[QStringLiteral("Mesa 10")] = {
        {QStringLiteral("Arepa"), 8000, 1, QStringLiteral("Ana"), QStringLiteral("Marta Mesera")}};
    const auto tcp = [](const LoopbackListener &l) {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(l.port());
    };
    LoopbackListener printer; // answers no status
    LoopbackListener asked;
    asked.answerStatus({{1, 0x12}, {2, 0x12}, {4, 0x12}});
    // The plain bill is the same for every row: printed once.
    static QByteArray plain;
    const QString caja = QStringLiteral("orvane_printer_caja");
    SettingsStore::instance().setString(caja, tcp(plain.isEmpty() ? asked : printer));
    EventHub hub;
    PageContext c = support::signedInContext(&server);
    c.events = &hub;
    CajaController controller(c);
    CajaPage page(&controller);
    page.resize(1100, 820);
    page.show();
    controller.iniciar();
    // The station's print monitor prints the bills, woken by the same events.
    BackgroundPrintService monitor({QStringLiteral("caja")});
    monitor.setOwnRealtime(false);
    hub.subscribe({QStringLiteral("print_jobs.updated")}, &monitor,
                  [&monitor](const QJsonObject &event) { monitor.onRealtimeEvent(event); });
    monitor.start();
    // Selects the table (the screen shows its dishes and holders), asks for its bill and returns
    // what reached `to`; empty when the screen froze or nothing was printed.
    const auto bill = [&](const QString &mesa, const LoopbackListener &to) -> QByteArray {
        const hostile::Watch watch;
        const qsizetype before = to.documentConnections().size();
        controller.seleccionarMesa(mesa);
        if (!QTest::qWaitFor([&] { return !controller.cargandoPedidos(); }, 10000))
            return {};
        QCoro::waitFor(controller.enviarTicketAImpresion());
        if (!watch.alive()) {
            qWarning("the cash register froze showing %s", qPrintable(mesa));
            return {};
        }
        hub.publish({{QStringLiteral("type"), QStringLiteral("print_jobs.updated")}});
        const auto documents = [&] { return to.documentConnections(); };
        if (!QTest::qWaitFor([&] { return documents().size() > before && to.closed(documents().at(before)); },
                             10000))
            return {};
        return to.received(documents().at(before));
    };
    if (plain.isEmpty()) {
        plain = bill(QStringLiteral("Mesa 10"), asked);
        QVERIFY(plain.endsWith(QByteArray::fromHex("100401100402100404")));
        SettingsStore::instance().setString(caja, tcp(printer));
        monitor.pollNow(); // its start questions for the new printer
    }
    QTRY_VERIFY_WITH_TIMEOUT(raw_printer::omiteEstado(tcp(printer)), 10000);
    const QByteArray hostileBill = bill(QStringLiteral("Mesa 9"), printer);
    QVERIFY(plain.contains("AREPA"));
    QVERIFY(!hostileBill.isEmpty());
    QCOMPARE(hostile::commands(documentOf(hostileBill)), hostile::commands(documentOf(plain)));
    QVERIFY(page.isVisible());
    QVERIFY(!page.grab().isNull());
    QTRY_VERIFY(monitor.jobsInProgress().isEmpty()); // its last done lands on this test's server
    controller.dispose();
    server.data().pedidos.remove(QStringLiteral("Mesa 9"));
    server.data().pedidos.remove(QStringLiteral("Mesa 10"));
    SettingsStore::instance().remove(caja);
}

void TestBadInput::pedidoAlPapel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    for (const hostile::Input &input : hostile::inputs())
        QTest::addRow("%s", input.name) << input.text << input.typed;
}

// The holder and the note of an order go to the kitchen ticket; whatever they say, both builders
// give the commands of the same order written in plain words.
void TestBadInput::pedidoAlPapel() {
    QFETCH(QString, text);
    QFETCH(bool, typed);
    DevServer &server = *m_env->server();
    PedidosController controller(support::signedInContext(&server));
    PedidosPage page(&controller);
    page.resize(1100, 760);
    page.show();
    controller.activated();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.platos().isEmpty() && !controller.mesas().isEmpty(), 10000);

    auto *titular = page.findChild<QLineEdit *>(QStringLiteral("fieldTitular"));
    auto *comentario = page.findChild<QPlainTextEdit *>(QStringLiteral("fieldComentario"));
    auto *buscar = page.findChild<QLineEdit *>(QStringLiteral("fieldBuscar"));
    QVERIFY(titular && comentario && buscar);
    const hostile::Watch watch;
    hostile::enter(buscar, text, typed);
    QVERIFY(watch.alive());
    buscar->clear();
    hostile::enter(titular, text, typed);
    hostile::enter(comentario, text, typed);
    QVERIFY(watch.alive());
    controller.seleccionarMesa(QStringLiteral("Mesa 9"), QStringLiteral("Mesa 9"));
    controller.agregarAlCarrito(QStringLiteral("Ajiaco santafereño"), 28000);
    auto *send = page.findChild<QPushButton *>(QStringLiteral("botonEnviar"));
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(hostile::responsive());
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && controller.carrito().isEmpty(), 10000);

    QJsonObject payload = ultimaComanda(server, QStringLiteral("Mesa 9"));
    QVERIFY(!payload.isEmpty());
    QVERIFY(!payload.value(QStringLiteral("titular")).toString().isEmpty());
    QJsonObject plain = payload;
    plain[QStringLiteral("titular")] = QStringLiteral("Ana");
    plain[QStringLiteral("comentario")] = QStringLiteral("Sin cebolla");
    for (const bool caja : {false, true}) {
        const auto build = [caja](const QJsonObject &p) {
            return caja ? escpos::crearEscPosDesdePayload(p, QStringLiteral("Fonda"), {}, {})
                        : escpos::crearEscPos(p);
        };
        const escpos::EscPosResult hostileDoc = build(payload);
        const escpos::EscPosResult plainDoc = build(plain);
        QVERIFY(hostileDoc.ok() && plainDoc.ok());
        QCOMPARE(hostile::commands(hostileDoc.bytes), hostile::commands(plainDoc.bytes));
        QVERIFY(hostile::printableOnly(escpos::encodeText(text)));
    }
    server.data().pedidos.remove(QStringLiteral("Mesa 9"));
}

void TestBadInput::pantallasDeInicio_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    for (const char *screen : {"login", "registro", "servidor local"})
        for (const hostile::Input &input : hostile::inputs())
            QTest::addRow("%s / %s", screen, input.name)
                << QString::fromLatin1(screen) << input.text << input.typed;
}

namespace {

QCoro::Task<> abrirServidorLocal(QWidget *owner) {
    (void)co_await servidor_local::abrirDesdeConfiguracion(owner, false);
}

} // namespace

// The screens before a session: every field gets the text, then the screen's own action runs.
void TestBadInput::pantallasDeInicio() {
    QFETCH(QString, screen);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    std::unique_ptr<QWidget> window;
    QWidget *form = nullptr;
    QString action;
    if (screen == QLatin1String("login")) {
        window = std::make_unique<InitSesion>();
        action = QStringLiteral("loginButton");
    } else if (screen == QLatin1String("registro")) {
        window = std::make_unique<RegistroPage>();
        action = QStringLiteral("registrarButton");
    } else {
        window = std::make_unique<QWidget>();
        action = QStringLiteral("dialogConfirm");
    }
    window->resize(1100, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (action == QLatin1String("dialogConfirm")) {
        (void)abrirServidorLocal(window.get());
        QTRY_VERIFY(window->findChild<ServidorLocalDialog *>());
        form = window->findChild<ServidorLocalDialog *>();
    } else {
        form = window.get();
    }
    const QList<QWidget *> fields = editableFields(form);
    QVERIFY(!fields.isEmpty());
    const hostile::Watch watch;
    for (QWidget *field : fields)
        hostile::enter(field, text, typed);
    QVERIFY(watch.alive());
    auto *button = form->findChild<QPushButton *>(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(watch.alive());
    QTest::qWait(300); // let a request made by the action come back
    QVERIFY(hostile::responsive());
    QVERIFY(window->isVisible());
    QVERIFY(!window->grab().isNull());
    secure_http::saveLocalApiSettings({}, false);
}

QTEST_MAIN(TestBadInput)
#include "test_bad_input.moc"
