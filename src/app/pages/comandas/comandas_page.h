#pragma once

#include "app/pages/comandas/comandas_controller.h"
#include "app/printing/printer_picker.h"
#include "app/shell/tabs.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class HistorialComandasList;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Spinner;

// The "Comandas" page: the status panel with its rows and buttons, the recent comandas with their
// authorize and clear buttons, and the history of a chosen date. It draws the controller's state and
// forwards input; the printer and category dialogs are its own.
class ComandasPage : public QWidget {
    Q_OBJECT
public:
    explicit ComandasPage(ComandasController *controller, QWidget *parent = nullptr);

    ComandasController *controller() const { return m_controller; }
    // Printer discovery for the printer dialog (tests give their own).
    void setPrinterDiscovery(printer_picker::DiscoverFn discover) { m_discover = std::move(discover); }

    QCoro::Task<> seleccionarImpresoraCocina();
    QCoro::Task<> abrirCategoriasComanda();
    QCoro::Task<> seleccionarFechaHistorial();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth();
    void refreshStatus();
    void refreshRecent();
    void refreshHistory();

    QPointer<ComandasController> m_controller;
    printer_picker::DiscoverFn m_discover;
    QLabel *m_status = nullptr;
    QHash<QString, QLabel *> m_values;
    QPushButton *m_impresora = nullptr;
    QPushButton *m_categorias = nullptr;
    QPushButton *m_buscar = nullptr;
    Spinner *m_buscarSpinner = nullptr;
    QBoxLayout *m_statusButtons = nullptr;
    QBoxLayout *m_historyHeader = nullptr;
    bool m_pickingDate = false;
    QVBoxLayout *m_recentBox = nullptr;
    QPointer<QWidget> m_recent;
    QList<qint64> m_recentShown; // ids of the cards built, to update busy marks in place
    QLineEdit *m_fecha = nullptr;
    QLabel *m_mostrando = nullptr;
    QLabel *m_historyEmpty = nullptr;
    HistorialComandasList *m_history = nullptr;
};

namespace comandas {
PageFactory factory();
}
