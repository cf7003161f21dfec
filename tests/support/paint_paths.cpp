// Screens under test are painted the way the application paints them: missing shadow blurs and
// panel bodies are made on pool threads and the widget repaints when they are back (main turns the
// same switches on). Linked into the tests of the application; the theme's own tests keep the
// library's defaults, which paint everything in the frame that asks.
#include "theme/app_theme.h"
#include "theme/shadows.h"

#include <QCoreApplication>

namespace {

void applicationPaintPaths() {
    shadows::setBlurElsewhere(true);
    setDecorationBodiesElsewhere(true);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(applicationPaintPaths)
