#pragma once
#include <string>

namespace quillory {

// Search, replace and split primitives on 8-bit text. Positions count from 1 and 0
// means "not found".

// How a needle matches: IgnoringCase folds the ASCII letters A-Z, Exact compares bytes
// exactly; a value outside the two matches nothing.
enum class Match { IgnoringCase = 0, Exact = 1 };
// Which occurrences a replacement takes.
enum class Replace { First = 0, All = 1 };

// First occurrence at or after start (a start past the last possible position is
// lowered to it, one below 1 raised to 1).
int FindText(const std::string& needle, const std::string& text, int start, Match mode);
// Last occurrence beginning at or before start (a start below the needle's length is
// raised to it, one past the last possible position lowered to it).
int FindTextBackward(const std::string& needle, const std::string& text, int start, Match mode);
// Replaces the first occurrence, or every one, left to right without overlap; inserted
// text is never searched again.
void ReplaceText(const std::string& needle, const std::string& replacement, std::string& text,
                 Match mode, Replace which);
// Splits at the first occurrence of separator (ignoring case). When there is none,
// left and right keep the values they had.
void SplitPair(const std::string& text, const std::string& separator, std::string& left,
               std::string& right);
// ".htm", ".txt"...: the name from its last dot, lower-cased; the whole name lower-cased
// when it has no dot; empty for a blank name.
std::string ExtractExtensionLower(const std::string& fileName);
// The offset of the "#" that begins a link's fragment ("page.htm#part"), passing over the
// "#" of a character reference in the name ("&#322;"); npos when there is none.
std::size_t FindFragmentMark(const std::string& link);
// Drops lines that are blank after trimming; every remaining line ends in CR LF.
// A NUL is dropped and the text after it kept.
void RemoveBlankLines(std::string& text);
// Trims the text and shrinks every run of blanks (code 32) to one.
void CollapseSpaces(std::string& text);

// The ASCII case fold every case-ignoring comparison of the program uses: A-Z become
// a-z, every other byte stays.
inline unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Removes every character with a code of 32 or below from both ends.
std::string Trim(const std::string& text);

// The text with every control character but tab, CR and LF (the rest of C0, DEL and
// U+0080-U+009F) made the replacement character "&#65533;", as the package file does
// with the ones XML forbids: for texts that reach a terminal or a file name.
std::string ReplaceControlCharacters(const std::string& text);
// ASCII lower and upper case; other bytes unchanged.
std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);

}  // namespace quillory
