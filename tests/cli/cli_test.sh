#!/usr/bin/env bash
# Black-box tests of quillory-publish on the fixture book. One case per run:
#   cli_test.sh linking|new-book|import|epub|errors|rules|side-by-side|interrupt
# Needs QUILLORY_PUBLISH (the program, Kestrune beside it) and QUILLORY_FIXTURES;
# calibre (ebook-convert, ebook-meta, calibre-debug) reads the books back.
set -u
program=${QUILLORY_PUBLISH:?}
fixtures=${QUILLORY_FIXTURES:?}
book=$fixtures/book
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The command's own work folders go here, so a case sees exactly what it left behind.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/Documents"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_contains() {  # what haystack needle
  [[ "$2" == *"$3"* ]] || fail "$1 lacks \"$3\": $2"
}
field() {  # the value of "Name  : value" in ebook-meta's output
  sed -n "s/^$2 *: //p" <<<"$1" | head -1
}

# calibre's own LIT reader lists the files inside the book.
lit_files() {
  calibre-debug -c "
import sys
from calibre.ebooks.lit.reader import LitFile
from calibre.utils.logging import default_log
print('\n'.join(sorted(LitFile(open(sys.argv[-1], 'rb'), default_log).paths)))
" "$1" 2>/dev/null
}

case_linking() {
  # The command links the core only: no widget library.
  local libs
  libs=$(ldd "$program") || fail "ldd failed"
  expect_contains "ldd" "$libs" "libQt6Core"
  [[ "$libs" != *Qt6Widgets* && "$libs" != *Qt6Gui* ]] || fail "quillory-publish links widget code: $libs"
  local help
  help=$("$program" --help) || fail "--help exits with $?"
  expect_contains "--help" "$help" "SYNOPSIS"
  expect_contains "--help" "$help" "--package BOOK.opf"
  expect_contains "--help" "$help" "--epub"
  # The lists the command checks against, as the wizard's pages offer them.
  for item in "Correspondence.Letter" "zh-tw" "ISTC" "Foreign language"; do
    expect_contains "--help" "$help" "$item"
  done
}

case_new_book() {
  local out err status folder lit
  out=$(cd "$book" && "$program" --title "Lighthouse Tales" --first-name "Ada" --last-name "Quill" \
    --type Manuscript.Anthology --language fr --identifier 9780306406157 --scheme ISBN \
    --subject Poetry --subject Arts --description "Tales of the coast" --coverage "Brittany" \
    --heading "Tale #." --toc-title "chapter1.htm=Harbour Lights" --toc-title "chapter2.html#night=Night Crossing" --toc-exclude afterword.xhtml \
    --cover-desktop ferry.jpg --cover-pocketpc "$book/ferry.jpg" --background "#102030" \
    --ex-libris-name "Renée Dubois" --ex-libris-location "Brest" \
    --documents-folder "$work/Documents" chapter1.htm chapter2.html epilogue.txt afterword.xhtml 2>"$work/err")
  status=$?
  err=$(<"$work/err")
  [[ $status == 0 ]] || fail "new book: exit $status: $err"
  folder="$work/Documents/Ada Quill - Lighthouse Tales"
  lit="$folder/Ada Quill - Lighthouse Tales.lit"
  [[ "$out" == "$lit" ]] || fail "new book: standard output \"$out\", not the book's path"
  [[ -s "$lit" ]] || { fail "no book at $lit"; return; }
  [[ ! -e "${lit%.lit}.epub" ]] || fail "an EPUB copy was saved without --epub"
  for step in "reading" "pictures" "converting 1 of 5" "converting 5 of 5" "compiling" "saving" "saved $lit"; do
    expect_contains "progress" "$err" "quillory-publish: $step"
  done
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "the work folder stayed: $(ls "$TMPDIR")"

  # The text, the numbered titles of the table of contents and the Ex Libris page.
  ebook-convert "$lit" "$work/back.txt" >/dev/null 2>&1 || fail "calibre cannot convert the book"
  local text
  text=$(<"$work/back.txt")
  for words in "Tale 1. Harbour Lights" "Tale 4. chapter2" "Tale 5. Night Crossing" "Tale 7. epilogue" "The boat was late." "Tom & Jerry ran the ferry office." \
               "The ferry still runs." "From the library of" "Renée Dubois" "Brest"; do
    expect_contains "the book's text" "$text" "$words"
  done
  [[ "$text" != *"Tale 8."* ]] || fail "the excluded entry is in the table of contents"

  # The metadata.
  ebook-convert "$lit" "$work/back.epub" >/dev/null 2>&1 || fail "calibre cannot convert the book to EPUB"
  local meta
  meta=$(ebook-meta "$work/back.epub")
  [[ "$(field "$meta" Title)" == "Lighthouse Tales" ]] || fail "title: $meta"
  expect_contains "author" "$(field "$meta" 'Author(s)')" "Ada Quill"
  expect_contains "tags" "$(field "$meta" Tags)" "Arts"
  expect_contains "tags" "$(field "$meta" Tags)" "Poetry"
  expect_contains "languages" "$(field "$meta" Languages)" "fra"
  expect_contains "identifiers" "$(field "$meta" Identifiers)" "isbn:9780306406157"
  expect_contains "comments" "$meta" "Tales of the coast"

  # Both covers are in the book; the desktop one is the book's cover.
  local files
  files=$(lit_files "$lit")
  expect_contains "the book's files" "$files" "cover_image_desktop.jpg"
  expect_contains "the book's files" "$files" "cover_image_pocket_p.jpg"
  ebook-meta "$lit" --get-cover="$work/cover.jpg" >/dev/null 2>&1
  cmp -s "$work/cover.jpg" "$folder/Cover Image Desktop.jpg" || fail "the book's cover is not the desktop cover"

  # --keep-work-folder keeps it and says where.
  (cd "$book" && "$program" --keep-work-folder --title "Kept" --first-name A --last-name B \
    --documents-folder "$work/Documents" epilogue.txt >/dev/null 2>"$work/err") || fail "kept: exit $?"
  expect_contains "kept" "$(<"$work/err")" "work folder kept: $TMPDIR/quillory-publish-"
  ls "$TMPDIR"/quillory-publish-*/Kestrune.log >/dev/null 2>&1 || fail "the kept work folder has no log"
}

