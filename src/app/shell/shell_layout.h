/*
 * Sorts a width into one of three classes and holds the class in force. forWidth() only computes;
 * the held class changes, and changed() goes out, when set() receives a different one.
 */
#pragma once

#include <QObject>

// The shell's width class: wide (side bar, search), medium and narrow (bottom bar).
enum class LayoutClass { Wide, Medium, Narrow };

class ShellLayout : public QObject {
    Q_OBJECT
public:
    static constexpr int kWideMin = 1000;
    static constexpr int kMediumMin = 700;
    // Both bounds belong to the wider class: 1000 is Wide, 999 and 700 are Medium, 699 is Narrow.
    static LayoutClass forWidth(int width) {
        if (width >= kWideMin)
            return LayoutClass::Wide;
        if (width >= kMediumMin)
            return LayoutClass::Medium;
        return LayoutClass::Narrow;
    }

    explicit ShellLayout(QObject *parent = nullptr) : QObject(parent) {}
    LayoutClass value() const { return m_value; }
    bool isWide() const { return m_value == LayoutClass::Wide; }
    bool isMedium() const { return m_value == LayoutClass::Medium; }
    void set(LayoutClass value) {
        if (value == m_value)
            return;
        m_value = value;
        emit changed(value);
    }

signals:
    void changed(LayoutClass value);

private:
    LayoutClass m_value = LayoutClass::Wide;
};
