#pragma once

#include <QString>
#include <functional>

class Main;
class MainController;
class QWidget;

// What a page of the home shell is built from.
struct ShellPageContext {
    MainController *shell = nullptr; // the shared state and operations of the shell
    Main *view = nullptr;            // the shell's view (layout changes, messages, dialogs)
    QString tab;                     // the tab the page is shown for
    int userId = 0;
    int roleId = 0;
    bool dark = false;
    bool wide = false;   // the shell is at least 1000 wide
    bool medium = false; // the shell is 700 to 999 wide
};

// Builds the page of one tab. The shell builds a page when it is shown and releases it when
// another page replaces it; state that must survive lives in the controller.
using ShellPageFactory = std::function<QWidget *(const ShellPageContext &)>;

// The page table, keyed by tab name. Pages register here as they land, e.g.
//
//   shell_pages::registerPage(QStringLiteral("Caja"),
//                             [](const ShellPageContext &c) { return new CajaScreen(c.dark); });
namespace shell_pages {

// The builder of `tab`; a tab without its own page gets the dashboard's.
ShellPageFactory factoryFor(const QString &tab);
// Whether `tab` shows the dashboard (which depends on the layout flags).
bool isDashboard(const QString &tab);
// Replaces the builder of `tab`.
void registerPage(const QString &tab, ShellPageFactory factory);
// Back to the built-in table.
void resetPages();

// The page of a tab whose own page has not been written yet: its name on an empty panel.
QWidget *placeholderPage(const QString &tab, bool dark);
// A scrolling page (20 px margin) around `content`, as every administration page is laid out.
QWidget *scrollingPage(QWidget *content);

} // namespace shell_pages
