/*
 * Bridges the headless notice queue to toasts in a window and hands the shell two callable hooks.
 * An aviso signal opens a toast, and that toast's destruction calls avisoTerminado(), which makes
 * the queue emit the next notice.
 */
#include "app/shell/services/avisos_view.h"

#include "app/shell/services/avisos_online.h"
#include "theme/toast.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace shell {

void mostrarAvisos(AvisosOnline *avisos, QWidget *window) {
    QPointer<QWidget> host(window);
    QObject::connect(avisos, &AvisosOnline::aviso, window, [avisos, host](const QString &text, int ms) {
        if (!host)
            return;
        OrvaneToast *toast =
            showMessage(host, text, MessageKind::Info, ms, {.actionText = QStringLiteral("OK")});
        // It may wait behind other messages: it counts as seen once it came on screen.
        auto mostrado = std::make_shared<bool>(toast->isShowing());
        // The flag lives in a shared pointer because both toast lambdas use it after this one has
        // returned. It starts from isShowing(), so a toast already on screen counts without the
        // signal.
        QObject::connect(toast, &OrvaneToast::shown, avisos, [mostrado] { *mostrado = true; });
        // "OK" pressed or timed out: the next notice comes up.
        QPointer<AvisosOnline> queue(avisos);
        QObject::connect(toast, &QObject::destroyed, avisos, [queue, mostrado] {
            if (queue)
                queue->avisoTerminado(*mostrado);
        });
    });
    QObject::connect(avisos, &AvisosOnline::message, window,
                     [host](const QString &text, MessageKind kind, int ms) {
                         if (host)
                             showMessage(host, text, kind, ms);
                     });
}

AvisosOnline *instalarAvisos(QWidget *shellWindow, ShellPreferences *preferences,
                             std::function<void()> &cargarNotificacionesOnline,
                             std::function<void()> &revisarActualizaciones) {
    auto *avisos = new AvisosOnline(preferences, shellWindow);
    // Connected before the hooks exist: a notice emitted with no listener would never be ended,
    // and the queue would wait behind it.
    mostrarAvisos(avisos, shellWindow);
    QPointer<AvisosOnline> guard(avisos);
    // The hook does not own the queue, which dies with shellWindow; called later, it does nothing.
    cargarNotificacionesOnline = [guard] {
        if (guard)
            (void)guard->cargarNotificacionesOnline();
    };
    revisarActualizaciones = [guard] {
        if (guard)
            (void)guard->revisarActualizaciones();
    };
    return avisos;
}

} // namespace shell
