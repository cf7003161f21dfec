#include "theme/single_child_layout.h"

#include <QWidget>

SingleChildLayout::SingleChildLayout(QWidget *parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

SingleChildLayout::~SingleChildLayout() {
    delete m_item;
}

void SingleChildLayout::setWidget(QWidget *widget, bool keepOld) {
    if (m_item) {
        QWidget *old = m_item->widget();
        if (old == widget)
            return;
        delete m_item;
        m_item = nullptr;
        if (old) {
            old->hide();
            if (!keepOld)
                old->deleteLater();
        }
    }
    if (widget) {
        addWidget(widget);
        // Under a hidden host the widget is shown with it. show() now would polish the widget's
        // whole subtree against the style sheet here, and again wherever the host is moved while
        // the page is put together; only a widget hidden on purpose (a kept one coming back) or a
        // host already on screen needs it.
        const bool hiddenOnPurpose =
            widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (hiddenOnPurpose || (parentWidget() && parentWidget()->isVisible()))
            widget->show();
    }
    invalidate();
}

void SingleChildLayout::setPlace(std::function<QRectF(const QRectF &)> place) {
    m_place = std::move(place);
}

void SingleChildLayout::replace() {
    if (m_rect.isValid())
        setGeometry(m_rect);
}

void SingleChildLayout::addItem(QLayoutItem *item) {
    delete m_item;
    m_item = item;
}

QLayoutItem *SingleChildLayout::itemAt(int index) const {
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *SingleChildLayout::takeAt(int index) {
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem *item = m_item;
    m_item = nullptr;
    return item;
}

int SingleChildLayout::count() const {
    return m_item ? 1 : 0;
}

static QSize grow(QSize s, const QMargins &m) {
    return QSize(s.width() + m.left() + m.right(), s.height() + m.top() + m.bottom());
}

QSize SingleChildLayout::sizeHint() const {
    return grow(m_item && !m_item->isEmpty() ? m_item->sizeHint() : QSize(0, 0), contentsMargins());
}

QSize SingleChildLayout::minimumSize() const {
    return grow(m_item && !m_item->isEmpty() ? m_item->minimumSize() : QSize(0, 0), contentsMargins());
}

QSize SingleChildLayout::maximumSize() const {
    if (!m_item || m_item->isEmpty())
        return QLayout::maximumSize();
    QSize s = m_item->maximumSize();
    const QMargins m = contentsMargins();
    return QSize(qMin(QWIDGETSIZE_MAX, s.width() + m.left() + m.right()),
                 qMin(QWIDGETSIZE_MAX, s.height() + m.top() + m.bottom()));
}

bool SingleChildLayout::hasHeightForWidth() const {
    return m_item && m_item->hasHeightForWidth();
}

int SingleChildLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return m_item->heightForWidth(width - m.left() - m.right()) + m.top() + m.bottom();
}

Qt::Orientations SingleChildLayout::expandingDirections() const {
    return m_item ? m_item->expandingDirections() : Qt::Orientations();
}

void SingleChildLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    m_rect = rect;
    if (!m_item)
        return;
    const QRectF rest = QRectF(rect.marginsRemoved(contentsMargins()));
    const QRectF shown = m_place ? m_place(rest) : rest;
    // Rounded as a whole so a moving child keeps its size.
    const QRect r(qRound(shown.left()), qRound(shown.top()), qRound(shown.width()), qRound(shown.height()));
    if (QWidget *w = m_item->widget())
        w->setGeometry(r);
    else
        m_item->setGeometry(r);
}
