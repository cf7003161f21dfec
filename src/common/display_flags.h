#pragma once

#include <QObject>

// Process-wide display flags, created at first use and never disposed.

// An observable boolean.
class ObservableBool : public QObject {
    Q_OBJECT
public:
    explicit ObservableBool(bool initial = false, QObject *parent = nullptr);
    bool value() const { return m_value; }
    void set(bool value);
    void toggle() { set(!m_value); }
signals:
    void changed(bool value);

private:
    bool m_value;
};

// The login screen's own dark-look preference; initially false. The application sets ThemeState from
// it while the login screen is shown.
ObservableBool &loginDarkMode();
