/*
 * Builds the dashboard page once and afterwards refills its widgets whenever the controller
 * reports a change. The constructor creates the sections without placing them; relayout() puts
 * them into one or two columns, and refresh() writes the texts and hands the chart its data. The
 * inventory table and the business figures wait for m_lowerSectionsDue, which a delayed callback
 * sets, and from then on follow each refresh. Their rows are reused, with the surplus hidden, so a
 * refresh does not rebuild the page. The sales dialog runs as a coroutine that checks the page
 * still exists when it resumes.
 */
#include "app/pages/inicio/inicio_page.h"

#include "app/pages/inicio/inicio_chart.h"
#include "app/pages/inicio/inicio_controller.h"
#include "app/pages/inicio/inicio_widgets.h"
#include "app/shell/shell_layout.h"
#include "common/json_readers.h"
#include "common/theme_state.h"
#include "theme/after_frame.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/page_scroll.h"
#include "theme/tap_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using namespace inicio;

// The inventory summary's columns (px): a product name is elided past its column's maximum.
constexpr int kInventarioNombreMin = 150;
// Serves both as the column's widest size and as the width at which a name is elided; the two must
// agree, or a name would be cut twice or not filled out.
constexpr int kInventarioNombreMax = 280;
constexpr int kInventarioDatoMin = 80;
// A count of characters, not pixels.
constexpr qsizetype kInventarioTooltipMax = 500;
// The inventory summary and the business figures are filled once the page's entrance (from its
// first frame) is over: built and first painted with the rest, they made the dashboard's first
// frames too long. A page that is never painted fills them all the same.
constexpr int kLowerSectionsAfterMs = 460;
// Twice the usual delay, 920 ms: the limit for a page whose first frame does not come.
constexpr int kLowerSectionsAtTheLatestMs = 2 * kLowerSectionsAfterMs;

QFont pixelFont(int size, QFont::Weight weight) {
    QFont f = OrvaneVisuals::font(TextRole::Body);
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

// Returned without a parent; the layout it is added to gives it one and with that its owner.
QLabel *label(const QString &text, int size, QFont::Weight weight, bool secondary = false) {
    auto *l = new QLabel(text);
    l->setFont(pixelFont(size, weight));
    if (secondary)
        l->setProperty("role", QStringLiteral("secondary"));
    return l;
}

// A section of the page: a panel with its 18 px title and a body below.
OrvaneGlass *section(const QString &name, const QString &title, QVBoxLayout **body,
                     QWidget *header = nullptr) {
    // The caller fills the section through `body`, which points at the layout under the title.
    // With a `header` the `title` argument is not used and no "Titulo" label is made, so the chart
    // section names its own title label.
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (header) {
        v->addWidget(header);
    } else {
        auto *t = label(title, 18, QFont::ExtraBold);
        t->setObjectName(QString(name + QStringLiteral("Titulo")));
        v->addWidget(t);
    }
    *body = v;
    auto *panel = glassPanel(content);
    panel->setObjectName(name);
    return panel;
}

// The inventory summary's sideways scroll: as tall as its rows now. QScrollArea keeps the first
// size hint it reads of its widget, so rows shown after that were cut off.
class InicioTableScroll : public QScrollArea {
public:
    // Asks the inner widget for its size at every call instead of keeping a first answer. The
    // frame is added on both sides, and the scroll bar's height only if the bar is permanently
    // shown.
    QSize sizeHint() const override {
        if (!widget())
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        const int h = fontMetrics().height();
        QSize sz = widget()->sizeHint() + QSize(f, f);
        if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            sz.rheight() += horizontalScrollBar()->sizeHint().height();
        // Caps the hint in units of the font height: at 17 px per line it is at most 612 x 408.
        return sz.boundedTo(QSize(36 * h, 24 * h));
    }
};

// A label/value line of the Business Intelligence panel.
class InicioBiLine : public OrvaneGlass {
public:
    InicioBiLine() : OrvaneGlass(nullptr, {.padding = {14, 12, 14, 12}, .radius = 14}) {
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        m_label = label(QString(), 13, QFont::Bold, true);
        m_value = label(QString(), 14, QFont::Black);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_value->setWordWrap(true);
        // Both come from the server: a word too long to wrap is cut, it never widens the line.
        m_label->setMinimumWidth(1);
        m_value->setMinimumWidth(1);
        h->addWidget(m_label);
        // The value gets all the spare width, so a long one wraps on the right while the label
        // keeps its own size.
        h->addWidget(m_value, 1);
        setContentLayout(h);
    }
    // Lines are reused for different figures, so the object name is renewed together with the
    // text.
    void set(const QString &l, const QString &v) {
        m_label->setText(l);
        m_value->setText(v);
        setObjectName(QString(QStringLiteral("bi:") + l));
    }

private:
    QLabel *m_label;
    QLabel *m_value;
};

} // namespace

