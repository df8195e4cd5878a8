#!/usr/bin/env bash
# Publishes a shelf of small books with quillory-publish in a shell loop, one process per
# book as a script would, and prints the time per book. Each book is two chapters (an
# HTML page and a plain-text page of about 3 KB each), a desktop cover and the Ex Libris
# page; every book goes into the same documents folder. For scale, the same loop runs
# `quillory-publish --version` (the cost of starting the program) and the compiler alone
# on one of the packages (`--keep-work-folder`).
#
#   bench/publish-100-books.sh [books]     (default 100)
#
# QUILLORY_BUILD names the build folder (default build/); quillory-publish and Kestrune
# are built there when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
books="${1:-100}"
program="$build/bin/quillory-publish"
if [ ! -x "$program" ] || [ ! -x "$build/bin/Kestrune" ]; then
    cmake --build "$build" --target quillory-publish Kestrune
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp/work"
mkdir -p "$TMPDIR" "$tmp/Documents"

# The shelf: books/NNN/{one.htm,two.txt}.
"$root/bench/write-shelf.sh" "$tmp/books" "$books"

now() { date +%s.%N; }

start=$(now)
for ((n = 1; n <= books; n++)); do
    dir=$(printf '%s/books/%03d' "$tmp" "$n")
    (cd "$dir" && "$program" --quiet --title "Shelf Book $n" --first-name Ada --last-name Quill \
        --cover-desktop "$root/tests/fixtures/book/ferry.jpg" --documents-folder "$tmp/Documents" \
        one.htm two.txt >/dev/null)
done
end=$(now)
made=$(find "$tmp/Documents" -name '*.lit' | wc -l)
if [ "$made" -ne "$books" ]; then
    echo "only $made of $books books were made" >&2
    exit 1
fi

start_version=$(now)
for ((n = 1; n <= books; n++)); do "$program" --version >/dev/null; done
end_version=$(now)

# The compiler alone on one kept package, as many times.
dir="$tmp/books/001"
(cd "$dir" && "$program" --quiet --keep-work-folder --title "Kept" --first-name Ada --last-name Quill \
    --cover-desktop "$root/tests/fixtures/book/ferry.jpg" --documents-folder "$tmp/Documents" one.htm two.txt \
    >/dev/null 2>&1)
kept=$(ls -d "$TMPDIR"/quillory-publish-* | head -1)
package=$(ls "$kept/Temporary Ebook Files/"*.opf)
start_compiler=$(now)
for ((n = 1; n <= books; n++)); do (cd "$kept/Temporary Ebook Files" && "$kept/Kestrune" "$package" >/dev/null); done
end_compiler=$(now)

awk -v b="$books" -v t="$start" -v e="$end" -v vs="$start_version" -v ve="$end_version" \
    -v cs="$start_compiler" -v ce="$end_compiler" 'BEGIN {
    per = (e - t) / b * 1000; ver = (ve - vs) / b * 1000; comp = (ce - cs) / b * 1000;
    printf "%d books in %.2f s: %.1f ms per book\n", b, e - t, per;
    printf "program start (--version): %.1f ms per run (%.0f%% of a book)\n", ver, ver / per * 100;
    printf "compiler alone on one package: %.1f ms per run (%.0f%% of a book)\n", comp, comp / per * 100;
}'
