#pragma once

// Painted grids and lists draw their items without a widget per item, so assistive tools (AT-SPI,
// UI Automation) would see one blank control. A painted collection implements ItemSource; the
// factory installed at start gives it an accessible interface with one child per item (and, where
// an item carries its own buttons, one child per button), created only when a tool asks for it.

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace accessible {

class ItemSource {
public:
    virtual ~ItemSource() = default;

    // The collection as a whole: List for lists and grids, Chart for a chart.
    virtual QAccessible::Role accessibleContainerRole() const { return QAccessible::List; }
    // Each item: Button when pressing it does what a tap does, else ListItem.
    virtual QAccessible::Role accessibleItemRole() const { return QAccessible::ListItem; }

    virtual int accessibleItemCount() const = 0;
    virtual QString accessibleItemName(int index) const = 0;
    virtual QString accessibleItemDescription(int index) const {
        (void)index;
        return {};
    }
    // Where item `index` is drawn, in the coordinates of the widget itself (not its viewport).
    virtual QRect accessibleItemRect(int index) const = 0;
    // The item with the keyboard's focus ring (-1 for none).
    virtual int accessibleCurrentItem() const { return -1; }

    // The press of an item, as a tap or Enter on it; items without one have no action.
    virtual bool accessibleItemPressable(int index) const {
        (void)index;
        return false;
    }
    virtual void accessiblePressItem(int index) { (void)index; }

    // Buttons drawn inside an item (edit, delete...): their names, rectangles and presses.
    virtual QStringList accessibleItemButtons(int index) const {
        (void)index;
        return {};
    }
    virtual QRect accessibleButtonRect(int index, int button) const {
        (void)button;
        return accessibleItemRect(index);
    }
    virtual void accessiblePressButton(int index, int button) {
        (void)index;
        (void)button;
    }
};

// Names `widget` and every focusable part inside it that has no name of its own (a calendar's
// day table; its month arrows get names of their own), for widgets made of parts a screen reader
// reaches one by one.
void nameWithParts(QWidget *widget, const QString &name);

// Installs the factory for every ItemSource widget; more calls do nothing. Runs by itself when the
// application starts in any program that links a painted collection.
void install();

// The keyboard moved the current item of `widget`: a screen reader follows the focus to it.
void notifyCurrent(QWidget *widget, int index);
// Item `index` of `widget` changed its name or description (a quantity in the cart).
void notifyItemChanged(QWidget *widget, int index);
// The items of `widget` were replaced.
void notifyReset(QWidget *widget);

} // namespace accessible
