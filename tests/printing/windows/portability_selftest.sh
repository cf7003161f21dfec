#!/bin/sh
# The portability check itself: on a tree with known faults it must fail and name exactly those,
# and leave guarded Unix code, Qt members named like POSIX calls and *_posix files alone.
set -u
here=$(dirname "$0"); out="$2"
mkdir -p "$out"
sh "$here/portability_check.sh" "$here/fixtures/leaky" "$out" >"$out/report.txt" 2>/dev/null
status=$?
[ $status -eq 77 ] && exit 77
cat "$out/report.txt"
grep '^src/' "$out/report.txt" >"$out/faults.txt"
expected=$(printf '%s\n' \
    'src/common/leaky.cpp: does not compile for Windows:' \
    'src/common/leaky.cpp:2: POSIX-only header <unistd.h>' \
    'src/common/leaky.cpp:6: POSIX-only call fork()' \
    'src/common/leaky.cpp:7: fixed Unix path "/tmp/')
[ $status -eq 1 ] && [ "$(cat "$out/faults.txt")" = "$expected" ]
