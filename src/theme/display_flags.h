#pragma once

#include <QObject>
#include <optional>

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

// An observable optional boolean.
class ObservableOptionalBool : public QObject {
    Q_OBJECT
public:
    explicit ObservableOptionalBool(QObject *parent = nullptr);
    std::optional<bool> value() const { return m_value; }
    bool hasValue() const { return m_value.has_value(); }
    void set(std::optional<bool> value);
    void reset() { set(std::nullopt); }
signals:
    void changed();

private:
    std::optional<bool> m_value;
};

// Dark look of the login screen and of the application frame; initially false.
ObservableBool &loginDarkMode();
// The home shell's dark preference, preferred by the drawn cursor when set; initially unset.
ObservableOptionalBool &orvaneCursorDarkOverride();
