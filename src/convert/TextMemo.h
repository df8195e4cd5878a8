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

// A hash of a text, eight bytes at a time (tags run to dozens of bytes; the library's
// hash costs twice as much on them).
inline std::size_t TextHash(std::string_view text) {
    std::uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + i, text.size() - i);
    h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Answers make(text) for each text, working it out once per distinct text of up to
// kLongest bytes. When kMost texts are remembered, the memory starts afresh.
template <typename Answer>
class TextMemo {
public:
    template <typename Make>
    const Answer& Of(std::string_view text, Make&& make) {
        if (text.size() > kLongest) {
            once_ = make(text);
            return once_;
        }
        if (slots_.empty()) Grow();
        const std::size_t hash = TextHash(text);
        std::size_t slot = FindSlot(text, hash);
        if (slots_[slot].entry != 0) return entries_[slots_[slot].entry - 1].answer;
        if (entries_.size() >= kMost) {
            entries_.clear();
            std::fill(slots_.begin(), slots_.end(), Slot{});
            slot = FindSlot(text, hash);
        } else if ((entries_.size() + 1) * 2 > slots_.size()) {
            Grow();
            slot = FindSlot(text, hash);
        }
        std::string key(text);
        Answer answer = make(key);
        entries_.push_back({std::move(key), std::move(answer)});
        slots_[slot] = {hash, entries_.size()};
        return entries_.back().answer;
    }

private:
    struct Entry {
        std::string text;
        Answer answer;
    };
    // A table of open addressing: a slot holds a text's hash and its entry's number (0:
    // empty), so that most probes look at the slot alone.
    struct Slot {
        std::size_t hash = 0;
        std::size_t entry = 0;
    };

    // The slot that holds the text, or the empty slot where it would go.
    std::size_t FindSlot(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        while (slots_[slot].entry != 0 &&
               (slots_[slot].hash != hash || entries_[slots_[slot].entry - 1].text != text))
            slot = (slot + 1) & mask;
        return slot;
    }

    void Grow() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const std::size_t hash = TextHash(entries_[e].text);
            std::size_t slot = hash & mask;
            while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
            slots_[slot] = {hash, e + 1};
        }
    }

    static constexpr std::size_t kLongest = 512;
    static constexpr std::size_t kMost = 4096;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    Answer once_{};
};

}  // namespace quillory
