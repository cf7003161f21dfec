/*
 * Shows lists of JSON rows as tables and lays controls out in wrapping lines. The model turns each
 * row into cell text through the column's own function, and the view reports the row the user
 * chose through filaElegida. Two flags keep that signal to one per choice: one silences selections
 * made by marcar(), the other stops a click from repeating the selection it has just caused.
 * Heights follow from the width in both widgets, so a change of width can make them ask for a new
 * size.
 */
#include "app/pages/inventario/inventario_widgets.h"

#include "app/pages/inventario/inventario_controller.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

InventarioTablaModel::InventarioTablaModel(QList<InventarioColumna> columnas, QObject *parent)
    : QAbstractTableModel(parent), m_columnas(std::move(columnas)) {}

void InventarioTablaModel::setRows(const QList<QJsonObject> &rows) {
    // The reset makes attached views drop their selection, so marcar() has to be called again
    // afterwards to highlight a row.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int InventarioTablaModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InventarioTablaModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columnas.size());
}

QVariant InventarioTablaModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columnas.size())
        return {};
    // The tooltip repeats the cell's text, so a text cut off by a narrow column can still be read
    // in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_columnas.at(index.column()).celda(m_rows.at(index.row()));
    return {};
}

QVariant InventarioTablaModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columnas.size())
        return m_columnas.at(section).titulo;
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

InventarioTablaView::InventarioTablaView(QWidget *parent) : QTableView(parent) {
    // Tab leaves the table for the next control; the arrows move among its rows.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setStretchLastSection(true);
    // Columns share the width equally, but none goes under 100 pixels: six columns in a 480 pixel
    // view need 600, and the sideways bar appears.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setMinimumSectionSize(100);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Reports only a click that left the selection as it was, such as one on the row already
    // selected; selectionChanged has reported the others.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!m_recienElegida && index.isValid())
            emit filaElegida(index.row());
        m_recienElegida = false;
    });
}

QSize InventarioTablaView::sizeHint() const {
    // Five rows take 5 * 42 = 210 pixels; twenty count as twelve, 504 pixels, and the table
    // scrolls through the rest.
    const int rows = model() ? qMin(model()->rowCount(), kMaxVisibleRows) : 0;
    const int header = horizontalHeader()->sizeHint().height();
    // Room for the sideways bar whenever the columns do not fit the width.
    const int bar =
        horizontalHeader()->length() > viewport()->width() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {QTableView::sizeHint().width(), header + rows * kRowHeight + bar + 2 * frameWidth() + 2};
}

QSize InventarioTablaView::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

void InventarioTablaView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    // The width decides whether sizeHint() adds the sideways bar. A change of height alone asks
    // for nothing, or the layout could keep answering itself.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void InventarioTablaView::marcar(const QString &key, const std::optional<QString> &value) {
    auto *m = qobject_cast<InventarioTablaModel *>(model());
    if (!m)
        return;
    // Keeps selectionChanged silent and is undone on every way out, the return inside the loop
    // included. Among duplicate values the first row wins.
    const QScopedValueRollback<bool> marcando(m_marcando, true);
    if (value) {
        for (int i = 0; i < m->rows().size(); ++i) {
            if (inventario::detail::texto(m->rows().at(i), key) == *value) {
                selectRow(i);
                return;
            }
        }
    }
    clearSelection();
}

void InventarioTablaView::mousePressEvent(QMouseEvent *event) {
    // Must come before the base call, which may select the row and set the flag. Left set by a
    // keyboard choice, it would swallow a later click on that same row.
    m_recienElegida = false;
    QTableView::mousePressEvent(event);
}

void InventarioTablaView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (m_marcando || !selectionModel())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    // The click that made this selection then reports nothing more.
    m_recienElegida = true;
    emit filaElegida(rows.first().row());
}

InventarioFila::InventarioFila(QList<QWidget *> widgets, QWidget *parent)
    : QWidget(parent), m_widgets(std::move(widgets)), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(10);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The grid must not impose its own minimum on this widget: minimumSizeHint() decides, so the
    // row can shrink until it wraps.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    colocar(1);
}

void InventarioFila::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // As many per line as their preferred widths allow, at least one.
    int columnas = 0;
    int usado = 0;
    // Three controls of 200 pixels, 10 apart, in a width of 500: 200, then 410, then 620 is too
    // much, so two share a line. The first is taken whatever its width.
    for (QWidget *w : std::as_const(m_widgets)) {
        const int ancho = preferido(w) + (columnas ? m_grid->horizontalSpacing() : 0);
        if (usado + ancho > event->size().width() && columnas > 0)
            break;
        usado += ancho;
        ++columnas;
    }
    colocar(qMax(1, columnas));
}

int InventarioFila::preferido(const QWidget *w) {
    const int fijo = w->property(kAnchoPreferido).toInt();
    return fijo > 0 ? fijo : w->sizeHint().width();
}

QSize InventarioFila::minimumSizeHint() const {
    // One per line is always possible, so the row never forces the page wider than one control;
    // the height is that of the lines the controls take now.
    int alto = 0;
    for (const QWidget *w : m_widgets)
        alto = qMax(alto, w->sizeHint().height());
    const int columnas = qMax(1, m_columnas);
    // Rounds up: three controls in two columns make (3 + 1) / 2 = 2 lines.
    const int lineas = int((m_widgets.size() + columnas - 1) / columnas);
    return {80, lineas * alto + (lineas - 1) * m_grid->verticalSpacing()};
}

QSize InventarioFila::sizeHint() const {
    return minimumSizeHint();
}

void InventarioFila::colocar(int columnas) {
    // An unchanged count stops here, which ends the round of resize, updateGeometry() and resize
    // again. The constructor's call passes because m_columnas starts at 0.
    if (columnas == m_columnas)
        return;
    m_columnas = columnas;
    // Controls keep their preferred width while several share a line; alone they take the line.
    for (QWidget *w : std::as_const(m_widgets))
        if (w->property(kAnchoPreferido).toInt() > 0)
            w->setMinimumWidth(columnas > 1 ? w->property(kAnchoPreferido).toInt() : 0);
    updateGeometry();
    for (QWidget *w : std::as_const(m_widgets))
        m_grid->removeWidget(w);
    for (int i = 0; i < m_widgets.size(); ++i)
        m_grid->addWidget(m_widgets.at(i), i / columnas, i % columnas);
}
