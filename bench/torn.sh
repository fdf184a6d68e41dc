#!/usr/bin/env bash
# Full backup runs of a 2 MiB file whose pages are rewritten in place meanwhile
# (wendlecove_bench torn), with the source on an ext4 made with 128-byte inodes, whose
# times are whole seconds (a file mounted through a loop device: needs root), and on
# the ordinary file system of TMPDIR, in the same run; the backup folder lies on the
# latter. Prints the whole, torn and failed copies of each (goal: no torn copy; a
# failed copy is reported, and the next run copies the file again).
# Usage: bench/torn.sh [path/to/wendlecove_bench]   (COPIES=60 by default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/wendlecove_bench}
copies=${COPIES:-60}
[ -x "$bench" ] || { echo "wendlecove_bench not found at $bench (build it, or pass its path)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "the loop mount needs root" >&2; exit 2; }

work=$(mktemp -d)
coarse=$work/coarse
cleanup() {
    mountpoint -q "$coarse" && umount "$coarse"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$coarse" "$work/fine"
truncate -s 64M "$work/coarse.img"
mkfs.ext4 -q -I 128 "$work/coarse.img" 2>/dev/null
mount -o loop "$work/coarse.img" "$coarse"

for side in coarse fine; do
    source=$work/$side
    [ "$side" = coarse ] && source=$coarse
    printf '%-6s (%s): ' "$side" "$(stat -c '%z' "$source" | cut -c 20-29)"
    "$bench" torn "$source" "$work/backup-$side" "$copies"
done
