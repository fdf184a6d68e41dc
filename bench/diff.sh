#!/usr/bin/env bash
# Times the comparison's diff (wendlecove_bench diff) against `diff -u` and
# Python's difflib.unified_diff on generated files, in one run:
#   1. two 200,000-line files differing in about 1 % of their lines;
#   2. two 100,000-line files with no line in common;
#   3. two 100,000-line files of random "a"/"b" lines (the search's worst case,
#      where its cost cut-off takes over).
# Prints the best of RUNS wall times (the tools taking turns), the ratios, the
# peak memory of each and the lines each diff removes and adds.
# Usage: bench/diff.sh [path/to/wendlecove_bench]   (RUNS=3 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_bench}
runs=${RUNS:-3}
[ -x "$bench" ] || { echo "wendlecove_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys, os
work = sys.argv[1]
words = [''.join(random.Random(i).choices('abcdefghijklmnopqrstuvwxyz', k=3 + i % 7)) for i in range(2000)]
def line(rng):
    return ' '.join(rng.choice(words) for _ in range(rng.randint(4, 10))) + '\n'
def write(name, lines):
    with open(os.path.join(work, name), 'w', encoding='utf-8', newline='') as f:
        f.writelines(lines)
rng = random.Random(1)
base = [line(rng) for _ in range(200000)]
edited = []
for text in base:
    r = rng.random()
    if r < 0.006:
        edited.append(line(rng))            # replaced
    elif r < 0.008:
        pass                                # deleted
    elif r < 0.010:
        edited += [text, line(rng)]         # line inserted after it
    else:
        edited.append(text)
write('edited_a.txt', base)
write('edited_b.txt', edited)
write('different_a.txt', ['A ' + line(rng) for _ in range(100000)])
write('different_b.txt', ['B ' + line(rng) for _ in range(100000)])
write('worst_a.txt', [rng.choice('ab') + '\n' for _ in range(100000)])
write('worst_b.txt', [rng.choice('ab') + '\n' for _ in range(100000)])
PY

# The worker's reading: strict UTF-8, CRLF and CR made LF, lines split with their ends.
cat > "$work/difflib_diff.py" <<'PY'
import difflib, os, sys
def read(path):
    with open(path, encoding='utf-8', errors='strict', newline=None) as f:
        return f.read().splitlines(keepends=True)
a, b = sys.argv[1], sys.argv[2]
sys.stdout.write('\n'.join(difflib.unified_diff(read(a), read(b), os.path.basename(a), os.path.basename(b),
                                                lineterm='', n=3)))
PY

calc() { awk "BEGIN { printf \"%.${2:-3}f\", $1 }"; }

# Wall time of one run, in seconds.
time_once() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || [ $? -eq 1 ]   # diff -u exits 1 when the files differ
    end=$(date +%s.%N)
    calc "$end - $start"
}

# The smaller of two times ("" counts as none yet).
least() { if [ -z "$1" ] || [ "$(calc "$2 < $1" 0)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

# Peak resident memory in MiB.
peak_memory() {
    if [ -x /usr/bin/time ]; then
        local kib
        kib=$( (/usr/bin/time -v "$@" >/dev/null) 2>&1 | awk -F': ' '/Maximum resident set size/ {print $2}')
        calc "$kib / 1024" 1
    else
        "$@" >/dev/null &
        local pid=$! peak=0 now
        while kill -0 "$pid" 2>/dev/null; do
            now=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
            [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
            sleep 0.005
        done
        wait "$pid" || true
        calc "$peak / 1024" 1
    fi
}

# Lines removed and added in a unified diff (our format or the standard one).
changed_lines() {
    "$@" 2>/dev/null | awk 'NR > 2 && /^-/ {r++} NR > 2 && /^\+/ {a++} END {printf "-%d +%d", r, a}' || true
}

printf '%-10s %10s %10s %10s %9s %9s %21s %21s\n' pair ours_s diff_u_s difflib_s ours/diff difflib/ours \
    "peak MiB ours/diff/py" "changes ours | diff -u"
for pair in edited different worst; do
    a=$work/${pair}_a.txt b=$work/${pair}_b.txt
    # The tools take turns in each round, so a load that comes and goes on the
    # machine meets all of them alike; each keeps its best round.
    ours="" gnu="" py=""
    for ((round = 0; round < runs; ++round)); do
        ours=$(least "$ours" "$(time_once "$bench" diff "$a" "$b")")
        gnu=$(least "$gnu" "$(time_once diff -u "$a" "$b")")
        py=$(least "$py" "$(time_once python3 "$work/difflib_diff.py" "$a" "$b")")
    done
    memory="$(peak_memory "$bench" diff "$a" "$b")/$(peak_memory diff -u "$a" "$b")/$(peak_memory python3 "$work/difflib_diff.py" "$a" "$b")"
    changes="$(changed_lines "$bench" diff "$a" "$b") | $(changed_lines diff -u "$a" "$b")"
    printf '%-10s %10s %10s %10s %9.2f %9.1f %21s %21s\n' "$pair" "$ours" "$gnu" "$py" \
        "$(calc "$ours / $gnu")" "$(calc "$py / $ours")" "$memory" "$changes"
done
echo "goals: ours/diff <= 1.5 (edited), <= 2 (different); difflib/ours >= 10"
