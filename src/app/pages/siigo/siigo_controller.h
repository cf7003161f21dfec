#pragma once

#include "app/shell/page_controller.h"
#include "app/shell/tabs.h"
#include "net/api.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

namespace siigo {

// The read-only requests the page fires to check the link: the button's text (also the log's
// label) and the Siigo API path with its query.
struct Prueba {
    QString label;
    QString path;
};
// "Tipos factura", "Clientes", "Productos", in the order of their buttons.
const QList<Prueba> &pruebas();

// The log keeps its newest lines; the page shows the first of them.
inline constexpr int kLogGuardado = 12;
inline constexpr int kLogVisible = 10;

namespace detail {
// The log line of a test's answer: label + ": HTTP " + status + " / Siigo " + Siigo's status
// ("-" when absent) + " - " + the answer's error, else its message (nothing when neither).
QString lineaPrueba(const QString &label, int status, const QByteArray &body);
} // namespace detail

PageFactory factory();

} // namespace siigo

// The Siigo accounting link: the credentials the account service keeps for the restaurant, whether
// the link is set up, and a log of loads, saves and test requests (in memory, newest first).
//
// The access key is a secret: it is held only between typing and a successful save, never read
// back from the service, never put in the status or the log, and overwritten once it is no longer
// needed (after a load or a successful save, and when the controller goes).
class SiigoController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;
    ~SiigoController() override;

    // Every visit reloads the link's configuration.
    void activated() override;
    void dispose() override;

    QString usuario() const { return m_usuario; }
    QString partner() const { return m_partner; }
    // Whether an access key is typed (its text is never handed out).
    bool hayClave() const { return !m_clave.isEmpty(); }
    void setUsuario(const QString &text) { m_usuario = text; }
    void setPartner(const QString &text) { m_partner = text; }
    void setClave(const QString &text);

    bool cargando() const { return m_cargando; }
    bool guardando() const { return m_guardando; }
    bool configurado() const { return m_configurado; }
    // The status line ("Sin comprobar" until the first load).
    QString estado() const { return m_estado; }
    // Newest first, at most kLogGuardado lines; the page shows the first kLogVisible.
    QStringList log() const { return m_log; }
    QStringList logVisible() const { return m_log.mid(0, siigo::kLogVisible); }

    // GET the stored configuration; the fields take the stored user and partner, the key field is
    // emptied. Nothing happens while a load runs.
    QCoro::Task<> cargarSiigoConfig();
    // PUT the fields as the configuration; on success the key is forgotten. Nothing happens while a
    // save runs.
    QCoro::Task<> guardarSiigoConfig();
    // One test request through the account service, logged before and after.
    QCoro::Task<> probarSiigo(QString label, QString path);

signals:
    // Status, flags or log changed.
    void cambiado();
    // The controller set the fields (after a load or a save); the key field is then empty.
    void camposCambiados();

private:
    void setEstado(const QString &text);
    void registrar(const QString &line);
    // `text` with the typed key, should a server echo it, masked.
    QString sinClave(QString text) const;
    void olvidarClave();

    QString m_usuario;
    QString m_partner = QString::fromLatin1(api::kPartnerPorDefecto);
    QString m_clave;
    bool m_cargando = false;
    bool m_guardando = false;
    bool m_configurado = false;
    QString m_estado = QStringLiteral("Sin comprobar");
    QStringList m_log;
};
