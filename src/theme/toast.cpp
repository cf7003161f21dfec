#include "theme/toast.h"

#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/cursor_overlay.h"
#include "theme/icons.h"
#include "theme/shadows.h"
#include "theme/theme_state.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

namespace {

constexpr int kShadowMargin = 14; // room for the message's own soft shadow
constexpr int kMaxWidth = 560;
constexpr int kSideGap = 16;
constexpr int kBottomGap = 20;
constexpr int kPadH = 18;
constexpr int kPadV = 14;
constexpr int kIcon = 20;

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

QFont textFont(const QFont &base) {
    QFont f = OrvaneVisuals::font(TextRole::Body, base);
    f.setWeight(QFont::Bold);
    return f;
}

// Where messages of `widget`'s window are shown: the cursor overlay wrapping the window when there is
// one (so the drawn cursor's layer can stay above them), else the window.
QWidget *hostOf(const QWidget *widget) {
    if (OrvaneCursorOverlay *overlay = OrvaneCursorOverlay::of(widget))
        return overlay;
    return widget->window();
}

} // namespace

OrvaneToast *showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind, int durationMs) {
    records().append({text, kind, durationMs});
    if (!anyWidgetInWindow)
        return nullptr;
    if (OrvaneToast *old = OrvaneToast::current(anyWidgetInWindow)) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    return new OrvaneToast(hostOf(anyWidgetInWindow), text, kind, durationMs);
}

OrvaneToast::OrvaneToast(QWidget *host, const QString &text, MessageKind kind, int durationMs)
    : QWidget(host), m_text(text), m_kind(kind), m_duration(durationMs), m_timer(new QTimer(this)),
      m_show(new AnimatedValue(0, 220, this)) {
    setObjectName(QStringLiteral("orvaneToast"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(text);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &OrvaneToast::dismiss);
    connect(m_show, &AnimatedValue::valueChanged, this, [this] {
        place();
        update();
    });
    connect(m_show, &AnimatedValue::finished, this, [this] {
        if (m_show->target() <= 0)
            deleteLater();
    });
    host->installEventFilter(this);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
    place();
    show();
    raise();
    if (auto *overlay = qobject_cast<OrvaneCursorOverlay *>(host))
        stackUnder(overlay->layer());
    m_show->animateTo(1);
    if (durationMs > 0)
        m_timer->start(durationMs);
}

OrvaneToast *OrvaneToast::current(const QWidget *widget) {
    if (!widget)
        return nullptr;
    return hostOf(widget)->findChild<OrvaneToast *>(QStringLiteral("orvaneToast"), Qt::FindDirectChildrenOnly);
}

void OrvaneToast::dismiss() {
    m_timer->stop();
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
    const int width = qMin(kMaxWidth, w->width() - 2 * kSideGap) + 2 * kShadowMargin;
    const int textWidth = width - 2 * kShadowMargin - 2 * kPadH - kIcon - 12;
    const QFontMetrics fm(textFont(font()));
    const QRect bounds = fm.boundingRect(QRect(0, 0, qMax(40, textWidth), 10000), Qt::TextWordWrap, m_text);
    const int height = qMax(kIcon, bounds.height()) + 2 * kPadV + 2 * kShadowMargin;
    // Slides up a little as it appears.
    const int rise = qRound((1.0 - m_show->value()) * 12);
    setGeometry((w->width() - width) / 2, w->height() - kBottomGap - height + kShadowMargin + rise, width,
                height);
}

bool OrvaneToast::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void OrvaneToast::mousePressEvent(QMouseEvent *) {
    dismiss();
}

void OrvaneToast::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    QPainter p(this);
    p.setOpacity(m_show->value());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    shadows::paint(
        p, box, 18,
        {{QColor(0, 0, 0, dark ? 150 : 34), QPointF(0, 6), 18, -4},
         {OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), dark ? 0.10 : 0.06), QPointF(0, 0), 14, -6}});
    QPainterPath path;
    path.addRoundedRect(box, 18, 18);
    p.fillPath(
        path, OrvaneVisuals::blend(OrvaneVisuals::cardStrong(dark), OrvaneVisuals::pageBackground(dark)));
    p.setPen(QPen(OrvaneVisuals::line(dark), 0.9));
    p.drawRoundedRect(box.adjusted(0.45, 0.45, -0.45, -0.45), 17.5, 17.5);
    const QRectF iconRect(box.left() + kPadH, box.center().y() - kIcon / 2.0, kIcon, kIcon);
    icons::paint(p, iconRect, iconFor(m_kind), accentFor(m_kind));
    p.setPen(OrvaneVisuals::textPrimary(dark));
    p.setFont(textFont(font()));
    const QRectF textRect(iconRect.right() + 12, box.top() + kPadV,
                          box.right() - kPadH - iconRect.right() - 12, box.height() - 2 * kPadV);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_text);
}
