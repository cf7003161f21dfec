#!/bin/sh
# Builds the winspool code with mingw-w64 and runs its error paths under wine (no printer installed).
set -eu
src="$1"; out="$2"
. "$src/tests/printing/windows/common.sh"
"$cxx" $mingw_flags -static \
    "$src/src/printing/winspool_raw_windows.cpp" "$src/tests/printing/windows/winspool_probe.cpp" \
    -lwinspool -o "$out/winspool_probe.exe"
result=$(run_wine "$out/winspool_probe.exe")
printf '%s\n' "$result"
expected=$(printf '%s\n' \
    'default: no-default-printer' \
    'default message: No se encontro impresora predeterminada' \
    'print: open-failed' \
    'print message: No se pudo abrir la impresora predeterminada: Impresora Pequeña que no existe')
[ "$result" = "$expected" ]
