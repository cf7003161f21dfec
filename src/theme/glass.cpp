#include "theme/glass.h"

#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/paint_cache.h"
#include "theme/pointer_input.h"
#include "theme/shadow_layer.h"
#include "theme/single_child_layout.h"

#include <QChildEvent>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <deque>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Entrance

// The images entrances render their widgets into. Entrances on a page run together and draw one
// after another, so one image per nesting level (a panel entering inside another that is entering)
// serves them all; fresh panel-sized memory is slow to fault in, and a page opens with several
// panels at once. The images go when the last entrance that has drawn ends (a panel on a hidden
// tab keeps its entrance, undrawn, until it is shown).
class EntranceScratch {
public:
    static void enter() { ++instance().m_drawing; }
    static void leave() {
        if (--instance().m_drawing == 0)
            instance().m_levels.clear();
    }
    // The image for the next level down, at least `pixels` big; released by the guard. When it
    // must grow it grows to `whole` (the widget's full size): the part of a widget in sight
    // changes from frame to frame while its page settles, and fresh memory is slow.
    class Level {
    public:
        Level(const QSize &pixels, const QSize &whole, qreal dpr) {
            EntranceScratch &s = instance();
            if (qsizetype(s.m_levels.size()) <= s.m_depth)
                s.m_levels.resize(size_t(s.m_depth + 1));
            QPixmap &pm = s.m_levels[size_t(s.m_depth++)];
            if (pm.width() < pixels.width() || pm.height() < pixels.height()) {
                pm = QPixmap(whole.expandedTo(pixels).expandedTo(pm.size()));
                // A new pixmap is opaque (the screen's format): cleared through a painter, its
                // corners would turn black and darken every rounded panel's corners as it comes in.
                pm.fill(Qt::transparent);
            }
            pm.setDevicePixelRatio(dpr);
            m_image = &pm;
        }
        ~Level() { --instance().m_depth; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
        QPixmap &image() const { return *m_image; }

    private:
        QPixmap *m_image;
    };
    static qsizetype levels() { return qsizetype(instance().m_levels.size()); }

private:
    static EntranceScratch &instance() {
        static EntranceScratch s;
        return s;
    }
    // A deque: a level added while the ones above draw leaves their images where they are.
    std::deque<QPixmap> m_levels;
    qsizetype m_depth = 0;
    int m_drawing = 0;
};

namespace {

// The part of `widget` its ancestors leave in sight, in its own coordinates.
QRect inSight(const QWidget *widget) {
    QRect r = widget->rect();
    QPoint at; // the widget's corner in the coordinates of `w`'s parent
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        at += w->pos();
        r &= w->parentWidget()->rect().translated(-at);
    }
    return r;
}

// Asks for the body images of the panels in `widget` ahead of their first visible frame.
void prefetchBodiesIn(QWidget *widget);

} // namespace

// Draws its widget faded and moved down while the entrance runs. It exists only for those
// 440 ms; afterwards the widget paints directly again.
class AppearEffect : public QGraphicsEffect {
public:
    explicit AppearEffect(QWidget *target) : QGraphicsEffect(target), m_target(target) {}
    ~AppearEffect() override {
        if (m_drawn)
            EntranceScratch::leave();
    }
    std::function<void()> onFirstDraw;

