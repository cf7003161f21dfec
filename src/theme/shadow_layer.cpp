/*
 * Keeps one widget per panel that paints the panel's shadows from a page-level ancestor, the host.
 * Linking walks up from the caster to the host and puts an event filter on every widget passed;
 * those widgets form the chain. Their moves, resizes, visibility changes and entrance steps lead
 * to repositioning, which derives geometry and opacity; a parent change anywhere links afresh.
 * Painting then uses only the stored values.
 */
#include "theme/shadow_layer.h"

#include "theme/glass.h"
#include "theme/shadows.h"

#include <QEvent>
#include <QPainter>
#include <QStackedWidget>
#include <cmath>

namespace {

bool isHost(const QWidget *w) {
    if (w->isWindow() || w->property("orvaneShadowHost").toBool())
        return true;
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return true;
    // Qt gives a scroll area's viewport this object name, so its direct child is the scrolled page
    // and the shadows scroll along with it.
    return qobject_cast<const QStackedWidget *>(parent) ||
           parent->objectName() == QLatin1String("qt_scrollarea_viewport");
}

} // namespace

ShadowUnderlay::ShadowUnderlay(QWidget *caster) : m_caster(caster) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("shadowUnderlay"));
    hide();
    relink();
}

ShadowUnderlay::~ShadowUnderlay() {
    if (m_host)
        m_host->removeEventFilter(this);
    for (const auto &w : std::as_const(m_chain))
        if (w)
            w->removeEventFilter(this);
}

void ShadowUnderlay::markHost(QWidget *widget) {
    widget->setProperty("orvaneShadowHost", true);
}

void ShadowUnderlay::setShadows(const QList<BoxShadow> &list, qreal radius) {
    if (list == m_shadows && radius == m_radius)
        return;
    m_shadows = list;
    m_radius = radius;
    // Whole-pixel margins, one per side, so the int casts made when placing the layer lose
    // nothing.
    m_extent = shadows::extent(list);
    reposition();
    update();
}

// Undoes all watching before building the chain again, so that running it repeatedly never leaves
// a filter on a widget that has left the chain, or a second connection to an animator.
void ShadowUnderlay::relink() {
    for (const auto &w : std::as_const(m_chain)) {
        if (!w)
            continue;
        w->removeEventFilter(this);
        if (AppearAnimator *a = AppearAnimator::of(w))
            disconnect(a, nullptr, this, nullptr);
    }
    m_chain.clear();
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = nullptr;
    if (!m_caster)
        return;
    // The caster itself is always watched: it may not have been placed anywhere yet.
    QWidget *host = nullptr;
    // For a caster in a card on a scrolled page, the chain is caster and card, and the page is the
    // host.
    m_chain.append(m_caster);
    if (m_caster->parentWidget()) {
        for (QWidget *w = m_caster->parentWidget(); w; w = w->parentWidget()) {
            if (isHost(w)) {
                host = w;
                break;
            }
            m_chain.append(w);
        }
    }
    for (const auto &w : std::as_const(m_chain)) {
        w->installEventFilter(this);
        if (AppearAnimator *a = AppearAnimator::of(w))
            connect(a, &AppearAnimator::changed, this, &ShadowUnderlay::reposition);
    }
    // A host without a parent may yet be placed somewhere else.
    m_host = host;
    if (host)
        host->installEventFilter(this);
    if (host != parentWidget()) {
        setParent(host);
        // Without a parent the caster has no host; its next ParentChange comes back here.
        if (!host)
            return;
    }
    lower();
    reposition();
}

bool ShadowUnderlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host) {
        // The host's own moves don't matter, as the layer moves with it.
        if (event->type() == QEvent::ParentChange)
            relink();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ParentChange:
        relink();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        reposition();
        break;
    case QEvent::ChildAdded:
        // An entrance animator attached after us.
        if (watched != m_caster && AppearAnimator::of(static_cast<QWidget *>(watched)))
            relink();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::reposition() {
    QWidget *host = parentWidget();
    if (!m_caster || !host || m_shadows.isEmpty()) {
        hide();
        return;
    }
    qreal opacity = 1, dy = 0;
    for (const auto &w : std::as_const(m_chain)) {
        if (!w)
            continue;
        if (AppearAnimator *a = AppearAnimator::of(w)) {
            // Nested entrances combine: opacities 0.5 and 0.8 give 0.4, offsets 10 and 4 give 14.
            opacity *= a->opacity();
            dy += a->offsetY();
        }
    }
    const bool shown = m_caster->isVisibleTo(host) && opacity > 0.001 && !m_caster->size().isEmpty();
    if (!shown) {
        hide();
        return;
    }
    const QPoint at = m_caster->mapTo(host, QPoint(0, 0));
    // A 200 x 80 caster at (100, 50) with margins 24, 16, 24, 32 and dy 7.6 gives (76, 42), 248 x
    // 128.
    const QRect r(at.x() - int(m_extent.left()), at.y() - int(m_extent.top()) + int(std::lround(dy)),
                  m_caster->width() + int(m_extent.left() + m_extent.right()),
                  m_caster->height() + int(m_extent.top() + m_extent.bottom()));
    // Compared before the new opacity and geometry are stored, or no difference would be found.
    const bool changed = r != geometry() || !qFuzzyCompare(opacity, m_opacity) || !isVisible();
    m_opacity = opacity;
    m_dy = dy;
    setGeometry(r);
    if (!isVisible())
        show();
    if (changed)
        update();
}

void ShadowUnderlay::paintEvent(QPaintEvent *) {
    if (!m_caster)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    const QRectF box(m_extent.left(), m_extent.top(), m_caster->width(), m_caster->height());
    // A shadow coming in (its panel's first frame, or an entrance drawing) may arrive a frame or
    // two late, at a fraction of its opacity: its blur is made on a pool thread instead of holding
    // the frame that shows a page.
    const bool comingIn = !m_painted || m_opacity < 0.999 || AppearAnimator::imagesHeld() > 0;
    m_painted = true;
    // When a blur is left to the pool nothing is painted now; it is cached before the callback
    // asks for a repaint, which then finds it.
    if (comingIn)
        shadows::paintOrBlurElsewhere(p, box, m_radius, m_shadows, this, [this] { update(); });
    else
        shadows::paint(p, box, m_radius, m_shadows);
}
