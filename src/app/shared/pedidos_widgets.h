#pragma once

#include "net/api.h"
#include "theme/accessible_items.h"
#include "theme/tap_button.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

class AnimatedValue;

// The dish grid: a painted grid that draws only the cells in view, so thousands of dishes filter
// and scroll without a widget per dish. By default 3 columns (cells 1.6 wide per 1 high) when the
// grid itself is at least 700 wide, else 2 (1.4); spacing 10. With a cell limit, as many columns as
// keep the cells at most that wide, sharing the width at a fixed aspect. A dish in the cart shows
// its icon and name in the accent, a highlighted card and an "x<cantidad>" pill in its top-right
// corner. A click, or Enter / Space on the current cell (arrows move it), activates a dish; so does
// the press action of the dish's accessible button.
class PlatoGrid : public QAbstractScrollArea, public accessible::ItemSource {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr int kWideMin = 700;

    explicit PlatoGrid(QWidget *parent = nullptr);

    void setPlatos(const QList<api::Plato> &platos);
    const QList<api::Plato> &platos() const { return m_platos; }
    // How many units of a dish the cart holds (0: not in the cart).
    void setCantidades(std::function<int(const QString &)> cantidad);
    // The cart changed: repaint the cells in view.
    void refreshCantidades();
    // Cells at most `maxWidth` wide, `aspect` times as wide as high, `spacing` apart, in the fewest
    // columns that keep them that narrow (never fewer than one).
    void setCellLimit(int maxWidth, qreal aspect, int spacing = kSpacing);
    int spacing() const { return m_spacing; }

    int columns() const;
    QSizeF cellSize() const;
    // The cell of dish `index` in viewport coordinates, and the dish under `pos` (-1 for none).
    QRectF cellRect(int index) const;
    int indexAt(const QPoint &pos) const;
    int currentIndex() const { return m_current; }
    // Cells painted by the last paint (those in view), for tests and benchmarks.
    int lastPaintedCells() const { return m_lastPainted; }

    QAccessible::Role accessibleItemRole() const override { return QAccessible::Button; }
    int accessibleItemCount() const override { return int(m_platos.size()); }
    QString accessibleItemName(int index) const override;
    QString accessibleItemDescription(int index) const override;
    QRect accessibleItemRect(int index) const override;
    int accessibleCurrentItem() const override { return m_platos.isEmpty() ? -1 : m_current; }
    bool accessibleItemPressable(int) const override { return true; }
    void accessiblePressItem(int index) override;

signals:
    void platoActivado(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollRange();
    void ensureVisible(int index);
    void paintCell(QPainter &p, const QRectF &r, const api::Plato &plato, bool hovered, bool current) const;

    QList<api::Plato> m_platos;
    std::function<int(const QString &)> m_cantidad;
    int m_maxCellWidth = 0; // 0: the default two or three columns
    qreal m_aspect = 1;
    int m_spacing = kSpacing;
    int m_hover = -1;
    int m_pressed = -1;
    int m_current = 0;
    int m_lastPainted = 0;
};

// A table card of the phone layout: a table icon and the name on one line; the selected one is
// drawn in the accent colour.
class PedidosMesaCard : public TapButton {
    Q_OBJECT
public:
    explicit PedidosMesaCard(const api::Mesa &mesa, QWidget *parent = nullptr);
    const api::Mesa &mesa() const { return m_mesa; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintFace(QPainter &painter, const QRectF &rect) override;

private:
    api::Mesa m_mesa;
    bool m_selected = false;
};

// The cards of the phone layout in 2 columns, cells 1.45 wide per 1 high, spacing 10.
class MesaCardsGrid : public QWidget {
    Q_OBJECT
public:
    explicit MesaCardsGrid(QWidget *parent = nullptr);
    void setCards(const QList<PedidosMesaCard *> &cards);
    const QList<PedidosMesaCard *> &cards() const { return m_cards; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<PedidosMesaCard *> m_cards;
};

// The entries of the table drop-down: a table icon (18 px) and the name on one line. The selected
// table, or the one under the pointer, is highlighted: a faint accent background (alpha 0x12 light,
// 0x1A dark), an accent border at 42 %, icon and text in the accent; the highlight fades in and out
// over 160 ms (ease-out cubic).
class MesaOptionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHighlightMs = 160;
    static constexpr int kRowHeight = 40;

    explicit MesaOptionDelegate(QAbstractItemView *view);

    // How highlighted a row is now (0..1) and where it is heading.
    qreal highlight(int row) const;
    qreal highlightTarget(int row) const;
    // The row under the pointer (-1 for none); drives the hover highlight.
    void setHoveredRow(int row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AnimatedValue *value(int row) const;
    bool isSelectedRow(int row) const;

    QAbstractItemView *m_view;
    QObject *m_viewport = nullptr;
    mutable QHash<int, AnimatedValue *> m_values;
    int m_hover = -1;
};