    void set(qreal opacity, qreal dy) {
        if (opacity == m_opacity && dy == m_dy)
            return;
        const bool grew = dy > m_dy;
        m_opacity = opacity;
        m_dy = dy;
        if (grew)
            updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF &rect) const override {
        return rect.adjusted(0, 0, 0, std::ceil(m_dy) + 1);
    }

protected:
    void draw(QPainter *painter) override {
        if (onFirstDraw) {
            auto first = std::move(onFirstDraw);
            onFirstDraw = nullptr;
            first();
        }
        if (m_opacity <= 0.001) {
            // The unseen frame before the entrance plays: its panels' images are made meanwhile.
            if (!std::exchange(m_prefetched, true))
                prefetchBodiesIn(m_target);
            return;
        }
        const bool first = !std::exchange(m_drawn, true);
        if (first)
            EntranceScratch::enter();
        // Only what can be seen is rendered: a tall panel in a scroll area shows a slice of itself.
        // Drawn lower by dy, what lands in sight comes from up to dy above.
        const QRect source =
            m_target->rect() & inSight(m_target).adjusted(0, -int(std::ceil(m_dy)) - 1, 0, 0);
        if (source.isEmpty())
            return;
        // What sourcePixmap() does, into a shared image: it makes a new one for every frame.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize pixels(int(std::ceil(source.width() * dpr)), int(std::ceil(source.height() * dpr)));
        EntranceScratch::Level level(pixels, m_target->size() * dpr, dpr);
        QPixmap &frame = level.image();
        const QRect used(QPoint(0, 0), pixels);
        {
            QPainter clear(&frame);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / dpr), Qt::transparent);
        }
        // The entrance's first frame paints the panels' bodies directly: it already shapes every
        // text and blurs every shadow for the first time. Their images are made in the frames
        // after, about one per frame, and the rest at the first plain paint.
        PaintCache::HoldBack holdBack(first);
        // Inside the effect's drawing the widget renders itself plainly, not through the effect.
        // The source's corner lands on the image's.
        m_target->render(&frame, QPoint(), QRegion(source), QWidget::DrawChildren);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawPixmap(QRectF(QPointF(source.x(), source.y() + m_dy), QSizeF(pixels) / dpr), frame,
                            QRectF(used));
        painter->restore();
    }

private:
    QWidget *m_target;
    qreal m_opacity = 0;
    qreal m_dy = 0;
    bool m_drawn = false;
    bool m_prefetched = false;
};

AppearAnimator::AppearAnimator(QWidget *target)
    : QObject(target), m_target(target), m_opacity(new AnimatedValue(0, 420, this)),
      m_slide(new AnimatedValue(0.02, 440, this)) {
    setObjectName(QStringLiteral("appearAnimator"));
    connect(m_opacity, &AnimatedValue::valueChanged, this, &AppearAnimator::apply);
    connect(m_slide, &AnimatedValue::valueChanged, this, &AppearAnimator::apply);
    // When both have arrived the effect goes away and the widget paints directly again.
    auto arrive = [this] {
        if (m_opacity->isRunning() || m_slide->isRunning() || m_done)
            return;
        m_done = true;
        if (m_effect) {
            m_effect = nullptr;
            m_target->setGraphicsEffect(nullptr);
        }
        emit changed();
    };
    connect(m_slide, &AnimatedValue::finished, this, arrive);
    connect(m_opacity, &AnimatedValue::finished, this, arrive);
    if (!motion::enabled() || target->graphicsEffect()) {
        // Nothing to play (or the widget already draws through an effect of its own).
        m_opacity->jumpTo(1);
        m_slide->jumpTo(0);
        m_done = true;
        return;
    }
    m_effect = new AppearEffect(target);
    m_effect->onFirstDraw = [this] {
        QMetaObject::invokeMethod(this, &AppearAnimator::startWithPageMates, Qt::QueuedConnection);
    };
    target->setGraphicsEffect(m_effect);
    waiting().append(this);
    apply();
}

AppearAnimator::~AppearAnimator() {
    waiting().removeOne(this);
}

QList<AppearAnimator *> &AppearAnimator::waiting() {
    static QList<AppearAnimator *> list;
    return list;
}

// A panel shown with the page but out of sight (below the fold of a scroll area) is not drawn, so
// its entrance would wait and play when scrolled to, a frame of its own in the middle of the
// scroll. It arrives with the page instead, at once: an entrance nobody sees would only cost
// frames (a long chat has dozens of them). One in sight that has not drawn yet (added since)
// comes in as usual; panels not shown (a hidden tab) keep waiting for their own first frame.
void AppearAnimator::startWithPageMates() {
    const QWidget *window = m_target->window();
    const QList<AppearAnimator *> mates = waiting();
    for (AppearAnimator *a : mates) {
        if (a == this || a->m_target->window() != window || !a->m_target->isVisible())
            continue;
        a->start(!inSight(a->m_target).isEmpty());
    }
    start();
}

