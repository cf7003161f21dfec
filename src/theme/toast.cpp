#include "theme/toast.h"

#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/cursor_overlay.h"
#include "theme/icons.h"
#include "theme/shadows.h"
#include "theme/tap_button.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

namespace {

constexpr int kShadowMargin = 14; // room for the message's own soft shadow
constexpr int kMaxWidth = 560;
constexpr int kSideGap = 16;
constexpr int kBottomGap = 20;
constexpr int kPadH = 18;
constexpr int kPadV = 14;
constexpr int kIcon = 20;
constexpr int kActionHeight = 32;
constexpr int kActionPadH = 16;
constexpr int kActionGap = 12;  // between the text and the action
constexpr int kActionRight = 8; // the pill sits closer to the strip's edge than the text
constexpr int kActionLift = 1;
// What TapButton keeps around its face for a lift of kActionLift at scale 1 (and the focus ring).
constexpr int kActionReserve = kActionLift + 1;

QList<OrvaneToast::Record> &records() {
    static QList<OrvaneToast::Record> r;
    return r;
}

QString iconFor(MessageKind kind) {
    switch (kind) {
    case MessageKind::Success:
        return QStringLiteral("check_circle");
    case MessageKind::Error:
        return QStringLiteral("error");
    case MessageKind::Info:
        break;
    }
    return QStringLiteral("info");
}

QColor accentFor(MessageKind kind) {
    switch (kind) {
    case MessageKind::Success:
        return OrvaneVisuals::green();
    case MessageKind::Error:
        return OrvaneVisuals::errorRed();
    case MessageKind::Info:
        break;
    }
    return OrvaneVisuals::mint();
}

// Used both to measure and to paint; a different font in one of them would wrap or cut the text.
QFont textFont(const QFont &base) {
    QFont f = OrvaneVisuals::font(TextRole::Body, base);
    f.setWeight(QFont::Bold);
    return f;
}

// The action of a message: a pill in the accent colour (white on the red surface) that fades with
// the strip.
class ToastAction : public TapButton {
public:
    ToastAction(const QString &text, OrvaneToast *toast) : TapButton(text, toast), m_toast(toast) {
        setObjectName(QStringLiteral("toastAction"));
        setAccessibleName(text);
        // Scale 1 and a lift of kActionLift bring TapButton's reserve to ceil(0 + 1 + 1) = 2, the
        // kActionReserve that sizeHint() adds on each side. Change one and the other has to
        // follow.
        setHoverScale(1.0);
        setHoverLift(kActionLift);
        setFaceRadius(kActionHeight / 2.0);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // A 60 px text gives 60 + 32 + 4 = 96 by 36 px, which leaves a face 32 px high: the pill, with
    // radius 16.
    QSize sizeHint() const override {
        const QFontMetrics fm(textFont(font()));
        return {fm.horizontalAdvance(text()) + 2 * kActionPadH + 2 * kActionReserve,
                kActionHeight + 2 * kActionReserve};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter &p, const QRectF &rect) override {
        const bool dark = ThemeState::current().dark();
        const bool alert = m_toast->style() == MessageStyle::Alert;
        const QColor fill = alert ? OrvaneVisuals::onError(dark) : OrvaneVisuals::mint();
        const QColor ink = alert ? OrvaneVisuals::errorSurface(dark) : OrvaneVisuals::onMint(dark);
        // Focused from the keyboard, the pill shrinks inside the (accent) focus ring so the ring shows.
        const QRectF pill = showsFocusRing() ? rect.adjusted(3, 3, -3, -3) : rect;
        const qreal radius = pill.height() / 2;
        p.setOpacity(m_toast->shownAmount());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, radius, radius);
        if (isDown() || isHovered()) {
            p.setBrush(OrvaneVisuals::withOpacity(ink, isDown() ? 0.16 : 0.08));
            p.drawRoundedRect(pill, radius, radius);
        }
        p.setPen(ink);
        p.setFont(textFont(font()));
        p.drawText(rect, Qt::AlignCenter, text());
    }

private:
    OrvaneToast *m_toast;
};

// Width the action takes from the text (none without an action).
int actionSpace(const QSize &action) {
    // The text already keeps kPadH from the edge while the action needs only kActionRight, so
    // those 10 px are given back: an action 96 px wide takes 96 + 12 - 10 = 98.
    return action.isValid() ? action.width() + kActionGap - (kPadH - kActionRight) : 0;
}

// Where messages of `widget`'s window are shown: the cursor overlay wrapping the window when there is
// one (so the drawn cursor's layer can stay above them), else the window.
QWidget *hostOf(const QWidget *widget) {
    if (OrvaneCursorOverlay *overlay = OrvaneCursorOverlay::of(widget))
        return overlay;
    return widget->window();
}

} // namespace

