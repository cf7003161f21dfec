#pragma once

#include <QLayout>
#include <QPointer>
#include <functional>

// A layout of one widget that fills the area inside the margins, optionally moved or scaled by a
// `place` function (hover lift, press shrink). Size hints, limits and height-for-width are the
// child's, so the wrappers built on it compose in layouts like the child itself.
class SingleChildLayout : public QLayout {
public:
    explicit SingleChildLayout(QWidget *parent = nullptr);
    ~SingleChildLayout() override;

    // Replaces the widget laid out and shows it; the previous one is deleted unless `keepOld`
    // (then it is only hidden).
    void setWidget(QWidget *widget, bool keepOld = false);
    // Maps the resting rectangle of the child to where it is shown.
    void setPlace(std::function<QRectF(const QRectF &rest)> place);
    // Re-applies the placement after a change of the values `place` reads.
    void replace();

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    QLayoutItem *m_item = nullptr;
    std::function<QRectF(const QRectF &)> m_place;
    QRect m_rect;
};