qsizetype AppearAnimator::imagesHeld() {
    return EntranceScratch::levels();
}

qreal AppearAnimator::opacity() const {
    return m_opacity->value();
}

qreal AppearAnimator::offsetY() const {
    return m_slide->value() * m_target->height();
}

AppearAnimator *AppearAnimator::of(const QWidget *widget) {
    return widget ? widget->findChild<AppearAnimator *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void AppearAnimator::start(bool seen) {
    if (m_started || m_done)
        return;
    m_started = true;
    waiting().removeOne(this);
    if (seen) {
        m_opacity->animateTo(1);
        m_slide->animateTo(0);
        return;
    }
    // In its place at once, painting directly.
    m_opacity->jumpTo(1);
    m_slide->jumpTo(0);
    m_done = true;
    if (m_effect) {
        m_effect = nullptr;
        m_target->setGraphicsEffect(nullptr);
    }
    emit changed();
}

void AppearAnimator::apply() {
    if (m_effect)
        m_effect->set(m_opacity->value(), offsetY());
    emit changed();
}

OrvaneAppear::OrvaneAppear(QWidget *child, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orvaneAppear"));
    auto *layout = new SingleChildLayout(this);
    Q_UNUSED(layout);
    attach(this);
    setChild(child);
}

void OrvaneAppear::setChild(QWidget *child) {
    static_cast<SingleChildLayout *>(layout())->setWidget(child);
    m_child = child;
}

AppearAnimator *OrvaneAppear::attach(QWidget *widget) {
    if (AppearAnimator *existing = AppearAnimator::of(widget))
        return existing;
    return new AppearAnimator(widget);
}

// ---------------------------------------------------------------------------------------------
// Lift

LiftFrame::LiftFrame(QWidget *child, QWidget *parent) : QWidget(parent), m_motion(new LiftMotion(this)) {
    auto *layout = new SingleChildLayout(this);
    layout->setPlace([this](const QRectF &rest) { return m_motion->place(rest); });
    connect(m_motion, &LiftMotion::changed, this, &LiftFrame::layoutChild);
    setChild(child);
}

void LiftFrame::setChild(QWidget *child) {
    static_cast<SingleChildLayout *>(layout())->setWidget(child);
    m_child = child;
    if (child)
        setSizePolicy(child->sizePolicy());
    layoutChild();
}

qreal LiftFrame::scale() const {
    return m_motion->scale();
}
qreal LiftFrame::offsetY() const {
    return m_motion->offsetY();
}
qreal LiftFrame::targetScale() const {
    return m_motion->targetScale();
}
qreal LiftFrame::targetOffsetY() const {
    return m_motion->targetOffsetY();
}
int LiftFrame::animationsStarted() const {
    return m_motion->animationsStarted();
}

QSize LiftFrame::sizeHint() const {
    return QWidget::sizeHint();
}
QSize LiftFrame::minimumSizeHint() const {
    return QWidget::minimumSizeHint();
}

void LiftFrame::setTargets(qreal scale, qreal offsetY) {
    m_motion->setTargets(scale, offsetY);
}

void LiftFrame::setReserveEnabled(bool on) {
    m_reserve = on;
    layoutChild();
}

int LiftFrame::reserve() const {
    if (!m_reserve)
        return 0;
    // Room for the largest growth and lift the wrappers use (1.008 and 2 px).
    return int(std::ceil(qMax(width(), height()) * 0.004 + 2));
}

void LiftFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutChild();
}

void LiftFrame::layoutChild() {
    auto *layout = static_cast<SingleChildLayout *>(this->layout());
    const int r = reserve();
    if (layout->contentsMargins() != QMargins(r, r, r, r))
        layout->setContentsMargins(r, r, r, r);
    layout->replace();
}

