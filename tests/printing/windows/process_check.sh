#!/bin/sh
# Builds the process runner behind the Windows printer listing with mingw-w64 and runs it under
# wine: PowerShell is absent there (nothing started, so the listing is empty), a program that
# hangs is ended at the deadline, and arguments and output come through unchanged.
set -eu
src="$1"; out="$2"
. "$src/tests/printing/windows/common.sh"
"$cxx" $mingw_flags -municode -static \
    "$src/src/printing/win_process_windows.cpp" "$src/tests/printing/windows/process_probe.cpp" \
    -o "$out/process_probe.exe"
# Wine ships a stand-in powershell.exe that lists nothing; a Windows without PowerShell has none.
run_wine cmd /c exit >/dev/null # creates the prefix on the first run
rm -f "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
result=$(run_wine "$out/process_probe.exe")
printf '%s\n' "$result"
expected=$(printf '%s\n' \
    'powershell: C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe' \
    'powershell run: not-started, 0 bytes' \
    'echo: finished, exit 3, arguments unchanged' \
    'large: finished, 300000 bytes' \
    'over the cap: failed, 0 bytes' \
    'hang: timed-out')
[ "$result" = "$expected" ]
