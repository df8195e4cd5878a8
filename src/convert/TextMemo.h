#pragma once
// A memory of answers that depend on a short text alone. Old documents repeat the same
// few tags and attribute lists thousands of times (every paragraph's <P ALIGN=... CLASS=...
// STYLE=...>, every run's <FONT FACE=... SIZE=...>): each distinct text of ordinary
// length is worked out once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// A hash of a text, sixteen bytes at a time in two independent lanes (tags run to dozens
// of bytes; the library's hash costs twice as much on them).
inline std::size_t TextHash(std::string_view text) {
    std::uint64_t a = text.size() * 0x9E3779B97F4A7C15ull, b = 0x2545F4914F6CDD1Dull;
    std::size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        std::uint64_t w[2];
        std::memcpy(w, text.data() + i, 16);
        a = (a ^ w[0]) * 0xFF51AFD7ED558CCDull;
        b = (b ^ w[1]) * 0xC4CEB9FE1A85EC53ull;
        a ^= a >> 32;
        b ^= b >> 29;
    }
    std::uint64_t rest[2] = {0, 0};
    std::memcpy(rest, text.data() + i, text.size() - i);
    std::uint64_t h = ((a ^ rest[0]) * 0xC4CEB9FE1A85EC53ull) ^ ((b ^ rest[1]) * 0xFF51AFD7ED558CCDull);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// What a text is worked out to: a yes or no and a text.
struct MemoAnswer {
    bool flag = false;
    std::string_view text;  // valid until the memory is asked again
};

// Answers make(text) (a std::pair of the yes or no and the text) for each text, working
// it out once per distinct text of up to kLongest bytes. Each text and its
// answer lie side by side in one piece of memory, so a text met again costs a look at its
// slot and at that one place. When the memory grows too large it starts afresh.
class TextMemo {
public:
    template <typename Make>
    MemoAnswer Of(std::string_view text, Make&& make) {
        if (text.size() > kLongest) {
            auto [flag, answer] = make(text);
            once_ = std::move(answer);
            return {flag, once_};
        }
        if (slots_.empty()) Grow();
        const std::size_t hash = TextHash(text);
        std::size_t slot = FindSlot(text, hash);
        if (slots_[slot].size != kEmpty) return AnswerAt(slots_[slot]);
        if (arena_.size() > kLargest || used_ >= kMost) {
            arena_.clear();
            used_ = 0;
            std::fill(slots_.begin(), slots_.end(), Slot{});
            slot = FindSlot(text, hash);
        } else if ((used_ + 1) * 2 > slots_.size()) {
            Grow();
            slot = FindSlot(text, hash);
        }
        const auto [flag, answer] = make(text);
        const std::size_t at = arena_.size();
        const std::uint32_t answerSize = static_cast<std::uint32_t>(answer.size());
        arena_.append(text);
        arena_ += flag ? '\1' : '\0';
        arena_.append(reinterpret_cast<const char*>(&answerSize), sizeof answerSize);
        arena_.append(answer);
        slots_[slot] = {hash, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size())};
        ++used_;
        return AnswerAt(slots_[slot]);
    }

private:
    static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t at = 0;        // where its text starts in the arena
        std::uint32_t size = kEmpty;  // its text's size; kEmpty: a free slot
    };

    MemoAnswer AnswerAt(const Slot& s) const {
        const char* p = arena_.data() + s.at + s.size;
        std::uint32_t answerSize = 0;
        std::memcpy(&answerSize, p + 1, sizeof answerSize);
        return {p[0] != '\0', std::string_view(p + 1 + sizeof answerSize, answerSize)};
    }

    // The slot that holds the text, or the free slot where it would go.
    std::size_t FindSlot(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        while (slots_[slot].size != kEmpty &&
               (slots_[slot].hash != hash || slots_[slot].size != text.size() ||
                std::memcmp(arena_.data() + slots_[slot].at, text.data(), text.size()) != 0))
            slot = (slot + 1) & mask;
        return slot;
    }

    void Grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.size == kEmpty) continue;
            std::size_t slot = s.hash & mask;
            while (slots_[slot].size != kEmpty) slot = (slot + 1) & mask;
            slots_[slot] = s;
        }
    }

    static constexpr std::size_t kLongest = 512;
    static constexpr std::size_t kLargest = std::size_t{4} << 20;  // bytes of texts and answers
    static constexpr std::size_t kMost = 16384;                     // texts
    std::string arena_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::string once_;
};

}  // namespace quillory
