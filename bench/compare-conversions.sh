#!/usr/bin/env bash
# Compares the HTML pass of two builds byte for byte: the judge of speed work on the
# conversion, whose output must not change. Every file of the fuzz corpora and of the
# test fixtures, both generated 16 MB books (bench_convert's and old-html-book.py's) with
# slices of them, and random documents made of markup tokens go through each build's
# `bench_convert --fingerprints` (the page with the document's title replaced and kept,
# the input balanced and finished on its own, rewritten and split as a tag); any input
# whose results differ is printed and the script fails.
#
#   bench/compare-conversions.sh OLD_BUILD [NEW_BUILD] [RANDOM]
#
# NEW_BUILD defaults to build/, RANDOM (how many random documents) to 300000. Both
# builds need bench_convert with --fingerprints; make OLD_BUILD from the commit to
# compare against, for example in a worktree of it:
#   git worktree add /tmp/before <commit>
#   cmake -S /tmp/before -B /tmp/before/build -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/before/build --target bench_convert
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
old="${1:?usage: compare-conversions.sh OLD_BUILD [NEW_BUILD] [RANDOM]}"
new="${2:-$root/build}"
random="${3:-300000}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/books"
"$new/bench/bench_convert" --write-html "$tmp/generated.htm" 16
python3 "$root/bench/old-html-book.py" "$tmp/word-processor.htm" 16
for book in generated word-processor; do
    cp "$tmp/$book.htm" "$tmp/books/"
    for bytes in 1000 20000 300000; do head -c "$bytes" "$tmp/$book.htm" >"$tmp/books/$book-head-$bytes.htm"; done
    tail -c 50000 "$tmp/$book.htm" >"$tmp/books/$book-tail.htm"
done
inputs=("$root/fuzz/corpus" "$root/tests/fixtures" "$tmp/books")

"$old/bench/bench_convert" --fingerprints "$random" "${inputs[@]}" >"$tmp/old.txt"
"$new/bench/bench_convert" --fingerprints "$random" "${inputs[@]}" >"$tmp/new.txt"
if diff "$tmp/old.txt" "$tmp/new.txt" >"$tmp/differences"; then
    echo "the same: $(wc -l <"$tmp/new.txt") inputs"
else
    cat "$tmp/differences"
    echo "different: $(grep -c '^>' "$tmp/differences") of $(wc -l <"$tmp/new.txt") inputs"
    exit 1
fi
