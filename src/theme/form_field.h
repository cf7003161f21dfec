#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A labelled input with an error text under it:
//
//   Usuario               <- label (textSecondary, weight 700)
//   [ input            ]  <- a QLineEdit by default, or any widget given
//   Campo obligatorio     <- error text (errorRed), shown only while set
//
// The input's accessible name is the label text; the error text becomes its accessible
// description and marks it (property "hasError") so the theme draws its border red.
class FormField : public QWidget {
    Q_OBJECT
public:
    explicit FormField(const QString &label, QWidget *input = nullptr, QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    QWidget *input() const { return m_input; }
    // The input as a line edit, or null when another widget was given.
    QLineEdit *lineEdit() const;

    void setError(const QString &text);
    void clearError() { setError(QString()); }
    QString error() const;
    bool hasError() const { return !error().isEmpty(); }

private:
    QLabel *m_label;
    QWidget *m_input;
    QLabel *m_error;
};
