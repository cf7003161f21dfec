/*
 * Builds the Siigo page's widgets once, then keeps them in step with a SiigoController. Typing in
 * a field and clicking a button go straight to the controller. State comes back through two
 * signals: cambiado updates the status, the buttons and the log through refrescar, while
 * camposCambiados rewrites the fields through refrescarCampos. Width is handled apart from state,
 * by aplicarAncho on each resize. The controller is held in a QPointer, so the refresh methods and
 * the button handlers test it before use.
 */
#include "app/pages/siigo/siigo_page.h"

#include "app/pages/siigo/siigo_controller.h"
#include "app/pages/siigo/siigo_widgets.h"
#include "common/theme_state.h"
#include "theme/button_role.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"
#include "theme/spinner.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

using namespace siigo;

namespace {

QLineEdit *campo(const QString &name, const QString &hint) {
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    // The placeholder disappears once text is typed; the accessible name stays, so a screen reader
    // can still tell the fields apart.
    edit->setAccessibleName(hint);
    return edit;
}

QLabel *texto(const QString &text, TextRole role, QFont::Weight weight) {
    auto *label = new QLabel(text);
    QFont f = OrvaneVisuals::font(role);
    // The weight is set after the role's font is fetched, so it overrides whatever weight the role
    // brings.
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

// Icons of the buttons, by object name.
const char *iconoDe(const QString &label) {
    // The match is on the button's visible text. A label not listed here falls through to the last
    // icon, which is how "Productos" gets its own.
    if (label == QLatin1String("Tipos factura"))
        return "checklist";
    if (label == QLatin1String("Clientes"))
        return "people";
    return "inventory_2";
}

} // namespace

SiigoPage::SiigoPage(SiigoController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("siigoPage"));
    // A key typed before this view was built is not on screen, so it is not kept either.
    controller->setClave(QString());
    auto *v = new QVBoxLayout(scrollingPageIn(this, QStringLiteral("Siigo")));
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    // The configuration panel.
    auto *config = new QWidget;
    auto *cv = new QVBoxLayout(config);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *title = texto(QStringLiteral("Siigo"), TextRole::Display, QFont::Black);
    title->setObjectName(QStringLiteral("siigoTitle"));
    titleRow->addWidget(title);
    titleRow->addWidget(new SiigoBetaBadge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto *sub = new QLabel(QStringLiteral("API contable en fase beta"));
    sub->setProperty("role", QStringLiteral("secondary"));
    sub->setWordWrap(true);
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    m_recargar = new IconButton(QStringLiteral("refresh"), 24, QStringLiteral("Recargar"));
    m_recargar->setObjectName(QStringLiteral("btnRecargar"));
    header->addWidget(m_recargar, 0, Qt::AlignTop);
    cv->addLayout(header);

    auto *status = new QWidget;
    auto *sh = new QHBoxLayout(status);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(12);
    m_estadoIcono = new QLabel;
    m_estadoIcono->setObjectName(QStringLiteral("siigoEstadoIcono"));
    // The same 26 pixels as the pixmap drawn by refrescarIconos, so the text beside it does not
    // shift when the icon changes.
    m_estadoIcono->setFixedSize(26, 26);
    m_estado = texto(QString(), TextRole::Body, QFont::ExtraBold);
    m_estado->setObjectName(QStringLiteral("siigoEstado"));
    m_estado->setWordWrap(true);
    sh->addWidget(m_estadoIcono, 0, Qt::AlignVCenter);
    sh->addWidget(m_estado, 1);
    auto *statusBox = new OrvaneGlass(status, {.padding = {14, 14, 14, 14}, .radius = 18, .tinted = true});
    statusBox->setObjectName(QStringLiteral("siigoEstadoBox"));
    cv->addWidget(statusBox);

    m_usuario = campo(QStringLiteral("fieldSiigoUsuario"), QStringLiteral("Usuario API Siigo"));
    m_usuario->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_partner = campo(QStringLiteral("fieldSiigoPartner"), QStringLiteral("Partner-Id"));
    m_clave = campo(QStringLiteral("fieldSiigoClave"),
                    QStringLiteral("Access key (dejalo vacio para conservar la actual)"));
    // Password mode masks the key on screen; the hints separately ask an on-screen keyboard not to
    // show, store or predict it.
    m_clave->setEchoMode(QLineEdit::Password);
    m_clave->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    // aplicarAncho flips this layout's direction in place, so the two fields can stack without
    // being removed and added again.
    m_camposFila = new QBoxLayout(QBoxLayout::LeftToRight);
    m_camposFila->setSpacing(12);
    m_camposFila->addWidget(m_usuario, 1);
    m_camposFila->addWidget(m_partner, 1);
    cv->addLayout(m_camposFila);
    cv->addWidget(m_clave);

    m_guardar = new QPushButton(QStringLiteral("Guardar"));
    m_guardar->setObjectName(QStringLiteral("btnGuardar"));
    m_guardar->setAccessibleName(QStringLiteral("Guardar"));
    m_guardar->setIconSize(QSize(20, 20));
    setButtonRole(m_guardar, ButtonRole::Primary);
    // The spinner is a child of the button and sits in no layout, so colocarSpinner has to place
    // it by hand.
    m_guardando = new Spinner(18, m_guardar);
    m_guardando->hide();
    for (const Prueba &prueba : pruebas()) {
        auto *b = new QPushButton(prueba.label);
        // remove() edits the string in place, hence the copy: "Tipos factura" keeps its space on
        // the button and gives the name btnProbarTiposfactura.
        b->setObjectName(QStringLiteral("btnProbar") + QString(prueba.label).remove(u' '));
        b->setAccessibleName(prueba.label);
        b->setIconSize(QSize(20, 20));
        setButtonRole(b, ButtonRole::Secondary);
        // The lambda keeps its own copy of the test. A QCoro task starts at once and runs on after
        // its handle is dropped, so the result can be discarded; the outcome reaches the page
        // through cambiado.
        connect(b, &QPushButton::clicked, this, [this, prueba] {
            if (m_controller)
                (void)m_controller->probarSiigo(prueba.label, prueba.path);
        });
        m_pruebas << b;
    }
    // The grid stays empty here: aplicarAncho puts the buttons in, and they have no parent until
    // it does.
    m_botones = new QGridLayout;
    m_botones->setHorizontalSpacing(10);
    m_botones->setVerticalSpacing(10);
    cv->addLayout(m_botones);

    auto *configPanel = glassPanel(config);
    configPanel->setObjectName(QStringLiteral("siigoConfigPanel"));

    // The log panel.
    auto *log = new QWidget;
    auto *lv = new QVBoxLayout(log);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(8);
    auto *logTitle = texto(QStringLiteral("Ultimas pruebas"), TextRole::Title, QFont::Black);
    logTitle->setObjectName(QStringLiteral("siigoLogTitle"));
    QFont lf = logTitle->font();
    lf.setPixelSize(18);
    logTitle->setFont(lf);
    lv->addWidget(logTitle);
    lv->addSpacing(4);
    m_logVacio = new QLabel(QStringLiteral("Aun no hay requests de prueba."));
    m_logVacio->setObjectName(QStringLiteral("siigoLogVacio"));
    m_logVacio->setProperty("role", QStringLiteral("secondary"));
    lv->addWidget(m_logVacio);
    // A fixed set of rows is made once and reused; refrescar fills and shows as many as there are
    // log lines.
    for (int i = 0; i < kLogVisible; ++i) {
        auto *line = new SiigoLogLine;
        line->setObjectName(QStringLiteral("siigoLog%1").arg(i));
        line->hide();
        lv->addWidget(line);
        m_lineas << line;
    }
    auto *logPanel = glassPanel(log);
    logPanel->setObjectName(QStringLiteral("siigoLogPanel"));

    v->addWidget(configPanel);
    v->addWidget(logPanel);

    // These go to the controller without a test of m_controller, because Qt drops a connection
    // when either end is destroyed.
    connect(m_usuario, &QLineEdit::textChanged, controller, &SiigoController::setUsuario);
    connect(m_partner, &QLineEdit::textChanged, controller, &SiigoController::setPartner);
    connect(m_clave, &QLineEdit::textChanged, controller, &SiigoController::setClave);
    connect(m_recargar, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->cargarSiigoConfig();
    });
    connect(m_guardar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->guardarSiigoConfig();
    });
    // click() does nothing on a disabled button, so Enter is ignored while a load or a save has
    // Guardar disabled.
    connect(m_clave, &QLineEdit::returnPressed, m_guardar, &QPushButton::click);
    connect(controller, &SiigoController::cambiado, this, &SiigoPage::refrescar);
    connect(controller, &SiigoController::camposCambiados, this, &SiigoPage::refrescarCampos);
    connect(&ThemeState::current(), &ThemeState::changed, this, &SiigoPage::refrescarIconos);

    // Any width would do to start with; this one gives the single-row arrangement. Without the
    // call the buttons would have no place until the first resize.
    aplicarAncho(1280);
    refrescarCampos();
    refrescar();
}

