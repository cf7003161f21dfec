#pragma once

#include <QObject>

// The look of the window shown now (dark or light). Widgets read it when they paint and follow
// its change; nothing passes a `dark` flag around.
class ThemeState : public QObject {
    Q_OBJECT
public:
    static ThemeState &current();
    bool dark() const { return m_dark; }
    void setDark(bool dark);

signals:
    void changed(bool dark);

private:
    bool m_dark = false;
};
