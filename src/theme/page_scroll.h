#pragma once

class QWidget;

// A page of the home shell: `content` in a vertical scroll area with a 20 px margin, pushed to the
// top. The horizontal bar is off: pages lay out to the width they get.
QWidget *scrollingPage(QWidget *content);
