#pragma once

#include <QWidget>

// The "BETA" mark beside the page's title: a tinted pill with the word in heavy capitals.
class SiigoBetaBadge : public QWidget {
    Q_OBJECT
public:
    explicit SiigoBetaBadge(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One line of the test log: a plain glass card (radius 14) with the line, wrapped.
class SiigoLogLine : public QWidget {
    Q_OBJECT
public:
    explicit SiigoLogLine(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
