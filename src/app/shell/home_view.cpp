#include "app/shell/home_view.h"

#include "app/shell/main_controller.h"
#include "app/shell/page_controller.h"
#include "app/shell/placeholder_page.h"
#include "app/shell/services/avisos_view.h"
#include "app/shell/shell_preferences.h"
#include "app/shell/shell_widgets.h"
#include "app/shell/tabs.h"
#include "common/display_flags.h"
#include "common/theme_state.h"
#include "common/thread_pool.h"
#include "net/pedido_en_curso.h"
#include "theme/after_frame.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/png_image.h"
#include "theme/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The bars' scroll areas hold only their entries: the focus goes to the entries (the area follows
// it into view), never to the area itself.
QScrollArea *bareScroll(Qt::Orientation orientation) {
    auto *scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("Navegación"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (orientation == Qt::Horizontal) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QScroller::grabGesture(scroll->viewport(), QScroller::TouchGesture);
    return scroll;
}

// A margin around the widget `make` builds, placed in `into` before that widget is put in it.
template <typename Make>
QWidget *padded(QBoxLayout *into, Make make, int left, int top, int right, int bottom) {
    auto *wrap = new QWidget;
    into->addWidget(wrap);
    auto *l = new QVBoxLayout(wrap);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(0);
    l->addWidget(make());
    return wrap;
}

} // namespace

LayoutClass HomeView::layoutMode() const {
    return m_controller->layout()->value();
}

HomeView::HomeView(int userId, int roleId, QWidget *parent)
    : QWidget(parent), m_controller(new MainController(userId, roleId, this)) {
    setObjectName(QStringLiteral("homeShell"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    // The wide chrome's minimum must not hold the window wide: a window snapped straight from wide
    // to narrow reaches the narrow layout, which then fits.
    m_outer->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(320, 480);

    connect(m_controller, &MainController::message, this,
            [this](const QString &text, MessageKind kind, int ms, MessageStyle style) {
                showMessage(this, text, kind, ms, {.style = style});
            });
    connect(m_controller, &MainController::currentPageChanged, this, [this](int index) {
        if (index != m_shownPage)
            showCurrentPage(true);
        syncSelection();
    });
    // Everything in the chrome paints from ThemeState; only the logo is a picture per look.
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { (void)updateLogo(); });
    connect(m_controller->preferences(), &ShellPreferences::visibleNameChanged, this,
            [this](const QString &name) {
                if (m_chip)
                    m_chip->setName(name);
            });
    connect(m_controller, &MainController::logoutRequested, this, [this] { (void)cerrarSesion(); });
    connect(m_controller->porEnviar(), &api::PedidosPorEnviar::changed, this, &HomeView::syncSelection);
    // The navigator replaces this screen; it does so once the current event has been handled.
    connect(m_controller, &MainController::sesionCerrada, this, &HomeView::loggedOut, Qt::QueuedConnection);
    // Online notices and the update check run for the whole session, whatever page is shown.
    shell::instalarAvisos(this, m_controller->preferences(), m_controller->hooks().cargarNotificacionesOnline,
                          m_controller->hooks().revisarActualizaciones);
}

HomeView::~HomeView() {
    // Pages hold their controllers through guarded pointers, so the order in which the rest goes
    // does not matter.
    m_controller->dispose();
    // The screens after the shell (the login) wear the login's look again. The shell's widgets go
    // first: a change of look polishes every widget there is, and these are about to go anyway.
    disconnect(&ThemeState::current(), nullptr, this, nullptr);
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    if (m_started && OrvaneVisuals::appliedVariant() == ThemeVariant::HomeShell) {
        ThemeState::current().setDark(loginDarkMode().value());
        OrvaneVisuals::followThemeState(ThemeVariant::Standard);
    }
}

QWidget *HomeView::currentPageWidget() const {
    return m_switcher ? m_switcher->page() : nullptr;
}

void HomeView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The page switcher shows page 0 from the start; the preferences read at start decide its look.
    m_controller->layout()->set(ShellLayout::forWidth(width()));
    m_controller->start();
    if (!m_background)
        buildChrome();
}

void HomeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout(false);
}

void HomeView::buildChrome() {
    OrvaneVisuals::followThemeState(ThemeVariant::HomeShell);

    // The background and its root are placed first and the chrome built into them: a widget placed
    // in a parent is restyled with everything inside it, so a tree built apart and placed at the
    // end was restyled once per level it went through.
    m_background = new OrvaneBackground;
    m_background->setObjectName(QStringLiteral("shellBackground"));
    m_outer->addWidget(m_background);
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("shellRoot"));
    m_background->setChild(root);
    auto *row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sideWrap = padded(
        row, [this] { return buildSideBar(); }, 14, 12, 0, 14);
    m_sideWrap->setObjectName(QStringLiteral("sideBarWrap"));

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    padded(
        column, [this] { return buildTopBar(); }, 14, 12, 14, 8);
    m_switcher = new ShellPageSwitcher;
    connect(m_switcher, &ShellPageSwitcher::swipeRequested, this,
            [this](int direction) { m_controller->goToPage(m_controller->currentPage() + direction); });
    column->addWidget(m_switcher, 1);
    m_bottomWrap = padded(
        column, [this] { return buildBottomBar(); }, 10, 0, 10, 10);
    m_bottomWrap->setObjectName(QStringLiteral("bottomBarWrap"));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("profileMenu"));
    const struct {
        const char *text, *value, *name, *icon;
    } entries[] = {{"Ver perfil", "perfil", "menuPerfil", "person_outline"},
                   {"Ir a configuración", "config", "menuConfig", "settings"},
                   {"Cerrar sesión", "logout", "menuLogout", "logout"}};
    for (const auto &e : entries) {
        QAction *a = m_menu->addAction(icons::icon(QString::fromLatin1(e.icon), OrvaneVisuals::mint(), 20),
                                       QString::fromUtf8(e.text));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setData(QString::fromLatin1(e.value));
    }
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction *a) { openProfileMenuAction(a->data().toString()); });

    // The bars of the other layouts are hidden before the shell's minimum size is first computed.
    applyLayout(true);
    // The layout would show it on the next pass of the event loop; the shell is whole at once.
    m_background->show();
    syncSelection();

    // The first page comes a frame after the chrome's first frame: the chrome and the page built
    // and painted in one turn held the window for several frames at sign-in.
    after_frame::run(
        m_background, [this] { showFirstPage(); }, kFirstPageAfterFrameMs, kFirstPageAtTheLatestMs);
}

void HomeView::showFirstPage() {
    if (m_shownPage >= 0 || !m_switcher)
        return; // shown already, or another page was asked for meanwhile
    showCurrentPage(false);
    syncSelection();
}

QWidget *HomeView::buildSideBar() {
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Header: logo in a small glass box and the brand word.
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("sideLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    (void)updateLogo();
    auto *logoBox = new OrvaneGlass(m_logo, {.padding = {0, 0, 0, 0}, .radius = 14});
    logoBox->setFixedSize(42, 42);
    auto *brand = new QLabel(QStringLiteral("ORVANE"));
    brand->setObjectName(QStringLiteral("sideBrand"));
    QFont bf = shell_ui::font(this, 20, QFont::ExtraBold);
    bf.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    brand->setFont(bf);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(logoBox);
    header->addWidget(brand, 1);
    v->addLayout(header);
    v->addSpacing(18);

    // One entry per tab, scrolling when the window is short.
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    const QStringList tabs = m_controller->tabNames();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *item = new SideNavItem(tabs.at(i), tabs::iconFor(tabs.at(i)));
        connect(item, &QAbstractButton::clicked, this, [this, i] { m_controller->goToPage(i); });
        m_navItems << item;
        lv->addWidget(item);
    }
    lv->addStretch(1);
    auto *scroll = bareScroll(Qt::Vertical);
    // The wheel and touch still scroll a short window; a bar would crowd the entries.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setObjectName(QStringLiteral("sideNavScroll"));
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    v->addSpacing(12);

    // Footer: the profile chip of the side bar (information only).
    auto *footerRow = new QWidget;
    auto *fh = new QHBoxLayout(footerRow);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->setSpacing(10);
    auto *avatar = new QLabel;
    avatar->setPixmap(shell_ui::avatar(this, 30));
    auto *perfil = new QLabel(QStringLiteral("Perfil"));
    perfil->setFont(shell_ui::font(this, 14, QFont::Bold));
    fh->addWidget(avatar);
    fh->addWidget(perfil, 1);
    auto *footer = new OrvaneGlass(footerRow, {.padding = {10, 8, 10, 8}, .radius = 18});
    footer->setObjectName(QStringLiteral("sideFooter"));
    v->addWidget(footer);

    // The side panel is a plain glass panel: its colour is neither card token's strong variant.
    auto *side = new OrvaneGlass(content, {.padding = {14, 18, 14, 14}, .radius = 28});
    side->setObjectName(QStringLiteral("sideBar"));
    side->setFixedWidth(248);
    return side;
}

