// The cash register's page and the ticket view: both layouts, the table grid, the dish cards and
// their buttons, the bill preview, the buttons' enabled rules, the delete dialog, "Imprimir
// tiquete", the payment code (fetched, or drawn here and read back with an independent decoder),
// and renders in both palettes. Set ORVANE_RENDER_DIR to keep the renders as PNG files.

#include "app/pages/caja/caja_controller.h"
#include "app/pages/caja/caja_page.h"
#include "app/pages/caja/caja_widgets.h"
#include "app/pages/caja/ticket_page.h"
#include "app/shell/event_hub.h"
#include "app/shell/shell_preferences.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/icon_button.h"
#include "theme/spinner.h"
#include "theme/toast.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A payment text the size of the real one (an EMVCo merchant-presented payload is 507 characters).
QString pagoLargo() {
    // Only the length and the set of characters matter here: letters and dots among the digits
    // keep the code from being a purely numeric one, which would hold more text in the same size.
    QString s = QStringLiteral(
        "00020101021226590014CO.COM.PAGOS.DEMO0110900123456702189876543210FONDA520458125303170");
    int n = 0;
    // Digits 0 to 9 repeat up to 503 characters; the four added at the end bring the text to 507.
    while (s.size() < 503)
        s += QString::number(n++ % 10);
    return s + QStringLiteral("6304");
}

// The QR-image service stand-in: answers every request with `image` as PNG, or (hang) never.
class QrService : public QObject {
public:
    // With hang set the service accepts and records a request but leaves the connection open
    // without a reply, so the client has to give up by its own time limit.
    explicit QrService(bool hang) : m_hang(hang) {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_sockets << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // Keeps the request line only, such as "GET /path HTTP/1.1"; trimming removes
                    // the carriage return left by splitting at the newline.
                    m_requests << QString::fromLatin1(s->readAll().split('\n').value(0)).trimmed();
                    if (m_hang)
                        return;
                    // A plain green square is clearly no QR code, so it cannot be confused with
                    // one drawn by the application.
                    QImage image(260, 260, QImage::Format_RGB32);
                    image.fill(Qt::darkGreen);
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    image.save(&buffer, "PNG");
                    // The length is taken from the encoded PNG, so the client knows where the body
                    // ends.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: "
                             "close\r\nContent-Length: " +
                             QByteArray::number(png.size()) + "\r\n\r\n" + png);
                    // Qt sends what is still waiting to be written before it closes the
                    // connection, so the image is not cut off.
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The base address alone; the path and the query are added by the code that asks for the
    // image.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QStringList requests() const { return m_requests; }

private:
    bool m_hang;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QStringList m_requests;
};

// Changes two fields of a copy of the current settings and puts the copy in place, so everything
// else set up by the test environment stays. Call it before the ticket paper is built.
void setQrService(const QUrl &url, const QString &payload) {
    InstallationSettings s = InstallationSettings::current();
    s.qrService = url;
    s.paymentPayload = payload;
    InstallationSettings::setCurrent(s);
}

// What an independent decoder reads in `image`, or empty.
QString decode(const QImage &image, const QString &dir) {
    const QString path = dir + QStringLiteral("/qr.png");
    // Three times larger, pixel for pixel, so a module is never a single pixel for the decoder.
    image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path);
    // Needs the zbarimg program on the path. If it is missing or takes more than 20 seconds the
    // result is empty, which fails the comparison with the payment text.
    QProcess zbar;
    // The raw option prints the decoded text without the kind of code before it; trimming then
    // takes off the final newline.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    if (!zbar.waitForFinished(20000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A signed-in cash desk with its page on screen, driven by clicks on the real widgets. Tests read
// the outcome from the widgets, the controller's messages and the server's data.
struct Station : support::PageFixture {
    std::unique_ptr<CajaController> c;
    std::unique_ptr<CajaPage> page;
    std::unique_ptr<support::MessageSpy> messages;

