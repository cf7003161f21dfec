/*
 * Turns pointer, keyboard and focus events into three pieces of state (pressed, hovered, focused
 * by keyboard) and draws the button from them. Changes of press or hover go through refresh, which
 * hands target scale and lift to the motion object; each change it reports comes back through
 * relayout, which moves the child content and repaints. A painted face and a child content share
 * one resting rectangle and one placement, so both move alike. The focus ring is a separate child
 * widget kept on top, and it needs its own update whenever its condition or the face changes.
 */
#include "theme/tap_button.h"

#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/pointer_input.h"
#include "theme/single_child_layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

// Draws the focus ring above the content; never takes the pointer.
class FocusRingLayer : public QWidget {
public:
    explicit FocusRingLayer(TapButton *button) : QWidget(button), m_button(button) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_button->showsFocusRing())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvaneVisuals::mint(), 2));
        p.setBrush(Qt::NoBrush);
        const qreal r = m_button->faceRadius();
        // Half of the 2 px pen falls on each side of its path, so a path 1 px outside the face
        // puts the stroke's inner edge right on the face's edge. The radius grows by the same 1 px
        // to keep the corners concentric.
        p.drawRoundedRect(m_button->faceRect().adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }

private:
    TapButton *m_button;
};

TapButton::TapButton(QWidget *parent) : TapButton(QString(), parent) {}

TapButton::TapButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_motion(new LiftMotion(this)), m_layout(new SingleChildLayout(this)),
      m_ring(new FocusRingLayer(this)) {
    setObjectName(QStringLiteral("tapButton"));
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pointer::watch();
    m_layout->setPlace([this](const QRectF &rest) { return m_motion->place(rest); });
    connect(m_motion, &LiftMotion::changed, this, &TapButton::relayout);
    // These signals also cover presses made with the Space key, which never reach the mouse
    // handlers.
    connect(this, &QAbstractButton::pressed, this, &TapButton::refresh);
    connect(this, &QAbstractButton::released, this, &TapButton::refresh);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
    relayout();
}

void TapButton::setContent(QWidget *content) {
    if (content == m_content)
        return;
    m_layout->setWidget(content);
    m_content = content;
    if (content)
        setSizePolicy(content->sizePolicy());
    // A child added later is stacked above its siblings, so without this a new content would cover
    // the ring.
    m_ring->raise();
    relayout();
    updateGeometry();
}

void TapButton::setHoverScale(qreal scale) {
    m_hoverScale = scale;
    relayout();
    refresh();
}

void TapButton::setPressScale(qreal scale) {
    m_pressScale = scale;
    refresh();
}

void TapButton::setHoverLift(qreal lift) {
    m_hoverLift = lift;
    relayout();
    refresh();
}

void TapButton::setFaceRadius(qreal radius) {
    m_faceRadius = radius;
    update();
    m_ring->update();
}

// The flag outlives a loss of focus, hence the second test: the ring goes when focus does.
bool TapButton::showsFocusRing() const {
    return m_keyboardFocus && hasFocus();
}

void TapButton::cancel() {
    if (!isDown())
        return;
    // setDown emits no released(), so the motion has to be sent back explicitly.
    setDown(false);
    refresh();
}

qreal TapButton::scale() const {
    return m_motion->scale();
}
qreal TapButton::offsetY() const {
    return m_motion->offsetY();
}
qreal TapButton::targetScale() const {
    return m_motion->targetScale();
}
int TapButton::animationsStarted() const {
    return m_motion->animationsStarted();
}

int TapButton::reserve() const {
    // Room for the growth and the lift, and the focus ring.
    const qreal growth = qMax<qreal>(0, m_hoverScale - 1) / 2;
    // Growth is shared by two opposite sides, hence the half, and the longer side sets one margin
    // for all four. A 200 x 100 button at scale 1.008 needs 200 * 0.004 + 2 + 1 = 3.8, rounded up
    // to 4. Scales below 1 reserve nothing.
    return int(std::ceil(qMax(width(), height()) * growth + m_hoverLift + 1));
}

QRectF TapButton::restRect() const {
    const int r = reserve();
    // Same inset as the layout margins set in relayout; they must stay equal for painted and child
    // faces to coincide.
    return QRectF(rect()).adjusted(r, r, -r, -r);
}

QRectF TapButton::faceRect() const {
    return m_motion->place(restRect());
}

QSize TapButton::sizeHint() const {
    if (m_content)
        return m_layout->sizeHint();
    const QFontMetrics fm(faceFont());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 10;
    // The 16 px side padding and the 10 px gap after the icon repeat those in paintFace; change
    // them together, or the text is elided at its own preferred width.
    return {fm.horizontalAdvance(text()) + iconWidth + 2 * 16 + 2 * reserve() + 2, 56};
}

QSize TapButton::minimumSizeHint() const {
    if (m_content)
        return m_layout->minimumSize();
    return {48, 48};
}

QFont TapButton::faceFont() const {
    QFont f = OrvaneVisuals::font(TextRole::Body, font());
    f.setWeight(QFont::Bold);
    return f;
}