// A null controller is accepted: the widgets are built with no data and the click handlers test it
// before each use.
InicioPage::InicioPage(InicioController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("inicioPage"));
    auto *v = new QVBoxLayout(scrollingPageIn(this, QStringLiteral("Inicio")));
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    m_title = label(QStringLiteral("Panel Principal - Orvane Admin"), 24, QFont::ExtraBold);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setWordWrap(true);
    auto *line = label(QStringLiteral("Vista general del sistema, inventario, caja y actividad."), 14,
                       QFont::Normal, true);
    line->setObjectName(QStringLiteral("pageLine"));
    line->setWordWrap(true);
    heading->addWidget(m_title);
    heading->addWidget(line);
    v->addLayout(heading);

    // Metric cards.
    m_metrics = new InicioAspectGrid;
    m_metrics->setObjectName(QStringLiteral("metricGrid"));
    m_metrics->setHeightLimits(150, 176);
    struct Card {
        const char *name;
        QString title;
        const char *icon;
        QRgb badge;
        bool currency;
    };
    // The order here is the order refresh() fills the cards in, by position. Moving an entry means
    // moving its metric there too.
    const Card cards[] = {
        {"cardUltimoCorte", QStringLiteral("Ventas Último Corte"), "show_chart", 0xFF5BE38A, true},
        {"cardPlatoTop", QStringLiteral("Plato mas vendido"), "restaurant", 0xFF8DEBCB, false},
        {"cardActualizaciones", QStringLiteral("Ultimas actualizaciones"), "system_update", 0xFF63E6BE,
         false},
        {"cardEficiencia", QStringLiteral("Eficiencia del Personal"), "badge", 0xFF5BE38A, false},
    };
    for (const Card &c : cards) {
        auto *card =
            new InicioMetricCard(c.title, QString::fromLatin1(c.icon), QColor::fromRgba(c.badge), c.currency);
        card->setObjectName(QString::fromLatin1(c.name));
        m_cards << card;
        m_metrics->addCell(card);
    }
    v->addWidget(m_metrics);

    // Quick actions.
    QVBoxLayout *actionsBody = nullptr;
    auto *actions =
        section(QStringLiteral("seccionAcciones"), QStringLiteral("Acciones rápidas"), &actionsBody);
    m_actions = new InicioAspectGrid;
    m_actions->setObjectName(QStringLiteral("actionGrid"));
    m_actions->setSpacing(12);
    m_actions->setHeightLimits(96, 120);
    const std::pair<const char *, const char *> targets[] = {{"Pedidos", "restaurant_menu"},
                                                             {"Historial", "history"},
                                                             {"Caja", "point_of_sale"},
                                                             {"Inventario", "inventory_2"}};
    // The first text is at once the caption, the end of the object name and the tab passed to
    // irA(), so changing a caption changes where the card leads.
    for (const auto &[tab, icon] : targets) {
        const QString name = QString::fromLatin1(tab);
        auto *face = new QWidget;
        auto *fv = new QVBoxLayout(face);
        fv->setContentsMargins(0, 0, 0, 0);
        fv->setSpacing(8);
        // Equal stretches above and below keep icon and caption in the middle of the card whatever
        // height the grid gives it.
        fv->addStretch(1);
        fv->addWidget(new InicioActionIcon(QString::fromLatin1(icon)), 0, Qt::AlignHCenter);
        auto *l = label(name, 13, QFont::DemiBold);
        l->setAlignment(Qt::AlignCenter);
        fv->addWidget(l);
        fv->addStretch(1);
        auto *glass = new OrvaneGlass(face, {.padding = {12, 12, 12, 12}, .radius = 20});
        auto *card = new AnimatedTapCard(
            glass,
            [this, name] {
                if (m_controller)
                    m_controller->irA(name);
            },
            TapButton::kShellHoverScale);
        card->setObjectName(QString(QStringLiteral("accion") + name));
        card->setAccessibleName(name);
        m_actions->addCell(card);
    }
    actionsBody->addWidget(m_actions);
    v->addWidget(actions);

    // Chart section: title and tags, the next-cut line, the chart.
    auto *header = new QWidget;
    // A plain QBoxLayout, since relayout() switches its direction; a QHBoxLayout says the opposite
    // of what may be set.
    m_chartHeader = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_chartHeader->setContentsMargins(0, 0, 0, 0);
    m_chartHeader->setSpacing(8);
    auto *chartTitle = label(QStringLiteral("Ventas vs. Pronóstico de IA"), 18, QFont::ExtraBold);
    chartTitle->setObjectName(QStringLiteral("seccionGraficoTitulo"));
    chartTitle->setWordWrap(true);
    m_chartHeader->addWidget(chartTitle, 1);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(8);
    const auto tag = [this, tags](const char *name, const QString &text, const char *icon, const QString &tip,
                                  std::function<void()> action) {
        auto *face = new QWidget;
        auto *h = new QHBoxLayout(face);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *i = new QLabel;
        // Drawn at 15 px for the screen's pixel ratio, so that the icon is not scaled up and
        // blurred on a dense display.
        i->setPixmap(
            icons::pixmap(QString::fromLatin1(icon), OrvaneVisuals::mint(), 15, devicePixelRatioF()));
        auto *l = label(text, 13, QFont::DemiBold, true);
        h->addWidget(i);
        h->addWidget(l);
        auto *glass = new OrvaneGlass(face, {.padding = {10, 6, 12, 6}, .radius = 12});
        auto *button = new AnimatedTapCard(glass, std::move(action), TapButton::kShellHoverScale);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(text);
        button->setToolTip(tip);
        tags->addWidget(button);
    };
    // The task is dropped on purpose: a QCoro task starts when it is called and runs on after its
    // handle is gone.
    tag("tagHistorico", QStringLiteral("Histórico"), "history",
        QStringLiteral("Ver ventas usadas por la gráfica"), [this] { (void)abrirHistoricoVentasGrafico(); });
    tag("tagPronostico", QStringLiteral("Pronóstico"), "auto_graph",
        QStringLiteral("Actualizar pronóstico de IA"), [this] {
            if (m_controller)
                (void)m_controller->actualizarInsight();
        });
    // Below the title (narrow) the tags keep their size, on the left.
    tags->addStretch(1);
    m_chartHeader->addLayout(tags);
    QVBoxLayout *chartBody = nullptr;
    // The title is empty because the header built above already carries it, beside the tags.
    m_chartSection = section(QStringLiteral("seccionGrafico"), QString(), &chartBody, header);
    m_proximoCorte = label(QString(), 14, QFont::Bold);
    m_proximoCorte->setObjectName(QStringLiteral("proximoCorte"));
    chartBody->addWidget(m_proximoCorte);
    m_chart = new InicioSalesChart;
    chartBody->addWidget(m_chart);

    // AI insights: two suggestion boxes.
    QVBoxLayout *insightsBody = nullptr;
    m_insights =
        section(QStringLiteral("seccionInsights"), QStringLiteral("AI insights de ventas"), &insightsBody);
    // Builds one box and gives back its two changing parts: the text label through `text`, the
    // button as the result. insightsBody is captured by value, so section() has to set it before
    // this lambda is made.
    const auto suggestion = [insightsBody](const char *name, const QString &title, QLabel **text,
                                           const QString &buttonText) {
        auto *box = new QWidget;
        auto *bv = new QVBoxLayout(box);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(8);
        bv->addWidget(label(title, 15, QFont::Bold));
        *text = label(QString(), 14, QFont::Normal, true);
        (*text)->setObjectName(QString(QString::fromLatin1(name) + QStringLiteral("Texto")));
        (*text)->setWordWrap(true);
        (*text)->setMinimumWidth(1); // server text: an unbreakable word must not widen the card
        bv->addWidget(*text);
        auto *button = new QPushButton(buttonText);
        button->setObjectName(QString(QString::fromLatin1(name) + QStringLiteral("Boton")));
        button->setAccessibleName(buttonText);
        setButtonRole(button, ButtonRole::Tinted);
        bv->addWidget(button, 0, Qt::AlignLeft);
        auto *glass = new OrvaneGlass(box, {.padding = {14, 14, 14, 14}, .radius = 18, .strong = true});
        glass->setObjectName(QString::fromLatin1(name));
        insightsBody->addWidget(glass);
        return button;
    };
    QPushButton *actualizar = suggestion("sugerenciaCorte", QStringLiteral("Lectura del ultimo corte"),
                                         &m_insightText, QStringLiteral("Actualizar insight"));
    // Same action as the forecast tag above the chart; both end in the controller's reload of the
    // summary.
    connect(actualizar, &QPushButton::clicked, this, [this] {
        if (m_controller)
            (void)m_controller->actualizarInsight();
    });
    QPushButton *platos = suggestion("sugerenciaPlato", QStringLiteral("Producto con mayor salida"),
                                     &m_platoText, QStringLiteral("Ver platos"));
    // What it should open is not settled yet.
    platos->setEnabled(false);

    // Inventory summary and Business Intelligence.
    m_inventorySection = section(QStringLiteral("seccionInventario"),
                                 QStringLiteral("Resumen del inventario"), &m_inventoryBody);
    m_biSection = section(QStringLiteral("seccionBI"), QStringLiteral("Business Intelligence"), &m_biBody);
    m_biBody->setSpacing(8);
    m_guardedInsight = label(QString(), 14, QFont::Normal, true);
    m_guardedInsight->setObjectName(QStringLiteral("insightSeguro"));
    m_guardedInsight->setWordWrap(true);
    m_guardedInsight->setMinimumWidth(1);
    // Has to stay in this layout as the last item: rebuildBI() looks up its position and inserts
    // the figure lines just above it.
    m_biBody->addWidget(m_guardedInsight);

    // Two columns, empty for now. The four sections have no place in the page until relayout()
    // distributes them.
    m_analysis = new QBoxLayout(QBoxLayout::LeftToRight);
    m_analysis->setSpacing(16);
    m_left = new QVBoxLayout;
    m_left->setSpacing(16);
    m_right = new QVBoxLayout;
    m_right->setSpacing(16);
    m_analysis->addLayout(m_left, 7);
    m_analysis->addLayout(m_right, 4);
    v->addLayout(m_analysis);

    if (m_controller) {
        connect(m_controller, &InicioController::changed, this, &InicioPage::refresh);
        // The shell's layout class can change without a resize of this page, so it is followed
        // separately from resizeEvent().
        if (ShellLayout *shellLayout = m_controller->context().layout)
            connect(shellLayout, &ShellLayout::changed, this, &InicioPage::relayout);
    }
    // Comes before any filling because it puts the sections into the page: rebuildInventario()
    // looks for its table among the page's descendants and would not find it in a section left
    // outside.
    relayout();
    refresh();
    after_frame::run(
        this,
        [this] {
            // Until this flag is set, refresh() skips the lower sections. Setting it before the
            // call lets this first fill through, and later changes then reach them directly.
            m_lowerSectionsDue = true;
            refreshLowerSections();
        },
        kLowerSectionsAfterMs, kLowerSectionsAtTheLatestMs);
}

