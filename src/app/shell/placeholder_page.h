#pragma once

#include <QString>

class QWidget;

// The page of a tab whose own page is not written yet: its name on an empty panel.
QWidget *placeholderPage(const QString &tab);
