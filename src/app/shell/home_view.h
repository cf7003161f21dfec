#pragma once

#include "app/shell/shell_layout.h"

#include <QCoroTask>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class BottomPill;
class QLabel;
class ElidedLabel;
class MainController;
class OrvaneBackground;
class ProfileChip;
class QScrollArea;
class ShellLayout;
class QVBoxLayout;
class SearchBox;
class ShellPageSwitcher;
class SideNavItem;

// The home shell: the screen every signed-in user works in. One page per tab of the role; a side
// bar (wide) or a bottom bar (medium, narrow) around them, a top bar with the title, the global
// search (wide) and the profile menu. It owns its controller, which runs what must run while
// someone is signed in.
//
//   auto *home = new HomeView(userId, roleId);
//   connect(home, &HomeView::loggedOut, navigator, &Navigator::goToLogin);
class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(int userId, int roleId, QWidget *parent = nullptr);
    ~HomeView() override;

    MainController *controller() const { return m_controller; }
    LayoutClass layoutMode() const;
    bool isWide() const { return layoutMode() == LayoutClass::Wide; }
    bool isMedium() const { return layoutMode() == LayoutClass::Medium; }
    // The page shown now; none until the turn after the chrome's first frame.
    QWidget *currentPageWidget() const;
    QMenu *profileMenu() const { return m_menu; }

    // Opens the profile menu below the profile chip.
    void openProfileMenu();
    // "perfil", "config" or "logout".
    void openProfileMenuAction(const QString &value);
    QCoro::Task<> mostrarPerfil();
    // Asks for confirmation, then ends the session.
    QCoro::Task<> cerrarSesion();

signals: // The session has ended: show the login screen and drop every earlier screen.
    void loggedOut();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChrome();
    QWidget *buildSideBar();
    QWidget *buildTopBar();
    QWidget *buildBottomBar();
    QCoro::Task<> updateLogo();
    void applyLayout(bool force);
    void syncSelection();
    void showCurrentPage(bool animate);
    void showFirstPage();
    // The first page is built a frame after the chrome's first frame, so that the loop's input and
    // timers come between the two; where the chrome is not painted (a window shown minimised), it
    // comes anyway.
    static constexpr int kFirstPageAfterFrameMs = 16;
    static constexpr int kFirstPageAtTheLatestMs = 100;

    MainController *m_controller;
    bool m_started = false;
    int m_shownPage = -1;

    QVBoxLayout *m_outer;
    QPointer<OrvaneBackground> m_background;
    QLabel *m_logo = nullptr;
    quint64 m_logoAsked = 0; // the last decode asked for is the one shown
    QWidget *m_sideWrap = nullptr;
    QWidget *m_bottomWrap = nullptr;
    QWidget *m_gridSquare = nullptr;
    SearchBox *m_search = nullptr;
    ElidedLabel *m_title = nullptr;
    ProfileChip *m_chip = nullptr;
    QPointer<QScrollArea> m_pillScroll;
    QObject *m_pillViewport = nullptr;
    ShellPageSwitcher *m_switcher = nullptr;
    QList<SideNavItem *> m_navItems;
    QList<BottomPill *> m_pills;
    QPointer<QMenu> m_menu;
};
