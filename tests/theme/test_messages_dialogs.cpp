/*
 * Tests toasts and dialogs in two ways: with real windows, clicks, keys and rendered pixels, and
 * with preset answers that open no dialog. Toasts queue per window, so the tests follow one
 * through current(), waiting() and history(), and hold it in a QPointer that turns null when the
 * toast is deleted. Dialog tests start a coroutine that awaits an answer, act on the dialog while
 * the coroutine is suspended, then wait for a flag or an optional to be set. Answers, test mode,
 * history, motion and palette are process-wide, and init() resets them before each run.
 */
#include "common/theme_state.h"
#include "support/widgets.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/dialogs.h"
#include "theme/tap_button.h"
#include "theme/toast.h"
#include "theme/window_effects.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Returns the largest difference over red, green and blue, and ignores alpha. For example 0xD92D20
// against 0xC0291F gives max(25, 4, 1) = 25, so the light and dark alert reds are well apart under
// the tolerance of 2 used for fills.
int distance(const QColor &a, const QColor &b) {
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

} // namespace

class TestMessagesDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function and again before every data row. Without it,
    // leftover answers or history entries would shift the checks that read history() and
    // requests() by index, and the motion and palette set by stylesPaint() would leak into later
    // runs.
    void init() {
        dialogs::clearTestState();
        dialogs::setTestMode(false);
        OrvaneToast::clearHistory();
        motion::setEnabled(true);
        ThemeState::current().setDark(false);
    }

    void messageShowsAndEnds() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OrvaneToast *toast = showMessage(&window, QStringLiteral("Pedido enviado"), MessageKind::Success);
        QVERIFY(toast);
        // No duration was passed, so this pins the default.
        QCOMPARE(toast->duration(), 4000);
        QCOMPARE(OrvaneToast::current(&window), toast);
        // With motion on, the toast may still be on its way in, so wait until it lies wholly
        // inside the window before reading its position.
        QTRY_VERIFY(window.rect().contains(toast->geometry()));
        QVERIFY(toast->geometry().bottom() > 600 - 100);
        QCOMPARE(toast->geometry().center().x(), window.rect().center().x());
        // A new message waits for the one shown; a short one goes away by itself.
        QPointer<OrvaneToast> brief =
            showMessage(&window, QStringLiteral("Sin conexión"), MessageKind::Error, 150);
        // The second toast already exists but must stay hidden. Its 150 ms must not be spent while
        // it waits, or it could be gone before its turn.
        QCOMPARE(OrvaneToast::current(&window), toast);
        QVERIFY(brief && !brief->isShowing() && !brief->isVisible());
        // Ends the first toast ahead of its 4000 ms, so that the queue moves on within the time
        // the next check is willing to wait.
        toast->dismiss();
        QTRY_COMPARE(OrvaneToast::current(&window), brief.data());
        QTRY_VERIFY(brief.isNull());
        // History entries outlive the toasts, which are deleted by now, and keep the order in
        // which the messages were asked for.
        QCOMPARE(OrvaneToast::history().size(), 2);
        QCOMPARE(OrvaneToast::history().at(1).text, QStringLiteral("Sin conexión"));
        QCOMPARE(OrvaneToast::history().at(1).kind, MessageKind::Error);
    }

    // A station signed in for days asks for a message every few seconds: what the process keeps
    // of them stays bounded, the newest kept.
    void keptMessagesStayBounded() {
        // The 3000 texts all differ, so the merging of equal messages cannot be what keeps the
        // history short.
        for (int i = 0; i < 3000; ++i)
            showMessage(nullptr, QString::number(i), MessageKind::Error);
        // The two bounds leave the exact limit free between 100 and 1000 entries. The check on the
        // last text then proves that trimming drops older entries and not the newest.
        QVERIFY(OrvaneToast::history().size() <= 1000);
        QVERIFY(OrvaneToast::history().size() >= 100);
        QCOMPARE(OrvaneToast::history().last().text, QStringLiteral("2999"));
    }

    // Messages come one after another, each for its own time: the server's reason and the page's
    // own line both show; one equal to a message shown or waiting is not shown twice.
    void messagesQueue() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        clock.start();
        QList<QPair<QString, qint64>> shown;
        // Records the text and start time of a toast when it emits shown(). The list and the clock
        // are captured by reference and so must outlive the toasts being tracked, while the toast
        // pointer is captured by value because the parameter is gone when the signal arrives.
        const auto track = [&](OrvaneToast *t) {
            QVERIFY(t);
            connect(t, &OrvaneToast::shown, this, [&shown, &clock, t] {
                shown.append({t->text(), clock.elapsed()});
            });
        };
        QPointer<OrvaneToast> first =
            showMessage(&window, QStringLiteral("Mesa ocupada"), MessageKind::Error, 300);
        QCOMPARE(OrvaneToast::current(&window), first.data());
        // The first toast is already current when showMessage() returns, too late to connect to
        // its signal, so its entry is added by hand with time 0. This keeps the list indexes in
        // line with the order of the messages.
        shown.append({first->text(), 0});
        QPointer<OrvaneToast> second =
            showMessage(&window, QStringLiteral("No se pudo guardar el pedido"), MessageKind::Error, 300);
        track(second);
        // Asking again for a message that is on screen, or for one still waiting, must hand back
        // the existing toast rather than a new one.
        QCOMPARE(showMessage(&window, QStringLiteral("Mesa ocupada"), MessageKind::Error, 300), first.data());
        QCOMPARE(
            showMessage(&window, QStringLiteral("No se pudo guardar el pedido"), MessageKind::Error, 300),
            second.data());
        // Same text as the first toast but Info instead of Error. The kind is part of what makes
        // two messages equal, so this one is queued as a third.
        QPointer<OrvaneToast> third =
            showMessage(&window, QStringLiteral("Mesa ocupada"), MessageKind::Info, 300);
        track(third);
        // The toast on screen is not part of the waiting list, which is in the order of asking.
        QCOMPARE(OrvaneToast::waiting(&window), (QList<OrvaneToast *>{second.data(), third.data()}));
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull() && third.isNull(), 5000);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(1).first, QStringLiteral("No se pudo guardar el pedido"));
        QCOMPARE(shown.at(2).first, QStringLiteral("Mesa ocupada"));
        // Each one waited for the full time of the one before it (timers may fire a little early).
        QVERIFY2(shown.at(1).second >= 270, qPrintable(QString::number(shown.at(1).second)));
        // Measured from the second toast's own start, so a late start there does not help the
        // third. Starts at 0, 310 and 620 would give gaps of 310 and 310, both above 270, which is
        // the 300 ms duration less a tenth.
        QVERIFY2(shown.at(2).second - shown.at(1).second >= 270,
                 qPrintable(QString::number(shown.at(2).second)));
        // A waiting message dismissed is dropped without ever showing.
        QPointer<OrvaneToast> a = showMessage(&window, QStringLiteral("Uno"), MessageKind::Info, 200);
        QPointer<OrvaneToast> b = showMessage(&window, QStringLiteral("Dos"), MessageKind::Info, 200);
        // Dismissed while the other toast is still on screen, so it has to leave the queue from
        // its waiting place.
        b->dismiss();
        QTRY_VERIFY(a.isNull() && b.isNull());
        QCOMPARE(OrvaneToast::current(&window), nullptr);
    }

    // A click on a message reaches the control under it, with or without an action: the first press
    // on a button covered by a message presses the button. Only the action's own button is the
    // message's.
    void clicksPassThrough_data() {
        QTest::addColumn<bool>("withAction");
        QTest::newRow("plain message") << false;
        QTest::newRow("message with an action") << true;
    }
    void clicksPassThrough() {
        QFETCH(bool, withAction);
        QWidget window;
        window.resize(800, 600);
        auto *under = new QPushButton(QStringLiteral("Imprimir tiquete"), &window);
        // The button fills the bottom 120 pixels over the full width, where the toast comes to
        // stand, so a point on the toast is also a point on the button.
        under->setGeometry(0, 600 - 120, 800, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(under, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        int runs = 0;
        MessageOptions options;
        if (withAction) {
            options.actionText = QStringLiteral("OK");
            options.action = [&runs] { ++runs; };
        }
        QPointer<OrvaneToast> toast =
            showMessage(&window, QStringLiteral("Impresor local iniciado"), MessageKind::Info, 8000, options);
        QTRY_VERIFY(window.rect().contains(toast->geometry()));
        // A point 40 pixels in from the left edge at half height, far from the action button at
        // the right end. The toast is a direct child of the window, so its geometry is already in
        // window coordinates.
        const QPoint onStrip = toast->geometry().topLeft() + QPoint(40, toast->height() / 2);
        QVERIFY(under->geometry().contains(onStrip));
        // Proves that the toast really is the topmost widget at this point. Otherwise the click
        // below could reach the button simply by missing the toast.
        QCOMPARE(window.childAt(onStrip), toast.data());
        // The click is sent to the window handle, not to a widget, so Qt itself has to find the
        // receiver as it does for real input. A click sent to the button directly would prove
        // nothing about the toast above it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onStrip);
        QCOMPARE(clicks, 1);
        if (withAction) {
            // The message stays until its own button is pressed, which presses nothing below.
            QVERIFY(toast && toast->isShowing());
            TapButton *ok = toast->actionButton();
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                              ok->mapTo(&window, ok->rect().center()));
            QCOMPARE(runs, 1);
            QCOMPARE(clicks, 1);
        }
        // The message would last 8000 ms while QTRY_VERIFY gives up after 5 seconds by default, so
        // running out of time does not satisfy this. The plain toast must go because of the click,
        // the other because of its action button.
        QTRY_VERIFY(toast.isNull());
    }

    // A message with an action shows it as a button at the right end of the strip, reached with Tab
    // without taking the focus when it appears; pressing it (mouse, Space, Return) dismisses the
    // message and runs the action once. A click elsewhere on the strip leaves it up.
    void actionDismissesAndRuns_data() {
        // The value 0 selects the mouse branch in the test; the other rows carry the key to press.
        QTest::addColumn<int>("key");
        QTest::newRow("mouse") << 0;
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
    }
    void actionDismissesAndRuns() {
        QFETCH(int, key);
        QWidget window;
        window.resize(800, 600);
        auto *field = new QLineEdit(&window);
        window.show();
        // A widget has focus only while its window is active, so without this the focus checks
        // below could not hold.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        int runs = 0;
        QPointer<OrvaneToast> toast =
            showMessage(&window, QStringLiteral("Reserva nueva: Mesa 3"), MessageKind::Info, 8000,
                        {.actionText = QStringLiteral("OK"), .action = [&runs] { ++runs; }});
        QCOMPARE(toast->duration(), 8000);
        QCOMPARE(OrvaneToast::history().last().actionText, QStringLiteral("OK"));
        TapButton *ok = toast->actionButton();
        QVERIFY(ok && ok->isVisible());
        QCOMPARE(ok->objectName(), QStringLiteral("toastAction"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->accessibleName(), QStringLiteral("OK"));
        QVERIFY(toast->rect().contains(ok->geometry()));
        QVERIFY(ok->geometry().left() > toast->width() * 3 / 4);
        // The toast is up by now, and the line edit must still have the focus it was given before.
        QVERIFY(field->hasFocus());

        // Sent to the toast itself, left of its action button. The events are then processed so
        // that a dismissal set off by the click has a chance to show before the toast is checked.
        QTest::mouseClick(toast, Qt::LeftButton, {}, QPoint(40, toast->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(toast);
        if (key == 0) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            // Focus is moved with a real Tab key and not with setFocus(), because both the tab
            // order and the focus ring are under test.
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(ok->hasFocus());
            QVERIFY(ok->showsFocusRing());
            // Wait until the toast is fully shown; a picture taken earlier would catch it halfway
            // through its entrance.
            QTRY_COMPARE(toast->shownAmount(), 1.0);
            support::render(&window, QStringLiteral("toast_action_focused"));
            QTest::keyClick(ok, Qt::Key(key));
        }
        QTRY_VERIFY(toast.isNull());
        // Counted after the toast is gone, so an action run a second time by the dismissal would
        // be noticed.
        QCOMPARE(runs, 1);
        QVERIFY(!OrvaneToast::current(&window));
    }

    // Panel messages stand on the panel colour, alert messages on red with white text, in both
    // palettes (sampled from the rendered window).
    void stylesPaint_data() {
        // Each row gives the palette, the style, the two colours expected on screen and the window
        // width. The 360 pixel rows repeat the check where the strip has little room.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<MessageStyle>("style");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<int>("width");
        const QColor white(0xFFFFFF);
        QTest::newRow("panel light") << false << MessageStyle::Panel << white << QColor(0x1D1D1F) << 640;
        QTest::newRow("panel dark") << true << MessageStyle::Panel << QColor(0x0B1117) << QColor(0xFAFAFA)
                                    << 640;
        QTest::newRow("panel narrow light")
            << false << MessageStyle::Panel << white << QColor(0x1D1D1F) << 360;
        QTest::newRow("alert light") << false << MessageStyle::Alert << QColor(0xD92D20) << white << 640;
        QTest::newRow("alert dark") << true << MessageStyle::Alert << QColor(0xC0291F) << white << 640;
        QTest::newRow("alert narrow dark") << true << MessageStyle::Alert << QColor(0xC0291F) << white << 360;
    }
    void stylesPaint() {
        QFETCH(bool, dark);
        QFETCH(MessageStyle, style);
        QFETCH(QColor, fill);
        QFETCH(QColor, ink);
        QFETCH(int, width);
        // Without motion the toast stands at its final place and strength at once, so the pixels
        // can be sampled with no waiting. init() turns motion on again for the next run.
        motion::setEnabled(false);
        ThemeState::current().setDark(dark);
        OrvaneBackground window(new QWidget);
        window.resize(width, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool alert = style == MessageStyle::Alert;
        const QString text =
            alert ? QStringLiteral("Error de conexión al cargar titulares")
                  : QStringLiteral("Reserva nueva: Mesa 6 para 4 personas hoy a las 8:00 p. m.");
        OrvaneToast *toast =
            showMessage(&window, text, alert ? MessageKind::Error : MessageKind::Info, 4000,
                        {.style = style, .actionText = alert ? QString() : QStringLiteral("OK")});
        QCOMPARE(toast->style(), style);
        QCOMPARE(OrvaneToast::history().last().style, style);
        const QString file = QStringLiteral("toast_") + QString::fromLatin1(QTest::currentDataTag());
        // The picture's name comes from the row's tag with spaces replaced, so "panel narrow
        // light" gives "toast_panel_narrow_light" and the rows do not share a name.
        const QImage image =
            support::render(&window, QString(file).replace(QLatin1Char(' '), QLatin1Char('_')));
        // The painted strip is smaller than the toast widget, so 14 pixels come off each side. A
        // toast of 360 by 84 would leave a strip of 332 by 56, and the sample points below are
        // counted from that inner edge.
        const QRect strip = toast->geometry().adjusted(14, 14, -14, -14);
        // Left of the icon, clear of the rounded corners.
        QVERIFY2(distance(image.pixelColor(strip.left() + 6, strip.center().y()), fill) <= 2,
                 qPrintable(image.pixelColor(strip.left() + 6, strip.center().y()).name()));
        // Text pixels in the text colour.
        bool inked = false;
        // Searches a block starting 50 pixels in and stops at the first pixel close to the text
        // colour. The tolerance is 24 because smoothed glyph edges blend with the fill. In every
        // row the fill is more than 200 away from the ink, for example 255 - 29 = 226 for the
        // light panel, so the background cannot be taken for text.
        for (int x = strip.left() + 50; x < strip.left() + 200 && !inked; ++x)
            for (int y = strip.top() + 8; y < strip.bottom() - 8 && !inked; ++y)
                inked = distance(image.pixelColor(x, y), ink) <= 24;
        QVERIFY(inked);
    }

    // Preset answers are taken in order and nothing is shown.
    void presetAnswersNeverBlock() {
        // Answers are handed out by kind of dialog in the order they were pushed. A std::nullopt
        // stands for a text dialog that was cancelled.
        dialogs::pushConfirmAnswer(true);
        dialogs::pushConfirmAnswer(false);
        dialogs::pushTextAnswer(QStringLiteral("Terraza"));
        dialogs::pushTextAnswer(std::nullopt);
        dialogs::pushFormAnswer(QStringList{QStringLiteral("Ana"), QStringLiteral("3001234567")});
        QList<bool> confirms;
        QList<std::optional<QString>> texts;
        std::optional<QStringList> form;
        bool done = false;
        // A coroutine lambda reads its captures through the closure object and does not copy them
        // into its frame. The closure therefore has to be a named variable that outlives the
        // coroutine, here and in the tests below; calling a temporary lambda would leave the
        // captures dangling after the first suspension.
        auto run = [&]() -> QCoro::Task<> {
            confirms << co_await dialogs::confirmAsync(nullptr, QStringLiteral("Cerrar sesión"),
                                                       QStringLiteral("¿Seguro?"));
            confirms << co_await dialogs::confirmAsync(nullptr, QStringLiteral("Eliminar"),
                                                       QStringLiteral("¿Seguro?"));
            texts << co_await dialogs::textInputAsync(nullptr, QStringLiteral("Nueva mesa"),
                                                      QStringLiteral("Nombre"));
            texts << co_await dialogs::textInputAsync(nullptr, QStringLiteral("Nueva mesa"),
                                                      QStringLiteral("Nombre"));
            QList<dialogs::FormFieldSpec> fields(2);
            fields[0].label = QStringLiteral("Nombre");
            fields[1].label = QStringLiteral("Teléfono");
            form = co_await dialogs::formAsync(nullptr, QStringLiteral("Nuevo mesero"), fields);
            done = true;
        };
        auto task = run();
        QTRY_VERIFY(done);
        QCOMPARE(confirms, (QList<bool>{true, false}));
        QCOMPARE(texts, (QList<std::optional<QString>>{QStringLiteral("Terraza"), std::nullopt}));
        QCOMPARE(form, std::optional<QStringList>({QStringLiteral("Ana"), QStringLiteral("3001234567")}));
        // Two confirmations, two text inputs and one form make five requests, recorded although no
        // dialog was opened.
        QCOMPARE(dialogs::requests().size(), 5);
        QCOMPARE(dialogs::requests().at(0).title, QStringLiteral("Cerrar sesión"));
        QCOMPARE(dialogs::requests().at(4).kind, dialogs::Request::Form);
        // A form request has no message of its own, so its text is the field labels joined by line
        // breaks.
        QCOMPARE(dialogs::requests().at(4).text, QStringLiteral("Nombre\nTeléfono"));
    }

    void testModeNoticeAndDefaults() {
        dialogs::setTestMode(true);
        // The starting values are the opposite of what is expected, so the checks can pass only if
        // the awaited calls really assigned false and std::nullopt. No answers are pushed here,
        // which makes these the defaults of test mode.
        bool confirmed = true;
        std::optional<QString> text = QStringLiteral("x");
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await dialogs::noticeAsync(nullptr, QStringLiteral("Aviso"),
                                          QStringLiteral("Usuario o contraseña incorrectos"));
            confirmed =
                co_await dialogs::confirmAsync(nullptr, QStringLiteral("Salir"), QStringLiteral("¿Seguro?"));
            text = co_await dialogs::textInputAsync(nullptr, QStringLiteral("Nota"), QStringLiteral("Texto"));
            done = true;
        };
        auto task = run();
        QTRY_VERIFY(done);
        QVERIFY(!confirmed);
        QCOMPARE(text, std::nullopt);
        const dialogs::Request &n = dialogs::requests().at(0);
        QCOMPARE(n.kind, dialogs::Request::Notice);
        QCOMPARE(n.title, QStringLiteral("Aviso"));
        QCOMPARE(n.buttons, QList<QString>{QStringLiteral("OK")});
    }

    // The real dialog, answered by clicking its buttons through their object names.
    void realConfirmDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << QStringLiteral("dialogConfirm") << true;
        QTest::newRow("cancel") << QStringLiteral("dialogCancel") << false;
    }
    void realConfirmDialog() {
        QFETCH(QString, button);
        QFETCH(bool, expected);
        QWidget window;
        window.show();
        // Stays empty until the coroutine resumes, which keeps "not answered yet" apart from an
        // answer of false.
        std::optional<bool> result;
        auto run = [&]() -> QCoro::Task<> {
            result =
                co_await dialogs::confirmAsync(&window, QStringLiteral("Cerrar sesión"),
                                               QStringLiteral("¿Seguro?"), QStringLiteral("Cerrar sesión"));
        };
        auto task = run();
        // A QCoro task starts running at the call and returns at its first real suspension, so the
        // dialog already exists here and can be found without waiting.
        auto *dialog = window.findChild<OrvaneDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        auto *b = dialog->findChild<QPushButton *>(button);
        QVERIFY(b);
        b->click();
        // The coroutine may resume only after the click has returned, so the result is waited for
        // and not read at once.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, expected);
    }

    void realNoticeHasOkButton() {
        QWidget window;
        window.show();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await dialogs::noticeAsync(&window, QStringLiteral("Aviso"),
                                          QStringLiteral("Credenciales inválidas"));
            done = true;
        };
        auto task = run();
        auto *dialog = window.findChild<OrvaneDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Aviso"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("dialogOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        ok->click();
        QTRY_VERIFY(done);
    }

    void asyncTextInput() {
        QWidget window;
        window.show();
        std::optional<QString> result;
        // A separate flag is needed because an empty result is itself a valid answer, the one for
        // a cancelled dialog.
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await dialogs::textInputAsync(&window, QStringLiteral("Nueva categoría"),
                                                      QStringLiteral("Nombre"));
            done = true;
        };
        auto task = run();
        auto *dialog = window.findChild<OrvaneDialog *>();
        QVERIFY(dialog);
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("dialogInput"));
        // The prompt passed to textInputAsync() must also name the input for assistive technology.
        QCOMPARE(input->accessibleName(), QStringLiteral("Nombre"));
        input->setText(QStringLiteral("Postres"));
        dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirm"))->click();
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("Postres")));
    }

    // While a dialog is shown, a click on a button of the window behind it does nothing; answered,
    // the window takes clicks again. Asked with a widget of the window or with none at all.
    void dialogBlocksItsWindow_data() {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("asked by a widget of the window") << true;
        QTest::newRow("asked with no widget") << false;
    }
    void dialogBlocksItsWindow() {
        QFETCH(bool, withParent);
        QWidget window;
        window.resize(400, 300);
        auto *button = new QPushButton(QStringLiteral("Cobrar"), &window);
        button->setGeometry(20, 20, 160, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QSignalSpy clicked(button, &QPushButton::clicked);
        std::optional<bool> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await dialogs::confirmAsync(
                withParent ? button : nullptr, QStringLiteral("Cerrar caja"), QStringLiteral("¿Seguro?"));
        };
        auto task = run();
        // Looked up as the active modal widget, which serves both rows and shows that the dialog
        // is modal. A search below the window would rest on a parent that one row does not give.
        auto *dialog = qobject_cast<OrvaneDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The point is the centre of the button: 20 + 160 / 2 = 100 and 20 + 48 / 2 = 44. It goes
        // through the window handle because Qt holds back input for blocked windows at that level.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 44));
        // Delivers whatever the click left queued before counting. A retrying check would be no
        // use here, since a count of 0 passes at the first look.
        QCoreApplication::processEvents();
        QCOMPARE(clicked.count(), 0);
        dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->click();
        QTRY_VERIFY(result.has_value());
        // The answer can arrive before the dialog has left the screen, and a click made in between
        // would still be blocked.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 44));
        QTRY_COMPARE(clicked.count(), 1);
    }

    // A dialog destroyed before it is answered (its window closed) resumes its caller as cancelled.
    void destroyedDialogResumesCaller() {
        // Allocated on the heap because the test deletes it halfway through, while the coroutine
        // is still suspended.
        auto *window = new QWidget;
        window->show();
        // The outer optional tells whether the caller was resumed, the inner one holds the answer.
        // Empty means still suspended; holding std::nullopt means resumed as cancelled, which is
        // the expected end.
        std::optional<std::optional<QString>> result;
        auto run = [&]() -> QCoro::Task<> {
            result =
                co_await dialogs::textInputAsync(window, QStringLiteral("Nota"), QStringLiteral("Texto"));
        };
        auto task = run();
        QVERIFY(window->findChild<OrvaneDialog *>());
        // Deleting the window also deletes its child dialog, with no button pressed, so the
        // coroutine must be resumed by the destruction itself.
        delete window;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
    }

    // Dialogs are rounded where the window system shows translucent windows, square and opaque
    // where it cannot.
    void squareWithoutTranslucency_data() {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("compositing") << true;
        QTest::newRow("no compositor") << false;
    }
    void squareWithoutTranslucency() {
        QFETCH(bool, translucent);
        // Set before the dialog is built, since its shape and its translucency attribute are
        // checked without ever showing it.
        window_effects::detail::setTranslucentWindowsOverride(translucent);
        OrvaneDialog dialog(nullptr, QStringLiteral("Aviso"), QStringLiteral("Sin conexión"));
        // The dialog is never shown, so it must be given its size by hand before an image of that
        // size is made.
        dialog.adjustSize();
        QCOMPARE(dialog.isRounded(), translucent);
        QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), translucent);
        QImage image(dialog.size(), QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so a corner the dialog does not paint keeps alpha 0 and an
        // opaque one can come only from the dialog.
        image.fill(Qt::transparent);
        dialog.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        // The corner pixel: transparent around a rounded surface, the opaque surface when square.
        QCOMPARE(image.pixelColor(1, 1).alpha() == 255, !translucent);
        // The override is process-wide and init() does not reset it, so it is lifted here to let
        // later dialogs follow the real window system again.
        window_effects::detail::setTranslucentWindowsOverride(std::nullopt);
    }
};

QTEST_MAIN(TestMessagesDialogs)
#include "test_messages_dialogs.moc"
