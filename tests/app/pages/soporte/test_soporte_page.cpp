// The "Soporte" page offscreen over its controller and the development server: the header, Enter
// and the send button, the bubbles' sides and widths, the scroll to the newest message, the draft
// across a rebuilt page, and renders in both palettes at a wide and a narrow width.

#include "app/pages/soporte/soporte_controller.h"
#include "app/pages/soporte/soporte_page.h"
#include "app/pages/soporte/soporte_widgets.h"
#include "common/theme_state.h"
#include "support/page_fixture.h"
#include "support/widgets.h"
#include "theme/app_theme.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// The page works on a raw pointer to the controller. Members are destroyed in reverse order, so
// the page, declared last, goes first; swapping the two would leave it pointing at a deleted
// controller.
struct Fixture : support::PageFixture {
    std::unique_ptr<SoporteController> c;
    std::unique_ptr<SoportePage> page;

    explicit Fixture(int width = 1100) : PageFixture(QStringLiteral("mesero")) {
        c = std::make_unique<SoporteController>(context);
        page = std::make_unique<SoportePage>(c.get());
        page->resize(width, 760);
        page->show();
        // QVERIFY returns from the constructor alone. The failure is recorded, but the test body
        // still runs.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    // Typed key by key (QTest types ASCII only; other text is inserted at once).
    void type(const QString &text) {
        page->campo()->setFocus();
        // The first half rejects text outside Latin-1, which toLatin1() cannot carry back. The
        // second rejects accented letters, whose Latin-1 and UTF-8 bytes differ: "hola" is typed,
        // "¿Cómo" is inserted.
        if (text == QString::fromLatin1(text.toLatin1()) && text.toLatin1() == text.toUtf8())
            QTest::keyClicks(page->campo(), text);
        else
            page->campo()->insert(text);
    }
    void sendWithEnter(const QString &text) {
        const qsizetype before = c->mensajes().size();
        type(text);
        QTest::keyClick(page->campo(), Qt::Key_Return);
        // Sending adds two lines, the user's at once and the reply later, so waiting for both
        // means the next step starts with no answer pending.
        QTRY_COMPARE(c->mensajes().size(), before + 2);
    }
    // The row's rectangle covers the row, and the delegate works out the bubble inside it. Both
    // are in viewport coordinates, so the result can be compared with viewport()->rect().
    QRect bubble(int row) const {
        ChatBubbleList *list = page->conversacion();
        const QModelIndex index = c->conversacion()->index(row);
        return list->bubbles()->bubbleRect(list->visualRect(index), index);
    }
};

} // namespace

class TestSoportePage : public QObject {
    Q_OBJECT
private slots:
    void header();
    void enterAndTheButtonSend();
    void aBlankFieldSendsNothing();
    void bubblesTakeTheirSides();
    void theNewestMessageComesIntoView();
    void theDraftSurvivesARebuiltPage();
    void renders_data();
    void renders();
};

void TestSoportePage::header() {
    Fixture f;
    QCOMPARE(support::named<QLabel>(f.page.get(), QStringLiteral("soporteTitulo"))->text(),
             QStringLiteral("Soporte IA"));
    QCOMPARE(support::named<QLabel>(f.page.get(), QStringLiteral("soporteTitulo"))->font().pixelSize(), 22);
    QCOMPARE(support::named<SoporteBadge>(f.page.get(), QStringLiteral("soporteEnLinea"))->text(),
             QStringLiteral("En línea"));
    auto *logo = support::named<QLabel>(f.page.get(), QStringLiteral("soporteLogo"));
    QCOMPARE(logo->size(), QSize(28, 28));
    // Decoded off the interface thread, at the size shown.
    QTRY_VERIFY(!logo->pixmap().isNull());
    // The size is compared in device-independent pixels, so it holds on a scaled display where the
    // pixmap has more real pixels.
    QCOMPARE(logo->pixmap().deviceIndependentSize(), QSizeF(28, 28));
    const qint64 light = logo->pixmap().cacheKey();
    ThemeState::current().setDark(true);
    // The property changes together with the theme, while the new picture arrives later. That is
    // why the next check retries and this one does not.
    QCOMPARE(logo->property("dark").toBool(), true);
    QTRY_VERIFY(logo->pixmap().cacheKey() != light);
    // The theme state is shared by the whole process, so it is put back for the tests that follow.
    ThemeState::current().setDark(false);
    QCOMPARE(f.page->campo()->placeholderText(), QStringLiteral("Escribe tu mensaje..."));
    QCOMPARE(f.page->botonEnviar()->height(), 54);
    QCOMPARE(f.page->botonEnviar()->accessibleName(), QStringLiteral("Enviar mensaje"));
}

void TestSoportePage::enterAndTheButtonSend() {
    Fixture f;
    f.sendWithEnter(QStringLiteral("¿Cómo va el inventario?"));
    QCOMPARE(f.page->campo()->text(), QString());
    QCOMPARE(f.c->mensajes().at(0).text, QStringLiteral("Usuario: ¿Cómo va el inventario?"));
    QVERIFY(f.c->mensajes().at(1).text.startsWith(QStringLiteral("Bot: Hay ")));
    f.type(QStringLiteral("hola"));
    QTest::mouseClick(f.page->botonEnviar(), Qt::LeftButton);
    // The field is already empty right after the click, before the reply is in. Clearing it does
    // not depend on the answer.
    QCOMPARE(f.page->campo()->text(), QString());
    QTRY_COMPARE(f.c->mensajes().size(), 4);
    QCOMPARE(f.c->mensajes().at(2).text, QStringLiteral("Usuario: hola"));
    // One request for Enter and one for the button: neither route may send twice.
    QCOMPARE(f.server.requests(DevServer::Account, QStringLiteral("/ai_chat.php")).size(), 2);
}

