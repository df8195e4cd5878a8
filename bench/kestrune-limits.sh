#!/usr/bin/env bash
# Time and peak memory of the compiler on packages that push its limits, each at two
# sizes so that the growth shows: one style sheet linked from every page n times, a style
# sheet of n empty at-rules, n manifest items whose ids share one 20-letter stem, and
# pages nested n levels deep (refused beyond 250, read whole below).
#   bench/kestrune-limits.sh [path of Kestrune]   (default: build/bin/Kestrune)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kestrune=${1:-$root/build/bin/Kestrune}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make CASE N FOLDER: writes the package FOLDER/book.opf for the case at size N.
make() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys, os
case, n, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(folder, exist_ok=True)
items, spine = [], []
def page(name, text):
    open(os.path.join(folder, name), 'w').write(text)
    items.append('<item id="%s" href="%s" media-type="text/x-oeb1-document"/>' % (name, name))
    spine.append('<itemref idref="%s"/>' % name)
body = ''.join('<div class="c%d"><p>para %d <span>s</span></p></div>' % (i * 7, i) for i in range(500))
if case == 'links':
    open(os.path.join(folder, 'rules.css'), 'w').write(''.join('.c%d span { display: block }\n' % i for i in range(4000)))
    items.append('<item id="css" href="rules.css" media-type="text/css"/>')
    head = '<link rel="stylesheet" type="text/css" href="rules.css"/>' * n
    for p in range(4): page('p%d.xhtml' % p, '<html><head><title>t</title>%s</head><body>%s</body></html>' % (head, body))
elif case == 'at-rules':
    open(os.path.join(folder, 'at.css'), 'w').write('@a{}' * n + ' p { display: block }')
    items.append('<item id="css" href="at.css" media-type="text/css"/>')
    page('p.xhtml', '<html><head><title>t</title><link rel="stylesheet" type="text/css" href="at.css"/></head><body>%s</body></html>' % body)
elif case == 'ids':
    for i in range(n): page('chapter-%06d.xhtml' % i, '<html><body><p>%d</p></body></html>' % i)
    items[:] = [x.replace('id="chapter-', 'id="aaaaaaaaaaaaaaaaaaaa-') for x in items]
    spine[:] = [x.replace('idref="chapter-', 'idref="aaaaaaaaaaaaaaaaaaaa-') for x in spine]
elif case == 'depth':
    page('p.xhtml', '<html><body>' + '<font size="2">w ' * n + 'deepest</body></html>')
open(os.path.join(folder, 'book.opf'), 'w').write(
    '<package unique-identifier="id"><metadata><dc-metadata xmlns:dc="http://purl.org/dc/elements/1.0/">'
    '<dc:Title>Limits</dc:Title><dc:Identifier id="id">limits</dc:Identifier></dc-metadata></metadata>'
    '<manifest>%s</manifest><spine>%s</spine></package>' % (''.join(items), ''.join(spine)))
EOF
}

printf '%-10s %10s %8s %10s %s\n' case size seconds "peak MB" outcome
for measured in "links 1000" "links 2000" "at-rules 1000000" "at-rules 2000000" "ids 5000" "ids 10000" \
            "depth 240" "depth 300" "depth 100000"; do
  read -r case n <<<"$measured"
  folder="$work/$case-$n"
  make "$case" "$n" "$folder"
  cp "$kestrune" "$folder/Kestrune"
  /usr/bin/time -f "%e %M" -o "$folder/time" "$folder/Kestrune" "$folder/book.opf" >/dev/null 2>&1 || true
  read -r seconds kb < <(tail -1 "$folder/time")
  printf '%-10s %10s %8s %10s %s\n' "$case" "$n" "$seconds" "$((kb / 1024))" "$(head -1 "$folder/Kestrune.log")"
done
