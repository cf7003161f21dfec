/*
 * Draws the cash desk's own widgets: the grid of table cards, the card of a dish and the bill as a
 * strip of paper. Taps leave as signals that carry the table's or the dish's name; nothing here
 * changes the account. The bill is first a list of rows from filasTicket(), and alto(), qrRect()
 * and paintEvent() each walk that list with the heights from altoFila(), so a change to a row's
 * layout has to reach all of them. The payment code arrives later through a coroutine, and its box
 * stays empty until then.
 */
#include "app/pages/caja/caja_widgets.h"

#include "app/pages/caja/caja_qr.h"
#include "common/money.h"
#include "common/theme_state.h"
#include "printing/escpos.h"
#include "theme/accessible_focus.h"
#include "theme/app_theme.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"
#include "theme/spinner.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Asked again at each paint, so a theme change needs no more than an update().
bool dark() {
    return ThemeState::current().dark();
}

QFont mono(int pixelSize, bool bold = false) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    // Pixels, not points: the paper has a fixed width in pixels, and point sizes would change with
    // the screen's resolution setting.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The paper's margin on each side, so rows are kAncho less 36 wide. Below it are the pixel sizes
// of normal text and of the total, and the gap under a row.
constexpr int kPadding = 18;
constexpr int kTexto = 13;
constexpr int kTotal = 20;
constexpr int kEspacioFila = 3;

// The left text of a row cut into at most `maxLines` lines of `width`.
QStringList envolver(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Stops at maxLines or when the text is used up, which createLine() reports with an invalid
    // line.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.size() == maxLines) {
        const int consumed = int(text.indexOf(lines.last()) + lines.last().size());
        if (consumed < text.size())
            lines.last() =
                QFontMetrics(font).elidedText(lines.last() + text.mid(consumed), Qt::ElideRight, width);
    }
    // The list is never empty: altoFila() multiplies its size by the font's height, and a row
    // without left text must still take up one line.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

} // namespace

// --- MesaCard ------------------------------------------------------------------------------------

