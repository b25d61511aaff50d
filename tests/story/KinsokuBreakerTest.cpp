/*
 * Checks how KinsokuBreaker splits Shift-JIS text into lines while keeping certain characters off
 * the start or the end of a line. Most test text is written in UTF-8 and goes through Sjis first,
 * because the breaker measures bytes and looks up whole Shift-JIS characters. Whole layouts come
 * first, then single steps of NextChar with list lookups, and last a sweep over character codes
 * that pins the content of both lists.
 */
#include "story/KinsokuBreaker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Helpers.h"

namespace {

std::string Sjis(const std::string& utf8) { return SjisText(utf8.c_str()); }

std::string Repeat(const std::string& utf8, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += utf8;
    return out;
}

// SetWidth counts double-byte characters, so 20 and 2 mean a width of 40 bytes with room up to 44.
// Twenty あ fill 40 bytes, 。 hangs to 42 and 」 to 44, and the next mark has to start a new line. A
// character is still placed while the line is short of the width, so with a width of 4 bytes aああ
// grows to 1 + 2 + 2 = 5.
TEST(KinsokuBreaker, LaysOutByTheRules) {
    struct Case {
        const char* name;
        std::string text;  // UTF-8 except where raw bytes are needed
        bool raw;
        int chars, extra;  // chars < 0: SetWidth is never called
        std::string want;  // UTF-8 unless raw
    };
    const std::string a20 = Repeat("あ", 20);
    const Case cases[] = {
        {"a full line ends without an empty line", a20, false, 20, 2, a20 + "\n"},
        {"a full stop hangs on the full line", a20 + "。", false, 20, 2, a20 + "。\n"},
        {"a second one hangs while the line is short of the limit", a20 + "。」", false, 20, 2, a20 + "。」\n"},
        {"a third one starts the next line", a20 + "。」、", false, 20, 2, a20 + "。」\n、\n"},
        {"an opening bracket that fills the line starts the next", Repeat("あ", 19) + "（い", false, 20, 2,
         Repeat("あ", 19) + "\n（い\n"},
        {"a second newline after a break is a character", "abc\n\ndef", false, 20, 2, "abc\n\ndef\n"},
        {"a newline after a hanging character doubles the break", "ああ。\nい", false, 2, 1, "ああ。\n\nい\n"},
        {"a newline on the full line stays in it", "abc\nd", false, 2, 0, "abc\n\nd\n"},
        {"ASCII breaks at the width", "abcdefg", false, 2, 0, "abcd\nefg\n"},
        {"an ASCII opening bracket at the width moves on", "abc(d", false, 2, 0, "abc\n(d\n"},
        {"a double-byte character one byte short overruns by one", "aああ", false, 2, 0, "aああ\n"},
        {"closing punctuation first in the text begins the line", "。あ", false, 20, 2, "。あ\n"},
        {"an empty text", "", false, 20, 2, ""},
        {"without a width every character ends its line", "ab", false, -1, 0, "a\nb\n"},
        {"without a width nothing hangs", "a)", false, -1, 0, "a\n)\n"},
        {"a lead byte at the end is one character", "ab\x82", true, 20, 2, "ab\x82\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KinsokuBreaker breaker;
        // A negative count keeps the new breaker in its initial state, which the rows without a
        // width are about.
        if (c.chars >= 0) breaker.SetWidth(c.chars, c.extra);
        // A lone lead byte is not valid UTF-8, so the raw row skips the conversion for both the
        // input and the expected text.
        const std::string text = c.raw ? c.text : Sjis(c.text);
        const std::string want = c.raw ? c.want : Sjis(c.want);
        EXPECT_EQ(breaker.Layout(text), want);
    }
}

TEST(KinsokuBreaker, CharactersAndLists) {
    KinsokuBreaker breaker;
    size_t pos = 0;
    std::string ch;
    // The added byte is a lead byte with no trail byte after it. NextChar has to return it as one
    // byte instead of reading past the end; the call after it returns 0 and empties ch.
    const std::string text = Sjis("a「") + "\x82";
    EXPECT_EQ(KinsokuBreaker::NextChar(text, pos, ch), 1);
    EXPECT_EQ(KinsokuBreaker::NextChar(text, pos, ch), 2);
    EXPECT_EQ(breaker.IsNoLineEnd(ch), 1);
    EXPECT_EQ(KinsokuBreaker::NextChar(text, pos, ch), 1);
    EXPECT_EQ(ch, "\x82");
    EXPECT_EQ(KinsokuBreaker::NextChar(text, pos, ch), 0);
    EXPECT_EQ(ch, "");
    // Whole characters only: the lead byte of 「 alone is no entry.
    EXPECT_EQ(breaker.IsNoLineEnd(Sjis("「").substr(0, 1)), 0);
    EXPECT_EQ(breaker.IsNoLineStart(Sjis("】")), 1);
    EXPECT_EQ(breaker.IsNoLineStart(")"), 1);
    EXPECT_EQ(breaker.IsNoLineStart("("), 0);
    // Repeated calls must hand out the same object.
    EXPECT_EQ(GetKinsokuBreaker(), GetKinsokuBreaker());
    EXPECT_NE(GetKinsokuBreaker(), nullptr);
}

}  // namespace

namespace {

// Every one-byte and every two-byte Shift-JIS code against the two lists: exactly the
// listed characters are in them.
TEST(KinsokuBreaker, TheListsHoldExactlyTheirCharacters) {
    const std::set<std::string> noStart = {")", ",", ".", ">", "]", "}",
                                           Sjis("、"), Sjis("。"), Sjis("，"), Sjis("？"), Sjis("！"),
                                           Sjis("＞"), Sjis("」"), Sjis("〕"), Sjis("］"), Sjis("｝"),
                                           Sjis("〉"), Sjis("》"), Sjis("』"), Sjis("】")};
    const std::set<std::string> noEnd = {"(", "[", "{", "<", Sjis("（"), Sjis("「"), Sjis("〔"),
                                         Sjis("［"), Sjis("｛"), Sjis("〈"), Sjis("《"), Sjis("『"),
                                         Sjis("【"), Sjis("＜")};
    // A set swallows duplicates, so the sizes show that the characters are still distinct after
    // the conversion.
    ASSERT_EQ(noStart.size(), 20u);
    ASSERT_EQ(noEnd.size(), 14u);
    KinsokuBreaker breaker;
    std::set<std::string> foundStart, foundEnd;
    auto test = [&](const std::string& ch) {
        if (breaker.IsNoLineStart(ch)) foundStart.insert(ch);
        if (breaker.IsNoLineEnd(ch)) foundEnd.insert(ch);
    };
    for (int b = 0; b < 256; ++b) test(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // 0xA0 to 0xDF do not lead a two-byte character in Shift-JIS; the loop above has tried
        // them as single bytes.
        if (lead > 0x9F && lead < 0xE0) continue;
        // Trail values that Shift-JIS does not allow are tried too, so a lookup that matched on
        // the lead byte alone would show up as extra entries.
        for (int trail = 0; trail < 256; ++trail)
            test(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    EXPECT_EQ(foundStart, noStart);
    EXPECT_EQ(foundEnd, noEnd);
}

}  // namespace
