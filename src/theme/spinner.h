#pragma once

#include <QWidget>

class QVariantAnimation;

// An indeterminate progress ring in the accent: a faint full circle and a turning arc. It turns only
// while shown (and while motion is on); hidden, it costs nothing.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 32, QWidget *parent = nullptr);

    int diameter() const { return m_diameter; }
    void setDiameter(int diameter);
    // Whether the arc is turning now.
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QVariantAnimation *m_turn;
};
