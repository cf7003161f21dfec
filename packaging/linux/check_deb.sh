#!/bin/sh
# Builds the Debian package (make package) and checks it without changing this machine: its files,
# configuration file and dependencies (dpkg-deb); that apt would install it with its dependencies
# here (apt-get --simulate); and that the application unpacked from it finds all its libraries and
# starts on the offscreen platform with the shipped installation settings (loopback services only):
# its sign-in gate shows and it is still running after a few seconds. Not part of `make test`: the package build takes minutes.
# Usage: packaging/linux/check_deb.sh [build folder]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$root" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
fail=0
problem() { echo "FAIL: $*"; fail=1; }

rm -f "$build"/orvane_*.deb
make -C "$root" package BUILD="$build"
deb=$(ls "$build"/orvane_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | awk '{ print $NF }' >"$work/files"
cat "$work/files"
for file in ./usr/bin/orvane ./usr/share/applications/orvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/orvane.svg ./usr/share/icons/hicolor/512x512/apps/orvane.png \
    ./etc/orvane/installation.ini; do
    grep -qxF "$file" "$work/files" || problem "missing $file"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/orvane/installation.ini ] ||
    problem "installation.ini is not a configuration file"
depends=$(dpkg-deb --field "$deb" Depends)
for package in qt6-qpa-plugins libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6websockets6 \
    libqt6svg6 libqcoro6core0 libqt6keychain1 libcups2 libqrencode4; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" || problem "Depends lacks $package"
done
# Whether apt would resolve every dependency by name; --simulate changes nothing.
apt-get --simulate --no-install-recommends install "$deb" >"$work/apt.txt" 2>&1 ||
    { cat "$work/apt.txt"; problem "apt-get would not install the package"; }

dpkg -x "$deb" "$work/root"
if ldd "$work/root/usr/bin/orvane" | grep 'not found'; then problem "libraries not found"; fi
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
# The repaint log names the widgets that reach the screen: the application's frame and sign-in gate
# when it started, a message box when the installation file was refused.
status=0
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen ORVANE_KEYCHAIN=off \
    ORVANE_DEBUG=1 QT_LOGGING_RULES='qt.widgets.painting=true' no_proxy='*' \
    timeout 6 "$work/root/usr/bin/orvane" --installation "$work/root/etc/orvane/installation.ini" \
    --settings "$work/settings.ini" >"$work/run.txt" 2>&1 || status=$?
grep -v '^qt.widgets.painting' "$work/run.txt" || true
# 124: still running when the time was up, which is what a started application does.
[ $status -eq 124 ] || problem "the application ended at once (status $status)"
grep -q 'name="authGate"' "$work/run.txt" || problem "the sign-in gate never showed"
if grep -q 'QMessageBox(' "$work/run.txt"; then problem "the application stopped at a message"; fi

[ $fail -eq 0 ] && echo "package ok: $deb"
exit $fail
