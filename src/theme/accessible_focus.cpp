#include "theme/accessible_focus.h"

#include "theme/accessible_items.h"
#include "theme/app_theme.h"
#include "theme/tap_button.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <limits>
#include <utility>

namespace accessible {
namespace {

constexpr int kGap = 3; // between the control and its ring
const char *const kArrowGrid = "orvaneArrowGrid";
const char *const kChoice = "orvaneChoice";
const char *const kChoiceSelected = "orvaneChoiceSelected";
const char *const kRole = "orvaneAccessibleRole";

// Controls that show their own focus: cards (their ring), fields (their accent border), painted
// grids (the ring of their current item).
bool drawsOwnFocus(const QWidget *w) {
    if (const auto *items = dynamic_cast<const ItemSource *>(w))
        return items->accessibleCurrentItem() >= 0;
    // A bare field (inside a bar or a box of its own) has no border to turn accent.
    if (qobject_cast<const QLineEdit *>(w))
        return w->property("bare").toString().isEmpty();
    return qobject_cast<const TapButton *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w);
}

class RingLayer : public QWidget {
public:
    explicit RingLayer(QWidget *window) : QWidget(window) {
        setObjectName(QStringLiteral("anilloFoco"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    qreal radius = 10;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvaneVisuals::mint(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
};

class KeyboardAids : public QObject {
public:
    KeyboardAids() : QObject(qApp) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            m_target = now;
            if (now && m_keyboard)
                bringIntoView(now);
            schedule();
        });
    }

    bool shows(const QWidget *w) const {
        return m_shown && m_target == w && w->hasFocus() && m_layer && m_layer->isVisible();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (m_keyboard) {
                m_keyboard = false;
                schedule();
            }
            break;
        case QEvent::KeyPress: {
            if (!m_keyboard) {
                m_keyboard = true;
                schedule();
            }
            if (pressWithEnter(watched, static_cast<QKeyEvent *>(event)))
                return true;
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_target && watched->isWidgetType() && watched != m_layer &&
                (watched == m_target || static_cast<QWidget *>(watched)->isAncestorOf(m_target)))
                schedule();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The focus reached from outside a scroll area (Tab from the page into a bar) scrolls it into
    // view, as moving inside the area already does.
    static void bringIntoView(QWidget *w) {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p);
                area && area->widget() && area->widget()->isAncestorOf(w))
                area->ensureWidgetVisible(w, 12, 12);
    }

    // Enter presses a focused button as Space does; a dialog's default buttons keep their own.
    static bool pressWithEnter(QObject *watched, const QKeyEvent *key) {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || qobject_cast<TapButton *>(button) || !button->hasFocus() || !button->isEnabled())
            return false;
        if (auto *push = qobject_cast<QPushButton *>(button);
            push && push->autoDefault() && qobject_cast<QDialog *>(push->window()))
            return false;
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    }

    void schedule() {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            place();
        });
    }

    void place() {
        QWidget *target = m_target;
        m_shown = target && m_keyboard && !drawsOwnFocus(target) && target->isVisible();
        if (!m_shown) {
            if (m_layer)
                m_layer->hide();
            return;
        }
        QWidget *window = target->window();
        if (!m_layer || m_layer->parentWidget() != window) {
            delete m_layer;
            m_layer = new RingLayer(window);
        }
        // The ring around the part of the control in view: scrolled content is cut by its viewport.
        QRect r(target->mapTo(window, QPoint(0, 0)), target->size());
        r.adjust(-kGap, -kGap, kGap, kGap);
        for (QWidget *w = target->parentWidget(); w && w != window; w = w->parentWidget())
            r &= QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-kGap, -kGap, kGap, kGap);
        if (r.width() < 2 * kGap || r.height() < 2 * kGap) {
            m_layer->hide();
            m_shown = false;
            return;
        }
        m_layer->radius =
            qobject_cast<QPushButton *>(target) ? qMin<qreal>(18, target->height() / 2.0) + kGap : 10;
        m_layer->setGeometry(r);
        m_layer->show();
        m_layer->raise();
        m_layer->update();
    }

    QPointer<QWidget> m_target;
    QPointer<RingLayer> m_layer;
    bool m_keyboard = true;
    bool m_shown = false;
    bool m_pending = false;
};

QPointer<KeyboardAids> aids;

