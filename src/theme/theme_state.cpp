/*
 * Keeps one never-deleted dark flag per process and signals only real changes.
 */
#include "theme/theme_state.h"

ThemeState &ThemeState::current() {
    static ThemeState *state = new ThemeState;
    return *state;
}

void ThemeState::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed(dark);
}