QWidget *HomeView::buildTopBar() {
    auto *bar = new OrvaneSolidBar(24);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(60);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 10, 0);
    h->setSpacing(12);

    m_gridSquare = new GridSquare;
    h->addWidget(m_gridSquare);
    m_title = new ElidedLabel(m_controller->currentTab(), TextRole::Title);
    m_title->setObjectName(QStringLiteral("pageTitleLabel"));
    h->addWidget(m_title, 1);
    m_search = new SearchBox;
    connect(m_search, &SearchBox::submitted, m_controller, &MainController::handleSearch);
    h->addWidget(m_search);
    m_chip = new ProfileChip;
    m_chip->setName(m_controller->preferences()->visibleName());
    connect(m_chip, &QAbstractButton::clicked, this, &HomeView::openProfileMenu);
    h->addWidget(m_chip);
    return bar;
}

QWidget *HomeView::buildBottomBar() {
    auto *bar = new OrvaneSolidBar(22);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 7, 8, 7);
    h->setSpacing(0);
    auto *row = new QWidget;
    auto *rh = new QHBoxLayout(row);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(6);
    rh->addStretch(1);
    const QStringList tabs = m_controller->tabNames();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *pill = new BottomPill(tabs.at(i), tabs::iconFor(tabs.at(i)));
        connect(pill, &QAbstractButton::clicked, this, [this, i] { m_controller->goToPage(i); });
        m_pills << pill;
        rh->addWidget(pill);
    }
    rh->addStretch(1);
    m_pillScroll = bareScroll(Qt::Horizontal);
    m_pillScroll->setObjectName(QStringLiteral("bottomScroll"));
    m_pillScroll->setWidget(row);
    m_pillScroll->setFixedHeight(56);
    // A mouse wheel scrolls the row sideways.
    m_pillViewport = m_pillScroll->viewport();
    m_pillViewport->installEventFilter(this);
    h->addWidget(m_pillScroll);
    return bar;
}

QCoro::Task<> HomeView::updateLogo() {
    if (!m_logo)
        co_return;
    const bool dark = ThemeState::current().dark();
    const QString path =
        dark ? QStringLiteral(":/images/logoclaro.png") : QStringLiteral(":/images/logoapp.png");
    const qreal dpr = devicePixelRatioF();
    const int pixels = qRound(26 * dpr);
    const quint64 asked = ++m_logoAsked;
    const QPointer<HomeView> self(this);
    // Decoding the artwork takes longer than a frame, and the shell's first frame does not wait
    // for it. Its symbol sits in its upper half; the box shows the symbol, framed.
    QImage mark = co_await background::run(
        [path, pixels] { return png_image::read(path, QRect(130, 36, 252, 252), QSize(pixels, pixels)); });
    if (!self || asked != m_logoAsked || !m_logo)
        co_return; // the shell is gone, or the look changed again meanwhile
    QPixmap pixmap = QPixmap::fromImage(std::move(mark));
    pixmap.setDevicePixelRatio(dpr);
    m_logo->setPixmap(pixmap);
}

