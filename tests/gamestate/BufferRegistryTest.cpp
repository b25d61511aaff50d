/*
 * Registers addresses of locals to check that a repeated address shares one id with a reference
 * count, and that the release of the last reference returns 1. The handle test then lets two
 * handles share a heap buffer, which must outlive the first one to go.
 */
#include "gamestate/BufferRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(BufferRegistry, CountsReferencesAndNeverReusesIds) {
    int a = 0, b = 0;
    const int idA = BufferRegistry::Register(&a);
    EXPECT_GE(idA, 1);
    EXPECT_EQ(BufferRegistry::Register(&a), idA) << "a listed address keeps its id";
    const int idB = BufferRegistry::Register(&b);
    EXPECT_EQ(idB, idA + 1);

    EXPECT_EQ(BufferRegistry::Release(idA), 0) << "one reference is left";
    EXPECT_EQ(BufferRegistry::Release(idA), 1) << "the last reference";
    EXPECT_EQ(BufferRegistry::Release(idA), 0) << "no longer listed";
    EXPECT_EQ(BufferRegistry::Release(0), 0);
    EXPECT_EQ(BufferRegistry::Register(&a), idB + 1) << "ids are not reused";
    // Here idB + 1 is the second id of a, so no entry for these locals outlives them.
    BufferRegistry::Release(idB + 1);
    BufferRegistry::Release(idB);
}

TEST(BufferRegistry, TheLastHandleDeletesTheBuffer) {
    // Two handles on one buffer: the sanitizer run catches a double delete or a leak.
    uint8_t* buffer = new uint8_t[16];
    BufferHandle first(buffer);
    {
        BufferHandle second(buffer);
        EXPECT_EQ(second.Get(), buffer);
    }
    buffer[0] = 1;  // still alive for the first handle
    first.Reset();
    EXPECT_EQ(first.Get(), nullptr);
    // A handle already reset holds nothing, so a second Reset must not release again.
    first.Reset();
    BufferHandle none(nullptr);
    EXPECT_EQ(none.Get(), nullptr);
}

}  // namespace
