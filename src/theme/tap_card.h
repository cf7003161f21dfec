#pragma once

#include "theme/tap_button.h"

#include <functional>

// A tappable card around a panel: a TapButton whose face is `child` and whose click runs `onTap`.
// Enter: hovered, scale = hover scale. Leave: neither hovered nor pressed, scale 1. Press: pressed,
// scale 0.996. Release inside: scale back (hover scale while hovered) and `onTap` runs. Release
// outside or a cancel: the same without `onTap`. Lifted 2 px while hovered and not pressed; 220 ms,
// ease-out cubic. Enter, Return and Space tap it from the keyboard.
class AnimatedTapCard : public TapButton {
    Q_OBJECT
public:
    explicit AnimatedTapCard(QWidget *child = nullptr, std::function<void()> onTap = {},
                             qreal hoverScale = kFloorHoverScale, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    QWidget *child() const { return content(); }

signals:
    void tapped();

private:
    std::function<void()> m_onTap;
};
