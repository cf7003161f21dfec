/*
 * Gives a painted ItemSource widget an accessibility tree: the container, one child per item, and
 * one child per button drawn inside an item. The factory makes the container, which creates each
 * child on request and remembers its registered id; the children find their parents and buttons
 * through the container again, so one item keeps one interface. Children hold only indices and ask
 * the widget afresh at each call. The notify functions report changes as events on the widget,
 * with the item's index as the child.
 */
#include "theme/accessible_items.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace accessible {
namespace {

class ItemsAccessible;

// One item (button == -1) or one button inside an item. It reads the widget each time it is
// asked, so it stays right when the items change; it is invalid while its index is out of range.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget *widget, int index, int button)
        : m_widget(widget), m_index(index), m_button(button) {}

    int index() const { return m_index; }
    int button() const { return m_button; }

    // A cross-cast from the widget to its ItemSource side. It gives null once the widget is
    // destroyed, because the QPointer clears itself, so callers test it or go through isValid()
    // first.
    ItemSource *source() const { return m_widget ? dynamic_cast<ItemSource *>(m_widget.data()) : nullptr; }

    bool isValid() const override {
        const ItemSource *s = source();
        if (!s || m_index < 0 || m_index >= s->accessibleItemCount())
            return false;
        // An item needs only its own index in range; a button must also still exist in that item.
        // With two buttons in the item, button 1 is valid and button 2 is not.
        return m_button < 0 || m_button < s->accessibleItemButtons(m_index).size();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QAccessibleInterface *childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override {
        if (m_button >= 0 || !isValid())
            return 0;
        return int(source()->accessibleItemButtons(m_index).size());
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        const auto *item = dynamic_cast<const ItemAccessible *>(child);
        // A button has no children, and an item owns only interfaces with the same widget and the
        // same item index. The item itself passes this test and yields its button value, -1, which
        // also means "not a child".
        if (!item || m_button >= 0 || item->m_widget != m_widget || item->m_index != m_index)
            return -1;
        return item->m_button;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const ItemSource *s = source();
        if (m_button >= 0)
            return t == QAccessible::Name ? s->accessibleItemButtons(m_index).at(m_button) : QString();
        switch (t) {
        case QAccessible::Name:
            return s->accessibleItemName(m_index);
        case QAccessible::Description:
            return s->accessibleItemDescription(m_index);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const ItemSource *s = source();
        const QRect r =
            m_button >= 0 ? s->accessibleButtonRect(m_index, m_button) : s->accessibleItemRect(m_index);
        // The source answers in the widget's own coordinates, while accessibility tools work in
        // screen coordinates; only the corner needs mapping.
        return {m_widget->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override {
        if (m_button >= 0)
            return QAccessible::Button;
        const ItemSource *s = source();
        return s ? s->accessibleItemRole() : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const ItemSource *s = source();
        // An item scrolled out of view stays visible to assistive tools (its rectangle says where
        // it is): a reader finds every dish by name, and pressing one scrolls it into view.
        if (!m_widget->isVisible())
            st.invisible = true;
        if (m_widget->focusPolicy() & Qt::TabFocus) {
            st.focusable = true;
            // Focus belongs to at most one item, the source's current one, and only while the
            // widget has the keyboard focus. Buttons are reported as focusable but not as focused.
            if (m_button < 0 && m_widget->hasFocus() && s->accessibleCurrentItem() == m_index)
                st.focused = true;
        }
        if (!m_widget->isEnabled())
            st.disabled = true;
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !m_widget->isEnabled())
            return {};
        if (m_button >= 0 || source()->accessibleItemPressable(m_index))
            return {pressAction()};
        return {};
    }
    void doAction(const QString &actionName) override {
        // Going through actionNames() repeats the checks at the moment of the press: valid index,
        // enabled widget and, for an item, that it can be pressed. An action asked for after the
        // items shrank does nothing.
        if (actionName != pressAction() || !actionNames().contains(actionName))
            return;
        if (m_button >= 0)
            source()->accessiblePressButton(m_index, m_button);
        else
            source()->accessiblePressItem(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_widget;
    int m_index;
    int m_button;
};

// The collection: its children are the items, not the widgets it is made of (viewport, bars).
class ItemsAccessible : public QAccessibleWidget {
public:
    // The cast is dereferenced without a test, so the widget must be an ItemSource; factory()
    // checks that before it constructs one.
    explicit ItemsAccessible(QWidget *widget)
        : QAccessibleWidget(widget, dynamic_cast<ItemSource *>(widget)->accessibleContainerRole()) {}

    // Registering the children handed them to Qt's accessibility cache, so they are removed there
    // by id and not deleted directly.
    ~ItemsAccessible() override {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    ItemSource *source() const { return dynamic_cast<ItemSource *>(widget()); }

    // The interface of item `index` (or of its button), made the first time a tool asks for it.
    QAccessibleInterface *item(int index, int button) const {
        const ItemSource *s = source();
        if (!s || index < 0 || index >= s->accessibleItemCount())
            return nullptr;
        // The low byte holds button + 1, so the item itself gets 0 there: item 3 has key 768, its
        // first button 769. Keys stay distinct while an item has at most 255 buttons.
        const qint64 key = (qint64(index) << 8) | quint8(button + 1);
        // The stored id may no longer lead to an interface; in that case a new one is made below
        // and replaces the id under the same key.
        if (const auto found = m_children.constFind(key); found != m_children.cend())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(*found))
                return iface;
        auto *iface = new ItemAccessible(widget(), index, button);
        m_children.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    int childCount() const override {
        const ItemSource *s = source();
        return s ? s->accessibleItemCount() : 0;
    }
    QAccessibleInterface *child(int index) const override { return item(index, -1); }
    int indexOfChild(const QAccessibleInterface *child) const override {
        const auto *i = dynamic_cast<const ItemAccessible *>(child);
        // Buttons are refused because they are children of their item, not of the collection; so
        // are items that belong to another source.
        if (!i || i->button() >= 0 || i->source() != source())
            return -1;
        return i->index();
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        const ItemSource *s = source();
        if (!s)
            return nullptr;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < s->accessibleItemCount(); ++i)
            if (s->accessibleItemRect(i).contains(local))
                return item(i, -1);
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override {
        const ItemSource *s = source();
        if (!s || !widget()->hasFocus())
            return nullptr;
        // With no current item the index is -1, which item() turns into null, so the collection
        // itself then counts as the focus.
        return item(s->accessibleCurrentItem(), -1);
    }

private:
    mutable QHash<qint64, QAccessible::Id> m_children;
};

QAccessibleInterface *ItemAccessible::parent() const {
    if (!m_widget)
        return nullptr;
    // An item hangs under the collection, a button under its item. The item is fetched from the
    // collection's table and not built here, so a tool walking up and down meets the same objects.
    if (m_button < 0)
        return QAccessible::queryAccessibleInterface(m_widget);
    auto *items = dynamic_cast<ItemsAccessible *>(QAccessible::queryAccessibleInterface(m_widget));
    return items ? items->item(m_index, -1) : nullptr;
}

QAccessibleInterface *ItemAccessible::child(int index) const {
    if (m_button >= 0 || index < 0 || index >= childCount())
        return nullptr;
    auto *items = dynamic_cast<ItemsAccessible *>(QAccessible::queryAccessibleInterface(m_widget));
    return items ? items->item(m_index, index) : nullptr;
}

// Qt offers objects of all kinds to an installed factory; null for the others leaves them to Qt's
// remaining factories. The cast decides, not the class name, so a new painted collection needs no
// entry here.
QAccessibleInterface *factory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && dynamic_cast<ItemSource *>(widget))
        return new ItemsAccessible(widget);
    return nullptr;
}

} // namespace

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void nameWithParts(QWidget *widget, const QString &name) {
    widget->setAccessibleName(name);
    const auto parts = widget->findChildren<QWidget *>();
    // Only parts reached by Tab and still without a name are filled in, so a name set earlier on a
    // part is kept.
    for (QWidget *part : parts)
        if ((part->focusPolicy() & Qt::TabFocus) && part->accessibleName().isEmpty())
            part->setAccessibleName(name);
    // A calendar's month arrows take no focus, but a reader presses them; Qt names them only by an
    // English tooltip.
    if (auto *previous = widget->findChild<QWidget *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(QStringLiteral("Mes anterior"));
    if (auto *next = widget->findChild<QWidget *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(QStringLiteral("Mes siguiente"));
}

void notifyCurrent(QWidget *widget, int index) {
    // The event is sent only while a tool is listening and the widget has the focus; otherwise a
    // change of current item in a background list would pull the reader away.
    if (!QAccessible::isActive() || !widget || !widget->hasFocus() || index < 0)
        return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    // The child number is the item index, the same one ItemsAccessible::child() takes, so the tool
    // resolves the event to that item.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void notifyItemChanged(QWidget *widget, int index) {
    if (!QAccessible::isActive() || !widget || index < 0)
        return;
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void notifyReset(QWidget *widget) {
    if (!QAccessible::isActive() || !widget)
        return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessible

namespace {
void installAccessibleItems() {
    accessible::install();
}
} // namespace
// Qt runs this function when the application object is constructed, so no caller has to install
// the factory by hand.
Q_COREAPP_STARTUP_FUNCTION(installAccessibleItems)