case_import() {
  local status
  "$program" --quiet --package "$fixtures/kestrune/tiny/Tiny Book.opf" --documents-folder "$work/Documents" \
    >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 0 ]] || fail "import: exit $status: $(<"$work/err")"
  [[ ! -s "$work/err" ]] || fail "--quiet still wrote: $(<"$work/err")"
  local lit="$work/Documents/Tiny Book/Tiny Book.lit"
  [[ -s "$lit" ]] || { fail "no book at $lit"; return; }
  ebook-convert "$lit" "$work/back.epub" >/dev/null 2>&1 || fail "calibre cannot convert the imported book"
  local meta
  meta=$(ebook-meta "$work/back.epub")
  [[ "$(field "$meta" Title)" == "Stormy Nights & Days" ]] || fail "imported title: $meta"
  expect_contains "imported author" "$(field "$meta" 'Author(s)')" "Jane Doe"
  ebook-convert "$lit" "$work/back.txt" >/dev/null 2>&1
  expect_contains "imported text" "$(<"$work/back.txt")" "Second half of the middle."
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "the work folder stayed: $(ls "$TMPDIR")"
}

case_epub() {
  # --epub: the copy beside the book, its path as the second line of standard output.
  local out status folder lit epub
  out=$(cd "$book" && "$program" --quiet --epub --title "Lighthouse Tales" --first-name "Ada" --last-name "Quill" \
    --documents-folder "$work/Documents" chapter1.htm epilogue.txt 2>"$work/err")
  status=$?
  [[ $status == 0 ]] || fail "--epub: exit $status: $(<"$work/err")"
  [[ ! -s "$work/err" ]] || fail "--epub --quiet wrote: $(<"$work/err")"
  folder="$work/Documents/Ada Quill - Lighthouse Tales"
  lit="$folder/Ada Quill - Lighthouse Tales.lit"
  epub="$folder/Ada Quill - Lighthouse Tales.epub"
  [[ "$out" == "$lit"$'\n'"$epub" ]] || fail "--epub: standard output \"$out\", not the book's and the copy's paths"
  [[ -s "$lit" ]] || fail "--epub: no book at $lit"
  if [[ -s "$epub" ]]; then
    # A zip whose first entry is "mimetype", as every EPUB reader expects.
    [[ "$(unzip -Z1 "$epub" 2>/dev/null | head -1)" == "mimetype" ]] || fail "--epub: the first entry of $epub is not mimetype"
  else
    fail "--epub: no EPUB copy at $epub"
  fi

  # A copy that cannot be written (a folder in its way): the .lit book is still the
  # publication, exit 0, one path, and a warning with the reason even with --quiet.
  mkdir -p "$work/Documents/Tiny Book/Tiny Book.epub"
  out=$("$program" --quiet --epub --package "$fixtures/kestrune/tiny/Tiny Book.opf" --documents-folder "$work/Documents" \
    2>"$work/err")
  status=$?
  [[ $status == 0 ]] || fail "failed copy: exit $status: $(<"$work/err")"
  [[ "$out" == "$work/Documents/Tiny Book/Tiny Book.lit" ]] || fail "failed copy: standard output \"$out\""
  [[ -s "$work/Documents/Tiny Book/Tiny Book.lit" ]] || fail "failed copy: no .lit book"
  expect_contains "failed copy" "$(<"$work/err")" "quillory-publish: warning: The EPUB copy for other e-readers could not be made:"
  expect_contains "failed copy" "$(<"$work/err")" "Tiny Book.epub"
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "the work folder stayed: $(ls "$TMPDIR")"
}

