#pragma once

#include <QObject>
#include <QString>

// The signed-in user's preferences the shell shows (the dark look lives in ThemeState), and the
// print monitor's last status line. Stored keys: "notificaciones_activas", "nombre_visible".
class ShellPreferences : public QObject {
    Q_OBJECT
public:
    static constexpr char kNotificaciones[] = "notificaciones_activas";
    static constexpr char kNombreVisible[] = "nombre_visible";

    explicit ShellPreferences(QObject *parent = nullptr) : QObject(parent) {}

    bool notificationsEnabled() const { return m_notifications; }
    QString visibleName() const { return m_visibleName; }
    QString printStatus() const { return m_printStatus; }

    // In memory only; the settings page stores what the user changes.
    void setNotificationsEnabled(bool on) {
        if (on == m_notifications)
            return;
        m_notifications = on;
        emit notificationsEnabledChanged(on);
    }
    void setVisibleName(const QString &name) {
        if (name == m_visibleName)
            return;
        m_visibleName = name;
        emit visibleNameChanged(name);
    }
    void setPrintStatus(const QString &status) {
        if (status == m_printStatus)
            return;
        m_printStatus = status;
        emit printStatusChanged(status);
    }

signals:
    void notificationsEnabledChanged(bool on);
    void visibleNameChanged(const QString &name);
    void printStatusChanged(const QString &status);

private:
    bool m_notifications = true;
    QString m_visibleName = QStringLiteral("Admin");
    QString m_printStatus = QStringLiteral("Monitor de impresion iniciando");
};
