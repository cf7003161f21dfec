#pragma once

#include "theme/tap_button.h"

#include <QList>
#include <QWidget>

// A holder or table card: an icon and the name on one line; the selected one in the accent colour.
class HistorialCard : public TapButton {
    Q_OBJECT
public:
    HistorialCard(const QString &icon, const QString &nombre, QWidget *parent = nullptr);
    const QString &nombre() const { return m_nombre; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintFace(QPainter &painter, const QRectF &rect) override;

private:
    QString m_icon;
    QString m_nombre;
    bool m_selected = false;
};

// Cards in as many columns as fit cells at most `maxWidth` wide, `ratio` times as wide as high,
// spacing 10.
class HistorialCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    HistorialCardGrid(int maxWidth, qreal ratio, QWidget *parent = nullptr);
    void setCards(const QList<HistorialCard *> &cards);
    const QList<HistorialCard *> &cards() const { return m_cards; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columns(int width) const;
    int m_maxWidth;
    qreal m_ratio;
    QList<HistorialCard *> m_cards;
};
