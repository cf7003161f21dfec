#include "app/start/login_view.h"

#include "app/shared/local_server_dialog.h"
#include "app/start/login_logo.h"
#include "app/start/navigator.h"
#include "app/start/registro_page.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <utility>

namespace {

// The page's scroll area fills the window below the top bar whatever it hints. QScrollArea bounds
// its hint by 36 × 24 lines of its font, which sets up the font's engine: a cost the first frame,
// which shows no text of that font, would otherwise pay.
class LoginScroll : public QScrollArea {
public:
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return (widget() ? widget()->sizeHint() : QSize()) + QSize(frame, frame);
    }
};

constexpr int kBodyMargin = 32;
constexpr int kRowGap = 34;
constexpr int kColumnGap = 20;
constexpr int kTopBarHeight = 56;
// The body row: stretch, logo, gap, card, stretch.
constexpr int kCardIndex = 3;

// Made on first use and shared by all login screens, so it can be set before one exists. An empty
// action means the built-in behaviour of the button.
InitSesion::ScreenAction &servidorLocalAction() {
    static InitSesion::ScreenAction action;
    return action;
}

InitSesion::ScreenAction &registroAction() {
    static InitSesion::ScreenAction action;
    return action;
}

// A request for the next screen built: the constructor reads and clears it, so screens after that
// one get their card at once.
bool &cardAfterFirstFrame() {
    static bool once = false;
    return once;
}

IconButton *topBarButton(const QString &objectName, const QString &icon, int iconSize,
                         const QString &action) {
    auto *b = new IconButton(icon, iconSize, action);
    b->setObjectName(objectName);
    return b;
}

QLineEdit *formField(const QString &objectName, const QString &hint, const QString &name) {
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(name);
    edit->setFrame(false);
    edit->setClearButtonEnabled(false);
    // Drawn inside its glass panel: the field itself has no box.
    edit->setProperty("bare", true);
    // The style sheet keeps the rules it first found for a widget; the field has asked for them
    // already (its mask character among them), so it takes them again with the property.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
    return edit;
}

} // namespace

// Hands over a factory instead of a screen, so each call of it builds a fresh login with empty
// fields.
void InitSesion::install() {
    Navigator::setLoginFactory([] { return new InitSesion; });
}

void InitSesion::showCardAfterFirstFrame() {
    cardAfterFirstFrame() = true;
}

void InitSesion::setServidorLocalAction(ScreenAction action) {
    servidorLocalAction() = std::move(action);
}
void InitSesion::setRegistroAction(ScreenAction action) {
    registroAction() = std::move(action);
}

InitSesion::InitSesion(QWidget *parent) : QWidget(parent), m_controller(new InitSesionController(this)) {
    setObjectName(QStringLiteral("InitSesion"));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loginPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_surface = new AeroSurface(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_surface);

    buildTopBar(page);

    m_scroll = new LoginScroll;
    m_scroll->setObjectName(QStringLiteral("loginScroll"));
    m_scroll->setAccessibleName(QStringLiteral("Iniciar sesión"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    pageLayout->addWidget(m_scroll, 1);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("loginBody"));
    auto *bodyOuter = new QVBoxLayout(m_body);
    bodyOuter->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_bodyLayout->setSpacing(0);
    bodyOuter->addStretch(1);
    bodyOuter->addLayout(m_bodyLayout);
    bodyOuter->addStretch(1);

    m_logo = new LoginLogo;
    m_logo->setObjectName(QStringLiteral("loginLogo"));
    m_bodyLayout->addStretch(1);
    m_bodyLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    m_bodyLayout->addSpacing(kRowGap);
    m_bodyLayout->addStretch(1);
    m_scroll->setWidget(m_body);
    // QScrollArea fills what it holds with the window colour; the page shows through it.
    m_body->setAutoFillBackground(false);
    // Not even built until then: putting its controls together polishes them against the style
    // sheet and measures their fonts.
    m_cardPending = std::exchange(cardAfterFirstFrame(), false);
    if (m_cardPending)
        m_surface->installEventFilter(this);
    else
        addCard();

    // The login's own look becomes the window's look (also without a frame around the screen).
    connect(m_controller, &InitSesionController::darkChanged, &ThemeState::current(), &ThemeState::setDark);
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { applyLook(); });
    connect(m_controller, &InitSesionController::message, this,
            [this](const QString &text, MessageKind, int) { mostrarMensaje(text); });
    connect(m_controller, &InitSesionController::sesionIniciada, this, &InitSesion::entrar);

    m_controller->loadTheme();
    ThemeState::current().setDark(m_controller->isDark());
    applyLook();
    relayout();
}

InitSesion::~InitSesion() = default;

