#!/usr/bin/env bash
# Times one file browser refresh (wendlecove_bench browse) of a tree of 200,000
# files against one of 2,000 (1,000 empty files per folder), in the same run: the
# part on the GUI thread must cost what its cap of 1,000 files costs, whatever the
# tree. The count of the files the cap left out runs on its own thread; it is
# shown against `find SRC -type f | wc -l` on the large tree.
# Usage: bench/browse.sh [path/to/wendlecove_bench]   (RUNS=5 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_bench}
runs=${RUNS:-5}
[ -x "$bench" ] || { echo "wendlecove_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_tree() {  # folder, number of sub-folders
    local d
    for d in $(seq -w 1 "$2"); do
        mkdir -p "$1/d$d"
        (cd "$1/d$d" && touch f{0000..0999}.txt)
    done
}
make_tree "$work/large" 200
make_tree "$work/small" 2

best() { sort -g | head -1; }
# The field after the given name in the bench's output line, best of RUNS.
field_of() {  # tree, field name
    for _ in $(seq "$runs"); do "$bench" browse "$1"; done |
        awk -v name="$2" '{ for (i = 1; i < NF; ++i) if ($i == name) print $(i + 1) }' | best
}
find_time() {
    local start end
    start=$(date +%s.%N)
    find "$1" -type f | wc -l >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

large=$(field_of "$work/large" seconds)
small=$(field_of "$work/small" seconds)
count=$(field_of "$work/large" count_seconds)
found=$(for _ in $(seq "$runs"); do find_time "$work/large"; done | best)

printf 'refresh, 200,000 files:        %.4f s\n' "$large"
printf 'refresh, 2,000 files:          %.4f s\n' "$small"
awk -v a="$large" -v b="$small" 'BEGIN { printf "ratio (200,000 / 2,000):       %.2f (goal: at most 1.5)\n", a / b }'
printf 'count beside it, 200,000:      %.4f s\n' "$count"
printf 'find -type f | wc -l:          %.4f s\n' "$found"
awk -v a="$count" -v b="$found" 'BEGIN { printf "ratio (count / find):          %.2f\n", a / b }'
