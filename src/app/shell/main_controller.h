#pragma once

#include "app/shell/page_context.h"
#include "app/shell/page_request.h"
#include "common/message_kind.h"
#include "net/realtime_io.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EventHub;
class PageController;
namespace api {
class PedidosPorEnviar;
}
class RestaurantData;
class ShellLayout;
class ShellPreferences;

// The background print-job monitor as the shell sees it: started once when the shell starts,
// disposed when the shell goes away.
class PrintMonitor {
public:
    virtual ~PrintMonitor() = default;
    virtual void start() = 0;
    virtual void dispose() = 0;
    // Polls its queues now instead of at the next tick.
    virtual void runNow() {}
    // A realtime event of the station ("print_jobs.updated" wakes it at once).
    virtual void onRealtimeEvent(const QJsonObject &event) { Q_UNUSED(event); }
};

// Builds the monitor for `destinations` (in order); `onStatus` takes every status line it reports.
using PrintMonitorFactory = std::function<std::unique_ptr<PrintMonitor>(
    const QStringList &destinations, std::function<void(const QString &status)> onStatus)>;

// Role facts of the home shell.
namespace shell {
// The print queues this station serves for the role.
QStringList printDestinations(int rolId);
// The realtime event types that lead to a dashboard refresh.
const QStringList &refreshEventTypes();
} // namespace shell

// The home shell's state and what runs while someone is signed in: the role's tabs and the current
// one, the page controllers (built when their tab is first shown, kept until logout), the full
// refresh (at start, every 180 s, 450 ms after a burst of realtime events), the station's one
// realtime connection (handed out through the event hub), the print monitor and logout. Headless;
// the view `HomeView` draws it.
class MainController : public QObject {
    Q_OBJECT
public:
    // Time limits, shortened by tests.
    struct Timings {
        std::chrono::milliseconds refreshInterval{180000};
        std::chrono::milliseconds realtimeDebounce{450};
    };

    // Work that runs on the shell's behalf. Tests replace them to see the shell call them.
    struct Hooks {
        std::function<void()> cargarNotificacionesOnline; // on reservation events
        std::function<void()> revisarActualizaciones;     // once at start
        std::function<QCoro::Task<>()> dashboardLoads;    // the work of one full refresh
    };

    MainController(int userId, int roleId, QObject *parent = nullptr);
    ~MainController() override;

    // Process-wide: how shells build their print monitor (none until the printing unit installs
    // one; the shell then runs without a monitor).
    static void setPrintMonitorFactory(PrintMonitorFactory factory);
    static const PrintMonitorFactory &printMonitorFactory();

    Hooks &hooks() { return m_hooks; }
    void setTimings(const Timings &timings);
    const Timings &timings() const { return m_timings; }

    // Runs the start sequence (preferences, first refresh, update check, periodic refresh, realtime,
    // print monitor). Only the first call does anything.
    void start();
    bool isStarted() const { return m_started; }
    // Stops timers, the realtime client, the print monitor and every page controller for good.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    int userId() const { return m_userId; }
    int roleId() const { return m_roleId; }
    QStringList tabNames() const { return m_tabs; }
    int currentPage() const { return m_currentPage; }
    QString currentTab() const { return m_tabs.value(m_currentPage); }
    std::optional<qint64> restaurantId() const { return m_restaurantId; }
    QUrl businessBase() const { return m_businessBase; }
    bool dashboardRefreshing() const { return m_dashboardRefreshing; }
    int refreshesStarted() const { return m_refreshesStarted; }
    int refreshesFinished() const { return m_refreshesFinished; }
    OrvaneRealtimeClient *realtimeClient() const { return m_realtime; }
    bool periodicRefreshActive() const { return m_periodic.isActive(); }
    bool refreshPending() const { return m_debounce.isActive(); }

    // The shared objects pages get through their context.
    EventHub *events() const { return m_events; }
    RestaurantData *data() const { return m_data; }
    ShellLayout *layout() const { return m_layout; }
    ShellPreferences *preferences() const { return m_preferences; }
    // The signed-in user's outbox of unsent orders (both order pages use it).
    api::PedidosPorEnviar *porEnviar() const { return m_porEnviar; }
    PageContext pageContext() const;

    // The controller of `tab`, built on first use (null for a tab without one, or after dispose).
    PageController *controllerFor(const QString &tab);
    // The controller of `tab` if it was built.
    PageController *existingController(const QString &tab) const { return m_controllers.value(tab); }
    // Is `tab`'s page on screen (its own tab, or the tab its page is embedded in)?
    bool isShown(const QString &tab) const;

    // Navigation.
    void goToPage(int index);
    void goToTab(const QString &name);
    void handleSearch(const QString &text);

    // Ends the session (after the view's confirmation): stops everything, removes exactly the
    // session record and asks for the login screen.
    void cerrarSesion();

    void iniciarRealtime();
    void manejarRealtimeEvent(const QJsonObject &event);
    // The full dashboard refresh; a call while one runs returns at once.
    QCoro::Task<> refreshDashboardCompleto();

    // Replaces the print monitor by a new one for the same queues and shows the print status.
    void forzarMonitorImpresion();

signals:
    void message(const QString &text, MessageKind kind, int durationMs,
                 MessageStyle style = MessageStyle::Panel);
    void currentPageChanged(int index);
    void realtimeEventHandled(const QString &type);
    void dashboardRefreshStarted();
    void dashboardRefreshFinished();
    // A page asked to log out: the view confirms, then calls cerrarSesion().
    void logoutRequested();
    // The session record is gone: show the login screen and drop every earlier screen.
    void sesionCerrada();

private:
    // Asks for the AI forecast of an analytics summary and puts it on the dashboard.
    QCoro::Task<> pedirPronostico(QJsonObject resumen);
    void cargarPreferencias();
    void cargarPanelInicial();
    void iniciarMonitorImpresion();
    void requestRefresh();
    void onRefreshEvent(const QJsonObject &event);
    void onPageMessage(const QString &tab, const QString &text, MessageKind kind, int durationMs,
                       MessageStyle style);
    void showHeldMessages();

    // A page's message while it is not shown: its failures wait for its next visit.
    struct HeldMessage {
        QString text;
        MessageKind kind;
        int durationMs;
        MessageStyle style;
    };

    int m_userId;
    int m_roleId;
    QStringList m_tabs;
    Hooks m_hooks;
    Timings m_timings;
    bool m_started = false;
    bool m_disposed = false;

    int m_currentPage = 0;
    std::optional<qint64> m_restaurantId;
    QUrl m_businessBase;
    bool m_dashboardRefreshing = false;
    int m_refreshesStarted = 0;
    int m_refreshesFinished = 0;

    EventHub *m_events;
    RestaurantData *m_data;
    LoadGenerations m_forecasts; // the AI forecasts the dashboard asked for
    ShellLayout *m_layout;
    ShellPreferences *m_preferences;
    api::PedidosPorEnviar *m_porEnviar;
    QHash<QString, PageController *> m_controllers;
    QHash<QString, QString> m_embeddedIn; // page tab -> the tab that shows it inside its own
    QHash<QString, QList<HeldMessage>> m_held;

    QTimer m_periodic;
    QTimer m_debounce;
    QPointer<OrvaneRealtimeClient> m_realtime;
    std::unique_ptr<PrintMonitor> m_printMonitor;
};
