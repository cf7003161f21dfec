#pragma once

#include "printing/printer_service_io.h"
#include "theme/dialogs.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

// The printer chosen per purpose ("caja", "cocina"): a dialog listing what discovery found, and the
// helper screens call before printing.
namespace printer_picker {

using DiscoverFn = std::function<QCoro::Task<QList<OrvanePrinter>>(bool includeNetwork)>;

// The stored printer for `purpose`, after asking the user when `context` is still shown: the
// dialog's choice (nothing for the default printer). When `context` is gone or hidden the stored
// printer is returned without asking. `discover` defaults to discoverOrvanePrinters.
QCoro::Task<std::optional<QString>> pickPrinterForPrint(QWidget *context, QString purpose,
                                                        DiscoverFn discover = {});

// A row of the dialog: symbol, title, subtitle; highlighted with a check mark when selected.
class PrinterRow : public QAbstractButton {
    Q_OBJECT
public:
    PrinterRow(const QString &glyph, const QString &title, const QString &subtitle, bool selected,
               QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_glyph;
    QString m_title;
    QString m_subtitle;
    bool m_selected;
    bool m_hover = false;
};

// The "search the local network" switch: title and subtitle on the left, the toggle on the right.
class PrinterSwitch : public QAbstractButton {
    Q_OBJECT
public:
    PrinterSwitch(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_subtitle;
};

// The hairline between the switch and the list.
class PrinterDivider : public QWidget {
    Q_OBJECT
public:
    explicit PrinterDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The printer dialog, "Impresora para " + purpose: lists the default printer and what discovery found;
// choosing one stores it under orvane_printer_ + purpose (or removes the key for the default printer) and
// closes. Cancelling, or closing any other way, keeps the current target.
class PrinterPickerDialog : public OrvaneDialog {
    Q_OBJECT
public:
    PrinterPickerDialog(const QString &purpose, std::optional<QString> currentTarget,
                        QWidget *parent = nullptr, DiscoverFn discover = {});

    // The dialog's answer: the chosen target, nothing for the default printer, or the current
    // target when cancelled.
    std::optional<QString> selectedTarget() const { return m_result; }
    bool isDiscovering() const { return m_discovering; }
    QList<OrvanePrinter> printers() const { return m_printers; }

    // Stores (or, for the default printer, removes) the choice and closes the dialog.
    void select(std::optional<QString> target);
    // Starts discovery again with the switch's setting; a result still on its way is dropped.
    void refresh();

signals:
    void discoveryFinished();

private:
    QCoro::Task<> runDiscovery(bool includeNetwork);
    void showLoading();
    void showResults();
    void fitContent();

    QString m_purpose;
    std::optional<QString> m_current;
    std::optional<QString> m_result;
    DiscoverFn m_discover;
    QList<OrvanePrinter> m_printers;
    bool m_network = true;
    bool m_discovering = false;
    quint64 m_generation = 0;
    QWidget *m_content = nullptr;
};

} // namespace printer_picker
