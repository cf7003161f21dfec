#!/bin/sh
# Which way includes point, read from every source under <root>/src (docs/ARCHITECTURE.md, "The
# house"):
#  - the core (common, net, printing) includes nothing of the theme or the application, and no
#    Qt Widgets, Gui or Svg header;
#  - the theme includes nothing of the application;
#  - the shell includes pages only through the tab table (app/shell/tabs.cpp);
#  - a page includes no other page and not the shell's view, and the shared room includes no page;
#  - a controller includes no widget or theme header, also not through a header of the
#    application that includes one.
# Usage: include_directions.sh <root> <qt headers> [out]; <qt headers> holds QtWidgets/, QtGui/...
# Prints one line per fault ("path:line: what (included)") and fails when there is any.
set -eu
root=$(cd "$1" && pwd); qt=$(cd "$2" && pwd)
out=${3:-$(mktemp -d)}
mkdir -p "$out"; out=$(cd "$out" && pwd)
cd "$root"

# Qt header names, bare (QWidget, qwidget.h), by the module that holds them.
for module in QtWidgets QtGui QtSvg QtOpenGL QtOpenGLWidgets QtSvgWidgets QtPrintSupport; do
    [ -d "$qt/$module" ] && ls "$qt/$module" | sed "s/^/$module /"
    echo "$module $module"
done >"$out/qt-headers.txt"
[ -s "$out/qt-headers.txt" ] || { echo "no Qt headers under $qt"; exit 2; }

find src \( -name '*.h' -o -name '*.cpp' \) -type f | sort >"$out/files.txt"
[ -s "$out/files.txt" ] || { echo "no sources under $root/src"; exit 2; }

# One line per include: file, line, q (quoted, resolved against src/ or the file's folder) or
# a (angled, with the Qt module it comes from, "-" for none), target.
xargs awk -v qtlist="$out/qt-headers.txt" '
    BEGIN {
        while ((getline l < qtlist) > 0) { split(l, f, " "); module[f[2]] = f[1] }
    }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
        line = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
        if (substr(line, 1, 1) == "\"") {
            split(substr(line, 2), p, "\"")
            target = p[1]
            dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
            if ((getline junk < ("src/" target)) >= 0) { close("src/" target); target = "src/" target }
            else if ((getline junk < (dir "/" target)) >= 0) { close(dir "/" target); target = dir "/" target }
            print FILENAME "\t" FNR "\tq\t" target
        } else {
            split(substr(line, 2), p, ">")
            name = p[1]
            if (name ~ /^Qt[A-Za-z]*\//) { split(name, m, "/"); mod = m[1] in module ? m[1] : "-" }
            else mod = (name in module) ? module[name] : "-"
            print FILENAME "\t" FNR "\ta\t" name "\t" mod
        }
    }' <"$out/files.txt" >"$out/includes.txt"

# Headers that draw: the theme's, those that include a Qt Widgets header, and those that include
# either, to the end.
{
    grep '^src/theme/' "$out/files.txt" || true
    awk -F'\t' '$3 == "a" && $5 == "QtWidgets" { print $1 }' "$out/includes.txt"
} | sort -u >"$out/widgets.txt"
while :; do
    awk -F'\t' -v known="$out/widgets.txt" '
        BEGIN { while ((getline l < known) > 0) w[l] = 1 }
        $3 == "q" && ($4 in w) { print $1 }' "$out/includes.txt" | cat - "$out/widgets.txt" | sort -u >"$out/next.txt"
    cmp -s "$out/next.txt" "$out/widgets.txt" && break
    mv "$out/next.txt" "$out/widgets.txt"
done

awk -F'\t' -v known="$out/widgets.txt" '
    BEGIN { while ((getline l < known) > 0) w[l] = 1 }
    function room(path) {
        if (path ~ /^src\/(common|net|printing)\//) return "core"
        if (path ~ /^src\/theme\//) return "theme"
        if (path ~ /^src\/app\/shell\//) return "shell"
        if (path ~ /^src\/app\/shared\//) return "shared"
        if (path ~ /^src\/app\/pages\/[^\/]+\//) { split(path, p, "/"); return "page:" p[4] }
        if (path ~ /^src\/app\//) return "app"
        return "other"
    }
    function fault(what) { print $1 ":" $2 ": " what " (" $4 ")"; faults++ }
    {
        from = room($1)
        controller = $1 ~ /^src\/app\/.*_controller\.(h|cpp)$/
        if ($3 == "a") {
            if (from == "core" && $5 != "-")
                fault("the core includes no widgets or painting")
            else if (controller && $5 == "QtWidgets")
                fault("a controller includes no widget header")
            next
        }
        to = room($4)
        if (from == "core" && to != "core" && to != "other")
            fault("the core includes nothing of the theme or the application")
        else if (from == "theme" && $4 ~ /^src\/app\//)
            fault("the theme includes nothing of the application")
        else if (from == "shell" && to ~ /^page:/ && $1 != "src/app/shell/tabs.cpp")
            fault("the shell includes pages only through the tab table")
        else if (from ~ /^page:/ && to ~ /^page:/ && to != from)
            fault("a page includes no other page")
        else if (from ~ /^page:/ && $4 == "src/app/shell/home_view.h")
            fault("a page does not include the shell view")
        else if (from == "shared" && to ~ /^page:/)
            fault("the shared room includes no page")
        else if (controller && ($4 in w))
            fault(to == "theme" ? "a controller includes no theme header" : "a controller includes no widget header")
    }
    END { exit faults > 0 }' "$out/includes.txt"
