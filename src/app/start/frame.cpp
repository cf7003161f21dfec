#include "app/start/frame.h"

#include "app/start/navigator.h"
#include "common/display_flags.h"
#include "common/theme_state.h"
#include "theme/accessible_focus.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/cursor_overlay.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The frame as it looked before a theme change, painted over it with a falling opacity.
class ThemeFade : public QWidget {
public:
    ThemeFade(const QPixmap &shot, QWidget *parent)
        : QWidget(parent), m_shot(shot), m_opacity(new AnimatedValue(1, 200, this)) {
        setObjectName(QStringLiteral("themeFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
        connect(m_opacity, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
        connect(m_opacity, &AnimatedValue::finished, this, [this] {
            hide();
            deleteLater();
        });
        show();
        raise();
        m_opacity->animateTo(0);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setOpacity(m_opacity->value());
        p.drawPixmap(0, 0, m_shot);
    }

private:
    QPixmap m_shot;
    AnimatedValue *m_opacity;
};

} // namespace

AppFrame::AppFrame(QWidget *parent) : QWidget(parent), m_overlay(new OrvaneCursorOverlay(nullptr, this)) {
    setObjectName(QStringLiteral("appFrame"));
    setWindowTitle(QStringLiteral("Inicia sesión"));
    // Readers announce the application's window by its title when it becomes active.
    accessible::setAccessibleRole(this, QAccessible::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_overlay);
    // The screens before the shell (gate, login, role check) wear the login's look.
    ThemeState &theme = ThemeState::current();
    theme.setDark(loginDarkMode().value());
    OrvaneVisuals::followThemeState(ThemeVariant::Standard);
    m_dark = theme.dark();
    connect(&loginDarkMode(), &ObservableBool::changed, &theme, &ThemeState::setDark);
    connect(&theme, &ThemeState::aboutToChange, this, &AppFrame::startThemeFade);
    connect(&theme, &ThemeState::changed, this, [this](bool dark) {
        m_dark = dark;
        emit themeApplied(dark);
    });
    Navigator::setFrame(this);
}

AppFrame::~AppFrame() {
    if (Navigator::frame() == this)
        Navigator::setFrame(nullptr);
}

QWidget *AppFrame::current() const {
    return m_stack.isEmpty() ? nullptr : m_stack.last().data();
}

void AppFrame::startThemeFade() {
    // Nothing on screen to fade from (or motion is off, as in tests and benchmarks).
    if (!motion::enabled() || !isVisible() || size().isEmpty())
        return;
    // Taken with any fade still running in it: a quick second toggle starts from what is shown.
    const QPixmap shot = grab();
    delete m_fade;
    m_fade = new ThemeFade(shot, this);
}

void AppFrame::discard(QWidget *screen) {
    if (!screen)
        return;
    // Hidden, but still inside the frame until it goes: a screen discarded from its own show event
    // would otherwise be shown as a window of its own when that event returns.
    screen->hide();
    // The screen may be the caller: it goes once the current event has been handled.
    screen->deleteLater();
}

void AppFrame::showScreen(QWidget *screen) {
    m_overlay->takeChild();
    if (screen) {
        m_overlay->setChild(screen);
        // Shown, it may have replaced itself already (a gate deciding from its show event): the
        // screen it went to has been shown and announced, and this one is on its way out.
        if (current() != screen)
            return;
        screen->show();
    }
    emit currentChanged(screen);
}

void AppFrame::replace(QWidget *screen) {
    QWidget *old = m_stack.isEmpty() ? nullptr : m_stack.takeLast().data();
    m_stack << screen;
    showScreen(screen);
    discard(old);
}

void AppFrame::push(QWidget *screen) {
    if (QWidget *below = current()) {
        m_overlay->takeChild();
        below->hide();
        below->setParent(this);
    }
    m_stack << screen;
    showScreen(screen);
}

void AppFrame::pop() {
    if (m_stack.size() < 2)
        return;
    QWidget *top = m_stack.takeLast().data();
    m_stack.removeAll(nullptr);
    showScreen(current());
    discard(top);
}

void AppFrame::resetTo(QWidget *screen) {
    QList<QPointer<QWidget>> old;
    old.swap(m_stack);
    m_stack << screen;
    showScreen(screen);
    for (const QPointer<QWidget> &w : std::as_const(old))
        if (w != screen)
            discard(w);
}
