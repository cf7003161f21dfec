#pragma once

#include "theme/app_theme.h"

#include <QPointer>
#include <QWidget>

// Paints the shadows of a panel (the caster) beneath it. Shadows reach far beyond a panel, and a
// widget cannot paint outside itself, so this layer lives in the nearest page-level ancestor (a
// window, a scroll area's page, a stacked page, a background or a panel's content) at the bottom
// of its stack, and follows the caster's geometry, visibility and entrance animation.
class ShadowUnderlay : public QWidget {
    Q_OBJECT
public:
    explicit ShadowUnderlay(QWidget *caster);
    ~ShadowUnderlay() override;

    void setShadows(const QList<BoxShadow> &shadows, qreal radius);
    QWidget *host() const { return parentWidget(); }

    // Marks `widget` as a place where shadows of panels inside it are painted.
    static void markHost(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relink();
    void reposition();

    QPointer<QWidget> m_caster;
    QList<QPointer<QWidget>> m_chain;
    QPointer<QWidget> m_host;
    QList<BoxShadow> m_shadows;
    qreal m_radius = 0;
    QMarginsF m_extent;
    qreal m_opacity = 1;
    qreal m_dy = 0;
    bool m_painted = false;
};
