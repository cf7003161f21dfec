#include "app/shell/main_controller.h"

#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/realtime_io.h"
#include "theme/display_flags.h"

#include <QHash>
#include <algorithm>

namespace shell {

QStringList tabNamesFor(int roleId) {
    switch (roleId) {
    case 4:
        return {QStringLiteral("Inicio"), QStringLiteral("Inventario"), QStringLiteral("Comandas"),
                QStringLiteral("Configuración")};
    case 1:
        return {QStringLiteral("Inicio"),    QStringLiteral("Inventario"),   QStringLiteral("Pedidos"),
                QStringLiteral("Historial"), QStringLiteral("Ventas"),       QStringLiteral("Caja"),
                QStringLiteral("Comandas"),  QStringLiteral("Meseros"),      QStringLiteral("Soporte"),
                QStringLiteral("Siigo"),     QStringLiteral("Configuración")};
    case 2:
        return {QStringLiteral("Inicio"), QStringLiteral("Historial"), QStringLiteral("Ventas"),
                QStringLiteral("Caja"), QStringLiteral("Configuración")};
    case 3:
        return {QStringLiteral("Inicio"),   QStringLiteral("Pedidos"), QStringLiteral("Historial"),
                QStringLiteral("Comandas"), QStringLiteral("Soporte"), QStringLiteral("Configuración")};
    default:
        return {QStringLiteral("Inicio"), QStringLiteral("Configuración")};
    }
}

QString roleName(int roleId) {
    switch (roleId) {
    case 1:
        return QStringLiteral("Administrador");
    case 2:
        return QStringLiteral("Caja");
    case 3:
        return QStringLiteral("Mesero");
    case 4:
        return QStringLiteral("Cocina");
    default:
        return QStringLiteral("Usuario");
    }
}

QStringList printDestinations(int roleId) {
    if (roleId == 1 || roleId == 2)
        return {QStringLiteral("caja"), QStringLiteral("cocina")};
    if (roleId == 4)
        return {QStringLiteral("cocina")};
    return {};
}

QString iconFor(const QString &tab) {
    static const QHash<QString, QString> icons{
        {QStringLiteral("Inicio"), QStringLiteral("dashboard")},
        {QStringLiteral("Inventario"), QStringLiteral("inventory_2")},
        {QStringLiteral("Pedidos"), QStringLiteral("restaurant_menu")},
        {QStringLiteral("Historial"), QStringLiteral("history")},
        {QStringLiteral("Ventas"), QStringLiteral("receipt")},
        {QStringLiteral("Caja"), QStringLiteral("point_of_sale")},
        {QStringLiteral("Comandas"), QStringLiteral("receipt_long")},
        {QStringLiteral("Meseros"), QStringLiteral("badge")},
        {QStringLiteral("Soporte"), QStringLiteral("support_agent")},
        // The icon font has no outlined long receipt; its outlined-looking sibling stands in.
        {QStringLiteral("Siigo"), QStringLiteral("request_quote")},
        {QStringLiteral("Configuración"), QStringLiteral("settings")},
    };
    return icons.value(tab, QStringLiteral("help_outline"));
}

const QStringList &refreshEventTypes() {
    static const QStringList types{
        QStringLiteral("inventory.updated"),     QStringLiteral("menu.updated"),
        QStringLiteral("tables.updated"),        QStringLiteral("orders.updated"),
        QStringLiteral("sales.updated"),         QStringLiteral("print_jobs.updated"),
        QStringLiteral("reservations.updated"),  QStringLiteral("reservation.created"),
        QStringLiteral("online_orders.updated"),
    };
    return types;
}

const QStringList &sessionKeys() {
    static const QStringList keys{QStringLiteral("session_token"), QStringLiteral("usuario_id"),
                                  QStringLiteral("rol_id"), QStringLiteral("restaurante_id")};
    return keys;
}

} // namespace shell

namespace {
PrintMonitorFactory &monitorFactory() {
    static PrintMonitorFactory factory;
    return factory;
}
} // namespace

