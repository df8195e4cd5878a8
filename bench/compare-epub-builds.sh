#!/usr/bin/env bash
# The EPUB copy of the generated 250-chapter book made by two builds of bench_epub, for
# a change's before and after: runs alternate between the builds; printed are the medians
# of CPU time (user + system, every thread), wall time and peak memory (/usr/bin/time),
# and the ratio of the CPU times. The files inside both EPUBs are compared byte for byte
# (SOURCE_DATE_EPOCH fixed), and the EPUBs' sizes are shown.
#
#   bench/compare-epub-builds.sh BEFORE_BUILD AFTER_BUILD [runs]    (default 7)
#
# A build is a build folder holding bench/bench_epub (for example a worktree of main
# built beside this one). QUILLORY_BUILD names the folder whose bench_publish writes the
# book (default build/).
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BEFORE_BUILD AFTER_BUILD [runs]" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
before="$1/bench/bench_epub"
after="$2/bench/bench_epub"
runs="${3:-7}"
build="${QUILLORY_BUILD:-$root/build}"
export QUILLORY_FIXTURES="${QUILLORY_FIXTURES:-$root/tests/fixtures}"
for program in "$before" "$after" "$build/bench/bench_publish" /usr/bin/time; do
    if [ ! -x "$program" ]; then
        echo "compare-epub-builds.sh needs $program" >&2
        exit 1
    fi
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
book="$("$build/bench/bench_publish" --write-package "$tmp/g250" 250)"
# As compare-epub.sh: the generated pictures become a real one.
for picture in "$tmp"/g250/img*.jpg; do cp "$QUILLORY_FIXTURES/book/ferry.jpg" "$picture"; done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for side in before after; do : > "$tmp/$side.times"; done
for _ in $(seq "$runs"); do
    for side in before after; do
        program="$before"
        [ "$side" = after ] && program="$after"
        SOURCE_DATE_EPOCH=1700000000 /usr/bin/time -f "%U %S %e %M" -o "$tmp/time" \
            "$program" --write-epub "$book" "$tmp/$side.epub"
        awk '{ print $1 + $2, $3, $4 }' "$tmp/time" >> "$tmp/$side.times"
    done
done

printf '%-7s %8s %8s %9s %12s\n' build "CPU s" "wall s" "peak MB" ".epub bytes"
for side in before after; do
    cpu="$(awk '{ print $1 }' "$tmp/$side.times" | median)"
    wall="$(awk '{ print $2 }' "$tmp/$side.times" | median)"
    peak="$(awk '{ print $3 }' "$tmp/$side.times" | median)"
    printf '%-7s %8s %8s %9.1f %12s\n' "$side" "$cpu" "$wall" "$(awk "BEGIN { print $peak / 1024 }")" \
        "$(stat -c %s "$tmp/$side.epub")"
    eval "${side}_cpu=$cpu"
done
awk "BEGIN { printf \"after / before, CPU: %.3f\n\", $after_cpu / $before_cpu }"

for side in before after; do mkdir "$tmp/$side" && (cd "$tmp/$side" && unzip -q "../$side.epub"); done
if diff -r "$tmp/before" "$tmp/after" > /dev/null; then
    echo "the files inside both EPUBs are the same, byte for byte"
else
    echo "the files inside the EPUBs differ:"
    diff -rq "$tmp/before" "$tmp/after" || true
    exit 1
fi
