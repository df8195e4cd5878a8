#!/usr/bin/env bash
# Black-box tests of quillory-publish on the fixture book. One case per run:
#   cli_test.sh linking|new-book|import|epub|folders|twins|publish-again|errors|rules|side-by-side|interrupt|bounded|word-proof|plain-text|reproducible|json|shelf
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

# The strict reader of LIT books (written from the format's fact sheet) finds no broken
# rule (exit 1) and no bent one (WARN) in the book.
strict_reader() {  # book
  local out status
  out=$(python3 "$(dirname "$0")/../support/lit/litcheck.py" "$1" 2>&1)
  status=$?
  [[ $status == 0 ]] || fail "the strict reader finds broken rules in $1: $(grep -E '^ +ERR: ' <<<"$out" || tail -5 <<<"$out")"
  ! grep -qE '^ +WARN: ' <<<"$out" || fail "the strict reader finds bent rules in $1: $(grep -E '^ +WARN: ' <<<"$out")"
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
  # The command links the core only: no widget library. It answers its questions
  # without Qt; the publication program beside it links the core.
  local libs
  libs=$(ldd "$program") || fail "ldd failed"
  [[ "$libs" != *Qt6* ]] || fail "quillory-publish loads Qt to answer --help: $libs"
  libs=$(ldd "$(dirname "$program")/quillory-publish-run") || fail "ldd quillory-publish-run failed"
  expect_contains "ldd" "$libs" "libQt6Core"
  [[ "$libs" != *Qt6Widgets* && "$libs" != *Qt6Gui* ]] || fail "quillory-publish-run links widget code: $libs"
  local help
  help=$("$program" --help) || fail "--help exits with $?"
  expect_contains "--help" "$help" "SYNOPSIS"
  expect_contains "--help" "$help" "--package BOOK.opf"
  expect_contains "--help" "$help" "--epub"
  # The lists the command checks against, as the wizard's pages offer them.
  for item in "Correspondence.Letter" "zh-tw" "ISTC" "Foreign language"; do
    expect_contains "--help" "$help" "$item"
  done

  # Reached through a link, the program finds the publication program beside its real
  # file; copied alone, it still answers --help and says plainly what is missing.
  mkdir -p "$work/onpath" "$work/alone"
  ln -s "$program" "$work/onpath/quillory-publish"
  "$work/onpath/quillory-publish" --list types >/dev/null || fail "--list through a link exits with $?"
  local err status
  err=$("$work/onpath/quillory-publish" --no-such-option 2>&1 >/dev/null)
  status=$?
  [[ $status == 2 ]] || fail "a bad option through a link: exit $status, not 2: $err"
  expect_contains "bad option through a link" "$err" "unknown option"
  cp "$program" "$work/alone/quillory-publish"
  "$work/alone/quillory-publish" --help >/dev/null || fail "--help without quillory-publish-run exits with $?"
  err=$("$work/alone/quillory-publish" --package "$work/none.opf" 2>&1 >/dev/null)
  status=$?
  [[ $status == 1 ]] || fail "without quillory-publish-run: exit $status, not 1"
  expect_contains "without quillory-publish-run" "$err" "quillory-publish-run could not be started: No such file or directory"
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
  for step in "Reading the documents" "Making the pictures" "Collecting the documents and the files they link to" \
    "Converting 1 of 5: chapter1.htm" "Converting 3 of 5: epilogue.txt" "Converting 5 of 5: notes.htm" \
    "Compiling the ebook" "Saving the ebook" "Reading the ebook back to check its words" "saved $lit" \
    "All 127 words of 6 documents are in the book."; do
    expect_contains "progress" "$err" "quillory-publish: $step"
  done
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "the work folder stayed: $(ls "$TMPDIR")"
  strict_reader "$lit"

  # The text, the numbered titles of the table of contents and the Ex Libris page.
  ebook-convert "$lit" "$work/back.txt" >/dev/null 2>&1 || fail "calibre cannot convert the book"
  local text
  text=$(<"$work/back.txt")
  for words in "Tale 1. Harbour Lights" "Tale 3. Night" "Tale 4. Night Crossing" "Tale 6. epilogue" "The boat was late." "Tom & Jerry ran the ferry office." \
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
  strict_reader "$lit"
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
        # A page converted to "NAME.xhtml", or "NAME-2.xhtml" for a twin of another name.
        compgen -G "$work/Documents/A B - $title/$taken*" >/dev/null ||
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
    grep -q "quillory-publish: Compiling the ebook" "$work/err" 2>/dev/null && break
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

case_folders() {
  # A manual as it lies on a disk: pictures and a style sheet in folders below the page,
  # paragraphs, a definition list without descriptions, a style element, a missing
  # picture, a picture without alternative text, one marked as decoration and a link out
  # of the folder; a page in a folder of its own joins through a link and brings its own
  # picture and the style sheet.
  local src="$work/manual" out status folder
  mkdir -p "$src/images" "$src/css" "$src/chapters/pics" "$work/elsewhere"
  cp "$book/ferry.jpg" "$src/images/ferry.jpg"
  cp "$book/ferry.jpg" "$src/images/mark.jpg"
  cp "$book/ferry.jpg" "$src/images/rule.jpg"
  cp "$book/ferry.jpg" "$src/chapters/pics/deck.jpg"
  cat >"$src/chapters/harbour.html" <<'PAGE'
<html><head><title>At the Harbour</title><link rel="stylesheet" href="../css/manual.css">
<link rel="prev" href="../guide.html"></head>
<body><p>Gulls over the quay.</p><p><img src="pics/deck.jpg" alt="The upper deck"></p></body></html>
PAGE
  printf 'p { margin: 0 }\n' >"$src/css/manual.css"
  printf '<p>outside</p>\n' >"$work/elsewhere/other.html"
  cat >"$src/guide.html" <<'PAGE'
<html><head><title>The Guide</title><link rel="stylesheet" href="css/manual.css">
<style type="text/css"> dl > dt { font-weight: bold } </style></head>
<body bgcolor="white"><h1>Contents</h1><p>Home<p>Documents<p><img src="images/ferry.jpg" alt="The ferry at dawn">
<img src="images/lost.png" alt="lost"><img src="images/mark.jpg"><img src="images/rule.jpg" alt=""><dl><dt>Attribute<dt>Required</dl>
<p>See <a href="../elsewhere/other.html">the other manual</a> and <a href="mailto:jo at example dot org">Jo</a>.
<p>On to <a href="chapters/harbour.html">the harbour</a>.
</body></html>
PAGE
  out=$(cd "$src" && "$program" --epub --title "The Guide" --first-name Jo --last-name Writer \
    --documents-folder "$work/Documents" guide.html 2>"$work/err")
  status=$?
  [[ $status == 0 ]] || { fail "folders: exit $status: $(<"$work/err")"; return; }
  folder="$work/Documents/Jo Writer - The Guide"
  cmp -s "$folder/images/ferry.jpg" "$src/images/ferry.jpg" || fail "folders: the picture did not reach the book folder"
  [[ -s "$folder/css/manual.css" ]] || fail "folders: the style sheet did not reach the book folder"
  [[ ! -e "$folder/other.html" && ! -e "$work/Documents/elsewhere" ]] || fail "folders: a file from outside entered the book"
  expect_contains "missing picture told" "$(<"$work/err")" "guide.html: images/lost.png"
  expect_contains "outside link told" "$(<"$work/err")" "guide.html: ../elsewhere/other.html"
  # The picture without alternative text is named as a note, the one marked as decoration not.
  expect_contains "picture without alt told" "$(<"$work/err")" "have no alternative text"
  expect_contains "picture without alt told" "$(<"$work/err")" "guide.html.xhtml: images/mark.jpg"
  [[ "$(<"$work/err")" != *"images/rule.jpg"* ]] || fail "folders: a picture marked as decoration was told as without alt"
  cmp -s "$folder/chapters/pics/deck.jpg" "$src/chapters/pics/deck.jpg" ||
    fail "folders: the picture of a page that joined through a link did not reach the book folder"
  grep -q '<title>At the Harbour</title>' "$folder/chapters/harbour.html.xhtml" ||
    fail "folders: the page that joined through a link lost its title"
  # The work folder is gone: the sentence on the compiler's warnings says how to keep its log.
  expect_contains "warnings sentence" "$(<"$work/err")" "run again with --keep-work-folder to keep the log that lists them."
  # calibre reads the paragraphs apart, the picture and its words.
  ebook-convert "$folder/Jo Writer - The Guide.lit" "$work/back.txt" >/dev/null 2>&1 || fail "folders: calibre cannot read the book"
  local text
  text=$(<"$work/back.txt")
  for glued in ContentsHome HomeDocuments AttributeRequired; do
    [[ "$text" != *"$glued"* ]] || fail "folders: words glued together: $glued"
  done
  expect_contains "link words kept" "$text" "the other manual"
  ebook-convert "$folder/Jo Writer - The Guide.lit" "$work/back.epub" >/dev/null 2>&1
  unzip -o -q "$work/back.epub" -d "$work/back" 2>/dev/null
  [[ -n "$(find "$work/back" -iname '*.jpg' -size +0)" ]] || fail "folders: the picture is not in the book"
  grep -rq 'The ferry at dawn' "$work/back" || fail "folders: the picture's alt text is gone"
  # The page in its folder shows its own picture: calibre finds the file it names.
  local deck
  deck=$(grep -oh '<img src="[^"]*" alt="The upper deck"' "$work/back"/*.*htm* | sed 's/^<img src="\([^"]*\)".*/\1/' | head -1)
  [[ -n "$deck" && -s "$work/back/$deck" ]] || fail "folders: the joined page's picture is not in the book: '$deck'"
  # The EPUB copy passes epubcheck.
  # The book has no cover chosen: one is made, and calibre reads the book's metadata.
  local meta
  meta=$(ebook-meta "$folder/Jo Writer - The Guide.lit" 2>&1) || fail "folders: ebook-meta cannot read the book: $meta"
  [[ "$(field "$meta" Title)" == "The Guide" ]] || fail "folders: title: $meta"
  expect_contains "folders: author" "$(field "$meta" 'Author(s)')" "Jo Writer"
  ebook-meta "$folder/Jo Writer - The Guide.lit" --get-cover="$work/cover.jpg" >/dev/null 2>&1
  [[ -s "$work/cover.jpg" ]] || fail "folders: the book has no cover"
  local check
  check=$(java -jar "$(readlink -f "$(command -v epubcheck)")" "$folder/Jo Writer - The Guide.epub" 2>&1) ||
    fail "folders: epubcheck: $check"
}

case_twins() {
  # Two documents whose names differ only in letter case are two pages of the book, each
  # with its own words, and the links between them lead where they were written to.
  local src="$work/twins" out status folder
  mkdir -p "$src"
  printf '<html><head><title>Low Tide</title></head><body><p>The sand lies bare at dawn. <a href="Tide.htm">High</a></p></body></html>\n' >"$src/tide.htm"
  printf '<html><head><title>High Tide</title></head><body><p>Water covers the causeway at noon. <a href="tide.htm">Low</a></p></body></html>\n' >"$src/Tide.htm"
  out=$(cd "$src" && "$program" --epub --title "Tides" --first-name Jo --last-name Writer \
    --documents-folder "$work/Documents" tide.htm Tide.htm 2>"$work/err")
  status=$?
  [[ $status == 0 ]] || { fail "twins: exit $status: $(<"$work/err")"; return; }
  folder="$work/Documents/Jo Writer - Tides"
  strict_reader "$folder/Jo Writer - Tides.lit"
  ebook-convert "$folder/Jo Writer - Tides.lit" "$work/back.txt" >/dev/null 2>&1 || fail "twins: calibre cannot read the book"
  local text
  text=$(<"$work/back.txt")
  for words in "The sand lies bare at dawn." "Water covers the causeway at noon." "Low Tide" "High Tide"; do
    expect_contains "twins: the book's text" "$text" "$words"
  done
  # Each page links to its twin, not to itself.
  # Their pages' names differ in more than letter case.
  grep -q 'href="Tide.htm.xhtml"' "$folder/tide.htm-2.xhtml" || fail "twins: tide.htm does not link to Tide.htm: $(cat "$folder"/*.xhtml)"
  grep -q 'href="tide.htm-2.xhtml"' "$folder/Tide.htm.xhtml" || fail "twins: Tide.htm does not link to tide.htm: $(cat "$folder"/*.xhtml)"
  # The word proof reads the book back whole.
  [[ "$(<"$work/err")" =~ All\ [0-9]+\ words\ of\ 2\ documents\ are\ in\ the\ book ]] ||
    fail "twins: the word proof did not find every word: $(<"$work/err")"
  local check
  check=$(java -jar "$(readlink -f "$(command -v epubcheck)")" "$folder/Jo Writer - Tides.epub" 2>&1) || fail "twins: epubcheck: $check"
  rm -rf "$work/copy" && mkdir "$work/copy" && unzip -q "$folder/Jo Writer - Tides.epub" -d "$work/copy"
  grep -rqF "The sand lies bare at dawn." "$work/copy" || fail "twins: the EPUB copy lacks tide.htm's words"
  grep -rqF "Water covers the causeway at noon." "$work/copy" || fail "twins: the EPUB copy lacks Tide.htm's words"
}

case_publish_again() {
  # The package saved in the book folder publishes the same book again, Ex Libris picture
  # and all; a book published again into its folder leaves no stale copy of a file it no
  # longer holds, and the author's own files there stay.
  local src="$work/again" folder
  mkdir -p "$src/images"
  cp "$book/ferry.jpg" "$src/images/ferry.jpg"
  cp "$book/ferry.jpg" "$src/images/harbour.jpg"
  printf '<html><head><title>Harbour</title></head><body><p>The harbour wall is old. <img src="images/ferry.jpg" alt="Ferry"> <img src="images/harbour.jpg" alt="Harbour"></p></body></html>\n' >"$src/harbour.htm"
  # The desktop cover is a PNG picture, its right half transparent.
  python3 - "$src/cover.png" <<'PNG'
import struct, sys, zlib
w, h = 60, 40
rows = b''.join(b'\0' + b''.join(bytes((200, 20, 20, 255)) if x < 30 else bytes(4) for x in range(w)) for _ in range(h))
chunk = lambda kind, data: struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
                              + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PNG
  local -a argv=(--title "Harbour Days" --first-name Jo --last-name Writer --ex-libris-name "Renée Dubois"
    --cover-desktop cover.png --background "#000080" --documents-folder "$work/Documents" harbour.htm)
  (cd "$src" && "$program" --quiet "${argv[@]}" >/dev/null 2>"$work/err") || { fail "again: first: $(<"$work/err")"; return; }
  folder="$work/Documents/Jo Writer - Harbour Days"
  [[ "$(head -c 3 "$folder/Cover Image Desktop.jpg" | od -An -tx1 | tr -d ' ')" == "ffd8ff" ]] ||
    fail "again: the PNG cover was not made a JPEG picture"
  ebook-meta "$folder/Jo Writer - Harbour Days.lit" --get-cover="$work/cover.jpg" >/dev/null 2>&1
  cmp -s "$work/cover.jpg" "$folder/Cover Image Desktop.jpg" || fail "again: the book's cover is not the PNG picture made a cover"
  [[ -s "$folder/Ex Libris Image.jpg" ]] || fail "again: the Ex Libris picture was not saved with the package"
  mkdir -p "$work/Again"
  (cd "$work" && "$program" --quiet --package "$folder/Jo Writer - Harbour Days.opf" --documents-folder "$work/Again" \
    >/dev/null 2>"$work/err") || { fail "again: the saved package: $(<"$work/err")"; return; }
  local again="$work/Again/Jo Writer - Harbour Days/Jo Writer - Harbour Days.lit"
  strict_reader "$again"
  [[ "$(lit_files "$folder/Jo Writer - Harbour Days.lit")" == "$(lit_files "$again")" ]] ||
    fail "again: the books hold different files: $(lit_files "$again")"
  local n
  for n in 1 2; do
    local lit="$folder/Jo Writer - Harbour Days.lit"
    [[ $n == 2 ]] && lit=$again
    ebook-convert "$lit" "$work/back$n.txt" >/dev/null 2>&1 || fail "again: calibre cannot read book $n"
    ebook-convert "$lit" "$work/back$n.epub" >/dev/null 2>&1 || fail "again: calibre cannot convert book $n"
    rm -rf "$work/back$n" && unzip -q "$work/back$n.epub" -d "$work/back$n"
  done
  expect_contains "again: the book's text" "$(<"$work/back1.txt")" "Renée Dubois"
  cmp -s "$work/back1.txt" "$work/back2.txt" || fail "again: the words differ: $(diff "$work/back1.txt" "$work/back2.txt")"
  local pictures1 pictures2
  pictures1=$(find "$work/back1" -iname '*.jp*g' -exec md5sum {} + | cut -d' ' -f1 | sort)
  pictures2=$(find "$work/back2" -iname '*.jp*g' -exec md5sum {} + | cut -d' ' -f1 | sort)
  [[ $(wc -l <<<"$pictures1") -ge 4 && "$pictures1" == "$pictures2" ]] || fail "again: the pictures differ: [$pictures1] [$pictures2]"

  # Published again without one picture: its copy leaves the book folder, the author's
  # note there stays.
  echo "my notes" >"$folder/notes to self.txt"
  printf '<html><head><title>Harbour</title></head><body><p>The harbour wall is old. <img src="images/ferry.jpg" alt="Ferry"></p></body></html>\n' >"$src/harbour.htm"
  (cd "$src" && "$program" --quiet "${argv[@]}" >/dev/null 2>"$work/err") || { fail "again: second: $(<"$work/err")"; return; }
  [[ ! -e "$folder/images/harbour.jpg" ]] || fail "again: the stale copy of images/harbour.jpg stayed"
  [[ -s "$folder/images/ferry.jpg" ]] || fail "again: images/ferry.jpg is gone"
  [[ "$(<"$folder/notes to self.txt")" == "my notes" ]] || fail "again: the author's file was touched"
}

# A folder's files as "name checksum" lines, hidden ones too: to tell that nothing changed.
folder_state() {
  (cd "$1" && find . -maxdepth 1 -type f -print0 | sort -z | xargs -0 -r sha1sum)
}

case_bounded() {
  # Nothing leads out of the documents' or the package's folder, names the book folder's
  # listing would pass over are refused, the author's own files are never replaced, a
  # failed publication leaves the earlier book as it was, and deep pages keep their words.
  local out err status
  mkdir -p "$work/secret" "$work/src" "$work/linked"
  echo "p { content: 'a secret' }" >"$work/secret/secret.css"
  printf '<html><head><link rel="stylesheet" href="out.css"></head><body><p>Linked.</p></body></html>' >"$work/src/page.htm"
  ln -s "$work/secret/secret.css" "$work/src/out.css"
  cp -r "$fixtures/kestrune/tiny/." "$work/linked/"
  rm "$work/linked/style.css" && ln -s "$work/secret/secret.css" "$work/linked/style.css"
  cp "$fixtures/kestrune/tiny/Tiny Book.opf" "$work/linked/.hidden.opf"
  # The compiler's error, from its UTF-8 log, reaches the terminal as UTF-8 (not twice
  # encoded), its control characters cleaned.
  mkdir -p "$work/accents"
  cp -r "$fixtures/kestrune/tiny/." "$work/accents/"
  rm "$work/accents/Cover Image Desktop.jpg"
  echo "not a picture" >"$work/accents/Ré’.jpg"
  sed -i 's/Cover Image Desktop.jpg/Ré’.jpg/' "$work/accents/Tiny Book.opf"
  mkdir -p "$work/Documents/Same"
  cp "$book/chapter1.htm" "$book/book.css" "$book/ferry.jpg" "$work/Documents/Same/"
  echo "the author's own contents" >"$work/Documents/Same/toc.xhtml"
  echo "the author's own bookplate" >"$work/Documents/Same/Ex Libris.xhtml"
  cp "$book/chapter1.htm" "$work/src/toc.xhtml"
  local new
  new="--title~T~--first-name~A~--last-name~B~--documents-folder~$work/Documents"

  # exit | message | arguments, "~" between them
  local -a cases=(
    "2|\"style.css\" is a link to \"$work/secret/secret.css\", outside the folder|--documents-folder~$work/Documents~--package~$work/linked/Tiny Book.opf"
    "1|\"out.css\" is a link to \"$work/secret/secret.css\", outside the folder|$new~$work/src/page.htm"
    "2|The file name \".hidden\" cannot name the e-book's files.|$new~--file-name~.hidden~$work/src/page.htm"
    "2|The package file \".hidden.opf\" is hidden|--documents-folder~$work/Documents~--package~$work/linked/.hidden.opf"
    "1|The picture \"Ré’.jpg\" is not a jpeg picture.|--documents-folder~$work/Documents~--package~$work/accents/Tiny Book.opf"
    "1|The file \"toc.xhtml\" in the folder \"$work/Documents/Same\" is not a file of this ebook|$new~--file-name~Same~$work/Documents/Same/chapter1.htm"
  )
  local before
  before=$(folder_state "$work/Documents/Same")
  local entry expected message args
  for entry in "${cases[@]}"; do
    IFS='|' read -r expected message args <<<"$entry"
    local -a argv=()
    IFS='~' read -r -a argv <<<"$args"
    err=$("$program" --quiet "${argv[@]}" 2>&1 >/dev/null)
    status=$?
    [[ $status == "$expected" ]] || fail "[${argv[*]}] exit $status, not $expected: $err"
    expect_contains "[${argv[*]}]" "$err" "$message"
  done
  [[ "$(folder_state "$work/Documents/Same")" == "$before" ]] || fail "the author's folder changed: $(ls -a "$work/Documents/Same")"
  [[ ! -e "$work/Documents/Tiny Book" && ! -e "$work/Documents/A B - T" ]] || fail "a refused book left a folder: $(ls "$work/Documents")"
  grep -rq "a secret" "$work/Documents" && fail "the outside file reached the documents folder"

  # Control characters of a title reach neither the folder name nor the terminal.
  out=$(cd "$book" && "$program" --title $'Tide\e[31m Tables\a' --first-name A --last-name B \
    --documents-folder "$work/Documents" chapter1.htm 2>"$work/err")
  status=$?
  [[ $status == 0 ]] || fail "control characters: exit $status: $(<"$work/err")"
  [[ "$out$(<"$work/err")" != *$'\e'* && "$out$(<"$work/err")" != *$'\a'* ]] || fail "a control character reached the terminal"
  [[ -z "$(find "$work/Documents" -name $'*[\x01-\x1f\x7f]*')" ]] || fail "a control character reached a file name"
  [[ -s "$out" ]] || fail "control characters: no book at \"$out\""

  # A publication that fails while saving (a folder of the user's where a page would go)
  # leaves the earlier book exactly as it was, EPUB copy included.
  local earlier="$work/Documents/A B - Crossing"
  (cd "$book" && "$program" --quiet --epub --title Crossing --first-name A --last-name B \
    --documents-folder "$work/Documents" chapter1.htm epilogue.txt >/dev/null 2>"$work/err") ||
    fail "the earlier book: $(<"$work/err")"
  mkdir "$earlier/afterword.xhtml"
  before=$(folder_state "$earlier")
  err=$(cd "$book" && "$program" --quiet --epub --title Crossing --first-name A --last-name B \
    --documents-folder "$work/Documents" chapter1.htm epilogue.txt afterword.xhtml 2>&1 >/dev/null)
  status=$?
  [[ $status == 1 ]] || fail "a failed save: exit $status: $err"
  expect_contains "a failed save" "$err" "The file \"afterword.xhtml\" could not be copied to the folder"
  [[ "$(folder_state "$earlier")" == "$before" ]] || fail "a failed save changed the earlier book"

  # Deep pages (font tags never closed, as word processors write them): 200 levels keep
  # every word in the EPUB copy; 300 are more than the book's readers take, and the run
  # says so naming the page instead of cutting its text.
  deep_page() {
    printf '<html><body><p>'
    for ((i = 0; i < $1; i++)); do printf '<font size="2">'; done
    printf 'Deep in the fonts.</p><p>After the fonts.</p></body></html>'
  }
  deep_page 200 >"$work/src/deep.htm"
  out=$("$program" --quiet --epub --title Deep --first-name A --last-name B --documents-folder "$work/Documents" \
    "$work/src/deep.htm" 2>"$work/err")
  status=$?
  [[ $status == 0 ]] || fail "deep page: exit $status: $(<"$work/err")"
  [[ ! -s "$work/err" ]] || fail "deep page: $(<"$work/err")"
  local epub=${out##*$'\n'}
  if [[ "$epub" == *.epub && -s "$epub" ]]; then
    local text
    text=$(unzip -p "$epub" 'OEBPS/*deep*' 2>/dev/null)
    expect_contains "deep page in the EPUB" "$text" "Deep in the fonts."
    expect_contains "deep page in the EPUB" "$text" "After the fonts."
  else
    fail "deep page: no EPUB copy in \"$out\""
  fi
  deep_page 300 >"$work/src/deeper.htm"
  err=$("$program" --quiet --epub --title Deeper --first-name A --last-name B --documents-folder "$work/Documents" \
    "$work/src/deeper.htm" 2>&1 >/dev/null)
  status=$?
  [[ $status == 1 ]] || fail "deeper page: exit $status, not 1: $err"
  expect_contains "deeper page" "$err" "deeper.htm.xhtml: The book could not be encoded: The page nests its elements more than 250 deep."
  [[ ! -e "$work/Documents/A B - Deeper" ]] || fail "deeper page: a failed book left its folder"
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "a work folder stayed: $(ls "$TMPDIR")"
}

case_word_proof() {
  # Words lost between the assembly and the compiler (a compiler in front of the real one
  # drops two words of a page): the book is published all the same (exit 0), and a
  # warning names the document, the count and the words in their context, even with
  # --quiet; the log lists them.
  local bin="$work/bin" out status err log
  mkdir -p "$bin"
  cp "$program" "$(dirname "$program")/quillory-publish-run" "$bin/"
  # It compiles a copy of the package, so the pages the publication reads stay as they were.
  cat >"$bin/Kestrune" <<EOF
#!/bin/sh
here="\$(dirname "\$0")"
cp "$(dirname "$program")/Kestrune" "\$here/Kestrune.real" || exit 1
rm -rf "\$here/copy" && cp -R "\$(dirname "\$1")" "\$here/copy" || exit 1
(cd "\$here/copy" && sed -i 's/Jerry ran the ferry/Jerry ferry/' epilogue.txt.xhtml)
"\$here/Kestrune.real" "\$here/copy/\$(basename "\$1")"
status=\$?
book="\$(basename "\$1" .opf).lit"
[ -f "\$here/copy/\$book" ] && mv "\$here/copy/\$book" "\$(dirname "\$1")/\$book"
exit \$status
EOF
  chmod +x "$bin/Kestrune"
  out=$(cd "$book" && "$bin/quillory-publish" --quiet --keep-work-folder --title "Lighthouse Tales" --first-name "Ada" \
    --last-name "Quill" --documents-folder "$work/Documents" chapter1.htm epilogue.txt 2>"$work/err")
  status=$?
  err=$(<"$work/err")
  [[ $status == 0 ]] || fail "word proof: exit $status: $err"
  [[ -s "$out" ]] || fail "word proof: no book saved ($out)"
  expect_contains "word proof" "$err" 'quillory-publish: warning: Words are missing from the book: 2 words of "epilogue.txt" (... & Jerry [ran the] ferry office. ...).'
  log=$(cat "$TMPDIR"/quillory-publish-*/Kestrune.log 2>/dev/null)
  expect_contains "word proof log" "$log" 'WARNING: "epilogue.txt": 2 words are missing from the book:'
  expect_contains "word proof log" "$log" "[ran the]"
}

case_plain_text() {
  # A licence text without an extension is a plain-text document: it is converted as a
  # .txt is, the book holds its words (calibre and the strict reader read it back), and
  # its bare name stays a word in the pages that mention it.
  mkdir -p "$work/plain"
  printf 'GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n\nEveryone is permitted to copy and distribute verbatim copies <of this license>.\nSee GPL-3 for the terms.\n' >"$work/plain/GPL-3"
  printf '<html><head><title>Tools</title></head><body><p>The tools are free under GPL-3, printed at the end.</p></body></html>\n' >"$work/plain/tools.htm"
  local out status err folder lit
  out=$(cd "$work/plain" && "$program" --title "Free Tools" --first-name Ada --last-name Quill \
    --documents-folder "$work/Documents" tools.htm GPL-3 2>"$work/err")
  status=$?
  err=$(<"$work/err")
  [[ $status == 0 ]] || { fail "plain text: exit $status: $err"; return; }
  folder="$work/Documents/Ada Quill - Free Tools"
  lit="$folder/Ada Quill - Free Tools.lit"
  [[ "$out" == "$lit" ]] || fail "plain text: standard output \"$out\", not the book's path"
  local step
  for step in "Reading the documents" "Collecting the documents and the files they link to" \
    "Converting 1 of 2: GPL-3" "Converting 2 of 2: tools.htm" "Compiling the ebook" "Saving the ebook" \
    "Reading the ebook back to check its words" "saved $lit"; do
    expect_contains "plain text progress" "$err" "quillory-publish: $step"$'\n'
  done
  expect_contains "plain text word proof" "$err" "words of 2 documents are in the book."
  [[ -f "$folder/GPL-3.xhtml" ]] || fail "plain text: no page GPL-3.xhtml in $(ls "$folder")"
  strict_reader "$lit"
  ebook-convert "$lit" "$work/plain.txt" >/dev/null 2>&1 || { fail "calibre cannot convert the plain-text book"; return; }
  local text
  text=$(tr -s ' \n' '  ' <"$work/plain.txt")
  for words in "GNU GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007" \
    "Everyone is permitted to copy and distribute verbatim copies <of this license>." "See GPL-3 for the terms." \
    "The tools are free under GPL-3, printed at the end."; do
    expect_contains "the plain-text book's text" "$text" "$words"
  done
  [[ "$text" != *"GPL-3.xhtml"* ]] || fail "a page's word became a file name: $text"
}

case_reproducible() {
  # Two publications of the same documents and identifier, in two folders a second
  # apart: with one SOURCE_DATE_EPOCH the package, the book and the EPUB copy are the
  # same bytes, whatever the time zone; without it the times of writing tell them apart.
  publish() {  # documents folder, then the environment
    mkdir -p "$1"
    (cd "$book" && env "${@:2}" "$program" --quiet --epub --title "Lighthouse Tales" --first-name Ada --last-name Quill \
      --identifier 9780306406157 --scheme ISBN --cover-desktop ferry.jpg --documents-folder "$1" \
      chapter1.htm chapter2.html epilogue.txt afterword.xhtml >/dev/null 2>"$work/err") || fail "publish into $1: $(<"$work/err")"
  }
  local name="Ada Quill - Lighthouse Tales" ext
  publish "$work/one" SOURCE_DATE_EPOCH=1700000000 TZ=UTC
  sleep 1
  publish "$work/second place" SOURCE_DATE_EPOCH=1700000000 TZ=Pacific/Kiritimati LC_ALL=C
  for ext in opf lit epub; do
    [[ -s "$work/one/$name/$name.$ext" ]] || fail "no .$ext was made"
    cmp -s "$work/one/$name/$name.$ext" "$work/second place/$name/$name.$ext" || fail "the two .$ext files differ"
  done
  # The date of SOURCE_DATE_EPOCH (2023-11-14 UTC) is the book's.
  expect_contains "package" "$(<"$work/one/$name/$name.opf")" '<dc:Date event="publication">2023-11-14</dc:Date>'
  expect_contains "package" "$(<"$work/one/$name/$name.opf")" 'Copyright 2023, Ada Quill.'
  expect_contains "EPUB" "$(unzip -p "$work/one/$name/$name.epub" OEBPS/content.opf)" '2023-11-14T22:13:20Z'
  expect_contains "EPUB entries" "$(unzip -Z -T "$work/one/$name/$name.epub" mimetype)" "20231114.2213"
  ebook-meta "$work/one/$name/$name.lit" >/dev/null 2>&1 || fail "calibre cannot read the reproducible book"

  publish "$work/now1"
  sleep 1.1
  publish "$work/now2"
  for ext in lit epub; do
    ! cmp -s "$work/now1/$name/$name.$ext" "$work/now2/$name/$name.$ext" || fail "without SOURCE_DATE_EPOCH the two .$ext files are the same"
  done
  local err status
  err=$(cd "$book" && SOURCE_DATE_EPOCH=yesterday "$program" --title T --first-name A --last-name B \
    --documents-folder "$work/Documents" epilogue.txt 2>&1 >/dev/null)
  status=$?
  [[ $status == 2 ]] || fail "SOURCE_DATE_EPOCH=yesterday: exit $status"
  expect_contains "SOURCE_DATE_EPOCH=yesterday" "$err" 'SOURCE_DATE_EPOCH "yesterday" is not a whole number of seconds'
}

case_json() {
  # --json: one object on standard output for a success, a failed publication and a
  # refusal, checked field by field; progress stays on standard error.
  cp -r "$fixtures/kestrune/tiny" "$work/badcover" && echo "not a picture" >"$work/badcover/Cover Image Desktop.jpg"
  local folder="$work/Documents/Ada Quill - Lighthouse Tales"
  (cd "$book" && "$program" --json --epub --title "Lighthouse Tales" --first-name Ada --last-name Quill \
    --documents-folder "$work/Documents" chapter1.htm epilogue.txt >"$work/ok.json" 2>"$work/ok.err")
  echo $? >"$work/ok.status"
  "$program" --json --documents-folder "$work/Documents" --package "$work/badcover/Tiny Book.opf" \
    >"$work/failed.json" 2>"$work/failed.err"
  echo $? >"$work/failed.status"
  (cd "$book" && "$program" --json --title T --first-name A --last-name B --documents-folder "$work/Documents" \
    --language xx chapter1.htm >"$work/refused.json" 2>"$work/refused.err")
  echo $? >"$work/refused.status"
  "$program" --json --colour red >"$work/unread.json" 2>/dev/null
  echo $? >"$work/unread.status"
  expect_contains "progress" "$(<"$work/ok.err")" "quillory-publish: Compiling the ebook"
  # The compiler's error names the package with its real characters (its log is UTF-8).
  mkdir -p "$work/accent" && cp "$work/badcover/"* "$work/accent/" && mv "$work/accent/Tiny Book.opf" "$work/accent/Tíny.opf"
  "$program" --json --documents-folder "$work/Documents" --package "$work/accent/Tíny.opf" >"$work/accent.json" 2>"$work/accent.err"
  expect_contains "accented package" "$(<"$work/accent.err")" "ERROR: Tíny.opf, line 26"
  expect_contains "accented package" "$(<"$work/accent.json")" "ERROR: Tíny.opf, line 26"

  local problems
  problems=$(python3 - "$work" "$folder" <<'PY'
import json, os, sys
work, folder = sys.argv[1], sys.argv[2]
problems = []
def load(name):
    text = open(os.path.join(work, name + ".json"), encoding="utf-8").read()
    if text.count("\n") != 1:
        problems.append(f"{name}: not one line: {text!r}")
    status = int(open(os.path.join(work, name + ".status")).read())
    outcome = json.loads(text)
    if outcome["status"] != status:
        problems.append(f"{name}: status {outcome['status']} but exit {status}")
    return outcome
def expect(name, outcome, key, value):
    got = outcome
    for part in key.split("."):
        got = got[part]
    if got != value:
        problems.append(f"{name}: {key} is {got!r}, not {value!r}")

ok = load("ok")
lit = f"{folder}/Ada Quill - Lighthouse Tales.lit"
for key, value in [("status", 0), ("outcome", "published"), ("meaning", "the e-book is in the book folder"),
                   ("message", None), ("title", "Lighthouse Tales"), ("author", "Ada Quill"),
                   ("book.folder", folder), ("book.lit", lit),
                   ("book.package", f"{folder}/Ada Quill - Lighthouse Tales.opf"),
                   ("book.epub", f"{folder}/Ada Quill - Lighthouse Tales.epub"), ("proof.complete", 1), ("notes", [])]:
    expect("ok", ok, key, value)
if not ok["proof"].get("sentence", "").startswith("All "):
    problems.append(f"ok: the word proof's sentence: {ok['proof']}")
for path in (ok["book"]["lit"], ok["book"]["epub"], ok["book"]["package"]):
    if not os.path.isfile(path):
        problems.append(f"ok: {path} is not a file")
counts = ok["counts"]
# chapter1, epilogue, the glossary and notes they link, the table of contents, Ex Libris
# and the glossary's deep page; the picture chapter1 shows and the two covers made for a
# book without chosen covers.
if counts["documents"] < 4 or counts["pictures"] != 3 or counts["words"] < 100:
    problems.append(f"ok: counts {counts}")
if not any(w["document"] == "notes.htm.xhtml" and "deep.htm" in w["text"] for w in ok["warnings"]):
    problems.append(f"ok: the compiler's warning about notes.htm is missing: {ok['warnings']}")
if not isinstance(ok["seconds"], (int, float)) or ok["seconds"] <= 0:
    problems.append(f"ok: seconds {ok['seconds']!r}")

failed = load("failed")
for key, value in [("status", 1), ("outcome", "failed"), ("meaning", "the publication failed"),
                   ("title", "Stormy Nights & Days"), ("author", "Jane Doe"), ("book.lit", None),
                   ("book.epub", None), ("counts", None)]:
    expect("failed", failed, key, value)
if 'The picture "Cover Image Desktop.jpg" is not a jpeg picture.' not in (failed["message"] or ""):
    problems.append(f"failed: message {failed['message']!r}")

for name, message in [("refused", 'The language code "xx" is not one of the wizard\'s'), ("unread", 'unknown option "--colour"')]:
    refused = load(name)
    for key, value in [("status", 2), ("outcome", "refused"), ("meaning", "bad arguments or documents"),
                       ("counts", None), ("book.lit", None), ("warnings", [])]:
        expect(name, refused, key, value)
    if message not in (refused["message"] or ""):
        problems.append(f"{name}: message {refused['message']!r}")
# A refusal still names the book it was asked for.
expect("refused", load("refused"), "title", "T")
expect("refused", load("refused"), "author", "A B")
print("\n".join(problems))
PY
) || fail "the JSON outcomes could not be read: $problems"
  [[ -z "$problems" ]] || fail "$problems"
}

case_shelf() {
  # The README's shelf: twenty small books and one damaged line from a tab-separated
  # file through GNU parallel, two at a time; every book is made, calibre reads each
  # back, the damaged line gets its own refusal and stops nothing.
  local shelf="$work/shelf" i tab=$'\t'
  mkdir -p "$shelf/books"
  for i in $(seq -w 1 20); do
    mkdir -p "$shelf/sources/book $i"
    echo "Shelf story $i begins on a quay." >"$shelf/sources/book $i/one.txt"
    echo "<html><body><p>Shelf story $i ends at sea.</p></body></html>" >"$shelf/sources/book $i/two.htm"
    echo "sources/book $i${tab}Story $i${tab}Ada${tab}Quill${tab}one.txt two.htm" >>"$shelf/shelf.tsv"
    if [[ $i == 10 ]]; then echo "sources/book $i${tab}Damaged" >>"$shelf/shelf.tsv"; fi
  done
  # As in the README (the program by its full path).
  (cd "$shelf" && parallel -j2 --colsep '\t' --joblog shelf.joblog \
    "cd {1} && $program --quiet --json --title {2} --first-name {3} --last-name {4} --documents-folder $PWD/books {=5 uq=}" \
    :::: shelf.tsv >outcomes.jsonl 2>parallel.err </dev/null)
  local status=$?
  [[ $status == 1 ]] || fail "parallel: exit $status (one failed job expected): $(<"$shelf/parallel.err")"
  local problems
  cat >"$work/read-shelf.py" <<'PY'
import io, json, os, sys
from calibre.ebooks.lit.reader import LitContainer
from calibre.ebooks.metadata.opf2 import OPF
from calibre.utils.logging import Log
outcomes = [json.loads(line) for line in open(sys.argv[-1] + '/outcomes.jsonl', encoding='utf-8')]
problems = []
if len(outcomes) != 21:
    problems.append(f'{len(outcomes)} outcomes, not 21')
published = sorted((o for o in outcomes if o['status'] == 0), key=lambda o: o['title'])
refused = [o for o in outcomes if o['status'] != 0]
if [o['title'] for o in published] != [f'Story {i:02}' for i in range(1, 21)]:
    problems.append('published: ' + ', '.join(str(o['title']) for o in published))
if len(refused) != 1 or refused[0]['outcome'] != 'refused' or refused[0]['title'] != 'Damaged' or 'no document to publish' not in (refused[0]['message'] or ''):
    problems.append(f'refused: {refused}')
for o in published:
    # calibre's own LIT reader gives the book's package back (its metadata
    # plugin stumbles over books without a cover).
    with open(o['book']['lit'], 'rb') as book:
        meta = OPF(io.BytesIO(LitContainer(book, Log()).get_metadata().encode('utf-8')), os.getcwd()).to_book_metadata()
    if meta.title != o['title'] or meta.authors != ['Ada Quill']:
        problems.append(o['book']['lit'] + ': calibre reads ' + repr(meta.title) + ' by ' + repr(meta.authors))
    if o['counts']['words'] < 14:
        problems.append(o['title'] + ': ' + str(o['counts']))
print('\n'.join(problems))
PY
  problems=$(calibre-debug -e "$work/read-shelf.py" "$shelf" 2>&1) || fail "calibre could not read the shelf: $problems"
  [[ -z "$problems" ]] || fail "$problems"

  # Rerunning only the failed line, mended: the others are not published again.
  sed -i "s/^sources\/book 10${tab}Damaged\$/sources\/book 10${tab}Mended${tab}Ada${tab}Quill${tab}one.txt/" "$shelf/shelf.tsv"
  (cd "$shelf" && parallel -j2 --colsep '\t' --joblog shelf.joblog --resume-failed \
    "cd {1} && $program --quiet --json --title {2} --first-name {3} --last-name {4} --documents-folder $PWD/books {=5 uq=}" \
    :::: shelf.tsv >>outcomes.jsonl 2>>parallel.err </dev/null) || fail "the rerun failed: $(<"$shelf/parallel.err")"
  [[ $(wc -l <"$shelf/outcomes.jsonl") == 22 ]] || fail "the rerun published more than the failed line: $(tail -n +22 "$shelf/outcomes.jsonl")"
  expect_contains "rerun" "$(tail -1 "$shelf/outcomes.jsonl")" '"title":"Mended"'
  [[ -s "$shelf/books/Ada Quill - Mended/Ada Quill - Mended.lit" ]] || fail "the mended line made no book"
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "a work folder stayed: $(ls "$TMPDIR")"
}

case "${1:-}" in
  shelf) case_shelf ;;
  json) case_json ;;
  reproducible) case_reproducible ;;
  linking) case_linking ;;
  new-book) case_new_book ;;
  import) case_import ;;
  epub) case_epub ;;
  folders) case_folders ;;
  twins) case_twins ;;
  publish-again) case_publish_again ;;
  errors) case_errors ;;
  rules) case_rules ;;
  side-by-side) case_side_by_side ;;
  interrupt) case_interrupt ;;
  bounded) case_bounded ;;
  word-proof) case_word_proof ;;
  plain-text) case_plain_text ;;
  *) echo "usage: $0 linking|new-book|import|epub|folders|errors|rules|side-by-side|interrupt|bounded|word-proof|plain-text|reproducible|json|shelf" >&2; exit 2 ;;
esac
if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ok"
