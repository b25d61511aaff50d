/*
 * Checks id handling in SoundTable: new ids count up from 0, and bad or repeated deletes change
 * nothing.
 */
#include <gtest/gtest.h>

#include "sound/SoundTable.h"
#include "sound/StreamSound.h"

TEST(SoundTable, ReusesTheLastFreedIdFirst) {
    SoundTable table;
    EXPECT_EQ(table.CreateStatic(), 0);
    EXPECT_EQ(table.CreateStream(), 1);
    EXPECT_EQ(table.CreateStatic(), 2);
    EXPECT_NE(dynamic_cast<StreamSound*>(table.Get(1)), nullptr);
    EXPECT_NE(dynamic_cast<StaticSound*>(table.Get(2)), nullptr);

    // Freed in the order 2, 0, so the creates below return 0, 2 and then the new id 3.
    table.Delete(2);
    table.Delete(0);
    table.Delete(0);  // freed once only
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(3), nullptr);
    table.Delete(-1);
    table.Delete(3);
    EXPECT_EQ(table.CreateStatic(), 0);
    EXPECT_EQ(table.CreateStatic(), 2);
    EXPECT_EQ(table.CreateStatic(), 3);

    // Numbering restarts at 0, not at the freed 1.
    table.Delete(1);
    table.DeleteAll();
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.CreateStream(), 0);
}
