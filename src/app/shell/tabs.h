#pragma once

#include "common/role.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class PageController;
class QWidget;
struct PageContext;

// How a tab's page is made: its controller (built once, the first time the tab is shown; none for
// a page without state) and its view over that controller (built whenever the page is shown; none
// while the page is not written, and the shell shows the tab's name on an empty panel).
struct PageFactory {
    std::function<PageController *(const PageContext &context)> controller;
    // Makes the page inside `parent` (the page area, already at the size the page is shown at), so
    // it is styled and laid out once, where it will live; null outside the shell.
    std::function<QWidget *(PageController *controller, const PageContext &context, QWidget *parent)> page;
};

// One row of the tab table. A role's tabs are the rows that list it, in table order; `everyRole`
// rows are shown to every account, also to one whose role is unknown.
struct TabEntry {
    QString tab;
    QString icon; // Material Icons ligature
    QList<Role> roles;
    bool everyRole = false;
    PageFactory factory;
};

namespace tabs {

// The table: every tab of the application, in page order.
const QList<TabEntry> &table();
// The tabs of a role id, in page order.
QStringList namesFor(int rolId);
// The row of `tab`, or null for a name that is not a tab.
const TabEntry *entry(const QString &tab);
// The icon of a tab ("help_outline" for a name that is not a tab).
QString iconFor(const QString &tab);

// Tests put a page of their own in place of a tab's; resetFactories restores the table.
void overrideFactory(const QString &tab, PageFactory factory);
void resetFactories();

} // namespace tabs
