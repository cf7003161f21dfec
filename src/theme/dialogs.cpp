#include "theme/dialogs.h"

#include "theme/app_theme.h"
#include "theme/shadows.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QVBoxLayout>

namespace dialogs {

namespace {

struct TestState {
    bool testMode = false;
    QQueue<bool> confirms;
    QQueue<std::optional<QString>> texts;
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

OrvaneDialog *buildNotice(QWidget *parent, const QString &title, const QString &text,
                          const QString &buttonText) {
    auto *d = new OrvaneDialog(parent, title, text);
    d->addButton(buttonText, OrvaneDialog::Accept, QStringLiteral("dialogOk"));
    return d;
}

OrvaneDialog *buildTextInput(QWidget *parent, const QString &title, const QString &label,
                             const QString &initial, bool password, const QString &confirmText,
                             const QString &cancelText, QLineEdit **field) {
    auto *d = new OrvaneDialog(parent, title);
    auto *edit = new QLineEdit(initial);
    edit->setObjectName(QStringLiteral("dialogInput"));
    edit->setPlaceholderText(label);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    auto *caption = new QLabel(label);
    caption->setProperty("role", QStringLiteral("secondary"));
    caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
    d->body()->layout()->addWidget(caption);
    d->body()->layout()->addWidget(edit);
    d->addButton(cancelText, OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    d->addButton(confirmText, OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    edit->setFocus();
    *field = edit;
    return d;
}

void record(Request::Kind kind, const QString &title, const QString &text, QList<QString> buttons) {
    state().requests.append({kind, title, text, std::move(buttons)});
}

// An answer from the test hooks, when they answer.
std::optional<bool> presetConfirm() {
    if (!state().confirms.isEmpty())
        return state().confirms.dequeue();
    if (state().testMode)
        return false;
    return std::nullopt;
}

std::optional<std::optional<QString>> presetText() {
    if (!state().texts.isEmpty())
        return state().texts.dequeue();
    if (state().testMode)
        return std::optional<QString>();
    return std::nullopt;
}

// Opens `d` without a nested event loop and waits for its result.
// The dialog is deleted afterwards, not on close: a dialog deleted on close would take the queued
// result with it.
QCoro::Task<int> awaitResult(QPointer<OrvaneDialog> d) {
    d->open();
    const int result = co_await qCoro(d.data(), &QDialog::finished);
    if (d)
        d->deleteLater();
    co_return result;
}

} // namespace

bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &confirmText,
             const QString &cancelText, bool destructive) {
    record(Request::Confirm, title, text, {cancelText, confirmText});
    if (auto preset = presetConfirm())
        return *preset;
    QPointer<OrvaneDialog> d = buildConfirm(parent, title, text, confirmText, cancelText, destructive);
    const bool ok = d->exec() == QDialog::Accepted;
    delete d;
    return ok;
}

void notice(QWidget *parent, const QString &title, const QString &text, const QString &buttonText) {
    record(Request::Notice, title, text, {buttonText});
    if (state().testMode)
        return;
    QPointer<OrvaneDialog> d = buildNotice(parent, title, text, buttonText);
    d->exec();
    delete d;
}

std::optional<QString> textInput(QWidget *parent, const QString &title, const QString &label,
                                 const QString &initial, bool password, const QString &confirmText,
                                 const QString &cancelText) {
    record(Request::TextInput, title, label, {cancelText, confirmText});
    if (auto preset = presetText())
        return *preset;
    QLineEdit *field = nullptr;
    QPointer<OrvaneDialog> d =
        buildTextInput(parent, title, label, initial, password, confirmText, cancelText, &field);
    std::optional<QString> out;
    if (d->exec() == QDialog::Accepted && d)
        out = field->text();
    delete d;
    return out;
}

QCoro::Task<bool> confirmAsync(QWidget *parent, QString title, QString text, QString confirmText,
                               QString cancelText, bool destructive) {
    record(Request::Confirm, title, text, {cancelText, confirmText});
    if (auto preset = presetConfirm())
        co_return *preset;
    QPointer<OrvaneDialog> d = buildConfirm(parent, title, text, confirmText, cancelText, destructive);
    co_return co_await awaitResult(d) == QDialog::Accepted;
}

QCoro::Task<> noticeAsync(QWidget *parent, QString title, QString text, QString buttonText) {
    record(Request::Notice, title, text, {buttonText});
    if (state().testMode)
        co_return;
    QPointer<OrvaneDialog> d = buildNotice(parent, title, text, buttonText);
    co_await awaitResult(d);
}

QCoro::Task<std::optional<QString>> textInputAsync(QWidget *parent, QString title, QString label,
                                                   QString initial, bool password, QString confirmText,
                                                   QString cancelText) {
    record(Request::TextInput, title, label, {cancelText, confirmText});
    if (auto preset = presetText())
        co_return *preset;
    QLineEdit *field = nullptr;
    QPointer<OrvaneDialog> d =
        buildTextInput(parent, title, label, initial, password, confirmText, cancelText, &field);
    QString entered;
    QObject::connect(d.data(), &QDialog::accepted, d.data(), [field, &entered] { entered = field->text(); });
    if (co_await awaitResult(d) != QDialog::Accepted)
        co_return std::nullopt;
    co_return entered;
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
void pushTextAnswer(std::optional<QString> answer) {
    state().texts.enqueue(std::move(answer));
}
const QList<Request> &requests() {
    return state().requests;
}

void clearTestState() {
    state().confirms.clear();
    state().texts.clear();
    state().requests.clear();
}

} // namespace dialogs

namespace {
constexpr int kShadow = 24; // room around the surface for its shadow
constexpr qreal kRadius = 24;
} // namespace

OrvaneDialog::OrvaneDialog(QWidget *parent, const QString &title, const QString &text)
    : QDialog(parent), m_body(new QWidget), m_buttons(new QWidget), m_dark(OrvaneVisuals::appliedDark()) {
    setObjectName(QStringLiteral("orvaneDialog"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The rounded surface is painted here; the theme's plain dialog colour stays behind it.
    setStyleSheet(QStringLiteral("QDialog#orvaneDialog { background: transparent; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kShadow + 24, kShadow + 22, kShadow + 24, kShadow + 20);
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
        label->setText(QStringLiteral("<div style=\"line-height:135%\">%1</div>")
                           .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bodyLayout->addWidget(label);
    }
    outer->addWidget(m_body);

    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    outer->addWidget(m_buttons);
    setMinimumWidth(340 + 2 * kShadow);
    setMaximumWidth(520 + 2 * kShadow);
}

QPushButton *OrvaneDialog::addButton(const QString &text, ButtonRole role, const QString &objectName) {
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (role == Reject) {
        b->setProperty("variant", QStringLiteral("outlined"));
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        if (role == Destructive)
            b->setProperty("variant", QStringLiteral("danger"));
        b->setDefault(true);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    m_buttons->layout()->addWidget(b);
    return b;
}

void OrvaneDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    shadows::paint(p, box, kRadius, {{QColor(0, 0, 0, m_dark ? 160 : 40), QPointF(0, 10), 26, -6}});
    const QColor surface = OrvaneVisuals::popupSurface(m_dark, OrvaneVisuals::appliedVariant());
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, surface);
    p.setPen(QPen(OrvaneVisuals::line(m_dark), 0.9));
    p.drawRoundedRect(box.adjusted(0.45, 0.45, -0.45, -0.45), kRadius - 0.45, kRadius - 0.45);
}
