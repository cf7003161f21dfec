/*
 * Draws and drives the home shell's custom widgets: navigation entries, profile chip, search box
 * and the container that swaps pages. The navigation widgets and the chip compute their layout by
 * hand in paintFace(), so their size hints and painting must agree on the same numbers.
 * ShellPageSwitcher adds two offsets, the entrance slide and the finger's drag, and place()
 * applies the sum to the page; a veil above the page fades out during the entrance. Mouse and
 * touch feed the same three drag methods, which end in a swipeRequested signal and leave the page
 * change to the listener.
 */
#include "app/shell/shell_widgets.h"

#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/paint_cache.h"
#include "theme/png_image.h"
#include "theme/shadow_layer.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace shell_ui {

// Converts pixels to points through the widget's logical DPI: 12 px at 96 dpi is 9 pt. A DPI that
// is not positive is replaced by 96, which avoids a division by zero.
QFont font(const QWidget *w, qreal px, QFont::Weight weight) {
    QFont f = w->font();
    const int dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
    f.setPointSizeF(px * 72.0 / dpi);
    f.setWeight(weight);
    return f;
}

QPixmap avatar(const QWidget *w, int size) {
    const qreal dpr = w->devicePixelRatioF();
    // The cache is keyed by device pixels, so size 30 at ratio 2 and size 60 at ratio 1 share one
    // 60-pixel entry.
    const int px = qRound(size * dpr);
    static QHash<int, QPixmap> cache;
    auto it = cache.find(px);
    if (it == cache.end()) {
        const QImage source = png_image::read(QStringLiteral(":/images/extension_icon.png"));
        QPixmap round(px, px);
        // A new pixmap's content is undefined, and the clip leaves the corners outside the circle
        // unpainted, so they must be cleared first.
        round.fill(Qt::transparent);
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, px, px));
        p.setClipPath(clip);
        p.drawImage(QRect(0, 0, px, px), source);
        p.end();
        it = cache.insert(px, round);
    }
    QPixmap out = *it;
    // The ratio is set on a copy, which detaches from the cached pixmap; the entry itself stays
    // free of any one screen's ratio.
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace shell_ui

// ---------------------------------------------------------------------------------------------

NavEntry::NavEntry(const QString &tab, const QString &icon, QWidget *parent)
    : TapButton(tab, parent), m_icon(icon) {
    setAccessibleName(tab);
    accessible::markChoice(this);
    setCursor(Qt::PointingHandCursor);
}

void NavEntry::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessible::setChoiceSelected(this, selected);
    update();
}

void NavEntry::setBadge(int count) {
    // Clamped before the comparison, so a negative count on an entry without a badge changes
    // nothing and causes no repaint.
    count = qMax(0, count);
    if (count == m_badge)
        return;
    m_badge = count;
    // The description carries the exact count even where the painted badge stops at "99+"; at zero
    // it is emptied along with the badge.
    setAccessibleDescription(count > 0 ? QStringLiteral("Pedidos por enviar: %1").arg(count) : QString());
    update();
}

void NavEntry::paintBadge(QPainter &p, const QRectF &iconRect) const {
    if (m_badge <= 0)
        return;
    const QString text = m_badge > 99 ? QStringLiteral("99+") : QString::number(m_badge);
    const QFont f = shell_ui::font(this, 10, QFont::Bold);
    const QFontMetricsF fm(f);
    const qreal h = 16;
    // Never narrower than it is high: a digit 6 wide asks for 14 and gets 16, a circle, while a
    // text 20 wide gives a pill of 28.
    const qreal w = qMax(h, fm.horizontalAdvance(text) + 8);
    // Centred on the icon's top right corner, so half of it reaches beyond the icon on both axes.
    const QRectF pill(iconRect.right() - w / 2, iconRect.top() - h / 2, w, h);
    const bool dark = ThemeState::current().dark();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(OrvaneVisuals::errorSurface(dark));
    p.drawRoundedRect(pill, h / 2, h / 2);
    p.setFont(f);
    p.setPen(OrvaneVisuals::onError(dark));
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

void NavEntry::paintBackground(QPainter &p, const QRectF &r, qreal radius) const {
    // Hover is ignored on the selected entry, so its stronger look does not change under the
    // pointer.
    const bool hovered = isHovered() && !m_selected;
    if (!m_selected && !hovered)
        return;
    const bool dark = ThemeState::current().dark();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = OrvaneVisuals::mintTint(dark);
    if (m_selected) {
        p.setPen(QPen(OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), dark ? 0.42 : 0.5), 1));
        p.setBrush(tint);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneVisuals::withOpacity(tint, 0.55));
    }
    // Inset by half a pixel so that the one-pixel border falls inside `r` instead of straddling
    // its edge.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// ---------------------------------------------------------------------------------------------

