#pragma once

#include "common/message_kind.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// The login screen's state and operations: the look switch, the sign-in exchange and the download
// of the phone version. Held by the view InitSesion; every outcome is a `message` (the view shows it
// in the "Aviso" notice) or `sesionIniciada`.
class InitSesionController : public QObject {
    Q_OBJECT
public:
    // Opens an address in the system browser; false when the system refuses.
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit InitSesionController(QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    // Sign-ins started and not yet answered (the button stays enabled, so there may be several).
    int loginsRunning() const { return m_loginsRunning; }

    // "modo_oscuro" (absent = light) into the process-wide flag and this screen.
    void loadTheme();
    // "modo_oscuro" into the process-wide flag alone: read before the first screen is built, the
    // window starts in the stored look instead of fading to it from the light one.
    static bool loadStoredLook();
    // Flips the look, stores it as "modo_oscuro" and sets the process-wide flag.
    void toggleTheme();
    // The sign-in sequence with the two fields as typed.
    QCoro::Task<> login(QString usuario, QString password);
    // Opens the phone version's download; a refusal gives its notice. Returns whether it opened.
    bool instalarAndroid();
    // The body as a map when it is a JSON object; anything else gives an empty map.
    static QJsonObject safeMapFromBody(const QByteArray &text);

    // The browser opener (QDesktopServices by default); tests inject their own.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // The longest server text shown in a notice; longer ones are cut.
    static constexpr int kMaxShownText = 400;

signals:
    void darkChanged(bool dark);
    void message(const QString &text, MessageKind kind, int durationMs);
    // The session record is stored; the screen gives way to the role check.
    void sesionIniciada(qint64 usuarioId, qint64 rolId);

private:
    void setDark(bool dark);
    void avisar(const QString &text);

    bool m_dark = false;
    int m_loginsRunning = 0;
    UrlOpener m_openUrl;
};