void TestSoportePage::aBlankFieldSendsNothing() {
    Fixture f;
    f.type(QStringLiteral("   "));
    QTest::keyClick(f.page->campo(), Qt::Key_Return);
    QTest::mouseClick(f.page->botonEnviar(), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(f.c->mensajes().isEmpty());
    QVERIFY(f.server.requests(DevServer::Account, QStringLiteral("/ai_chat.php")).isEmpty());
}

void TestSoportePage::bubblesTakeTheirSides() {
    Fixture f;
    f.sendWithEnter(QStringLiteral("hola"));
    // Item views postpone their layout, so it is forced here; the rectangles read below would
    // otherwise be those of an earlier state.
    f.page->conversacion()->doItemsLayout();
    const QRect view = f.page->conversacion()->viewport()->rect();
    const QRect user = f.bubble(0);
    const QRect bot = f.bubble(1);
    QCOMPARE(user.right(), view.right());
    QVERIFY(user.width() < 200);
    QCOMPARE(bot.left(), view.left());
    // The bot's long reply wraps at 520 px.
    QCOMPARE(bot.width(), 520);
    QVERIFY(bot.height() > 3 * 14);
    // The bubble starts 6 px below the top of its row, which keeps neighbouring bubbles apart.
    QCOMPARE(bot.top() - f.page->conversacion()->visualRect(f.c->conversacion()->index(1)).top(), 6);
}

void TestSoportePage::theNewestMessageComesIntoView() {
    Fixture f(700);
    for (int i = 0; i < 6; ++i)
        f.sendWithEnter(QStringLiteral("ventas %1").arg(i));
    QScrollBar *bar = f.page->conversacion()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The list scrolls with an animation, so the bar's value is compared once it has come to rest.
    QTRY_VERIFY(!f.page->conversacion()->desplazando());
    QCOMPARE(bar->value(), bar->maximum());
    // Six exchanges of two lines fill rows 0 to 11, so 11 is the last reply.
    const QRect last = f.page->conversacion()->visualRect(f.c->conversacion()->index(11));
    QVERIFY(f.page->conversacion()->viewport()->rect().contains(last.bottomLeft()));
}

void TestSoportePage::theDraftSurvivesARebuiltPage() {
    Fixture f;
    f.sendWithEnter(QStringLiteral("hola"));
    f.type(QStringLiteral("a medio escribir"));
    // The old page is destroyed before the new one is built. Assigning directly would construct
    // the second page while the first was still attached to the same controller.
    f.page.reset();
    f.page = std::make_unique<SoportePage>(f.c.get());
    f.page->resize(900, 700);
    f.page->show();
    // The new page never saw these keystrokes: the text comes from the controller, which must
    // receive the draft as it is typed.
    QCOMPARE(f.page->campo()->text(), QStringLiteral("a medio escribir"));
    QCOMPARE(f.page->conversacion()->model()->rowCount(), 2);
}

void TestSoportePage::renders_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light wide") << false << 1100;
    QTest::newRow("dark wide") << true << 1100;
    QTest::newRow("light narrow") << false << 380;
    QTest::newRow("dark narrow") << true << 380;
}

void TestSoportePage::renders() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    OrvaneVisuals::followThemeState();
    // The theme is set before the fixture builds the page, so the page comes up in the wanted
    // palette.
    ThemeState::current().setDark(dark);
    Fixture f(width);
    f.sendWithEnter(QStringLiteral("Hola, ¿qué puedes hacer?"));
    f.sendWithEnter(QStringLiteral("¿Cuál es el plato que más se vende?"));
    DevServer::Fault down;
    down.status = 503;
    down.body = "<html>Service Unavailable</html>";
    // Armed after two normal replies, so the picture shows both ordinary bubbles and the error
    // line.
    f.server.setFault(DevServer::Account, QStringLiteral("/ai_chat.php"), down);
    f.sendWithEnter(QStringLiteral("¿Y las ventas de hoy?"));
    f.type(QStringLiteral("Gracias"));
    QTRY_VERIFY(!f.page->conversacion()->desplazando());
    QTest::qWait(600); // entrances
    const QImage image = support::render(
        f.page.get(), QStringLiteral("soporte-%1-%2").arg(dark ? "dark" : "light").arg(width));
    // The image is measured in real pixels: a 380 px page at a ratio of 2 gives 760.
    QCOMPARE(image.width(), width * int(image.devicePixelRatio()));
    const QString dir = QDir::temp().filePath(QStringLiteral("orvane-soporte"));
    // save() does not create directories, so the folder has to exist first. mkpath() also succeeds
    // when it already does.
    QDir().mkpath(dir);
    QVERIFY(image.save(QStringLiteral("%1/soporte-%2-%3.png")
                           .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           .arg(width)));
    ThemeState::current().setDark(false);
}

QTEST_MAIN(TestSoportePage)
#include "test_soporte_page.moc"