SideNavItem::SideNavItem(const QString &tab, const QString &icon, QWidget *parent)
    : NavEntry(tab, icon, parent) {
    setObjectName(QStringLiteral("sideNav_") + tab);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHoverScale(1.01);
    setPressScale(0.992);
    setHoverLift(1.5);
    // The same 14 that paintFace() passes to paintBackground(); change the two together.
    setFaceRadius(14);
}

QSize SideNavItem::sizeHint() const {
    return {200, 48};
}

void SideNavItem::paintFace(QPainter &p, const QRectF &r) {
    const bool dark = ThemeState::current().dark();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(p, r, 14);

    const QColor accent = OrvaneVisuals::mint();
    const QColor iconColor = isSelected() ? accent : OrvaneVisuals::textSecondary(dark);
    const qreal iconX = r.left() + 14;
    const QFont f = shell_ui::font(this, 14.5, isSelected() ? QFont::Bold : QFont::DemiBold);
    const QFontMetricsF fm(f);
    const qreal textX = iconX + 20 + 12;
    const qreal gap = 4, lineH = 2;
    // The underline's room is counted even when no line is drawn, so the name does not move on
    // hover or selection. With text 18 high the block is 24; in a face 46 high it starts at 11,
    // and the icon at 11 + 9 - 10 = 10.
    const qreal blockH = fm.height() + gap + lineH;
    const qreal top = r.top() + (r.height() - blockH) / 2;
    // The icon lines up with the name, not with the name and its underline.
    const QRectF iconRect(iconX, top + fm.height() / 2 - 10, 20, 20);
    icons::paint(p, iconRect, icon(), iconColor);
    paintBadge(p, iconRect);
    p.setFont(f);
    p.setPen(isSelected() || isHovered()
                 ? OrvaneVisuals::textPrimary(dark)
                 : OrvaneVisuals::withOpacity(OrvaneVisuals::textPrimary(dark), 0.86));
    // On a face 200 wide the text starts at 46 and, with 12 kept free at the right, has 142 before
    // it is elided.
    const QString shown = fm.elidedText(tab(), Qt::ElideRight, r.right() - textX - 12);
    // This drawText overload takes the baseline, not the top, hence the added ascent.
    p.drawText(QPointF(textX, top + fm.ascent()), shown);

    if (isSelected() || isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isSelected() ? accent : OrvaneVisuals::withOpacity(accent, 0.6));
        p.drawRoundedRect(QRectF(textX, top + fm.height() + gap, 26, lineH), 1, 1);
    }
}

// ---------------------------------------------------------------------------------------------

BottomPill::BottomPill(const QString &tab, const QString &icon, QWidget *parent)
    : NavEntry(tab, icon, parent) {
    setObjectName(QStringLiteral("bottomPill_") + tab);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Pills stay put under the finger: no growth, no lift.
    setHoverScale(1.0);
    setHoverLift(0);
    // Matches the radius paintFace() hands to paintBackground().
    setFaceRadius(18);
}

QSize BottomPill::sizeHint() const {
    // Measured in bold, the selected weight, although an unselected pill paints in a lighter one:
    // selecting a pill therefore does not change its width and push its neighbours.
    const QFontMetrics fm(shell_ui::font(this, 11, QFont::Bold));
    return {qMax(kMinWidth, fm.horizontalAdvance(tab()) + 24), 56};
}

