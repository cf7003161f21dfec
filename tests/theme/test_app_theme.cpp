/*
 * Checks the look of the application as tokens become palettes, style sheets and finally pixels.
 * Some tests only compare the values that OrvaneVisuals returns. Others set ThemeState, have the
 * application follow it, draw a widget through `grabOn` and read single pixels at places free of
 * text. ThemeState, the application's palette and its style sheet are shared by the whole process
 * and outlive a test, so a test that depends on them sets them before it creates or draws its
 * widgets.
 */
#include "common/display_flags.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/icons.h"
#include "theme/window_effects.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// Draws `w` over opaque white and returns the picture, one image pixel per logical pixel.
// DrawChildren without DrawWindowBackground keeps the window's background from being forced in, so
// a translucent fill comes out blended with white. That is why expected colours here are written
// as `blend(token, Qt::white)`.
QImage grabOn(QWidget &w) {
    w.show();
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in `_data`
// supplies the rows for the slot it is named after.
class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    // The palette and the style sheet come from the same tokens.
    void paletteFromTokens_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void paletteFromTokens() {
        QFETCH(bool, dark);
        // Builds a theme as a value without applying it, so this test neither needs nor changes
        // the application's state.
        const AppTheme t = OrvaneVisuals::theme(dark);
        QCOMPARE(t.palette.color(QPalette::WindowText), OrvaneVisuals::textPrimary(dark));
        QCOMPARE(t.palette.color(QPalette::Highlight), OrvaneVisuals::mint());
        QCOMPARE(t.palette.color(QPalette::PlaceholderText), OrvaneVisuals::textSecondary(dark));
        QVERIFY(t.styleSheet.contains(QStringLiteral("QPushButton")));
        QCOMPARE(t.dark, dark);
    }

    // Applied to the application, a filled button is mint with its text in `onMint`; the theme
    // follows ThemeState.
    void filledButtonIsMint() {
        ThemeState::current().setDark(false);
        // Called once, before the loop: the dark pass therefore gets its look from the setDark
        // signal alone, which proves that the application really follows ThemeState.
        OrvaneVisuals::followThemeState();
        for (bool dark : {false, true}) {
            ThemeState::current().setDark(dark);
            QPushButton button(QStringLiteral("Enviar"));
            button.resize(160, 46);
            const QImage image = grabOn(button);
            // Halfway across the 160 px button and 6 px below its top edge: inside the fill, above
            // the centred text.
            QCOMPARE(image.pixelColor(80, 6), OrvaneVisuals::mint());
            QCOMPARE(button.palette().color(QPalette::ButtonText), OrvaneVisuals::onMint(dark));
            QVERIFY(button.minimumSizeHint().height() >= 46);
        }
    }

    // A focused text field gets the mint border; its fill is `inputFill`.
    void textFieldFocus() {
        ThemeState::current().setDark(true);
        OrvaneVisuals::followThemeState();
        QWidget window;
        auto *field = new QLineEdit(&window);
        auto *other = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 44);
        other->setGeometry(10, 70, 200, 44);
        window.resize(220, 130);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus goes to the second field first, so that `field` is drawn without it and gives the
        // plain border to compare with.
        other->setFocus();
        QImage plain = grabOn(window);
        // The field covers y 10 to 53, so y 32 is the middle of its fill, and y 10, read below, is
        // its top border.
        const QColor fill = plain.pixelColor(110, 32);
        QCOMPARE(fill, OrvaneVisuals::blend(OrvaneVisuals::inputFill(true), Qt::white));
        const QColor edge = plain.pixelColor(110, 10);
        field->setFocus();
        QApplication::processEvents();
        const QColor focused = grabOn(window).pixelColor(110, 10);
        QVERIFY(focused != edge);
        // The exact border colour is left open, but it must be clearly greenish. The primary fill
        // in buttonRoles_data, 63E6BE, has green 230 against red 99, far more than 40 apart.
        QVERIFY(focused.green() > focused.red() + 40);
    }

    // The home shell variant draws menus and dialogs on `card` and lighter table headers.
    void homeShellVariant() {
        for (bool dark : {false, true}) {
            const AppTheme standard = OrvaneVisuals::theme(dark);
            const AppTheme shell = OrvaneVisuals::theme(dark, ThemeVariant::HomeShell);
            QCOMPARE(shell.variant, ThemeVariant::HomeShell);
            QVERIFY(standard.styleSheet != shell.styleSheet);
            // The two variants start from different tokens, `card` and `cardStrong`, and both are
            // blended onto the page background to give the expected surface.
            QCOMPARE(OrvaneVisuals::popupSurface(dark, ThemeVariant::HomeShell),
                     OrvaneVisuals::blend(OrvaneVisuals::card(dark), OrvaneVisuals::pageBackground(dark)));
            QCOMPARE(
                OrvaneVisuals::popupSurface(dark, ThemeVariant::Standard),
                OrvaneVisuals::blend(OrvaneVisuals::cardStrong(dark), OrvaneVisuals::pageBackground(dark)));
        }
    }

    // A selected table row is tinted with the accent.
    void selectedRowTinted() {
        ThemeState::current().setDark(false);
        // Stays in force after this test; the later tests that need another look call
        // followThemeState() again themselves.
        OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);
        QTableWidget table(3, 2);
        table.resize(300, 160);
        for (int r = 0; r < 3; ++r) {
            table.setItem(r, 0, new QTableWidgetItem(QStringLiteral("Mesa %1").arg(r)));
            // Column 1 is left without text so that the pixels sampled there show only the row's
            // background.
            table.setItem(r, 1, new QTableWidgetItem());
        }
        table.selectRow(1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage image = grabOn(table);
        // Row and column positions are relative to the viewport, which the headers push down and
        // right inside the table, while the image covers the whole table; hence mapTo. The 3 px
        // keep the sample off the row's top edge.
        const int y1 = table.viewport()->mapTo(&table, QPoint(0, table.rowViewportPosition(1) + 3)).y();
        const int y0 = table.viewport()->mapTo(&table, QPoint(0, table.rowViewportPosition(0) + 3)).y();
        const int x = table.viewport()->mapTo(&table, QPoint(table.columnViewportPosition(1) + 50, 0)).x();
        const QColor selected = image.pixelColor(x, y1);
        const QColor other = image.pixelColor(x, y0);
        QCOMPARE(other, QColor(Qt::white));
        const QColor tinted = OrvaneVisuals::blend(OrvaneVisuals::mintTint(false), Qt::white);
        // One step of difference per channel is allowed, since blending while painting may round
        // differently from `blend`.
        QVERIFY2(qAbs(selected.red() - tinted.red()) <= 1 && qAbs(selected.green() - tinted.green()) <= 1 &&
                     qAbs(selected.blue() - tinted.blue()) <= 1,
                 qPrintable(selected.name()));
    }

    void displayFlags() {
        // Relies on the flag's starting value: it is shared by the process, and no other test here
        // sets it. The toggle at the end puts it back to false.
        QCOMPARE(loginDarkMode().value(), false);
        QSignalSpy changed(&loginDarkMode(), &ObservableBool::changed);
        loginDarkMode().set(true);
        loginDarkMode().set(true);
        // Counted before the toggle: two calls of set(true) give one signal, because the second
        // changes nothing.
        QCOMPARE(changed.count(), 1);
        loginDarkMode().toggle();
        QCOMPARE(loginDarkMode().value(), false);
    }

    // ThemeState announces a change only when the look differs.
    void themeStateSignalsChanges() {
        // Done before the spy exists, so that a dark look left by an earlier test does not add a
        // third signal. After it, true, true, false gives two: one to dark, one back to light.
        ThemeState::current().setDark(false);
        QSignalSpy changed(&ThemeState::current(), &ThemeState::changed);
        ThemeState::current().setDark(true);
        ThemeState::current().setDark(true);
        ThemeState::current().setDark(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
    }

    // Typography of the roles: sizes in pixels and weights.
    void typography_data() {
        // Weights are on the scale of 100 to 900 that QFont uses in Qt 6, where normal text is
        // 400.
        QTest::addColumn<TextRole>("role");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("page title") << TextRole::Title << 22 << 700;
        QTest::newRow("dialog title") << TextRole::DialogTitle << 20 << 900;
        QTest::newRow("heading") << TextRole::Heading << 16 << 800;
        QTest::newRow("body") << TextRole::Body << 14 << 400;
        QTest::newRow("field label") << TextRole::Label << 13 << 700;
        QTest::newRow("caption") << TextRole::Caption << 12 << 500;
        QTest::newRow("amount") << TextRole::Amount << 16 << 700;
    }
    void typography() {
        QFETCH(TextRole, role);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        const QFont f = OrvaneVisuals::font(role);
        QCOMPARE(f.pixelSize(), pixelSize);
        QCOMPARE(int(f.weight()), weight);
    }

    // Buttons take their look from their role in the application style sheet.
    void buttonRoles_data() {
        QTest::addColumn<ButtonRole>("role");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        for (bool dark : {false, true}) {
            const char *palette = dark ? "dark" : "light";
            QTest::addRow("primary %s", palette)
                << ButtonRole::Primary << dark << QColor::fromRgba(0xFF63E6BE);
            QTest::addRow("destructive %s", palette)
                << ButtonRole::Destructive << dark << QColor::fromRgba(0xFFFF3B30);
            // White is not a colour of the button here but the fill of `grabOn` seen through it,
            // so it is expected in the dark look as well.
            QTest::addRow("secondary %s", palette) << ButtonRole::Secondary << dark << QColor(Qt::white);
        }
    }
    void buttonRoles() {
        QFETCH(ButtonRole, role);
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        ThemeState::current().setDark(dark);
        OrvaneVisuals::followThemeState();
        QPushButton button(QStringLiteral("Eliminar"));
        button.resize(160, 46);
        // Drawn once before the role is set, so the button has already been polished. The role
        // must then restyle a live button, not just one that has yet to be shown.
        grabOn(button);
        setButtonRole(&button, role);
        QCOMPARE(buttonRole(&button), role);
        QCOMPARE(button.property("buttonRole").toString().isEmpty(), false);
        // The look has to come from the application's sheet through the `buttonRole` property; a
        // sheet on the button itself would not follow a change of theme.
        QVERIFY(button.styleSheet().isEmpty());
        // Near the top edge, away from the text: the fill (a secondary button shows what is behind).
        QCOMPARE(grabOn(button).pixelColor(80, 6), fill);
    }

    // Pop-up menus are translucent with rounded corners only where the window system can show them.
    void popupCorners_data() {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("compositing") << true;
        QTest::newRow("no compositor") << false;
    }
    void popupCorners() {
        QFETCH(bool, translucent);
        // Set before the theme is built, because `roundedPopups` depends on it. The override lets
        // both rows run whatever the window system supports, and std::nullopt clears it at the
        // end.
        window_effects::detail::setTranslucentWindowsOverride(translucent);
        ThemeState::current().setDark(true);
        OrvaneVisuals::followThemeState();
        QCOMPARE(OrvaneVisuals::theme(true).roundedPopups, translucent);
        QMenu menu;
        menu.addAction(QStringLiteral("Ver perfil"));
        // The menu is never shown, so it is polished by hand; that is when the style gets to set
        // the attribute. Qt wants WA_TranslucentBackground in place before the native window is
        // created.
        menu.ensurePolished();
        QCOMPARE(menu.testAttribute(Qt::WA_TranslucentBackground), translucent);
        window_effects::detail::setTranslucentWindowsOverride(std::nullopt);
    }

    // Icons come from the bundled font by ligature name: a glyph, not the name spelled out.
    void iconLigatures_data() {
        QTest::addColumn<QString>("name");
        for (const char *n : {"print", "table_restaurant", "wifi", "point_of_sale", "receipt_long"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void iconLigatures() {
        QFETCH(QString, name);
        QCOMPARE(icons::font(24).family(), QStringLiteral("Material Icons"));
        // Measured at 24 px with half a pixel to spare. Spelled out, the 16 characters of
        // `table_restaurant` would take several times that width.
        QFontMetricsF fm(icons::font(24));
        // A ligature is one glyph as wide as the icon, whatever the length of its name.
        QVERIFY2(fm.horizontalAdvance(name) <= 24.5, qPrintable(QString::number(fm.horizontalAdvance(name))));
        const QImage image = icons::pixmap(name, Qt::black, 24).toImage();
        int inked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        // Of the 576 pixels in the 24 by 24 square, more than 24 must be over half opaque; a blank
        // pixmap counts 0.
        QVERIFY(inked > 24);
    }

    // Held at start-up, the style sheet follows the first paint (the palette does not wait), and
    // the one set then is the last theme applied meanwhile; released, themes apply at once again.
    void styleSheetHeldUntilFirstPaint() {
        // Both themes are built up front, so each comparison is against the exact sheet that was
        // passed to applyTheme.
        const AppTheme light = OrvaneVisuals::theme(false), dark = OrvaneVisuals::theme(true);
        OrvaneVisuals::applyTheme(light);
        QCOMPARE(qApp->styleSheet(), light.styleSheet);
        OrvaneVisuals::holdStyleSheet();
        OrvaneVisuals::applyTheme(dark);
        // Still the light sheet although dark has been applied: only the palette has moved on.
        QCOMPARE(qApp->styleSheet(), light.styleSheet);
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark.palette.color(QPalette::Window));
        QWidget shown;
        shown.resize(60, 40);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // Polled, because the held sheet arrives some time after the paint. The comparisons after
        // applyTheme and releaseStyleSheet are immediate, since those must take effect before they
        // return.
        QTRY_COMPARE(qApp->styleSheet(), dark.styleSheet);
        OrvaneVisuals::applyTheme(light);
        QCOMPARE(qApp->styleSheet(), light.styleSheet);
        // Released by hand before any paint.
        OrvaneVisuals::holdStyleSheet();
        // No events are processed between the hold and the release, so here the dark sheet can
        // only come from releaseStyleSheet.
        OrvaneVisuals::applyTheme(dark);
        OrvaneVisuals::releaseStyleSheet();
        QCOMPARE(qApp->styleSheet(), dark.styleSheet);
        OrvaneVisuals::applyTheme(light);
        QCOMPARE(qApp->styleSheet(), light.styleSheet);
    }
};

// Supplies main() with a QApplication, which the widgets, the palette and `qApp->styleSheet()`
// need. The moc output is included below it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppTheme)
#include "test_app_theme.moc"