    // The default width is above the 760 at which the page changes to two panels, so tables and
    // ticket are both visible unless a test asks for a narrower page.
    explicit Station(int width = 1100, int height = 820)
        : PageFixture(QStringLiteral("caja"), support::Events | support::Preferences) {
        server.data().printJobs = QJsonArray();
        // Set before the controller and page exist, so the status must be read at the start and
        // not only when it changes.
        preferences.setPrintStatus(QStringLiteral("Trabajo 1042 impreso"));
        c = std::make_unique<CajaController>(context);
        messages = std::make_unique<support::MessageSpy>(c.get());
        page = std::make_unique<CajaPage>(c.get());
        page->resize(width, height);
        page->show();
        c->iniciar();
        // The grid has a card for each table only after the list has arrived, and select needs
        // those cards.
        QTRY_VERIFY(!c->cargandoMesas() && !c->mesas().isEmpty());
        // Lets posted layout and paint events run, so that sizes and positions are final before a
        // test measures or clicks.
        QCoreApplication::processEvents();
    }
    // The page works on the controller through a plain pointer, so it is destroyed first; the
    // controller is then shut down while the server and hub of the base fixture still exist.
    ~Station() {
        page.reset();
        c->dispose();
    }
    template <typename T = QWidget> T *find(const QString &name) const { return page->findChild<T *>(name); }
    // Visibility is judged within the page, so a widget on a hidden tab counts as not shown, as
    // does one that does not exist.
    bool shown(const QString &name) const {
        const QWidget *w = find(name);
        return w && w->isVisibleTo(page.get());
    }
    // Chooses a table as the cashier does, by clicking its card, and returns once the orders are
    // loaded and the new cards are laid out.
    void select(const QString &mesa) {
        MesaCard *card = find<MesaGrid>(QStringLiteral("mesaGrid"))->card(mesa);
        // Without this check an unknown table name would send the click to a null widget.
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(!c->cargandoPedidos());
        QCoreApplication::processEvents();
    }
    // The cards shown (replaced ones wait hidden for their deletion).
    QList<PedidoCard *> cards() const {
        QList<PedidoCard *> out;
        for (PedidoCard *c : page->findChildren<PedidoCard *>())
            if (!c->isHidden())
                out << c;
        return out;
    }
    // Requests to the business server for this path since the fixture was built.
    int count(const QString &path) const { return int(server.requests(DevServer::Business, path).size()); }
    int said(const QString &text) const {
        int n = 0;
        // Only the exact text counts; each equal message adds 1. The spy keeps all messages, so a
        // test can tell one announcement from two.
        for (const QList<QVariant> &m : std::as_const(*messages))
            n += m.at(0).toString() == text;
        return n;
    }
};

// A fixed bill whose company fields vary. The website is the same in each, and the payment text is
// left empty for the tests that need one to fill in.
TicketData ticketDe(const QString &nombre, const QString &correo, const QString &telefono) {
    TicketData t;
    t.mesa = QStringLiteral("Mesa 5");
    // The line holds 4 units and their total of 12000, not the price of one.
    t.lineas = {{QStringLiteral("Limonada"), 4, 12000, QStringLiteral("Ana, Luis")}};
    // The amounts are given ready made, 960 being 8 % of 12000, so the ticket view is tested on
    // showing them and not on computing them.
    t.subtotal = 12000;
    t.servicio = 960;
    t.total = 12960;
    t.empresa = {nombre, correo, QStringLiteral("fonda.example"), telefono};
    return t;
}

// Collects the heading: the left texts of the rows before the first rule. Without a rule it would
// return each row.
QStringList centred(const QList<FilaTicket> &rows) {
    QStringList out;
    for (const FilaTicket &f : rows) {
        if (f.tipo == FilaTicket::Regla)
            break;
        out << f.izquierda;
    }
    return out;
}

} // namespace

class TestCajaPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. It matters because the palette, the
    // dialog answers and the animation switch are shared by the whole process.
    void init();

    void layoutsByWidth_data();
    void layoutsByWidth();
    void gridCardsAndPreviewFollowTheSelection();
    void buttonsFollowTheirRules();
    void deleteAsksFirst();
    void dishIsBusyWhileItsRequestRuns();
    void ticketViewLines_data();
    void ticketViewLines();
    void ticketViewPrintsEachTap();
    void aMessageOverTheButtonDoesNotTakeThePress_data();
    void aMessageOverTheButtonDoesNotTakeThePress();
    void qrFromTheService();
    void qrDrawnLocallyWhenTheServiceIsDown_data();
    void qrDrawnLocallyWhenTheServiceIsDown();
    void showsTheStationMonitorsState();
    void renders_data();
    void renders();
};