// Makes the hint the floor as well, so a layout does not squeeze a pill below the width of its
// name.
QSize BottomPill::minimumSizeHint() const {
    return sizeHint();
}

void BottomPill::paintFace(QPainter &p, const QRectF &r) {
    const bool dark = ThemeState::current().dark();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(p, r, 18);

    const QColor iconColor = isSelected() ? OrvaneVisuals::mint() : OrvaneVisuals::textSecondary(dark);
    const QFont f = shell_ui::font(this, 11, isSelected() ? QFont::Bold : QFont::DemiBold);
    const QFontMetricsF fm(f);
    // Icon 20, gap 4, then the name. With text 14 high the block is 38; in a face 56 high it
    // starts at 9 and the name at 33, which is the `top + 24` used below.
    const qreal blockH = 20 + 4 + fm.height();
    const qreal top = r.top() + (r.height() - blockH) / 2;
    const QRectF iconRect(r.center().x() - 10, top, 20, 20);
    icons::paint(p, iconRect, icon(), iconColor);
    paintBadge(p, iconRect);
    p.setFont(f);
    p.setPen(isSelected() ? OrvaneVisuals::textPrimary(dark) : OrvaneVisuals::textSecondary(dark));
    const QString shown = fm.elidedText(tab(), Qt::ElideRight, r.width() - 8);
    p.drawText(QRectF(r.left() + 4, top + 24, r.width() - 8, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               shown);
}

// ---------------------------------------------------------------------------------------------

namespace {
// sizeHint() and paintFace() both build the chip from these widths; a part added to one must be
// added to the other, or the name gets the wrong room.
constexpr int kChipHeight = 42;
constexpr int kChipAvatar = 30;
constexpr int kChipPadLeft = 6;
constexpr int kChipGap = 8;
constexpr int kChipArrow = 18;
constexpr int kChipPadRight = 10;
} // namespace

ProfileChip::ProfileChip(QWidget *parent) : TapButton(parent) {
    setObjectName(QStringLiteral("profileChip"));
    setAccessibleName(QStringLiteral("Perfil"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setHoverScale(1.0);
    setHoverLift(0);
    setFaceRadius(kChipHeight / 2.0);
}

// The one source of the name's font: measuring, eliding and painting go through it, so the
// reserved width fits the painted text.
QFont ProfileChip::nameFont() const {
    return shell_ui::font(this, 13.5, QFont::Bold);
}

void ProfileChip::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    setAccessibleDescription(name);
    // The chip's width follows its name, so the layout has to ask for the size hint again; a
    // repaint alone would keep the old width.
    updateGeometry();
    update();
}

void ProfileChip::setMaxNameWidth(int width) {
    if (width == m_maxNameWidth)
        return;
    m_maxNameWidth = width;
    updateGeometry();
    update();
}

QString ProfileChip::shownName() const {
    return QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, m_maxNameWidth);
}

QSize ProfileChip::sizeHint() const {
    // The shorter of the name and its limit. A name 60 wide gives 6 + 30 + 8 + 60 + 4 + 18 + 10 +
    // 2 = 138.
    const int nameW = qMin(m_maxNameWidth, QFontMetrics(nameFont()).horizontalAdvance(m_name));
    // The button keeps one pixel around its face for the focus ring.
    return {kChipPadLeft + kChipAvatar + kChipGap + nameW + 4 + kChipArrow + kChipPadRight + 2,
            kChipHeight + 2};
}

void ProfileChip::paintFace(QPainter &p, const QRectF &face) {
    const bool dark = ThemeState::current().dark();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = face.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(
        isHovered() ? OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), 0.5) : OrvaneVisuals::line(dark), 1));
    p.setBrush(OrvaneVisuals::inputFill(dark));
    p.drawRoundedRect(r, radius, radius);
    if (isHovered() || isPressed()) {
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneVisuals::mintTint(dark));
        p.drawRoundedRect(r, radius, radius);
    }

    const qreal avatarY = face.top() + (face.height() - kChipAvatar) / 2.0;
    p.drawPixmap(QPointF(face.left() + kChipPadLeft, avatarY), shell_ui::avatar(this, kChipAvatar));

    p.setFont(nameFont());
    p.setPen(OrvaneVisuals::textPrimary(dark));
    const qreal nameX = face.left() + kChipPadLeft + kChipAvatar + kChipGap;
    // The reverse of sizeHint(): a chip 138 wide has a face of 136, and 136 - 44 - 4 - 18 - 10
    // leaves the 60 measured for the name.
    const qreal nameW = face.right() - nameX - 4 - kChipArrow - kChipPadRight;
    p.drawText(QRectF(nameX, face.top(), nameW, face.height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownName());
    icons::paint(p,
                 QRectF(face.right() - kChipPadRight - kChipArrow,
                        face.top() + (face.height() - kChipArrow) / 2.0, kChipArrow, kChipArrow),
                 QStringLiteral("keyboard_arrow_down"), OrvaneVisuals::textSecondary(dark));
}

