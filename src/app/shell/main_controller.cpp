/*
 * Runs what a signed-in session keeps going behind the home shell and hands each page its
 * controller and context. start() reads the installation's base and the preferences, then sets off
 * the first refresh, the periodic timer, the realtime client, the print monitor and the outbox.
 * Realtime events go from the client into the hub and come back through this class's own
 * subscriptions, where a debounce timer turns them into the same refresh the periodic timer asks
 * for. Page controllers are made on first demand and cached by tab name. m_disposed is set once
 * and never cleared; callbacks and resumed coroutines check it or a QPointer before they act.
 */
#include "app/shell/main_controller.h"

#include "app/shell/services/pronostico_ia.h"

#include "app/shell/event_hub.h"
#include "app/shell/page_controller.h"
#include "app/shell/restaurant_data.h"
#include "app/shell/shell_layout.h"
#include "app/shell/shell_preferences.h"
#include "app/shell/tabs.h"
#include "common/installation_settings.h"
#include "common/role.h"
#include "common/session.h"
#include "common/settings_store.h"
#include "common/theme_state.h"
#include "net/pedido_en_curso.h"
#include "net/realtime_io.h"

#include <algorithm>

namespace shell {

// An empty optional equals neither role, so an id without a role falls through to the empty list,
// as do the remaining roles. The monitor factory is still called with that empty list.
QStringList printDestinations(int rolId) {
    const std::optional<Role> role = roles::fromId(rolId);
    if (role == Role::Administrador || role == Role::Caja)
        return {QStringLiteral("caja"), QStringLiteral("cocina")};
    if (role == Role::Cocina)
        return {QStringLiteral("cocina")};
    return {};
}

// Built once and returned by reference, so callers may keep the reference. "print_jobs.updated" is
// also subscribed to separately in the constructor: one such event both schedules a refresh and
// reaches the print monitor.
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

} // namespace shell

namespace {
// A function-local static is built on first use, so the factory can be set before any controller
// exists, whatever the order of static initialisation. All controllers share it.
PrintMonitorFactory &monitorFactory() {
    static PrintMonitorFactory factory;
    return factory;
}
} // namespace

// A monitor already running is left alone; the new factory counts from the next start() or
// forzarMonitorImpresion().
void MainController::setPrintMonitorFactory(PrintMonitorFactory factory) {
    monitorFactory() = std::move(factory);
}

const PrintMonitorFactory &MainController::printMonitorFactory() {
    return monitorFactory();
}

// Only builds and wires: neither timer runs until start(). The tab list is fixed here from the
// role, and every page index used later is a position in it.
MainController::MainController(int userId, int roleId, QObject *parent)
    : QObject(parent), m_userId(userId), m_roleId(roleId), m_tabs(tabs::namesFor(roleId)),
      m_events(new EventHub(this)), m_data(new RestaurantData(this)), m_layout(new ShellLayout(this)),
      m_preferences(new ShellPreferences(this)), m_porEnviar(new api::PedidosPorEnviar(userId, this)) {
    connect(m_porEnviar, &api::PedidosPorEnviar::message, this,
            [this](const QString &text, MessageKind kind, int ms) { emit message(text, kind, ms); });
    // The refresh may be suspended while the shell goes away, so the hook holds the shared data
    // through a guarded pointer and does nothing once it is gone.
    m_hooks.dashboardLoads = [data = QPointer(m_data)]() -> QCoro::Task<> {
        if (data)
            co_await data->cargarTodo();
    };
    // The settings page's notices fill `cargarNotificacionesOnline` once the view is up; a full
    // refresh asks for them through the shared data.
    m_data->setNotificationsLoad([self = QPointer(this)]() -> QCoro::Task<> {
        if (self && !self->m_disposed && self->m_hooks.cargarNotificacionesOnline)
            self->m_hooks.cargarNotificacionesOnline();
        // The hook is called, not awaited, so a full refresh does not wait for the notices. This
        // co_return is also what makes the lambda a coroutine; without it a Task would have to be
        // returned by hand.
        co_return;
    });
    m_data->setForecastRequest([self = QPointer(this)](QJsonObject resumen) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> asking = self->pedirPronostico(std::move(resumen));
        co_await asking;
    });

    m_periodic.setSingleShot(false);
    m_debounce.setSingleShot(true);
    connect(&m_periodic, &QTimer::timeout, this, &MainController::requestRefresh);
    connect(&m_debounce, &QTimer::timeout, this, &MainController::requestRefresh);
    setTimings(m_timings);
    m_events->subscribe(shell::refreshEventTypes(), this,
                        [this](const QJsonObject &event) { onRefreshEvent(event); });
    m_events->subscribe({QStringLiteral("print_jobs.updated")}, this, [this](const QJsonObject &event) {
        if (m_printMonitor && !m_disposed)
            m_printMonitor->onRealtimeEvent(event);
    });
}

