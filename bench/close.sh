#!/usr/bin/env bash
# Closes the program while its backup worker works (wendlecove_close_probe: the program's own
# start-up, with a store that names the folders, the folder monitor on the tree), and prints
# the seconds from the close until the window was gone (goal: at most 0.3) and until the
# process had ended (goal: at most 2), with what the stopped run left in the backup folder
# (gone: its hide event; the close itself returns after the settings are stored), and when
# the worker's and the monitor's threads ended, the event loop quit and the window went.
# The tree: FILES files of 100 MiB of random data (default 40, 4000 MiB), or with
# FILES_SMALL=N, N files of 4 KiB in N/100 folders (e.g. 13000 in 130). The backup folder
# lies on the same disk as the tree, under TMPDIR. Prints the worst of RUNS closes.
# When the close comes, CLOSE_AT:
#   copies  (default) once COPIES files (default 5) are copied, by the first run, a full backup
#   scan    as soon as the worker runs: its first run's scan
#   end     after the run's last copy: the flush to disk and the clean-up, which has an old
#           timestamp folder holding a copy of the tree to remove (49 more stand beside it)
#   seed    as soon as the worker runs, started on a tree the backup folder holds a current
#           copy of: its look at the files on start compares every file with that copy
# STATUS_LINES=N puts N lines in the status log before the close (default 0); the Recent
# Changes list holds a line per copy made by then.
# Usage: bench/close.sh [path/to/wendlecove_close_probe]   (RUNS=3 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
probe=${1:-$here/../build/bin/wendlecove_close_probe}
runs=${RUNS:-3}
files=${FILES:-40}
small=${FILES_SMALL:-0}
copies=${COPIES:-5}
close_at=${CLOSE_AT:-copies}
status_lines=${STATUS_LINES:-0}
[ -x "$probe" ] || { echo "wendlecove_close_probe not found at $probe (build it, or pass its path)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir -p "$src" "$work/home" "$work/config/FolderBackupTool" "$work/bin"
if [ "$small" -gt 0 ]; then
    files=$small
    head -c 4096 /dev/urandom >"$work/block"
    python3 - "$src" "$small" "$work/block" <<'PY'
import os, sys
src, count, block = sys.argv[1], int(sys.argv[2]), open(sys.argv[3], 'rb').read()
for i in range(count):
    folder = os.path.join(src, 'd%03d' % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'f%05d.txt' % i), 'wb') as f:
        f.write(block[:4000] + b'%096d' % i)
PY
    tree_text="$small files of 4 KiB in $(((small + 99) / 100)) folders"
else
    head -c $((100 * 1024 * 1024)) /dev/urandom >"$src/f000.bin"
    for i in $(seq -w 1 $((files - 1))); do
        cp "$src/f000.bin" "$src/f$(printf '%03d' "$((10#$i))").bin"
    done
    tree_text="$files files, $((files * 100)) MiB"
fi
case $close_at in
    copies) moment="after $copies copies" ;;
    scan) copies=0 moment="as the first run scans" ;;
    end) copies=-1 moment="after the last copy (flush, clean-up of a folder of $files copies)" ;;
    seed) copies=0 moment="during the look at the files on start" ;;
    *) echo "CLOSE_AT is copies, scan, end or seed" >&2; exit 2 ;;
esac
# No desktop notification leaves the probe.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/notify-send"
chmod +x "$work/bin/notify-send"
export HOME=$work/home XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH

for run in $(seq "$runs"); do
    backup=$work/backup
    rm -rf "$backup"
    mkdir -p "$backup"
    # A folder not monitored before, so the worker starts with its full backup.
    last=/nowhere
    if [ "$close_at" = seed ]; then
        # The previous run's copy, with the files' own times: nothing is due.
        cp -a "$src" "$backup/20200101_000000"
        last=$src
    elif [ "$close_at" = end ]; then
        cp -a "$src" "$backup/20200101_000000"
        for i in $(seq -w 1 49); do mkdir "$backup/20200101_0000$i"; done
    fi
    sync
    touch "$work/before"  # what the backup folder held before is not the run's
    printf '[General]\nsource_folder=%s\nbackup_folder=%s\nlast_monitored_folder=%s\nauto_start_monitor=true\nnotify_on_change=false\nnotify_on_backup=false\n' \
        "$src" "$backup" "$last" >"$work/config/FolderBackupTool/FolderMonitor.conf"
    "$probe" "$copies" "$status_lines" >"$work/probe.out" 2>"$work/probe.err" &
    pid=$!
    wait "$pid" || true
    ended_ns=$(date +%s%N)
    closed_ns=$(awk '/^close_at_ns/ { print $2 }' "$work/probe.out")
    [ -n "$closed_ns" ] || { cat "$work/probe.out" "$work/probe.err" >&2; exit 1; }
    awk -v a="$ended_ns" -v b="$closed_ns" 'BEGIN { printf "%.6f\n", (a - b) / 1e9 }' >>"$work/end.times"
    for key in window_gone_s close_returned_s worker_ended_s monitor_ended_s loop_quit_s window_destroyed_s \
        returned_after_close_s; do
        awk -v k="$key" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }' "$work/probe.out" \
            >>"$work/$key.times"
    done
    named=$(find "$backup" -cnewer "$work/before" -type f | wc -l)
    unnamed=$(find "$backup" -name '.~wendlecove-*' | wc -l)
    printf 'close %d: %s; copies in the backup folder: %d, temporary names: %d\n' "$run" \
        "$(tr '\n' ' ' <"$work/probe.out")" "$named" "$unnamed"
done
worst() { sort -g | tail -1; }
printf 'tree: %s; closed %s; %d lines put in the status log\n' "$tree_text" "$moment" "$status_lines"
printf 'close to window gone, worst:     %.4f s (goal: at most 0.3)\n' "$(worst <"$work/window_gone_s.times")"
printf 'close returned, worst:            %.4f s\n' "$(worst <"$work/close_returned_s.times")"
printf 'close to worker ended, worst:     %.4f s\n' "$(worst <"$work/worker_ended_s.times")"
printf 'close to monitor ended, worst:    %.4f s\n' "$(worst <"$work/monitor_ended_s.times")"
printf 'close to event loop quit, worst:  %.4f s\n' "$(worst <"$work/loop_quit_s.times")"
printf 'close to window destroyed, worst: %.4f s\n' "$(worst <"$work/window_destroyed_s.times")"
printf 'close to program returned, worst: %.4f s\n' "$(worst <"$work/returned_after_close_s.times")"
printf 'close to process end, worst:     %.4f s (goal: at most 2)\n' "$(worst <"$work/end.times")"
