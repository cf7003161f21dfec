#pragma once

// Driving screens as a screen reader does: controls found in the accessibility tree by role and
// name, pressed through their action interface, text set through the editable-text interface.
// Header only: tests of the interface include it.
#include "theme/accessible_items.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>

namespace support {

// Visits every shown interface under `root` (itself included), depth first.
inline void walkAccessible(QAccessibleInterface *root,
                           const std::function<void(QAccessibleInterface *)> &visit) {
    if (!root || !root->isValid())
        return;
    const QAccessible::State state = root->state();
    if (state.invisible)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walkAccessible(root->child(i), visit);
}

// The first shown interface of `role` whose name is `name` (or, with `prefix`, begins with it),
// searched from every top-level window; null when there is none.
inline QAccessibleInterface *findAccessible(QAccessible::Role role, const QString &name,
                                            bool prefix = false) {
    accessible::install();
    QAccessibleInterface *found = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isVisible() || found)
            continue;
        walkAccessible(QAccessible::queryAccessibleInterface(w), [&](QAccessibleInterface *iface) {
            if (found || iface->role() != role)
                return;
            const QString n = iface->text(QAccessible::Name);
            if (prefix ? n.startsWith(name) : n == name)
                found = iface;
        });
    }
    return found;
}

// Presses `iface` through its action interface; false when it has no press action.
inline bool pressAccessible(QAccessibleInterface *iface) {
    QAccessibleActionInterface *action = iface ? iface->actionInterface() : nullptr;
    if (!action || !action->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    action->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// Replaces the text of an editable `iface` as a screen reader's "set text contents" does.
inline bool setAccessibleText(QAccessibleInterface *iface, const QString &text) {
    QAccessibleEditableTextInterface *edit = iface ? iface->editableTextInterface() : nullptr;
    QAccessibleTextInterface *current = iface ? iface->textInterface() : nullptr;
    if (!edit || !current)
        return false;
    edit->replaceText(0, current->characterCount(), text);
    return true;
}

} // namespace support