QCoro::Task<> MainController::pedirPronostico(QJsonObject resumen) {
    // A forecast overtaken by a newer summary's forecast gives nothing, and so does one that
    // outlives this controller.
    QCoro::Task<std::optional<inicio::PronosticoIa>> asking =
        inicio::cargarPronosticoIa(this, m_forecasts, std::move(resumen));
    const std::optional<inicio::PronosticoIa> r = co_await asking;
    // Has to come before any use of m_data: an empty result is also what arrives when this
    // controller no longer exists.
    if (!r)
        co_return;
    const std::optional<QString> insight = inicio::insightTras(*r, m_data->dashboard().insightText);
    if (!r->cambiaTablero() && !insight)
        co_return;
    m_data->updateDashboard([&r, &insight](DashboardState &d) {
        if (insight)
            d.insightText = *insight;
        // With any other result the figures on the board stay as they were and only the insight
        // text can change. An updated forecast without a next cut stores 0 over the previous
        // estimate.
        if (r->resultado == inicio::PronosticoIa::Resultado::Actualizado) {
            d.nextCutEstimate = r->proximoCorte.value_or(0);
            d.forecastSeries = r->pronostico;
            d.biMetrics = r->biMetricas;
        }
    });
}

MainController::~MainController() {
    dispose();
}

// Also called by the constructor with the default timings. On a running timer, setInterval starts
// the wait over with the new length; it does not start a stopped one.
void MainController::setTimings(const Timings &timings) {
    m_timings = timings;
    m_periodic.setInterval(timings.refreshInterval);
    m_debounce.setInterval(timings.realtimeDebounce);
}

// The ids and the base are copied as they are now: a context taken before start() lacks the base
// and restaurant id set there. The callbacks may be kept longer than this controller lives, hence
// the guarded pointer in each.
PageContext MainController::pageContext() const {
    PageContext c;
    c.usuarioId = m_userId;
    c.rolId = m_roleId;
    c.restauranteId = m_restaurantId;
    c.businessBase = m_businessBase;
    c.theme = &ThemeState::current();
    c.layout = m_layout;
    c.events = m_events;
    c.data = m_data;
    c.preferences = m_preferences;
    c.porEnviar = m_porEnviar;
    QPointer self(const_cast<MainController *>(this));
    c.goToTab = [self](const QString &tab) {
        if (self)
            self->goToTab(tab);
    };
    // Asks for a logout and does not end the session itself: HomeView answers the signal with its
    // confirmation dialog, and only a yes leads to cerrarSesion().
    c.cerrarSesion = [self] {
        if (self && !self->m_disposed)
            emit self->logoutRequested();
    };
    c.forzarMonitorImpresion = [self] {
        if (self)
            self->forzarMonitorImpresion();
    };
    c.embedPage = [self](const QString &tab, QWidget *parent) -> QWidget * {
        PageController *controller = self ? self->controllerFor(tab) : nullptr;
        const TabEntry *row = tabs::entry(tab);
        // A controller only comes from a tab that has an entry, so once it is known to be
        // non-null, row is non-null too.
        if (!controller || !row->factory.page)
            return nullptr;
        QWidget *page = row->factory.page(controller, self->pageContext(), parent);
        // Shown where its own tab would be shown: it is told about the visit the same way.
        if (page) {
            // Records the host tab: with "Caja" embedded while "Inventario" is current, the map
            // holds Caja → Inventario, and isShown("Caja") is then true on either tab. The entry
            // stays after the host is left, and embedding the tab elsewhere replaces it.
            self->m_embeddedIn.insert(tab, self->currentTab());
            controller->activated();
        }
        return page;
    };
    return c;
}

// Null after dispose(), for an unknown tab and for a tab without a controller factory; callers
// must check. Otherwise the same tab gives the same controller for the whole session, so its state
// outlives the page widgets shown for it.
PageController *MainController::controllerFor(const QString &tab) {
    if (m_disposed)
        return nullptr;
    if (PageController *existing = m_controllers.value(tab))
        return existing;
    const TabEntry *row = tabs::entry(tab);
    if (!row || !row->factory.controller)
        return nullptr;
    PageController *controller = row->factory.controller(pageContext());
    if (!controller)
        return nullptr;
    controller->setParent(this);
    connect(controller, &PageController::message, this,
            [this, tab](const QString &text, MessageKind kind, int durationMs, MessageStyle style) {
                onPageMessage(tab, text, kind, durationMs, style);
            });
    m_controllers.insert(tab, controller);
    return controller;
}

