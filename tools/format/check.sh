#!/usr/bin/env bash
# Fails on any source that differs from the project's .clang-format. The checks' fixture trees are
# left as they are: the line numbers in them are what their self-tests expect.
# Usage: tools/format/check.sh            (tools/format/check.sh --fix rewrites the files instead)
set -euo pipefail
cd "$(dirname "$0")/../.."
format=$(command -v clang-format-14 || command -v clang-format)
if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.cpp' '*.h' ':!:*/fixtures/*' | xargs -0 "$format" -i
else
    git ls-files -z '*.cpp' '*.h' ':!:*/fixtures/*' | xargs -0 "$format" --dry-run --Werror
fi