void TestCajaPage::init() {
    ThemeState::current().setDark(false);
    // In test mode a confirmation takes the answer pushed beforehand and records its request, so
    // no dialog waits for a person. Clearing removes what an earlier test left behind.
    dialogs::setTestMode(true);
    dialogs::clearTestState();
    // Without animations a widget reaches its final state at once, so checks straight after a
    // click do not catch it halfway.
    motion::setEnabled(false);
}

void TestCajaPage::layoutsByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoPanels");
    // The two rows lie on either side of the limit: 759 still gives tabs, 760 already gives both
    // panels.
    QTest::newRow("759") << 759 << false;
    QTest::newRow("760") << 760 << true;
}

void TestCajaPage::layoutsByWidth() {
    QFETCH(int, width);
    QFETCH(bool, twoPanels);
    Station s(width);
    QCOMPARE(s.page->dosPaneles(), twoPanels);
    // The tab bar appears only when the panels cannot stand side by side; the tables are what a
    // narrow page shows first.
    QCOMPARE(s.shown(QStringLiteral("cajaTabs")), !twoPanels);
    QVERIFY(s.shown(QStringLiteral("cajaMesasPanel")));
    QCOMPARE(s.shown(QStringLiteral("cajaTiquetePanel")), twoPanels);
    if (!twoPanels) {
        QCOMPARE(s.find<QPushButton>(QStringLiteral("tabMesas"))->text(), QStringLiteral("Mesas"));
        // On a narrow page the two panels take turns: opening the ticket hides the tables.
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("tabTiquete")), Qt::LeftButton);
        QVERIFY(!s.shown(QStringLiteral("cajaMesasPanel")));
        QVERIFY(s.shown(QStringLiteral("cajaTiquetePanel")));
    } else {
        // Three fifths and two fifths.
        const int left = s.find(QStringLiteral("cajaMesasPanel"))->width();
        const int right = s.find(QStringLiteral("cajaTiquetePanel"))->width();
        // For three fifths and two fifths, twice the left width equals three times the right: 456
        // and 304 give 912 on both sides. The margin of 5 covers rounding to whole pixels.
        QVERIFY2(qAbs(left * 2 - right * 3) <= 5, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
    }
}

void TestCajaPage::gridCardsAndPreviewFollowTheSelection() {
    Station s;
    auto *grid = s.find<MesaGrid>(QStringLiteral("mesaGrid"));
    // One card for each of the 15 tables in the server's data.
    QCOMPARE(grid->findChildren<MesaCard *>().size(), 15);
    // Cells at most 160 wide, 1.55 times as wide as high.
    const MesaCard *first = grid->card(QStringLiteral("Mesa 1"));
    QVERIFY(first->width() <= 160);
    // A cell 160 wide should be 160 / 1.55, about 103, high; the tolerance allows for whole
    // pixels.
    QVERIFY(qAbs(first->width() / 1.55 - first->height()) <= 1.5);
    // Before a choice both panels explain what to do, each with its own sentence.
    QCOMPARE(s.find<QLabel>(QStringLiteral("pedidosMensaje"))->text(),
             QStringLiteral("Selecciona una mesa para ver sus pedidos."));
    QCOMPARE(s.find<QLabel>(QStringLiteral("previewMensaje"))->text(),
             QStringLiteral("Selecciona una mesa para generar el tiquete."));
    QCOMPARE(s.find<QLabel>(QStringLiteral("tiqueteHeaderSubtitle"))->text(),
             QStringLiteral("Selecciona una mesa"));

    // Put into the server's data after the page has loaded its tables; the orders are only read
    // when the table is selected.
    s.server.data().pedidos[QStringLiteral("Mesa 5")] = {
        {QStringLiteral("Limonada"), 3000, 1, QStringLiteral("Ana"), {}},
        {QStringLiteral("Limonada"), 3000, 2, QString(), {}},
        {QStringLiteral("Limonada"), 3000, 1, QStringLiteral("Luis"), {}}};
    s.select(QStringLiteral("Mesa 5"));
    QVERIFY(grid->card(QStringLiteral("Mesa 5"))->isSelected());
    QVERIFY(!first->isSelected());
    // Three entries of the same dish share one card: 1 + 2 + 1 = 4 units, 12000 in total.
    QCOMPARE(s.cards().size(), 1);
    PedidoCard *card = s.cards().first();
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("pedidoCantidad"))->text(), QStringLiteral("x4"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("pedidoTotal"))->text(), QStringLiteral("$12000"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("pedidoTitulares"))->text(),
             QStringLiteral("Ana, Luis"));
    // The ticket's heading names the holders when there are any; the empty table at the end shows
    // that it otherwise names the table.
    QCOMPARE(s.find<QLabel>(QStringLiteral("tiqueteHeaderSubtitle"))->text(), QStringLiteral("Ana, Luis"));

    auto *paper = s.find<TicketPaper>(QStringLiteral("ticketPaper"));
    QVERIFY(paper);
    QCOMPARE(paper->width(), 330);
    // A copy of the rows as the paper draws them, so the amounts are compared as text and not read
    // from pixels.
    const QList<FilaTicket> rows = paper->filas();
    // Finds a row by its exact left text; an unknown label gives an empty text, which fails the
    // comparison.
    auto value = [&](const QString &label) {
        for (const FilaTicket &f : rows)
            if (f.izquierda == label)
                return f.derecha;
        return QString();
    };
    QCOMPARE(value(QStringLiteral("Subtotal")), QStringLiteral("$12000"));
    QCOMPARE(value(QStringLiteral("Servicio (8%)")), QStringLiteral("$960"));
    QCOMPARE(value(QStringLiteral("TOTAL")), QStringLiteral("$12960"));
    QCOMPARE(value(QStringLiteral("Limonada x4")), QStringLiteral("$12000"));

    // A table without orders gets different sentences from those for no table at all, in both
    // panels.
    s.select(QStringLiteral("Mesa 12"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("pedidosMensaje"))->text(),
             QStringLiteral("Esta mesa no tiene pedidos."));
    QCOMPARE(s.find<QLabel>(QStringLiteral("previewMensaje"))->text(),
             QStringLiteral("No hay pedidos para mostrar en el tiquete."));
    QCOMPARE(s.find<QLabel>(QStringLiteral("tiqueteHeaderSubtitle"))->text(), QStringLiteral("Mesa 12"));
}

