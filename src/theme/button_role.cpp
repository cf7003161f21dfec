/*
 * Keeps a button's role as a string in a dynamic property and reads it back through the same table
 * of names, so both directions agree on the spelling.
 */
#include "theme/button_role.h"

#include <QPushButton>
#include <QStyle>

namespace {

const char *name(ButtonRole role) {
    switch (role) {
    case ButtonRole::Primary:
        break;
    case ButtonRole::Secondary:
        return "secondary";
    case ButtonRole::Destructive:
        return "destructive";
    case ButtonRole::Tinted:
        return "tinted";
    case ButtonRole::Text:
        return "text";
    }
    return "primary";
}

} // namespace

void setButtonRole(QPushButton *button, ButtonRole role) {
    const QString value = QString::fromLatin1(name(role));
    // An unset property reads as an empty string, so a first call with Primary still writes
    // "primary" and restyles.
    if (button->property("buttonRole").toString() == value)
        return;
    button->setProperty("buttonRole", value);
    // A style sheet reads dynamic properties when it polishes the widget.
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        // Style rules already resolved stay until a new polish; an unpolished button picks up the
        // property at its first one.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

ButtonRole buttonRole(const QPushButton *button) {
    const QString value = button->property("buttonRole").toString();
    for (ButtonRole role :
         {ButtonRole::Secondary, ButtonRole::Destructive, ButtonRole::Tinted, ButtonRole::Text})
        if (value == QLatin1String(name(role)))
            return role;
    // An unset, unknown or "primary" value ends here.
    return ButtonRole::Primary;
}
