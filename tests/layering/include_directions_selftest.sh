#!/bin/sh
# The include check itself: on a tree with one planted fault per rule it must fail and name exactly
# those, and leave alone what the rules allow (the tab table including pages, a page including its
# own folder and the shell's controller base, a controller including a header that draws nothing,
# the theme including the core, angled Qt Gui headers in a controller, moc output).
set -u
here=$(cd "$(dirname "$0")" && pwd); out="$1"
mkdir -p "$out"
sh "$here/include_directions.sh" "$here/fixtures/leaky" "$here/fixtures/qt" "$out/work" >"$out/report.txt"
status=$?
cat "$out/report.txt"
expected=$(printf '%s\n' \
    'src/app/pages/caja/caja_controller.cpp:2: a controller includes no widget header (src/app/pages/caja/caja_format.h)' \
    'src/app/pages/caja/caja_controller.cpp:3: a controller includes no widget header (qlabel.h)' \
    'src/app/pages/caja/caja_widgets.h:3: a page includes no other page (src/app/pages/ventas/ventas_widgets.h)' \
    'src/app/pages/ventas/ventas_controller.cpp:2: a controller includes no theme header (src/theme/glass.h)' \
    'src/app/pages/ventas/ventas_page.cpp:2: a page does not include the shell view (src/app/shell/home_view.h)' \
    'src/app/shared/dish_grid.h:3: the shared room includes no page (src/app/pages/ventas/ventas_widgets.h)' \
    'src/app/shell/home_view.cpp:3: the shell includes pages only through the tab table (src/app/pages/caja/caja_widgets.h)' \
    'src/common/store.cpp:2: the core includes no widgets or painting (QWidget)' \
    'src/common/store.h:2: the core includes nothing of the theme or the application (src/theme/glass.h)' \
    'src/common/store.h:4: the core includes no widgets or painting (QtGui/QPainter)' \
    'src/theme/glass.h:4: the theme includes nothing of the application (src/app/shell/tabs.h)')
[ $status -eq 1 ] && [ "$(cat "$out/report.txt")" = "$expected" ]
