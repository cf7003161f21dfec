#include "app/start/registro_page.h"

#include "app/start/frame.h"
#include "app/start/gate.h"
#include "app/start/navigator.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/spinner.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kBodyMargin = 32;
// Below this width the body's margin shrinks, so the longest hints still fit in their fields.
constexpr int kNarrowWidth = 480;
constexpr int kNarrowMargin = 16;
constexpr int kTopBarHeight = 56;
constexpr int kBadge = 62;
constexpr int kSpinner = 18;

const QString kRegistrar = QStringLiteral("Registrar");
const QString kRegistrando = QStringLiteral("Registrando...");

// The round badge on top of the card: a shop front in the accent on a tinted circle.
class RegistroBadge : public QWidget {
public:
    RegistroBadge() {
        setObjectName(QStringLiteral("registroBadge"));
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ThemeState::current().dark();
        p.setPen(QPen(OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), dark ? 0.35 : 0.45), 1));
        p.setBrush(OrvaneVisuals::mintTint(dark));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        icons::paint(p, QRectF(rect()), QStringLiteral("storefront"), OrvaneVisuals::mint());
    }
};

// A hairline between the company and the administrator fields.
class RegistroDivider : public QWidget {
public:
    RegistroDivider() {
        setObjectName(QStringLiteral("registroDivider"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), OrvaneVisuals::line(ThemeState::current().dark()));
    }
};

struct Campo {
    const char *objectName;
    const char *hint;
    Qt::InputMethodHints keyboard;
};

// The form in screen order: seven company fields, then three for the administrator.
constexpr int kCamposEmpresa = 7;
const Campo kCampos[] = {
    {"restauranteNombreInput", "Nombre del restaurante", Qt::ImhNone},
    {"nitInput", "NIT", Qt::ImhDigitsOnly},
    {"telefonoInput", "Teléfono", Qt::ImhDialableCharactersOnly},
    {"direccionInput", "Dirección", Qt::ImhNone},
    {"correoInput", "Correo de la empresa", Qt::ImhEmailCharactersOnly},
    {"documentoIdentidadInput", "Documento de identidad del representante", Qt::ImhDigitsOnly},
    {"sitioWebInput", "Página web de la empresa (opcional)", Qt::ImhUrlCharactersOnly},
    {"adminNombreInput", "Nombre del administrador", Qt::ImhNone},
    {"usernameInput", "Usuario administrador", Qt::ImhNoAutoUppercase | Qt::ImhPreferLowercase},
    {"passwordInput", "Contraseña", Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText},
};

QLineEdit *campo(const Campo &c) {
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(c.objectName));
    edit->setPlaceholderText(QString::fromUtf8(c.hint));
    edit->setAccessibleName(QString::fromUtf8(c.hint));
    // On a narrow window the longest hints are cut; the pointer still reads them whole.
    edit->setToolTip(QString::fromUtf8(c.hint));
    edit->setInputMethodHints(c.keyboard);
    edit->setFrame(false);
    // Drawn inside its glass panel: the field itself has no box.
    edit->setProperty("bare", true);
    // The style sheet keeps the rules it first found for a widget (the mask character among
    // them): the field takes them again with the property, as the login's fields do.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
    return edit;
}

} // namespace