void MainController::setPrintMonitorFactory(PrintMonitorFactory factory) {
    monitorFactory() = std::move(factory);
}

const PrintMonitorFactory &MainController::printMonitorFactory() {
    return monitorFactory();
}

MainController::MainController(int userId, int roleId, QObject *parent)
    : QObject(parent), m_userId(userId), m_roleId(roleId), m_tabs(shell::tabNamesFor(roleId)) {
    m_hooks.refrescarDbAdmin = [this] { (void)_refrescarDbAdmin(); };
    m_hooks.cargarSiigoConfig = [this] { (void)cargarSiigoConfig(); };
    m_hooks.cargarNotificacionesOnline = [this] { (void)_cargarNotificacionesOnline(); };
    m_hooks.revisarActualizaciones = [this] { (void)_revisarActualizaciones(); };
    m_hooks.dashboardLoads = [this] { return _cargarDatosDashboard(); };

    m_periodic.setSingleShot(false);
    m_debounce.setSingleShot(true);
    connect(&m_periodic, &QTimer::timeout, this, &MainController::_requestRefresh);
    connect(&m_debounce, &QTimer::timeout, this, &MainController::_requestRefresh);
    setTimings(m_timings);
}

MainController::~MainController() {
    dispose();
}

void MainController::setTimings(const Timings &timings) {
    m_timings = timings;
    m_periodic.setInterval(timings.refreshInterval);
    m_debounce.setInterval(timings.realtimeDebounce);
}

void MainController::start() {
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_businessBase = InstallationSettings::current().businessBase;
    // Preferences, the first refresh and the update check do not wait for one another.
    _cargarPreferenciasConfiguracion();
    _cargarPanelInicial();
    if (m_hooks.revisarActualizaciones)
        m_hooks.revisarActualizaciones();
    if (m_disposed)
        return;
    m_periodic.start();
    _iniciarRealtime();
    _iniciarMonitorImpresion();
}

void MainController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_periodic.stop();
    m_debounce.stop();
    if (m_realtime) {
        m_realtime->dispose();
        m_realtime->deleteLater();
        m_realtime = nullptr;
    }
    if (auto monitor = std::move(m_printMonitor))
        monitor->dispose();
}

void MainController::_cargarPanelInicial() {
    auto &store = SettingsStore::instance();
    if (store.contains(QStringLiteral("restaurante_id")))
        m_restaurantId = store.getInt(QStringLiteral("restaurante_id"));
    else
        m_restaurantId.reset();
    _requestRefresh();
}

void MainController::_iniciarMonitorImpresion() {
    const auto &factory = printMonitorFactory();
    if (!factory)
        return;
    QPointer self(this);
    m_printMonitor = factory(shell::printDestinations(m_roleId), [self](const QString &status) {
        // A status that arrives after the shell went away has nowhere to go.
        if (!self || self->m_disposed)
            return;
        self->m_printMonitorStatus = status;
        emit self->printMonitorStatusChanged(status);
    });
    if (m_printMonitor)
        m_printMonitor->start();
}

void MainController::setDarkMode(bool dark) {
    // The drawn cursor follows the shell's palette even where the frame's theme does not.
    orvaneCursorDarkOverride().set(dark);
    if (dark == m_darkMode)
        return;
    m_darkMode = dark;
    emit darkModeChanged(dark);
}

void MainController::setNotificationsEnabled(bool on) {
    if (on == m_notificationsEnabled)
        return;
    m_notificationsEnabled = on;
    emit notificationsEnabledChanged(on);
}

void MainController::setVisibleName(const QString &name) {
    if (name == m_visibleName)
        return;
    m_visibleName = name;
    emit visibleNameChanged(name);
}

