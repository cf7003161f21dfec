/*
 * Builds the full bill page once, in its constructor: a bar that stays on top with the back arrow
 * and the title, and under it a scroll area with the paper bill and the print button. The page
 * acts on nothing itself. The arrow and Escape both end in cerrar, the button in
 * imprimirSolicitado, and whoever connects to those signals does the closing and the printing.
 */
#include "app/pages/caja/ticket_page.h"

#include "app/pages/caja/caja_widgets.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/glass.h"
#include "theme/icon_button.h"
#include "theme/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

TicketPage::TicketPage(const TicketData &ticket, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ticketPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);

    auto *bar = new OrvaneSolidBar(22);
    bar->setObjectName(QStringLiteral("ticketTopBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 8, 16, 8);
    m_back = new IconButton(QStringLiteral("arrow_back"), 24, QStringLiteral("Volver"));
    m_back->setObjectName(QStringLiteral("ticketBack"));
    barRow->addWidget(m_back);
    auto *title = new QLabel(QStringLiteral("Tiquete completo"));
    title->setObjectName(QStringLiteral("ticketTitle"));
    title->setProperty("role", QStringLiteral("title"));
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);
    // The true adds the contact row to the paper.
    m_paper = new TicketPaper(ticket, true);
    column->addWidget(m_paper, 0, Qt::AlignHCenter);
    m_imprimir = new QPushButton(QStringLiteral("Imprimir tiquete"));
    m_imprimir->setObjectName(QStringLiteral("imprimirTiquete"));
    m_imprimir->setIcon(icons::icon(QStringLiteral("print"), OrvaneVisuals::onMint(false), 20));
    m_imprimir->setMinimumHeight(46);
    setButtonRole(m_imprimir, ButtonRole::Primary);
    column->addWidget(m_imprimir);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ticketScroll"));
    scroll->setAccessibleName(QStringLiteral("Tiquete completo"));
    // The content follows the viewport's width, so the print button spans it, while the paper
    // keeps its own size because it is added with an alignment.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    connect(m_back, &QAbstractButton::clicked, this, &TicketPage::cerrar);
    // Escape leaves the bill as the back arrow does, wherever the focus is inside it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The default context is the whole window, where Escape would leave the bill even with the
    // focus outside this page.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TicketPage::cerrar);
    connect(m_imprimir, &QPushButton::clicked, this, &TicketPage::imprimirSolicitado);
}