int InicioPage::metricColumns() const {
    return m_metrics->columns();
}

int InicioPage::actionColumns() const {
    return m_actions->columns();
}

void InicioPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Runs at every resize. Fonts, grid columns and the direction of the chart's header are set each
// time; the sections are moved only when the page changes between wide and not wide.
void InicioPage::relayout() {
    LayoutClass cls = ShellLayout::forWidth(width());
    // The shell's class wins over one derived from this page's own width, which serves as a
    // fallback without a shell layout.
    if (m_controller && m_controller->context().layout)
        cls = m_controller->context().layout->value();
    const bool wide = cls == LayoutClass::Wide;
    m_title->setFont(pixelFont(wide ? 30 : 24, QFont::ExtraBold));
    m_metrics->setColumns(wide ? 4 : 1, wide ? 1.45 : 2.4);
    // The quick actions alone tell Medium from the narrowest class, with 2 columns instead of 1;
    // everything else here treats the two alike.
    m_actions->setColumns(wide ? 4 : cls == LayoutClass::Medium ? 2 : 1, wide ? 1.2 : 1.8);
    // The chart's tags go below its title when they do not fit beside it.
    const int chartWidth = wide ? width() * 7 / 11 : width();
    // 7/11 is the chart column's share of the 7 to 4 split. A wide page of 1100 px leaves it 700
    // and the tags stay beside the title; one of 900 px leaves 572 and they go below.
    m_chartHeader->setDirection(chartWidth < 600 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);

    // Going from Medium to the narrowest class ends here, because both use the single column.
    if (m_laidOut && wide == m_wide)
        return;
    m_laidOut = true;
    m_wide = wide;
    // Each section is removed from both columns, as nothing records which one holds it; removing a
    // widget a layout does not have does nothing. The widgets themselves live on and keep their
    // contents.
    for (QWidget *w : {m_chartSection, m_insights, m_inventorySection, m_biSection}) {
        m_left->removeWidget(w);
        m_right->removeWidget(w);
    }
    // Wide puts the chart above the inventory on the left and the insights above the figures on
    // the right. Otherwise the left column takes all four, with the insights directly under the
    // chart.
    if (wide) {
        m_left->addWidget(m_chartSection);
        m_left->addWidget(m_inventorySection);
        m_left->addStretch(1);
        m_right->addWidget(m_insights);
        m_right->addWidget(m_biSection);
        m_right->addStretch(1);
    } else {
        for (QWidget *w : {m_chartSection, m_insights, m_inventorySection, m_biSection})
            m_left->addWidget(w);
    }
    // Stretches of the other arrangement go.
    for (QVBoxLayout *column : {m_left, m_right}) {
        // Goes backwards because takeAt() shifts the items behind it. After a change from wide,
        // the left column is the old stretch followed by the four sections, and the stretch at 0
        // goes; in wide, the stretch just added at the end is kept. takeAt() hands over ownership,
        // hence the delete.
        for (int i = column->count() - 1; i >= 0; --i) {
            QLayoutItem *item = column->itemAt(i);
            if (item->spacerItem() && !(wide && i == column->count() - 1))
                delete column->takeAt(i);
        }
    }
    m_analysis->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The 7 to 4 ratio is meant for widths. Stacked, the same numbers would share out heights, so
    // they are set to 0 and each column takes the height it needs.
    m_analysis->setStretch(0, wide ? 7 : 0);
    m_analysis->setStretch(1, wide ? 4 : 0);
}