case_errors() {
  # Material for the refusals: a second folder, a UTF-16 document, packages that are
  # refused on import or by the compiler.
  mkdir -p "$work/other" "$work/utf16" "$work/twins"
  cp "$book/epilogue.txt" "$work/other/"
  printf '\xff\xfeH\x00i\x00' >"$work/utf16/wide.txt"
  printf 'O\x00n\x00c\x00e\x00 \x00u\x00p\x00o\x00n\x00 \x00a\x00 \x00t\x00i\x00m\x00e\x00' >"$work/utf16/nomark.txt"
  { printf '\x7fELF\x02\x01\x01'; head -c 57 /dev/zero; echo "Once upon a time there was a ferry."; } >"$work/utf16/tool.txt"
  cp "$book/epilogue.txt" "$work/utf16/"
  cp "$book/chapter1.htm" "$work/twins/tide.htm"
  cp "$book/chapter1.htm" "$work/twins/Tide.htm"
  cp "$book/chapter1.htm" "$work/twins/toc.xhtml"
  local long
  long=$(printf 'n%.0s' {1..300})
  cp -r "$fixtures/kestrune/tiny" "$work/missing" && rm "$work/missing/b.xhtml"
  cp -r "$fixtures/kestrune/tiny" "$work/badcover" && echo "not a picture" >"$work/badcover/Cover Image Desktop.jpg"
  local new=(--title T --first-name A --last-name B --documents-folder "$work/Documents")
  local c="$book/chapter1.htm" e="$book/epilogue.txt"

  # exit | message | arguments
  local -a cases=(
    "2|no document to publish|"
    "2|unknown option \"--colour\"|--colour red $c"
    "2|the option --title needs a value|$c --title"
    "2|A new e-book needs --title.|--first-name A --last-name B $c"
    "2|A new e-book needs the author's --first-name and --last-name.|--title T --first-name A $c"
    "2|The file name \"A/B\": The following characters are not allowed:|NEW --file-name A/B $c"
    "2|The file name \"...\" cannot name the e-book's files.|NEW --file-name ... $c"
    "2|The document $book/nowhere.htm does not exist.|NEW $book/nowhere.htm"
    "2|The document $work/other is a folder: name the documents in it.|NEW $work/other"
    "2|The file $book/chapter1.htm is not a package: --package takes an Open eBook package file (.opf).|--documents-folder $work/Documents --package $book/chapter1.htm"
    "2|The package $work/missing is a folder|--documents-folder $work/Documents --package $work/missing"
    "2|The document $book/ferry.jpg is not a page|NEW $book/ferry.jpg"
    "2|The document $work/other/epilogue.txt is not in the folder $book/|NEW $c $work/other/epilogue.txt"
    "2|Only ANSI and UTF-8 encoded files can be processed by the Quillory.|NEW $work/utf16/wide.txt"
    "2|encoding.\nnomark.txt - UTF-16 Little Endian encoding|NEW $work/utf16/epilogue.txt $work/utf16/nomark.txt"
    "2|encoding.\ntool.txt - not a text file|NEW $work/utf16/tool.txt"
    "2|The files \"tide.htm\" and \"Tide.htm\" differ only in letter case|NEW $work/twins/tide.htm $work/twins/Tide.htm"
    "2|No document to publish|NEW $work/twins/toc.xhtml"
    "2|This file name is too long for the disk: the ebook's files would need names of 304 bytes|NEW --file-name $long $c"
    "2|The description and the coverage go together|NEW --description Tales $c"
    "2|The content type \"Novel\" is not one of the wizard's|NEW --type Novel $c"
    "2|The language code \"xx\" is not one of the wizard's|NEW --language xx $c"
    "2|The subject \"Fiction\" is not one of the wizard's|NEW --subject Fiction $c"
    "2|--identifier and --scheme go together|NEW --identifier 123 $c"
    "2|is no entry of the table of contents|NEW --toc-title nowhere.htm=X $c"
    "2|identical and must be changed:\n\n\"chapter1.htm\" and \"epilogue.txt\"|NEW --toc-title chapter1.htm=Same --toc-title epilogue.txt=same $c $e"
    "2|need the table of contents|NEW --no-toc --toc-exclude epilogue.txt $c $e"
    "2|--background \"red\": give a colour as #RRGGBB.|NEW --background red $c"
    "2|--quality \"best\": give highest or smallest.|NEW --quality best $c"
    "2|The picture $work/none.jpg does not exist.|NEW --cover-desktop $work/none.jpg $c"
    "2|The documents folder $work/none/ does not exist.|--documents-folder $work/none --package $work/missing/Tiny Book.opf"
    "2|The option --title is not used with --package|--title T --package $work/missing/Tiny Book.opf"
    "2|listed in the manifest could\nnot be found in the source folder:\n\n\"b.xhtml\"|--documents-folder $work/Documents --package $work/missing/Tiny Book.opf"
    "1|ERROR: Tiny Book.opf, line 26: The picture \"Cover Image Desktop.jpg\" is not a jpeg picture.|--documents-folder $work/Documents --package $work/badcover/Tiny Book.opf"
  )
  local entry expected message args status err
  for entry in "${cases[@]}"; do
    IFS='|' read -r expected message args <<<"$entry"
    message=$(printf '%b' "$message")
    local -a argv=()
    # Arguments split at blanks, except that the package path keeps its blank.
    args=${args//Tiny Book/Tiny@Book}
    for a in $args; do
      if [[ $a == NEW ]]; then argv+=("${new[@]}"); else argv+=("${a//@/ }"); fi
    done
    err=$("$program" "${argv[@]}" 2>&1 >/dev/null)
    status=$?
    [[ $status == "$expected" ]] || fail "[${argv[*]}] exit $status, not $expected: $err"
    expect_contains "[${argv[*]}]" "$err" "$message"
  done
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "a work folder stayed: $(ls "$TMPDIR")"

  # --list prints the values the wizard offers, one a line; an unknown list is refused.
  local -a lists=("types|Abstract" "languages|Afar [aa]" "schemes|ISBN"
    "subjects|Adults only")
  local list first
  for entry in "${lists[@]}"; do
    IFS='|' read -r list first <<<"$entry"
    local out
    out=$("$program" --list "$list") || fail "--list $list: exit $?"
    [[ $(head -n 1 <<<"$out") == "$first" ]] || fail "--list $list begins with [$(head -n 1 <<<"$out")], not [$first]"
  done
  err=$("$program" --list colours 2>&1 >/dev/null)
  status=$?
  [[ $status == 2 ]] || fail "--list colours: exit $status"
  expect_contains "--list colours" "$err" "--list takes languages, subjects, types or schemes."
  # A refused new book leaves nothing in the documents folder.
  [[ -z "$(ls -A "$work/Documents" | grep -v '^Tiny Book$')" ]] || fail "a refusal left: $(ls "$work/Documents")"
}

case_rules() {
  # The inputs of rules/new-book.txt, given to the window by tests/pages/SharedRulesTest.cpp:
  # the command gives the same verdicts and messages.
  local kind input verdict n=0
  while IFS='|' read -r kind input verdict; do
    [[ -z "$kind" || "$kind" == \#* ]] && continue
    n=$((n + 1))
    local folder="$work/rules-$n" title="Rules $n"
    mkdir -p "$folder"
    local -a argv=(--title "$title" --first-name A --last-name B --documents-folder "$work/Documents")
    local -a names=()
    case "$kind" in
      documents)
        local file name mark
        for file in $input; do
          name=${file%%:*}
          mark=${file#"$name"}
          case "$mark" in
            :utf16) printf 'O\x00n\x00c\x00e\x00 \x00u\x00p\x00o\x00n\x00 \x00a\x00 \x00t\x00i\x00m\x00e\x00' >"$folder/$name" ;;
            :binary) { printf '\x7fELF\x02\x01\x01'; head -c 57 /dev/zero; echo "Once upon a time."; } >"$folder/$name" ;;
            *) echo "<html><body><p>Once upon a time in $name.</p></body></html>" >"$folder/$name" ;;
          esac
          names+=("$name")
        done
        ;;
      file-name)
        local fileName=$input
        [[ "$input" =~ ^(.)\*([0-9]+)$ ]] && fileName=$(printf "${BASH_REMATCH[1]}%.0s" $(seq "${BASH_REMATCH[2]}"))
        argv+=(--file-name "$fileName")
        cp "$book/epilogue.txt" "$folder/" && names=(epilogue.txt)
        ;;
      description)
        argv+=(--description "${input%% / *}")
        [[ -n "${input#* / }" ]] && argv+=(--coverage "${input#* / }")
        cp "$book/epilogue.txt" "$folder/" && names=(epilogue.txt)
        ;;
      *) fail "unknown kind $kind"; continue ;;
    esac
    local err status
    err=$(cd "$folder" && "$program" --quiet "${argv[@]}" "${names[@]}" 2>&1 >/dev/null)
    status=$?
    if [[ "$verdict" == refused:* ]]; then
      [[ $status == 2 ]] || fail "[$kind $input] exit $status, not 2: $err"
      expect_contains "[$kind $input]" "$err" "${verdict#refused: }"
    else
      [[ $status == 0 ]] || fail "[$kind $input] exit $status, not 0: $err"
      local taken
      for taken in ${verdict#taken: }; do
        [[ -e "$work/Documents/A B - $title/$taken" || -e "$work/Documents/A B - $title/$taken.xhtml" ]] ||
          fail "[$kind $input] $taken is not in the book"
      done
    fi
  done <"$fixtures/rules/new-book.txt"
  ((n > 0)) || fail "no case read from rules/new-book.txt"
}

