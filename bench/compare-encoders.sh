#!/usr/bin/env bash
# Kestrune's own LIT writer against the calibre path (KESTRUNE_ENCODER=calibre) on the
# same assembled packages, in the same run: the fixture book and the generated book of
# 250 chapters (the assembly benchmark's generator, assembled by bench_publish). Each
# compiler run is a process of its own; printed are the medians of wall time and of the
# encoding time from the log's summary, peak memory (/usr/bin/time), the .lit size, and
# the ratios. Then the encoding alone at 250 and 1,000 chapters, for linear growth.
#
#   bench/compare-encoders.sh [runs] [calibre runs]    (default 5 and 1)
#
# QUILLORY_BUILD names the build folder (default build/); Kestrune and bench_publish are
# built there when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
runs="${1:-5}"
calibreRuns="${2:-1}"
export QUILLORY_FIXTURES="${QUILLORY_FIXTURES:-$root/tests/fixtures}"

for target in Kestrune bench_publish bench_assembly; do
    if [ ! -x "$build/bin/$target" ] && [ ! -x "$build/bench/$target" ]; then
        cmake --build "$build" --target "$target"
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "compare-encoders.sh needs /usr/bin/time (Debian package time)" >&2
    exit 1
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$build/bin/Kestrune" "$tmp/Kestrune"
fixture="$("$build/bench/bench_publish" --write-package "$tmp/fixture" fixture)"
book250="$("$build/bench/bench_publish" --write-package "$tmp/g250" 250)"
book1000="$("$build/bench/bench_publish" --write-package "$tmp/g1000" 1000)"

calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run PACKAGE ENCODER RUNS: prints "wall encoding peak_kb lit_bytes" (medians)
run() {
    local package="$1" encoder="$2" n="$3" lit="${1%.opf}.lit"
    : > "$tmp/walls"; : > "$tmp/encodings"; : > "$tmp/peaks"
    for _ in $(seq "$n"); do
        rm -f "$lit"
        env KESTRUNE_ENCODER="$encoder" QT_QPA_PLATFORM=offscreen \
            /usr/bin/time -f "%e %M" -o "$tmp/time" "$tmp/Kestrune" "$package" > "$tmp/log"
        head -1 "$tmp/log" | grep -q ERROR_NONE || { cat "$tmp/log" >&2; exit 1; }
        awk '{ print $1 }' "$tmp/time" >> "$tmp/walls"
        awk '{ print $2 }' "$tmp/time" >> "$tmp/peaks"
        sed -n 's/.*encoding \([0-9.]*\) s.*/\1/p' "$tmp/log" >> "$tmp/encodings"
    done
    echo "$(median < "$tmp/walls") $(median < "$tmp/encodings") $(median < "$tmp/peaks") $(stat -c %s "$lit")"
}

printf '%-14s %-8s %9s %11s %9s %12s\n' book encoder "wall s" "encoding s" "peak MB" ".lit bytes"
for entry in "fixture:$fixture" "250 chapters:$book250"; do
    name="${entry%%:*}"; package="${entry#*:}"
    read -r nw ne np ns <<< "$(run "$package" "" "$runs")"
    read -r cw ce cp cs <<< "$(run "$package" calibre "$calibreRuns")"
    printf '%-14s %-8s %9s %11s %9.1f %12s\n' "$name" native "$nw" "$ne" "$(calc "$np / 1024")" "$ns"
    printf '%-14s %-8s %9s %11s %9.1f %12s\n' "$name" calibre "$cw" "$ce" "$(calc "$cp / 1024")" "$cs"
    printf '%-14s ratios: calibre/native wall %.1fx, encoding %.1fx, memory %.1fx; size native/calibre %.3f\n' \
        "$name" "$(calc "$cw / ($nw + 0.0005)")" "$(calc "$ce / ($ne + 0.0005)")" \
        "$(calc "$cp / $np")" "$(calc "$ns / $cs")"
done

read -r w250 e250 p250 s250 <<< "$(run "$book250" "" "$runs")"
read -r w1000 e1000 p1000 s1000 <<< "$(run "$book1000" "" "$runs")"
printf 'encoding alone (native): 250 chapters %s s, 1,000 chapters %s s, ratio %.2f (4.00 is linear); peak %.1f / %.1f MB; .lit %s / %s bytes\n' \
    "$e250" "$e1000" "$(calc "$e1000 / $e250")" "$(calc "$p250 / 1024")" "$(calc "$p1000 / 1024")" \
    "$s250" "$s1000"
