/*
 * Runs five small test groups against the themed widgets: a state pane, a spinner, an eliding
 * label and a form field, each built afresh and read back through its public calls. QTEST_MAIN
 * calls the private slots in declaration order on one TestKit object, and formField_data() feeds
 * formField() through the name they share. Motion and the palette are process-wide, so the tests
 * that use them set the value they need first and put it back to off or light at the end. Checks
 * on visibility wait for the window to be exposed.
 */
#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/elided_label.h"
#include "theme/form_field.h"
#include "theme/spinner.h"
#include "theme/state_pane.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class TestKit : public QObject {
    Q_OBJECT
private slots:
    // A load begun for an older selection never overwrites a newer one.
    void statePaneIgnoresStaleLoad() {
        auto *table = new QLabel(QStringLiteral("Ventas"));
        StatePane pane(table);
        const int older = pane.begin(QStringLiteral("Cargando ventas…"));
        // The second begin() makes the first number stale although neither load has finished, so
        // the two late results below must return false and leave the pane in Loading.
        const int newer = pane.begin();
        QCOMPARE(pane.state(), StatePane::State::Loading);
        QVERIFY(!pane.showContent(older));
        QVERIFY(!pane.showError(older, QStringLiteral("Sin conexión")));
        QCOMPARE(pane.state(), StatePane::State::Loading);
        QVERIFY(pane.showEmpty(newer, QStringLiteral("No hay ventas este día")));
        QCOMPARE(pane.state(), StatePane::State::Empty);
        QCOMPARE(pane.text(), QStringLiteral("No hay ventas este día"));
        // Finishing the newer load does not let the older number back in: a late success must not
        // replace the empty page.
        QVERIFY(!pane.showContent(older));
        QCOMPARE(pane.state(), StatePane::State::Empty);
    }

    // Each state shows its own page; the error state's "Reintentar" asks for a retry.
    void statePaneStates() {
        auto *table = new QLabel(QStringLiteral("Ventas"));
        StatePane pane(table);
        pane.resize(400, 300);
        pane.show();
        // isVisible() is true only when every ancestor is shown too, so the pane must be on screen
        // before its pages are checked.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        int gen = pane.begin(QStringLiteral("Cargando"));
        auto *spinner = pane.findChild<Spinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QVERIFY(!table->isVisible());
        QVERIFY(pane.showError(gen, QStringLiteral("No se pudo cargar")));
        QVERIFY(!spinner->isVisible());
        QPushButton *retry = pane.findChild<QPushButton *>(QStringLiteral("stateRetry"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Reintentar"));
        QSignalSpy retried(&pane, &StatePane::retryRequested);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retried.count(), 1);
        // Plays the caller's part after a retry: a fresh begin() gives the number that
        // showContent() needs to bring the table back.
        gen = pane.begin();
        QVERIFY(pane.showContent(gen));
        QVERIFY(table->isVisible());
    }

    // The spinner turns while shown and stops when hidden.
    void spinnerStopsWhenHidden() {
        motion::setEnabled(true);
        QWidget holder;
        auto *spinner = new Spinner(32, &holder);
        // The spinner is a child of a holder not yet shown, so it must not turn merely because it
        // was created.
        QVERIFY(!spinner->isSpinning());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(spinner->isSpinning());
        spinner->hide();
        QVERIFY(!spinner->isSpinning());
        spinner->show();
        QVERIFY(spinner->isSpinning());
        // Hiding the parent hides the spinner without a call on the spinner itself, and that must
        // stop it too.
        holder.hide();
        QVERIFY(!spinner->isSpinning());
        motion::setEnabled(false);
    }

    // Cut with an ellipsis, in the role's font and the tone's colour of the palette shown.
    void elidedLabel() {
        ThemeState::current().setDark(false);
        ElidedLabel label(QStringLiteral("Restaurante La Terraza del Parque Central"), TextRole::Caption,
                          TextTone::Secondary);
        QCOMPARE(label.font().pixelSize(), 12);
        // The height comes from the size hint, so the 90 pixel width alone forces the cut.
        label.resize(90, label.sizeHint().height());
        QVERIFY(label.shownText().endsWith(QChar(0x2026)));
        QVERIFY(label.shownText().size() < label.text().size());
        QCOMPARE(label.color(), QColor::fromRgba(0xFF566B64));
        ThemeState::current().setDark(true);
        // The palette change reaches the label with no call on it.
        QCOMPARE(label.color(), QColor::fromRgba(0xFFA8B5BB));
        label.setTone(TextTone::Primary);
        QCOMPARE(label.color(), QColor::fromRgba(0xFFFAFAFA));
        label.resize(label.sizeHint());
        QCOMPARE(label.shownText(), label.text());
        ThemeState::current().setDark(false);
    }

    // The input is named by the label; an error shows under it and goes away when cleared.
    void formField_data() {
        QTest::addColumn<bool>("lineEdit");
        QTest::newRow("line edit") << true;
        QTest::newRow("given widget") << false;
    }
    void formField() {
        QFETCH(bool, lineEdit);
        FormField field(QStringLiteral("Usuario"), lineEdit ? nullptr : new QSpinBox);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // A null input makes the field build its own line edit; with a QSpinBox given, lineEdit()
        // must be null.
        QCOMPARE(field.lineEdit() != nullptr, lineEdit);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field.input());
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Usuario"));
        auto *error = field.findChild<QLabel *>(QStringLiteral("formFieldError"));
        QVERIFY(error && !error->isVisible());
        field.setError(QStringLiteral("Campo obligatorio"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Campo obligatorio"));
        QVERIFY(field.hasError());
        // Read straight after setError() with no event loop turn between, so the layout must
        // already have moved the label below the input.
        QVERIFY(error->geometry().top() > field.input()->geometry().bottom());
        field.clearError();
        QVERIFY(!error->isVisible());
        QVERIFY(!field.hasError());
    }
};

QTEST_MAIN(TestKit)
#include "test_kit.moc"
