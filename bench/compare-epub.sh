#!/usr/bin/env bash
# The EPUB copy against calibre's own EPUB output (ebook-convert book.opf book.epub) on
# the same assembled packages, in the same run: the fixture book and the generated book
# of 250 chapters (bench_publish --write-package). Each maker runs as a process of its
# own; printed are the medians of wall time, peak memory (/usr/bin/time), the .epub size
# and the ratios. epubcheck then reads both EPUBs of the 250-chapter book once.
#
#   bench/compare-epub.sh [runs] [calibre runs]    (default 5 and 1)
#
# QUILLORY_BUILD names the build folder (default build/); bench_epub and bench_publish are
# built there when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
runs="${1:-5}"
calibreRuns="${2:-1}"
export QUILLORY_FIXTURES="${QUILLORY_FIXTURES:-$root/tests/fixtures}"

for target in bench_epub bench_publish Kestrune; do
    if [ ! -x "$build/bench/$target" ] && [ ! -x "$build/bin/$target" ]; then
        cmake --build "$build" --target "$target"
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "compare-epub.sh needs /usr/bin/time (Debian package time)" >&2
    exit 1
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fixture="$("$build/bench/bench_publish" --write-package "$tmp/fixture" fixture)"
book250="$("$build/bench/bench_publish" --write-package "$tmp/g250" 250)"
# The generated book's pictures are a few bytes that only start like a JPEG; the EPUB
# checker reads pictures whole, so they become the fixture book's real picture.
for picture in "$tmp"/g250/img*.jpg; do cp "$QUILLORY_FIXTURES/book/ferry.jpg" "$picture"; done

calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run PACKAGE MAKER RUNS OUT: prints "wall peak_kb epub_bytes" (medians)
run() {
    local package="$1" maker="$2" n="$3" out="$4"
    : > "$tmp/walls"; : > "$tmp/peaks"
    for _ in $(seq "$n"); do
        rm -f "$out"
        if [ "$maker" = ours ]; then
            /usr/bin/time -f "%e %M" -o "$tmp/time" "$build/bench/bench_epub" --write-epub "$package" "$out"
        else
            env QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%e %M" -o "$tmp/time" \
                ebook-convert "$package" "$out" > "$tmp/calibre.log" 2>&1 || { cat "$tmp/calibre.log" >&2; exit 1; }
        fi
        awk '{ print $1 }' "$tmp/time" >> "$tmp/walls"
        awk '{ print $2 }' "$tmp/time" >> "$tmp/peaks"
    done
    echo "$(median < "$tmp/walls") $(median < "$tmp/peaks") $(stat -c %s "$out")"
}

printf '%-14s %-8s %9s %9s %12s\n' book maker "wall s" "peak MB" ".epub bytes"
for entry in "fixture:$fixture" "250 chapters:$book250"; do
    name="${entry%%:*}"; package="${entry#*:}"
    read -r ow op os <<< "$(run "$package" ours "$runs" "$tmp/ours.epub")"
    read -r cw cp cs <<< "$(run "$package" calibre "$calibreRuns" "$tmp/calibre.epub")"
    printf '%-14s %-8s %9s %9.1f %12s\n' "$name" Quillory "$ow" "$(calc "$op / 1024")" "$os"
    printf '%-14s %-8s %9s %9.1f %12s\n' "$name" calibre "$cw" "$(calc "$cp / 1024")" "$cs"
    printf '%-14s ratios: calibre/Quillory wall %.1fx, memory %.1fx; size Quillory/calibre %.3f\n' \
        "$name" "$(calc "$cw / ($ow + 0.005)")" "$(calc "$cp / $op")" "$(calc "$os / $cs")"
done

if command -v epubcheck > /dev/null && command -v java > /dev/null; then
    jar="$(readlink -f "$(command -v epubcheck)")"
    for maker in ours calibre; do
        printf 'epubcheck, %s EPUB of 250 chapters: ' "$maker"
        java -jar "$jar" "$tmp/$maker.epub" 2>&1 | grep '^Messages:' || true
    done
fi