void TestCajaPage::buttonsFollowTheirRules() {
    Station s;
    // The two buttons stay the same objects while the selection changes, so the pointers remain
    // usable for the whole test.
    auto *cerrar = s.find<QPushButton>(QStringLiteral("cerrarCuenta"));
    auto *ver = s.find<QPushButton>(QStringLiteral("verTiquete"));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("impresoraCaja"))->text(),
             QStringLiteral("Impresora caja: Predeterminada"));
    // No table is chosen yet, so there is neither an account to close nor a ticket to view.
    QVERIFY(!cerrar->isEnabled());
    QVERIFY(!ver->isEnabled());
    s.select(QStringLiteral("Mesa 1"));
    QVERIFY(cerrar->isEnabled());
    QVERIFY(ver->isEnabled());

    DevServer::Fault slow;
    // Holds the answer back so that the closing state can be seen on the button.
    slow.delayMs = 300;
    s.server.setFault(DevServer::Business, QStringLiteral("/cerrar_cuenta"), slow);
    QTest::mouseClick(cerrar, Qt::LeftButton);
    // The label changes within the click itself, before the server has answered, and the disabled
    // button keeps a second press from closing again.
    QCOMPARE(cerrar->text(), QStringLiteral("Cerrando..."));
    QVERIFY(!cerrar->isEnabled());
    QTRY_COMPARE(s.said(QStringLiteral("Cuenta cerrada")), 1);
    QCOMPARE(cerrar->text(), QStringLiteral("Cerrar cuenta"));
    // Its normal label is back, yet it stays disabled: the table was deselected by the close, so
    // there is no account left to act on.
    QVERIFY(!cerrar->isEnabled());
    QVERIFY(!ver->isEnabled());
    QCOMPARE(s.find<QLabel>(QStringLiteral("tiqueteHeaderSubtitle"))->text(),
             QStringLiteral("Selecciona una mesa"));
}