RegistroPage::RegistroPage(QWidget *parent) : QWidget(parent), m_controller(new RegistroController(this)) {
    setObjectName(QStringLiteral("RegistroPage"));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("registroPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvaneBackground(page));

    pageLayout->addWidget(buildTopBar());

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("registroScroll"));
    m_scroll->setAccessibleName(QStringLiteral("Registro"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    pageLayout->addWidget(m_scroll, 1);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("registroBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    m_bodyLayout = column;
    column->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    m_card = static_cast<OrvaneGlass *>(buildCard());
    column->addStretch(1);
    column->addWidget(m_card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll->setWidget(body);
    // The vertical bar comes and goes with the window's height and takes width from the card.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &RegistroPage::relayout,
            Qt::QueuedConnection);

    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { applyLook(); });
    connect(m_controller, &RegistroController::message, this, [this](const QString &text, MessageKind, int) {
        (void)dialogs::noticeAsync(this, QStringLiteral("Aviso"), text, QStringLiteral("OK"));
    });
    connect(m_controller, &RegistroController::busyChanged, this, &RegistroPage::showBusy);
    connect(m_controller, &RegistroController::sesionIniciada, this, &RegistroPage::entrar);

    applyLook();
    relayout();
}

RegistroPage::~RegistroPage() = default;

QWidget *RegistroPage::buildTopBar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("registroTopBar"));
    bar->setFixedHeight(kTopBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(0);
    m_back = new IconButton(QStringLiteral("arrow_back"), 24, QStringLiteral("Volver"));
    m_back->setObjectName(QStringLiteral("registroBack"));
    auto *title = new ElidedLabel(QStringLiteral("Registro"), TextRole::Title);
    title->setObjectName(QStringLiteral("registroTitle"));
    title->setAlignment(Qt::AlignCenter);
    row->addWidget(m_back);
    row->addWidget(title, 1);
    // As wide as the back arrow, so the title sits in the middle of the window.
    row->addSpacing(m_back->sizeHint().width());
    connect(m_back, &QAbstractButton::clicked, this, &RegistroPage::volver);
    return bar;
}

QWidget *RegistroPage::buildCard() {
    auto *card = new OrvaneGlass(nullptr, {.padding = {22, 22, 22, 22}, .radius = 30});
    card->setObjectName(QStringLiteral("registroCard"));
    auto *form = new QVBoxLayout;
    form->setContentsMargins(0, 2, 0, 2);
    form->setSpacing(0);

    auto *titulo = new ElidedLabel(QStringLiteral("Crear Restaurante"), TextRole::PageHeading);
    titulo->setObjectName(QStringLiteral("registroHeading"));
    titulo->setAlignment(Qt::AlignCenter);
    auto *subtitulo = new ElidedLabel(QStringLiteral("Registra el negocio y su administrador"),
                                      TextRole::Label, TextTone::Secondary);
    subtitulo->setObjectName(QStringLiteral("registroSubtitle"));
    subtitulo->setAlignment(Qt::AlignCenter);

    form->addWidget(new RegistroBadge, 0, Qt::AlignHCenter);
    form->addSpacing(14);
    form->addWidget(titulo);
    form->addSpacing(4);
    form->addWidget(subtitulo);
    form->addSpacing(20);

    int index = 0;
    for (const Campo &c : kCampos) {
        if (index == kCamposEmpresa) {
            form->addSpacing(8);
            form->addWidget(new RegistroDivider);
            form->addSpacing(18);
        }
        QLineEdit *edit = campo(c);
        auto *panel = new OrvaneGlass(edit, {.padding = {16, 2, 16, 2}, .radius = 16});
        panel->setObjectName(edit->objectName() + QStringLiteral("Panel"));
        form->addWidget(panel);
        form->addSpacing(10);
        m_fields << edit;
        ++index;
    }
    m_fields.last()->setEchoMode(QLineEdit::Password);

    m_button = new QPushButton(kRegistrar);
    m_button->setObjectName(QStringLiteral("registrarButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumHeight(48);
    m_button->setIconSize(QSize(20, 20));
    setButtonRole(m_button, ButtonRole::Primary);
    m_spinner = new Spinner(kSpinner, m_button);
    m_spinner->setObjectName(QStringLiteral("registrarSpinner"));
    m_spinner->hide();
    form->addSpacing(10);
    form->addWidget(m_button);
    card->setContentLayout(form);

    connect(m_button, &QPushButton::clicked, this, &RegistroPage::registrar);
    // Enter moves on to the next field; in the last one it registers.
    for (int i = 0; i < m_fields.size(); ++i) {
        QLineEdit *next = i + 1 < m_fields.size() ? m_fields.at(i + 1) : nullptr;
        connect(m_fields.at(i), &QLineEdit::returnPressed, this, [this, next] {
            if (next)
                next->setFocus(Qt::TabFocusReason);
            else
                registrar();
        });
    }
    return card;
}

registro::Formulario RegistroPage::formulario() const {
    const auto t = [this](int i) { return m_fields.at(i)->text(); };
    return {t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9)};
}

void RegistroPage::registrar() {
    // The button is disabled meanwhile; Enter in the password field must not start a second one.
    if (m_controller->isBusy())
        return;
    (void)m_controller->registrar(formulario());
}

void RegistroPage::volver() {
    if (Navigator::current() == this)
        Navigator::pop();
}

void RegistroPage::entrar(qint64 usuarioId, qint64 rolId) {
    emit sesionIniciada(usuarioId, rolId);
    if (Navigator::current() != this)
        return;
    // The login screen below has done its part: the role check starts a stack of its own.
    if (AppFrame *frame = Navigator::frame())
        frame->resetTo(new MenuHome(int(usuarioId), int(rolId)));
}

void RegistroPage::applyLook() {
    const bool dark = ThemeState::current().dark();
    if (!m_controller->isBusy())
        m_button->setIcon(icons::icon(QStringLiteral("person_add"), OrvaneVisuals::onMint(dark), 20));
}

void RegistroPage::showBusy(bool busy) {
    // A disabled button passes its focus on down the chain, round to the back arrow; the password
    // keeps it instead, where Enter finds the sign-up already running.
    if (busy && m_button->hasFocus())
        m_fields.last()->setFocus(Qt::OtherFocusReason);
    m_button->setEnabled(!busy);
    m_button->setText(busy ? kRegistrando : kRegistrar);
    if (busy)
        m_button->setIcon(QIcon());
    else
        applyLook();
    m_spinner->setVisible(busy);
    placeSpinner();
}

void RegistroPage::placeSpinner() {
    // Left of the centred text, with the gap an icon would have.
    const int text = m_button->fontMetrics().horizontalAdvance(m_button->text());
    const int x = (m_button->width() - text) / 2 - 10 - kSpinner;
    m_spinner->setGeometry(qMax(0, x), (m_button->height() - kSpinner) / 2, kSpinner, kSpinner);
}

void RegistroPage::relayout() {
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    const int margin = width() < kNarrowWidth ? kNarrowMargin : kBodyMargin;
    m_bodyLayout->setContentsMargins(margin, kBodyMargin, margin, kBodyMargin);
    const int available = qMax(0, width() - barWidth - 2 * margin);
    m_card->setFixedWidth(qMin(kCardWidth, available));
    placeSpinner();
}

void RegistroPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_fields.first()->setFocus(Qt::OtherFocusReason);
    }
}

void RegistroPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}
