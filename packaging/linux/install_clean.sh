#!/bin/sh
# Installs the Debian package on a clean system and starts it there: a minimal Debian of this
# machine's release is bootstrapped into a temporary folder (debootstrap, from the mirror this
# machine's apt sources name), the package goes in with `apt-get install ./orvane_*.deb`
# (dependencies by name from the mirror), and `orvane --installation /etc/orvane/installation.ini`
# must start on the offscreen platform with its sign-in gate shown and still be running after a few
# seconds. The shipped installation settings point at loopback only. Needs root and the package
# mirror; nothing outside the temporary folder changes. Not part of `make test` (it downloads a few hundred MB).
# Usage: packaging/linux/install_clean.sh [build folder]   (default: build; the package is built
# there first when missing)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$root" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
[ "$(id -u)" = 0 ] || { echo "needs root (chroot)"; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

deb=$(ls "$build"/orvane_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
    make -C "$root" package BUILD="$build"
    deb=$(ls "$build"/orvane_*.deb | head -n 1)
fi
. /etc/os-release
# The mirror this machine's apt already uses for its release (not its security or updates suites),
# from the deb822 sources or the one-line lists; no host of our own.
mirror=$({
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$VERSION_CODENAME" '
        function flush() { if (!found && uris != "" && (" " suites " ") ~ (" " suite " ")) { split(uris, u, " "); print u[1]; found = 1 }; uris = ""; suites = "" }
        /^[ \t]*$/ { flush(); next }
        /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
        END { flush() }'
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed 's/\[[^]]*\]//' | awk -v suite="$VERSION_CODENAME" '$1 == "deb" && $3 == suite { print $2 }'
} | head -n 1)
[ -n "$mirror" ] || { echo "no mirror for $VERSION_CODENAME in this machine's apt sources"; exit 2; }

sys=$(mktemp -d /tmp/orvane-clean.XXXXXX)
# apt fetches as its own user inside the new system.
chmod 755 "$sys"
cleanup() {
    for m in proc dev/pts dev; do umount "$sys/$m" 2>/dev/null || true; done
    rm -rf "$sys"
}
trap cleanup EXIT

echo "== a minimal $VERSION_CODENAME from $mirror"
debootstrap --variant=minbase "$VERSION_CODENAME" "$sys" "$mirror" >"$sys.log" 2>&1 ||
    { tail -n 20 "$sys.log"; exit 1; }
rm -f "$sys.log"
mount -t proc proc "$sys/proc"
mount --bind /dev "$sys/dev"
mount --bind /dev/pts "$sys/dev/pts"
cp "$deb" "$sys/tmp/"
name=$(basename "$deb")

echo "== apt-get install ./$name"
chroot "$sys" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./tmp/$name" \
    >"$sys/tmp/apt.txt" 2>&1 || { tail -n 30 "$sys/tmp/apt.txt"; echo "FAIL: apt-get install"; exit 1; }
echo "$(grep -c "^Setting up" "$sys/tmp/apt.txt") packages set up"
tail -n 2 "$sys/tmp/apt.txt"
for file in /usr/bin/orvane /usr/share/applications/orvane.desktop /etc/orvane/installation.ini; do
    [ -e "$sys$file" ] || { echo "FAIL: $file not installed"; exit 1; }
done

echo "== orvane --installation /etc/orvane/installation.ini"
status=0
chroot "$sys" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin XDG_RUNTIME_DIR=/tmp/runtime \
    QT_QPA_PLATFORM=offscreen ORVANE_KEYCHAIN=off ORVANE_DEBUG=1 QT_LOGGING_RULES='qt.widgets.painting=true' \
    no_proxy='*' sh -c 'mkdir -p -m 700 /tmp/runtime && exec timeout 6 orvane --installation /etc/orvane/installation.ini' \
    >"$sys/tmp/run.txt" 2>&1 || status=$?
grep -v '^qt.widgets.painting' "$sys/tmp/run.txt" | tail -n 20 || true
fail=0
# 124: still running when the time was up, which is what a started application does.
[ $status -eq 124 ] || { echo "FAIL: the application ended at once (status $status)"; fail=1; }
grep -q 'name="authGate"' "$sys/tmp/run.txt" || { echo "FAIL: the sign-in gate never showed"; fail=1; }
if grep -q 'QMessageBox(' "$sys/tmp/run.txt"; then echo "FAIL: the application stopped at a message"; fail=1; fi
[ $fail -eq 0 ] && echo "installed and started on a clean $PRETTY_NAME: $name"
exit $fail
