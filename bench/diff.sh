#!/usr/bin/env bash
# Times the comparison's diff (wendlecove_bench diff) against `git diff
# --no-index`, `diff -u` and Python's difflib.unified_diff on generated files,
# in one run:
#   1. two 200,000-line files differing in about 1 % of their lines;
#   2. two 100,000-line files with no line in common;
#   3. two 100,000-line files of random "a"/"b" lines (the search's worst case,
#      where its cost cut-off takes over);
#   4. two orders of the same 50,000 distinct lines (every line matches once);
#   5. one 50 MB line with 5 characters changed.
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
distinct = ['%d %s' % (i, line(rng)) for i in range(50000)]
for name in ('permuted_a.txt', 'permuted_b.txt'):
    rng.shuffle(distinct)
    write(name, distinct)
letters = bytes(b'abcdefghijklmnopqrstuvwxyz '[k % 27] for k in range(256))
long_line = bytearray(rng.randbytes(50_000_000).translate(letters))
with open(os.path.join(work, 'long_line_a.txt'), 'wb') as f:
    f.write(long_line + b'\n')
for at in rng.sample(range(len(long_line)), 5):
    long_line[at] = ord('X')
with open(os.path.join(work, 'long_line_b.txt'), 'wb') as f:
    f.write(long_line + b'\n')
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

# Lines removed and added in a unified diff (ours, git's or diff's: each has one
# "---" and one "+++" header line).
changed_lines() {
    "$@" >"$work/changes" 2>/dev/null || true
    printf -- '-%d +%d' $(($(LC_ALL=C grep -a -c '^-' "$work/changes") - 1)) \
        $(($(LC_ALL=C grep -a -c '^+' "$work/changes") - 1))
}

git_diff() { git diff --no-index --no-color "$@"; }

printf '%-10s %8s %8s %8s %9s %8s %8s %9s %24s  %s\n' pair ours_s git_s diff_u_s difflib_s ours/git ours/diff \
    difflib/ours "peak MiB ours/git/diff/py" "changes ours | git | diff -u"
for pair in edited different worst permuted long_line; do
    a=$work/${pair}_a.txt b=$work/${pair}_b.txt
    # The tools take turns in each round, so a load that comes and goes on the
    # machine meets all of them alike; each keeps its best round.
    ours="" git="" gnu="" py=""
    for ((round = 0; round < runs; ++round)); do
        ours=$(least "$ours" "$(time_once "$bench" diff "$a" "$b")")
        git=$(least "$git" "$(time_once git_diff "$a" "$b")")
        gnu=$(least "$gnu" "$(time_once diff -u "$a" "$b")")
        py=$(least "$py" "$(time_once python3 "$work/difflib_diff.py" "$a" "$b")")
    done
    memory="$(peak_memory "$bench" diff "$a" "$b")/$(peak_memory git diff --no-index "$a" "$b")"
    memory="$memory/$(peak_memory diff -u "$a" "$b")/$(peak_memory python3 "$work/difflib_diff.py" "$a" "$b")"
    changes="$(changed_lines "$bench" diff "$a" "$b") | $(changed_lines git_diff "$a" "$b")"
    changes="$changes | $(changed_lines diff -u "$a" "$b")"
    printf '%-10s %8s %8s %8s %9s %8.2f %8.2f %9.1f %24s  %s\n' "$pair" "$ours" "$git" "$gnu" "$py" \
        "$(calc "$ours / $git")" "$(calc "$ours / $gnu")" "$(calc "$py / $ours")" "$memory" "$changes"
done
echo "goals: ours/git <= 1.5 on every pair, ours/diff <= 1.5 (edited, long_line), <= 2 (different);"
echo "       peak memory <= 1.5 x git's; difflib/ours >= 10 (edited; difflib drops popular lines as junk)"
