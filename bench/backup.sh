#!/usr/bin/env bash
# Times one full backup run (wendlecove_bench backup), which ends with its copies
# flushed to the disk, against `cp -a` followed by `sync -f` on the copy (one flush
# of the file system), and the seeding walk plus one incremental scan with nothing
# changed (wendlecove_bench rescan) against two runs of `find SRC -type f -newer REF`,
# on generated trees (for the backup 10,000 files of 4 KiB in 100 folders plus three
# files of 64 MiB; for the rescan 100,000 files of 100 bytes in 100 folders), in the
# same run. For the choice of flush it also times `cp -a` followed
# by an fsync of every copied file and folder (`sync FILE...`). Prints the best of
# RUNS times of whole processes and the ratios.
# Usage: bench/backup.sh [path/to/wendlecove_bench]   (RUNS=5 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_bench}
runs=${RUNS:-5}
[ -x "$bench" ] || { echo "wendlecove_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
for i in $(seq -w 0 99); do
    mkdir -p "$src/d$i"
    head -c $((100 * 4096)) /dev/urandom | split -b 4096 -a 3 - "$src/d$i/f"
done
for i in 1 2 3; do
    head -c $((64 * 1024 * 1024)) /dev/urandom >"$src/large$i.bin"
done
many=$work/many
for i in $(seq -w 0 99); do
    mkdir -p "$many/d$i"
    head -c $((1000 * 100)) /dev/urandom | split -b 100 -a 3 - "$many/d$i/f"
done
touch -d '1 hour ago' "$work/ref"
files=$(find "$src" -type f | wc -l)
many_files=$(find "$many" -type f | wc -l)

# Seconds one command line takes, the whole process.
seconds_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# Each copy goes to a fresh folder; the written data is flushed and the old copy
# removed outside the timing.
fresh() {
    rm -rf "$work/out"
    mkdir -p "$work/out"
    sync
}

ours_backup() { fresh; seconds_of "$bench" backup "$src" "$work/out"; }
copy_then_flush() { cp -a "$src" "$work/out/copy" && sync -f "$work/out/copy"; }
copy_then_fsync_each() {
    cp -a "$src" "$work/out/copy"
    find "$work/out/copy" -print0 | xargs -0 sync
}
cp_backup() { fresh; seconds_of copy_then_flush; }
cp_fsync_backup() { fresh; seconds_of copy_then_fsync_each; }
ours_rescan() { seconds_of "$bench" rescan "$many"; }
find_twice() {
    find "$many" -type f -newer "$work/ref" >/dev/null
    find "$many" -type f -newer "$work/ref" >/dev/null
}
find_rescan() { seconds_of find_twice; }

best() { sort -g | head -1; }

# Warm the page cache once, so neither side pays for the first read.
cat "$src"/large*.bin >/dev/null
"$bench" rescan "$many" >/dev/null

# Each side's runs alternate with the other's, so a busy moment of the machine
# weighs on both alike.
for _ in $(seq "$runs"); do
    ours_backup >>"$work/backup.times"
    cp_backup >>"$work/copy.times"
    cp_fsync_backup >>"$work/fsync.times"
    ours_rescan >>"$work/rescan.times"
    find_rescan >>"$work/find.times"
done
backup=$(best <"$work/backup.times")
copy=$(best <"$work/copy.times")
fsynced=$(best <"$work/fsync.times")
rescan=$(best <"$work/rescan.times")
found=$(best <"$work/find.times")
fresh
"$bench" backup "$src" "$work/out" 2>/dev/null | sed 's/^/last backup run: /'
copies=$(find "$work/out" -type f | wc -l)

printf 'files in the tree:             %d (copied by the last run: %d)\n' "$files" "$copies"
printf 'wendlecove_bench backup:       %.4f s\n' "$backup"
printf 'cp -a, sync -f:                %.4f s\n' "$copy"
printf 'cp -a, fsync of each entry:    %.4f s\n' "$fsynced"
printf 'files in the rescanned tree:   %d\n' "$many_files"
printf 'wendlecove_bench rescan:       %.4f s\n' "$rescan"
printf 'find -newer, twice:            %.4f s\n' "$found"
awk -v a="$backup" -v b="$copy" 'BEGIN { printf "ratio backup / cp -a, sync -f: %.2f (goal: at most 1.15)\n", a / b }'
awk -v a="$fsynced" -v b="$copy" 'BEGIN { printf "ratio fsync each / sync -f:    %.2f (one flush is chosen when above 1)\n", a / b }'
awk -v a="$rescan" -v b="$found" 'BEGIN { printf "ratio rescan / find twice:     %.2f (goal: at most 1.2)\n", a / b }'

# The worker's start, on a tree of its own.
. "$here/seed.sh"
