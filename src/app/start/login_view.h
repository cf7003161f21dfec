#pragma once

#include "app/start/login.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class AeroSurface;
class OrvaneGlass;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class ElidedLabel;
class IconButton;
class LoginLogo;

// The login screen: the glass backdrop, a transparent top bar with the look switch, the local
// server and the sign-up, and the body with the logo and the form card (side by side from 600
// wide, stacked below). Controls: "usuarioInput", "passwordInput", "loginButton",
// "instalarAndroidButton", "temaButton", "servidorLocalButton", "registroButton".
class InitSesion : public QWidget {
    Q_OBJECT
public:
    // From this width on, logo and card sit side by side.
    static constexpr int kRowMinWidth = 600;

    explicit InitSesion(QWidget *parent = nullptr);
    ~InitSesion() override;

    // Makes this the screen the navigator builds for the login (start-up calls it once).
    static void install();
    // The next login screen built shows its card only after its first frame has been drawn. The
    // card enters from fully transparent, so that frame looks the same; what it saves is measuring
    // and polishing the card's fonts and controls before the window first shows anything. Start-up
    // asks for it once; only the next login built does it.
    static void showCardAfterFirstFrame();

    InitSesionController *controller() const { return m_controller; }
    bool isRowLayout() const { return m_row; }

    // What the top bar's local-server and sign-up actions open, given this screen. Until the owners
    // of those screens plug them in, each opens a placeholder dialog.
    using ScreenAction = std::function<void(QWidget *loginScreen)>;
    static void setServidorLocalAction(ScreenAction action);
    static void setRegistroAction(ScreenAction action);

signals:
    // The session record is stored; the navigator replaces this screen by the role check.
    void sesionIniciada(qint64 usuarioId, qint64 rolId);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBar(QWidget *page);
    QWidget *buildCard();
    void applyLook();
    void relayout();
    void addCard();
    void revealCard();
    void mostrarMensaje(const QString &text);
    void abrirServidorLocal();
    void abrirRegistro();
    void entrar(qint64 usuarioId, qint64 rolId);

    InitSesionController *m_controller;
    AeroSurface *m_surface = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    LoginLogo *m_logo = nullptr;
    OrvaneGlass *m_card = nullptr;
    QList<OrvaneGlass *> m_fieldPanels;
    bool m_focused = false;
    bool m_cardPending = false;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QLineEdit *m_usuario = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_androidButton = nullptr;
    IconButton *m_temaButton = nullptr;
    IconButton *m_servidorButton = nullptr;
    IconButton *m_registroButton = nullptr;
    QString m_logoPath;
    bool m_row = true;
};
