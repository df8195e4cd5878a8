#pragma once
// The time a run stamps on what it writes: the publication date and the copyright year
// in the package, the EPUB's modification time and archive entry times, the LIT header.
// When SOURCE_DATE_EPOCH holds a whole number of seconds since 1970-01-01 UTC that time
// is used (read as UTC, so the same sources give the same bytes on any machine in any
// time zone); otherwise the system clock (in local time, as before).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace quillory {

inline constexpr const char* kSourceDateEpochName = "SOURCE_DATE_EPOCH";

// SOURCE_DATE_EPOCH as seconds; nullopt when it is unset, empty or not a whole number of
// seconds from 0 to 253402300799 (the last second of the year 9999).
std::optional<std::int64_t> SourceDateEpoch();
// Why SOURCE_DATE_EPOCH cannot be used when it is set to something else than such a
// number (a sentence naming it); empty when it is unset, empty or usable.
std::string SourceDateEpochProblem();
// SOURCE_DATE_EPOCH from text (the parsing behind SourceDateEpoch).
std::optional<std::int64_t> ParseSourceDateEpoch(const char* text);

// The stamp in seconds since 1970-01-01 UTC: SOURCE_DATE_EPOCH, or now.
std::int64_t StampSeconds();
// The stamp broken down: in UTC when it comes from SOURCE_DATE_EPOCH, in local time otherwise.
std::tm StampCalendar();

}  // namespace quillory