void InitSesion::buildTopBar(QWidget *page) {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("loginTopBar"));
    bar->setFixedHeight(kTopBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(2);
    row->addStretch(1);

    m_temaButton = topBarButton(QStringLiteral("temaButton"), QStringLiteral("dark_mode"), 24,
                                QStringLiteral("Modo oscuro"));
    m_servidorButton = topBarButton(QStringLiteral("servidorLocalButton"), QStringLiteral("router"), 24,
                                    QStringLiteral("Servidor local"));
    m_registroButton = topBarButton(QStringLiteral("registroButton"), QStringLiteral("person_add"), 29,
                                    QStringLiteral("Registrate ahora"));
    row->addWidget(m_temaButton);
    row->addWidget(m_servidorButton);
    row->addWidget(m_registroButton);

    connect(m_temaButton, &QAbstractButton::clicked, m_controller, &InitSesionController::toggleTheme);
    connect(m_servidorButton, &QAbstractButton::clicked, this, &InitSesion::abrirServidorLocal);
    connect(m_registroButton, &QAbstractButton::clicked, this, &InitSesion::abrirRegistro);
    page->layout()->addWidget(bar);
}

QWidget *InitSesion::buildCard() {
    auto *card = new OrvaneGlass(nullptr, {.padding = {20, 20, 20, 20}, .radius = 30});
    card->setObjectName(QStringLiteral("loginCard"));
    auto *form = new QVBoxLayout;
    form->setContentsMargins(0, 4, 0, 2);
    form->setSpacing(0);

    m_title = new ElidedLabel(QStringLiteral("Orvane Software"), TextRole::LoginTitle);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_title->setAlignment(Qt::AlignCenter);

    m_subtitle =
        new ElidedLabel(QStringLiteral("POS hibrido inteligente"), TextRole::Label, TextTone::Secondary);
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);

    m_usuario = formField(QStringLiteral("usuarioInput"), QStringLiteral("Ingresa tu usuario"),
                          QStringLiteral("Usuario"));
    m_password = formField(QStringLiteral("passwordInput"), QStringLiteral("Ingresa tu contraseña"),
                           QStringLiteral("Contraseña"));
    m_password->setEchoMode(QLineEdit::Password);

    m_loginButton = new QPushButton(QStringLiteral("¡Todo listo!"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setDefault(true);
    setButtonRole(m_loginButton, ButtonRole::Primary);
    m_loginButton->setMinimumHeight(48);

    m_androidButton = new QPushButton(QStringLiteral("Instalar Android"));
    m_androidButton->setObjectName(QStringLiteral("instalarAndroidButton"));
    m_androidButton->setCursor(Qt::PointingHandCursor);
    m_androidButton->setIconSize(QSize(20, 20));
    setButtonRole(m_androidButton, ButtonRole::Secondary);

    form->addWidget(m_title);
    form->addSpacing(4);
    form->addWidget(m_subtitle);
    form->addSpacing(20);
    for (QLineEdit *field : {m_usuario, m_password}) {
        auto *panel = new OrvaneGlass(field, {.padding = {16, 2, 16, 2}, .radius = 16});
        panel->setObjectName(field->objectName() + QStringLiteral("Panel"));
        m_fieldPanels << panel;
        form->addWidget(panel);
        form->addSpacing(12);
    }
    form->addSpacing(8);
    form->addWidget(m_loginButton);
    form->addSpacing(12);
    form->addWidget(m_androidButton);
    card->setContentLayout(form);

    // The button stays enabled while a sign-in runs: a second press simply asks again.
    const auto login = [this] { (void)m_controller->login(m_usuario->text(), m_password->text()); };
    connect(m_loginButton, &QPushButton::clicked, this, login);
    // Enter in either field signs in; Tab goes from the user to the password.
    connect(m_password, &QLineEdit::returnPressed, this, login);
    connect(m_usuario, &QLineEdit::returnPressed, this, login);
    setTabOrder(m_usuario, m_password);
    setTabOrder(m_password, m_loginButton);
    connect(m_androidButton, &QPushButton::clicked, m_controller, &InitSesionController::instalarAndroid);
    return card;
}

void InitSesion::applyLook() {
    const bool dark = ThemeState::current().dark();
    // The button shows the look that a press leads to, not the present one.
    m_temaButton->setIcon(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"));
    m_temaButton->setAction(dark ? QStringLiteral("Modo claro") : QStringLiteral("Modo oscuro"));
    // There is no such button while the card is pending; revealCard() calls this method again to
    // give it its icon.
    if (m_androidButton)
        m_androidButton->setIcon(icons::icon(QStringLiteral("android"), OrvaneVisuals::mint(), 20));
    m_logoPath = dark ? QStringLiteral(":/images/logoclaro.png") : QStringLiteral(":/images/logoapp.png");
    relayout();
}

// Works out the widths and the direction of the body. It may run any number of times, since it
// sets every value anew and adds no items.
void InitSesion::relayout() {
    if (!m_scroll)
        return;
    const int window = width();
    // From the screen's own width: the scroll area has not been resized yet when this runs.
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    // Both body margins and a visible scroll bar are taken off: a window of 400 without a bar
    // leaves 336.
    const int available = qMax(0, window - barWidth - 2 * kBodyMargin);
    m_row = window >= kRowMinWidth;

    // In a window of 400 the card starts at 368 and the column branch below cuts it to the 336
    // available, while the logo gets 320.
    int cardWidth = window >= 420 ? 340 : window - 32;
    int logoWidth = 0;
    if (m_row) {
        // The logo asks for three quarters of the room, between 220 and 360. With 600 available it
        // starts at 360, which leaves 206 beside the gap; the card stops at its minimum of 280,
        // and the logo is then cut to 286, so that 286, 34 and 280 fill the 600 exactly.
        logoWidth = qBound(220, int(0.75 * available), 360);
        // Near the breakpoint the pair would not fit: the card gives way down to 280, then the logo.
        const int spare = available - kRowGap - logoWidth;
        cardWidth = qBound(280, qMin(cardWidth, spare), 340);
        logoWidth = qMax(120, qMin(logoWidth, available - kRowGap - cardWidth));
        m_bodyLayout->setDirection(QBoxLayout::LeftToRight);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    } else {
        logoWidth = int(0.8 * window);
        logoWidth = qMin(logoWidth, available);
        cardWidth = qMin(cardWidth, available);
        m_bodyLayout->setDirection(QBoxLayout::TopToBottom);
        m_bodyLayout->setContentsMargins(0, kColumnGap, 0, 0);
    }
    // The spacing item between logo and card (index 2) only separates them side by side.
    if (auto *gap = m_bodyLayout->itemAt(2)->spacerItem())
        gap->changeSize(m_row ? kRowGap : 0, m_row ? 0 : 4, QSizePolicy::Fixed, QSizePolicy::Fixed);

    // A pending card gets its width later, when revealCard() comes back here through applyLook().
    if (m_card)
        m_card->setFixedWidth(qMax(0, cardWidth));
    m_logo->setLogo(m_logoPath, logoWidth);
    // A layout does not notice changeSize() on a spacer it already holds, so it has to be told to
    // measure again.
    m_bodyLayout->invalidate();
}

// Sets the focus once only, so a screen shown again keeps the field the user left. With the card
// still pending there is no field yet, and revealCard() does it.
void InitSesion::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Typing goes straight to the user name, without a click first.
    if (!m_focused && m_usuario) {
        m_focused = true;
        m_usuario->setFocus(Qt::OtherFocusReason);
    }
}

bool InitSesion::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_surface && event->type() == QEvent::Paint && m_cardPending) {
        // Removed at the first paint, so that later paints do not queue the card again.
        m_surface->removeEventFilter(this);
        // Queued: this paint ends and the frame reaches the screen first.
        QMetaObject::invokeMethod(this, &InitSesion::revealCard, Qt::QueuedConnection);
    }
    // The event is not swallowed: the surface still has to paint this frame.
    return QWidget::eventFilter(watched, event);
}

