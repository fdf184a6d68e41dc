#!/usr/bin/env bash
# Closes the program while its first run, a full backup of a large tree, copies
# (wendlecove_close_probe: the program's own start-up, with a store that names the
# folders), and prints the seconds from the close until the window was gone (goal: at
# most 0.3) and until the process had ended (goal: at most 2), with what the stopped run
# left in the backup folder (gone: its hide event; the close itself returns after the
# settings are stored). The tree: FILES files of 100 MiB of random data (default 40,
# 4000 MiB); the close comes once COPIES files (default 5) are copied. The backup folder
# lies on the same disk as the tree, under TMPDIR. Prints the worst of RUNS closes.
# Usage: bench/close.sh [path/to/wendlecove_close_probe]   (RUNS=3 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
probe=${1:-$here/../build/bin/wendlecove_close_probe}
runs=${RUNS:-3}
files=${FILES:-40}
copies=${COPIES:-5}
[ -x "$probe" ] || { echo "wendlecove_close_probe not found at $probe (build it, or pass its path)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir -p "$src" "$work/home" "$work/config/FolderBackupTool" "$work/bin"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$src/f000.bin"
for i in $(seq -w 1 $((files - 1))); do
    cp "$src/f000.bin" "$src/f$(printf '%03d' "$((10#$i))").bin"
done
# No desktop notification leaves the probe.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/notify-send"
chmod +x "$work/bin/notify-send"
export HOME=$work/home XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH

for run in $(seq "$runs"); do
    backup=$work/backup
    rm -rf "$backup"
    mkdir -p "$backup"
    sync
    # A folder not monitored before, so the worker starts with its full backup.
    printf '[General]\nsource_folder=%s\nbackup_folder=%s\nlast_monitored_folder=/nowhere\nauto_start_monitor=true\nnotify_on_change=false\nnotify_on_backup=false\n' \
        "$src" "$backup" >"$work/config/FolderBackupTool/FolderMonitor.conf"
    "$probe" "$copies" >"$work/probe.out" 2>"$work/probe.err" &
    pid=$!
    wait "$pid" || true
    ended_ns=$(date +%s%N)
    closed_ns=$(awk '/^close_at_ns/ { print $2 }' "$work/probe.out")
    [ -n "$closed_ns" ] || { cat "$work/probe.out" "$work/probe.err" >&2; exit 1; }
    gone=$(awk '/^window_gone_s/ { print $2 }' "$work/probe.out")
    awk -v a="$ended_ns" -v b="$closed_ns" 'BEGIN { printf "%.6f\n", (a - b) / 1e9 }' >>"$work/end.times"
    echo "$gone" >>"$work/gone.times"
    awk '/close_returned_s/ { for (i = 1; i < NF; ++i) if ($i == "close_returned_s") print $(i + 1) }' \
        "$work/probe.out" >>"$work/returned.times"
    named=$(find "$backup" -type f | wc -l)
    unnamed=$(find "$backup" -name '.~wendlecove-*' | wc -l)
    printf 'close %d: %s; copies named in the backup folder: %d, temporary names: %d\n' "$run" \
        "$(tr '\n' ' ' <"$work/probe.out")" "$named" "$unnamed"
done
worst() { sort -g | tail -1; }
printf 'tree: %d files, %d MiB; closed after %d copies\n' "$files" "$((files * 100))" "$copies"
printf 'close to window gone, worst:   %.4f s (goal: at most 0.3)\n' "$(worst <"$work/gone.times")"
printf 'close returned, worst:          %.4f s\n' "$(worst <"$work/returned.times")"
printf 'close to process end, worst:   %.4f s (goal: at most 2)\n' "$(worst <"$work/end.times")"
