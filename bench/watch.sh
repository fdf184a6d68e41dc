#!/usr/bin/env bash
# Times setting up the folder monitor's recursive watch (wendlecove_bench watch)
# against `inotifywait -r` (package inotify-tools) until it prints
# "Watches established.", on one tree of 10,000 folders (100 x 100, one small
# file in each), in the same run. Prints the best of RUNS times and the ratio.
# Usage: bench/watch.sh [path/to/wendlecove_bench]   (RUNS=5 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_bench}
runs=${RUNS:-5}
[ -x "$bench" ] || { echo "wendlecove_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }
command -v inotifywait >/dev/null || { echo "inotifywait is needed (package inotify-tools)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
for i in $(seq -w 0 99); do
    for j in $(seq -w 0 99); do
        mkdir -p "$tree/d$i/e$j"
        echo x >"$tree/d$i/e$j/f.txt"
    done
done
folders=$(find "$tree" -type d | wc -l)

# Seconds from the start of inotifywait until it reports its watches set up.
inotifywait_time() {
    local fifo=$work/fifo start end line
    rm -f "$fifo"
    mkfifo "$fifo"
    start=$(date +%s.%N)
    inotifywait -r -m -e modify "$tree" 2>"$fifo" >/dev/null &
    local pid=$!
    while read -r line; do
        if [ "$line" = "Watches established." ]; then
            end=$(date +%s.%N)
            break
        fi
    done <"$fifo"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# The same for the whole wendlecove_bench process, start-up included.
our_process_time() {
    local start end
    start=$(date +%s.%N)
    "$bench" watch "$tree" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

best() { sort -g | head -1; }

ours=$(for _ in $(seq "$runs"); do "$bench" watch "$tree"; done | best)
our_process=$(for _ in $(seq "$runs"); do our_process_time; done | best)
theirs=$(for _ in $(seq "$runs"); do inotifywait_time; done | best)

printf 'folders watched:           %d\n' "$folders"
printf 'wendlecove_bench watch:    %.4f s\n' "$ours"
printf '  whole process:            %.4f s\n' "$our_process"
printf 'inotifywait -r:            %.4f s\n' "$theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / inotifywait): %.2f (goal: at most 1.5)\n", a / b }'