void TestCajaPage::deleteAsksFirst() {
    Station s;
    s.select(QStringLiteral("Mesa 1"));
    // The answer has to be waiting before the click, because the dialog takes it when it opens.
    dialogs::pushConfirmAnswer(false);
    QTest::mouseClick(s.cards().first()->eliminar(), Qt::LeftButton);
    QTRY_COMPARE(dialogs::requests().size(), 1);
    const dialogs::Request asked = dialogs::requests().first();
    QCOMPARE(asked.title, QStringLiteral("Eliminar plato"));
    QCOMPARE(asked.text, QStringLiteral("Se eliminara \"Bandeja paisa\" de la mesa Mesa 1."));
    // The exact list fixes both the wording and the order of the buttons, with cancelling first.
    QCOMPARE(asked.buttons, (QList<QString>{QStringLiteral("Cancelar"), QStringLiteral("Eliminar")}));
    // Gives a request sent in spite of the refusal time to arrive, so that the count of zero means
    // something.
    QTest::qWait(100);
    QCOMPARE(s.count(QStringLiteral("/eliminar_pedido")), 0);

    // The same click with a yes: now the request goes out, and the card disappears after the
    // reload.
    dialogs::pushConfirmAnswer(true);
    QTest::mouseClick(s.cards().first()->eliminar(), Qt::LeftButton);
    QTRY_COMPARE(s.said(QStringLiteral("Pedido eliminado")), 1);
    QTRY_COMPARE(s.cards().size(), 1);
    // The dish goes with all its units, not just one.
    QCOMPARE(s.server.data().unidades(QStringLiteral("Mesa 1"), QStringLiteral("Bandeja paisa")), 0);
}

void TestCajaPage::dishIsBusyWhileItsRequestRuns() {
    Station s;
    s.select(QStringLiteral("Mesa 1"));
    DevServer::Fault slow;
    // Long enough for the busy state to be read before the reply ends it.
    slow.delayMs = 400;
    s.server.setFault(DevServer::Business, QStringLiteral("/disminuir_pedido"), slow);
    QTest::mouseClick(s.cards().first()->restar(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The cards are fetched again after the click, as a change in the controller may have replaced
    // the ones clicked on.
    PedidoCard *busy = s.cards().at(0);
    QVERIFY(!busy->restar()->isEnabled());
    QVERIFY(!busy->eliminar()->isEnabled());
    QVERIFY(busy->spinner()->isVisibleTo(busy));
    // Busy applies to a single dish; the cashier can go on working on the others.
    PedidoCard *other = s.cards().at(1);
    QVERIFY(other->restar()->isEnabled());
    QVERIFY(other->eliminar()->isEnabled());
    QTRY_COMPARE(s.said(QStringLiteral("Pedido actualizado")), 1);
    // The success reloads the table's dishes: its cards are replaced, and for a moment there are none.
    QTRY_VERIFY(!s.c->cargandoPedidos() && !s.cards().isEmpty());
    // The new card for the same dish starts out usable, so the busy mark has not been carried
    // over.
    QVERIFY(s.cards().at(0)->restar()->isEnabled());
    // Checks the accessible names, by which assistive software announces the two buttons.
    QCOMPARE(s.cards().at(0)->restar()->accessibleName(), QStringLiteral("Restar uno"));
    QCOMPARE(s.cards().at(0)->eliminar()->accessibleName(), QStringLiteral("Eliminar plato"));
}

void TestCajaPage::ticketViewLines_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("correo");
    QTest::addColumn<QString>("telefono");
    // The expected heading, one text per row, from the company name down to the contact line.
    QTest::addColumn<QStringList>("header");
    // Empty fields leave no blank row: only the name and the website remain.
    QTest::newRow("no e-mail, no phone") << "La Fonda"
                                         << ""
                                         << "" << QStringList{"La Fonda", "fonda.example"};
    QTest::newRow("phone alone") << "La Fonda"
                                 << ""
                                 << "604 555 0199"
                                 << QStringList{"La Fonda", "fonda.example", "Contacto: 604 555 0199"};
    // Two spaces in the name divide it into two rows; the single space in "La Fonda" does not.
    QTest::newRow("e-mail and phone, name in two parts")
        << "La Fonda  Paisa"
        << "caja@fonda.example"
        << "604 555 0199"
        << QStringList{"La Fonda", "Paisa", "fonda.example", "caja@fonda.example", "Contacto: 604 555 0199"};
    // A name of spaces only counts as missing, so the default name is used, which is itself set on
    // two rows.
    QTest::newRow("blank name") << " "
                                << ""
                                << "" << QStringList{"DORVA LUNETA", "SAMPIR", "fonda.example"};
}

void TestCajaPage::ticketViewLines() {
    QFETCH(QString, nombre);
    QFETCH(QString, correo);
    QFETCH(QString, telefono);
    QFETCH(QStringList, header);
    // A fixed time with a single-digit day, month, hour and minute shows that each is padded:
    // "07/03/2025 09:05".
    const QDateTime now(QDate(2025, 3, 7), QTime(9, 5));
    const QList<FilaTicket> rows = caja::detail::filasTicket(ticketDe(nombre, correo, telefono), true, now);
    QCOMPARE(centred(rows), header);
    QStringList rest;
    // Turns true at the first rule and stays so; that rule and all that follows are collected,
    // where centred takes the rows before it.
    bool past = false;
    for (const FilaTicket &f : rows) {
        past = past || f.tipo == FilaTicket::Regla;
        if (past)
            rest << (f.tipo == FilaTicket::Qr ? QStringLiteral("[QR]")
                                              : f.izquierda + QLatin1Char('|') + f.derecha);
    }
    // A rule is a row with 30 dashes on the left and nothing on the right, hence the "|" that ends
    // it in the expected list.
    const QString rule(30, QLatin1Char('-'));
    // Compares the complete sequence, so a row that is missing, added or out of place fails as
    // much as a wrong amount.
    QCOMPARE(rest, (QStringList{rule + "|", "Mesa:|Mesa 5", "Fecha:|07/03/2025 09:05", rule + "|",
                                "ITEM|CANT/TOTAL", "Limonada x4|$12000", rule + "|", "Subtotal|$12000",
                                "Servicio (8%)|$960", "TOTAL|$12960", "[QR]", "Escanea para pagar|"}));
    // The preview leaves the phone out.
    QVERIFY(!centred(caja::detail::filasTicket(ticketDe(nombre, correo, telefono), false, now))
                 .join(QLatin1Char('\n'))
                 .contains(QStringLiteral("Contacto")));
}

void TestCajaPage::aMessageOverTheButtonDoesNotTakeThePress_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Both widths are below the limit for two panels.
    QTest::newRow("phone") << 390 << 780;
    QTest::newRow("tablet") << 700 << 760;
}