// Creates the card and puts it between the gap and the last stretch. The cast holds because
// buildCard() makes an OrvaneGlass and returns it as a plain QWidget.
void InitSesion::addCard() {
    m_card = static_cast<OrvaneGlass *>(buildCard());
    m_bodyLayout->insertWidget(kCardIndex, m_card, 0, Qt::AlignCenter);
}

void InitSesion::revealCard() {
    if (!m_cardPending)
        return;
    m_cardPending = false;
    // The card's controls are styled by it: set before they are built and polished.
    OrvaneVisuals::releaseStyleSheet();
    addCard();
    applyLook();
    m_card->show();
    if (!m_focused && isVisible()) {
        m_focused = true;
        m_usuario->setFocus(Qt::OtherFocusReason);
    }
}

void InitSesion::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Does not wait for the user's OK, as nothing here depends on it.
void InitSesion::mostrarMensaje(const QString &text) {
    (void)dialogs::noticeAsync(this, QStringLiteral("Aviso"), text, QStringLiteral("OK"));
}

// An installed action replaces the dialog entirely. Otherwise the short form opens, and its result
// can be ignored because the dialog saves by itself.
void InitSesion::abrirServidorLocal() {
    if (servidorLocalAction())
        servidorLocalAction()(this);
    else
        (void)servidor_local::abrirDesdeLogin(this);
}

void InitSesion::abrirRegistro() {
    if (registroAction())
        registroAction()(this);
    else
        Navigator::push(new RegistroPage);
}

// Reached for each sign-in that succeeds. Several can run at once, so the signal may be emitted
// more than once.
void InitSesion::entrar(qint64 usuarioId, qint64 rolId) {
    emit sesionIniciada(usuarioId, rolId);
    // Only while this screen is the one shown: a listener of the signal may have moved on already,
    // and two role checks must not stack up.
    if (Navigator::current() == this)
        Navigator::goToRoleCheck(int(usuarioId), int(rolId));
}
