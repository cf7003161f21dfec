#!/usr/bin/env bash
# Configures build-fuzz/ with clang (ORVANE_FUZZ=ON), builds the libFuzzer targets and runs each for
# the given seconds (default 60) over a working copy of its seed corpus. Prints executions per
# second and crashes per target; crash inputs stay in build-fuzz/fuzz-out/<target>/.
# Usage: fuzz/run.sh [seconds] [target...]
set -uo pipefail
seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_escpos_payload fuzz_escpos_text fuzz_json_readers fuzz_realtime_message
             fuzz_printer_list fuzz_installation_settings fuzz_login_reply)
fi

if [ ! -f "$build/build.ninja" ]; then
    nice -n 10 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON >/dev/null || exit 1
fi
nice -n 10 cmake --build "$build" --target "${targets[@]}" || exit 1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
printf '%-28s %10s %12s %8s\n' target runs exec/s crashes
status=0
for target in "${targets[@]}"; do
    out=$build/fuzz-out/$target
    mkdir -p "$out/corpus" "$out/crashes"
    cp -n "$root/fuzz/corpus/$target/"* "$out/corpus/" 2>/dev/null
    log=$out/run.log
    # -fork keeps going after a crash so that one run finds more than the first fault.
    nice -n 10 "$build/fuzz/$target" "$out/corpus" -max_total_time="$seconds" -max_len=8192 \
        -fork=1 -ignore_crashes=1 -artifact_prefix="$out/crashes/" -print_final_stats=1 >"$log" 2>&1
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    if [ -z "$runs" ]; then
        runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
    fi
    runs=${runs:-0}
    crashes=$(find "$out/crashes" -type f | wc -l)
    printf '%-28s %10s %12s %8s\n' "$target" "$runs" "$((runs / seconds))" "$crashes"
    [ "$crashes" -eq 0 ] || status=1
done
exit $status