OrvaneHoverLift::OrvaneHoverLift(QWidget *child, bool enabled, qreal hoverScale, qreal pressScale,
                                 QWidget *parent)
    : LiftFrame(child, parent), m_enabled(enabled), m_hoverScale(hoverScale), m_pressScale(pressScale) {
    setObjectName(QStringLiteral("orvaneHoverLift"));
    setAttribute(Qt::WA_Hover);
    setReserveEnabled(enabled);
    pointer::watch();
    watch(this);
}

void OrvaneHoverLift::setLiftEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_hovered = m_pressed = false;
    setReserveEnabled(enabled);
    refresh();
}

void OrvaneHoverLift::refresh() {
    if (!m_enabled) {
        setTargets(1, 0);
        return;
    }
    const qreal s = m_pressed ? m_pressScale : m_hovered ? m_hoverScale : 1.0;
    setTargets(s, m_hovered && !m_pressed ? -1.5 : 0.0);
}

void OrvaneHoverLift::watch(QObject *object) {
    if (object != this)
        object->installEventFilter(this);
    for (QObject *c : object->children())
        if (c->isWidgetType())
            watch(c);
}

void OrvaneHoverLift::childEvent(QChildEvent *event) {
    LiftFrame::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        watch(event->child());
}

bool OrvaneHoverLift::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *ce = static_cast<QChildEvent *>(event); ce->child()->isWidgetType())
            watch(ce->child());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_enabled && !m_pressed) {
            m_pressed = true;
            refresh();
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchCancel:
    case QEvent::UngrabMouse:
        if (m_pressed) {
            m_pressed = false;
            // A finger lifted leaves no hover behind.
            if (pointer::touchActive())
                m_hovered = false;
            refresh();
        }
        break;
    default:
        break;
    }
    return LiftFrame::eventFilter(watched, event);
}

bool OrvaneHoverLift::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHovered(!pointer::touchActive());
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        if (m_hovered || m_pressed) {
            m_hovered = m_pressed = false;
            refresh();
        }
        break;
    default:
        break;
    }
    return LiftFrame::event(event);
}

void OrvaneHoverLift::setHovered(bool hovered) {
    if (!m_enabled || hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Glass

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t) {
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Premultiplied mixing keeps a fade to transparent from going grey.
    const qreal aa = a.alphaF(), ba = b.alphaF();
    const qreal alpha = motion::lerp(aa, ba, t);
    if (alpha <= 0)
        return QColor(Qt::transparent);
    auto ch = [&](qreal x, qreal y) { return qBound(0.0, motion::lerp(x * aa, y * ba, t) / alpha, 1.0); };
    return QColor::fromRgbF(float(ch(a.redF(), b.redF())), float(ch(a.greenF(), b.greenF())),
                            float(ch(a.blueF(), b.blueF())), float(alpha));
}

Decoration mixDecoration(const Decoration &a, const Decoration &b, qreal t) {
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    Decoration d = b;
    if (a.fill.size() == b.fill.size()) {
        for (int i = 0; i < d.fill.size(); ++i)
            d.fill[i].second = mix(a.fill[i].second, b.fill[i].second, t);
    }
    d.border = mix(a.border, b.border, t);
    d.borderWidth = motion::lerp(a.borderWidth, b.borderWidth, t);
    d.radius = motion::lerp(a.radius, b.radius, t);
    if (a.shadows.size() == b.shadows.size()) {
        for (int i = 0; i < d.shadows.size(); ++i)
            d.shadows[i].color = mix(a.shadows[i].color, b.shadows[i].color, t);
    }
    return d;
}

QMargins mixMargins(const QMargins &a, const QMargins &b, qreal t) {
    return QMargins(qRound(motion::lerp(a.left(), b.left(), t)), qRound(motion::lerp(a.top(), b.top(), t)),
                    qRound(motion::lerp(a.right(), b.right(), t)),
                    qRound(motion::lerp(a.bottom(), b.bottom(), t)));
}

} // namespace

