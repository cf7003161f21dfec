#pragma once

#include "theme/app_theme.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

class AnimatedValue;
class LiftMotion;
class QLayout;
class QVBoxLayout;

// Panels and their gentle motions. Every wrapper here hosts one child (or, for OrvaneGlass, a
// layout), fills itself with it and composes in layouts like any widget. Shadows are painted
// beneath the panel by a sibling layer in the nearest page-level ancestor, so they are not cut by
// the plain container widgets between.

// Fades and slides its child in once: starts transparent and 2 % of its height lower; after its
// first frame it reaches full opacity in 420 ms and its place in 440 ms (ease-out cubic).
class OrvaneAppear : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneAppear(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // Plays the same entrance on `widget` itself (once). Returns its animator.
    static class AppearAnimator *attach(QWidget *widget);

private:
    QPointer<QWidget> m_child;
};

// The entrance of one widget: opacity and downward offset (pixels) over time.
class AppearAnimator : public QObject {
    Q_OBJECT
public:
    explicit AppearAnimator(QWidget *target);
    ~AppearAnimator() override;

    qreal opacity() const;
    qreal offsetY() const;
    bool isDone() const { return m_done; }
    // The animator attached to `widget`, or null.
    static AppearAnimator *of(const QWidget *widget);
    // The images running entrances render into: one per level of entrances inside entrances,
    // shared by all the entrances drawing at once, none when no entrance is drawing.
    static qsizetype imagesHeld();

signals:
    void changed();

private:
    // Plays the entrance, or (not `seen`) puts the widget in its place at once.
    void start(bool seen = true);
    void startWithPageMates();
    void apply();
    // Entrances not started yet.
    static QList<AppearAnimator *> &waiting();

    QWidget *m_target;
    AnimatedValue *m_opacity;
    AnimatedValue *m_slide;
    class AppearEffect *m_effect = nullptr;
    bool m_started = false;
    bool m_done = false;
};

// Base of the wrappers that lift and scale their child: the child rests inset by a small reserve
// and is scaled around its centre and moved up inside it.
class LiftFrame : public QWidget {
    Q_OBJECT
public:
    explicit LiftFrame(QWidget *child, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    qreal scale() const;
    qreal offsetY() const;
    // Targets of the animations (what the state asks for).
    qreal targetScale() const;
    qreal targetOffsetY() const;
    // Animations started so far (scale + offset), for tests.
    int animationsStarted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void setTargets(qreal scale, qreal offsetY);
    void setReserveEnabled(bool on);
    void resizeEvent(QResizeEvent *event) override;
    void layoutChild();

private:
    int reserve() const;

    QPointer<QWidget> m_child;
    LiftMotion *m_motion;
    bool m_reserve = true;
};

// Hover and press feedback: scale `pressScale` while pressed, else `hoverScale` while hovered,
// else 1; lifted 1.5 px while hovered and not pressed; 220 ms, ease-out cubic. Pointer events
// still reach the child. Hover follows a real mouse only (see pointer::touchActive).
class OrvaneHoverLift : public LiftFrame {
    Q_OBJECT
public:
    explicit OrvaneHoverLift(QWidget *child = nullptr, bool enabled = true, qreal hoverScale = 1.003,
                             qreal pressScale = 0.996, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    void setLiftEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void refresh();
    void watch(QObject *object);
    void setHovered(bool hovered);

    bool m_enabled;
    qreal m_hoverScale;
    qreal m_pressScale;
    bool m_hovered = false;
    bool m_pressed = false;
};

// Options of a glass panel.
struct GlassOptions {
    QMargins padding{18, 18, 18, 18};
    qreal radius = 24;
    bool strong = false;
    bool tinted = false;
    bool hoverLift = false;
};

// The frosted panel used everywhere: decoration OrvaneVisuals::glass(dark, tinted, strong, radius)
// in the palette of ThemeState, content clipped to the rounded rectangle, padding and decoration
// changes (a change of ThemeState too) animated over 260 ms, an entrance (OrvaneAppear) and,
// optionally, hover lift (OrvaneHoverLift, 1.003 / 0.996).
//
//   auto *panel = new OrvaneGlass(nullptr, {.padding = {20, 20, 20, 20}, .radius = 30});
//   auto *form = new QVBoxLayout;          // the panel hosts a layout...
//   panel->setContentLayout(form);
//   new OrvaneGlass(someWidget);           // ...or a single child
class OrvaneGlass : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneGlass(QWidget *child = nullptr, const GlassOptions &options = {},
                         QWidget *parent = nullptr);

    // The single child shown inside the padding (replaces the previous one, which is deleted).
    void setChild(QWidget *child);
    QWidget *child() const;
    // Hosts `layout` inside the padding instead of a single child.
    void setContentLayout(QLayout *layout);
    // The widget inside the padding that holds the child or the layout.
    QWidget *content() const;
    // The painted panel (inside the hover-lift reserve when hoverLift is on).
    QWidget *surface() const;

    const GlassOptions &options() const { return m_options; }
    // Changes animate over 260 ms.
    void setStrong(bool strong);
    void setTinted(bool tinted);
    void setRadius(qreal radius);
    void setPadding(const QMargins &padding);
    void setOptions(const GlassOptions &options);
    // The decoration the panel is heading for.
    Decoration decoration() const;

private:
    void restyle();

    GlassOptions m_options;
    class GlassSurface *m_surface;
    OrvaneHoverLift *m_lift = nullptr;
};

// A page panel of the home shell: strong exactly when `background` is the `cardStrong` colour (of
// either palette).
OrvaneGlass *glassBox(QWidget *child, const QColor &background, qreal radius, const QMargins &padding);
// A full-width section of an administration page: `glassBox` on `card`, radius 24, padding 18.
OrvaneGlass *glassPanel(QWidget *child);

// A header, top bar or bottom bar: OrvaneVisuals::solidBar(dark, radius) in the palette of
// ThemeState, hosting a layout.
class OrvaneSolidBar : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneSolidBar(qreal radius = 22, QWidget *parent = nullptr);
    ~OrvaneSolidBar() override;
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    qreal m_radius;
    QPointer<class ShadowUnderlay> m_underlay;
};
