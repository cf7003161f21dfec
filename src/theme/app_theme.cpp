/*
 * Turns a dark or light choice and a variant into colours, a palette and a style sheet, puts them
 * on the application, and paints decorated boxes. theme() only builds the values; applyTheme()
 * sets them and records what is applied, and followThemeState() repeats both at each theme change.
 * Between holdStyleSheet() and releaseStyleSheet() the sheet is kept aside while the palette still
 * goes in at once. Box bodies are painted directly or drawn from an image cache, whose images may
 * be made on the painting pool and handed back to the application's thread.
 */
#include "theme/app_theme.h"

#include "common/theme_state.h"
#include "common/thread_pool.h"
#include "theme/paint_cache.h"
#include "theme/shadows.h"
#include "theme/window_effects.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>

namespace {

// The value reads as alpha, red, green, blue: 0x66FFFFFF is white at alpha 102 of 255, about 40 %.
QColor argb(quint32 v) {
    return QColor::fromRgba(v);
}

// CSS colour of a token for the style sheet.
QString css(const QColor &c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // The alpha is written from 0 to 255, as Qt style sheets accept it, not as the 0 to 1 of web
    // CSS: the dark line colour becomes rgba(255, 255, 255, 102).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

ThemeVariant g_appliedVariant = ThemeVariant::Standard;
bool g_appliedDark = false;
// While this is true, applyTheme() writes the sheet to g_heldSheet and leaves the application's
// own sheet alone; the last one written wins at release.
bool g_sheetHeld = false;
QString g_heldSheet;

// Releases the held style sheet once the first paint of any widget has reached the screen.
class FirstPaintRelease : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The filter sits on the application and sees paints of all its widgets, often several in
        // one turn; the flag lets only the first one queue the release.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_queued) {
            m_queued = true;
            // Queued: the paint ends and the frame is flushed first.
            QMetaObject::invokeMethod(
                this, [] { OrvaneVisuals::releaseStyleSheet(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_queued = false;
};

// The object is a child of the application, so the pointer must notice when it is destroyed from
// there.
QPointer<FirstPaintRelease> g_release;

// CSS font rule of a typography role.
QString cssFont(TextRole role) {
    const TypeStyle t = OrvaneVisuals::typeStyle(role);
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(t.pixelSize).arg(int(t.weight));
}

// Menus and drop-down lists are top-level windows: they need a translucent background for their
// rounded corners to show. Without a compositor they stay opaque and square.
class PopupPolisher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // The list of a combo box lives in a window of its own whose parent is the combo box;
            // other children of the box are not windows and are left alone.
            const bool comboPopup = w->isWindow() && qobject_cast<QComboBox *>(w->parentWidget());
            if ((qobject_cast<QMenu *>(w) || comboPopup) && !w->testAttribute(Qt::WA_TranslucentBackground) &&
                window_effects::translucentWindows()) {
                // These are set at the polish, before the popup is first shown, since a native
                // window takes its transparency and frame when it is created. The attribute also
                // marks the popup as done, so a later polish skips it.
                w->setAttribute(Qt::WA_TranslucentBackground);
                w->setWindowFlag(Qt::FramelessWindowHint);
                w->setWindowFlag(Qt::NoDropShadowWindowHint);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QLinearGradient Decoration::gradient() const {
    QLinearGradient g(fillStart, fillEnd);
    // In this mode the start and end points are fractions of the painted shape, so one decoration
    // fits every size: (0, 0) to (0, 1) runs from the top edge to the bottom edge.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setStops(fill);
    return g;
}

QColor OrvaneVisuals::mint() {
    return argb(0xFF63E6BE);
}
QColor OrvaneVisuals::green() {
    return argb(0xFF5BE38A);
}
QColor OrvaneVisuals::mintSoft() {
    return argb(0xFF8DEBCB);
}
QColor OrvaneVisuals::errorRed() {
    return argb(0xFFFF3B30);
}
// Deep enough that white bold text on it keeps a contrast of at least 4.5 to 1.
QColor OrvaneVisuals::errorSurface(bool dark) {
    return argb(dark ? 0xFFC0291F : 0xFFD92D20);
}
// White serves both themes, so the argument is ignored; errorSurface() is the colour that changes.
QColor OrvaneVisuals::onError(bool) {
    return argb(0xFFFFFFFF);
}
QColor OrvaneVisuals::textPrimary(bool dark) {
    return argb(dark ? 0xFFFAFAFA : 0xFF1D1D1F);
}
QColor OrvaneVisuals::textSecondary(bool dark) {
    return argb(dark ? 0xFFA8B5BB : 0xFF566B64);
}
// The dark value is opaque and the light one is not (alpha 223), so a light card shows what lies
// behind it. Where nothing lies behind, blend it over the page colour first, as popupSurface()
// does.
QColor OrvaneVisuals::card(bool dark) {
    return argb(dark ? 0xFF070D12 : 0xDFFFFFFF);
}
QColor OrvaneVisuals::cardStrong(bool dark) {
    return argb(dark ? 0xFF0B1117 : 0xF2FFFFFF);
}
QColor OrvaneVisuals::inputFill(bool dark) {
    return argb(dark ? 0xFF060C11 : 0xCCFFFFFF);
}
QColor OrvaneVisuals::line(bool dark) {
    return argb(dark ? 0x66FFFFFF : 0x2E1B4F42);
}
QColor OrvaneVisuals::mintTint(bool dark) {
    return argb(dark ? 0x1A63E6BE : 0x1263E6BE);
}
QColor OrvaneVisuals::onMint(bool dark) {
    return argb(dark ? 0xFF041013 : 0xFFFFFFFF);
}
QColor OrvaneVisuals::pageBackground(bool dark) {
    return argb(dark ? 0xFF020407 : 0xFFF7FBF8);
}
QColor OrvaneVisuals::errorSoft() {
    return argb(0xFFE06C75);
}
// The pale mint word needs a dark pill to be read on the light page.
QColor OrvaneVisuals::badgeFill(bool dark) {
    return dark ? withOpacity(mintSoft(), 0.14) : argb(0xFF1F4F45);
}
QColor OrvaneVisuals::paperInk() {
    return argb(0xFF111111);
}
QColor OrvaneVisuals::paperEdge(bool dark) {
    return argb(dark ? 0xFF0B1210 : 0xFF1C2422);
}

TypeStyle OrvaneVisuals::typeStyle(TextRole role) {
    switch (role) {
    case TextRole::Display:
        return {24, QFont::Black};
    case TextRole::PageHeading:
        return {24, QFont::ExtraBold};
    case TextRole::LoginTitle:
        return {22, QFont::Black};
    case TextRole::Title:
        return {22, QFont::Bold};
    case TextRole::DialogTitle:
        return {20, QFont::Black};
    case TextRole::Heading:
        return {16, QFont::ExtraBold};
    case TextRole::Body:
        return {14, QFont::Normal};
    case TextRole::Label:
        return {13, QFont::Bold};
    case TextRole::Caption:
        return {12, QFont::Medium};
    case TextRole::Amount:
        return {16, QFont::Bold};
    }
    // Reached only by a value that none of the cases names; a new role needs its case above or it
    // gets the default style.
    return {};
}

QFont OrvaneVisuals::font(TextRole role) {
    return font(role, QGuiApplication::font());
}

QFont OrvaneVisuals::font(TextRole role, const QFont &base) {
    const TypeStyle t = typeStyle(role);
    QFont f = base;
    // The pixel size replaces whatever size the base font had, in points or pixels; family and
    // other traits of the base are kept.
    f.setPixelSize(t.pixelSize);
    f.setWeight(t.weight);
    return f;
}

QColor OrvaneVisuals::text(TextTone tone, bool dark) {
    switch (tone) {
    case TextTone::Primary:
        // Primary leaves the switch for the last return, which also serves as the answer for a
        // value without a case.
        break;
    case TextTone::Secondary:
        return textSecondary(dark);
    case TextTone::Accent:
        return mint();
    case TextTone::Error:
        return errorRed();
    }
    return textPrimary(dark);
}

// Scales the alpha the colour already has and does not replace it: the dark line at alpha 102 with
// opacity 0.7 becomes 71. Opacity outside 0 to 1 is clamped, so the result never gets stronger
// than the input.
QColor OrvaneVisuals::withOpacity(const QColor &c, qreal opacity) {
    QColor out = c;
    out.setAlpha(qRound(c.alpha() * qBound(0.0, opacity, 1.0)));
    return out;
}

// Lays one colour over another with plain, not premultiplied, channels, and gives the single
// colour that looks the same. The order of the arguments matters: the first is the upper layer.
QColor OrvaneVisuals::blend(const QColor &top, const QColor &bottom) {
    const int a = top.alpha();
    // A fully clear top returns the bottom untouched, with its own alpha. glass() counts on this
    // for its untinted case, and it also keeps outA below from being zero.
    if (a == 0)
        return bottom;
    const int inv = 255 - a;
    // Over an opaque bottom the result is opaque too. The light card (alpha 223) over the light
    // page gives red (223 * 255 + 32 * 247) / 255 = 253, since integer division drops the
    // fraction.
    if (bottom.alpha() == 255) {
        return QColor((a * top.red() + inv * bottom.red()) / 255,
                      (a * top.green() + inv * bottom.green()) / 255,
                      (a * top.blue() + inv * bottom.blue()) / 255, 255);
    }
    // Only the part of the bottom that the top lets through counts. Alpha 191 over alpha 223
    // leaves 223 * 64 / 255 = 55 for the bottom, so the result has alpha 246, and each channel is
    // weighted 191 to 55.
    const int backA = bottom.alpha() * inv / 255;
    const int outA = a + backA;
    return QColor((top.red() * a + bottom.red() * backA) / outA,
                  (top.green() * a + bottom.green() * backA) / outA,
                  (top.blue() * a + bottom.blue() * backA) / outA, outA);
}

QGradientStops OrvaneVisuals::pageGradientStops(bool dark) {
    if (dark)
        return {{0.0, argb(0xFF020407)}, {0.5, argb(0xFF06111A)}, {1.0, argb(0xFF020407)}};
    return {{0.0, argb(0xFFF7FBF8)}, {0.5, argb(0xFFFFFFFF)}, {1.0, argb(0xFFECF8F4)}};
}

QLinearGradient OrvaneVisuals::pageGradient(bool dark, const QRectF &rect) {
    // The gradient runs from corner to corner of the given rectangle in the painter's coordinates.
    // Pieces of one page line up only when they pass the same page rectangle, expressed in their
    // own coordinates.
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setStops(pageGradientStops(dark));
    return g;
}

QList<BoxShadow> OrvaneVisuals::softShadow(bool dark) {
    if (dark) {
        return {{argb(0x16FFFFFF), {-4, -4}, 14, -8},
                {argb(0xB3000000), {0, 18}, 34, -12},
                {argb(0x42000000), {0, 7}, 12, -5},
                {argb(0x1763E6BE), {1, 0}, 20, -16}};
    }
    return {{argb(0xFFFFFFFF), {-4, -4}, 20, -8},
            {argb(0x1825453A), {0, 18}, 42, -12},
            {argb(0x0D25453A), {0, 7}, 12, -5},
            {argb(0x0A63E6BE), {1, 0}, 30, -24}};
}

Decoration OrvaneVisuals::glass(bool dark, bool tinted, bool strong, qreal radius) {
    const QColor base = strong ? cardStrong(dark) : card(dark);
    const QColor tint = tinted ? withOpacity(mint(), dark ? 0.055 : 0.035) : QColor(Qt::transparent);
    // Three layers are flattened into one stop: the card at the bottom, the mint tint over it, a
    // sheen on top. The second stop leaves out the tint, so on a tinted panel the mint fades
    // towards the end of the gradient.
    const QColor first = blend(argb(dark ? 0x0AFFFFFF : 0xBFFFFFFF), blend(tint, base));
    const QColor second = blend(argb(dark ? 0x12000000 : 0x0A63E6BE), base);
    Decoration d;
    d.fill = {{0.0, first}, {1.0, second}};
    d.border = tinted ? argb(dark ? 0xB063E6BE : 0x7063E6BE) : line(dark);
    d.borderWidth = tinted ? 1.25 : 0.9;
    d.radius = radius;
    d.shadows = softShadow(dark);
    return d;
}

Decoration OrvaneVisuals::solidBar(bool dark, qreal radius) {
    Decoration d;
    // The dark bar is opaque, while the light one goes from alpha 247 at the top to 222 at the
    // bottom, so content beneath it shows through faintly.
    d.fill = dark ? QGradientStops{{0.0, argb(0xFF0B131C)}, {1.0, argb(0xFF050A10)}}
                  : QGradientStops{{0.0, argb(0xF7FFFFFF)}, {1.0, argb(0xDEFFFFFF)}};
    d.fillStart = {0, 0};
    d.fillEnd = {0, 1};
    d.border = line(dark);
    d.borderWidth = 0.9;
    d.radius = radius;
    d.shadows = softShadow(dark);
    return d;
}

// Builds the whole theme without touching the application, so it can be called for a theme that is
// not applied. The variant changes the popup surface and the weight of table headers; the other
// colours depend on dark alone.
AppTheme OrvaneVisuals::theme(bool dark, ThemeVariant variant) {
    const bool shell = variant == ThemeVariant::HomeShell;
    const QColor text = textPrimary(dark);
    const QColor secondary = textSecondary(dark);
    // Top-level windows (dialogs, menus) have nothing behind them to show through; their surface is
    // the token composited over the page colour.
    const QColor surface = popupSurface(dark, variant);

    AppTheme t;
    t.dark = dark;
    t.variant = variant;
    // Asked once, when the theme is built, and written into the sheet as an 18px or 0px radius. It
    // has to agree with the test in PopupPolisher: round corners on an opaque popup window would
    // leave its corners filled.
    t.roundedPopups = window_effects::translucentWindows();
    const QString popupRadius = t.roundedPopups ? QStringLiteral("18px") : QStringLiteral("0px");

    QPalette p;
    // Disabled differs from the other groups only in weaker colours: text at 0.45 (alpha 115) and
    // the button fill at 0.4 (alpha 102).
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor fg = off ? withOpacity(text, 0.45) : text;
        p.setColor(group, QPalette::Window, pageBackground(dark));
        p.setColor(group, QPalette::WindowText, fg);
        // Input and card colours can be translucent, but widgets fill whole areas with the
        // palette's base colours, so these are flattened over the opaque page first.
        p.setColor(group, QPalette::Base, blend(inputFill(dark), pageBackground(dark)));
        p.setColor(group, QPalette::AlternateBase, blend(card(dark), pageBackground(dark)));
        p.setColor(group, QPalette::Text, fg);
        p.setColor(group, QPalette::PlaceholderText, secondary);
        p.setColor(group, QPalette::Button, off ? withOpacity(mint(), 0.4) : mint());
        p.setColor(group, QPalette::ButtonText, onMint(dark));
        p.setColor(group, QPalette::BrightText, errorRed());
        p.setColor(group, QPalette::Highlight, mint());
        p.setColor(group, QPalette::HighlightedText, onMint(dark));
        p.setColor(group, QPalette::Link, mint());
        p.setColor(group, QPalette::LinkVisited, green());
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, text);
        // The light edge roles are flattened over the popup surface, the dark ones below over the
        // page, because the line colour is translucent in both themes.
        p.setColor(group, QPalette::Light, blend(line(dark), surface));
        p.setColor(group, QPalette::Midlight, blend(line(dark), surface));
        p.setColor(group, QPalette::Mid, blend(line(dark), pageBackground(dark)));
        p.setColor(group, QPalette::Dark, blend(line(dark), pageBackground(dark)));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 40));
    }
    t.palette = p;

    // Hair lines of 0.7 px are drawn as 1 px at 70 % of the colour: the same ink on screen.
    const QColor hair = withOpacity(line(dark), 0.7);
    // Stands in for a shadow under filled buttons: the sheet uses it as their 2px bottom border,
    // which turns transparent when the button is pressed or disabled, so the height stays the
    // same.
    const QColor buttonShadow = withOpacity(mint(), dark ? 0.22 : 0.14);
    const QString arrow = dark ? QStringLiteral(":/images/chevron_down_dark.svg")
                               : QStringLiteral(":/images/chevron_down_light.svg");
    const QString check =
        dark ? QStringLiteral(":/images/check_dark.svg") : QStringLiteral(":/images/check_light.svg");

    // Each arg() call fills the lowest numbers still open, so where a block has more than nine
    // values, the second call starts at %10; a new value goes at the end of the list or shifts
    // those after it. Borders and padding are balanced so that nothing moves on a state change: a
    // field has 1 + 10 px above its text, and 2 + 9 when focused. A radio mark is 16 + 2 * 1 = 18
    // px wide, and 8 + 2 * 5 = 18 when checked.
    QString s;
    // No background rule for labels: it would make each one paint an invisible styled background.
    s += QStringLiteral(R"(
QLabel { color: %1; }
QLabel[role="secondary"] { color: %2; }
QLabel[role="title"] { %4 }
QLabel[role="heading"] { %5 }
QLabel[role="caption"] { color: %2; %6 }
QLabel[role="label"] { color: %2; %7 }
QLabel[role="amount"] { %8 }
QLabel[role="error"] { color: %3; font-weight: 700; }
QLabel[role="pageHeading"] { %9 }
)")
             .arg(css(text), css(secondary), css(errorRed()), cssFont(TextRole::Title),
                  cssFont(TextRole::Heading), cssFont(TextRole::Caption), cssFont(TextRole::Label),
                  cssFont(TextRole::Amount), cssFont(TextRole::PageHeading));

    // Text fields.
    s += QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit {
    background: %1; color: %2; border: 1px solid %3; border-radius: 18px; padding: 10px 14px;
    selection-background-color: %4; selection-color: %5; font-weight: 600;
}
QTextEdit, QPlainTextEdit { padding: 8px 10px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus,
QTimeEdit:focus, QDateTimeEdit:focus { border: 2px solid %4; padding: 9px 13px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %6; }
QLineEdit[hasError="true"], QTextEdit[hasError="true"], QPlainTextEdit[hasError="true"] { border: 2px solid %8; padding: 9px 13px; }
QLineEdit[bare="true"], QLineEdit[bare="true"]:focus {
    background: transparent; border: none; padding: 10px 0; font-size: 15px; font-weight: 500;
    lineedit-password-character: 8226;
}
QLineEdit[bare="compact"], QLineEdit[bare="compact"]:focus {
    background: transparent; border: none; padding: 0 2px; min-height: 0; font-weight: 600;
}
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button,
QDateEdit::up-button, QDateEdit::down-button { width: 0; border: none; }
QDateEdit::drop-down { border: none; width: 28px; }
QDateEdit::down-arrow { image: url(%7); width: 14px; height: 14px; }
)")
             .arg(css(inputFill(dark)), css(text), css(line(dark)), css(mint()), css(onMint(dark)),
                  css(secondary), arrow, css(errorRed()));

    // Buttons by role (setButtonRole): primary (filled mint, also the default), secondary (outlined),
    // text, tinted, destructive.
    s += QStringLiteral(R"(
QPushButton {
    background: %1; color: %2; font-weight: 900; border: none; border-bottom: 2px solid %3;
    border-radius: 18px; min-height: 44px; min-width: 44px; padding: 0 20px;
}
QPushButton:hover { background: %4; }
QPushButton:pressed { background: %5; border-bottom-color: transparent; }
QPushButton:disabled { background: %6; color: %7; border-bottom-color: transparent; }
QPushButton:focus { outline: none; }
QPushButton[buttonRole="secondary"] { background: transparent; color: %8; font-weight: 800; border: 1px solid %9; }
QPushButton[buttonRole="secondary"]:hover { background: %10; }
QPushButton[buttonRole="secondary"]:disabled { color: %7; }
QPushButton[buttonRole="text"] { background: transparent; color: %1; font-weight: 800; border: none; min-height: 36px; padding: 0 12px; }
QPushButton[buttonRole="text"]:hover { background: %10; }
QPushButton[buttonRole="tinted"] { background: %10; color: %8; font-weight: 800; border: 1px solid %11; }
QPushButton[buttonRole="tinted"]:hover { border-color: %1; }
QPushButton[buttonRole="destructive"] { background: %12; color: #FFFFFF; border-bottom: 2px solid %13; }
QPushButton[buttonRole="destructive"]:hover { background: %14; }
QPushButton[buttonRole="destructive"]:disabled { background: %15; color: #FFFFFF; }
QToolButton { background: transparent; color: %7; border: none; border-radius: 12px; padding: 6px; }
QToolButton:hover { background: %10; color: %8; }
QToolButton:checked { background: %10; color: %1; }
)")
             .arg(css(mint()), css(onMint(dark)), css(buttonShadow), css(mint().lighter(108)),
                  css(mint().darker(108)), css(withOpacity(mint(), 0.35)), css(secondary), css(text),
                  css(line(dark)))
             .arg(css(mintTint(dark)), css(withOpacity(mint(), 0.45)), css(errorRed()),
                  css(withOpacity(errorRed(), dark ? 0.22 : 0.14)), css(errorRed().lighter(110)),
                  css(withOpacity(errorRed(), 0.4)));

    // Drop-downs, pop-up menus, tool tips.
    s += QStringLiteral(R"(
QComboBox {
    background: %1; color: %2; font-weight: 700; border: 1px solid %3; border-radius: 18px;
    padding: 9px 14px; min-height: 24px;
}
QComboBox:focus { border: 2px solid %4; padding: 8px 13px; }
QComboBox::drop-down { border: none; width: 30px; }
QComboBox::down-arrow { image: url(%5); width: 14px; height: 14px; }
QComboBox QAbstractItemView {
    background: %6; color: %2; border: 1px solid %3; border-radius: %10; padding: 6px; outline: 0;
    selection-background-color: %7; selection-color: %2; font-weight: 700;
}
QComboBox QAbstractItemView::item { min-height: 34px; padding: 0 10px; border-radius: 10px; }
QMenu { background: %6; color: %2; border: 1px solid %3; border-radius: %10; padding: 8px; font-weight: 700; }
QMenu::item { padding: 9px 22px 9px 14px; border-radius: 10px; background: transparent; }
QMenu::item:selected { background: %7; }
QMenu::item:disabled { color: %8; }
QMenu::separator { height: 1px; background: %9; margin: 6px 10px; }
QMenu::icon { padding-left: 10px; }
QToolTip { background: %6; color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px 10px; font-weight: 600; }
)")
             .arg(css(inputFill(dark)), css(text), css(line(dark)), css(mint()), arrow, css(surface),
                  css(mintTint(dark)), css(secondary), css(hair), popupRadius);

    // Dialogs (OrvaneDialog paints its own surface; plain QDialogs get the colour).
    s += QStringLiteral(R"(
QDialog { background: %1; color: %2; }
QDialog#orvaneDialog { background: transparent; }
QMessageBox { background: %1; }
QLabel#dialogTitle { %3 color: %2; }
QLabel#dialogText { color: %2; }
)")
             .arg(css(surface), css(text), cssFont(TextRole::DialogTitle));

    // Data tables, lists, tab bars, progress, dividers, check boxes, scroll bars, cards.
    s += QStringLiteral(R"(
QTableView, QTableWidget, QTreeView, QListView, QListWidget {
    background: transparent; color: %1; border: none; gridline-color: %2; font-weight: 700;
    selection-background-color: %3; selection-color: %1; alternate-background-color: transparent; outline: 0;
}
QTableView::item, QTreeView::item, QListView::item { padding: 6px 8px; border-bottom: 1px solid %2; }
QTableView::item:selected, QTreeView::item:selected, QListView::item:selected { color: %1; }
QHeaderView { background: transparent; border: none; }
QHeaderView::section {
    background: transparent; color: %1; font-weight: %4; border: none; border-bottom: 1px solid %2; padding: 8px 8px;
}
QTableCornerButton::section { background: transparent; border: none; }
QTabWidget::pane { border: none; border-top: 1px solid %5; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
    background: transparent; color: %6; font-weight: 700; padding: 10px 16px; border: none;
    border-bottom: 2px solid transparent;
}
QTabBar::tab:selected { color: %7; border-bottom: 2px solid %7; }
QTabBar::tab:hover:!selected { color: %1; }
QProgressBar { background: %3; border: none; border-radius: 3px; max-height: 6px; min-height: 6px; color: transparent; }
QProgressBar::chunk { background: %7; border-radius: 3px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { background: %2; border: none; max-height: 1px; }
QFrame[frameShape="5"] { max-width: 1px; max-height: 16777215px; }
QFrame[orvaneCard="true"] { background: %8; border: none; border-radius: 18px; }
QCheckBox, QRadioButton { color: %1; spacing: 8px; font-weight: 600; background: transparent; }
QCheckBox::indicator { width: 18px; height: 18px; border-radius: 6px; border: 1px solid %5; background: %9; }
QCheckBox::indicator:checked { background: %7; border-color: %7; image: url(%10); }
QRadioButton::indicator { width: 16px; height: 16px; border-radius: 8px; border: 1px solid %5; background: %9; }
QRadioButton::indicator:checked { border: 5px solid %7; width: 8px; height: 8px; }
QScrollArea, QScrollArea > #qt_scrollarea_viewport, QScrollArea > #qt_scrollarea_viewport > QWidget,
QAbstractScrollArea > #qt_scrollarea_viewport { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: %5; border-radius: 3px; min-height: 28px; min-width: 28px; }
QScrollBar::handle:hover { background: %7; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QStackedWidget { background: transparent; }
)")
             .arg(css(text), css(hair), css(mintTint(dark)),
                  shell ? QStringLiteral("700") : QStringLiteral("900"), css(line(dark)), css(secondary),
                  css(mint()), css(card(dark)), css(inputFill(dark)))
             .arg(check);

    // The general rule makes table views transparent, and a calendar's day table is one of them.
    // This selector names two types and so outranks that rule, giving the calendar an opaque
    // surface with readable selected days.
    s += QStringLiteral(R"(
QCalendarWidget QWidget { alternate-background-color: transparent; }
QCalendarWidget QAbstractItemView { background: %1; color: %2; selection-background-color: %3; selection-color: %4; font-weight: 600; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }
QCalendarWidget QToolButton { color: %2; font-weight: 800; }
)")
             .arg(css(surface), css(text), css(mint()), css(onMint(dark)));

    t.styleSheet = s;
    return t;
}

// May be called again with another variant: the connection is made once, and its handler reads the
// variant from the global at each change, so it uses the latest one and not the one of the first
// call.
void OrvaneVisuals::followThemeState(ThemeVariant variant) {
    static QMetaObject::Connection connection;
    g_appliedVariant = variant;
    if (!connection) {
        connection = QObject::connect(&ThemeState::current(), &ThemeState::changed, &ThemeState::current(),
                                      [](bool dark) { applyTheme(theme(dark, g_appliedVariant)); });
    }
    applyTheme(theme(ThemeState::current().dark(), variant));
}

void OrvaneVisuals::applyTheme(const AppTheme &theme) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Palette and style sheet belong to a QApplication; with a smaller application object, or
    // none, the call leaves everything as it is.
    if (!app)
        return;
    // The static makes and installs the filter on the first call only; repeated theme changes
    // would otherwise stack filters that each see every event. The application owns it.
    static PopupPolisher *polisher = [app] {
        auto *p = new PopupPolisher(app);
        app->installEventFilter(p);
        return p;
    }();
    Q_UNUSED(polisher);
    // Recorded even while the sheet is held, so appliedDark() and appliedVariant() name the theme
    // last asked for, which may be ahead of the sheet on screen.
    g_appliedVariant = theme.variant;
    g_appliedDark = theme.dark;
    // Setting a style sheet polishes every widget of the application again, even when it is the
    // one already set: only a change is worth that.
    if (QApplication::palette() != theme.palette)
        QApplication::setPalette(theme.palette);
    // Only the sheet waits: the palette above is already in place, so the first frame has the
    // right base colours without the cost of polishing everything.
    if (g_sheetHeld)
        g_heldSheet = theme.styleSheet;
    else if (app->styleSheet() != theme.styleSheet)
        app->setStyleSheet(theme.styleSheet);
}

void OrvaneVisuals::holdStyleSheet() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || g_sheetHeld)
        return;
    g_sheetHeld = true;
    // Starts from the sheet now set, so if no theme is applied before the release, the comparison
    // there finds no change and nothing is polished again.
    g_heldSheet = app->styleSheet();
    g_release = new FirstPaintRelease(app);
    app->installEventFilter(g_release);
}

void OrvaneVisuals::releaseStyleSheet() {
    if (!g_sheetHeld)
        return;
    // Cleared before anything else, so a theme applied from here on goes straight to the
    // application and a second release, such as the queued one after a direct call, returns at
    // once.
    g_sheetHeld = false;
    if (g_release) {
        qApp->removeEventFilter(g_release);
        // May be the caller.
        g_release->deleteLater();
    }
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Setting the sheet is the costly step held back until now; it is skipped when the held sheet
    // equals the current one.
    if (app && app->styleSheet() != g_heldSheet)
        app->setStyleSheet(g_heldSheet);
    g_heldSheet.clear();
}

// False until the first applyTheme(), whatever the theme state says.
bool OrvaneVisuals::appliedDark() {
    return g_appliedDark;
}

ThemeVariant OrvaneVisuals::appliedVariant() {
    return g_appliedVariant;
}

QColor OrvaneVisuals::popupSurface(bool dark, ThemeVariant variant) {
    // The page colour is opaque, so the result is too, whichever card colour goes on top. A dark
    // card is already opaque and comes back unchanged.
    return blend(variant == ThemeVariant::HomeShell ? card(dark) : cardStrong(dark), pageBackground(dark));
}

void paintDecorationBody(QPainter &painter, const QRectF &rect, const Decoration &d) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius beyond half the shorter side would bend the corners into each other: a box of 100
    // by 30 with radius 18 is drawn with 15.
    const qreal r = qMin(d.radius, qMin(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    painter.fillPath(path, d.gradient());
    if (d.borderWidth > 0 && d.border.alpha() > 0) {
        // A pen is centred on its path, so the outline moves inwards by half its width and the
        // whole border stays inside the box. With width 0.9 and radius 18 the path is inset by
        // 0.45 and has radius 17.55, which keeps it parallel to the filled edge.
        const qreal half = d.borderWidth / 2;
        painter.setPen(QPen(d.border, d.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), qMax(0.0, r - half),
                                qMax(0.0, r - half));
    }
    painter.restore();
}

void paintDecoration(QPainter &painter, const QRectF &rect, const Decoration &d) {
    // The shadows go first so that the body lies over them. They are not part of the body, which
    // is why the cached version below leaves them to its caller.
    shadows::paint(painter, rect, d.radius, d.shadows);
    paintDecorationBody(painter, rect, d);
}

namespace {

PaintCache &bodyCache() {
    static PaintCache cache(12 * 1024); // a full-window page panel and more
    return cache;
}

// Raw bytes of the inputs: exact, and cheap to build on every repaint.
QByteArray bodyKey(const QSize &size, qreal dpr, const Decoration &d) {
    // Holds every input that paintDecorationBody() and makeBody() read. A new field that changes
    // the body must be added here, or boxes that differ only in it would share one image. Shadows
    // are left out on purpose of sharing: the body does not draw them.
    QByteArray key;
    auto put = [&key](auto v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(size.width());
    put(size.height());
    put(dpr);
    put(d.radius);
    put(d.borderWidth);
    put(d.border.rgba());
    put(d.fillStart.x());
    put(d.fillStart.y());
    put(d.fillEnd.x());
    put(d.fillEnd.y());
    // The gradient stops come last because their number varies; all values before them have a
    // fixed size, so two different decorations cannot run together into the same bytes.
    for (const auto &stop : d.fill) {
        put(stop.first);
        put(stop.second.rgba());
    }
    return key;
}

QImage makeBody(const QSize &size, qreal dpr, const Decoration &d) {
    // The image has device pixels and the painting below works in logical ones: 200 by 60 at ratio
    // 1.5 makes 300 by 90 pixels. It is a QImage, which may be painted outside the GUI thread, so
    // the pool can run this as well.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels; without this the area outside the rounded corners, and
    // what shows through a translucent fill, would be garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintDecorationBody(p, QRectF(QPointF(0, 0), QSizeF(size)), d);
    return image;
}

bool g_bodiesElsewhere = false;
int g_bodiesMade = 0;

// Keys of images started on the pool and not yet in the cache. There is no lock: startBody() adds
// on its caller's thread and the queued call removes on the application's thread, so startBody()
// must be called from the latter.
QSet<QByteArray> &bodiesOnTheirWay() {
    static QSet<QByteArray> keys;
    return keys;
}

// Makes the body image of `key` on the painting pool, unless it is on its way already.
void startBody(const QByteArray &key, const QSize &size, qreal dpr, const Decoration &d) {
    if (bodiesOnTheirWay().contains(key))
        return;
    bodiesOnTheirWay().insert(key);
    ++g_bodiesMade;
    // Everything is captured by value, because the caller's decoration may be gone when the pool
    // gets to it. The pool thread only paints the image and does not touch the cache or the set of
    // keys.
    background::paintingPool()->start([key, size, dpr, d] {
        QImage image = makeBody(size, dpr, d);
        // Back through the application, whose end waits for that pool.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, image = std::move(image)]() mutable {
                // Removing the key and storing the image happen in one turn, so no repaint falls
                // between them. The change to a pixmap waits until here because pixmaps belong to
                // the GUI thread.
                bodiesOnTheirWay().remove(key);
                bodyCache().insert(key, QPixmap::fromImage(std::move(image)));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

// Turning this off stops new work from being handed to the pool, but images already started still
// arrive and enter the cache.
void setDecorationBodiesElsewhere(bool on) {
    g_bodiesElsewhere = on;
}

void prefetchDecorationBody(const QSize &size, qreal dpr, const Decoration &d) {
    if (!g_bodiesElsewhere || size.isEmpty())
        return;
    // Size and ratio must be the ones the later paint will have, as they are part of the key: an
    // image prepared at ratio 1 is not found by a paint at ratio 2, which starts its own.
    const QByteArray key = bodyKey(size, dpr, d);
    if (!bodyCache().find(key))
        startBody(key, size, dpr, d);
}

int decorationBodiesElsewhere() {
    return int(bodiesOnTheirWay().size());
}

// Counts images, not paints: an image for the pool is counted when it starts, one made during a
// paint just before it is made, and bodies painted directly are not counted.
int decorationBodiesMade() {
    return g_bodiesMade;
}

void paintDecorationBodyCached(QPainter &painter, const QRect &rect, const Decoration &d) {
    // The ratio comes from the device being painted on, so the same box on a denser screen gets
    // its own sharp image.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QByteArray key = bodyKey(rect.size(), dpr, d);
    // The pixmap belongs to the cache, so it is drawn at once and the pointer is not kept beyond
    // this call.
    if (const QPixmap *hit = bodyCache().find(key)) {
        painter.drawPixmap(rect.topLeft(), *hit);
        return;
    }
    // While an entrance draws, a missing image is made elsewhere and the body painted directly
    // meanwhile: the next frames find it.
    if (g_bodiesElsewhere && PaintCache::heldBack()) {
        startBody(key, rect.size(), dpr, d);
        paintDecorationBody(painter, QRectF(rect), d);
        return;
    }
    // When the cache may not be filled now, the body is painted straight to the target: the same
    // picture, with nothing stored, so the next repaint comes through here again.
    if (!PaintCache::mayFill()) {
        paintDecorationBody(painter, QRectF(rect), d);
        return;
    }
    ++g_bodiesMade;
    const QPixmap pm = QPixmap::fromImage(makeBody(rect.size(), dpr, d));
    painter.drawPixmap(rect.topLeft(), pm);
    // Stored after it is drawn from the local copy, so this frame is right whatever the cache does
    // with the entry.
    bodyCache().insert(key, pm);
}
