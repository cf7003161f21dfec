# Sourced by the checks of this folder: finds the mingw-w64 compiler and wine64 (exit 77, counted
# as skipped by CTest, when one is missing). The checks share one wine prefix beside $out; CTest
# runs them one at a time.
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -z "$cxx" ] || { [ -n "${need_wine-1}" ] && [ -z "$wine" ]; }; then
    echo "mingw-w64 or wine64 missing"
    exit 77
fi
mkdir -p "$out"
mingw_flags="-std=c++20 -Wall -Wextra -Wpedantic -Werror -I$src/src"
export WINEPREFIX="$(dirname "$out")/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# Runs a Windows program, its output with the line ends of Linux.
run_wine() {
    timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'
}