// The station's start-up message lies over the bottom of the window, where the ticket view has
// its print button: the cashier's first press there still prints the bill.
void TestCajaPage::aMessageOverTheButtonDoesNotTakeThePress() {
    QFETCH(int, width);
    QFETCH(int, height);
    Station s(width, height);
    s.select(QStringLiteral("Mesa 4"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("verTiquete")), Qt::LeftButton);
    // The page gives the open ticket view, or null when none is open.
    TicketPage *ticket = s.page->ticketPage();
    QVERIFY(ticket && ticket->isVisible());
    QCoreApplication::processEvents();
    // Shown for 8 seconds so that it is still there when the click comes; the guarded pointer
    // turns null if the message deletes itself.
    QPointer<OrvaneToast> toast =
        showMessage(s.page.get(), QStringLiteral("Impresor local iniciado"), MessageKind::Success, 8000);
    // Waits until the message is fully in place, because its geometry is measured next.
    QTRY_VERIFY(toast && toast->shownAmount() == 1.0);
    QPushButton *imprimir = ticket->imprimirButton();
    support::render(s.page.get(), QStringLiteral("caja_ticket_toast_%1").arg(width));
    // The button's rectangle in the page's coordinates, the same ones that the message's geometry
    // uses.
    const QRect button(imprimir->mapTo(s.page.get(), QPoint(0, 0)), imprimir->size());
    // The message's rectangle is shrunk on each side, so the point clicked lies well within it and
    // not on its edge.
    const QRect under = button.intersected(toast->geometry().adjusted(14, 14, -14, -14));
    QVERIFY2(!under.isEmpty(), "the message must lie over the button for this case");
    // Makes sure the message really is the topmost widget at that point; otherwise the click would
    // reach the button anyway and show nothing.
    QCOMPARE(s.page->childAt(under.center()), toast.data());
    // Sent to the window and not to the button, so that Qt itself decides which widget gets the
    // press. A click given directly to the button would pass the message by.
    QTest::mouseClick(s.page->windowHandle(), Qt::LeftButton, {}, under.center());
    // The ticket view announces the print within the press itself; the request is waited for
    // afterwards.
    QCOMPARE(s.said(QStringLiteral("Ticket enviado a impresión")), 1);
    QTRY_COMPARE(s.count(QStringLiteral("/generar_ticket_caja")), 1);
}