// ---------------------------------------------------------------------------------------------

GridSquare::GridSquare(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gridSquare"));
    setFixedSize(40, 40);
    // The colours are looked up at paint time, so a repaint is enough to follow a theme change.
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void GridSquare::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OrvaneVisuals::line(ThemeState::current().dark()), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    icons::paint(p, QRectF(10, 10, 20, 20), QStringLiteral("grid_view"), OrvaneVisuals::mint());
}

// ---------------------------------------------------------------------------------------------

SearchBox::SearchBox(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchBox"));
    setFixedSize(280, 42);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 0, 12, 0);
    h->setSpacing(2);
    m_button = new IconButton(QStringLiteral("search"), 20, QStringLiteral("Buscar"));
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setFixedSize(34, 34);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Busca Global"));
    m_field->setAccessibleName(QStringLiteral("Busca Global"));
    m_field->setFrame(false);
    // The box draws the field's surface; the field itself stays bare.
    m_field->setProperty("bare", QStringLiteral("compact"));
    // The field's focus changes reach the box only through this filter, and the box paints the
    // border that depends on them.
    m_field->installEventFilter(this);
    h->addWidget(m_button);
    h->addWidget(m_field, 1);
    // Enter and the button send the same signal with the text as typed, untrimmed and possibly
    // empty; the receiver decides what an empty search means.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit submitted(m_field->text()); });
    connect(m_button, &QAbstractButton::clicked, this, [this] { emit submitted(m_field->text()); });
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

bool SearchBox::eventFilter(QObject *watched, QEvent *event) {
    // The box's border shows the field's focus.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed here; the field still has to receive it to show its cursor and
    // take input.
    return QWidget::eventFilter(watched, event);
}

void SearchBox::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field->hasFocus();
    const qreal w = focused ? 1.6 : 1.0;
    p.setPen(QPen(focused ? OrvaneVisuals::mint() : OrvaneVisuals::line(dark), w));
    p.setBrush(OrvaneVisuals::inputFill(dark));
    // Inset by half the pen's width, 0.8 when focused and 0.5 otherwise, so the thicker border
    // grows inwards and is not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 18, 18);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The share of the width a new page slides in over: in a switcher 400 wide it starts 20 pixels to
// the right.
constexpr qreal kSlideFraction = 0.05;
constexpr int kDragThreshold = 12;
} // namespace

