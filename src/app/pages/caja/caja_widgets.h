#pragma once

#include "app/pages/caja/caja_controller.h"
#include "theme/tap_button.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class IconButton;
class Spinner;

// A table of the grid: a glass card with a table symbol and the name on one line; the selected
// table is drawn in the accent.
class MesaCard : public TapButton {
    Q_OBJECT
public:
    explicit MesaCard(const QString &mesa, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintFace(QPainter &painter, const QRectF &rect) override;

private:
    bool m_selected = false;
};

// The table grid: as many columns as keep each cell at most 160 wide, cells 1.55 times as wide as
// high. Its height follows its width.
class MesaGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCeldaMax = 160;
    static constexpr qreal kProporcion = 1.55;
    static constexpr int kEspacio = 10;

    explicit MesaGrid(QWidget *parent = nullptr);
    void setMesas(const QStringList &mesas, const QString &seleccionada);
    MesaCard *card(const QString &mesa) const;
    const QList<MesaCard *> &cards() const { return m_cards; }
    int columnas(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void mesaElegida(const QString &mesa);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    QList<MesaCard *> m_cards;
};

// One dish of the account: its symbol, name (two lines at most), "x" + quantity, the holders, the
// amount, and the buttons "Restar uno" (a spinner while the dish is busy) and "Eliminar plato".
class PedidoCard : public QWidget {
    Q_OBJECT
public:
    PedidoCard(const LineaPedido &linea, bool ocupado, QWidget *parent = nullptr);
    IconButton *restar() const { return m_restar; }
    IconButton *eliminar() const { return m_eliminar; }
    Spinner *spinner() const { return m_spinner; }

signals:
    void restarPedido(const QString &plato);
    void eliminarPedido(const QString &plato);

private:
    IconButton *m_restar;
    IconButton *m_eliminar;
    Spinner *m_spinner;
};

// One row of the paper bill: a centred text, or a label on the left and a value on the right.
struct FilaTicket {
    enum Tipo { Centro, Columnas, Regla, Total, Qr };
    Tipo tipo = Centro;
    QString izquierda; // the text of a centred row
    QString derecha;
    bool negrita = false;
    friend bool operator==(const FilaTicket &, const FilaTicket &) = default;
};

namespace caja::detail {

// The rows of the bill as the paper shows them. The full ticket view adds "Contacto: " + phone.
QList<FilaTicket> filasTicket(const TicketData &data, bool contacto, const QDateTime &now);
// "dd/MM/yyyy HH:mm".
QString fechaTicket(const QDateTime &now);

} // namespace caja::detail

// The bill on white paper, 330 wide, in monospace type, with the payment code in a white framed
// box. It fetches the code itself (caja_qr) and reads the time whenever it is drawn.
class TicketPaper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAncho = 330;
    static constexpr int kQrCaja = 220; // the code's box, frame included

    TicketPaper(const TicketData &data, bool contacto, QWidget *parent = nullptr);

    QList<FilaTicket> filas() const;
    // The code shown (null while it is being fetched or when there is none) and where it came from.
    QImage qr() const { return m_qr; }
    bool qrLocal() const { return m_qrLocal; }
    bool qrListo() const { return m_qrListo; }
    // The box where the code is drawn, in this widget's coordinates.
    QRect qrRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void qrCargado();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> cargarQr();
    int alto() const;

    TicketData m_data;
    bool m_contacto;
    QImage m_qr;
    bool m_qrLocal = false;
    bool m_qrListo = false;
};
