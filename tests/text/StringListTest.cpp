#include <gtest/gtest.h>

#include "names/NameIndex.h"
#include "text/StringList.h"

using namespace quillory;

TEST(StringList, TextFormAndSplitting) {
    StringList l;
    l.SetText("a\r\nb\rc\nd");
    ASSERT_EQ(l.Count(), 4u);
    EXPECT_EQ(l[3], "d");
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    l.SetText("a\r\n\r\n");
    EXPECT_EQ(l.Count(), 2u);  // one empty line, no phantom after the last break
    l.SetText("");
    EXPECT_EQ(l.Count(), 0u);
    EXPECT_EQ(l.Text(), "");
}

TEST(StringList, NameValueMap) {
    StringList l{"Title=One", "title=Two", "x", "Path=a=b"};
    EXPECT_EQ(l.Value("TITLE"), "One");  // no line written so: the first line wins, case ignored
    EXPECT_EQ(l.Value("title"), "Two");  // a line written as the name is wins over an earlier one
    EXPECT_EQ(l.Value("path"), "a=b");   // split at the first "="
    EXPECT_EQ(l.Value("x"), "");         // no "=": not a name
    EXPECT_EQ(l.Value("missing"), "");
    l.SetValue("TITLE", "Three");
    EXPECT_EQ(l[0], "TITLE=Three");
    EXPECT_EQ(l[1], "title=Two");
    l.SetValue("new", "v");
    EXPECT_EQ(l[4], "new=v");
    l.SetValue("TITLE", "");
    EXPECT_EQ(l.Value("TITLE"), "Two");  // the first one removed, the second now found
    EXPECT_EQ(l.Count(), 4u);
}

// Two files whose names differ only in letter case are two entries: each is found by its
// own spelling, in a list of names and in a list of name=value lines, by the list and by
// its index.
TEST(StringList, CaseTwinsAreFoundByTheirOwnSpelling) {
    const StringList names{"tide.htm", "Tide.htm", "notes.htm"};
    const StringList titles{"tide.htm=Low", "Tide.htm=High", "notes.htm=Notes"};
    const NameIndex byName(titles, true), byLine(names, false);
    struct Case {
        const char* key;
        int line;  // -1: none
    };
    for (const Case c : {Case{"tide.htm", 0}, Case{"Tide.htm", 1}, Case{"TIDE.HTM", 0}, Case{"NOTES.htm", 2},
                         Case{"ebb.htm", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(names.IndexOf(c.key), c.line);
        EXPECT_EQ(titles.IndexOfName(c.key), c.line);
        EXPECT_EQ(byLine.Find(c.key), c.line);
        EXPECT_EQ(byName.Find(c.key), c.line);
        EXPECT_EQ(byName.Value(titles, c.key), titles.Value(c.key));
    }
}

TEST(StringList, MembershipAndCollation) {
    StringList l{"b", "B", "a", "C", "_", "\xE9"};
    EXPECT_EQ(l.IndexOf("c"), 3);
    EXPECT_TRUE(l.Contains("A"));
    EXPECT_FALSE(l.Contains("\xC9"));
    l.Sort();
    // ASCII letters folded, then byte order; "B" before "b" on the tie.
    EXPECT_EQ(l.Lines(), (std::vector<std::string>{"_", "a", "B", "b", "C", "\xE9"}));
    StringList settings{"SourcePath=x", "PersonalizeEbook=True", "ExLibrisName=n", "ExLibrisLocation=l",
                        "ExLibrisDate=", "ExLibrisCaption=c", "ChapterHeading=h"};
    settings.Sort();
    EXPECT_EQ(settings.Text(),
              "ChapterHeading=h\r\nExLibrisCaption=c\r\nExLibrisDate=\r\nExLibrisLocation=l\r\n"
              "ExLibrisName=n\r\nPersonalizeEbook=True\r\nSourcePath=x\r\n");
}