// Writes the current data into the existing widgets, so it can run any number of times. Without a
// controller or data it leaves what is shown untouched.
void InicioPage::refresh() {
    if (!m_controller || !m_controller->data())
        return;
    const RestaurantData *datos = m_controller->data();
    const DashboardState &state = datos->dashboard();
    // One metric per card, in the order of the cards array in the constructor; the loop below
    // pairs them by index and needs four of each.
    const detail::Metric metrics[] = {
        detail::ultimoCorte(datos->ultimoCorte()),
        detail::platoTop(state),
        detail::actualizaciones(datos->inventario().size(), m_controller->notificationsEnabled()),
        detail::eficiencia(state, datos->meseros().size()),
    };
    for (int i = 0; i < 4; ++i)
        m_cards.at(i)->setTexts(metrics[i].value, metrics[i].subtitle, metrics[i].badge);

    const QString proximo = detail::proximoCorte(state);
    m_proximoCorte->setText(proximo);
    // Hidden when there is no estimate, so that the empty line takes no room above the chart.
    m_proximoCorte->setVisible(!proximo.isEmpty());
    // The lists go in as they are stored, oldest first, unlike the dialog's rows, which
    // filasHistorico() reverses.
    m_chart->setData({state.salesHistory, state.forecastSeries});
    m_insightText->setText(state.insightText);
    m_platoText->setText(detail::textoPlatoTop(state));
    refreshLowerSections();
}

