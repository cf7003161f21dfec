#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QLineEdit;

// The one way screens open modal dialogs (title 20 px weight 900, text line height 1.35, corners 24,
// on the theme's dialog surface). Tests preset answers so that no test ever blocks on a dialog;
// every request is recorded either way.
//
//   if (dialogs::confirm(this, "Cerrar sesión", "¿Seguro que quieres cerrar sesión?", "Cerrar sesión"))
//       ...
//   dialogs::notice(this, "Aviso", "Usuario o contraseña incorrectos");   // one "OK" button
//   bool ok = co_await dialogs::confirmAsync(...);   // from a coroutine: no nested event loop
namespace dialogs {

// A question with a confirm and a cancel button; true when confirmed. `destructive` paints the
// confirm button red.
bool confirm(QWidget *parent, const QString &title, const QString &text,
             const QString &confirmText = QStringLiteral("Aceptar"),
             const QString &cancelText = QStringLiteral("Cancelar"), bool destructive = false);
// A message with one button (the login screen uses title "Aviso" and "OK").
void notice(QWidget *parent, const QString &title, const QString &text,
            const QString &buttonText = QStringLiteral("OK"));
// One text field; the entered text, or nothing when cancelled.
std::optional<QString> textInput(QWidget *parent, const QString &title, const QString &label,
                                 const QString &initial = {}, bool password = false,
                                 const QString &confirmText = QStringLiteral("Aceptar"),
                                 const QString &cancelText = QStringLiteral("Cancelar"));

// The same, shown with open() and awaited: the caller's event loop keeps running. Check that the
// screen still exists after the co_await, as after any other.
QCoro::Task<bool> confirmAsync(QWidget *parent, QString title, QString text,
                               QString confirmText = QStringLiteral("Aceptar"),
                               QString cancelText = QStringLiteral("Cancelar"), bool destructive = false);
QCoro::Task<> noticeAsync(QWidget *parent, QString title, QString text,
                          QString buttonText = QStringLiteral("OK"));
QCoro::Task<std::optional<QString>> textInputAsync(QWidget *parent, QString title, QString label,
                                                   QString initial = {}, bool password = false,
                                                   QString confirmText = QStringLiteral("Aceptar"),
                                                   QString cancelText = QStringLiteral("Cancelar"));

// Test hooks. In test mode no dialog is shown: a confirm takes the next queued confirm answer (false
// when none), a text input the next queued text answer (cancelled when none), a notice just returns.
// Queued answers are used (and nothing shown) even outside test mode.
struct Request {
    enum Kind { Confirm, Notice, TextInput } kind;
    QString title;
    QString text;
    QList<QString> buttons;
};
void setTestMode(bool on);
bool testMode();
void pushConfirmAnswer(bool answer);
void pushTextAnswer(std::optional<QString> answer);
const QList<Request> &requests(); // every dialog asked for, oldest first
void clearTestState();

} // namespace dialogs

// The frameless rounded dialog the helpers build; usable directly for richer dialogs (add rows to
// body()). Buttons: addButton(text, role) with roles Accept / Reject.
class OrvaneDialog : public QDialog {
    Q_OBJECT
public:
    enum ButtonRole { Accept, Reject, Destructive };

    OrvaneDialog(QWidget *parent, const QString &title, const QString &text = {});

    QWidget *body() const { return m_body; }
    class QPushButton *addButton(const QString &text, ButtonRole role, const QString &objectName);
    bool isDark() const { return m_dark; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_body;
    QWidget *m_buttons;
    bool m_dark;
};
