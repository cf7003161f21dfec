#pragma once

#include "theme/dialogs.h"
#include "theme/tap_button.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Spinner;

// One server the search found: a server icon, its address and a chevron. Pressing it puts the
// address into the dialog's field; nothing is stored until "Guardar".
class ServidorEncontradoRow : public TapButton {
    Q_OBJECT
public:
    explicit ServidorEncontradoRow(const QString &address, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintFace(QPainter &painter, const QRectF &rect) override;
};

// "Servidor local": the LAN mode switch and the local server's address, stored together through
// the access layer (which normalizes the address and, with LAN mode off, forgets the server that
// answered last). The login screen opens the short form; the settings page the full one, where an
// administrator may also search the network.
// Controls: "switchModoLan", "fieldUrlServidor", "notaServidor", "buscarServidoresButton",
// "servidoresDisponibles" (heading), rows "servidorEncontrado" + index, "dialogCancel",
// "dialogConfirm".
class ServidorLocalDialog : public OrvaneDialog {
    Q_OBJECT
public:
    enum class Form { Short, Full };

    // `maySearch` only counts for the full form.
    ServidorLocalDialog(QWidget *owner, Form form, bool maySearch = false);

    bool lanMode() const;
    QString address() const;
    bool maySearch() const { return m_maySearch; }
    bool isSearching() const { return m_searching; }
    QStringList foundServers() const { return m_found; }

    // Scans the network, private subnets included (administrators, full form). What it finds is
    // only offered: nothing is used or stored until "Guardar"; a dialog closed before the scan
    // ends ignores its result.
    QCoro::Task<> buscarServidores();

    // Surface widths of the two forms.
    static constexpr int kShortWidth = 420;
    static constexpr int kFullWidth = 520;

private:
    void guardar();
    void showSearching();
    void showFound();

    Form m_form;
    bool m_maySearch;
    bool m_searching = false;
    QStringList m_found;
    QCheckBox *m_lan = nullptr;
    QLineEdit *m_address = nullptr;
    QPushButton *m_search = nullptr;
    Spinner *m_spinner = nullptr;
    QWidget *m_foundBox = nullptr;
    QVBoxLayout *m_foundRows = nullptr;
    QPointer<QWidget> m_owner;
};

namespace servidor_local {

// Opens the dialog modal to the window of `owner` and waits for it; true when it was saved (the
// message "Servidor local guardado" is then shown, if `owner` is still there).
QCoro::Task<bool> abrirDesdeLogin(QWidget *owner);
QCoro::Task<bool> abrirDesdeConfiguracion(QWidget *owner, bool maySearch);

} // namespace servidor_local
