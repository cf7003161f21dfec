#pragma once

#include "app/pages/ventas/ventas_controller.h"

#include "theme/accessible_items.h"

#include <QAbstractScrollArea>
#include <QJsonObject>
#include <QList>
#include <QWidget>

// The closed accounts of the day as painted glass cards, one under another in the order received.
// Only the cards in view are drawn, so a day of thousands of accounts scrolls without a widget per
// account. A card: holder and amount with an edit and a delete button, then table and time, then
// one row per dish. Click the buttons, or with the keyboard move the current card (arrows) and
// press Enter (edit) or Delete. Each card is an accessible item whose two buttons press as clicks.
class VentasCardList : public QAbstractScrollArea, public accessible::ItemSource {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr int kPadding = 14;
    static constexpr int kHeaderHeight = 34;
    static constexpr int kSubHeight = 22;
    static constexpr int kItemHeight = 22;

    explicit VentasCardList(QWidget *parent = nullptr);

    void setVentas(const CuentasCerradas &ventas);
    int count() const { return int(m_ventas.size()); }
    // Height of card `index` and its rectangle in viewport coordinates.
    int cardHeight(int index) const;
    QRect cardRect(int index) const;
    QRect editRect(int index) const;
    QRect deleteRect(int index) const;
    int indexAt(const QPoint &pos) const;
    int currentIndex() const { return m_current; }
    // Cards drawn by the last paint (those in view), for tests and benchmarks.
    int lastPaintedCards() const { return m_lastPainted; }

    int accessibleItemCount() const override { return count(); }
    QString accessibleItemName(int index) const override;
    QString accessibleItemDescription(int index) const override;
    QRect accessibleItemRect(int index) const override;
    int accessibleCurrentItem() const override { return m_ventas.isEmpty() ? -1 : m_current; }
    QStringList accessibleItemButtons(int index) const override;
    QRect accessibleButtonRect(int index, int button) const override;
    void accessiblePressButton(int index, int button) override;

signals:
    void editarSolicitado(int index);
    void eliminarSolicitado(int index);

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
    enum class Part { None, Edit, Delete };
    Part partAt(int index, const QPoint &pos) const;
    void updateScrollRange();
    void ensureVisible(int index);
    void paintCard(QPainter &p, int index, bool dark) const;

    CuentasCerradas m_ventas;
    QList<int> m_tops; // top of each card in content coordinates, plus the end
    int m_current = 0;
    int m_hover = -1;
    Part m_hoverPart = Part::None;
    int m_pressed = -1;
    Part m_pressedPart = Part::None;
    int m_lastPainted = 0;
};

// The header bar's surface (the solid bar of the theme).
class VentasHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit VentasHeaderBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