ShellPageSwitcher::ShellPageSwitcher(QWidget *parent)
    : QWidget(parent), m_enter(new AnimatedValue(1, kTransitionMs, this)),
      m_snap(new AnimatedValue(0, 180, this)), m_veil(new PageVeil(this)) {
    setObjectName(QStringLiteral("pageSwitcher"));
    // Without this attribute Qt does not deliver touch events to the widget, and the touch cases
    // in event() would not run.
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_veil->hide();
    connect(m_enter, &AnimatedValue::valueChanged, this, [this](qreal t) {
        m_veil->setOpacity(1 - t);
        place();
    });
    connect(m_enter, &AnimatedValue::finished, this, [this] {
        m_veil->hide();
        place();
    });
    connect(m_snap, &AnimatedValue::valueChanged, this, [this](qreal dx) {
        // While a finger drags, its position alone sets the offset; a snap value arriving then
        // must not overwrite it.
        if (!m_dragging) {
            m_dragDx = dx;
            place();
        }
    });
}

ShellPageSwitcher::~ShellPageSwitcher() = default;

void ShellPageSwitcher::setPage(QWidget *page, bool animate) {
    if (m_page == page)
        return;
    if (QWidget *old = m_page) {
        // The old page may be the sender of what led here; it goes once the event is done, and
        // in a turn of its own: tearing a page down costs about as much as building the new one.
        old->hide();
        // The old page is the timer's context, so if something else deletes it first, the call is
        // simply dropped.
        QTimer::singleShot(0, old, &QObject::deleteLater);
    }
    m_page = page;
    // A swipe may have led here with the snap-back still running; both are reset so that the new
    // page does not inherit the old one's offset.
    m_dragDx = 0;
    m_snap->jumpTo(0);
    if (!page)
        return;
    // Makes the switcher the page's owner. setParent() also hides a widget, which is why both
    // branches below call show().
    if (page->parentWidget() != this)
        page->setParent(this);
    ShadowUnderlay::markHost(page);
    // The big images painted so far belong mostly to the page just left (pages are rebuilt on
    // each visit). They go as soon as the new page has been painted once: what the two pages
    // share (a header of the same size, a panel style's shadow) has then been painted again and
    // stays, instead of being dropped and made again for the new page.
    PaintCache::startPeriod();
    // Waits for the page's first paint, which is the cue in eventFilter() to drop the cached
    // images not painted again.
    page->installEventFilter(this);
    if (animate && motion::enabled()) {
        // The page is put at its starting offset before it is shown, so it does not flash at its
        // final place. The veil starts opaque and is raised because a page parented later would
        // otherwise lie above it.
        m_enter->jumpTo(0);
        place();
        page->show();
        m_veil->setOpacity(1);
        m_veil->setGeometry(rect());
        m_veil->show();
        m_veil->raise();
        m_enter->animateTo(1);
    } else {
        m_enter->jumpTo(1);
        m_veil->hide();
        place();
        page->show();
    }
}

bool ShellPageSwitcher::isAnimating() const {
    return m_enter->isRunning();
}

int ShellPageSwitcher::pageOffset() const {
    // With a width of 400, an entrance halfway through gives 10; a drag of -30 at that moment
    // brings the page to -20.
    return qRound((1 - m_enter->value()) * kSlideFraction * width() + m_dragDx);
}

void ShellPageSwitcher::place() {
    if (m_page)
        m_page->setGeometry(pageOffset(), 0, width(), height());
}

void ShellPageSwitcher::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
    place();
}

// The page fades in under a veil of the background behind it, fading out: the same pixels as
// fading the page itself, without rendering the whole page into an offscreen image each frame.
PageVeil::PageVeil(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageVeil"));
    // The veil covers the whole page during the entrance; clicks pass through it, so the page can
    // be used at once.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PageVeil::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void PageVeil::paintEvent(QPaintEvent *event) {
    if (m_opacity <= 0.001)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.setClipRegion(event->region());
    if (OrvaneBackground *bg = OrvaneBackground::behind(this)) {
        // The background is asked for the part lying behind the veil, in the background's own
        // coordinates, so its pattern continues without a seam. With no such background, the flat
        // page colour below stands in.
        bg->paintUnder(p, QRect(mapTo(bg, QPoint(0, 0)), size()));
        return;
    }
    p.fillRect(rect(), OrvaneVisuals::pageBackground(ThemeState::current().dark()));
}

