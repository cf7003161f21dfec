#pragma once

#include "theme/glass.h"

#include <functional>

// A tappable card around a panel. Enter: hovered, scale = hover scale. Leave: neither hovered nor
// pressed, scale 1. Press: pressed, scale 0.996. Release inside: scale back (hover scale while
// hovered) and `onTap` runs. Release outside or a cancel: the same without `onTap`. Lifted 2 px
// while hovered and not pressed; 220 ms, ease-out cubic.
class AnimatedTapCard : public LiftFrame {
    Q_OBJECT
public:
    // Hover scales of the uses.
    static constexpr qreal kShellHoverScale = 1.006; // settings rows, dashboard quick actions
    static constexpr qreal kFloorHoverScale = 1.008; // table, dish and holder grids, menus
    static constexpr qreal kPressScale = 0.996;

    explicit AnimatedTapCard(QWidget *child = nullptr, std::function<void()> onTap = {},
                             qreal hoverScale = kFloorHoverScale, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    qreal hoverScale() const { return m_hoverScale; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    // Ends a press without a tap (e.g. the list scrolled away under the pointer).
    void cancel();

signals:
    void tapped();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    std::function<void()> m_onTap;
    qreal m_hoverScale;
    bool m_hovered = false;
    bool m_pressed = false;
};