// setText emits textChanged when the text differs, so the value goes back to the controller
// through setUsuario and setPartner. They only store it, so the exchange ends there.
void SiigoPage::refrescarCampos() {
    if (!m_controller)
        return;
    m_usuario->setText(m_controller->usuario());
    m_partner->setText(m_controller->partner());
    // The key is never shown back: the field only ever goes empty from here.
    if (!m_controller->hayClave())
        m_clave->clear();
}

// Pixmaps keep the colours they were drawn with, so this runs on a theme change as well as at the
// end of each state refresh.
void SiigoPage::refrescarIconos() {
    if (!m_controller)
        return;
    const bool dark = ThemeState::current().dark();
    m_estadoIcono->setPixmap(
        m_controller->configurado()
            ? icons::pixmap(QStringLiteral("check_circle"), OrvaneVisuals::green(), 26, devicePixelRatioF())
            : icons::pixmap(QStringLiteral("info"), OrvaneVisuals::mint(), 26, devicePixelRatioF()));
    // While saving, a blank icon keeps the room where the spinner turns.
    QPixmap blank(20, 20);
    blank.fill(Qt::transparent);
    m_guardar->setIcon(m_controller->guardando()
                           ? QIcon(blank)
                           : icons::icon(QStringLiteral("save"), OrvaneVisuals::onMint(dark), 20));
    for (QPushButton *b : std::as_const(m_pruebas))
        b->setIcon(icons::icon(QString::fromLatin1(iconoDe(b->text())), OrvaneVisuals::mint(), 20));
}