// The painted panel: decoration, clip, padding.
class GlassSurface : public QWidget {
public:
    GlassSurface(const Decoration &decoration, const QMargins &padding)
        : m_from(decoration), m_to(decoration), m_padFrom(padding), m_padTo(padding),
          m_look(new AnimatedValue(1, 260, this)), m_pad(new AnimatedValue(1, 260, this)),
          m_content(new QWidget(this)) {
        setObjectName(QStringLiteral("glassSurface"));
        m_content->setObjectName(QStringLiteral("glassContent"));
        ShadowUnderlay::markHost(m_content);
        auto *outer = new QVBoxLayout(this);
        outer->setSpacing(0);
        outer->setContentsMargins(padding);
        outer->addWidget(m_content);
        m_underlay = new ShadowUnderlay(this);
        m_underlay->setShadows(decoration.shadows, decoration.radius);
        connect(m_look, &AnimatedValue::valueChanged, this, [this] {
            const Decoration d = current();
            if (m_underlay)
                m_underlay->setShadows(d.shadows, d.radius);
            updateClip();
            update();
        });
        connect(m_pad, &AnimatedValue::valueChanged, this, [this] {
            layout()->setContentsMargins(mixMargins(m_padFrom, m_padTo, m_pad->value()));
            updateClip();
        });
    }
    ~GlassSurface() override { delete m_underlay; }

    QWidget *content() const { return m_content; }
    Decoration current() const { return mixDecoration(m_from, m_to, m_look->value()); }
    const Decoration &target() const { return m_to; }
    // Asks for the body image its next plain paint will want.
    void prefetchBody() const {
        if (!m_look->isRunning())
            prefetchDecorationBody(size(), devicePixelRatioF(), m_to);
    }

    void setDecoration(const Decoration &d) {
        if (d == m_to)
            return;
        m_from = current();
        m_to = d;
        m_look->jumpTo(0);
        m_look->animateTo(1);
    }
    void setPadding(const QMargins &p) {
        if (p == m_padTo)
            return;
        m_padFrom = layout()->contentsMargins();
        m_padTo = p;
        m_pad->jumpTo(0);
        m_pad->animateTo(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        if (m_look->isRunning())
            paintDecorationBody(p, QRectF(rect()), current());
        else
            paintDecorationBodyCached(p, rect(), m_to);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        updateClip();
    }

private:
    // Children are clipped to the rounded rectangle only when the padding lets them reach into a
    // corner; a mask is aliased, so it is not used when nothing would cross it.
    void updateClip() {
        const Decoration d = current();
        const QMargins pad = layout()->contentsMargins();
        const int least = qMin(qMin(pad.left(), pad.right()), qMin(pad.top(), pad.bottom()));
        if (least >= d.radius * 0.3 || m_content->size().isEmpty()) {
            if (!m_content->mask().isEmpty())
                m_content->clearMask();
            return;
        }
        QPainterPath path;
        const qreal r = qMin(d.radius, qMin(width(), height()) / 2.0);
        path.addRoundedRect(QRectF(rect()).translated(-m_content->pos()), r, r);
        m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    Decoration m_from, m_to;
    QMargins m_padFrom, m_padTo;
    AnimatedValue *m_look;
    AnimatedValue *m_pad;
    QWidget *m_content;
    QPointer<ShadowUnderlay> m_underlay;
};

namespace {

void prefetchBodiesIn(QWidget *widget) {
    // By name: the surface has no meta-object of its own for findChildren to tell it by.
    for (QWidget *w : widget->findChildren<QWidget *>(QStringLiteral("glassSurface")))
        if (auto *surface = dynamic_cast<GlassSurface *>(w); surface && surface->isVisibleTo(widget))
            surface->prefetchBody();
}

} // namespace

OrvaneGlass::OrvaneGlass(QWidget *child, const GlassOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("orvaneGlass"));
    OrvaneAppear::attach(this);
    m_surface = new GlassSurface(decoration(), options.padding);
    auto *layout = new SingleChildLayout(this);
    if (options.hoverLift) {
        m_lift = new OrvaneHoverLift(m_surface, true, 1.003, 0.996);
        layout->setWidget(m_lift);
    } else {
        layout->setWidget(m_surface);
    }
    if (child)
        setChild(child);
    connect(&ThemeState::current(), &ThemeState::changed, this, &OrvaneGlass::restyle);
}

void OrvaneGlass::setChild(QWidget *child) {
    QWidget *area = m_surface->content();
    QLayout *l = area->layout();
    if (!l) {
        l = new QVBoxLayout(area);
        l->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != child)
            w->deleteLater();
        delete item;
    }
    if (child)
        l->addWidget(child);
}

