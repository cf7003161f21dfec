#pragma once

#include <QAbstractButton>

// One row of the settings list: a strong glass card (radius 18, padding 16) with the icon in a
// 46 px mint-bordered square, the title over the subtitle, and a chevron. Pressing it (mouse, Enter
// or Space) runs its action.
class ConfigRow : public QAbstractButton {
    Q_OBJECT
public:
    ConfigRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF textRect(int width) const;
    QString m_icon;
    QString m_subtitle;
    bool m_hovered = false;
};