bool HomeView::eventFilter(QObject *watched, QEvent *event) {
    // Compared by address only: the filter also sees the events of a row being destroyed.
    if (watched == m_pillViewport && event->type() == QEvent::Wheel && m_pillScroll) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint d = wheel->angleDelta();
        QScrollBar *bar = m_pillScroll->horizontalScrollBar();
        bar->setValue(bar->value() - (d.x() != 0 ? d.x() : d.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HomeView::applyLayout(bool force) {
    if (!m_background)
        return;
    const LayoutClass layout = ShellLayout::forWidth(width());
    if (layout == layoutMode() && !force)
        return;
    // Pages that lay out by width follow the shell's layout object themselves.
    m_controller->layout()->set(layout);
    const bool wide = layout == LayoutClass::Wide;
    m_sideWrap->setVisible(wide);
    m_search->setVisible(wide);
    m_gridSquare->setVisible(!wide);
    m_bottomWrap->setVisible(!wide);
    m_chip->setMaxNameWidth(wide ? 140 : 72);
}

void HomeView::showCurrentPage(bool animate) {
    if (!m_switcher)
        return;
    const int index = m_controller->currentPage();
    const QString tab = m_controller->currentTab();
    QWidget *page = nullptr;
    const TabEntry *row = tabs::entry(tab);
    if (row && row->factory.page)
        page = row->factory.page(m_controller->controllerFor(tab), m_controller->pageContext(), m_switcher);
    if (!page)
        page = placeholderPage(tab);
    page->setProperty("shellTab", tab);
    m_shownPage = index;
    m_switcher->setPage(page, animate);
}

void HomeView::syncSelection() {
    const int current = m_controller->currentPage();
    if (m_title)
        m_title->setText(m_controller->currentTab());
    for (int i = 0; i < m_navItems.size(); ++i)
        m_navItems.at(i)->setSelected(i == current);
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills.at(i)->setSelected(i == current);
    // The orders waiting to be sent show on the entry of the page that takes them.
    const int porEnviar = m_controller->porEnviar()->cantidad();
    for (NavEntry *entry : std::as_const(m_navItems))
        entry->setBadge(entry->tab() == QStringLiteral("Pedidos") ? porEnviar : 0);
    for (NavEntry *entry : std::as_const(m_pills))
        entry->setBadge(entry->tab() == QStringLiteral("Pedidos") ? porEnviar : 0);
    if (m_pillScroll && current >= 0 && current < m_pills.size())
        m_pillScroll->ensureWidgetVisible(m_pills.at(current), 16, 0);
}

void HomeView::openProfileMenu() {
    if (!m_menu || !m_chip)
        return;
    m_menu->popup(m_chip->mapToGlobal(QPoint(0, 45)));
}

void HomeView::openProfileMenuAction(const QString &value) {
    if (value == QStringLiteral("perfil"))
        (void)mostrarPerfil();
    else if (value == QStringLiteral("config"))
        m_controller->goToTab(QStringLiteral("Configuración"));
    else if (value == QStringLiteral("logout"))
        (void)cerrarSesion();
}

QCoro::Task<> HomeView::mostrarPerfil() {
    const QString text = QStringLiteral("Usuario: ") + m_controller->preferences()->visibleName() +
                         QStringLiteral("\nRol: ") + roles::name(m_controller->roleId()) +
                         QStringLiteral("\nEstado: Activo");
    co_await dialogs::noticeAsync(this, QStringLiteral("Perfil"), text, QStringLiteral("Cerrar"));
}

QCoro::Task<> HomeView::cerrarSesion() {
    QPointer self(this);
    // Orders still waiting stay with this user, and leave only in their next session: say so first.
    const int porEnviar = m_controller->porEnviar()->cantidad();
    const QString pregunta =
        porEnviar > 0
            ? QStringLiteral("Hay %1 pedidos sin enviar. Se enviarán cuando vuelvas a entrar.").arg(porEnviar)
            : QStringLiteral("¿Seguro que quieres cerrar sesión?");
    const QString titulo = QStringLiteral("Cerrar sesión");
    const QString cancelar = QStringLiteral("Cancelar");
    const bool confirmed = co_await dialogs::confirmAsync(this, titulo, pregunta, titulo, cancelar);
    if (!self || !confirmed)
        co_return;
    m_controller->cerrarSesion();
}
