#pragma once

class QPushButton;

// How a push button looks, chosen by its role and drawn by the application style sheet
// (QPushButton[buttonRole="..."]), so no widget carries a style sheet of its own.
//   Primary:     filled mint, text onMint (also the look of a button without a role)
//   Secondary:   outlined, text textPrimary
//   Destructive: filled red, white text
//   Tinted:      mintTint fill with a soft mint border
//   Text:        no fill, mint text
enum class ButtonRole { Primary, Secondary, Destructive, Tinted, Text };

// Sets the dynamic property "buttonRole" ("primary", "secondary", "destructive", "tinted", "text")
// and restyles the button.
void setButtonRole(QPushButton *button, ButtonRole role);
// The role set on `button` (Primary when none).
ButtonRole buttonRole(const QPushButton *button);
