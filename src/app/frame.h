#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class OrvaneCursorOverlay;

// The application window: title "Inicia sesión", the theme of `loginDarkMode` (rebuilt whenever
// the flag changes), and the screen shown, wrapped in the cursor overlay. The Navigator drives
// which screen that is.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    explicit AppFrame(QWidget *parent = nullptr);
    ~AppFrame() override;

    QWidget *current() const;
    int depth() const { return int(m_stack.size()); }
    OrvaneCursorOverlay *overlay() const { return m_overlay; }
    bool isDark() const { return m_dark; }

    void replace(QWidget *screen);
    void push(QWidget *screen);
    void pop();
    // Drops every screen and shows `screen`.
    void resetTo(QWidget *screen);

signals:
    void currentChanged(QWidget *screen);
    void themeApplied(bool dark);

private:
    void applyTheme(bool dark);
    void showScreen(QWidget *screen);
    static void discard(QWidget *screen);

    OrvaneCursorOverlay *m_overlay;
    QList<QPointer<QWidget>> m_stack;
    bool m_dark = false;
};
