#!/bin/sh
# Keeps shared code free of POSIX-only pieces, so that the Windows build is only ever a recompile:
#  - every source under <root>/src except the *_posix files that needs no Qt (and every Qt-free
#    *_windows unit) is compiled with the mingw-w64 compiler;
#  - the shared sources (neither *_posix nor *_windows) are read for POSIX-only headers and calls
#    and fixed Unix paths, unless behind a guard for Unix (__has_include, Q_OS_UNIX, !_WIN32...).
# Prints one line per fault ("path:line: what") and fails when there is any.
set -eu
mkdir -p "$2"
root=$(cd "$1" && pwd); out=$(cd "$2" && pwd); src="$root"
need_wine=
. "$(dirname "$0")/common.sh"
status=0
cd "$root"

compiled=0; qt=0
# A header included by *_posix files alone belongs to them.
includedBy() {
    find src \( -name '*.cpp' -o -name '*.h' \) -print | grep "$@" | xargs -r sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/src\/\1/p' | sort -u
}
includedBy -e '_posix\.' >"$out/posix-includes.txt"
includedBy -v -e '_posix\.' >"$out/shared-includes.txt"
posixOnly() {
    grep -qxF "$1" "$out/posix-includes.txt" && ! grep -qxF "$1" "$out/shared-includes.txt"
}

for file in $(find src -name '*.cpp' -o -name '*.h' | grep -v '_posix\.' | sort); do
    if posixOnly "$file"; then
        continue
    fi
    if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|QCoro|qt6keychain/)' "$file"; then
        qt=$((qt + 1)) # needs Qt, which this compiler has not got
    elif printf '#include "%s"\n' "$root/$file" |
            "$cxx" $mingw_flags -I"$root/src" -fsyntax-only -x c++ - 2>"$out/errors.txt"; then
        compiled=$((compiled + 1))
    elif grep -Eq "fatal error: (Q|q|QCoro|qcoro|qt6keychain/|xcb/)[^:]*: No such file" "$out/errors.txt"; then
        qt=$((qt + 1)) # needs Qt, which this compiler has not got
    else
        echo "$file: does not compile for Windows:"
        sed 's/^/    /' "$out/errors.txt" | head -20
        status=1
    fi
done
echo "compiled for Windows: $compiled sources without Qt; $qt need Qt" >&2

for file in $(find src -name '*.cpp' -o -name '*.h' | grep -Ev '_(posix|windows)\.' | sort); do
    if posixOnly "$file"; then
        continue
    fi
    awk -v file="$file" '
    function unixSide(cond, negated) {
        if (cond ~ /![ \t]*defined[ \t]*\(?[ \t]*(_WIN32|WIN32|Q_OS_WIN)/) return !negated
        if (cond ~ /(_WIN32|WIN32|Q_OS_WIN)/) return negated
        if (cond ~ /__has_include|Q_OS_UNIX|Q_OS_LINUX|Q_OS_MACOS|__unix__|__linux__|__APPLE__/) return !negated
        for (m in guardMacro) if (index(cond, m)) return !negated
        return 0
    }
    function guarded(   i) {
        for (i = 1; i <= depth; i++) if (unixSide(conds[i], negs[i])) return 1
        return 0
    }
    /^[ \t]*#[ \t]*if(n?def)?[ \t]/ || /^[ \t]*#[ \t]*if\(/ {
        depth++
        conds[depth] = $0
        negs[depth] = ($0 ~ /^[ \t]*#[ \t]*ifndef/)
        next
    }
    /^[ \t]*#[ \t]*elif/ { conds[depth] = $0; negs[depth] = 0; next }
    /^[ \t]*#[ \t]*else/ { negs[depth] = !negs[depth]; next }
    /^[ \t]*#[ \t]*endif/ { if (depth > 0) depth--; next }
    /^[ \t]*#[ \t]*define[ \t]/ { if (guarded()) { split($0, w, /[ \t(]+/); guardMacro[w[2] == "#define" || w[2] == "define" ? w[3] : w[2]] = 1 }; next }
    /^[ \t]*(\/\*|\*)/ { next }
    {
        line = $0
        if (match(line, /^[ \t]*#[ \t]*include[ \t]*<[^>]+>/)) {
            header = line; sub(/^[^<]*</, "", header); sub(/>.*/, "", header)
            if (header ~ /^(unistd\.h|pthread\.h|dlfcn\.h|pwd\.h|grp\.h|dirent\.h|termios\.h|poll\.h|netdb\.h|spawn\.h|syslog\.h|semaphore\.h|strings\.h|libgen\.h|fnmatch\.h|glob\.h|sys\/.*|netinet\/.*|arpa\/.*|cups\/.*|xcb\/.*|X11\/.*)$/ \
                && header !~ /^sys\/(types|stat)\.h$/ && !guarded())
                printf "%s:%d: POSIX-only header <%s>\n", file, FNR, header
            next
        }
        sub(/\/\/.*/, "", line)
        literals = line
        gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
        gsub(/(\.|->|[A-Za-z0-9_]::)[ \t]*[A-Za-z_][A-Za-z0-9_]*/, "", line)
        if (!guarded() && match(line, /(^|[^A-Za-z0-9_])(fork|vfork|execv|execvp|execve|execl|execlp|waitpid|dlopen|dlsym|dlclose|getuid|geteuid|getpwuid|getpwnam|setsid|sigaction|kill|pipe|mkfifo|symlink|readlink|realpath|mmap|munmap|usleep|nanosleep|sysconf|popen|pclose|socketpair|ioctl|fcntl)[ \t]*\(/)) {
            call = substr(line, RSTART, RLENGTH); sub(/^[^A-Za-z_]/, "", call); sub(/[ \t]*\($/, "", call)
            printf "%s:%d: POSIX-only call %s()\n", file, FNR, call
        }
        if (!guarded() && match(literals, /"\/(tmp|etc|var|usr|home|proc|dev|run)(\/|")/))
            printf "%s:%d: fixed Unix path %s\n", file, FNR, substr(literals, RSTART, RLENGTH)
    }' "$file" >>"$out/faults.txt.new" || true
done
if [ -s "$out/faults.txt.new" ]; then cat "$out/faults.txt.new"; status=1; fi
rm -f "$out/faults.txt.new"
exit $status
