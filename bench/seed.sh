# Sourced by bench/backup.sh, whose helpers and work folder it uses: times a new
# worker's start (wendlecove_bench seed: the look at which files the backup folder holds
# a current copy of) on 100,000 files of 16 bytes in 100 folders, with a backup folder of
# 50 timestamp folders of 2,000 copies each, against one `find -newer` walk of the source
# plus one of the backup folder, in the same run.

# The worker's start: every file has a current copy in one of the 50 timestamp folders;
# those in the oldest do not count (the clean-up after the next run removes it), so the
# look leaves its 2,000 files to that run.
seed_src=$work/seed_src
seed_backup=$work/seed_backup
for i in $(seq -w 0 99); do
    mkdir -p "$seed_src/d$i"
    head -c $((1000 * 16)) /dev/urandom | split -b 16 -a 3 - "$seed_src/d$i/f"
done
for k in $(seq 0 49); do
    run=$seed_backup/$(printf '20250101_0000%02d' "$k")
    mkdir -p "$run"
    cp -a "$seed_src/d$(printf '%02d' $((2 * k)))" "$seed_src/d$(printf '%02d' $((2 * k + 1)))" "$run/"
done
seed_files=$(find "$seed_src" -type f | wc -l)
copies=$(find "$seed_backup" -type f | wc -l)
ours_seed() { seconds_of "$bench" seed "$seed_src" "$seed_backup"; }
find_both() {
    find "$seed_src" -type f -newer "$work/ref" >/dev/null
    find "$seed_backup" -type f -newer "$work/ref" >/dev/null
}
find_seed() { seconds_of find_both; }
"$bench" seed "$seed_src" "$seed_backup" | sed 's/^/seed: /'
find_both
for _ in $(seq "$runs"); do
    ours_seed >>"$work/seed.times"
    find_seed >>"$work/find_seed.times"
done
seed=$(best <"$work/seed.times")
found_seed=$(best <"$work/find_seed.times")
printf 'seed: files %d, copies %d in 50 timestamp folders\n' "$seed_files" "$copies"
printf 'wendlecove_bench seed:         %.4f s\n' "$seed"
printf 'find -newer, source + backup:  %.4f s\n' "$found_seed"
awk -v a="$seed" -v b="$found_seed" 'BEGIN { printf "ratio seed / find both:        %.2f (goal: at most 2)\n", a / b }'
