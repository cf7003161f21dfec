#pragma once

#include "theme/dialogs.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "app/shell/page_context.h"
#include "app/shell/page_request.h"
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class Spinner;

// The AI configuration kept by the business service: dish names the AI ignores, the topics the
// forecast weighs and the AI's support contact. The analytics summary carries it to the forecast.
namespace ia_config {

// The four fields of the dialog, as typed.
struct Campos {
    QString platosIgnorados; // "a, b, c"
    QString enfoques;
    QString correo;
    QString telefono;
    friend bool operator==(const Campos &, const Campos &) = default;
};

// Splits at every comma, trims the pieces and drops the empty ones, keeping their order.
QStringList parseList(const QString &text);

// A load: the fields, or the error text to show.
struct Carga {
    bool ok = false;
    Campos campos;
    QString error;
};

// A save: ok, or the error text to show.
struct Guardado {
    bool ok = false;
    QString error;
};

namespace detail {
Carga leerCarga(const PageAnswer &answer);
Guardado leerGuardado(const PageAnswer &answer);
// {"excluded_plate_terms": [...], "forecast_focus": [...], "support_contact": {"email", "phone"}}
QByteArray cuerpoGuardado(const Campos &campos);
} // namespace detail

} // namespace ia_config

// "Configuracion visual de IA": loads the configuration when it opens, saves it with "Guardar" and
// closes on success; errors stay inside it in red so the user can retry or cancel.
class IaConfigDialog : public OrvaneDialog {
    Q_OBJECT
public:
    IaConfigDialog(const PageContext &context, QWidget *parent, std::function<void()> alGuardar);

    bool cargando() const { return m_cargando; }
    bool guardando() const { return m_guardando; }
    QString error() const { return m_error; }
    ia_config::Campos campos() const;

    // Ends once the configuration is shown (or its error).
    QCoro::Task<> cargar();
    // Ends once the dialog closed (saved) or shows the error.
    QCoro::Task<> guardar();

public slots:
    // Closing is refused while a save is on its way.
    void reject() override;

private:
    void rebuild();

    QUrl m_base;
    LoadGenerations m_peticiones;
    QPointer<QWidget> m_host;
    std::function<void()> m_alGuardar;
    bool m_cargando = true;
    bool m_guardando = false;
    bool m_cargaIniciada = false;
    bool m_cargado = false; // the stored configuration is in the fields
    QString m_error;

    Spinner *m_spinner;
    QWidget *m_cargandoBox;
    QWidget *m_formulario;
    QWidget *m_scroll;
    QPlainTextEdit *m_platos;
    QPlainTextEdit *m_enfoques;
    QLineEdit *m_correo;
    QLineEdit *m_telefono;
    QLabel *m_errorLabel;
    QPushButton *m_cancelar;
    QPushButton *m_guardar;
    Spinner *m_guardarSpinner;
};

// Opens the AI configuration dialog over `parent`'s window. After a save it says "Configuracion IA
// guardada" and runs `alGuardar` (the dashboard reloads its summary so the next forecast uses the
// new configuration). Ends when the dialog closes; true when it saved.
QCoro::Task<bool> abrirIaConfig(PageContext context, QWidget *parent, std::function<void()> alGuardar = {});
