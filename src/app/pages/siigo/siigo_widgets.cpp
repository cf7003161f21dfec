/*
 * Paints the page's two small custom widgets, a fixed-size badge and a log card whose height
 * follows its wrapped text. Both read the theme's colours while painting, so a theme change only
 * has to schedule a repaint. Each measures and paints with the same font helper; if the two
 * differed, text would be cut off or badly placed. The log card picks its icon by parsing the line
 * it shows, so it depends on the wording of the log.
 */
#include "app/pages/siigo/siigo_widgets.h"

#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

QFont badgeFont() {
    QFont f = OrvaneVisuals::font(TextRole::Caption);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return f;
}

QFont lineFont() {
    QFont f = OrvaneVisuals::font(TextRole::Body);
    f.setWeight(QFont::DemiBold);
    return f;
}

constexpr int kPad = 12;
constexpr int kIcon = 18;

} // namespace

SiigoBetaBadge::SiigoBetaBadge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("siigoBeta"));
    setAccessibleName(QStringLiteral("BETA"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

QSize SiigoBetaBadge::sizeHint() const {
    const QFontMetrics fm(badgeFont());
    return {fm.horizontalAdvance(QStringLiteral("BETA")) + 22, 26};
}

void SiigoBetaBadge::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline falls on whole pixels and is not
    // clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor soft = OrvaneVisuals::mintSoft();
    p.setPen(QPen(OrvaneVisuals::withOpacity(soft, 0.7), 1));
    p.setBrush(OrvaneVisuals::badgeFill(dark));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(badgeFont());
    p.setPen(soft);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("BETA"));
}

SiigoLogLine::SiigoLogLine(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void SiigoLogLine::setText(const QString &text) {
    m_text = text;
    setAccessibleName(text);
    // The height depends on the text, so the layout must ask again; the repaint is requested
    // separately because the size may come out the same.
    updateGeometry();
    update();
}

QSize SiigoLogLine::sizeHint() const {
    return {320, heightForWidth(width() > 0 ? width() : 320)};
}

QSize SiigoLogLine::minimumSizeHint() const {
    return {120, heightForWidth(width() > 0 ? width() : 320)};
}

int SiigoLogLine::heightForWidth(int width) const {
    const QFontMetrics fm(lineFont());
    // At width 320 the text gets 320 - 24 - 18 - 10 = 268 pixels, the same width paintEvent draws
    // into. Text 40 pixels high then makes a card of 64, and the icon's height is the least the
    // content can take.
    const int textWidth = std::max(40, width - 2 * kPad - kIcon - 10);
    const QRect bound = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_text);
    return std::max(bound.height(), kIcon) + 2 * kPad;
}

void SiigoLogLine::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Decoration d = OrvaneVisuals::glass(dark, false, false, 14);
    paintDecorationBody(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), d);
    // Running tests, failures and answers are told apart at a glance.
    const bool running = m_text.startsWith(QLatin1String("Probando "));
    static const QRegularExpression answer(QStringLiteral(": HTTP (\\d+)(?: / Siigo (\\S+))?"));
    const QRegularExpressionMatch m = answer.match(m_text);
    // A code counts as success only with three digits starting with 2, so "HTTP 0" is a failure.
    const auto success = [](const QString &code) { return code.size() == 3 && code.startsWith(u'2'); };
    // Either status can fail the line: ": HTTP 200 / Siigo 401" is a failure although the outer
    // request worked. A "-" or a missing Siigo part is not held against it.
    const bool failed =
        m_text.contains(QLatin1String(": error ")) ||
        (m.hasMatch() && (!success(m.captured(1)) || (m.captured(2) != QLatin1String("-") &&
                                                      !m.captured(2).isEmpty() && !success(m.captured(2)))));
    // Running wins over failed, and a line that matches neither pattern gets the check mark.
    const QString icon = running  ? QStringLiteral("schedule")
                         : failed ? QStringLiteral("error_outline")
                                  : QStringLiteral("check_circle");
    const QColor iconColor = running  ? OrvaneVisuals::textSecondary(dark)
                             : failed ? OrvaneVisuals::errorRed()
                                      : OrvaneVisuals::green();
    icons::paint(p, QRectF(kPad, kPad, kIcon, kIcon), icon, iconColor);
    p.setFont(lineFont());
    p.setPen(OrvaneVisuals::textPrimary(dark));
    p.drawText(QRect(kPad + kIcon + 10, kPad, width() - 2 * kPad - kIcon - 10, height() - 2 * kPad),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