// Arrow keys inside grids marked by arrowsMoveFocus.
class ArrowKeys : public QObject {
public:
    ArrowKeys() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        auto *from = static_cast<QWidget *>(watched);
        QWidget *grid = from->parentWidget();
        if (!from->hasFocus() || !grid || !grid->property(kArrowGrid).toBool())
            return false;
        QWidget *to = neighbour(grid, from, key->key());
        if (!to)
            return key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                   key->key() == Qt::Key_Down; // at the edge: the focus stays
        to->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    static QWidget *neighbour(QWidget *grid, QWidget *from, int key) {
        const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
        const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
        if (!horizontal && key != Qt::Key_Up && key != Qt::Key_Down)
            return nullptr;
        const QPoint c = from->geometry().center();
        QWidget *best = nullptr;
        qint64 bestScore = std::numeric_limits<qint64>::max();
        const auto children = grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : children) {
            if (w == from || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            const QPoint d = w->geometry().center() - c;
            const bool sameRow = std::abs(d.y()) < from->height() / 2;
            const bool sameColumn = std::abs(d.x()) < from->width() / 2;
            qint64 score;
            if (horizontal) {
                // Along the row first; past its end, the nearest cell of the next (or previous) row.
                const int along = forward ? d.x() : -d.x();
                const int across = forward ? d.y() : -d.y();
                if (sameRow && along > 0)
                    score = along;
                else if (!sameRow && across > 0)
                    score = 1'000'000'000LL + qint64(across) * 100'000 + (forward ? d.x() : -d.x()) + 50'000;
                else
                    continue;
            } else {
                const int along = forward ? d.y() : -d.y();
                if (!sameColumn || along <= 0)
                    continue;
                score = along;
            }
            if (score < bestScore) {
                bestScore = score;
                best = w;
            }
        }
        return best;
    }
};

// A choice button as Qt's own button interface shows it, with the selected state added.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = button()->property(kChoiceSelected).toBool();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override {
        if (action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (widget()->isEnabled())
            button()->animateClick();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// A plain widget heard as another role. Only the control with the keyboard focus reports it: Qt's
// own interface also calls a box focused when the focus is on the field it is a proxy for, and a
// reader would then meet two focused controls.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = QApplication::focusWidget() == widget();
        return s;
    }
};

QAccessibleInterface *factory(const QString &, QObject *object);

void installFactory() {
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(factory);
}

QAccessibleInterface *factory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (button && button->property(kChoice).toBool())
        return new ChoiceAccessible(button);
    const QVariant role = widget->property(kRole);
    if (role.isValid())
        return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

// Puts the marked widget's own interface in the place of whatever it had. Registered in Qt's cache
// it is what every tool gets, even for a plain QWidget (whose class Qt's own factory answers
// first); the factory answers when Qt makes a new one (a widget marked while being built).
void replaceInterface(QAccessibleInterface *iface) {
    if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(iface->object()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessible::registerAccessibleInterface(iface);
}

} // namespace

void installKeyboardAids() {
    if (!aids)
        aids = new KeyboardAids;
}

bool showsFocusRing(const QWidget *widget) {
    if (!widget || !widget->hasFocus())
        return false;
    if (const auto *tap = qobject_cast<const TapButton *>(widget))
        return tap->showsFocusRing();
    if (drawsOwnFocus(widget))
        return true;
    return aids && aids->shows(widget);
}

void arrowsMoveFocus(QWidget *grid) {
    static QPointer<ArrowKeys> keys;
    if (!keys)
        keys = new ArrowKeys;
    grid->setProperty(kArrowGrid, true);
}

void tabInPlace(QWidget *container, const QList<QWidget *> &children) {
    // Right after the scroll area that holds the container (it takes the focus before what it
    // holds), else after the last control before the container in the window's chain.
    QWidget *before = container->parentWidget();
    while (before && !(qobject_cast<QAbstractScrollArea *>(before) && (before->focusPolicy() & Qt::TabFocus)))
        before = before->parentWidget();
    if (!before) {
        before = container->previousInFocusChain();
        while (before != container &&
               (container->isAncestorOf(before) || !(before->focusPolicy() & Qt::TabFocus)))
            before = before->previousInFocusChain();
        if (before == container)
            return;
    }
    for (QWidget *child : children) {
        QWidget::setTabOrder(before, child);
        before = child;
    }
}

void markChoice(QAbstractButton *button) {
    installFactory();
    button->setProperty(kChoice, true);
    replaceInterface(new ChoiceAccessible(button));
}

void setChoiceSelected(QAbstractButton *button, bool selected) {
    if (button->property(kChoiceSelected).toBool() == selected)
        return;
    button->setProperty(kChoiceSelected, selected);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(kRole, int(role));
    replaceInterface(new RoleAccessible(widget, role));
}

} // namespace accessible
