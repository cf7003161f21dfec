/*
 * Builds modal dialogs and lets coroutines wait for their answers without a nested event loop. An
 * asking function first logs its request, then takes a preset answer if there is one; otherwise it
 * builds an OrvaneDialog and awaits run(). There a DialogResult suspends the coroutine until the
 * dialog finishes or is destroyed, and a queued call resumes it with the result code. The preset
 * answers, the log and the test flag sit in one process-wide TestState, so they carry over from
 * one test to the next unless reset.
 */
#include "theme/dialogs.h"

#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/form_field.h"
#include "theme/shadows.h"
#include "theme/window_effects.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

namespace dialogs {

namespace {

struct TestState {
    bool testMode = false;
    QQueue<bool> confirms;
    QQueue<std::optional<QString>> texts;
    QQueue<std::optional<QStringList>> forms;
    QList<Request> requests;
};

TestState &state() {
    static TestState s;
    return s;
}

OrvaneDialog *buildConfirm(QWidget *parent, const QString &title, const QString &text,
                           const QString &confirmText, const QString &cancelText, bool destructive) {
    auto *d = new OrvaneDialog(parent, title, text);
    d->addButton(cancelText, OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(confirmText, destructive ? OrvaneDialog::Destructive : OrvaneDialog::Accept,
                 QStringLiteral("dialogConfirm"));
    return d;
}

// Adds one labelled field to the dialog's body; the first field takes the focus.
QLineEdit *addField(OrvaneDialog *d, const FormFieldSpec &fieldSpec, const QString &objectName) {
    auto *field = new FormField(fieldSpec.label);
    QLineEdit *edit = field->lineEdit();
    edit->setObjectName(objectName);
    edit->setText(fieldSpec.initial);
    edit->setPlaceholderText(fieldSpec.placeholder);
    if (fieldSpec.password)
        edit->setEchoMode(QLineEdit::Password);
    // Adding the field also gives it the dialog as an ancestor, which must come first: focus set
    // on a field still outside would not be recorded in focusWidget(), the test that keeps later
    // fields from taking it.
    d->body()->layout()->addWidget(field);
    if (!d->focusWidget())
        edit->setFocus();
    return edit;
}

void record(Request::Kind kind, const QString &title, const QString &text, QList<QString> buttons) {
    state().requests.append({kind, title, text, std::move(buttons)});
}

// An answer from the test hooks, when they answer.
template <typename T> std::optional<T> preset(QQueue<T> &queue, T fallback) {
    // The queue is looked at before the test flag, so a queued answer wins in either mode. For
    // texts and forms T is itself optional: a queued cancel comes back as a filled outer optional
    // around an empty inner one, and the caller, testing the outer one, returns the cancel instead
    // of opening a dialog.
    if (!queue.isEmpty())
        return queue.dequeue();
    if (state().testMode)
        return fallback;
    return std::nullopt;
}

// Waits for a dialog's `finished`, or for its destruction (a closed window takes its dialogs
// along), which counts as a rejection. The caller resumes from the event loop, not from inside the
// dialog's own signal.
class DialogResult {
public:
    explicit DialogResult(QDialog *dialog) : m_dialog(dialog), m_state(std::make_shared<State>()) {}

    // A dialog already gone is not waited for; the initial Rejected in State is then the result.
    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> handle) {
        m_state->handle = handle;
        // The slots hold the state weakly: if the awaiter goes first, a later signal finds nothing
        // to lock and resumes nothing.
        std::weak_ptr<State> weak = m_state;
        m_state->finished =
            QObject::connect(m_dialog.data(), &QDialog::finished, [weak](int r) { settle(weak, r); });
        m_state->destroyed = QObject::connect(m_dialog.data(), &QObject::destroyed,
                                              [weak] { settle(weak, QDialog::Rejected); });
    }
    int await_resume() const noexcept { return m_state->result; }

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        int result = QDialog::Rejected;
    };

    static void settle(const std::weak_ptr<State> &weak, int result) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        // Both connections are cut at the first signal. Otherwise a dialog that finishes and is
        // then deleted would settle twice and resume the same handle twice.
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        state->result = result;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = state->handle] { handle.resume(); },
            Qt::QueuedConnection);
    }

    QPointer<QDialog> m_dialog;
    std::shared_ptr<State> m_state;
};

} // namespace

