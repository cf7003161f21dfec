/*
 * Builds vertically scrolling pages with a 20-pixel margin, and gives existing scroll areas the
 * same frameless look without a horizontal bar. scrollingPageIn() passes an empty widget through
 * scrollingPage() and returns it for the caller to fill.
 */
#include "theme/page_scroll.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

QWidget *scrollingPage(QWidget *content, const QString &name) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setAccessibleName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(0);
    v->addWidget(content);
    // Takes the spare height when the viewport is taller than the content, so the content stays at
    // the top.
    v->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *scrollingPageIn(QWidget *page, const QString &name) {
    auto *content = new QWidget;
    // Becomes the layout of `page`, which must not have one yet.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollingPage(content, name));
    return content;
}

void setUpPaintedList(QAbstractScrollArea *list, const QString &name) {
    list->setAccessibleName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::StrongFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setMouseTracking(true);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->verticalScrollBar()->setSingleStep(40);
}