void TestCajaPage::ticketViewPrintsEachTap() {
    Station s;
    s.select(QStringLiteral("Mesa 4"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("verTiquete")), Qt::LeftButton);
    TicketPage *ticket = s.page->ticketPage();
    QVERIFY(ticket && ticket->isVisible());
    QCOMPARE(ticket->findChild<QLabel *>(QStringLiteral("ticketTitle"))->text(),
             QStringLiteral("Tiquete completo"));
    QCOMPARE(ticket->imprimirButton()->text(), QStringLiteral("Imprimir tiquete"));
    // The full view has the contact line, which the preview leaves out.
    QVERIFY(centred(ticket->paper()->filas()).contains(QStringLiteral("Contacto: 601 555 0100")));

    // Two taps in a row are two prints on purpose: the button is not disabled in between, and each
    // tap sends its own request.
    QTest::mouseClick(ticket->imprimirButton(), Qt::LeftButton);
    QTest::mouseClick(ticket->imprimirButton(), Qt::LeftButton);
    // The view's own message comes at once, each tap, before the server has answered.
    QCOMPARE(s.said(QStringLiteral("Ticket enviado a impresión")), 2);
    QVERIFY(ticket->imprimirButton()->isEnabled());
    QTRY_COMPARE(s.count(QStringLiteral("/generar_ticket_caja")), 2);
    // Each tap brings two equal messages, the view's own at once and the controller's after the
    // server's answer, so 2 become 4.
    QTRY_COMPARE(s.said(QStringLiteral("Ticket enviado a impresión")), 4);
    QCOMPARE(s.server.data().listarPrintJobs(QStringLiteral("caja"), {}).size(), 2);

    QTest::mouseClick(ticket->backButton(), Qt::LeftButton);
    // Going back removes the ticket view, and the page below is shown again with its tables.
    QTRY_VERIFY(!s.page->ticketPage());
    QVERIFY(s.shown(QStringLiteral("cajaMesasPanel")));
}

void TestCajaPage::qrFromTheService() {
    TestEnv env;
    QrService service(false);
    // The space and the accented letter are there to check the encoding in the address: they must
    // arrive as %20 and as the two UTF-8 bytes %C3%B1.
    setQrService(service.url(), QStringLiteral("PAGO-123 ñ"));
    TicketData data = ticketDe(QStringLiteral("La Fonda"), {}, {});
    data.qrPayload = QStringLiteral("PAGO-123 ñ");
    TicketPaper paper(data, true);
    QSignalSpy loaded(&paper, &TicketPaper::qrCargado);
    // The image may already be there, in which case no further signal comes; only otherwise is it
    // waited for. On failure the requests received are printed.
    QVERIFY2(paper.qrListo() || loaded.wait(5000), qPrintable(service.requests().join(QLatin1Char('\n'))));
    // The code shown is the service's image, at the size asked for, and not one drawn here.
    QVERIFY(!paper.qrLocal());
    QCOMPARE(paper.qr().size(), QSize(260, 260));
    // One request is enough for one paper.
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first(),
             QStringLiteral("GET /v1/create-qr-code/?size=260x260&data=PAGO-123%20%C3%B1 HTTP/1.1"));
}

void TestCajaPage::qrDrawnLocallyWhenTheServiceIsDown_data() {
    QTest::addColumn<bool>("hang");
    QTest::newRow("refused") << false;
    // Here the connection succeeds but no reply follows, so only the client's time limit can end
    // the wait.
    QTest::newRow("no answer within 3 s") << true;
}

void TestCajaPage::qrDrawnLocallyWhenTheServiceIsDown() {
    QFETCH(bool, hang);
    TestEnv env;
    std::unique_ptr<QrService> service;
    if (hang) {
        service = std::make_unique<QrService>(true);
        setQrService(service->url(), pagoLargo());
    } else {
        // Nothing is expected to listen on this loopback port, so the attempt fails at once
        // instead of timing out.
        setQrService(QUrl(QStringLiteral("http://127.0.0.1:9")), pagoLargo());
    }
    TicketData data = ticketDe(QStringLiteral("La Fonda"), {}, {});
    data.qrPayload = pagoLargo();
    TicketPaper paper(data, true);
    paper.show();
    QSignalSpy loaded(&paper, &TicketPaper::qrCargado);
    // Must exceed the 3 seconds allowed to the service plus the time for drawing the code.
    QVERIFY(loaded.wait(8000));
    QVERIFY(paper.qrLocal());
    // Takes only the area of the code as it appears on the paper, so the decoder reads what a
    // customer would scan and not an internal image.
    const QImage shot = paper.grab(paper.qrRect()).toImage();
    QCOMPARE(shot.size(), QSize(220, 220));
    // The whole 507-character text must come back unchanged; a module drawn wrongly or too finely
    // would make it differ or come back empty.
    QCOMPARE(decode(shot, env.dir()), pagoLargo());
}

