#pragma once

#include <QObject>

// The look of the window shown now (dark or light). Widgets read it when they paint and follow
// its change; nothing passes a `dark` flag around.
//
//   connect(&ThemeState::current(), &ThemeState::changed, this, [this] { update(); });
class ThemeState : public QObject {
    Q_OBJECT
public:
    // The stored look of this station (true for dark; absent is light).
    static constexpr char kModoOscuro[] = "modo_oscuro";

    static ThemeState &current(); // process-wide, created at first use
    bool dark() const;
    void setDark(bool dark); // emits changed(dark) only when it differs

signals:
    // Still in the old look: the last moment to take a picture of it (the frame's cross-fade).
    void aboutToChange(bool dark);
    void changed(bool dark);

private:
    ThemeState() = default;
    bool m_dark = false;
};
