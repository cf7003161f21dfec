#!/bin/sh
# Start-up side by side: the client (to its first frame and to the login card at rest) against the
# bare Qt program, interleaved, with /usr/bin/time's wall time, CPU time and peak memory per run.
# Usage: bench/startup/compare.sh BUILD_DIR [RUNS [OTHER_BUILD_DIR]]   (under a display, or
# QT_QPA_PLATFORM=offscreen). OTHER_BUILD_DIR (an earlier build, say) adds its client's first frame
# to the same interleaved runs as "other-ff", for a before/after on an equally loaded machine.
set -eu
build=${1:-build}; runs=${2:-15}; other=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
client="$build/src/orvane --installation $root/assets/demo.ini --settings $tmp/settings.ini"
bare="$build/bench/startup_bare_login"
other_client="$other/src/orvane --installation $root/assets/demo.ini --settings $tmp/settings.ini"
one() { # label command...  (wall time from the nanosecond clock: /usr/bin/time's is in 10 ms steps)
    label=$1; shift
    start=$(date +%s%N)
    /usr/bin/time -f "%U %S %M" -o "$tmp/one" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$label $(( (end - start) / 1000 ))e-6 $(cat "$tmp/one")" >> "$tmp/times"
}
one warmup $bare; one warmup $client --exit-after-first-frame
i=0
# The first frames and the bare program take turns in their order, and the card-drawn runs come
# after all of them: a run right after a card-drawn one (half a second of entrance) was about 2 ms
# slower, which favoured whichever program did not follow it.
while [ $i -lt "$runs" ]; do
    case $((i % 3)) in
    0) order="bare first other" ;;
    1) order="first other bare" ;;
    *) order="other bare first" ;;
    esac
    for what in $order; do
        case $what in
        bare) one bare $bare ;;
        first) one first-frame $client --exit-after-first-frame ;;
        other) if [ -n "$other" ]; then one other-ff $other_client --exit-after-first-frame; fi ;;
        esac
    done
    i=$((i + 1))
done
i=0
while [ $i -lt "$runs" ]; do
    one card-drawn $client --exit-after-card-drawn
    i=$((i + 1))
done
awk '
$1 == "warmup" { next }
{ wall[$1] = wall[$1] " " $2; cpu[$1] = cpu[$1] " " ($3 + $4); mem[$1] = mem[$1] " " $5 / 1024 }
function stats(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    med = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    return sprintf("%.3f [%.3f..%.3f]", med, a[1], a[n])
}
function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
END {
    printf "%-12s %-26s %-26s %-26s\n", "run", "wall s median [min..max]", "cpu s", "peak MiB"
    for (k in wall) printf "%-12s %-26s %-26s %-26s\n", k, stats(wall[k]), stats(cpu[k]), stats(mem[k])
    printf "ratios to bare (medians): first frame wall %.2f, cpu %.2f, memory %.2f; card drawn wall %.2f\n",
        median(wall["first-frame"]) / median(wall["bare"]), median(cpu["first-frame"]) / median(cpu["bare"]),
        median(mem["first-frame"]) / median(mem["bare"]), median(wall["card-drawn"]) / median(wall["bare"])
    if ("other-ff" in wall)
        printf "other build, first frame to bare (medians): wall %.2f, cpu %.2f, memory %.2f\n",
            median(wall["other-ff"]) / median(wall["bare"]), median(cpu["other-ff"]) / median(cpu["bare"]),
            median(mem["other-ff"]) / median(mem["bare"])
}' "$tmp/times"
