#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class QVariantAnimation;

// The "En línea" badge of the assistant's header: mint text on a mint-tinted rounded box.
class SoporteBadge : public QWidget {
    Q_OBJECT
public:
    explicit SoporteBadge(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// One message of the conversation, drawn as a chat bubble: a tinted glass for the user's lines
// (right, mint text), a plain one for the bot's (left, main text colour); at most 520 px wide.
class ChatBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kPaddingX = 14;
    static constexpr int kPaddingY = 12;
    static constexpr int kMarginY = 6;
    static constexpr qreal kRadius = 16;
    static constexpr qreal kLineHeight = 1.4;

    explicit ChatBubbleDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the bubble of `index` is drawn inside its row `row`.
    QRect bubbleRect(const QRect &row, const QModelIndex &index) const;
    static QFont font();

private:
    int availableWidth() const;
    QListView *m_view;
};

// The conversation: only the visible bubbles are painted, whatever its length. Rows re-flow with
// the width.
class ChatBubbleList : public QListView {
    Q_OBJECT
public:
    explicit ChatBubbleList(QWidget *parent = nullptr);

    ChatBubbleDelegate *bubbles() const { return m_delegate; }
    // Scrolls to the end over 250 ms (ease-out), after an 80 ms pause in which the newest bubble
    // is laid out.
    void animarAlFinal();
    // Whether a scroll to the end is waiting or running.
    bool desplazando() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChatBubbleDelegate *m_delegate;
    QVariantAnimation *m_scroll;
    class QTimer *m_pausa;
};
