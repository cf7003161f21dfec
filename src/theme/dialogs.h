#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QPushButton;

// The one way screens open modal dialogs (title 20 px weight 900, text line height 1.35, corners 24,
// on the theme's dialog surface). Every dialog is awaited from a coroutine (no nested event loop)
// and is modal to the window that asked: while it is shown nothing behind it can be pressed.
// Tests preset answers so that no test ever blocks on a dialog; every request is recorded either
// way.
//
//   QPointer self(this);
//   const bool ok = co_await dialogs::confirmAsync(this, "Cerrar sesión", "¿Seguro?", "Cerrar sesión");
//   if (!self || !ok)
//       co_return;
//
// A dialog destroyed before it is answered (its window closed) resumes its caller as cancelled.
namespace dialogs {

// A question with a confirm and a cancel button; true when confirmed. `destructive` paints the
// confirm button red.
QCoro::Task<bool> confirmAsync(QWidget *parent, QString title, QString text,
                               QString confirmText = QStringLiteral("Aceptar"),
                               QString cancelText = QStringLiteral("Cancelar"), bool destructive = false);
// A message with one button (the login screen uses title "Aviso" and "OK").
QCoro::Task<> noticeAsync(QWidget *parent, QString title, QString text,
                          QString buttonText = QStringLiteral("OK"));
// One text field; the entered text, or nothing when cancelled.
QCoro::Task<std::optional<QString>> textInputAsync(QWidget *parent, QString title, QString label,
                                                   QString initial = {}, bool password = false,
                                                   QString confirmText = QStringLiteral("Aceptar"),
                                                   QString cancelText = QStringLiteral("Cancelar"));

// One field of a form dialog.
struct FormFieldSpec {
    QString label;
    QString initial;
    bool password = false;
    QString placeholder;
};
// Several labelled text fields; their texts in order, or nothing when cancelled.
QCoro::Task<std::optional<QStringList>> formAsync(QWidget *parent, QString title, QList<FormFieldSpec> fields,
                                                  QString confirmText = QStringLiteral("Guardar"),
                                                  QString cancelText = QStringLiteral("Cancelar"));

// Test hooks. In test mode no dialog is shown: a confirm takes the next queued confirm answer (false
// when none), a text input the next queued text answer (cancelled when none), a form the next queued
// form answer (cancelled when none), a notice just returns. Queued answers are used (and nothing
// shown) even outside test mode.
struct Request {
    enum Kind { Confirm, Notice, TextInput, Form } kind;
    QString title;
    QString text; // the text, the field's label, or the form's labels joined by "\n"
    QList<QString> buttons;
};
void setTestMode(bool on);
bool testMode();
void pushConfirmAnswer(bool answer);
void pushTextAnswer(const std::optional<QString> &answer);
void pushFormAnswer(const std::optional<QStringList> &answer);
const QList<Request> &requests(); // every dialog asked for, oldest first
void clearTestState();

// Shows `dialog` modal to its parent's window and waits for its result; QDialog::Rejected when it
// is destroyed first. The dialog is deleted afterwards. For richer dialogs built on OrvaneDialog.
QCoro::Task<int> run(QDialog *dialog);

} // namespace dialogs

// The frameless dialog the helpers build; usable directly for richer dialogs (add rows to body()).
// Its parent is the window of the widget given, so it is modal to that window. Rounded with a soft
// shadow where the window system can show translucent windows, else square. Painted in the palette
// of ThemeState.
class OrvaneDialog : public QDialog {
    Q_OBJECT
public:
    // What a button does: accept, reject, or accept painted as destructive (red).
    enum Answer { Accept, Reject, Destructive };

    OrvaneDialog(QWidget *parent, const QString &title, const QString &text = {});

    QWidget *body() const { return m_body; }
    QPushButton *addButton(const QString &text, Answer answer, const QString &objectName);
    // Whether the surface is drawn rounded (with its shadow margin) or square.
    bool isRounded() const { return m_rounded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_body;
    QWidget *m_buttons;
    bool m_rounded;
};
