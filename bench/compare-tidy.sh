#!/usr/bin/env bash
# Times the HTML pass (OptimizeDocument) against HTML Tidy (tidy -asxhtml -q) on the same
# books, in the same run: bench_convert's generated old-HTML book and the old
# word-processor book of bench/old-html-book.py (FONT around every run, nested layout
# tables, many attributes per tag, upper-case tags, long paragraphs), both 16 MB. Each side runs as a process of its own
# (read the file, convert, write the page), several times in turn; the medians of wall
# time, CPU time (user + system) and peak memory are printed with the ratios. For scale,
# the same process reading the book and writing it unconverted as the page
# (bench_convert --copy-html) is timed too: what reading and writing alone cost.
#
#   bench/compare-tidy.sh [runs] [megabytes]     (default 3 runs each, 16 MB)
#
# QUILLORY_BUILD names the build folder (default build/); bench_convert is built there
# when missing. Tidy is installed (Debian package tidy) when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
runs="${1:-3}"
megabytes="${2:-16}"
bench="$build/bench/bench_convert"

if [ ! -x "$bench" ]; then
    cmake --build "$build" --target bench_convert
fi
if ! command -v tidy >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y tidy; else sudo apt-get install -y tidy; fi
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-html "$tmp/generated.htm" "$megabytes"
python3 "$root/bench/old-html-book.py" "$tmp/word-processor.htm" "$megabytes"

# Runs a command once, its output to a file; prints "wall cpu peak_kb" (CPU time to the
# microsecond: GNU time's hundredths are too coarse for a run of a tenth of a second).
measure() {
    python3 "$root/bench/rusage.py" "$tmp/out" "$@"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

compare() {
    local book="$1"
    echo "book: $(basename "$book"), $(( $(stat -c %s "$book") / 1024 )) KB"
    ours_w=() ours_c=() ours_m=() ours_in=() tidy_w=() tidy_c=() tidy_m=() copy_c=()
    # One untimed run of each, so both start with the book in the page cache.
    "$bench" --convert-html "$book" "$tmp/ours.xhtml" >/dev/null
    tidy -asxhtml -q "$book" >"$tmp/tidy.xhtml" 2>/dev/null || true
    for ((i = 0; i < runs; i++)); do
        # Each side writes a new file: Tidy's standard output is opened (and an old one cut
        # off) by rusage.py, so our page of the last run is removed before the run, not
        # cut off by it.
        rm -f "$tmp/ours.xhtml" "$tmp/copy.xhtml"
        read -r w c m < <(measure "$bench" --convert-html "$book" "$tmp/ours.xhtml")
        ours_w+=("$w") ours_c+=("$c") ours_m+=("$m") ours_in+=("$(cat "$tmp/out")")
        read -r w c m < <(measure tidy -asxhtml -q "$book")
        tidy_w+=("$w") tidy_c+=("$c") tidy_m+=("$m")
        read -r w c m < <(measure "$bench" --copy-html "$book" "$tmp/copy.xhtml")
        copy_c+=("$c")
    done

    ow=$(printf '%s\n' "${ours_w[@]}" | median)
    oc=$(printf '%s\n' "${ours_c[@]}" | median)
    om=$(printf '%s\n' "${ours_m[@]}" | median)
    oi=$(printf '%s\n' "${ours_in[@]}" | median)
    tw=$(printf '%s\n' "${tidy_w[@]}" | median)
    tc=$(printf '%s\n' "${tidy_c[@]}" | median)
    tm=$(printf '%s\n' "${tidy_m[@]}" | median)
    cc=$(printf '%s\n' "${copy_c[@]}" | median)

    printf 'OptimizeDocument : wall %.3f s, cpu %.3f s, peak %.1f MB (conversion alone %.3f s)\n' \
        "$ow" "$oc" "$(echo "$om / 1024" | bc -l)" "$oi"
    printf 'tidy -asxhtml -q : wall %.3f s, cpu %.3f s, peak %.1f MB\n' "$tw" "$tc" "$(echo "$tm / 1024" | bc -l)"
    printf 'ratio (tidy / OptimizeDocument): wall %.1fx, cpu %.1fx, memory %.2fx\n' \
        "$(echo "$tw / $ow" | bc -l)" "$(echo "$tc / $oc" | bc -l)" "$(echo "$tm / $om" | bc -l)"
    printf 'reading and writing alone (--copy-html): cpu %.3f s (tidy / that: %.1fx)\n' \
        "$cc" "$(echo "$tc / $cc" | bc -l)"
}

compare "$tmp/generated.htm"
compare "$tmp/word-processor.htm"
