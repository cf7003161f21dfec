#pragma once

#include <QAbstractButton>
#include <QPointer>

class LiftMotion;
class SingleChildLayout;

// The base of every painted control that is pressed: cards, rows, navigation entries, icon
// buttons. A real button: it takes keyboard focus (Tab), activates with Enter, Return and Space
// (clicked()), shows an accent focus ring when focused from the keyboard, and is exposed to
// accessibility as a button named by its text (for an icon-only button, set the action with
// setAccessibleName, e.g. "Modo oscuro").
//
// It plays the tap-card motion: scale `hoverScale` while hovered (a real mouse only; touch leaves
// no hover behind), 0.996 while pressed, lifted 2 px while hovered and not pressed; 220 ms,
// ease-out cubic. Pressed and dragged out, it goes back without a click.
//
// Its face is either a child content (setContent: a panel, a row of labels; it scales and lifts
// with the button) or painted by a subclass overriding paintFace(). Without either it paints a
// glass card with its icon and text.
//
//   auto *card = new TapButton(QStringLiteral("Mesa 4"));
//   card->setContent(new OrvaneGlass(tableView));
//   connect(card, &TapButton::clicked, this, [this] { abrirMesa(4); });
class TapButton : public QAbstractButton {
    Q_OBJECT
public:
    // Hover scales of the uses.
    static constexpr qreal kShellHoverScale = 1.006; // settings rows, dashboard quick actions
    static constexpr qreal kFloorHoverScale = 1.008; // table, dish and holder grids, menus
    static constexpr qreal kPressScale = 0.996;
    static constexpr qreal kHoverLift = 2;

    explicit TapButton(QWidget *parent = nullptr);
    explicit TapButton(const QString &text, QWidget *parent = nullptr);

    // The widget drawn as the face (replaces and deletes the previous one; null for a painted face).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void setHoverScale(qreal scale);
    qreal hoverScale() const { return m_hoverScale; }
    // Scale while pressed (0.996 unless set) and lift while hovered (2 px unless set).
    void setPressScale(qreal scale);
    qreal pressScale() const { return m_pressScale; }
    void setHoverLift(qreal lift);
    qreal hoverLift() const { return m_hoverLift; }
    // Corner radius of the face (the focus ring follows it).
    void setFaceRadius(qreal radius);
    qreal faceRadius() const { return m_faceRadius; }

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return isDown(); }
    // Whether the focus ring is shown (focused from the keyboard).
    bool showsFocusRing() const;
    // Ends a press without a click (e.g. the list scrolled away under the pointer).
    void cancel();

    // Motion, for tests: current and target values, and animations started so far.
    qreal scale() const;
    qreal offsetY() const;
    qreal targetScale() const;
    int animationsStarted() const;
    // Where the face is drawn now (the resting area scaled and lifted).
    QRectF faceRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Paints the face in `rect` (already scaled and lifted).
    virtual void paintFace(QPainter &painter, const QRectF &rect);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHovered(bool hovered);
    void refresh();
    void relayout();
    int reserve() const;
    QRectF restRect() const;
    QFont faceFont() const;

    LiftMotion *m_motion;
    SingleChildLayout *m_layout;
    QPointer<QWidget> m_content;
    class FocusRingLayer *m_ring;
    qreal m_hoverScale = kFloorHoverScale;
    qreal m_pressScale = kPressScale;
    qreal m_hoverLift = kHoverLift;
    qreal m_faceRadius = 22;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};