// `dialog` must not be null, as it is used before the wait. After the wait it may be gone with its
// window, which the guarded pointer shows.
QCoro::Task<int> run(QDialog *dialog) {
    QPointer<QDialog> d = dialog;
    // Modal to the window that asked; with no window to block, to the whole application.
    d->setWindowModality(d->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // The modality is set before this because a change on a visible window takes effect only once
    // it is hidden and shown again.
    d->show();
    d->raise();
    d->activateWindow();
    const int result = co_await DialogResult(d.data());
    // Deleted afterwards, not on close: a dialog deleted on close would take its fields with it.
    if (d)
        d->deleteLater();
    co_return result;
}

QCoro::Task<bool> confirmAsync(QWidget *parent, QString title, QString text, QString confirmText,
                               QString cancelText, bool destructive) {
    record(Request::Confirm, title, text, {cancelText, confirmText});
    if (auto answer = preset(state().confirms, false))
        co_return *answer;
    co_return co_await run(buildConfirm(parent, title, text, confirmText, cancelText, destructive)) ==
        QDialog::Accepted;
}

QCoro::Task<> noticeAsync(QWidget *parent, QString title, QString text, QString buttonText) {
    record(Request::Notice, title, text, {buttonText});
    // Notices have no queue, so test mode alone decides. The result of run() is dropped: closing
    // the dialog and pressing its button both just end the notice.
    if (state().testMode)
        co_return;
    auto *d = new OrvaneDialog(parent, title, text);
    d->addButton(buttonText, OrvaneDialog::Accept, QStringLiteral("dialogOk"));
    co_await run(d);
}

QCoro::Task<std::optional<QString>> textInputAsync(QWidget *parent, QString title, QString label,
                                                   QString initial, bool password, QString confirmText,
                                                   QString cancelText) {
    record(Request::TextInput, title, label, {cancelText, confirmText});
    if (auto answer = preset(state().texts, std::optional<QString>()))
        co_return *answer;
    auto *d = new OrvaneDialog(parent, title);
    QPointer<QLineEdit> edit = addField(d, {label, initial, password, {}}, QStringLiteral("dialogInput"));
    d->addButton(cancelText, OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(confirmText, OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    // The dialog is deleted later than its answer is read, so the field is still there.
    if (co_await run(d) != QDialog::Accepted || !edit)
        co_return std::nullopt;
    // An accepted empty field gives an empty string, which is distinct from the nullopt of a
    // cancel.
    co_return edit->text();
}

QCoro::Task<std::optional<QStringList>> formAsync(QWidget *parent, QString title, QList<FormFieldSpec> fields,
                                                  QString confirmText, QString cancelText) {
    QStringList labels;
    for (const FormFieldSpec &f : fields)
        labels << f.label;
    record(Request::Form, title, labels.join(QLatin1Char('\n')), {cancelText, confirmText});
    if (auto answer = preset(state().forms, std::optional<QStringList>()))
        co_return *answer;
    auto *d = new OrvaneDialog(parent, title);
    QList<QPointer<QLineEdit>> edits;
    // The index goes into the object name, so two fields are found as dialogField0 and
    // dialogField1; the answers come back in this same order.
    for (int i = 0; i < fields.size(); ++i)
        edits << addField(d, fields.at(i), QStringLiteral("dialogField%1").arg(i));
    d->addButton(cancelText, OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(confirmText, OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    if (co_await run(d) != QDialog::Accepted)
        co_return std::nullopt;
    QStringList out;
    // The answer is all or nothing: one missing field cancels the whole form, so a returned list
    // never has fewer entries than `fields`. With no fields an accepted form gives an empty list,
    // not nullopt.
    for (const QPointer<QLineEdit> &e : edits) {
        if (!e)
            co_return std::nullopt;
        out << e->text();
    }
    co_return out;
}

void setTestMode(bool on) {
    state().testMode = on;
}
bool testMode() {
    return state().testMode;
}
void pushConfirmAnswer(bool answer) {
    state().confirms.enqueue(answer);
}
void pushTextAnswer(const std::optional<QString> &answer) {
    state().texts.enqueue(answer);
}
void pushFormAnswer(const std::optional<QStringList> &answer) {
    state().forms.enqueue(answer);
}
const QList<Request> &requests() {
    return state().requests;
}

// The test mode flag is left as it is; setTestMode() alone changes it.
void clearTestState() {
    state().confirms.clear();
    state().texts.clear();
    state().forms.clear();
    state().requests.clear();
}

} // namespace dialogs

namespace {
constexpr int kShadow = 24; // room around the rounded surface for its shadow
constexpr qreal kRadius = 24;

// The window of the widget that asks; with none, the active window.
QWidget *askingWindow(QWidget *asking) {
    // With the top-level window as parent, a dialog survives the deletion of an inner widget that
    // asked, but not that of its window. With no window at all the parent is null and run() blocks
    // the whole application.
    if (asking)
        return asking->window();
    return QApplication::activeWindow();
}
} // namespace

OrvaneDialog::OrvaneDialog(QWidget *parent, const QString &title, const QString &text)
    : QDialog(askingWindow(parent)), m_body(new QWidget), m_buttons(new QWidget),
      m_rounded(window_effects::translucentWindows()) {
    setObjectName(QStringLiteral("orvaneDialog"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Without a compositor translucent pixels show black: the surface is then square and opaque.
    if (m_rounded)
        setAttribute(Qt::WA_TranslucentBackground);
    // This means application-modal and holds for a dialog shown directly; run() narrows it to the
    // parent window where there is one.
    setModal(true);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));

    // The same room as paintEvent() leaves around the surface. Rounded, the left margin is 24 + 24
    // = 48 and the width limits become 388 and 568, so the surface itself stays 340 to 520 wide in
    // both shapes.
    const int margin = m_rounded ? kShadow : 0;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin + 24, margin + 22, margin + 24, margin + 20);
    outer->setSpacing(14);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    outer->addWidget(heading);

    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(10);
    if (!text.isEmpty()) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("dialogText"));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        // Escaping comes before the line breaks are put in, or the break tags would be escaped too
        // and show up as text. Rich text is what allows the 135% line height.
        label->setText(QStringLiteral("<div style=\"line-height:135%\">%1</div>")
                           .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAccessibleName(text);
        bodyLayout->addWidget(label);
    }
    outer->addWidget(m_body);

    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    outer->addWidget(m_buttons);
    setMinimumWidth(340 + 2 * margin);
    setMaximumWidth(520 + 2 * margin);
}

QPushButton *OrvaneDialog::addButton(const QString &text, Answer answer, const QString &objectName) {
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (answer == Reject) {
        setButtonRole(b, ButtonRole::Secondary);
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        // Destructive changes just the role: it also ends in accept(), so callers see Accepted for
        // both.
        setButtonRole(b, answer == Destructive ? ButtonRole::Destructive : ButtonRole::Primary);
        b->setDefault(true);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    m_buttons->layout()->addWidget(b);
    return b;
}

void OrvaneDialog::paintEvent(QPaintEvent *) {
    const bool dark = ThemeState::current().dark();
    const QColor surface = OrvaneVisuals::popupSurface(dark, OrvaneVisuals::appliedVariant());
    QPainter p(this);
    if (!m_rounded) {
        p.fillRect(rect(), surface);
        p.setPen(QPen(OrvaneVisuals::blend(OrvaneVisuals::line(dark), surface), 1));
        // The half-pixel inset puts the 1 px stroke wholly inside: at a width of 340 the right
        // edge covers 339 to 340 instead of being cut in half.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    shadows::paint(p, box, kRadius, {{QColor(0, 0, 0, dark ? 160 : 40), QPointF(0, 10), 26, -6}});
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, surface);
    p.setPen(QPen(OrvaneVisuals::line(dark), 0.9));
    // Inset by half the 0.9 pen, with the radius cut by the same 0.45 to 23.55, so the stroke's
    // outer edge follows the filled shape.
    p.drawRoundedRect(box.adjusted(0.45, 0.45, -0.45, -0.45), kRadius - 0.45, kRadius - 0.45);
}
