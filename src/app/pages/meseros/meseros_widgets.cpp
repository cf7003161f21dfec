/*
 * Shows the controller's staff list as a scrolling table. The model answers from the controller's
 * live list, the delegate paints and measures each cell from the model's text, and the view sets
 * selection, column widths and its own height. A change of the list resets the model, after which
 * the view applies its column modes again. The delegate's size hint, the vertical header and the
 * view's height all build on kRowHeight, so rows must stay one uniform height.
 */
#include "app/pages/meseros/meseros_widgets.h"

#include "app/pages/meseros/meseros_controller.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

using namespace meseros;

MeserosTableModel::MeserosTableModel(MeserosController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller) {
    // The model holds no rows of its own, so nothing happens between begin and end; the pair makes
    // the views drop their indexes and read again. A reset also clears the selection.
    connect(controller, &MeserosController::personalCambiado, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int MeserosTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !m_controller ? 0 : int(m_controller->personal().size());
}

int MeserosTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant MeserosTableModel::data(const QModelIndex &index, int role) const {
    // The list is read live, so an index made before it shrank may lie past its end; it gets an
    // empty value instead of an out-of-range read.
    if (!m_controller || !index.isValid() || index.row() >= m_controller->personal().size())
        return {};
    // The delegate may cut a long text short; the tooltip still gives it whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return detail::celda(m_controller->personal().at(index.row()), index.column());
    return {};
}

QVariant MeserosTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return tituloColumna(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

namespace {

// Pill colours: the accent for the working roles, green for an active account, the secondary
// text for anything else.
QColor pillColor(int column, const QString &text, bool dark) {
    // The state is matched in any letter case, the role exactly: "ACTIVO" is green, while a role
    // "usuario" takes the accent.
    if (column == ColEstado)
        return text.compare(QLatin1String("activo"), Qt::CaseInsensitive) == 0
                   ? OrvaneVisuals::green()
                   : OrvaneVisuals::textSecondary(dark);
    return text == QLatin1String("Usuario") ? OrvaneVisuals::textSecondary(dark) : OrvaneVisuals::mint();
}

} // namespace

void MeserosCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    const bool dark = ThemeState::current().dark();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QRectF cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected)
        painter->fillRect(cell, OrvaneVisuals::mintTint(dark));
    else if (hovered)
        painter->fillRect(cell, OrvaneVisuals::withOpacity(OrvaneVisuals::mintTint(dark), 0.55));
    // Painted in the first column alone, so a selected row has one bar: in a 46 px row it is 30 px
    // tall, 8 px clear of each edge.
    if (selected && index.column() == 0)
        painter->fillRect(QRectF(cell.left(), cell.top() + 8, 3, cell.height() - 16), OrvaneVisuals::mint());
    painter->setPen(QPen(OrvaneVisuals::line(dark), 1));
    painter->drawLine(cell.bottomLeft() + QPointF(0, 0.5), cell.bottomRight() + QPointF(1, 0.5));

    const QString text = index.data().toString();
    const QRectF inner = cell.adjusted(12, 0, -10, 0);
    if (index.column() == ColRol || index.column() == ColEstado) {
        QFont f = OrvaneVisuals::font(TextRole::Caption);
        f.setWeight(QFont::ExtraBold);
        painter->setFont(f);
        const QFontMetricsF fm(f);
        // The pill hugs its text, capped by the cell: a 40 px text gives 62 px, or 50 px where
        // only 50 fit.
        const qreal w = std::min(inner.width(), fm.horizontalAdvance(text) + 22);
        const QRectF pill(inner.left(), cell.center().y() - 12, w, 24);
        const QColor c = pillColor(index.column(), text, dark);
        painter->setPen(QPen(OrvaneVisuals::withOpacity(c, 0.45), 1));
        painter->setBrush(OrvaneVisuals::withOpacity(c, dark ? 0.16 : 0.12));
        painter->drawRoundedRect(pill, 12, 12);
        // On the light page the pastel tones need more depth to be read.
        painter->setPen(dark ? c : c.darker(150));
        // The 12 px kept free here is less than the 22 px added to the width, so only a capped
        // pill shortens its text: 40 px of text has 50 px in a 62 px pill.
        painter->drawText(pill, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, pill.width() - 12));
    } else {
        QFont f = OrvaneVisuals::font(TextRole::Body);
        f.setWeight(index.column() == ColNombre ? QFont::Bold : QFont::DemiBold);
        painter->setFont(f);
        painter->setPen(index.column() == ColNombre ? OrvaneVisuals::textPrimary(dark)
                                                    : OrvaneVisuals::textSecondary(dark));
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetricsF(f).elidedText(text, Qt::ElideRight, inner.width()));
    }
    painter->restore();
}

QSize MeserosCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QString text = index.data().toString();
    QFont f = OrvaneVisuals::font(index.column() == ColRol || index.column() == ColEstado ? TextRole::Caption
                                                                                          : TextRole::Body);
    // Measured at the heaviest weight paint uses, so plain cells get enough room too. The 30 px
    // covers paint's side insets (12 + 10) with 8 to spare: a 40 px pill text asks for 92 px,
    // leaving 70 for its 62 px pill.
    f.setWeight(QFont::ExtraBold);
    const int extra = index.column() == ColRol || index.column() == ColEstado ? 22 : 0;
    Q_UNUSED(option);
    return {int(QFontMetricsF(f).horizontalAdvance(text)) + extra + 30, MeserosTableView::kRowHeight};
}

MeserosTableView::MeserosTableView(QWidget *parent) : QTableView(parent) {
    // Tab leaves the table for the next control; the arrows move among its rows.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not take ownership of a delegate; the parent given here frees it.
    setItemDelegate(new MeserosCellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(90);
    setAccessibleName(QStringLiteral("Meseros registrados"));
}

void MeserosTableView::setModel(QAbstractItemModel *model) {
    // The base class goes first: it gives the header its sections, and its own reset handling is
    // connected ahead of the slot below, which therefore runs last and keeps its modes.
    QTableView::setModel(model);
    // A reset rebuilds the header's sections, and with them their resize modes.
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, [this] { setCompact(m_compact); });
    setCompact(m_compact);
}

void MeserosTableView::setCompact(bool compact) {
    m_compact = compact;
    QHeaderView *h = horizontalHeader();
    h->setStretchLastSection(false);
    // This sets the mode of all the sections, so it has to come before the exception for
    // ColNombre.
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Without a model the header has no sections, and setting the mode of a missing one is an
    // error; setModel calls this again once they exist.
    if (!compact && h->count() > ColNombre)
        h->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(compact ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

QSize MeserosTableView::sizeHint() const {
    // With 46 px rows, 3 rows take 138 px and 25 rows take 460, the height of 10.
    const int rows = model() ? std::min(model()->rowCount(), kMaxVisibleRows) : 0;
    int h = horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * frameWidth();
    if (horizontalScrollBar()->isVisible())
        h += horizontalScrollBar()->sizeHint().height();
    return {QTableView::sizeHint().width(), h};
}

QSize MeserosTableView::minimumSizeHint() const {
    // The full height is also the minimum, so a layout cannot squeeze rows away; the width may
    // shrink well below the columns.
    return {120, sizeHint().height()};
}