case_side_by_side() {
  # Two books at once into one documents folder: each run has its own work folder and
  # compiler log.
  (cd "$book" && "$program" --quiet --title "First Crossing" --first-name Ada --last-name Quill \
    --documents-folder "$work/Documents" chapter1.htm chapter2.html >/dev/null 2>"$work/err1"; echo $? >"$work/rc1") &
  (cd "$book" && "$program" --quiet --title "Second Crossing" --first-name Ben --last-name Tide \
    --documents-folder "$work/Documents" epilogue.txt afterword.xhtml >/dev/null 2>"$work/err2"; echo $? >"$work/rc2") &
  wait
  [[ $(<"$work/rc1") == 0 ]] || fail "first: $(<"$work/err1")"
  [[ $(<"$work/rc2") == 0 ]] || fail "second: $(<"$work/err2")"
  local first="$work/Documents/Ada Quill - First Crossing/Ada Quill - First Crossing.lit"
  local second="$work/Documents/Ben Tide - Second Crossing/Ben Tide - Second Crossing.lit"
  ebook-convert "$first" "$work/first.txt" >/dev/null 2>&1 || fail "calibre cannot read the first book"
  ebook-convert "$second" "$work/second.txt" >/dev/null 2>&1 || fail "calibre cannot read the second book"
  expect_contains "first book" "$(<"$work/first.txt")" "The boat was late."
  [[ "$(<"$work/first.txt")" != *"The ferry still runs."* ]] || fail "the first book holds the second's text"
  expect_contains "second book" "$(<"$work/second.txt")" "The ferry still runs."
  [[ "$(<"$work/second.txt")" != *"The boat was late."* ]] || fail "the second book holds the first's text"
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "a work folder stayed: $(ls "$TMPDIR")"
}

