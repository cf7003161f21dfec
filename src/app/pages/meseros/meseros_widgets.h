#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class MeserosController;

// The staff list as a table model over the controller's list: Nombre, Documento, Usuario, Rol,
// Estado. It follows the controller (reset on every change of the list), so it keeps no copy.
class MeserosTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MeserosTableModel(MeserosController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<MeserosController> m_controller;
};

// The role and state cells drawn as soft pills, the rest as plain text; the selected row on the
// accent tint with a mint bar at its start.
class MeserosCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The staff table: whole rows selected one at a time, as tall as its rows up to a limit (then it
// scrolls inside), scrolling sideways when its columns do not fit.
class MeserosTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 46;
    static constexpr int kMaxVisibleRows = 10;

    explicit MeserosTableView(QWidget *parent = nullptr);
    // Columns share the width (wide) or keep their text's width and scroll (narrow).
    void setCompact(bool compact);
    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool m_compact = false;
};
