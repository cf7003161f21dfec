#pragma once

#include "app/shell/page_controller.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <optional>

namespace meseros {

// The roles an administrator hands out here, in the order the form lists them. Administrators
// are not created from this page.
inline constexpr int kRolCaja = 2;
inline constexpr int kRolMesero = 3;
inline constexpr int kRolCocina = 4;
QList<QPair<int, QString>> opcionesRol(); // Mesero (3), Caja (2), Cocina (4)
// The role's name in the table: 2 "Caja", 3 "Mesero", 4 "Cocina", anything else "Usuario".
QString nombreRol(qint64 rolId);

// Sign-in names are one word of at most this many characters.
inline constexpr int kUsuarioMaximo = 50;

// The table's columns.
enum Columna { ColNombre, ColDocumento, ColUsuario, ColRol, ColEstado, ColCount };
QString tituloColumna(int columna);

namespace detail {
// An element of the staff list as an object: a bare text is an entry with that "nombre"; anything
// else that is no object is an empty entry.
QJsonObject entrada(const QJsonValue &element);
// The key of an entry: "id", or "usuario_id" when "id" is absent (undefined when neither).
QJsonValue clave(const QJsonObject &entrada);
// A key as text, for comparing keys that arrive as numbers or as texts.
QString claveTexto(const QJsonValue &clave);
// The text of a cell ("Estado" defaults to "activo", other absent cells are empty).
QString celda(const QJsonValue &element, int columna);
// What is wrong with a sign-in name (already trimmed), or nothing.
QString problemaUsuario(const QString &usuario);
} // namespace detail

} // namespace meseros

// The staff accounts of the restaurant (cashiers, waiters, kitchen): the list from the account
// service, the row being edited and the form's inputs. The same controller serves the "Meseros"
// tab and the sub-tab of "Inventario" (the shell's PageContext::embedPage), so both show one state.
class MeserosController : public PageController {
    Q_OBJECT
public:
    using PageController::PageController;
    ~MeserosController() override;

    // Every visit reloads the list.
    void activated() override;
    void dispose() override;

    // The last list received, as the server sent it.
    const QJsonArray &personal() const { return m_personal; }
    // Whether a list was ever received, and whether the last load failed.
    bool cargado() const { return m_cargado; }
    bool cargaFallida() const { return m_cargaFallida; }
    bool cargando() const { return m_cargando; }
    // A registration, change or removal is on its way.
    bool enviando() const { return m_enviando; }

    // The selection: the key of the row being edited, and that row's index in personal() (-1).
    std::optional<QJsonValue> seleccionado() const { return m_seleccionado; }
    bool haySeleccion() const { return m_seleccionado.has_value(); }
    int filaSeleccionada() const;

    // The form.
    QString nombre() const { return m_nombre; }
    QString documento() const { return m_documento; }
    QString usuario() const { return m_usuario; }
    int rol() const { return m_rol; }
    bool hayPassword() const { return !m_password.isEmpty(); }
    void setNombre(const QString &text) { m_nombre = text; }
    void setDocumento(const QString &text) { m_documento = text; }
    void setUsuario(const QString &text) { m_usuario = text; }
    void setRol(int rolId) { m_rol = rolId; }
    void setPassword(const QString &text);

    // GET the list; only a 200 with an array replaces it.
    QCoro::Task<> cargarMeseros();
    // Fills the form from an entry of the list (the password input is cleared).
    void seleccionarMesero(const QJsonValue &entry);
    void seleccionarFila(int fila);
    // "Registrar personal": validates the form and creates the account.
    QCoro::Task<> guardarMesero();
    // "Modificar": sends the form for the selected row; the password only when one is typed.
    QCoro::Task<> actualizarMesero();
    // "Quitar": removes the selected row's account (the page asks first).
    QCoro::Task<> eliminarMesero();
    // "Limpiar": no selection, empty inputs, role Mesero.
    void limpiarMeseroSeleccionado();

signals:
    // The list, the load state or the sending state changed.
    void personalCambiado();
    // The controller changed the form or the selection (the page shows the new values).
    void formularioCambiado();

private:
    // The form's texts checked before a write; the message to show, or empty when they are fine.
    QString validar(bool passwordObligatorio) const;
    void limpiarFormulario();
    void setEnviando(bool on);
    // Posts a change of the staff accounts (the body is wiped once sent: it may hold a password).
    // False when it failed (the user is told, `fallo` for a refusal) or this controller went away.
    // `creado` also accepts 201.
    QCoro::Task<bool> enviarCambio(const char *path, QByteArray body, QString fallo, bool creado);

    QJsonArray m_personal;
    bool m_cargado = false;
    bool m_cargaFallida = false;
    bool m_cargando = false; // until the latest load answers
    bool m_enviando = false;

    std::optional<QJsonValue> m_seleccionado;
    // Rows chosen and form cleared, counted: a change answered after a newer choice leaves the
    // form to that choice (the list still reloads).
    quint64 m_elecciones = 0;
    // The selected account's document and user name as loaded: a change sends them back unjudged.
    QString m_documentoCargado;
    QString m_usuarioCargado;
    QString m_nombre;
    QString m_documento;
    QString m_usuario;
    int m_rol = meseros::kRolMesero;
    QString m_password;
};