// The contains() test matters when there is no current tab: value() gives an empty string for a
// missing key, which would equal it.
bool MainController::isShown(const QString &tab) const {
    const QString current = currentTab();
    return tab == current || (m_embeddedIn.contains(tab) && m_embeddedIn.value(tab) == current);
}

// A page's background work goes on while another tab is shown, but its messages are for the
// person looking at it: shown while the page is, and a failure kept for its next visit.
void MainController::onPageMessage(const QString &tab, const QString &text, MessageKind kind, int durationMs,
                                   MessageStyle style) {
    if (m_disposed)
        return;
    if (isShown(tab)) {
        emit message(text, kind, durationMs, style);
        return;
    }
    if (kind != MessageKind::Error)
        return;
    QList<HeldMessage> &held = m_held[tab];
    // A background load that keeps failing with the same text is held once, not once per attempt.
    // Only errors get this far, so comparing the text is enough.
    for (const HeldMessage &h : std::as_const(held))
        if (h.text == text)
            return;
    held.append({text, kind, durationMs, style});
}

void MainController::showHeldMessages() {
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (!isShown(it.key())) {
            ++it;
            continue;
        }
        // The messages leave the map before they are emitted, so a slot that leads back here does
        // not find them a second time. erase() returns the next entry, which is why the loop
        // header has no increment.
        const QList<HeldMessage> held = std::exchange(it.value(), {});
        it = m_held.erase(it);
        for (const HeldMessage &h : held)
            emit message(h.text, h.kind, h.durationMs, h.style);
    }
}

void MainController::start() {
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_businessBase = InstallationSettings::current().businessBase;
    // Preferences, the first refresh and the update check do not wait for one another.
    cargarPreferencias();
    cargarPanelInicial();
    if (m_hooks.revisarActualizaciones)
        m_hooks.revisarActualizaciones();
    // The calls above emit signals and run hooks, and one of them may have ended the session.
    // Timers and connections started after dispose() would have nothing left to stop them, since
    // dispose() acts only once.
    if (m_disposed)
        return;
    m_periodic.start();
    iniciarRealtime();
    iniciarMonitorImpresion();
    m_porEnviar->iniciar(m_businessBase);
}

// Reached from logout, from HomeView's destructor and from this class's own; the first call does
// the work. The flag is set before anything is torn down, so callbacks fired along the way already
// see a closed session.
void MainController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    // The orders stay in the settings file; they go out in this user's next session.
    m_porEnviar->dispose();
    m_periodic.stop();
    m_debounce.stop();
    if (m_realtime) {
        m_realtime->dispose();
        m_realtime->deleteLater();
        m_realtime = nullptr;
    }
    if (auto monitor = std::move(m_printMonitor))
        monitor->dispose();
    // The loop walks a local copy, so whatever a controller does while it is being disposed cannot
    // change the container under it.
    const auto controllers = std::exchange(m_controllers, {});
    for (PageController *controller : controllers) {
        controller->dispose();
        // Its coroutines may still be suspended; they check their guard after resuming.
        controller->deleteLater();
    }
}

// Without stored values the shell starts light, with notifications on and "Admin" as the name.
// HomeView calls start() before it builds its chrome, so the chrome is painted in the right look
// from the first frame.
void MainController::cargarPreferencias() {
    const auto &store = SettingsStore::instance();
    ThemeState::current().setDark(store.getBool(QLatin1String(ThemeState::kModoOscuro), false));
    m_preferences->setNotificationsEnabled(
        store.getBool(QLatin1String(ShellPreferences::kNotificaciones), true));
    m_preferences->setVisibleName(
        store.getString(QLatin1String(ShellPreferences::kNombreVisible), QStringLiteral("Admin")));
}

void MainController::cargarPanelInicial() {
    m_restaurantId = session::restauranteId();
    requestRefresh();
}

void MainController::iniciarMonitorImpresion() {
    const auto &factory = printMonitorFactory();
    if (!factory)
        return;
    QPointer self(this);
    m_printMonitor = factory(shell::printDestinations(m_roleId), [self](const QString &status) {
        // A status that arrives after the shell went away has nowhere to go.
        if (!self || self->m_disposed)
            return;
        self->m_preferences->setPrintStatus(status);
    });
    if (m_printMonitor)
        m_printMonitor->start();
}

// The old monitor is disposed before its successor starts, so the two do not work the same
// destinations together. The message shows the status recorded by then; one reported later only
// reaches the preferences.
void MainController::forzarMonitorImpresion() {
    if (m_disposed)
        return;
    if (auto monitor = std::move(m_printMonitor))
        monitor->dispose();
    iniciarMonitorImpresion();
    emit message(m_preferences->printStatus(), MessageKind::Info, 4000);
}