void SiigoPage::refrescar() {
    if (!m_controller)
        return;
    // Saving and testing wait for both a load and a save to end, while reloading is held back only
    // by a running load.
    const bool ocupado = m_controller->cargando() || m_controller->guardando();
    m_recargar->setEnabled(!m_controller->cargando());
    m_guardar->setEnabled(!ocupado);
    for (QPushButton *b : std::as_const(m_pruebas))
        b->setEnabled(!ocupado);
    m_guardar->setText(m_controller->guardando() ? QStringLiteral("Guardando...")
                                                 : QStringLiteral("Guardar"));
    m_guardando->setVisible(m_controller->guardando());
    // The caption has to be set before this call, which measures it: "Guardando..." is wider than
    // "Guardar" and moves the icon.
    colocarSpinner();
    m_estado->setText(m_controller->estado());
    refrescarIconos();

    const QStringList lineas = m_controller->logVisible();
    m_logVacio->setVisible(lineas.isEmpty());
    // There are kLogVisible rows and logVisible returns no more than that. With 3 log lines, rows
    // 0 to 2 take their text, newest first, and rows 3 to 9 are hidden.
    for (int i = 0; i < m_lineas.size(); ++i) {
        m_lineas[i]->setVisible(i < lineas.size());
        if (i < lineas.size())
            m_lineas[i]->setText(lineas.at(i));
    }
}

