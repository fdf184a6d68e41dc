#!/usr/bin/env bash
# The comparison dialog and the version browser on large files (wendlecove_view_bench),
# with `diff -u` of the same files as the reference, in one run:
#   1. two 50,000-line files with no line in common (a diff of 100,000 changed lines);
#   2. a 1,500,000-line file against a one-line file;
#   3. a 100 MiB file (about 2.1 million lines) against a one-line file.
# Prints, per step, the seconds until the text is shown and the longest stall of the
# GUI thread (goal: at most 0.3 s), and the ratio of the time to the shown diff to
# `diff -u`'s time. Runs under the offscreen platform unless DISPLAY is set.
# Usage: bench/view.sh [path/to/wendlecove_view_bench]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_view_bench}
[ -x "$bench" ] || { echo "wendlecove_view_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(1)
words = [''.join(rng.choices('abcdefghijklmnopqrstuvwxyz', k=3 + i % 7)) for i in range(2000)]
def line():
    return ' '.join(rng.choice(words) for _ in range(rng.randint(4, 10))) + '\n'
def write(name, lines):
    with open(os.path.join(work, name), 'w', encoding='utf-8', newline='') as f:
        f.writelines(lines)
write('a_100k.txt', ('A ' + line() for _ in range(50000)))
write('b_100k.txt', ('B ' + line() for _ in range(50000)))
write('a_1500k.txt', (line() for _ in range(1500000)))
with open(os.path.join(work, 'a_100mib.txt'), 'w', encoding='utf-8', newline='') as f:
    size = 0
    while size < 100 * 1024 * 1024 - 200:
        text = line()
        f.write(text)
        size += len(text)
write('one_line.txt', ['x\n'])
PY

calc() { awk "BEGIN { printf \"%.${2:-3}f\", $1 }"; }
seconds_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || [ $? -eq 1 ]   # diff -u exits 1 when the files differ
    end=$(date +%s.%N)
    calc "$end - $start"
}

for pair in "a_100k.txt b_100k.txt" "a_1500k.txt one_line.txt" "a_100mib.txt one_line.txt"; do
    set -- $pair
    echo "== $1 against $2"
    output=$("$bench" "$work/$1" "$work/$2" 2>/dev/null)
    echo "$output"
    reference=$(seconds_of diff -u "$work/$1" "$work/$2")
    shown=$(echo "$output" | awk '/comparison: open/ {print $4}')
    stall=$(echo "$output" | awk '/longest stall/ {if ($(NF - 1) > m) m = $(NF - 1)} END {print m + 0}')
    printf 'diff -u %.3f s; diff shown / diff -u = %.1f; longest stall of all steps %.3f s (goal <= 0.3)\n' \
        "$reference" "$(calc "$shown / $reference")" "$stall"
done
