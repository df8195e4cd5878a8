#!/usr/bin/env bash
# Reading a LIT book back: `Kestrune --unpack` against calibre's `ebook-convert BOOK.lit
# FOLDER/` (its reader and OEB output) on a generated book of 250 chapters of about 40 KB
# of XHTML each, written by Kestrune's own writer. Printed per run: wall time, user + system
# CPU and peak memory (/usr/bin/time), then whether both folders hold the same words.
#
#   bench/compare-unpack.sh [runs]    (default 3)
#
# QUILLORY_BUILD names the build folder (default build/); Kestrune is built there when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLORY_BUILD:-$root/build}"
runs="${1:-3}"
[ -x "$build/bin/Kestrune" ] || cmake --build "$build" --target Kestrune
if [ ! -x /usr/bin/time ]; then
    echo "compare-unpack.sh needs /usr/bin/time (Debian package time)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/bin/Kestrune" "$work/"
mkdir "$work/book"
python3 - "$work/book" <<'PY'
import random, sys
folder = sys.argv[1]
random.seed(5)
words = "river ferry night Zürich storm light harbour a the crossing lantern fish wind shore and of".split()
items, spine = [], []
for c in range(1, 251):
    page = ('<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><head>'
            '<title>Chapter %d</title><link rel="stylesheet" type="text/css" href="book.css"/></head>\n<body>\n'
            '<h1 id="c%d">Chapter %d</h1>\n' % (c, c, c))
    while len(page) < 40000:
        page += "<p>" + "".join(("<em>%s</em> " % w if random.randrange(50) == 0 else w + " ")
                                for w in (random.choice(words) for _ in range(random.randint(40, 119)))) + "</p>\n"
    page += "</body></html>\n"
    open("%s/ch%d.xhtml" % (folder, c), "w").write(page)
    items.append('<item id="ch%d" href="ch%d.xhtml" media-type="text/x-oeb1-document"/>\n' % (c, c))
    spine.append('<itemref idref="ch%d"/>\n' % c)
open(folder + "/book.css", "w").write("p { text-indent: 1em }\n")
open(folder + "/book.opf", "w").write(
    '<?xml version="1.0"?>\n<package unique-identifier="id"><metadata><dc-metadata '
    'xmlns:dc="http://purl.org/dc/elements/1.0/"><dc:Title>Bench</dc:Title><dc:Identifier id="id">bench'
    '</dc:Identifier></dc-metadata></metadata><manifest>\n%s<item id="css" href="book.css" media-type="text/css"/>'
    '</manifest><spine>\n%s</spine></package>\n' % ("".join(items), "".join(spine)))
PY
"$work/Kestrune" "$work/book/book.opf" > /dev/null
echo "book: $(stat -c %s "$work/book/book.lit") bytes"

for i in $(seq "$runs"); do
    rm -rf "$work/ours"
    /usr/bin/time -f "Kestrune --unpack: %e s wall, %U + %S s CPU, %M KB peak" \
        "$work/Kestrune" --unpack "$work/book/book.lit" "$work/ours" > /dev/null
done
for i in $(seq "$runs"); do
    rm -rf "$work/calibre"
    /usr/bin/time -f "ebook-convert to a folder: %e s wall, %U + %S s CPU, %M KB peak" \
        env QT_QPA_PLATFORM=offscreen ebook-convert "$work/book/book.lit" "$work/calibre/" > /dev/null 2> "$work/calibre.err" ||
        { cat "$work/calibre.err" >&2; exit 1; }
    tail -1 "$work/calibre.err"
done

# The same words in both folders, chapter by chapter.
python3 - "$work/ours" "$work/calibre" <<'PY'
import re, sys
def words(path):
    body = open(path, encoding="utf-8").read().split("<body", 1)[1].split(">", 1)[1]
    text = re.sub(r"<[^>]+>", " ", body)
    return text.replace("&amp;", "&").split()
same = all(words("%s/ch%d.xhtml" % (sys.argv[1], c)) == words("%s/ch%d.xhtml" % (sys.argv[2], c)) for c in range(1, 251))
print("same words in both folders:", "yes" if same else "NO")
PY
