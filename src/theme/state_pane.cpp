/*
 * Switches one area between a loading page, an empty page, an error page and the caller's content,
 * all held in one stacked layout. begin() raises the generation and shows the loading page; a
 * result reaches setState() only if it carries that newest generation. setState() fills the label,
 * turns the page and reports a change of state. A new pane starts on its content, with no load
 * begun.
 */
#include "theme/state_pane.h"

#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A page that centres its items.
QWidget *centredPage(const QString &objectName, std::initializer_list<QWidget *> items) {
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(16, 24, 16, 24);
    v->setSpacing(12);
    v->addStretch(1);
    for (QWidget *w : items) {
        // Texts take the full width to wrap in; the spinner and the button stay centred.
        if (qobject_cast<QLabel *>(w))
            v->addWidget(w);
        else
            v->addWidget(w, 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    return page;
}

QLabel *stateText(const QString &objectName, const QString &role) {
    auto *l = new QLabel;
    l->setObjectName(objectName);
    l->setProperty("role", role);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

StatePane::StatePane(QWidget *content, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_spinner(new Spinner(32)),
      m_loadingText(stateText(QStringLiteral("stateLoadingText"), QStringLiteral("secondary"))),
      m_emptyText(stateText(QStringLiteral("stateEmptyText"), QStringLiteral("secondary"))),
      m_errorText(stateText(QStringLiteral("stateErrorText"), QStringLiteral("error"))),
      m_retry(new QPushButton(QStringLiteral("Reintentar"))) {
    setObjectName(QStringLiteral("statePane"));
    m_retry->setObjectName(QStringLiteral("stateRetry"));
    setButtonRole(m_retry, ButtonRole::Secondary);
    connect(m_retry, &QPushButton::clicked, this, &StatePane::retryRequested);
    // The spinner, the labels and the button were made without a parent; each page's layout adopts
    // its items, and the stack adopts the pages.
    m_loadingPage = centredPage(QStringLiteral("stateLoading"), {m_spinner, m_loadingText});
    m_emptyPage = centredPage(QStringLiteral("stateEmpty"), {m_emptyText});
    m_errorPage = centredPage(QStringLiteral("stateError"), {m_errorText, m_retry});
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_emptyPage);
    m_stack->addWidget(m_errorPage);
    // The first page added to a stacked layout becomes current, here the loading page. m_state is
    // still Content, so setContent() turns the stack to the content; a blank widget gives it a
    // page to turn to.
    setContent(content ? content : new QWidget);
}

void StatePane::setContent(QWidget *content) {
    if (content == m_content)
        return;
    // m_content is a guarded pointer: content deleted elsewhere reads as null here and is not
    // deleted twice.
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_stack->addWidget(content);
    // During a load, an empty result or an error, the new content waits in the stack unseen.
    if (m_state == State::Content && content)
        m_stack->setCurrentWidget(content);
}

// A finished load keeps its generation, so the same number may still change the result, say from
// content to an error, until the next begin().
int StatePane::begin(const QString &loadingText) {
    ++m_generation;
    setState(State::Loading, loadingText);
    return m_generation;
}

bool StatePane::showContent(int generation) {
    if (!isCurrent(generation))
        return false;
    setState(State::Content, {});
    return true;
}

bool StatePane::showEmpty(int generation, const QString &text) {
    if (!isCurrent(generation))
        return false;
    setState(State::Empty, text);
    return true;
}

bool StatePane::showError(int generation, const QString &text) {
    if (!isCurrent(generation))
        return false;
    setState(State::Error, text);
    return true;
}

QString StatePane::text() const {
    switch (m_state) {
    case State::Loading:
        return m_loadingText->text();
    case State::Empty:
        return m_emptyText->text();
    case State::Error:
        return m_errorText->text();
    case State::Content:
        break;
    }
    return {};
}

void StatePane::setState(State state, const QString &text) {
    switch (state) {
    case State::Loading:
        m_loadingText->setText(text);
        // Without a text the label is hidden, so it takes no room below the spinner.
        m_loadingText->setVisible(!text.isEmpty());
        m_stack->setCurrentWidget(m_loadingPage);
        break;
    case State::Empty:
        m_emptyText->setText(text);
        m_stack->setCurrentWidget(m_emptyPage);
        break;
    case State::Error:
        m_errorText->setText(text);
        m_stack->setCurrentWidget(m_errorPage);
        break;
    case State::Content:
        if (m_content)
            m_stack->setCurrentWidget(m_content);
        break;
    }
    // Text and page are already updated: a second begin() during loading replaces the text but
    // emits nothing.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