OrvaneToast *showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind, int durationMs,
                         const MessageOptions &options) {
    // Bounded: a station signed in for days would otherwise keep every message of its service.
    constexpr qsizetype kKeptRecords = 1000;
    records().append({text, kind, durationMs, options.style, options.actionText});
    if (records().size() > kKeptRecords)
        records().removeFirst();
    if (!anyWidgetInWindow)
        return nullptr;
    QList<OrvaneToast *> present = OrvaneToast::waiting(anyWidgetInWindow);
    if (OrvaneToast *shown = OrvaneToast::current(anyWidgetInWindow))
        present.prepend(shown);
    for (OrvaneToast *t : present)
        if (t->text() == text && t->kind() == kind)
            return t;
    return new OrvaneToast(hostOf(anyWidgetInWindow), text, kind, durationMs, options);
}

OrvaneToast::OrvaneToast(QWidget *host, const QString &text, MessageKind kind, int durationMs,
                         const MessageOptions &options)
    : QWidget(host), m_text(text), m_kind(kind), m_style(options.style), m_duration(durationMs),
      m_action(options.action), m_timer(new QTimer(this)), m_show(new AnimatedValue(0, 220, this)) {
    setObjectName(QStringLiteral("orvaneToast"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(text);
    // Readers announce an alert as it comes on screen (AT-SPI's "alert", UI Automation's system
    // alert): the strip takes no focus, so it would otherwise pass unheard.
    accessible::setAccessibleRole(this, QAccessible::AlertMessage);
    if (!options.actionText.isEmpty()) {
        m_actionButton = new ToastAction(options.actionText, this);
        connect(m_actionButton, &QAbstractButton::clicked, this, &OrvaneToast::runAction);
    }
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &OrvaneToast::dismiss);
    connect(m_show, &AnimatedValue::valueChanged, this, [this] {
        place();
        update();
    });
    connect(m_show, &AnimatedValue::finished, this, [this] {
        if (m_show->target() <= 0)
            finish();
    });
    host->installEventFilter(this);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
    hide();
    // Its turn when nothing is shown and no message came before it.
    if (!current(host) && waiting(host).first() == this)
        start();
}

void OrvaneToast::start() {
    m_started = true;
    place();
    show();
    raise();
    if (auto *overlay = qobject_cast<OrvaneCursorOverlay *>(parentWidget()))
        stackUnder(overlay->layer());
    m_show->animateTo(1);
    if (m_duration > 0)
        m_timer->start(m_duration);
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    emit shown();
}

// Gone from the screen: the next message waiting takes its place.
void OrvaneToast::finish() {
    // A press passed on whose release will never come here: let go of it outside the control,
    // which releases it without a click.
    if (QWidget *target = std::exchange(m_pressTarget, nullptr)) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    setObjectName(QString());
    hide();
    deleteLater();
    if (parentWidget() && !current(parentWidget())) {
        const QList<OrvaneToast *> next = waiting(parentWidget());
        if (!next.isEmpty())
            next.first()->start();
    }
}

OrvaneToast *OrvaneToast::current(const QWidget *widget) {
    if (!widget)
        return nullptr;
    const QList<OrvaneToast *> all = hostOf(widget)->findChildren<OrvaneToast *>(
        QStringLiteral("orvaneToast"), Qt::FindDirectChildrenOnly);
    // One fading out is on its way: the next may already come up.
    for (OrvaneToast *t : all)
        if (t->m_started && t->m_show->target() > 0)
            return t;
    return nullptr;
}

QList<OrvaneToast *> OrvaneToast::waiting(const QWidget *widget) {
    QList<OrvaneToast *> out;
    if (!widget)
        return out;
    const QList<OrvaneToast *> all = hostOf(widget)->findChildren<OrvaneToast *>(
        QStringLiteral("orvaneToast"), Qt::FindDirectChildrenOnly);
    for (OrvaneToast *t : all)
        if (!t->m_started)
            out << t;
    return out;
}

qreal OrvaneToast::shownAmount() const {
    return m_show->value();
}

void OrvaneToast::runAction() {
    // Pressed again while it fades out: the action has run already.
    if (m_show->target() <= 0)
        return;
    // Copied because the action may destroy this toast, and m_action with it, while it runs.
    // dismiss() comes first so that a press during the action finds the target at 0 and does
    // nothing.
    const std::function<void()> action = m_action;
    dismiss();
    if (action)
        action();
}

void OrvaneToast::dismiss() {
    m_timer->stop();
    if (!m_started) {
        setObjectName(QString());
        deleteLater();
        return;
    }
    if (m_show->target() <= 0)
        return;
    m_show->animateTo(0);
}

const QList<OrvaneToast::Record> &OrvaneToast::history() {
    return records();
}
void OrvaneToast::clearHistory() {
    records().clear();
}

void OrvaneToast::place() {
    QWidget *w = parentWidget();
    if (!w)
        return;
    // The strip keeps kSideGap from the host's sides, and the widget is larger by the shadow
    // margins: a host 400 px wide gives 368 + 28 = 396, one of 1000 px gives 560 + 28 = 588.
    const int width = qMin(kMaxWidth, w->width() - 2 * kSideGap) + 2 * kShadowMargin;
    const QSize action = m_actionButton ? m_actionButton->sizeHint() : QSize();
    // For 396 px without an action this is 396 - 28 - 36 - 20 - 12 = 300 px; the 12 is the gap
    // after the icon. The sum must match textRect in paintEvent(), or the text would wrap
    // differently from what was measured.
    const int textWidth = width - 2 * kShadowMargin - 2 * kPadH - kIcon - 12 - actionSpace(action);
    const QFontMetrics fm(textFont(font()));
    const QRect bounds = fm.boundingRect(QRect(0, 0, qMax(40, textWidth), 10000), Qt::TextWordWrap, m_text);
    const int strip = qMax(qMax(kIcon, bounds.height()) + 2 * kPadV,
                           action.isValid() ? kActionHeight + 2 * kActionRight : 0);
    const int height = strip + 2 * kShadowMargin;
    // Slides up a little as it appears.
    const int rise = qRound((1.0 - m_show->value()) * 12);
    // kShadowMargin is added back so that kBottomGap is measured from the strip: in a host of
    // height h, a 48 px strip makes a widget 76 px high with its top at h - 82, and the strip ends
    // at h - 20. At value 0 it all lies 12 px lower.
    setGeometry((w->width() - width) / 2, w->height() - kBottomGap - height + kShadowMargin + rise, width,
                height);
    if (m_actionButton)
        m_actionButton->setGeometry(width - kShadowMargin - kActionRight - action.width(),
                                    (height - action.height()) / 2, action.width(), action.height());
}

bool OrvaneToast::eventFilter(QObject *watched, QEvent *event) {
    // place() sets the geometry by hand, so it has to run again when the host changes size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// The control under the strip at `globalPos`, as if the message were not there.
QWidget *OrvaneToast::widgetBelow(const QPointF &globalPos) {
    QWidget *top = window();
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget *below = top->childAt(top->mapFromGlobal(globalPos.toPoint()));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return below ? below : (top == this ? nullptr : top);
}

// Hands a click on the strip to what lies below, press, moves and release alike, so that a
// message never swallows a press meant for a button under it.
void OrvaneToast::passOn(QMouseEvent *event) {
    event->accept();
    QWidget *target = m_pressTarget;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick || !target)
        target = m_pressTarget = widgetBelow(event->globalPosition());
    if (target) {
        QMouseEvent copy(event->type(), target->mapFromGlobal(event->globalPosition()),
                         event->scenePosition(), event->globalPosition(), event->button(), event->buttons(),
                         event->modifiers(), event->pointingDevice());
        QCoreApplication::sendEvent(target, &copy);
    }
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_pressTarget = nullptr;
}

void OrvaneToast::mousePressEvent(QMouseEvent *event) {
    passOn(event);
}

void OrvaneToast::mouseReleaseEvent(QMouseEvent *event) {
    passOn(event);
    // Once the click below is complete. With an action, only the action ends the message early.
    if (!m_actionButton && event->buttons() == Qt::NoButton)
        dismiss();
}
void OrvaneToast::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() != Qt::NoButton)
        passOn(event);
}
void OrvaneToast::mouseDoubleClickEvent(QMouseEvent *event) {
    passOn(event);
}

