/*
 * Adapts the background print service to the PrintMonitor interface, so the shell can start, wake,
 * feed and dispose it without knowing its type. Each call of the factory's function makes a
 * separate monitor with its own service.
 */
#include "app/shell/print_monitor_service.h"

#include "printing/print_job_monitor.h"

#include <QPointer>

namespace {

class ServiceMonitor : public PrintMonitor {
public:
    ServiceMonitor(const QStringList &destinations, std::function<void(const QString &)> onStatus)
        : m_service(new BackgroundPrintService(destinations, std::move(onStatus))) {
        // The shell hands over its events: one websocket per station.
        m_service->setOwnRealtime(false);
    }
    // Disposes first because deleteLater only takes effect back in the event loop, and the service
    // must have stopped by then.
    ~ServiceMonitor() override {
        if (m_service) {
            m_service->dispose();
            m_service->deleteLater();
        }
    }
    void start() override {
        if (m_service)
            m_service->start();
    }
    void dispose() override {
        if (m_service)
            m_service->dispose();
    }
    void runNow() override {
        if (m_service)
            m_service->pollNow();
    }
    void onRealtimeEvent(const QJsonObject &event) override {
        if (m_service)
            m_service->onRealtimeEvent(event);
    }

private:
    // Turns null if the service is destroyed elsewhere, hence the test before each call.
    QPointer<BackgroundPrintService> m_service;
};

} // namespace

namespace print_monitor {

PrintMonitorFactory factory() {
    return [](const QStringList &destinations, std::function<void(const QString &)> onStatus) {
        return std::make_unique<ServiceMonitor>(destinations, std::move(onStatus));
    };
}

} // namespace print_monitor
