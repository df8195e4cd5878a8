/*
 * Gives the book its dates as text and a 24-digit identifier, and deletes a folder's matching
 * files.
 */
#include "book/Globals.h"

#include <chrono>
#include <ctime>
#include <random>

#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace quillory {

std::string TodayText() {
    const std::tm tm = StampCalendar();
    char buf[32];
    // tm_year counts years after 1900 and tm_mon counts months from 0, hence the two additions.
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string CurrentYearText() { return std::to_string(StampCalendar().tm_year + 1900); }

std::string MakeRandomIdentifier() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // The seed is the milliseconds since midnight, below 86,400,000, so two calls in the same
    // millisecond return the same digits.
    const unsigned long seed = static_cast<unsigned long>(ms % (24LL * 60 * 60 * 1000));
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    // A draw d picks kDigits[d], so 0 gives '1' and 9 gives '0'; all ten digits stay equally
    // likely.
    static const char kDigits[] = "1234567890";
    std::string out;
    out.reserve(24);
    for (int i = 0; i < 24; ++i) out += kDigits[digit(engine)];
    return out;
}

void ClearFolder(const std::string& folder, const std::string& mask, bool removeFolder) {
    const std::string dir = IncludeTrailingSlash(folder);
    // An empty mask would match nothing, so it is widened to every file.
    const std::string m = mask.empty() ? "*.*" : mask;
    for (const std::string& name : ListFiles(dir))
        if (MatchesMask(name, m)) (void)DeleteFileAt(dir + name);  // failures are skipped, as documented
    if (removeFolder) (void)RemoveFolder(dir);
}

}  // namespace quillory