// Holds the checks for both rebuild functions, which use the controller and its data without
// testing them. Call them through here.
void InicioPage::refreshLowerSections() {
    if (!m_lowerSectionsDue || !m_controller || !m_controller->data())
        return;
    rebuildInventario();
    rebuildBI();
    m_guardedInsight->setText(analytics::biInsightSeguro(m_controller->data()->dashboard()));
}

// Creates the table and the "empty" label on the first call and finds them by object name
// afterwards. The names are therefore part of the logic: if one changed in a single place, the
// lookup would fail.
void InicioPage::rebuildInventario() {
    const QList<QJsonObject> &productos = m_controller->data()->inventario();
    auto *table = findChild<OrvaneGlass *>(QStringLiteral("tablaInventario"));
    auto *empty = findChild<QLabel *>(QStringLiteral("inventarioVacio"));
    if (!table) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        const QStringList headings{QStringLiteral("Producto"), QStringLiteral("Cantidad"),
                                   QStringLiteral("Estado")};
        for (int c = 0; c < 3; ++c)
            grid->addWidget(label(headings.at(c), 14, QFont::ExtraBold), 0, c);
        // Makes 24 cells, inventario0_0 to inventario7_2, once. Product r sits in grid row r + 1,
        // since row 0 holds the headings.
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 3; ++c) {
                auto *cell = label(QString(), 14, QFont::DemiBold);
                cell->setObjectName(QStringLiteral("inventario%1_%2").arg(r).arg(c));
                // Columns keep a readable width; a narrow window scrolls the table sideways instead.
                // A name longer than its column is elided there, so it never widens the table.
                cell->setMinimumWidth(c == 0 ? kInventarioNombreMin : kInventarioDatoMin);
                if (c == 0)
                    cell->setMaximumWidth(kInventarioNombreMax);
                grid->addWidget(cell, r + 1, c);
            }
        }
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        grid->setColumnStretch(2, 2);
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("filasInventario"));
        // The layout is set before setWidget(): QScrollArea does not show a widget whose layout is
        // added later.
        rows->setLayout(grid);
        auto *scroll = new InicioTableScroll;
        scroll->setObjectName(QStringLiteral("scrollInventario"));
        scroll->setAccessibleName(QStringLiteral("Resumen del inventario"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(rows);
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(scroll);
        table = new OrvaneGlass(nullptr, {.padding = {8, 8, 8, 8}, .radius = 18});
        table->setObjectName(QStringLiteral("tablaInventario"));
        table->setContentLayout(holder);
        empty = label(QStringLiteral("No hay productos cargados."), 14, QFont::Normal, true);
        empty->setObjectName(QStringLiteral("inventarioVacio"));
        // Table and label sit side by side in the section; the end of this method shows one and
        // hides the other.
        m_inventoryBody->addWidget(table);
        m_inventoryBody->addWidget(empty);
    }
    // At most eight products are shown, in the order of the list. The type is spelled out because
    // 8 is an int and std::min needs both arguments alike.
    const qsizetype shown = std::min<qsizetype>(8, productos.size());
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto *cell = table->findChild<QLabel *>(QStringLiteral("inventario%1_%2").arg(r).arg(c));
            // With three products, rows 3 to 7 are hidden here, before the product is read; at(r)
            // would be out of range for them.
            if (r >= shown) {
                cell->hide();
                continue;
            }
            const QJsonObject &p = productos.at(r);
            const QString cantidad = json::readString(p.value(QStringLiteral("cantidad")));
            if (c == 0) {
                const QString nombre = json::readString(p.value(QStringLiteral("nombre")));
                const QFontMetrics fm = cell->fontMetrics();
                // Elided at the column's maximum, not at its present width. The minimum set below
                // then follows the result: a 90 px name keeps 150, a 200 px name gets 201, and an
                // elided one stays within 280.
                const QString visible = fm.elidedText(nombre, Qt::ElideRight, kInventarioNombreMax);
                cell->setText(visible);
                // The column is as wide as its name up to the maximum: a narrow window scrolls to it
                // instead of cutting the elided name at the column's minimum.
                cell->setMinimumWidth(std::clamp(fm.horizontalAdvance(visible) + 1, kInventarioNombreMin,
                                                 kInventarioNombreMax));
                // The full name is offered only where it was cut. The empty text matters too: it
                // clears the tooltip an earlier product left in this reused cell.
                cell->setToolTip(visible == nombre ? QString() : nombre.left(kInventarioTooltipMax));
            } else {
                // The state is derived from the quantity text at each fill, so columns 1 and 2
                // cannot disagree.
                cell->setText(c == 1 ? cantidad : detail::estadoInventario(cantidad));
            }
            cell->show();
        }
    }
    table->setVisible(shown > 0);
    empty->setVisible(shown == 0);
    // Rows shown or hidden change what the scroll area needs; it does not hear of it by itself.
    if (auto *scroll = table->findChild<QScrollArea *>(QStringLiteral("scrollInventario")))
        scroll->updateGeometry();
}

