#pragma once

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QLinearGradient>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QString>

class QApplication;
class QPainter;
class QRectF;

// The visual vocabulary of every screen: the two palettes, typography, the page gradient, shadows
// and the decorations of glass panels and solid bars. The tokens are pure functions of the palette
// flag `dark`; no colour of the palettes is written anywhere else in the code base. Widgets pass
// ThemeState::current().dark() when they paint.

// One shadow of a decoration, in the usual box-shadow terms: the shape, grown by `spread`, moved by
// `offset` and blurred by `blur` (a blur radius; the Gaussian sigma is 0.57735 * blur + 0.5).
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;

    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

// A filled, bordered, rounded rectangle with shadows. `fill` is a gradient in objectBoundingMode
// (0,0 is the top-left corner of the box, 1,1 the bottom-right).
struct Decoration {
    QGradientStops fill;
    QPointF fillStart{0, 0};
    QPointF fillEnd{1, 1};
    QColor border;
    qreal borderWidth = 0;
    qreal radius = 0;
    QList<BoxShadow> shadows;

    QLinearGradient gradient() const;
    friend bool operator==(const Decoration &, const Decoration &) = default;
};

// Typography roles: page titles, dialog titles, section headings (subtitles), body text, field
// labels, captions and amounts.
enum class TextRole {
    Display,     // 24, heaviest: a screen's one greeting ("Bienvenido al sistema")
    PageHeading, // 24, extra bold: the title inside an administration page's panel
    LoginTitle,  // 22, heaviest: the login and sign-up cards' title
    Title,       // 22, bold: the shell's top bar
    DialogTitle, // 20, heaviest
    Heading,     // 16, extra bold
    Body,
    Label,
    Caption,
    Amount
};

// Size (pixels) and weight of a role.
struct TypeStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    friend bool operator==(const TypeStyle &, const TypeStyle &) = default;
};

// Colour roles of text: main text, secondary text (hints, captions), the accent, errors.
enum class TextTone { Primary, Secondary, Accent, Error };

// Which set of adjustments the application theme carries. The home shell draws its menus, dialogs
// and drop-downs on `card` instead of `cardStrong`, with slightly lighter table headers.
enum class ThemeVariant { Standard, HomeShell };

// The application theme of Qt's standard widgets: a palette and the style sheet generated from the
// same tokens. Apply it with OrvaneVisuals::applyTheme.
struct AppTheme {
    bool dark = false;
    ThemeVariant variant = ThemeVariant::Standard;
    QPalette palette;
    QString styleSheet;
    // Pop-up menus and drop-down lists get rounded corners (the window system can show them).
    bool roundedPopups = true;
};

struct OrvaneVisuals {
    // Palette tokens (ARGB).
    static QColor mint();                    // accent: primary, focus, icons, progress
    static QColor green();                   // secondary, success, forecast series
    static QColor mintSoft();                // soft accent for badges
    static QColor errorRed();                // errors
    static QColor errorSurface(bool dark);   // red surface of error messages (deeper than errorRed)
    static QColor onError(bool dark);        // text and icons on errorSurface
    static QColor textPrimary(bool dark);    // main text
    static QColor textSecondary(bool dark);  // secondary text, icons, hints
    static QColor card(bool dark);           // panel and card background
    static QColor cardStrong(bool dark);     // emphasised panels, dialogs, menus, messages
    static QColor inputFill(bool dark);      // text-field fill
    static QColor line(bool dark);           // borders, dividers, outlines
    static QColor mintTint(bool dark);       // selected rows, icon squares, tinted buttons
    static QColor onMint(bool dark);         // text on mint buttons
    static QColor pageBackground(bool dark); // plain page colour
    static QColor errorSoft();               // error text on a tinted panel, softer than errorRed
    static QColor badgeFill(bool dark);      // behind a mintSoft badge word
    static QColor paperInk();                // text of the on-screen ticket, on white paper
    static QColor paperEdge(bool dark);      // the on-screen ticket's outline and its QR's frame

    // Typography tokens.
    static TypeStyle typeStyle(TextRole role);
    // The application font at the size and weight of `role`.
    static QFont font(TextRole role);
    // `base` at the size and weight of `role`.
    static QFont font(TextRole role, const QFont &base);
    // Colour of text of `tone`.
    static QColor text(TextTone tone, bool dark);

    // `c` with its alpha multiplied by `opacity` (0..1).
    static QColor withOpacity(const QColor &c, qreal opacity);
    // `top` composited over `bottom` (source-over), both ARGB.
    static QColor blend(const QColor &top, const QColor &bottom);

    // Page gradient, top-left to bottom-right, three evenly spaced stops.
    static QGradientStops pageGradientStops(bool dark);
    // The page gradient spanning `rect`.
    static QLinearGradient pageGradient(bool dark, const QRectF &rect);

    // The four layered shadows of panels and bars: highlight, drop, contact, mint rim.
    static QList<BoxShadow> softShadow(bool dark);
    // Decoration of a glass panel.
    static Decoration glass(bool dark, bool tinted, bool strong, qreal radius);
    // Decoration of top bars, bottom bars and screen headers.
    static Decoration solidBar(bool dark, qreal radius);

    // The application theme (palette + style sheet) of the palette `dark`. Pop-ups are rounded only
    // where the window system can show translucent windows (window_effects::translucentWindows).
    static AppTheme theme(bool dark, ThemeVariant variant = ThemeVariant::Standard);
    // Applies the application theme of ThemeState::current() in `variant` now and again on every
    // change of ThemeState, until called with another variant. The one way the application sets its
    // theme: the frame calls followThemeState() at start, the home shell calls it with HomeShell
    // while it is shown and with Standard when it closes.
    static void followThemeState(ThemeVariant variant = ThemeVariant::Standard);
    // Applies `theme` to the whole application once (palette and style sheet).
    static void applyTheme(const AppTheme &theme);
    // Start-up: the style sheet is held back (the palette is not) until the application's first
    // paint is on screen, or until released sooner. The first screen's first frame shows nothing it
    // styles, and reading it and matching its rules against that screen's widgets was a large part
    // of that frame. Release before building the first controls it styles.
    static void holdStyleSheet();
    static void releaseStyleSheet();
    // The variant followed (Standard before any).
    static ThemeVariant appliedVariant();
    // The palette of the theme last applied (false before any).
    static bool appliedDark();
    // Surface of dialogs, menus and messages in the applied theme (opaque).
    static QColor popupSurface(bool dark, ThemeVariant variant);
};

// Paints `decoration` on `rect`: shadows (from cached blurred images), fill and border.
void paintDecoration(QPainter &painter, const QRectF &rect, const Decoration &decoration);
// Paints only the fill and the border (shadows are drawn elsewhere, e.g. under a panel).
void paintDecorationBody(QPainter &painter, const QRectF &rect, const Decoration &decoration);
// The same from an image kept per size and decoration: panels at rest repaint with one blit.
void paintDecorationBodyCached(QPainter &painter, const QRect &rect, const Decoration &decoration);
// Whether body images may be made on a pool thread: those missing while an entrance draws (painted
// directly meanwhile) and those asked for ahead. Off by default, as tests expect; the application
// turns it on.
void setDecorationBodiesElsewhere(bool on);
// Starts making the body image of a panel of `size` ahead of its first visible frame, unless it is
// kept or on its way (nothing while bodies are not made elsewhere).
void prefetchDecorationBody(const QSize &size, qreal dpr, const Decoration &decoration);
// Body images being made elsewhere and not back yet; made so far, here or elsewhere.
int decorationBodiesElsewhere();
int decorationBodiesMade();
