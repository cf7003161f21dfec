#pragma once

#include "net/realtime_io.h"
#include "theme/toast.h"

#include <QCoroTask>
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

// The background print-job monitor as the shell sees it: started once when the shell starts,
// disposed when the shell goes away.
class PrintMonitor {
public:
    virtual ~PrintMonitor() = default;
    virtual void start() = 0;
    virtual void dispose() = 0;
    // Polls its queues now instead of at the next tick (the settings page's status row).
    virtual void runNow() {}
};

// Builds the monitor for `destinations` (in order); `onStatus` takes every status line it reports.
using PrintMonitorFactory = std::function<std::unique_ptr<PrintMonitor>(
    const QStringList &destinations, std::function<void(const QString &status)> onStatus)>;

// Role facts of the home shell.
namespace shell {
// The role's tabs, in page order.
QStringList tabNamesFor(int roleId);
// The name the profile dialog shows for the role.
QString roleName(int roleId);
// The print queues this station serves for the role.
QStringList printDestinations(int roleId);
// The icon (Material Icons ligature) of a tab.
QString iconFor(const QString &tab);
// The realtime event types that lead to a dashboard refresh.
const QStringList &refreshEventTypes();
// The settings keys of the session record, removed by logout (and nothing else).
const QStringList &sessionKeys();
} // namespace shell

// The state and operations of the home shell `Main`. The administration pages are parts of this
// same controller (each page's operations live in a file of its own under app/admin/) and read and
// change this state; the view draws it.
//
// Life: constructed with the signed-in user and role, start() once when the shell is first shown,
// dispose() (or destruction) stops everything it runs. Logout disposes it as well.
class MainController : public QObject {
    Q_OBJECT
public:
    // Time limits, shortened by tests.
    struct Timings {
        std::chrono::milliseconds refreshInterval{180000};
        std::chrono::milliseconds realtimeDebounce{450};
    };

    // Work that the administration pages provide. Each defaults to the page's operation of this
    // controller; tests replace them to see the shell call them.
    struct Hooks {
        std::function<void()> refrescarDbAdmin;           // on entering "Inventario"
        std::function<void()> cargarSiigoConfig;          // on entering "Siigo"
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
    // Stops timers, the realtime client and the print monitor for good.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // State.
    int userId() const { return m_userId; }
    int roleId() const { return m_roleId; }
    bool isAdmin() const { return m_roleId == 1; }
    bool isCaja() const { return m_roleId == 2; }
    bool isMesero() const { return m_roleId == 3; }
    bool isCocina() const { return m_roleId == 4; }
    QStringList tabNames() const { return m_tabs; }
    int currentPage() const { return m_currentPage; }
    QString currentTab() const { return m_tabs.value(m_currentPage); }
    bool darkMode() const { return m_darkMode; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    QString visibleName() const { return m_visibleName; }
    std::optional<qint64> restaurantId() const { return m_restaurantId; }
    QUrl businessBase() const { return m_businessBase; }
    QString printMonitorStatus() const { return m_printMonitorStatus; }
    bool dashboardRefreshing() const { return m_dashboardRefreshing; }
    int refreshesStarted() const { return m_refreshesStarted; }
    int refreshesFinished() const { return m_refreshesFinished; }
    OrvaneRealtimeClient *realtimeClient() const { return m_realtime; }
    PrintMonitor *printMonitor() const { return m_printMonitor.get(); }
    bool periodicRefreshActive() const { return m_periodic.isActive(); }
    bool refreshPending() const { return m_debounce.isActive(); }

    // Preferences changed by the settings page; the view redraws.
    void setDarkMode(bool dark);
    void setNotificationsEnabled(bool on);
    void setVisibleName(const QString &name);

    // Navigation.
    void _goToPage(int index);
    void _goToTab(const QString &name);
    void _handleSearch(const QString &text);

    // Ends the session (after the view's confirmation): stops everything, removes exactly the
    // session record and asks for the login screen.
    void _cerrarSesion();

    // Realtime.
    void _iniciarRealtime();
    void _manejarRealtimeEvent(const QJsonObject &event);

    // The full dashboard refresh; a call while one runs returns at once.
    QCoro::Task<> _refreshDashboardCompleto();

    // Page operations (each in its page's file).
    void _cargarPreferenciasConfiguracion();
    QCoro::Task<> _cargarNotificacionesOnline();
    QCoro::Task<> _revisarActualizaciones();
    QCoro::Task<> _refrescarDbAdmin();
    QCoro::Task<> cargarSiigoConfig();
    QCoro::Task<> _cargarDatosDashboard();

signals:
    void message(const QString &text, MessageKind kind, int durationMs);
    void currentPageChanged(int index);
    void darkModeChanged(bool dark);
    void notificationsEnabledChanged(bool on);
    void visibleNameChanged(const QString &name);
    void printMonitorStatusChanged(const QString &status);
    void realtimeEventHandled(const QString &type);
    void dashboardRefreshStarted();
    void dashboardRefreshFinished();
    // The session record is gone: show the login screen and drop every earlier screen.
    void sesionCerrada();

private:
    void _cargarPanelInicial();
    void _iniciarMonitorImpresion();
    void _requestRefresh();

    int m_userId;
    int m_roleId;
    QStringList m_tabs;
    Hooks m_hooks;
    Timings m_timings;
    bool m_started = false;
    bool m_disposed = false;

    int m_currentPage = 0;
    bool m_darkMode = false;
    bool m_notificationsEnabled = true;
    QString m_visibleName = QStringLiteral("Admin");
    std::optional<qint64> m_restaurantId;
    QUrl m_businessBase;
    QString m_printMonitorStatus = QStringLiteral("Monitor de impresion iniciando");
    bool m_dashboardRefreshing = false;
    int m_refreshesStarted = 0;
    int m_refreshesFinished = 0;

    QTimer m_periodic;
    QTimer m_debounce;
    QPointer<OrvaneRealtimeClient> m_realtime;
    std::unique_ptr<PrintMonitor> m_printMonitor;
};