void SiigoPage::colocarSpinner() {
    // Where the button draws its icon: icon and text are centred together.
    const int group =
        m_guardar->iconSize().width() + 4 + m_guardar->fontMetrics().horizontalAdvance(m_guardar->text());
    // With a 100 pixel caption the group is 20 + 4 + 100 = 124, so in a 200 pixel button it starts
    // at 38. The floor of 8 keeps the spinner inside a button too narrow for its text. The extra
    // pixel below centres an 18 pixel spinner in the 20 pixel icon.
    const int x = std::max(8, (m_guardar->width() - group) / 2);
    m_guardando->move(x + 1, (m_guardar->height() - m_guardando->height()) / 2);
}

void SiigoPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    aplicarAncho(event->size().width());
    colocarSpinner();
}

// Takes the whole page's width. At 900 the panel is 824: fields side by side, buttons in one row.
// At 750 it is 674: fields stacked, buttons still in one row. At 600 it is 524: Guardar above the
// tests.
void SiigoPage::aplicarAncho(int width) {
    // The panel is the page less its margins and the panel's own padding.
    const int panel = width - 2 * 20 - 2 * 18;
    m_camposFila->setDirection(panel >= kCamposEnFilaMin ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The buttons wrap: one row when they fit, else "Guardar" over the tests, else one per row.
    const int columnas = panel >= 640 ? 5 : panel >= 480 ? 3 : 1;
    // The grid is rebuilt only when the arrangement changes. m_columnasBotones starts at 0, which
    // no arrangement uses, so the constructor's call gets past this test.
    if (columnas == m_columnasBotones)
        return;
    m_columnasBotones = columnas;
    // removeWidget takes a button out of the grid but keeps it alive with its connections. On the
    // first call nothing is in the grid yet and it has no effect.
    m_botones->removeWidget(m_guardar);
    for (QPushButton *b : std::as_const(m_pruebas))
        m_botones->removeWidget(b);
    // Stretch belongs to the columns, not to the buttons, so the previous arrangement's values
    // would otherwise stay behind.
    for (int c = 0; c < 5; ++c)
        m_botones->setColumnStretch(c, 0);
    if (columnas == 5) {
        m_botones->addWidget(m_guardar, 0, 0);
        for (int i = 0; i < m_pruebas.size(); ++i)
            m_botones->addWidget(m_pruebas[i], 0, i + 1);
        // Guardar and the three tests fill columns 0 to 3; the empty last column takes the spare
        // width, which keeps the buttons together at the left.
        m_botones->setColumnStretch(4, 1);
    } else if (columnas == 3) {
        // Guardar spans the three columns that the tests share equally below it. This relies on
        // there being three tests: a fourth would land outside the span.
        m_botones->addWidget(m_guardar, 0, 0, 1, 3);
        for (int i = 0; i < m_pruebas.size(); ++i) {
            m_botones->addWidget(m_pruebas[i], 1, i);
            m_botones->setColumnStretch(i, 1);
        }
    } else {
        m_botones->addWidget(m_guardar, 0, 0);
        for (int i = 0; i < m_pruebas.size(); ++i)
            m_botones->addWidget(m_pruebas[i], i + 1, 0);
        m_botones->setColumnStretch(0, 1);
    }
}

namespace siigo {

PageFactory factory() {
    return {[](const PageContext &context) { return new SiigoController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                // The controller arrives as its base type. For any other kind of controller the
                // cast gives null and no page is built.
                auto *c = qobject_cast<SiigoController *>(controller);
                return c ? new SiigoPage(c, parent) : nullptr;
            }};
}

} // namespace siigo
