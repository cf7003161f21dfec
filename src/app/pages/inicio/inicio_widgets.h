#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class ElidedLabel;
class QLabel;

// A grid of equal cells whose height follows their width (width / aspect), kept between a floor
// and a ceiling so a single wide column does not grow into a poster. Columns change at will.
class InicioAspectGrid : public QWidget {
    Q_OBJECT
public:
    explicit InicioAspectGrid(QWidget *parent = nullptr);
    void addCell(QWidget *cell);
    void setColumns(int columns, qreal aspect);
    void setHeightLimits(int minimum, int maximum);
    void setSpacing(int spacing);
    int columns() const { return m_columns; }
    QList<QWidget *> cells() const { return m_cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cellHeight(int width) const;
    void place();

    QList<QWidget *> m_cells;
    int m_columns = 1;
    qreal m_aspect = 2.4;
    int m_spacing = 14;
    int m_minHeight = 0;
    int m_maxHeight = 100000;
};

// A round 34 px badge with a 17 px mint icon on a mint tint.
class InicioIconBadge : public QWidget {
    Q_OBJECT
public:
    explicit InicioIconBadge(const QString &icon, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};

// A metric's value on one line: 32 px extra bold, shrunk until it fits, followed by " COP" in
// 14 px when the currency is on.
class InicioMetricValue : public QWidget {
    Q_OBJECT
public:
    explicit InicioMetricValue(QWidget *parent = nullptr);
    void setValue(const QString &value, bool currency);
    QString value() const { return m_value; }
    // The value and its suffix as shown.
    QString text() const;
    QSize sizeHint() const override { return {160, 42}; }
    QSize minimumSizeHint() const override { return {40, 42}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    bool m_currency = false;
};

// One card of the metric grid: title and icon badge, the value, then the subtitle and the badge
// text in its colour.
class InicioMetricCard : public QWidget {
    Q_OBJECT
public:
    InicioMetricCard(const QString &title, const QString &icon, const QColor &badgeColor, bool showCurrency,
                     QWidget *parent = nullptr);
    void setTexts(const QString &value, const QString &subtitle, const QString &badge);
    QString valueText() const;
    QString subtitle() const;
    QString badge() const;

private:
    bool m_currency;
    QColor m_badgeColor;
    QString m_badgeText;
    InicioMetricValue *m_value;
    ElidedLabel *m_subtitle;
    QLabel *m_badge;
};

// The 40 px rounded mint square of a quick action, with its 20 px icon.
class InicioActionIcon : public QWidget {
    Q_OBJECT
public:
    explicit InicioActionIcon(const QString &icon, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};