void TapButton::paintFace(QPainter &painter, const QRectF &rect) {
    if (m_content)
        return;
    const bool dark = ThemeState::current().dark();
    Decoration d = OrvaneVisuals::glass(dark, isChecked(), false, m_faceRadius);
    paintDecorationBody(painter, rect, d);
    QRectF inner = rect.adjusted(16, 0, -16, 0);
    const QFont f = faceFont();
    const QFontMetricsF fm(f);
    const qreal iconWidth = icon().isNull() ? 0 : iconSize().width() + 10;
    const qreal textWidth = qMin(fm.horizontalAdvance(text()), inner.width() - iconWidth);
    // Icon and text are centred as one group: a 24 px icon, its gap and 80 px of text make 114, so
    // drawing starts 57 px left of the centre. Text that doesn't fit is cut to the space left
    // beside the icon.
    qreal x = inner.center().x() - (iconWidth + textWidth) / 2;
    if (!icon().isNull()) {
        const QRectF iconRect(x, rect.center().y() - iconSize().height() / 2.0, iconSize().width(),
                              iconSize().height());
        icon().paint(&painter, iconRect.toRect());
        x += iconWidth;
    }
    painter.setFont(f);
    painter.setPen(isEnabled() ? OrvaneVisuals::textPrimary(dark)
                               : OrvaneVisuals::withOpacity(OrvaneVisuals::textPrimary(dark), 0.45));
    painter.drawText(QRectF(x, rect.top(), textWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     fm.elidedText(text(), Qt::ElideRight, textWidth));
}

void TapButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFace(p, faceRect());
}

void TapButton::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    // The ring is outside the layout, so it is sized by hand. It covers the whole button, margins
    // included, because the ring is drawn outside the face.
    m_ring->setGeometry(rect());
    relayout();
}

void TapButton::relayout() {
    const int r = reserve();
    // New margins invalidate the layout, and this runs on every change of the motion, so they are
    // set only when the reserve differs. replace() then moves the child directly.
    if (m_layout->contentsMargins() != QMargins(r, r, r, r))
        m_layout->setContentsMargins(r, r, r, r);
    m_layout->replace();
    update();
    m_ring->update();
}

void TapButton::refresh() {
    const bool down = isDown();
    // Pressed wins over hovered: by default a hovered button goes to 1.008 and 2 px up (negative
    // is up), a pressed one to 0.996 with no lift, and an idle one to 1.0.
    const qreal s = down ? m_pressScale : m_hovered ? m_hoverScale : 1.0;
    m_motion->setTargets(s, m_hovered && !down ? -m_hoverLift : 0.0);
}

void TapButton::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

bool TapButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // Enter and hover events carry no device: the input being handled tells touch apart.
        setHovered(!pointer::touchActive());
        break;
    case QEvent::HoverMove:
        // Also follows a press dragged out, while the pointer is grabbed.
        setHovered(!pointer::touchActive() &&
                   rect().contains(static_cast<QHoverEvent *>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        if (isDown())
            setDown(false);
        setHovered(false);
        // setHovered returns early if the button wasn't hovered, as in a touch press, so the end
        // of the press needs its own refresh.
        refresh();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void TapButton::keyPressEvent(QKeyEvent *event) {
    m_keyboardFocus = true;
    m_ring->update();
    // Enter clicks on the way down, and a held key doesn't click again. Space is left to the base
    // class, which clicks on release.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TapButton::mousePressEvent(QMouseEvent *event) {
    // Pressing a button that already has focus brings no focusInEvent, so the ring is hidden here
    // too.
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        m_ring->update();
    }
    QAbstractButton::mousePressEvent(event);
    refresh();
}

void TapButton::mouseMoveEvent(QMouseEvent *event) {
    QAbstractButton::mouseMoveEvent(event);
    // Dragged out of the button: the press ends without a click, and the pointer no longer hovers.
    if (event->buttons() & Qt::LeftButton)
        m_hovered = rect().contains(event->position().toPoint()) && pointer::isRealMouse(event);
    // The base class has already updated the pressed state for a pointer crossing the edge, so one
    // refresh covers both press and hover.
    refresh();
}

void TapButton::mouseReleaseEvent(QMouseEvent *event) {
    // Hover is settled before the base class call, because that emits released(), which runs
    // refresh and would otherwise aim at a stale hover state.
    if (!pointer::isRealMouse(event))
        m_hovered = false; // a finger lifted leaves no hover behind
    else
        m_hovered = rect().contains(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    refresh();
}

void TapButton::focusInEvent(QFocusEvent *event) {
    // Reasons not listed, such as the window becoming active again, keep the flag, so the ring
    // returns as it was.
    const Qt::FocusReason reason = event->reason();
    // Focus given by the program or an assistive tool counts as the keyboard's: only a press of the
    // pointer hides the ring.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
        m_keyboardFocus = true;
    else if (reason == Qt::MouseFocusReason)
        m_keyboardFocus = false;
    QAbstractButton::focusInEvent(event);
    m_ring->update();
}

void TapButton::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    m_ring->update();
}
