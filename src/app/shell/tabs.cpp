#include "app/shell/tabs.h"

#include "theme/glass.h"

#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell_pages {
namespace {

QHash<QString, ShellPageFactory> builtInTable() {
    const auto placeholder = [](const ShellPageContext &c) { return placeholderPage(c.tab, c.dark); };
    QHash<QString, ShellPageFactory> table;
    // Each entry gives way to the real page as it lands: the dashboard (wide and medium flags),
    // the database administration, the service-floor screens (PedidosScreen and
    // PedidosTitularScreen take the user id; SalesHistoryScreen, CajaScreen and ComandasScreen the
    // dark flag), the waiter accounts, the assistant, the accounting link and the settings.
    for (const char *tab : {"Inicio", "Inventario", "Pedidos", "Historial", "Ventas", "Caja", "Comandas",
                            "Meseros", "Soporte", "Siigo", "Configuración"})
        table.insert(QString::fromUtf8(tab), placeholder);
    return table;
}

QHash<QString, ShellPageFactory> &table() {
    static QHash<QString, ShellPageFactory> t = builtInTable();
    return t;
}

} // namespace

bool isDashboard(const QString &tab) {
    return tab == QStringLiteral("Inicio") || !table().contains(tab);
}

ShellPageFactory factoryFor(const QString &tab) {
    const auto it = table().constFind(tab);
    if (it != table().constEnd() && *it)
        return *it;
    return table().value(QStringLiteral("Inicio"));
}

void registerPage(const QString &tab, ShellPageFactory factory) {
    table().insert(tab, std::move(factory));
}

void resetPages() {
    table() = builtInTable();
}

QWidget *scrollingPage(QWidget *content) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(0);
    v->addWidget(content);
    v->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *placeholderPage(const QString &tab, bool dark) {
    auto *title = new QLabel(tab);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    auto *panel = _panel(title, dark);
    panel->setObjectName(QStringLiteral("pagePanel"));
    auto *page = scrollingPage(panel);
    page->setProperty("placeholderTab", tab);
    return page;
}

} // namespace shell_pages