// The bills are printed by the station's monitor; the page shows what it says, as it says it.
void TestCajaPage::showsTheStationMonitorsState() {
    Station s;
    auto *estado = s.find<QLabel>(QStringLiteral("estadoImpresion"));
    QVERIFY(estado);
    QVERIFY(s.shown(QStringLiteral("estadoImpresion")));
    // The status set before the page was built is shown from the start.
    QCOMPARE(estado->text(), QStringLiteral("Trabajo 1042 impreso"));
    s.preferences.setPrintStatus(
        QStringLiteral("Fallo imprimiendo trabajo 1043: Exception: Impresora sin papel"));
    // Read without waiting: the label follows the change at once. A failure text is shown in full,
    // with nothing shortened or reworded.
    QCOMPARE(estado->text(),
             QStringLiteral("Fallo imprimiendo trabajo 1043: Exception: Impresora sin papel"));
}

void TestCajaPage::renders_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("ticket");
    // Two palettes with three views each make six rows: the page in two panels, the page with
    // tabs, and the full ticket.
    for (bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("oscuro") : QStringLiteral("claro");
        QTest::addRow("1200 %s", qPrintable(look)) << 1200 << dark << false;
        QTest::addRow("759 %s", qPrintable(look)) << 759 << dark << false;
        QTest::addRow("ticket 480 %s", qPrintable(look)) << 480 << dark << true;
    }
}

void TestCajaPage::renders() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, ticket);
    // The application's style sheet, as the shell runs with it.
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
    // Set before the page is built, so its widgets are created under the palette being rendered.
    // The init function puts the light one back for the next row.
    ThemeState::current().setDark(dark);
    Station s(width, 860);
    s.select(QStringLiteral("Mesa 1"));
    if (ticket)
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("verTiquete")), Qt::LeftButton);
    else if (width < 760)
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("tabMesas")), Qt::LeftButton);
    // There are two papers, the full ticket's and the preview's; the one belonging to the view
    // under test is used.
    auto *paper = ticket ? s.page->ticketPage()->paper() : s.find<TicketPaper>(QStringLiteral("ticketPaper"));
    QVERIFY(paper);
    // The code comes from the service or is drawn locally after that fails, so the wait covers the
    // service's time limit as well.
    if (!paper->qrListo())
        QVERIFY(QSignalSpy(paper, &TicketPaper::qrCargado).wait(8000));
    QTest::qWait(30);

    // The page on the shell's background.
    QImage image(s.page->size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The gradient fills the whole image first, and the page is then drawn without its own
        // window background, which would cover it. The block ends the painter before the image is
        // saved or read.
        QPainter p(&image);
        p.fillRect(image.rect(), OrvaneVisuals::pageGradient(dark, QRectF(image.rect())));
        s.page->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Without the variable no file is written, and the render serves only the colour check below.
    if (const QString dir = qEnvironmentVariable("ORVANE_RENDER_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QStringLiteral("%1/caja-%2-%3-%4.png")
                       .arg(dir, ticket ? QStringLiteral("tiquete") : QStringLiteral("pagina"))
                       .arg(width)
                       .arg(dark ? QStringLiteral("oscuro") : QStringLiteral("claro")));
    }
    // The paper stays white in both palettes.
    if (paper->isVisible()) {
        // A point just inside the left edge at half height, on the paper's margin. In the tabbed
        // page the paper lies on the hidden tab, so this check is left out there.
        const QPoint corner = paper->mapTo(s.page.get(), QPoint(6, paper->height() / 2));
        QCOMPARE(image.pixelColor(corner), QColor(Qt::white));
    }
}

// Widgets need a QApplication, which this macro creates, unlike the one used for the controller's
// tests.
QTEST_MAIN(TestCajaPage)
#include "test_caja_page.moc"
