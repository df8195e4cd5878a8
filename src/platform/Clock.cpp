/*
 * Picks the stamp from SOURCE_DATE_EPOCH when it parses, and from the system clock otherwise.
 * Every call reads the environment and the clock anew.
 */
#include "platform/Clock.h"

#include <cstdlib>

namespace quillory {

std::optional<std::int64_t> ParseSourceDateEpoch(const char* text) {
    if (!text || !*text) return std::nullopt;
    std::int64_t seconds = 0;
    for (const char* p = text; *p; ++p) {
        // Signs, blanks and any other non-digit refuse the whole value; leading zeros are
        // accepted.
        if (*p < '0' || *p > '9') return std::nullopt;
        seconds = seconds * 10 + (*p - '0');
        // Stopping as soon as the bound is passed keeps the running value far inside int64_t.
        if (seconds > 253402300799LL) return std::nullopt;
    }
    return seconds;
}

std::optional<std::int64_t> SourceDateEpoch() { return ParseSourceDateEpoch(std::getenv(kSourceDateEpochName)); }

std::string SourceDateEpochProblem() {
    const char* text = std::getenv(kSourceDateEpochName);
    // A variable that is set but empty counts as unset, so it yields no message.
    if (!text || !*text || ParseSourceDateEpoch(text)) return {};
    return std::string(kSourceDateEpochName) + " \"" + text +
           "\" is not a whole number of seconds since 1970-01-01 UTC (such as 1700000000); set it to one or unset it.";
}

std::int64_t StampSeconds() {
    if (const auto fixed = SourceDateEpoch()) return *fixed;
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::tm StampCalendar() {
    const auto fixed = SourceDateEpoch();
    const std::time_t t = fixed ? static_cast<std::time_t>(*fixed) : std::time(nullptr);
    std::tm tm{};
    if (fixed)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    return tm;
}

}  // namespace quillory
