#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class AnimatedValue;

// Wraps every screen of the application. On windows at least 900 logical pixels wide it hides the
// system pointer over the window and draws its own above the child (and above transient messages):
// a mint ring (28 px, 36 while pressed) and a small dot, in the palette of ThemeState. Narrower
// windows keep the system pointer. It follows a real mouse only: a touch hides the drawn cursor
// until the mouse moves again. Only the cursor's rectangle is repainted on a move.
class OrvaneCursorOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;

    explicit OrvaneCursorOverlay(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~OrvaneCursorOverlay() override;

    // Replaces the screen shown (the previous one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    // Hands the screen back without deleting it; it stays a hidden child until moved.
    QWidget *takeChild();

    // Whether the drawn cursor is in use (the window is wide enough or has no width yet).
    bool isActive() const;
    QPointF position() const { return m_position; }
    bool isCursorVisible() const { return m_visible; }
    bool isPressed() const { return m_pressed; }
    qreal ringDiameter() const;
    // The area the cursor covers at `position` (ring, dot and the dot's shadow), in overlay pixels.
    QRect cursorRect(const QPointF &position) const;
    // The layer that draws the cursor above the child.
    QWidget *layer() const;
    // The overlay that wraps `widget`'s window (the window itself or a widget in it), or null.
    static OrvaneCursorOverlay *of(const QWidget *widget);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachWindow();
    void moveTo(const QPointF &position, bool visible);
    void setPressed(bool pressed);
    void refreshPointer();
    void repaintCursor();

    QPointer<QWidget> m_child;
    class CursorLayer *m_layer = nullptr;
    QPointer<QObject> m_window;
    AnimatedValue *m_ring;
    QPointF m_position;
    bool m_visible = false;
    bool m_pressed = false;
    bool m_pointerHidden = false;
    QRect m_painted;
};