void OrvaneToast::wheelEvent(QWheelEvent *event) {
    event->accept();
    if (QWidget *target = widgetBelow(event->globalPosition())) {
        QWheelEvent copy(target->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source(), event->pointingDevice());
        QCoreApplication::sendEvent(target, &copy);
    }
}

void OrvaneToast::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setOpacity(m_show->value());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    const bool alert = m_style == MessageStyle::Alert;
    const QColor glow = alert ? OrvaneVisuals::errorSurface(dark) : OrvaneVisuals::mint();
    shadows::paint(p, box, 18,
                   {{QColor(0, 0, 0, dark ? 150 : 34), QPointF(0, 6), 18, -4},
                    {OrvaneVisuals::withOpacity(glow, dark ? 0.10 : 0.06), QPointF(0, 0), 14, -6}});
    QPainterPath path;
    path.addRoundedRect(box, 18, 18);
    // The panel colour is laid on the page colour so the strip stays opaque over busy content.
    p.fillPath(path, alert ? OrvaneVisuals::errorSurface(dark)
                           : OrvaneVisuals::blend(OrvaneVisuals::cardStrong(dark),
                                                  OrvaneVisuals::pageBackground(dark)));
    p.setPen(QPen(alert ? OrvaneVisuals::withOpacity(OrvaneVisuals::onError(dark), 0.22)
                        : OrvaneVisuals::line(dark),
                  0.9));
    // Half of the 0.9 px pen is 0.45, so the line stays inside the filled box.
    p.drawRoundedRect(box.adjusted(0.45, 0.45, -0.45, -0.45), 17.5, 17.5);
    const QRectF iconRect(box.left() + kPadH, box.center().y() - kIcon / 2.0, kIcon, kIcon);
    icons::paint(p, iconRect, iconFor(m_kind), alert ? OrvaneVisuals::onError(dark) : accentFor(m_kind));
    p.setPen(alert ? OrvaneVisuals::onError(dark) : OrvaneVisuals::textPrimary(dark));
    p.setFont(textFont(font()));
    const qreal right =
        box.right() - kPadH - actionSpace(m_actionButton ? m_actionButton->sizeHint() : QSize());
    const QRectF textRect(iconRect.right() + 12, box.top() + kPadV, right - iconRect.right() - 12,
                          box.height() - 2 * kPadV);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_text);
}