// Only records where and when the press began; the page stays still until dragMove() recognises a
// horizontal drag.
void ShellPageSwitcher::dragStart(QPointF pos) {
    m_tracking = true;
    m_dragging = false;
    m_dragOrigin = pos;
    m_dragStartedMs = QDateTime::currentMSecsSinceEpoch();
}

void ShellPageSwitcher::dragMove(QPointF pos) {
    if (!m_tracking)
        return;
    const QPointF d = pos - m_dragOrigin;
    // A move of (20, 10) starts a drag, since 20 exceeds both 12 and 15; (20, 15) does not, since
    // 1.5 * 15 is 22.5. Once started, the drag follows the finger without testing the direction
    // again.
    if (!m_dragging && std::abs(d.x()) > kDragThreshold && std::abs(d.x()) > 1.5 * std::abs(d.y())) {
        m_dragging = true;
        m_snap->jumpTo(0);
    }
    if (m_dragging) {
        m_dragDx = d.x();
        place();
    }
}

void ShellPageSwitcher::dragEnd(QPointF pos) {
    if (!m_tracking)
        return;
    m_tracking = false;
    if (!m_dragging)
        return;
    // Cleared before the snap-back starts, because the handler of m_snap ignores values while a
    // drag is on and the page would stay where it was released.
    m_dragging = false;
    const qreal dx = pos.x() - m_dragOrigin.x();
    // At least 1, since the press and the release can fall in the same millisecond and this is a
    // divisor below.
    const qint64 ms = qMax<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_dragStartedMs);
    // 60 pixels in 80 ms is 0.75 per ms and counts as a flick; 30 pixels do not, however fast.
    const bool flick = std::abs(dx) > 40 && std::abs(dx) / static_cast<qreal>(ms) > 0.6;
    // The page slides back; a page change replaces it with the neighbour's entrance.
    m_snap->jumpTo(m_dragDx);
    m_snap->animateTo(0);
    // In a switcher 400 wide, more than 80 pixels is enough at any speed. A drag to the left asks
    // for +1, to the right for -1. Emitted last, so that a listener calling setPage() straight
    // away stops the snap-back already started.
    if (std::abs(dx) > width() / 5.0 || flick)
        emit swipeRequested(dx < 0 ? 1 : -1);
}

void ShellPageSwitcher::mousePressEvent(QMouseEvent *event) {
    // Ignored presses go on to the parent widget, so other buttons do not start a drag.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragStart(event->position());
    event->accept();
}

void ShellPageSwitcher::mouseMoveEvent(QMouseEvent *event) {
    dragMove(event->position());
    event->accept();
}

void ShellPageSwitcher::mouseReleaseEvent(QMouseEvent *event) {
    dragEnd(event->position());
    event->accept();
}

bool ShellPageSwitcher::eventFilter(QObject *watched, QEvent *event) {
    // Comparing with m_page leaves out a replaced page that was never painted and so still carries
    // the filter. Removing the filter makes this run once per page shown.
    if (event->type() == QEvent::Paint && watched == m_page) {
        m_page->removeEventFilter(this);
        // After the whole frame (the page's panels paint after the page itself), in a turn of
        // its own.
        QTimer::singleShot(0, this, [] { PaintCache::dropUnpainted(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool ShellPageSwitcher::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            break;
        // Only the first touch point steers the drag; further fingers are not looked at.
        const QPointF pos = touch->points().constFirst().position();
        if (event->type() == QEvent::TouchBegin)
            dragStart(pos);
        else if (event->type() == QEvent::TouchUpdate)
            dragMove(pos);
        else
            dragEnd(pos);
        event->accept();
        // Accepting the begin event is what makes Qt send the updates and the end of the same
        // touch here.
        return true;
    }
    case QEvent::TouchCancel:
        // A cancelled touch slides the page back without asking for a page change. The flags go
        // first, as the snap's values are ignored during a drag.
        m_tracking = m_dragging = false;
        m_snap->jumpTo(m_dragDx);
        m_snap->animateTo(0);
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}
