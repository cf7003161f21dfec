/*
 * Stacks a label, an input and an error line, and keeps the visible texts, the accessible texts
 * and the style property in step when the label or error changes.
 */
#include "theme/form_field.h"

#include "theme/accessible_focus.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

// A given input is taken over: adding it to the layout makes this field its parent. With null a
// QLineEdit is made.
FormField::FormField(const QString &label, QWidget *input, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label)), m_input(input ? input : new QLineEdit),
      m_error(new QLabel) {
    setObjectName(QStringLiteral("formField"));
    m_label->setObjectName(QStringLiteral("formFieldLabel"));
    m_label->setProperty("role", QStringLiteral("label"));
    m_label->setBuddy(m_input);
    m_error->setObjectName(QStringLiteral("formFieldError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setWordWrap(true);
    // A hidden widget takes no room in the layout, so a field without an error has no gap below
    // it.
    m_error->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_input);
    layout->addWidget(m_error);
    setFocusProxy(m_input);
    m_input->setAccessibleName(label);
    // A group named by its label around label, field and error; the focus is the field's alone.
    accessible::setAccessibleRole(this, QAccessible::Grouping);
    setAccessibleName(label);
}

QString FormField::label() const {
    return m_label->text();
}

void FormField::setLabel(const QString &label) {
    m_label->setText(label);
    m_input->setAccessibleName(label);
    setAccessibleName(label);
}

QLineEdit *FormField::lineEdit() const {
    return qobject_cast<QLineEdit *>(m_input);
}

QString FormField::error() const {
    return m_error->text();
}

void FormField::setError(const QString &text) {
    // clearError() on a field without an error stops here, as a null string equals an empty one,
    // which saves polishing the input again.
    if (text == m_error->text())
        return;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_input->setAccessibleDescription(text);
    m_input->setProperty("hasError", !text.isEmpty());
    // The style sheet reads the property when the input is polished again.
    m_input->style()->unpolish(m_input);
    m_input->style()->polish(m_input);
    m_input->update();
}
