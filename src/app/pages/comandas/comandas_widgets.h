#pragma once

#include "app/pages/comandas/comandas_controller.h"
#include "theme/accessible_items.h"

#include <QList>
#include <QWidget>

// The table of a comanda in an accent chip.
class MesaChip : public QWidget {
    Q_OBJECT
public:
    explicit MesaChip(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The history's cards, painted: only the cards inside the exposed area are drawn, so a history of
// any length scrolls without a stall. Each card: the status symbol and word ("Impresa" or
// "Pendiente"), the table (and holder), the items in at most three lines cut with an ellipsis, and
// the printing time when there is one. Each card is an accessible list item.
class HistorialComandasList : public QWidget, public accessible::ItemSource {
    Q_OBJECT
public:
    explicit HistorialComandasList(QWidget *parent = nullptr);

    void setCards(QList<ComandaHistorial> cards);
    const QList<ComandaHistorial> &cards() const { return m_cards; }
    // The card drawn at `y` (-1 for none), and the cards painted by the last paint.
    int cardAt(int y) const;
    int cardsPaintedLastTime() const { return m_lastPainted; }
    // Where card `index` lies at the current width.
    QRect cardRect(int index) const;

    int accessibleItemCount() const override { return int(m_cards.size()); }
    QString accessibleItemName(int index) const override;
    QString accessibleItemDescription(int index) const override { return m_cards.at(index).items; }
    QRect accessibleItemRect(int index) const override { return cardRect(index); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Heights of the cards at `width`, and their tops (one more entry: the total).
    QList<int> tops(int width) const;
    int cardHeight(const ComandaHistorial &card, int width) const;
    void relayout();

    QList<ComandaHistorial> m_cards;
    QList<int> m_tops;
    int m_layoutWidth = -1;
    int m_lastPainted = 0;
};
