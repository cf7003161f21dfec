/*
 * Builds a scrolling page with one glass panel that shows the tab's name as its heading, and marks
 * the widgets with object names and properties.
 */
#include "app/shell/placeholder_page.h"

#include "common/theme_state.h"
#include "theme/glass.h"
#include "theme/page_scroll.h"

#include <QLabel>

QWidget *placeholderPage(const QString &tab) {
    auto *title = new QLabel(tab);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setProperty("role", QStringLiteral("pageHeading"));
    auto *panel = glassPanel(title);
    panel->setObjectName(QStringLiteral("pagePanel"));
    auto *page = scrollingPage(panel, tab);
    page->setProperty("placeholderTab", tab);
    return page;
}
