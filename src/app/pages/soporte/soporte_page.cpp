/*
 * Builds the support chat page and the factory that pairs it with its controller. What is typed in
 * the field goes to the controller as a draft, and the controller's signals come back to rewrite
 * the field or scroll to the newest message. Sending also passes through that draft: the page
 * stores the field's text first and then asks the controller to send it. The logo follows the
 * theme through an asynchronous decode, where a counter lets just the latest request paint. The
 * factory gives the controller a function that copies the restaurant's figures at the moment it is
 * called.
 */
#include "app/pages/soporte/soporte_page.h"

#include "app/pages/soporte/soporte_controller.h"
#include "app/pages/soporte/soporte_widgets.h"
#include "app/shell/restaurant_data.h"
#include "common/theme_state.h"
#include "common/thread_pool.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/png_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLogoSize = 28;
// Shared by the text field and the send button, so the two line up in the input row.
constexpr int kRowHeight = 54;
} // namespace

// `controller` must not be null: the constructor reads its model and draft and connects to its
// signals. Afterwards it is held through a QPointer, so the handlers that use m_controller do
// nothing once it has been destroyed.
SoportePage::SoportePage(SoporteController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("soportePage"));

    // Header: logo, title, and the badge at the right end.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("soporteLogo"));
    m_logo->setFixedSize(kLogoSize, kLogoSize);
    auto *title = new QLabel(QStringLiteral("Soporte IA"));
    title->setObjectName(QStringLiteral("soporteTitulo"));
    QFont titleFont = OrvaneVisuals::font(TextRole::Title);
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    auto *badge = new SoporteBadge(QStringLiteral("En línea"));
    badge->setObjectName(QStringLiteral("soporteEnLinea"));
    header->addWidget(m_logo);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(badge);

    // The conversation, filling the height left.
    m_lista = new ChatBubbleList;
    m_lista->setObjectName(QStringLiteral("soporteConversacion"));
    // A view does not take ownership of its model, so destroying the page leaves the messages in
    // place for the next page built on the same controller.
    m_lista->setModel(controller->conversacion());
    auto *chatPanel = new OrvaneGlass(m_lista, {.padding = {10, 10, 10, 10}, .radius = 18, .strong = true});
    chatPanel->setObjectName(QStringLiteral("soporteChatPanel"));

    // The input row.
    m_campo = new QLineEdit(controller->borrador());
    m_campo->setObjectName(QStringLiteral("soporteCampo"));
    m_campo->setPlaceholderText(QStringLiteral("Escribe tu mensaje..."));
    m_campo->setAccessibleName(QStringLiteral("Mensaje"));
    m_campo->setFixedHeight(kRowHeight);
    m_enviar = new QPushButton;
    m_enviar->setObjectName(QStringLiteral("soporteEnviar"));
    m_enviar->setAccessibleName(QStringLiteral("Enviar mensaje"));
    m_enviar->setToolTip(QStringLiteral("Enviar mensaje"));
    setButtonRole(m_enviar, ButtonRole::Tinted);
    m_enviar->setIcon(icons::icon(QStringLiteral("send"), OrvaneVisuals::mint(), 22));
    m_enviar->setIconSize(QSize(22, 22));
    m_enviar->setFixedSize(64, kRowHeight);
    auto *input = new QHBoxLayout;
    input->setSpacing(10);
    input->addWidget(m_campo, 1);
    input->addWidget(m_enviar);

    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addLayout(header);
    v->addWidget(chatPanel, 1);
    v->addLayout(input);
    auto *panel = glassPanel(content);
    panel->setObjectName(QStringLiteral("soportePanel"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(panel);

    // Connected after the field was filled from the draft, so the initial text is not written
    // back.
    connect(m_campo, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_controller)
            m_controller->setBorrador(text);
    });
    connect(m_campo, &QLineEdit::returnPressed, this, &SoportePage::enviarMensaje);
    connect(m_enviar, &QPushButton::clicked, this, &SoportePage::enviarMensaje);
    // Typing sets the draft, and this signal may bring the same text back. Calling setText then
    // would move the cursor to the end and clear the undo history, so the field is rewritten only
    // when the text differs.
    connect(controller, &SoporteController::borradorChanged, this, [this](const QString &text) {
        if (m_campo->text() != text)
            m_campo->setText(text);
    });
    connect(controller, &SoporteController::mensajeAgregado, this, &SoportePage::scrollToBottom);
    // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on to
    // its end.
    connect(&ThemeState::current(), &ThemeState::changed, this, [this] { (void)aplicarTema(); });
    (void)aplicarTema();
    // A page rebuilt over a long conversation opens at its end.
    if (!controller->mensajes().isEmpty())
        scrollToBottom();
}

