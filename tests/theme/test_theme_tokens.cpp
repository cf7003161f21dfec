#include "theme/app_theme.h"

#include <QTest>
#include <cmath>

namespace {

QString argb(const QColor &c) {
    return QStringLiteral("#%1").arg(c.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

// Keeps the order of the stops, so a swapped pair fails as well. A position of 1.0 is printed as
// 1, which the expected literals follow.
QString stops(const QGradientStops &list) {
    QStringList out;
    for (const QGradientStop &s : list)
        out << QString::number(s.first) + QLatin1Char(' ') + argb(s.second);
    return out.join(QStringLiteral(", "));
}

QString shadow(const BoxShadow &s) {
    return QStringLiteral("%1 offset (%2, %3) blur %4 spread %5")
        .arg(argb(s.color))
        .arg(s.offset.x())
        .arg(s.offset.y())
        .arg(s.blur)
        .arg(s.spread);
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b) {
    // Relative luminance: each channel is made linear before it is weighted. The weights add up to
    // 1, so white gives 1 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whatever the argument order, so the ratio runs from 1 for
    // equal colours to 1.05 / 0.05 = 21 for black and white.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// The agreed colours of both palettes, the page gradient and the panel shadows, as literals.
class TestThemeTokens : public QObject {
    Q_OBJECT
private slots:
    void tokens_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        using V = OrvaneVisuals;
        struct Pair {
            const char *name;
            QColor (*token)(bool);
            const char *dark;
            const char *light;
        };
        QTest::newRow("mint") << argb(V::mint()) << "#FF63E6BE";
        QTest::newRow("green") << argb(V::green()) << "#FF5BE38A";
        QTest::newRow("mintSoft") << argb(V::mintSoft()) << "#FF8DEBCB";
        QTest::newRow("errorRed") << argb(V::errorRed()) << "#FFFF3B30";
        const Pair pairs[] = {
            {"textPrimary", &V::textPrimary, "#FFFAFAFA", "#FF1D1D1F"},
            {"textSecondary", &V::textSecondary, "#FFA8B5BB", "#FF566B64"},
            {"card", &V::card, "#FF070D12", "#DFFFFFFF"},
            {"cardStrong", &V::cardStrong, "#FF0B1117", "#F2FFFFFF"},
            {"inputFill", &V::inputFill, "#FF060C11", "#CCFFFFFF"},
            {"line", &V::line, "#66FFFFFF", "#2E1B4F42"},
            {"mintTint", &V::mintTint, "#1A63E6BE", "#1263E6BE"},
            {"onMint", &V::onMint, "#FF041013", "#FFFFFFFF"},
            {"pageBackground", &V::pageBackground, "#FF020407", "#FFF7FBF8"},
            {"errorSurface", &V::errorSurface, "#FFC0291F", "#FFD92D20"},
            {"onError", &V::onError, "#FFFFFFFF", "#FFFFFFFF"},
        };
        for (const Pair &p : pairs) {
            QTest::addRow("%s dark", p.name) << argb(p.token(true)) << QString::fromLatin1(p.dark);
            QTest::addRow("%s light", p.name) << argb(p.token(false)) << QString::fromLatin1(p.light);
        }
        QTest::newRow("page gradient dark")
            << stops(V::pageGradientStops(true)) << "0 #FF020407, 0.5 #FF06111A, 1 #FF020407";
        QTest::newRow("page gradient light")
            << stops(V::pageGradientStops(false)) << "0 #FFF7FBF8, 0.5 #FFFFFFFF, 1 #FFECF8F4";
        const QStringList darkShadows{
            "#16FFFFFF offset (-4, -4) blur 14 spread -8",
            "#B3000000 offset (0, 18) blur 34 spread -12",
            "#42000000 offset (0, 7) blur 12 spread -5",
            "#1763E6BE offset (1, 0) blur 20 spread -16",
        };
        const QStringList lightShadows{
            "#FFFFFFFF offset (-4, -4) blur 20 spread -8",
            "#1825453A offset (0, 18) blur 42 spread -12",
            "#0D25453A offset (0, 7) blur 12 spread -5",
            "#0A63E6BE offset (1, 0) blur 30 spread -24",
        };
        const char *names[] = {"highlight", "drop", "contact", "mint rim"};
        const QList<BoxShadow> dark = V::softShadow(true);
        const QList<BoxShadow> light = V::softShadow(false);
        QTest::newRow("shadow count dark") << QString::number(dark.size()) << "4";
        QTest::newRow("shadow count light") << QString::number(light.size()) << "4";
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("shadow %s dark", names[i])
                << (i < dark.size() ? shadow(dark.at(i)) : QString()) << darkShadows.at(i);
            QTest::addRow("shadow %s light", names[i])
                << (i < light.size() ? shadow(light.at(i)) : QString()) << lightShadows.at(i);
        }
    }
    // Text on the red surface of error messages stays readable in both palettes (4.5 to 1 at least).
    void errorSurfaceReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void errorSurfaceReadable() {
        QFETCH(bool, dark);
        const double ratio = contrast(OrvaneVisuals::onError(dark), OrvaneVisuals::errorSurface(dark));
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    }

    void tokens() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

// The guiless main creates no GUI application, so the run needs no display; colours and gradient
// stops are plain values.
QTEST_GUILESS_MAIN(TestThemeTokens)
#include "test_theme_tokens.moc"
