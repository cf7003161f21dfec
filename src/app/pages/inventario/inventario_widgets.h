#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QTableView>
#include <functional>

// One column of an administration table: its title and how a row's cell reads.
struct InventarioColumna {
    QString titulo;
    std::function<QString(const QJsonObject &row)> celda;
};

// The rows of one administration list (tables, dishes, sales, products, recipes) as a table model.
class InventarioTablaModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit InventarioTablaModel(QList<InventarioColumna> columnas, QObject *parent = nullptr);

    void setRows(const QList<QJsonObject> &rows);
    const QList<QJsonObject> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<InventarioColumna> m_columnas;
    QList<QJsonObject> m_rows;
};

// The table of an administration list: whole-row selection, a transparent bold heading, as tall as
// its rows up to a limit (the page scrolls, not the table), sideways scrolling when narrow.
class InventarioTablaView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 42;
    static constexpr int kMaxVisibleRows = 12;

    explicit InventarioTablaView(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Selects the row whose `key` text equals `value` (none when absent).
    void marcar(const QString &key, const std::optional<QString> &value);

signals:
    // The user chose row `row`: a click (also on the row already selected), the keyboard or an
    // assistive tool's selection; marcar() chooses nothing.
    void filaElegida(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_marcando = false;
    bool m_recienElegida = false;
};

// A row of controls that wraps onto more lines when the width does not hold them all.
class InventarioFila : public QWidget {
    Q_OBJECT
public:
    // A control's width while it shares a line (set as this property; else its size hint).
    static constexpr const char *kAnchoPreferido = "anchoPreferido";

    explicit InventarioFila(QList<QWidget *> widgets, QWidget *parent = nullptr);
    int columnas() const { return m_columnas; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void colocar(int columnas);
    static int preferido(const QWidget *w);
    QList<QWidget *> m_widgets;
    class QGridLayout *m_grid;
    int m_columnas = 0;
};