void MainController::goToPage(int index) {
    // This check is what stops a swipe at either end: from page 0 a step back asks for -1 and is
    // ignored.
    if (m_disposed || index < 0 || index >= m_tabs.size())
        return;
    // Set before anything else, because the calls below read currentTab(). The view builds the
    // page during the signal, and a page embedded meanwhile is recorded under the new tab. Held
    // messages come last, when both the page and its embedded ones count as shown.
    m_currentPage = index;
    if (PageController *controller = controllerFor(m_tabs.at(index)))
        controller->activated();
    emit currentPageChanged(index);
    showHeldMessages();
}

void MainController::goToTab(const QString &name) {
    const int index = static_cast<int>(m_tabs.indexOf(name));
    if (index < 0) {
        emit message(QStringLiteral("No tienes acceso a ") + name, MessageKind::Info, 4000);
        return;
    }
    goToPage(index);
}

void MainController::handleSearch(const QString &text) {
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
    // Reached when no tab name contains the whole query. "configuracion" without its accent does
    // not match "Configuración", but it contains "config" and still gets there. The inventory
    // words are tried first, so "mesa de caja" leads to "Inventario", not "Caja".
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
    // A keyword may point to a tab this role does not have; that is reported as not found, like a
    // query without any match.
    const int index = target.isEmpty() ? -1 : static_cast<int>(m_tabs.indexOf(target));
    if (index < 0) {
        emit message(QStringLiteral("No se encontró \"") + q + QStringLiteral("\""), MessageKind::Info, 4000);
        return;
    }
    goToPage(index);
}

// Everything is stopped before the session is removed, so no timer starts a load without one. The
// signal comes last because its listeners may replace the shell.
void MainController::cerrarSesion() {
    dispose();
    session::remove();
    emit sesionCerrada();
}

void MainController::iniciarRealtime() {
    if (m_disposed || m_realtime)
        return;
    QPointer hub(m_events);
    m_realtime = new OrvaneRealtimeClient(
        m_businessBase,
        [hub](const QJsonObject &event) {
            if (hub)
                hub->publish(event);
        },
        this);
    // A connection that opens means a server is there: the outbox goes at once.
    QObject::connect(m_realtime, &OrvaneRealtimeClient::opened, m_porEnviar,
                     &api::PedidosPorEnviar::enviarAhora);
    // A socket gone silent may mean the server went away: the monitor's poll finds the one that
    // answers, instead of waiting for its next tick with documents already queued there.
    QObject::connect(m_realtime, &OrvaneRealtimeClient::quiet, this, [this] {
        if (m_printMonitor && !m_disposed)
            m_printMonitor->runNow();
    });
    // Connecting comes after the signals are wired, so the first opening already reaches the
    // outbox.
    m_realtime->connect();
}

void MainController::manejarRealtimeEvent(const QJsonObject &event) {
    if (!m_disposed)
        m_events->publish(event);
}

// Reservation notices are asked for at once, on each event; only the refresh is debounced. Events
// that keep arriving within the interval keep putting it off, while the periodic timer goes on
// refreshing regardless.
void MainController::onRefreshEvent(const QJsonObject &event) {
    if (m_disposed)
        return;
    const QString type = EventHub::typeOf(event);
    if ((type == QStringLiteral("reservations.updated") || type == QStringLiteral("reservation.created")) &&
        m_hooks.cargarNotificacionesOnline)
        m_hooks.cargarNotificacionesOnline();
    // A burst of events leads to one refresh, a debounce interval after the last one.
    m_debounce.start();
    emit realtimeEventHandled(type);
}

void MainController::requestRefresh() {
    if (!m_disposed)
        (void)refreshDashboardCompleto();
}

QCoro::Task<> MainController::refreshDashboardCompleto() {
    // A request made during a refresh is dropped, not queued.
    if (m_disposed || m_dashboardRefreshing)
        co_return;
    m_dashboardRefreshing = true;
    ++m_refreshesStarted;
    emit dashboardRefreshStarted();
    QPointer self(this);
    if (m_hooks.dashboardLoads) {
        // The copy lives in this coroutine's frame. A lambda coroutine reads its captures from the
        // closure, so the closure has to last until the load ends, even if the hook is replaced or
        // the controller destroyed meanwhile.
        auto loads = m_hooks.dashboardLoads;
        // An exception let through here would leave m_dashboardRefreshing set, and every later
        // refresh would return at once.
        try {
            co_await loads();
        } catch (...) {
            // The loads report their own failures; the refresh only has to end.
        }
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a slot may ask for the next refresh straight away. This also
    // runs after dispose() while the object still exists, which keeps started and finished paired.
    m_dashboardRefreshing = false;
    ++m_refreshesFinished;
    emit dashboardRefreshFinished();
}
