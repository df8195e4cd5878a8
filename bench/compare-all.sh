#!/usr/bin/env bash
# Quillory against its peers, in one run, each side a process of its own, printed as
# ratios (peer / ours) of wall time, CPU time (user + system) and peak memory
# (/usr/bin/time):
#
#   1. the HTML pass against HTML Tidy (tidy -asxhtml -q) on the old word-processor book
#      of bench/old-html-book.py and on bench_convert's generated book;
#   2. the LIT writer against the calibre path (KESTRUNE_ENCODER=calibre) on the fixture
#      book's package (and the 250-chapter package, without --quick);
#   3. the EPUB copy against calibre's (ebook-convert book.opf book.epub) and Pandoc's
#      (pandoc -f html -t epub3 on the package's pages) on the same packages;
#   4. the whole publication (quillory-publish --epub --package) of the 250-chapter
#      package against Pandoc's EPUB alone;
#   5. a shelf of small books published one process each with quillory-publish, against
#      the calibre path on a few of them; and the program's start (--help).
#
#   bench/compare-all.sh [--quick] [runs]     (default 3 runs of ours; peers run once)
#
# --quick: 4 MB books, the fixture package only for the peers, a shelf of 10 books.
# A peer that is not installed is skipped with a line saying so (Debian packages tidy,
# calibre, pandoc). QUILLORY_BUILD names the build folder (default build/). Not part of
# ./test.sh: the full run takes minutes (calibre on the 250-chapter book alone takes one
# to three).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
runs="${1:-3}"
export QUILLORY_FIXTURES="${QUILLORY_FIXTURES:-$root/tests/fixtures}"
export QT_QPA_PLATFORM=offscreen
# The same dates in every output, so that two runs make the same files.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-1700000000}"

for target in bench_convert bench_epub bench_publish Kestrune quillory-publish; do
    if [ ! -x "$build/bench/$target" ] && [ ! -x "$build/bin/$target" ]; then
        cmake --build "$build" --target "$target"
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "compare-all.sh needs /usr/bin/time (Debian package time)" >&2
    exit 1