// Reuses the lines already in the layout, adds those that are short and hides the surplus. Going
// from 11 figures to 9 hides the last two, and a later return to 11 shows them again without
// building anything.
void InicioPage::rebuildBI() {
    const QList<QPair<QString, QString>> lines = detail::lineasBI(m_controller->data()->dashboard());
    QList<InicioBiLine *> pool;
    // The layout also holds the title and the guarded insight, which the cast filters out. It is a
    // dynamic_cast because InicioBiLine has no Q_OBJECT, so qobject_cast could not single it out.
    for (int i = 0; i < m_biBody->count(); ++i)
        if (auto *l = dynamic_cast<InicioBiLine *>(m_biBody->itemAt(i)->widget()))
            pool << l;
    while (pool.size() < lines.size()) {
        auto *l = new InicioBiLine;
        // Lines go above the guarded insight.
        m_biBody->insertWidget(m_biBody->indexOf(m_guardedInsight), l);
        // Inserting directly above the insight puts each new line after the earlier ones, so the
        // pool's order matches the order on screen.
        pool << l;
    }
    for (int i = 0; i < pool.size(); ++i) {
        if (i < lines.size())
            pool.at(i)->set(lines.at(i).first, lines.at(i).second);
        pool.at(i)->setVisible(i < lines.size());
    }
}

