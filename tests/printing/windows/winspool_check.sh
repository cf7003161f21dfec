#!/bin/sh
# Builds the winspool code with mingw-w64 and runs its error paths under wine (no printer installed).
# Exit 77 tells CTest to count the check as skipped when the tools are missing.
set -eu
src="$1"; out="$2"
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -z "$cxx" ] || [ -z "$wine" ]; then echo "mingw-w64 or wine64 missing"; exit 77; fi
mkdir -p "$out"
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -static -I"$src/src" \
    "$src/src/printing/winspool_raw_windows.cpp" "$src/tests/printing/windows/winspool_probe.cpp" \
    -lwinspool -o "$out/winspool_probe.exe"
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
result=$(timeout 120 "$wine" "$out/winspool_probe.exe" 2>/dev/null | tr -d '\r')
echo "$result"
expected=$(printf 'default: no-default-printer\nprint: open-failed')
[ "$result" = "$expected" ]