fi
have() {
    if command -v "$1" > /dev/null 2>&1; then return 0; fi
    echo "  skipped: $1 is not installed (Debian package $2)"
    return 1
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
megabytes=16 shelf=100 calibreBooks=3
if ((quick)); then megabytes=4 shelf=10 calibreBooks=1; fi

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure N COMMAND...: runs the command N times; prints the medians "wall cpu peak_kb".
measure() {
    local n="$1"
    shift
    : > "$tmp/w"; : > "$tmp/c"; : > "$tmp/m"
    for _ in $(seq "$n"); do
        /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" "$@" > "$tmp/out" 2> "$tmp/err" || true
        # The last line: GNU time puts a note about a non-zero exit status first.
        read -r wall user sys peak < <(tail -n 1 "$tmp/time")
        echo "$wall" >> "$tmp/w"
        calc "$user + $sys" >> "$tmp/c"; echo >> "$tmp/c"
        echo "$peak" >> "$tmp/m"
    done
    echo "$(median < "$tmp/w") $(median < "$tmp/c") $(median < "$tmp/m")"
}

# line NAME WALL CPU PEAK_KB [NOTE]
line() { printf '  %-34s wall %8.3f s  cpu %8.3f s  peak %7.1f MB  %s\n' "$1" "$2" "$3" "$(calc "$4 / 1024" 1)" "${5:-}"; }
# ratio PEER_NAME PEER(wall cpu peak) OURS(wall cpu peak)
ratio() {
    printf '  %-34s wall %.1fx, cpu %.1fx, memory %.1fx\n' "$1 / ours" \
        "$(calc "$2 / ($5 + 0.0005)" 4)" "$(calc "$3 / ($6 + 0.0005)" 4)" "$(calc "$4 / $7" 4)"
}

echo "compare-all.sh: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), runs of ours: $runs"

echo
echo "1. The HTML pass against HTML Tidy ($megabytes MB books)"
python3 "$root/bench/old-html-book.py" "$tmp/word-processor.htm" "$megabytes"
"$build/bench/bench_convert" --write-html "$tmp/generated.htm" "$megabytes"
for book in word-processor generated; do
    echo " $book book, $(( $(stat -c %s "$tmp/$book.htm") / 1024 )) KB"
    read -r ow oc om <<< "$(measure "$runs" "$build/bench/bench_convert" --convert-html "$tmp/$book.htm" "$tmp/ours.xhtml")"
    line "OptimizeDocument" "$ow" "$oc" "$om"
    if have tidy tidy; then
        read -r tw tc tm <<< "$(measure 1 tidy -asxhtml -q -o "$tmp/tidy.xhtml" "$tmp/$book.htm")"
        line "tidy -asxhtml -q" "$tw" "$tc" "$tm"
        ratio "tidy" "$tw" "$tc" "$tm" "$ow" "$oc" "$om"
    fi
done

echo
echo "2. The LIT writer against the calibre path"
"$build/bench/bench_publish" --write-package "$tmp/fixture" fixture > /dev/null
packages=("fixture:$tmp/fixture/Bench.opf")
"$build/bench/bench_publish" --write-package "$tmp/g250" 250 > /dev/null
# The generated pictures only start like a JPEG; readers and checkers want real ones.
for picture in "$tmp"/g250/img*.jpg; do cp "$QUILLORY_FIXTURES/book/ferry.jpg" "$picture"; done
((quick)) || packages+=("250 chapters:$tmp/g250/Bench.opf")
cp "$build/bin/Kestrune" "$tmp/Kestrune"
for entry in "${packages[@]}"; do
    name="${entry%%:*}"; package="${entry#*:}"
    echo " $name"
    read -r ow oc om <<< "$(measure "$runs" env KESTRUNE_ENCODER= "$tmp/Kestrune" "$package")"
    head -1 "$tmp/out" | grep -q ERROR_NONE || { echo "Kestrune failed on $package" >&2; cat "$tmp/out" >&2; exit 1; }
    line "Kestrune (native writer)" "$ow" "$oc" "$om" "$(stat -c %s "${package%.opf}.lit") bytes"
    if have ebook-convert calibre; then
        read -r cw cc cm <<< "$(measure 1 env KESTRUNE_ENCODER=calibre "$tmp/Kestrune" "$package")"
        line "Kestrune, calibre path" "$cw" "$cc" "$cm" "$(stat -c %s "${package%.opf}.lit") bytes"
        ratio "calibre" "$cw" "$cc" "$cm" "$ow" "$oc" "$om"
    fi
done

echo
echo "3. The EPUB copy against calibre's and Pandoc's"
for entry in "${packages[@]}"; do
    name="${entry%%:*}"; package="${entry#*:}"
    echo " $name"
    read -r ow oc om <<< "$(measure "$runs" "$build/bench/bench_epub" --write-epub "$package" "$tmp/ours.epub")"
    line "MakeEpub" "$ow" "$oc" "$om" "$(stat -c %s "$tmp/ours.epub") bytes"
    if have ebook-convert calibre; then
        read -r cw cc cm <<< "$(measure 1 ebook-convert "$package" "$tmp/calibre.epub")"
        line "ebook-convert" "$cw" "$cc" "$cm" "$(stat -c %s "$tmp/calibre.epub") bytes"
        ratio "calibre" "$cw" "$cc" "$cm" "$ow" "$oc" "$om"
    fi
    if have pandoc pandoc; then
        # The package's pages in its reading order (manifest order).
        mapfile -t pages < <(sed -n 's/.*href="\([^"]*\.\(x\)\{0,1\}html\{0,1\}\)".*/\1/p' "$package")
        read -r pw pc pm <<< "$(cd "$(dirname "$package")" && measure 1 pandoc -f html -t epub3 -o "$tmp/pandoc.epub" "${pages[@]}")"
        line "pandoc -f html -t epub3" "$pw" "$pc" "$pm" "$(stat -c %s "$tmp/pandoc.epub" 2>/dev/null || echo no) bytes"
        ratio "Pandoc" "$pw" "$pc" "$pm" "$ow" "$oc" "$om"
    fi
done

echo
echo "4. The whole publication of the 250-chapter package (.lit and EPUB)"
mkdir -p "$tmp/Published"
read -r qw qc qm <<< "$(measure "$runs" "$build/bin/quillory-publish" --quiet --epub --package "$tmp/g250/Bench.opf" \
    --documents-folder "$tmp/Published")"
[ -s "$tmp/Published/Bench/Bench.lit" ] && [ -s "$tmp/Published/Bench/Bench.epub" ] || { echo "the publication failed" >&2; cat "$tmp/err" >&2; exit 1; }
line "quillory-publish --epub --package" "$qw" "$qc" "$qm"
# The file system's share: the calls of one run, the compiler's included (strace -f -c;
# Debian package strace, skipped without it).
if have strace strace; then
    strace -f -c -o "$tmp/strace" "$build/bin/quillory-publish" --quiet --epub --package "$tmp/g250/Bench.opf" \
        --documents-folder "$tmp/Published" > /dev/null 2>&1 || true
    printf '  %-34s %s\n' "system calls of one run" "$(awk '$NF ~ /^(newfstatat|stat|lstat|readlink|openat|sendfile|rename|link|unlink)$/ {
        printf "%s%s %s", sep, $NF, $4; sep = ", " }' "$tmp/strace")"