void SoportePage::enviarMensaje() {
    if (!m_controller)
        return;
    // The draft is set again from the field, so that the controller works from the text on screen
    // whatever the draft held.
    m_controller->setBorrador(m_campo->text());
    (void)m_controller->enviarMensaje();
}

void SoportePage::scrollToBottom() {
    m_lista->animarAlFinal();
}

// Runs up to co_await within the call, so the `dark` property changes at once and the picture
// follows later. Until then the label keeps its previous pixmap.
QCoro::Task<> SoportePage::aplicarTema() {
    const bool dark = ThemeState::current().dark();
    m_logo->setProperty("dark", dark);
    const QString path =
        dark ? QStringLiteral(":/images/logoclaro.png") : QStringLiteral(":/images/logoapp.png");
    // Read once before the wait, because the decode size and the pixmap must use the same ratio.
    // At 1.5 the image asked for is 42 x 42 pixels, and tagging it with 1.5 brings it back to 28 x
    // 28 on screen.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = QSize(kLogoSize, kLogoSize) * dpr;
    // Two quick theme changes number their requests 1 and 2. If 1 finishes last, it finds the
    // counter at 2 and leaves the newer logo alone.
    const quint64 asked = ++m_logoAsked;
    const QPointer<SoportePage> self(this);
    // The artwork is decoded on a pool thread, so that the page's first frame does not wait for it.
    QImage image =
        co_await background::run([path, pixels] { return png_image::read(path, QRect(), pixels); });
    // `self` is tested first, because m_logoAsked can be read only while the page exists.
    if (!self || asked != m_logoAsked)
        co_return; // the page is gone, or the look changed again meanwhile
    // The pool thread produces a QImage because a QPixmap belongs to the GUI thread; the
    // conversion therefore waits until here.
    QPixmap logo = QPixmap::fromImage(std::move(image));
    logo.setDevicePixelRatio(dpr);
    m_logo->setPixmap(logo);
}

namespace soporte {

namespace {

// The figures of the shell's shared data as they stand when a message is sent.
ContextoSoporte contextoDesde(const RestaurantData &data) {
    const DashboardState &d = data.dashboard();
    ContextoSoporte c;
    c.totalProductos = int(data.inventario().size());
    c.totalMesas = int(data.mesas().size());
    c.totalPlatos = int(data.platos().size());
    c.totalMeseros = int(data.meseros().size());
    c.totalVentasRegistradas = int(data.ventasAdmin().size());
    c.promedioPorCorte = d.avgSale;
    c.ventaMinima = d.minSale;
    c.ventaMaxima = d.maxSale;
    c.variacionUltimoCorte = d.salesVariation;
    c.promedioPropinas = d.avgTip;
    c.platoLider = d.topDish;
    c.platoLiderCantidad = d.topDishCount;
    c.platoMenorSalida = d.leastDish;
    c.platoMenorSalidaCantidad = d.leastDishCount;
    c.promedioVentasPorPlato = d.avgPerDish;
    c.biMetricas = d.biMetrics;
    // Unlike its neighbours, this is computed from the whole dashboard state and not taken from
    // one field.
    c.insight = analytics::biInsightSeguro(d);
    c.mesasTop = d.topTables;
    c.inventarioBajo = d.lowStock;
    c.eficienciaPersonal = d.staffRanking;
    c.pronostico = d.forecastSeries;
    return c;
}

} // namespace

PageFactory factory() {
    return {[](const PageContext &context) -> PageController * {
                auto *c = new SoporteController(context);
                // The provider may outlive the data. The QPointer turns null when that object is
                // destroyed, and the provider then returns a default context.
                QPointer<RestaurantData> data = context.data;
                c->setProveedorContexto([data] { return data ? contextoDesde(*data) : ContextoSoporte{}; });
                return c;
            },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // A controller of another type makes the cast null, and no page is created.
                auto *c = qobject_cast<SoporteController *>(controller);
                return c ? new SoportePage(c, parent) : nullptr;
            }};
}

} // namespace soporte
