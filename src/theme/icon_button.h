#pragma once

#include "theme/tap_button.h"

// A round icon-only button (top bars, toolbars): the glyph in textPrimary on a soft circle while
// hovered or pressed. Name the action it runs for accessibility and the tooltip:
//
//   auto *b = new IconButton(QStringLiteral("router"), 24, QStringLiteral("Servidor local"));
class IconButton : public TapButton {
    Q_OBJECT
public:
    IconButton(const QString &icon, int iconSize, const QString &action, QWidget *parent = nullptr);

    void setIcon(const QString &icon);
    // The action it runs: accessible name and tooltip.
    void setAction(const QString &action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter &painter, const QRectF &rect) override;

private:
    QString m_icon;
    int m_iconSize;
};