MesaCard::MesaCard(const QString &mesa, QWidget *parent) : TapButton(mesa, parent) {
    setObjectName(QStringLiteral("mesaCard"));
    setAccessibleName(mesa);
    accessible::markChoice(this);
    setFaceRadius(18);
    // The face is painted with theme colours, so it has to be painted again when they change.
    // qOverload picks the update() without arguments.
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void MesaCard::setSelected(bool selected) {
    // MesaGrid calls this for each card on each refresh; without this test they would all repaint
    // each time.
    if (m_selected == selected)
        return;
    m_selected = selected;
    accessible::setChoiceSelected(this, selected);
    // On screen the choice shows by colour and border alone, so it is also put into words for a
    // screen reader.
    setAccessibleDescription(selected ? QStringLiteral("Seleccionada") : QString());
    update();
}

void MesaCard::paintFace(QPainter &p, const QRectF &rect) {
    const bool d = dark();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_selected ? OrvaneVisuals::mintTint(d) : OrvaneVisuals::card(d);
    const QColor border = m_selected ? OrvaneVisuals::mint() : OrvaneVisuals::line(d);
    p.setPen(QPen(border, m_selected ? 2 : 1));
    p.setBrush(fill);
    // The 2-pixel pen reaches 1 pixel beyond its path. Drawing 1 pixel further in keeps the border
    // of a selected card from being cut off.
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 18, 18);
    const QColor ink = m_selected ? OrvaneVisuals::mint() : OrvaneVisuals::textPrimary(d);
    // The icon takes 36 % of the card's height, up to 30 pixels: a height of 70 gives 25.2, and
    // from about 84 on it stays at 30.
    const qreal icon = qMin<qreal>(30, rect.height() * 0.36);
    const QRectF iconRect(rect.center().x() - icon / 2, rect.top() + rect.height() * 0.2, icon, icon);
    icons::paint(p, iconRect, QStringLiteral("table_restaurant"), ink);
    QFont f = OrvaneVisuals::font(TextRole::Label);
    f.setBold(true);
    p.setFont(f);
    p.setPen(OrvaneVisuals::textPrimary(d));
    const QRectF textRect(rect.left() + 8, iconRect.bottom() + 6, rect.width() - 16,
                          QFontMetricsF(f).height());
    p.drawText(textRect, Qt::AlignCenter,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

// --- MesaGrid ------------------------------------------------------------------------------------

MesaGrid::MesaGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mesaGrid"));
    setAccessibleName(QStringLiteral("Mesas"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of columns follows from the width, and the height from the columns. Without this
    // flag a layout would not ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    accessible::arrowsMoveFocus(this);
}

void MesaGrid::setMesas(const QStringList &mesas, const QString &seleccionada) {
    QStringList actuales;
    for (MesaCard *c : std::as_const(m_cards))
        actuales << c->text();
    // Names and order are both compared. A reload that brings the same tables keeps the cards, and
    // with them the keyboard focus and a press in progress.
    if (actuales != mesas) {
        // Later, not now: a card may be in the middle of handling its own click.
        for (MesaCard *c : std::as_const(m_cards)) {
            c->hide();
            c->deleteLater();
        }
        m_cards.clear();
        for (const QString &mesa : mesas) {
            auto *card = new MesaCard(mesa, this);
            // mesa is captured by value, as the loop's reference ends long before the click.
            connect(card, &QAbstractButton::clicked, this, [this, mesa] { emit mesaElegida(mesa); });
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
            m_cards << card;
        }
        accessible::tabInPlace(this, {m_cards.begin(), m_cards.end()});
        // updateGeometry() tells the parent layout that the height may differ now. relayout() is
        // still needed, because the grid may keep its size, and then no resize event would place
        // the new cards.
        updateGeometry();
        relayout();
    }
    // Runs even when the cards were kept, since the selection changes far more often than the
    // tables. With no table chosen the name is empty, and cards with a name lose their mark.
    for (MesaCard *c : std::as_const(m_cards))
        c->setSelected(c->text() == seleccionada);
}

MesaCard *MesaGrid::card(const QString &mesa) const {
    for (MesaCard *c : m_cards)
        if (c->text() == mesa)
            return c;
    return nullptr;
}

int MesaGrid::columnas(int width) const {
    // The fewest columns that keep a cell within kCeldaMax. n columns have n - 1 gaps, so one gap
    // is added to the width to make the division even: three full cells and two gaps give exactly
    // 3, one pixel more gives 4. The lower limit of 1 protects the divisions by this number.
    return qMax(1, int(std::ceil(qreal(width + kEspacio) / (kCeldaMax + kEspacio))));
}

int MesaGrid::heightForWidth(int width) const {
    if (m_cards.isEmpty())
        return 0;
    const int cols = columnas(width);
    const qreal cell = qreal(width - (cols - 1) * kEspacio) / cols;
    // Rounds up in whole numbers: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = int((m_cards.size() + cols - 1) / cols);
    // Has to use the same cell, proportion and gaps as relayout(), or the last row would be cut
    // off or leave a strip empty below it.
    return int(std::ceil(rows * cell / kProporcion + (rows - 1) * kEspacio));
}

QSize MesaGrid::sizeHint() const {
    return {3 * kCeldaMax, heightForWidth(3 * kCeldaMax)};
}

void MesaGrid::resizeEvent(QResizeEvent *) {
    relayout();
}

void MesaGrid::relayout() {
    const int cols = columnas(width());
    const qreal cell = qreal(width() - (cols - 1) * kEspacio) / cols;
    const qreal h = cell / kProporcion;
    for (int i = 0; i < m_cards.size(); ++i) {
        // Cards fill row by row: with 3 columns, index 7 goes to row 2, column 1, both counted
        // from 0.
        const int r = i / cols;
        const int c = i % cols;
        // Each position is worked out in fractions from the grid's edge and rounded once at the
        // end, so rounding errors don't add up across a row.
        m_cards.at(i)->setGeometry(QRectF(c * (cell + kEspacio), r * (h + kEspacio), cell, h).toRect());
    }
}

// --- PedidoCard ----------------------------------------------------------------------------------

PedidoCard::PedidoCard(const LineaPedido &linea, bool ocupado, QWidget *parent) : QWidget(parent) {
    // The texts and the busy state are fixed here; when they change, CajaPage::refreshPedidos()
    // makes a new card.
    setObjectName(QStringLiteral("pedidoCard"));
    setAccessibleName(linea.plato);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *icon = new QLabel;
    icon->setPixmap(icons::pixmap(QStringLiteral("restaurant"), OrvaneVisuals::mint(), 26));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nombre = new QLabel(linea.plato);
    nombre->setObjectName(QStringLiteral("pedidoPlato"));
    nombre->setProperty("role", QStringLiteral("heading"));
    nombre->setWordWrap(true);
    // Room for two lines of the name and a little extra; a third line is cut, so a long name can't
    // stretch the card downwards.
    nombre->setMaximumHeight(2 * nombre->fontMetrics().lineSpacing() + 4);
    // A word too long to wrap is cut at the card's edge: it must not widen the card (and its
    // shadow, blurred over the whole width) to the length of the word.
    nombre->setMinimumWidth(1);
    texts->addWidget(nombre);
    auto *cantidad = new QLabel(QStringLiteral("x") + QString::number(linea.cantidad));
    cantidad->setObjectName(QStringLiteral("pedidoCantidad"));
    cantidad->setProperty("role", QStringLiteral("label"));
    texts->addWidget(cantidad);
    if (!linea.titulares.isEmpty()) {
        auto *titulares = new QLabel;
        titulares->setObjectName(QStringLiteral("pedidoTitulares"));
        titulares->setProperty("role", QStringLiteral("caption"));
        titulares->setText(linea.titulares);
        titulares->setMinimumWidth(1);
        // This label doesn't wrap, so a long list of holders is cut at the card's edge; the
        // tooltip has the whole list.
        titulares->setToolTip(linea.titulares);
        texts->addWidget(titulares);
    }
    row->addLayout(texts, 1);

    auto *monto = new QLabel(money::pesos(linea.total));
    monto->setObjectName(QStringLiteral("pedidoTotal"));
    monto->setProperty("role", QStringLiteral("amount"));
    row->addWidget(monto, 0, Qt::AlignVCenter);

    m_restar = new IconButton(QStringLiteral("remove_circle_outline"), 22, QStringLiteral("Restar uno"));
    m_restar->setObjectName(QStringLiteral("restarUno"));
    m_spinner = new Spinner(20);
    m_spinner->setObjectName(QStringLiteral("restarSpinner"));
    auto *restarBox = new QWidget;
    auto *stack = new QStackedLayout(restarBox);
    stack->addWidget(m_restar);
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);
    // Page 1 is the spinner, shown in place of the minus button while a request for this dish is
    // under way.
    stack->setCurrentIndex(ocupado ? 1 : 0);
    // Both pages get the button's size, so the amount and the delete button don't shift when one
    // replaces the other.
    restarBox->setFixedSize(m_restar->sizeHint());
    row->addWidget(restarBox, 0, Qt::AlignVCenter);

    m_eliminar = new IconButton(QStringLiteral("delete_outline"), 22, QStringLiteral("Eliminar plato"));
    m_eliminar->setObjectName(QStringLiteral("eliminarPlato"));
    row->addWidget(m_eliminar, 0, Qt::AlignVCenter);

    // Both buttons are off while the dish is busy, so a second change can't be started from this
    // card before the first has ended.
    m_restar->setEnabled(!ocupado);
    m_eliminar->setEnabled(!ocupado);
    // A copy for the two handlers: linea is a reference and may be gone when a button is clicked.
    const QString plato = linea.plato;
    connect(m_restar, &QAbstractButton::clicked, this, [this, plato] { emit restarPedido(plato); });
    connect(m_eliminar, &QAbstractButton::clicked, this, [this, plato] { emit eliminarPedido(plato); });

    auto *panel = new OrvaneGlass(nullptr, {.padding = {14, 12, 10, 12}, .radius = 18});
    panel->setContentLayout(row);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

// --- The paper bill ------------------------------------------------------------------------------

namespace caja::detail {

QString fechaTicket(const QDateTime &now) {
    return now.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

namespace {
FilaTicket fila(FilaTicket::Tipo tipo, const QString &izquierda = {}, const QString &derecha = {},
                bool negrita = false) {
    FilaTicket f;
    f.tipo = tipo;
    f.izquierda = izquierda;
    f.derecha = derecha;
    f.negrita = negrita;
    return f;
}
} // namespace

QList<FilaTicket> filasTicket(const TicketData &data, bool contacto, const QDateTime &now) {
    QList<FilaTicket> filas;
    const QString regla(30, QLatin1Char('-'));
    for (const QString &line : escpos::brandLines(data.empresa.nombre))
        filas << fila(FilaTicket::Centro, line, {}, true);
    filas << fila(FilaTicket::Centro, data.empresa.sitioWeb);
    // The mail and phone rows drop out when there is nothing to print, and the paper gets shorter
    // by as much, since alto() adds up the rows that exist.
    if (!data.empresa.correo.isEmpty())
        filas << fila(FilaTicket::Centro, data.empresa.correo);
    if (contacto && !data.empresa.telefono.isEmpty())
        filas << fila(FilaTicket::Centro, QStringLiteral("Contacto: ") + data.empresa.telefono);
    filas << fila(FilaTicket::Regla, regla);
    filas << fila(FilaTicket::Columnas, QStringLiteral("Mesa:"), data.mesa);
    filas << fila(FilaTicket::Columnas, QStringLiteral("Fecha:"), fechaTicket(now));
    filas << fila(FilaTicket::Regla, regla);
    filas << fila(FilaTicket::Columnas, QStringLiteral("ITEM"), QStringLiteral("CANT/TOTAL"), true);
    // Two of "Sopa" become "Sopa x2" on the left, with the line's total, not the price of one, on
    // the right.
    for (const LineaPedido &l : data.lineas)
        filas << fila(FilaTicket::Columnas, l.plato + QStringLiteral(" x") + QString::number(l.cantidad),
                      money::pesos(l.total));
    filas << fila(FilaTicket::Regla, regla);
    filas << fila(FilaTicket::Columnas, QStringLiteral("Subtotal"), money::pesos(data.subtotal));
    // The 8 in this label is plain text. The amount comes from CajaController::servicioDe(), so
    // the two have to be changed together. A subtotal of 50000 shows 4000 here and 54000 as the
    // total.
    filas << fila(FilaTicket::Columnas, QStringLiteral("Servicio (8%)"), money::pesos(data.servicio));
    filas << fila(FilaTicket::Total, QStringLiteral("TOTAL"), money::pesos(data.total), true);
    // A row without text: it marks where the code goes and reserves its height.
    filas << fila(FilaTicket::Qr);
    filas << fila(FilaTicket::Centro, QStringLiteral("Escanea para pagar"));
    return filas;
}

} // namespace caja::detail

namespace {

// Height of one row at the paper's inner width.
int altoFila(const FilaTicket &f, int inner) {
    switch (f.tipo) {
    case FilaTicket::Qr:
        // The box has 6 pixels above and 6 below, which is why qrRect() and paintEvent() start it
        // at y + 6.
        return TicketPaper::kQrCaja + 12;
    case FilaTicket::Total:
        return QFontMetrics(mono(kTotal, true)).height() + 6;
    case FilaTicket::Columnas: {
        const QFont font = mono(kTexto, f.negrita);
        // The amount and a gap of 12 come first, and the left text wraps in what remains.
        // paintEvent() must reckon the same way, or a name could take two lines in a row measured
        // for one.
        const int right = QFontMetrics(font).horizontalAdvance(f.derecha) + 12;
        return int(envolver(f.izquierda, font, inner - right, 2).size()) * QFontMetrics(font).height() +
               kEspacioFila;
    }
    default:
        return QFontMetrics(mono(kTexto, f.negrita)).height() + kEspacioFila;
    }
}

} // namespace

TicketPaper::TicketPaper(const TicketData &ticket, bool contacto, QWidget *parent)
    : QWidget(parent), m_data(ticket), m_contacto(contacto) {
    setObjectName(QStringLiteral("ticketPaper"));
    setAccessibleName(QStringLiteral("Tiquete"));
    setFixedWidth(kAncho);
    // Measured once, which is enough: m_data is the paper's own copy of the bill, and another bill
    // gets another paper.
    setFixedHeight(alto());
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
    // With a remembered picture this can finish before the constructor returns; otherwise the
    // paper is shown first and repainted when the code arrives.
    QCoro::Task<> t = cargarQr();
}

QList<FilaTicket> TicketPaper::filas() const {
    // The clock is read at each call, so a repaint shows the current minute. The date text keeps
    // its length, and the measured height stays right.
    return caja::detail::filasTicket(m_data, m_contacto, QDateTime::currentDateTime());
}

int TicketPaper::alto() const {
    int h = 2 * kPadding;
    for (const FilaTicket &f : filas())
        h += altoFila(f, kAncho - 2 * kPadding);
    return h;
}

QSize TicketPaper::sizeHint() const {
    return {kAncho, alto()};
}

QRect TicketPaper::qrRect() const {
    // Adds up the rows above the code, as paintEvent() does, so the result is the very box that is
    // painted there.
    int y = kPadding;
    for (const FilaTicket &f : filas()) {
        if (f.tipo == FilaTicket::Qr)
            return {(kAncho - kQrCaja) / 2, y + 6, kQrCaja, kQrCaja};
        y += altoFila(f, kAncho - 2 * kPadding);
    }
    return {};
}

QCoro::Task<> TicketPaper::cargarQr() {
    QPointer self(this);
    QCoro::Task<caja_qr::Codigo> loading = caja_qr::cargar(m_data.qrPayload);
    const caja_qr::Codigo codigo = co_await loading;
    // The page may have replaced or closed this paper during the wait, and the members below would
    // then be gone.
    if (!self)
        co_return;
    m_qr = codigo.image;
    m_qrLocal = codigo.local;
    m_qrListo = true;
    // The size was reserved from the start, so the arriving code needs a repaint and no new
    // layout.
    update();
    emit qrCargado();
}

void TicketPaper::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = OrvaneVisuals::paperInk();
    // Half a pixel further in, the thin edge falls on the pixels' centres and isn't cut off by the
    // widget's border.
    const QRectF paper = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OrvaneVisuals::paperEdge(dark()), 1.2));
    // The sheet is white in both themes; just its edge follows the theme.
    p.setBrush(Qt::white);
    p.drawRoundedRect(paper, 10, 10);

    const int inner = kAncho - 2 * kPadding;
    int y = kPadding;
    for (const FilaTicket &f : filas()) {
        const int h = altoFila(f, inner);
        const QFont font = mono(f.tipo == FilaTicket::Total ? kTotal : kTexto, f.negrita);
        p.setFont(font);
        p.setPen(ink);
        // h includes the gap below the row, which is taken off here so that the text keeps clear
        // of the next one.
        const QRect row(kPadding, y, inner, h - kEspacioFila);
        switch (f.tipo) {
        case FilaTicket::Centro:
        case FilaTicket::Regla:
            p.drawText(row, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetrics(font).elidedText(f.izquierda, Qt::ElideRight, inner));
            break;
        case FilaTicket::Columnas:
        case FilaTicket::Total: {
            const int right = QFontMetrics(font).horizontalAdvance(f.derecha) + 12;
            // The amount is drawn whole; it is the left text that gets wrapped or shortened to
            // make room.
            p.drawText(row, Qt::AlignRight | Qt::AlignTop, f.derecha);
            const QStringList lines = f.tipo == FilaTicket::Total
                                          ? QStringList{f.izquierda}
                                          : envolver(f.izquierda, font, inner - right, 2);
            // Lines move down with ly, while y stays at the row's top, since the whole height h is
            // added to it after the switch.
            int ly = y;
            for (const QString &line : lines) {
                p.drawText(QRect(kPadding, ly, inner - right, QFontMetrics(font).height()),
                           Qt::AlignLeft | Qt::AlignTop, line);
                ly += QFontMetrics(font).height();
            }
            break;
        }
        case FilaTicket::Qr: {
            const QRect box((kAncho - kQrCaja) / 2, y + 6, kQrCaja, kQrCaja);
            // The box and the modules lie on whole pixels, where smoothing would only blur their
            // edges. It is turned on again before the next row.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(OrvaneVisuals::paperEdge(false), 1));
            p.setBrush(Qt::white);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            const QRect image = box.adjusted(8, 8, -8, -8);
            // Until the code has loaded, m_qrLocal is false and m_qr is null, so neither branch
            // draws and the box stays white.
            if (m_qrLocal) {
                // Drawn at the box's size in device pixels: whole modules, nothing blurred.
                const qreal dpr = devicePixelRatioF();
                QImage code = caja_qr::dibujar(m_data.qrPayload, int(image.width() * dpr));
                // At a ratio of 2 the code has twice as many pixels on each side; marking the
                // image with that ratio makes it fill the same place, only sharper.
                code.setDevicePixelRatio(dpr);
                p.drawImage(image.topLeft(), code);
            } else if (!m_qr.isNull()) {
                // The fetched picture has its own size and is scaled to the box, hence the smooth
                // transform.
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(image, m_qr);
            }
            p.setRenderHint(QPainter::Antialiasing);
            break;
        }
        }
        y += h;
    }
}