// Shows the chart's sales in a dialog and, if the user accepts, changes tab. The whole dialog is
// prepared before the co_await; what follows it may run much later, or after the page has been
// closed.
QCoro::Task<> InicioPage::abrirHistoricoVentasGrafico() {
    if (!m_controller)
        co_return;
    // Watches the page across the wait, as it can be destroyed while the dialog is open.
    QPointer self(this);
    const QList<QJsonObject> rows = m_controller->filasHistorico();
    QPointer<OrvaneDialog> d = new OrvaneDialog(this, QStringLiteral("Histórico de ventas"));
    d->setObjectName(QStringLiteral("dialogoHistorico"));
    d->setFixedWidth(420 + 2 * 24 + 48);
    if (rows.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No hay ventas cerradas para mostrar."));
        empty->setObjectName(QStringLiteral("historicoVacio"));
        d->body()->layout()->addWidget(empty);
    } else {
        auto *table = new QTableWidget(int(rows.size()), 2);
        table->setObjectName(QStringLiteral("tablaHistorico"));
        table->setAccessibleName(QStringLiteral("Histórico de ventas"));
        table->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Total")});
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setTabKeyNavigation(false); // Tab goes on to the dialog's buttons
        table->setSelectionMode(QAbstractItemView::NoSelection);
        // Grows with the rows up to a limit: 1 row asks for 74 px and 5 rows for 210, while from
        // 10 rows on (380) it stays at 360 and the table scrolls.
        table->setMinimumHeight(std::min(360, 40 + 34 * int(rows.size())));
        for (int r = 0; r < rows.size(); ++r) {
            // A missing or null date leaves the cell blank, where the chart's card writes "Sin
            // fecha".
            const QJsonValue fecha = rows.at(r).value(QStringLiteral("fecha"));
            table->setItem(r, 0,
                           new QTableWidgetItem(
                               fecha.isUndefined() || fecha.isNull() ? QString() : json::readString(fecha)));
            table->setItem(r, 1,
                           new QTableWidgetItem(
                               detail::pesos(json::toDouble(rows.at(r).value(QStringLiteral("total"))))));
        }
        d->body()->layout()->addWidget(table);
    }
    d->addButton(QStringLiteral("Cerrar"), OrvaneDialog::Reject, QStringLiteral("dialogCerrar"));
    d->addButton(QStringLiteral("Abrir ventas"), OrvaneDialog::Accept, QStringLiteral("dialogAbrirVentas"));
    const int result = co_await dialogs::run(d);
    // `self` is tested first, because m_controller is a member and may not be read once the page
    // is gone. Closing the dialog in any way but accepting it ends here.
    if (!self || !m_controller || result != QDialog::Accepted)
        co_return;
    m_controller->irA(QStringLiteral("Inventario"));
}

namespace inicio {

// Gives the shell a pair of functions: one makes the controller, the other the page for it. The
// cast yields null for a controller of another type, and the page's constructor accepts null.
PageFactory factory() {
    return {[](const PageContext &context) { return new InicioController(context); },
            [](PageController *controller, const PageContext &, QWidget *parent) -> QWidget * {
                return new InicioPage(qobject_cast<InicioController *>(controller), parent);
            }};
}

} // namespace inicio
