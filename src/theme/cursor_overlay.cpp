/*
 * Follows the mouse through an event filter on the native window and draws the cursor in a child
 * layer kept on top. Pointer events become calls to moveTo and setPressed; moveTo stores the state
 * first, then refreshPointer swaps the system pointer and repaintCursor marks the squares to
 * redraw. Both of these show the drawn cursor only if the window is wide enough and the pointer is
 * visible, so the two pointers change places together. Nothing is followed until attachWindow
 * finds a native window, which is why it runs again on show, reparenting and a new window id.
 */
#include "theme/cursor_overlay.h"

#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/pointer_input.h"
#include "theme/shadows.h"
#include "theme/single_child_layout.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {
constexpr qreal kRing = 28;
// Reaches 18 pixels from the centre, 4 less than kHalfExtent; a ring that outgrows that square
// would leave its edge behind when it moves.
constexpr qreal kRingPressed = 36;
constexpr qreal kDot = 5;
// Half the side of the square that holds the pressed ring and the dot's halo.
constexpr int kHalfExtent = 22;
} // namespace

// Draws the cursor above the screen; never takes the pointer.
class CursorLayer : public QWidget {
public:
    explicit CursorLayer(OrvaneCursorOverlay *overlay) : QWidget(overlay), m_overlay(overlay) {
        setObjectName(QStringLiteral("cursorLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // Painting nothing is what erases the cursor: the repainted square then shows only the
        // widgets below.
        if (!m_overlay->isActive() || !m_overlay->isCursorVisible())
            return;
        const bool dark = ThemeState::current().dark();
        const QPointF c = m_overlay->position();
        const QColor mint = OrvaneVisuals::mint();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal d = m_overlay->ringDiameter();
        p.setPen(QPen(OrvaneVisuals::withOpacity(mint, dark ? 0.42 : 0.38), 1.0));
        p.setBrush(OrvaneVisuals::withOpacity(mint, dark ? 0.014 : 0.01));
        // The pen straddles the path, so half its width comes off the radius: a 28 pixel ring has
        // its path at 13.5 and its outer edge at 14.
        p.drawEllipse(c, d / 2 - 0.5, d / 2 - 0.5);
        // The dot's mint halo (its shadow shrinks to a point; a pixel of core keeps it visible).
        shadows::paintGlow(p, c, kDot, OrvaneVisuals::withOpacity(mint, 0.28), 10, -1.5);
        p.setPen(QPen(dark ? QColor(255, 255, 255, 199) : QColor(0, 0, 0, 184), 0.4));
        p.setBrush(dark ? Qt::white : Qt::black);
        p.drawEllipse(c, kDot / 2 - 0.2, kDot / 2 - 0.2);
    }

private:
    OrvaneCursorOverlay *m_overlay;
};

OrvaneCursorOverlay::OrvaneCursorOverlay(QWidget *child, QWidget *parent)
    : QWidget(parent), m_ring(new AnimatedValue(kRing, 180, this)) {
    setObjectName(QStringLiteral("orvaneCursorOverlay"));
    // The layer and the layout must exist before setChild, which raises the one and casts the
    // other.
    m_layer = new CursorLayer(this);
    setMouseTracking(true);
    new SingleChildLayout(this);
    setChild(child);
    connect(m_ring, &AnimatedValue::valueChanged, this, &OrvaneCursorOverlay::repaintCursor);
    connect(&ThemeState::current(), &ThemeState::changed, this, &OrvaneCursorOverlay::repaintCursor);
    pointer::watch();
}

OrvaneCursorOverlay::~OrvaneCursorOverlay() {
    // Override cursors form one stack for the whole application, so an entry left on it would keep
    // the pointer hidden after this overlay is gone.
    if (m_pointerHidden)
        QGuiApplication::restoreOverrideCursor();
}

void OrvaneCursorOverlay::setChild(QWidget *child) {
    static_cast<SingleChildLayout *>(layout())->setWidget(child);
    m_child = child;
    // A newly added child is stacked above its siblings and would cover the cursor.
    m_layer->raise();
}

QWidget *OrvaneCursorOverlay::takeChild() {
    QWidget *c = m_child;
    if (!c)
        return nullptr;
    // Hidden and left as a child: taking a widget out of the window while it is being shown (a
    // screen that navigates from its own show event) would make it a window of its own.
    static_cast<SingleChildLayout *>(layout())->setWidget(nullptr, true);
    m_child = nullptr;
    return c;
}

bool OrvaneCursorOverlay::isActive() const {
    // The window's width decides, not the overlay's: at 899 the system pointer stays, at 900 the
    // drawn one takes over.
    const QWidget *w = window();
    // A window that has no width yet counts as wide.
    return w->width() <= 0 || w->width() >= kMinWidth;
}

OrvaneCursorOverlay *OrvaneCursorOverlay::of(const QWidget *widget) {
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    if (auto *self = qobject_cast<OrvaneCursorOverlay *>(window))
        return self;
    return window->findChild<OrvaneCursorOverlay *>();
}

qreal OrvaneCursorOverlay::ringDiameter() const {
    return m_ring->value();
}

QRect OrvaneCursorOverlay::cursorRect(const QPointF &position) const {
    const QPoint c = position.toPoint();
    // The odd side, 45, leaves 22 pixels on each side of the centre pixel: (100.4, 50.6) rounds to
    // (100, 51) and gives x 78 to 122, y 29 to 73.
    return QRect(c.x() - kHalfExtent, c.y() - kHalfExtent, 2 * kHalfExtent + 1, 2 * kHalfExtent + 1);
}

QWidget *OrvaneCursorOverlay::layer() const {
    return m_layer;
}

bool OrvaneCursorOverlay::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::WinIdChange:
        attachWindow();
        break;
    case QEvent::ChildAdded:
        // Still null while the layer itself is being constructed, as that also sends ChildAdded.
        if (m_layer)
            m_layer->raise();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void OrvaneCursorOverlay::attachWindow() {
    QWidget *top = window();
    // The top widget reports Resize and Show, the native window the pointer events. Repeated calls
    // are harmless, since Qt keeps a filter only once per object.
    if (top != this)
        top->installEventFilter(this);
    QWindow *handle = top->windowHandle();
    if (handle == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool OrvaneCursorOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        // The window sees every pointer event, whatever widget is under the pointer.
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (!pointer::isRealMouse(me)) {
                // A finger is no pointer: the drawn cursor goes away until the mouse moves again.
                moveTo(m_position, false);
                setPressed(false);
                break;
            }
            const QPointF pos = mapFrom(window(), me->position());
            // Outside the overlay's own area the system pointer comes back.
            moveTo(pos, rect().contains(pos.toPoint()));
            // The ring shrinks only when the last button is up: with left and right held,
            // releasing one changes nothing.
            if (event->type() == QEvent::MouseButtonPress)
                setPressed(true);
            else if (event->type() == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton)
                setPressed(false);
            break;
        }
        case QEvent::Enter: {
            if (pointer::touchActive())
                break;
            auto *ee = static_cast<QEnterEvent *>(event);
            const QPointF pos = mapFrom(window(), ee->position());
            moveTo(pos, rect().contains(pos.toPoint()));
            break;
        }
        case QEvent::Leave:
        case QEvent::TouchBegin:
        case QEvent::TouchCancel:
            // Keeps the last position and only clears the visible flag.
            moveTo(m_position, false);
            setPressed(false);
            break;
        default:
            break;
        }
    } else if (watched->isWidgetType() && event->type() == QEvent::Resize) {
        // A resize can cross kMinWidth with the mouse at rest: going from 1000 to 800 restores the
        // system pointer and clears the drawn one.
        refreshPointer();
        repaintCursor();
    } else if (event->type() == QEvent::Show) {
        attachWindow();
    }
    // The base returns false, so watched events still reach their targets.
    return QWidget::eventFilter(watched, event);
}

void OrvaneCursorOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Same origin and size as the overlay, so positions need no mapping when painted.
    m_layer->setGeometry(rect());
    m_layer->raise();
    refreshPointer();
}

void OrvaneCursorOverlay::moveTo(const QPointF &position, bool visible) {
    if (position == m_position && visible == m_visible)
        return;
    m_position = position;
    m_visible = visible;
    refreshPointer();
    repaintCursor();
}

void OrvaneCursorOverlay::setPressed(bool pressed) {
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_ring->animateTo(pressed ? kRingPressed : kRing);
}

void OrvaneCursorOverlay::refreshPointer() {
    const bool hide = isActive() && m_visible;
    // Each override pushed is matched by one restore; pushing twice would need two restores to
    // bring the pointer back.
    if (hide == m_pointerHidden)
        return;
    m_pointerHidden = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void OrvaneCursorOverlay::repaintCursor() {
    // Only the square left and the square entered are repainted.
    QRegion dirty(m_painted);
    const bool drawn = isActive() && m_visible;
    // Remembers the square for the next call, which must clear it. A move from (100, 100) to (300,
    // 100) repaints two separate squares; once hidden, the empty rectangle adds nothing.
    m_painted = drawn ? cursorRect(m_position) : QRect();
    dirty += m_painted;
    if (!dirty.isEmpty())
        m_layer->update(dirty);
}
