#include <gtest/gtest.h>

#include <string>

#include "core/EngineConstants.h"

namespace {

// Data made by other tools carries these keys; a changed byte here locks every save out.
TEST(EngineConstants, KeyRecordsHoldTheFixedKeys) {
    struct Case {
        const char* name;
        const uint8_t* record;
        std::string want;
    };
    const Case cases[] = {
        {"record 1", kKeyRecord1, "KORVA-SAVE"},
        {"record 2", kKeyRecord2, "KORVA-LIST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = c.record[0] | (c.record[1] << 8);
        ASSERT_EQ(length, 10);
        std::string key;
        for (int i = 0; i < length; ++i) key += static_cast<char>(c.record[2 + i] ^ kKeyRecordXor);
        EXPECT_EQ(key, c.want);
    }
}

}  // namespace