fi
if have pandoc pandoc && [ -n "${pw:-}" ] && ! ((quick)); then
    ratio "Pandoc's EPUB alone" "$pw" "$pc" "$pm" "$qw" "$qc" "$qm"
fi

echo
echo "5. A shelf of $shelf small books, one quillory-publish each"
"$root/bench/write-shelf.sh" "$tmp/shelf" "$shelf"
# publish N ENCODER: the first N books of the shelf; prints "wall cpu peak_kb" for all.
publish() {
    local n="$1" encoder="$2" folder="$tmp/Shelf-$2-$RANDOM"
    mkdir -p "$folder"
    cat > "$tmp/shelf.sh" <<EOF
for ((n = 1; n <= $n; n++)); do
    dir=\$(printf '%s/shelf/%03d' "$tmp" "\$n")
    (cd "\$dir" && KESTRUNE_ENCODER=$encoder "$build/bin/quillory-publish" --quiet --title "Shelf Book \$n" \
        --first-name Ada --last-name Quill --documents-folder "$folder" one.htm two.txt > /dev/null) || exit 1
done
EOF
    measure 1 bash "$tmp/shelf.sh"
}
read -r sw sc sm <<< "$(publish "$shelf" "")"
[ "$(find "$tmp"/Shelf-* -name '*.lit' | wc -l)" -eq "$shelf" ] || { echo "the shelf was not published" >&2; exit 1; }
line "$shelf books, native writer" "$sw" "$sc" "$sm" "$(calc "$sw / $shelf * 1000" 1) ms a book"
if have ebook-convert calibre; then
    read -r cw cc cm <<< "$(publish "$calibreBooks" calibre)"
    line "$calibreBooks books, calibre path" "$cw" "$cc" "$cm" "$(calc "$cw / $calibreBooks * 1000" 1) ms a book"
    printf '  %-34s wall %.1fx, cpu %.1fx a book, memory %.1fx\n' "calibre path / ours" \
        "$(calc "($cw / $calibreBooks) / ($sw / $shelf)" 4)" "$(calc "($cc / $calibreBooks) / ($sc / $shelf)" 4)" \
        "$(calc "$cm / $sm" 4)"
fi
cat > "$tmp/help.sh" <<EOF
for ((n = 0; n < 100; n++)); do "$build/bin/quillory-publish" --help > /dev/null; done
EOF
cat > "$tmp/true.sh" <<EOF
for ((n = 0; n < 100; n++)); do /bin/true; done
EOF
read -r hw hc hm <<< "$(measure 1 bash "$tmp/help.sh")"
read -r tw tc tm <<< "$(measure 1 bash "$tmp/true.sh")"
printf '  %-34s %.1f ms wall, %.1f ms cpu a run (an empty program: %.1f ms, %.1f ms), peak %.1f MB\n' \
    "quillory-publish --help" "$(calc "$hw * 10" 3)" "$(calc "$hc * 10" 3)" "$(calc "$tw * 10" 3)" \
    "$(calc "$tc * 10" 3)" "$(calc "$hm / 1024" 1)"
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