QWidget *OrvaneGlass::child() const {
    QLayout *l = m_surface->content()->layout();
    if (!l || l->count() != 1)
        return nullptr;
    return l->itemAt(0)->widget();
}

void OrvaneGlass::setContentLayout(QLayout *layout) {
    QWidget *area = m_surface->content();
    if (QLayout *old = area->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        delete old;
    }
    area->setLayout(layout);
}

QWidget *OrvaneGlass::content() const {
    return m_surface->content();
}
QWidget *OrvaneGlass::surface() const {
    return m_surface;
}

void OrvaneGlass::setStrong(bool strong) {
    m_options.strong = strong;
    restyle();
}

void OrvaneGlass::setTinted(bool tinted) {
    m_options.tinted = tinted;
    restyle();
}

void OrvaneGlass::setRadius(qreal radius) {
    m_options.radius = radius;
    restyle();
}

void OrvaneGlass::setPadding(const QMargins &padding) {
    m_options.padding = padding;
    m_surface->setPadding(padding);
}

void OrvaneGlass::setOptions(const GlassOptions &options) {
    const bool lift = options.hoverLift;
    m_options = options;
    m_options.hoverLift = m_lift != nullptr;
    if (m_lift)
        m_lift->setLiftEnabled(lift);
    m_surface->setPadding(options.padding);
    restyle();
}

Decoration OrvaneGlass::decoration() const {
    return OrvaneVisuals::glass(ThemeState::current().dark(), m_options.tinted, m_options.strong,
                                m_options.radius);
}

void OrvaneGlass::restyle() {
    m_surface->setDecoration(decoration());
}

OrvaneGlass *glassBox(QWidget *child, const QColor &background, qreal radius, const QMargins &padding) {
    GlassOptions o;
    o.radius = radius;
    o.padding = padding;
    o.strong = background.rgba() == OrvaneVisuals::cardStrong(true).rgba() ||
               background.rgba() == OrvaneVisuals::cardStrong(false).rgba();
    return new OrvaneGlass(child, o);
}

OrvaneGlass *glassPanel(QWidget *child) {
    auto *panel =
        glassBox(child, OrvaneVisuals::card(ThemeState::current().dark()), 24, QMargins(18, 18, 18, 18));
    panel->setSizePolicy(QSizePolicy::Expanding, panel->sizePolicy().verticalPolicy());
    return panel;
}

// ---------------------------------------------------------------------------------------------
// Solid bar

OrvaneSolidBar::OrvaneSolidBar(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) {
    setObjectName(QStringLiteral("orvaneSolidBar"));
    ShadowUnderlay::markHost(this);
    m_underlay = new ShadowUnderlay(this);
    restyle();
    connect(&ThemeState::current(), &ThemeState::changed, this, &OrvaneSolidBar::restyle);
}

OrvaneSolidBar::~OrvaneSolidBar() {
    delete m_underlay;
}

void OrvaneSolidBar::restyle() {
    if (m_underlay)
        m_underlay->setShadows(OrvaneVisuals::solidBar(ThemeState::current().dark(), m_radius).shadows,
                               m_radius);
    update();
}

void OrvaneSolidBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintDecorationBodyCached(p, rect(), OrvaneVisuals::solidBar(ThemeState::current().dark(), m_radius));
}
