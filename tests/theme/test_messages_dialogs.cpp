#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/dialogs.h"
#include "theme/toast.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessagesDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::clearTestState();
        dialogs::setTestMode(false);
        OrvaneToast::clearHistory();
    }

    void messageShowsAndEnds() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OrvaneToast *toast = showMessage(&window, QStringLiteral("Pedido enviado"), MessageKind::Success);
        QVERIFY(toast);
        QCOMPARE(toast->duration(), 4000);
        QCOMPARE(OrvaneToast::current(&window), toast);
        QTRY_VERIFY(window.rect().contains(toast->geometry()));
        QVERIFY(toast->geometry().bottom() > 600 - 100);
        QCOMPARE(toast->geometry().center().x(), window.rect().center().x());
        // A new message replaces the one shown; a short one goes away by itself.
        QPointer<OrvaneToast> brief =
            showMessage(&window, QStringLiteral("Sin conexión"), MessageKind::Error, 150);
        QCOMPARE(OrvaneToast::current(&window), brief.data());
        QTRY_VERIFY(brief.isNull());
        QCOMPARE(OrvaneToast::history().size(), 2);
        QCOMPARE(OrvaneToast::history().at(1).text, QStringLiteral("Sin conexión"));
        QCOMPARE(OrvaneToast::history().at(1).kind, MessageKind::Error);
    }

    void presetAnswersNeverBlock() {
        dialogs::pushConfirmAnswer(true);
        dialogs::pushConfirmAnswer(false);
        QVERIFY(dialogs::confirm(nullptr, QStringLiteral("Cerrar sesión"), QStringLiteral("¿Seguro?")));
        QVERIFY(!dialogs::confirm(nullptr, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?")));
        dialogs::pushTextAnswer(QStringLiteral("Terraza"));
        dialogs::pushTextAnswer(std::nullopt);
        QCOMPARE(dialogs::textInput(nullptr, QStringLiteral("Nueva mesa"), QStringLiteral("Nombre")),
                 std::optional<QString>(QStringLiteral("Terraza")));
        QCOMPARE(dialogs::textInput(nullptr, QStringLiteral("Nueva mesa"), QStringLiteral("Nombre")),
                 std::nullopt);
        QCOMPARE(dialogs::requests().size(), 4);
        QCOMPARE(dialogs::requests().at(0).title, QStringLiteral("Cerrar sesión"));
    }

    void testModeNoticeAndDefaults() {
        dialogs::setTestMode(true);
        dialogs::notice(nullptr, QStringLiteral("Aviso"), QStringLiteral("Usuario o contraseña incorrectos"));
        QVERIFY(!dialogs::confirm(nullptr, QStringLiteral("Salir"), QStringLiteral("¿Seguro?")));
        QCOMPARE(dialogs::textInput(nullptr, QStringLiteral("Nota"), QStringLiteral("Texto")), std::nullopt);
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
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = window.findChild<OrvaneDialog *>();
            QVERIFY(dialog);
            auto *b = dialog->findChild<QPushButton *>(button);
            QVERIFY(b);
            b->click();
        });
        QCOMPARE(dialogs::confirm(&window, QStringLiteral("Cerrar sesión"), QStringLiteral("¿Seguro?"),
                                  QStringLiteral("Cerrar sesión")),
                 expected);
    }

    void realNoticeHasOkButton() {
        QWidget window;
        window.show();
        QString seen;
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = window.findChild<OrvaneDialog *>();
            QVERIFY(dialog);
            seen = dialog->windowTitle();
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("dialogOk"));
            QVERIFY(ok);
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            ok->click();
        });
        dialogs::notice(&window, QStringLiteral("Aviso"), QStringLiteral("Credenciales inválidas"));
        QCOMPARE(seen, QStringLiteral("Aviso"));
    }

    void asyncTextInput() {
        QWidget window;
        window.show();
        std::optional<QString> result;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await dialogs::textInputAsync(&window, QStringLiteral("Nueva categoría"),
                                                      QStringLiteral("Nombre"));
            done = true;
        };
        auto task = run();
        auto *dialog = window.findChild<OrvaneDialog *>();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("dialogInput"))->setText(QStringLiteral("Postres"));
        dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirm"))->click();
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("Postres")));
    }
};

QTEST_MAIN(TestMessagesDialogs)
#include "test_messages_dialogs.moc"
