#!/bin/bash
# Runs a check against the built client and development server, on a virtual display with its own
# session bus and accessibility bus; everything listens on loopback only. One check at a time: the
# display (:93) and the ports are fixed.
# Needs: xvfb, at-spi2-core, python3-pyatspi.
# Usage: tools/atspi/run.sh [build directory [script [arguments...]]]; the script (order_page_check.py
# unless named) gets the account and business addresses, then the arguments; the development
# server's process id is in ORVANE_ATSPI_SERVER_PID (a script may stop it to play an outage).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift
script=${1:-$here/order_page_check.py}
shift
work=$(mktemp -d)
sed 's/127.0.0.1:8080/127.0.0.1:18481/g; s/127.0.0.2:8080/127.0.0.2:18482/g' "$here/../../assets/demo.ini" > "$work/demo.ini"

if [ -z "${ORVANE_ATSPI_INNER:-}" ]; then
    Xvfb :93 -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    sleep 1
    DISPLAY=:93 ORVANE_ATSPI_INNER=1 dbus-run-session -- "$0" "$build" "$script" "$@"
    status=$?
    kill "$xvfb"
    rm -rf "$work"
    exit $status
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately > "$work/bus.log" 2>&1 &
bus=$!
sleep 1
"$build/tools/devserver/orvane-devserver" --account-port 18481 --business-port 18482 --local-port 18483 > "$work/devserver.log" 2>&1 &
server=$!
sleep 0.7
ORVANE_KEYCHAIN=off QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$build/src/orvane" --installation "$work/demo.ini" --settings "$work/settings.ini" > "$work/client.log" 2>&1 &
client=$!
sleep 4
ORVANE_ATSPI_SERVER_PID=$server timeout 300 /usr/bin/python3 "$script" http://127.0.0.1:18481 http://127.0.0.2:18482 "$@"
status=$?
if ! kill -0 "$client" 2>/dev/null; then
    echo "the client ended during the check; its last words:"
    tail -20 "$work/client.log"
    status=1
fi
kill "$client" "$server" "$bus" 2>/dev/null
wait 2>/dev/null
rm -rf "$work"
exit $status
