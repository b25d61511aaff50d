/*
 * Checks how ScriptStringTable turns keyed bytes into texts: the key is subtracted from each byte,
 * a byte equal to the key closes a text, and GetAt answers an index out of range with an empty
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EngineConstants.h"
#include "script/ScriptStringTable.h"

namespace {

constexpr uint8_t k = kScriptStringKey;

TEST(ScriptStringTable, ParsesStoredBytesIntoTexts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        std::vector<std::string> texts;
    };
    // The wrap-around case shows the arithmetic is modulo 256: 0x00 comes out as 0x95, so the key
    // is 0x6B, and 0x6A less 0x6B gives 0xFF.
    const Case cases[] = {
        {"two texts, the last one unterminated", {'A' + k, 'B' + k, k, 'C' + k}, {"AB", "C"}},
        {"a key byte at the end adds no empty text", {'A' + k, k}, {"A"}},
        {"two key bytes in a row make an empty text", {'A' + k, k, k, 'B' + k}, {"A", "", "B"}},
        {"only key bytes", {k, k}, {"", ""}},
        {"no bytes", {}, {}},
        {"bytes below the key wrap around", {0x00, 0x6A, k}, {"\x95\xFF"}},
        {"Shift-JIS bytes", {0x82 + k, (0xA0 + k) & 0xFF}, {"\x82\xA0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptStringTable table;
        table.Parse(c.stored.data(), c.stored.size());
        ASSERT_EQ(table.Count(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(table.GetAt(static_cast<int32_t>(i)), c.texts[i]);
        EXPECT_EQ(table.GetAt(static_cast<int32_t>(c.texts.size())), "");
        EXPECT_EQ(table.GetAt(-1), "");
    }
}

TEST(ScriptStringTable, ParseReplacesAndUsesTheSharedKey) {
    ScriptStringTable table;
    const uint8_t first[] = {'X' + k};
    table.Parse(first, sizeof first);
    SetScriptStringKey(0x10);
    const uint8_t second[] = {'a' + 0x10, 0x10, 'b' + 0x10};
    table.Parse(second, sizeof second);
    // The key is shared state, so it goes back before the checks; an ASSERT that returned early
    // would otherwise leave 0x10 in place for later tests.
    SetScriptStringKey(kScriptStringKey);
    ASSERT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.GetAt(0), "a");
    EXPECT_EQ(table.GetAt(1), "b");
    table.Clear();
    EXPECT_EQ(table.GetAt(0), "");
}

}  // namespace