case_interrupt() {
  # Stopped while the compiler works (calibre's encoder, seconds long): the compiler is
  # ended, the work folder removed, no book saved, and the status tells the signal.
  (cd "$book" && KESTRUNE_ENCODER=calibre exec "$program" --title "Stopped" --first-name A --last-name B \
    --documents-folder "$work/Documents" chapter1.htm >/dev/null 2>"$work/err") &
  local pid=$! i
  for ((i = 0; i < 500; i++)); do
    grep -q "quillory-publish: compiling" "$work/err" 2>/dev/null && break
    sleep 0.02
  done
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  [[ $status == 143 ]] || fail "interrupted: exit $status: $(<"$work/err")"
  expect_contains "interrupted" "$(<"$work/err")" "quillory-publish: interrupted; nothing more was published."
  [[ -z "$(ls -A "$TMPDIR" | grep quillory-publish)" ]] || fail "the work folder stayed: $(ls "$TMPDIR")"
  [[ ! -e "$work/Documents/A B - Stopped/A B - Stopped.lit" ]] || fail "a book was saved after the interruption"
}

case "${1:-}" in
  linking) case_linking ;;
  new-book) case_new_book ;;
  import) case_import ;;
  epub) case_epub ;;
  errors) case_errors ;;
  rules) case_rules ;;
  side-by-side) case_side_by_side ;;
  interrupt) case_interrupt ;;
  *) echo "usage: $0 linking|new-book|import|epub|errors|rules|side-by-side|interrupt" >&2; exit 2 ;;
esac
if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ok"
