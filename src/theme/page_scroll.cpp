#include "theme/page_scroll.h"

#include <QScrollArea>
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
    v->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *scrollingPageIn(QWidget *page, const QString &name) {
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollingPage(content, name));
    return content;
}
