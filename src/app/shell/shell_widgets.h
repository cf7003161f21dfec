#pragma once

#include "theme/tap_button.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AnimatedValue;
class IconButton;
class QLineEdit;

// The pieces of the home shell's chrome. Each paints itself from the theme tokens.
namespace shell_ui {

// A font of `px` logical pixels (fractional sizes kept) and `weight`.
QFont font(const QWidget *w, qreal px, QFont::Weight weight);
// The round avatar, `size` logical pixels, for the device pixel ratio of `w`.
QPixmap avatar(const QWidget *w, int size);

} // namespace shell_ui

// One entry of the side bar or the bottom bar: a button for one tab (named by the tab for
// accessibility), selected while its page is shown.
class NavEntry : public TapButton {
    Q_OBJECT
public:
    NavEntry(const QString &tab, const QString &icon, QWidget *parent = nullptr);
    QString tab() const { return text(); }
    QString icon() const { return m_icon; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A count drawn on the entry's icon (the orders waiting to be sent on "Pedidos"); 0 hides it.
    void setBadge(int count);
    int badge() const { return m_badge; }

protected:
    // Fill and border of a selected or hovered entry.
    void paintBackground(QPainter &p, const QRectF &r, qreal radius) const;
    // The badge pill over the top-right corner of the icon drawn in `iconRect`.
    void paintBadge(QPainter &p, const QRectF &iconRect) const;

private:
    QString m_icon;
    bool m_selected = false;
    int m_badge = 0;
};

// One entry of the side bar: icon and name, a thin accent underline under the name of the
// selected or hovered entry, a tinted fill and border when selected, a lighter fill when hovered;
// hover grows it to 1.01 and lifts it 1.5 px, a press shrinks it to 0.992.
class SideNavItem : public NavEntry {
    Q_OBJECT
public:
    SideNavItem(const QString &tab, const QString &icon, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintFace(QPainter &p, const QRectF &rect) override;
};

// One pill of the bottom bar: icon (accent when selected) over the name.
class BottomPill : public NavEntry {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 74;
    BottomPill(const QString &tab, const QString &icon, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintFace(QPainter &p, const QRectF &rect) override;
};

// The profile chip of the top bar: avatar, display name cut to `maxNameWidth`, down arrow.
class ProfileChip : public TapButton {
    Q_OBJECT
public:
    explicit ProfileChip(QWidget *parent = nullptr);
    void setName(const QString &name);
    QString name() const { return m_name; }
    void setMaxNameWidth(int width);
    int maxNameWidth() const { return m_maxNameWidth; }
    // The name as drawn (elided when it does not fit).
    QString shownName() const;
    QFont nameFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter &p, const QRectF &rect) override;

private:
    QString m_name;
    int m_maxNameWidth = 140;
};

// A decorative outlined square with a grid icon (top bar on medium and narrow layouts).
class GridSquare : public QWidget {
    Q_OBJECT
public:
    explicit GridSquare(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The global search box: magnifier button and field on a filled, rounded surface.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    IconButton *button() const { return m_button; }

signals:
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    IconButton *m_button;
};

// Covers the page switcher with the background behind it at an opacity (the page's entrance).
class PageVeil : public QWidget {
    Q_OBJECT
public:
    explicit PageVeil(QWidget *parent);
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity = 0;
};

// The page switcher: one page at a time; a new page fades in while sliding from 5 % to the right.
// Dragging horizontally (mouse or touch) past a fifth of the width, or flicking, asks for the
// neighbouring page.
class ShellPageSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 220;
    explicit ShellPageSwitcher(QWidget *parent = nullptr);
    ~ShellPageSwitcher() override;

    // Shows `page` (taking ownership) and releases the previous one; `animate` plays the entrance.
    void setPage(QWidget *page, bool animate);
    QWidget *page() const { return m_page; }
    bool isAnimating() const;
    // The current page's horizontal offset (entrance or drag).
    int pageOffset() const;

signals:
    // +1: the next page; -1: the previous one.
    void swipeRequested(int direction);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void dragStart(QPointF pos);
    void dragMove(QPointF pos);
    void dragEnd(QPointF pos);

    QPointer<QWidget> m_page;
    AnimatedValue *m_enter;
    AnimatedValue *m_snap;
    PageVeil *m_veil;
    bool m_tracking = false;
    bool m_dragging = false;
    QPointF m_dragOrigin;
    qreal m_dragDx = 0;
    qint64 m_dragStartedMs = 0;
};
