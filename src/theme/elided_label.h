#pragma once

#include "theme/app_theme.h"

#include <QWidget>

// One line of text cut with an ellipsis when it does not fit; font from a typography role, colour
// from a text tone in the palette of ThemeState.
//
//   auto *title = new ElidedLabel(restaurantName, TextRole::Heading);
//   auto *hint = new ElidedLabel(address, TextRole::Caption, TextTone::Secondary);
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, TextRole role = TextRole::Body,
                         TextTone tone = TextTone::Primary, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;
    void setRole(TextRole role);
    TextRole role() const { return m_role; }
    void setTone(TextTone tone);
    TextTone tone() const { return m_tone; }
    QColor color() const;
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    TextRole m_role;
    TextTone m_tone;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