void MainController::_goToPage(int index) {
    if (m_disposed || index < 0 || index >= m_tabs.size())
        return;
    m_currentPage = index;
    const QString tab = m_tabs.at(index);
    if (tab == QStringLiteral("Inventario") && m_hooks.refrescarDbAdmin)
        m_hooks.refrescarDbAdmin();
    else if (tab == QStringLiteral("Siigo") && m_hooks.cargarSiigoConfig)
        m_hooks.cargarSiigoConfig();
    emit currentPageChanged(index);
}

void MainController::_goToTab(const QString &name) {
    const int index = m_tabs.indexOf(name);
    if (index < 0) {
        emit message(QStringLiteral("No tienes acceso a ") + name, MessageKind::Info, 4000);
        return;
    }
    _goToPage(index);
}

void MainController::_handleSearch(const QString &text) {
    const QString q = text.trimmed().toLower();
    if (q.isEmpty())
        return;
    QString target;
    for (const QString &tab : std::as_const(m_tabs)) {
        if (tab.toLower().contains(q)) {
            target = tab;
            break;
        }
    }
    if (target.isEmpty()) {
        static const QStringList inventoryWords{QStringLiteral("inventario"), QStringLiteral("producto"),
                                                QStringLiteral("plato"),      QStringLiteral("precio"),
                                                QStringLiteral("mesa"),       QStringLiteral("mesero"),
                                                QStringLiteral("venta")};
        const auto inQuery = [&q](const QString &word) { return q.contains(word); };
        if (std::any_of(inventoryWords.begin(), inventoryWords.end(), inQuery))
            target = QStringLiteral("Inventario");
        else if (q.contains(QStringLiteral("caja")))
            target = QStringLiteral("Caja");
        else if (q.contains(QStringLiteral("soporte")))
            target = QStringLiteral("Soporte");
        else if (q.contains(QStringLiteral("config")))
            target = QStringLiteral("Configuración");
    }
    const int index = target.isEmpty() ? -1 : m_tabs.indexOf(target);
    if (index < 0) {
        emit message(QStringLiteral("No se encontró \"") + q + QStringLiteral("\""), MessageKind::Info, 4000);
        return;
    }
    _goToPage(index);
}

void MainController::_cerrarSesion() {
    dispose();
    auto &store = SettingsStore::instance();
    for (const QString &key : shell::sessionKeys())
        store.remove(key);
    emit sesionCerrada();
}

void MainController::_iniciarRealtime() {
    if (m_disposed || m_realtime)
        return;
    QPointer self(this);
    m_realtime = new OrvaneRealtimeClient(
        m_businessBase,
        [self](const QJsonObject &event) {
            if (self)
                self->_manejarRealtimeEvent(event);
        },
        this);
    m_realtime->connect();
}

void MainController::_manejarRealtimeEvent(const QJsonObject &event) {
    if (m_disposed)
        return;
    const QString type = event.value(QStringLiteral("type")).toVariant().toString();
    if (!shell::refreshEventTypes().contains(type))
        return;
    if ((type == QStringLiteral("reservations.updated") || type == QStringLiteral("reservation.created")) &&
        m_hooks.cargarNotificacionesOnline)
        m_hooks.cargarNotificacionesOnline();
    // A burst of events leads to one refresh, a debounce interval after the last one.
    m_debounce.start();
    emit realtimeEventHandled(type);
}

void MainController::_requestRefresh() {
    if (!m_disposed)
        (void)_refreshDashboardCompleto();
}

QCoro::Task<> MainController::_refreshDashboardCompleto() {
    if (m_disposed || m_dashboardRefreshing)
        co_return;
    m_dashboardRefreshing = true;
    ++m_refreshesStarted;
    emit dashboardRefreshStarted();
    QPointer self(this);
    if (m_hooks.dashboardLoads) {
        auto loads = m_hooks.dashboardLoads;
        try {
            co_await loads();
        } catch (...) {
            // The loads report their own failures; the refresh only has to end.
        }
    }
    if (!self)
        co_return;
    m_dashboardRefreshing = false;
    ++m_refreshesFinished;
    emit dashboardRefreshFinished();
}
