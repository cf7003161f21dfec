#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class OrvaneCursorOverlay;

// The application window: title "Inicia sesión", the look of ThemeState (which follows
// `loginDarkMode` until the shell sets its own), a cross-fade when the look changes, and the screen
// shown, wrapped in the cursor overlay. The Navigator drives which screen that is.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    explicit AppFrame(QWidget *parent = nullptr);
    ~AppFrame() override;

    QWidget *current() const;
    int depth() const { return int(m_stack.size()); }
    OrvaneCursorOverlay *overlay() const { return m_overlay; }
    // The picture of the previous look fading out after a theme change, or null.
    QWidget *themeFade() const { return m_fade; }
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
    void showScreen(QWidget *screen);
    static void discard(QWidget *screen);
    void startThemeFade();

    OrvaneCursorOverlay *m_overlay;
    QList<QPointer<QWidget>> m_stack;
    QPointer<QWidget> m_fade;
    bool m_dark = false;
};
