#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "convert/TextMemo.h"

using namespace quillory;

namespace {

// What the memory is asked to remember: a text's answer depends on the text alone.
std::pair<bool, std::string> Work(std::string_view text) {
    std::string answer = "<";
    answer.append(text);
    answer += '|';
    answer += std::to_string(text.size());
    answer += '>';
    return {text.size() % 3 == 0, answer};
}

}  // namespace

// Every answer is the one worked out for its text: for texts met again, for texts longer
// than are remembered, for texts that differ in one byte or share a hash bucket, and after
// the memory filled up and started afresh (more distinct texts than it keeps).
TEST(TextMemo, AnswersWhatTheWorkAnswersAndWorksEachTextOutOnce) {
    TextMemo memo;
    std::map<std::string, int> worked;
    const auto ask = [&](const std::string& text) {
        const MemoAnswer a = memo.Of(text, [&](std::string_view t) {
            ++worked[std::string(t)];
            return Work(t);
        });
        const auto [flag, answer] = Work(text);
        ASSERT_EQ(a.flag, flag) << text;
        ASSERT_EQ(a.text, answer) << text;
    };
    std::string longText(700, 'x');
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) ask("<p class=\"c" + std::to_string(i) + "\">");
        ask("");
        ask(longText);
        ask(longText + "y");
    }
    for (int i = 0; i < 300; ++i) EXPECT_EQ(worked["<p class=\"c" + std::to_string(i) + "\">"], 1) << i;
    EXPECT_EQ(worked[""], 1);
    EXPECT_EQ(worked[longText], 3);  // too long to remember: worked out each time

    // Far more distinct texts than are kept: the memory starts afresh on the way and still
    // answers each one right.
    for (int i = 0; i < 40000; ++i) ask("<font face=\"f" + std::to_string(i) + "\" size=" + std::to_string(i % 7) + ">");
    for (int i = 39990; i < 40000; ++i) ask("<font face=\"f" + std::to_string(i) + "\" size=" + std::to_string(i % 7) + ">");
    EXPECT_EQ(worked["<font face=\"f39995\" size=" + std::to_string(39995 % 7) + ">"], 1);
}
