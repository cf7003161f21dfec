#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
class Spinner;

// The state of a load, shown in place of its content: loading (a spinner and an optional text),
// empty (a text), error (a text and "Reintentar"), or the content itself.
//
// Every load takes a generation from begin(); its answer is shown only while that generation is the
// newest, so a load started for an older selection never overwrites a newer one:
//
//   const int gen = m_pane->begin();
//   ... co_await the load; return if the page is gone ...
//   if (rows.isEmpty()) m_pane->showEmpty(gen, "No hay ventas este día");
//   else { fill(rows); m_pane->showContent(gen); }
class StatePane : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Error, Content };

    explicit StatePane(QWidget *content = nullptr, QWidget *parent = nullptr);

    // The widget shown in the Content state (replaces and deletes the previous one).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Starts a load: a new generation, and the loading state with `text` under the spinner.
    int begin(const QString &loadingText = {});
    // Finishes the load of `generation`; false (and nothing changes) when a newer load has begun.
    bool showContent(int generation);
    bool showEmpty(int generation, const QString &text);
    bool showError(int generation, const QString &text);
    // Whether `generation` is the newest load.
    bool isCurrent(int generation) const { return generation == m_generation; }
    int generation() const { return m_generation; }

    State state() const { return m_state; }
    // The text shown in the loading, empty or error state.
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }

signals:
    // "Reintentar" was pressed in the error state.
    void retryRequested();
    void stateChanged(StatePane::State state);

private:
    void setState(State state, const QString &text);

    QStackedLayout *m_stack;
    QWidget *m_loadingPage;
    Spinner *m_spinner;
    QLabel *m_loadingText;
    QWidget *m_emptyPage;
    QLabel *m_emptyText;
    QWidget *m_errorPage;
    QLabel *m_errorText;
    QPushButton *m_retry;
    QPointer<QWidget> m_content;
    State m_state = State::Content;
    int m_generation = 0;
};
