#!/usr/bin/env bash
# Times the making of the desktop cover (510 x 680, white background, quality 76) from a
# 6000 x 4000 photo-like JPEG: Quillory's PrepareImageFile against ImageMagick doing the
# same work (-sample is its plain stretch without smoothing). Each side runs as a process
# of its own, several times in turn; the medians of wall time, CPU time (user + system,
# steadier on a busy machine) and peak memory are printed with the ratios.
#
#   bench/compare-imagemagick.sh [runs]        (default 5 runs each)
#
# QUILLORY_BUILD names the build folder (default build/); bench_pictures is built there
# when missing. ImageMagick is installed (Debian package imagemagick) when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
runs="${1:-5}"
bench="$build/bench/bench_pictures"

if [ ! -x "$bench" ]; then
    cmake --build "$build" --target bench_pictures
fi
if ! command -v convert >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y imagemagick; else sudo apt-get install -y imagemagick; fi
fi
if [ ! -x /usr/bin/time ]; then
    echo "compare-imagemagick.sh needs /usr/bin/time (Debian package time)" >&2
    exit 1
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
photo="$tmp/photo.jpg"
mkdir -p "$tmp/work"
"$bench" --make-photo "$photo" 6000 4000
echo "source: 6000 x 4000, $(( $(stat -c %s "$photo") / 1024 )) KB"

# Runs a command once; prints "wall_seconds cpu_seconds peak_kb".
measure() {
    local start end peak user sys
    start=$(date +%s.%N)
    /usr/bin/time -f "%M %U %S" -o "$tmp/usage" "$@" >/dev/null
    end=$(date +%s.%N)
    read -r peak user sys <"$tmp/usage"
    echo "$(echo "$end - $start" | bc -l) $(echo "$user + $sys" | bc -l) $peak"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

ours_t=() ours_c=() ours_m=() im_t=() im_c=() im_m=()
# One untimed run of each, so both start with the photo in the page cache.
"$bench" --prepare "$photo" "$tmp/work"
convert "$photo" -sample 510x680 -background white -gravity center -extent 510x680 -quality 76 "$tmp/im.jpg"
for ((i = 0; i < runs; i++)); do
    read -r t c m < <(measure "$bench" --prepare "$photo" "$tmp/work")
    ours_t+=("$t") ours_c+=("$c") ours_m+=("$m")
    read -r t c m < <(measure convert "$photo" -sample 510x680 -background white -gravity center \
        -extent 510x680 -quality 76 "$tmp/im.jpg")
    im_t+=("$t") im_c+=("$c") im_m+=("$m")
done

ours_time=$(printf '%s\n' "${ours_t[@]}" | median)
im_time=$(printf '%s\n' "${im_t[@]}" | median)
ours_cpu=$(printf '%s\n' "${ours_c[@]}" | median)
im_cpu=$(printf '%s\n' "${im_c[@]}" | median)
ours_mem=$(printf '%s\n' "${ours_m[@]}" | median)
im_mem=$(printf '%s\n' "${im_m[@]}" | median)

printf 'PrepareImageFile : wall %.3f s, CPU %.3f s, peak %.1f MB\n' "$ours_time" "$ours_cpu" \
    "$(echo "$ours_mem / 1024" | bc -l)"
printf 'ImageMagick      : wall %.3f s, CPU %.3f s, peak %.1f MB\n' "$im_time" "$im_cpu" \
    "$(echo "$im_mem / 1024" | bc -l)"
printf 'ratio (ImageMagick / PrepareImageFile): wall %.2fx, CPU %.2fx, memory %.2fx\n' \
    "$(echo "$im_time / $ours_time" | bc -l)" "$(echo "$im_cpu / $ours_cpu" | bc -l)" \
    "$(echo "$im_mem / $ours_mem" | bc -l)"
identify -format 'outputs: ours %wx%h, ' "$tmp/work/Cover Image Desktop.jpg"
identify -format 'ImageMagick %wx%h\n' "$tmp/im.jpg"
