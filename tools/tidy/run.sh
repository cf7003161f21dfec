#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's sources, using the build's compile
# commands. GCC-only flags are left out, and the precompiled header is read as a plain header (clang
# cannot use GCC's compiled one).
# Usage: tools/tidy/run.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$build/compile_commands.json" "$work/compile_commands.json" "$top/src/" "$work" <<'PY'
import json, os, shlex, shutil, sys
src, out, root, work = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
entries = []
copies = {}
for e in json.load(open(src)):
    if not e["file"].startswith(root) or "_autogen" in e["file"]:
        continue
    args = shlex.split(e["command"])
    kept, skip_next_include = [], False
    for a in args:
        if a in ("-fcoroutines",) or a.startswith("-fsanitize") or a == "-Winvalid-pch":
            continue
        if skip_next_include:
            skip_next_include = False
            if a not in copies:
                copies[a] = os.path.join(work, "pch%d.hxx" % len(copies))
                shutil.copyfile(a, copies[a])
            kept += ["-include", copies[a]]
            continue
        if a == "-include":
            skip_next_include = True
            continue
        kept.append(a)
    e["command"] = " ".join(shlex.quote(a) for a in kept)
    entries.append(e)
json.dump(entries, open(out, "w"))
print(len(entries), "files", file=sys.stderr)
PY
files=${TIDY_FILES:-}
[ -n "$files" ] || files=$(python3 -c 'import json,sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' "$work/compile_commands.json")
status=0
printf '%s\n' $files | xargs -P "$(nproc)" -n 4 "$tidy" -p "$work" --quiet --extra-arg=-Wno-unknown-warning-option \
    --extra-arg=-Wno-ignored-optimization-argument > "$work/out.txt" 2>&1 || status=$?
grep -E "warning:|error:" "$work/out.txt" | sort -u || true
exit $status
