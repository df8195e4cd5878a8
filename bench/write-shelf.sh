#!/usr/bin/env bash
# Writes a shelf of small books for the command-line benchmarks: FOLDER/NNN/one.htm (an
# HTML chapter) and FOLDER/NNN/two.txt (a plain-text chapter), about 3 KB each.
#
#   bench/write-shelf.sh FOLDER BOOKS
set -euo pipefail
folder="$1"
books="$2"
paragraph="The ferry left the harbour at dawn, and the gulls followed it out past the breakwater."
for ((n = 1; n <= books; n++)); do
    dir=$(printf '%s/%03d' "$folder" "$n")
    mkdir -p "$dir"
    {
        echo "<html><head><title>One</title></head><body><h1>Chapter one of book $n</h1>"
        for ((p = 0; p < 30; p++)); do echo "<p>$paragraph</p>"; done
        echo "</body></html>"
    } >"$dir/one.htm"
    {
        echo "Chapter two of book $n"
        echo
        for ((p = 0; p < 30; p++)); do echo "$paragraph"; echo; done
    } >"$dir/two.txt"
done
