/*
 * Turns a button click into the tapped signal, then the stored callback.
 */
#include "theme/tap_card.h"

AnimatedTapCard::AnimatedTapCard(QWidget *child, std::function<void()> onTap, qreal hoverScale,
                                 QWidget *parent)
    : TapButton(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("animatedTapCard"));
    setHoverScale(hoverScale);
    setContent(child);
    // Reads m_onTap at click time, so setOnTap needs no reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        emit tapped();
        if (m_onTap)
            m_onTap();
    });
}
