/*
 * Holds a boolean that signals only real changes, plus one shared instance created on first use.
 */
#include "common/display_flags.h"

ObservableBool::ObservableBool(bool initial, QObject *parent) : QObject(parent), m_value(initial) {}

void ObservableBool::set(bool value) {
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}

ObservableBool &loginDarkMode() {
    static auto *flag = new ObservableBool(false);
    return *flag;
}
