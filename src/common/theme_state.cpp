#include "common/theme_state.h"

ThemeState &ThemeState::current() {
    // Never deleted: widgets may read it while the application tears down.
    static auto *state = new ThemeState;
    return *state;
}

bool ThemeState::dark() const {
    return m_dark;
}

void ThemeState::setDark(bool dark) {
    if (dark == m_dark)
        return;
    emit aboutToChange(dark);
    m_dark = dark;
    emit changed(dark);
}
