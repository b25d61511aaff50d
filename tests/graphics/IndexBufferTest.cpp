/*
 * Checks index and vertex buffers against a fake device that logs creations and can be scripted to
 * fail. The fixture starts a graphics device for each test, and the tests then create buffers,
 * lose or reset them, and compare contents, handles and log counts. Managed buffers must survive a
 * loss untouched, while those in the default pool are dropped and made again under the same
 * handle.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/Device.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"
#include "support/FakeDevice.h"

namespace {

class IndexBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0); }
    FakeDevice fake_;
};

void Fill(int handle, uint8_t value) {
    auto* bytes = static_cast<uint8_t*>(LockIndexBuffer(handle, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    // Writes 8 bytes, so the buffer must be at least that long; both callers create theirs with 8.
    std::memset(bytes, value, 8);
    UnlockIndexBuffer(handle);
}

uint8_t FirstByte(int handle) {
    auto* bytes = static_cast<uint8_t*>(LockIndexBuffer(handle, 0, 0, 0));
    // Differs from the 7 the test writes, so a failed lock cannot pass for kept contents.
    if (!bytes) return 0xEE;
    uint8_t first = bytes[0];
    UnlockIndexBuffer(handle);
    return first;
}

TEST_F(IndexBufferTest, ManagedBuffersKeepTheirContentsThroughAResetAndDefaultOnesComeBackNew) {
    int managed = CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    int fresh = CreateIndexBuffer(8, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT);
    Fill(managed, 7);
    Fill(fresh, 7);
    ASSERT_EQ(ResetDevice(), 0);
    EXPECT_EQ(FirstByte(managed), 7);
    ASSERT_NE(GetIndexBuffer(fresh)->Buffer(), nullptr);
    EXPECT_EQ(GetIndexBuffer(fresh)->Buffer()->Format(), D3DFMT_INDEX32);
    // The last number in the log matches the pool: the default buffer (0) was created twice, the
    // managed one (1) once.
    EXPECT_EQ(fake_.Log().Count("CreateIndexBuffer 8 0"), 2);
    EXPECT_EQ(fake_.Log().Count("CreateIndexBuffer 8 1"), 1);
}

TEST_F(IndexBufferTest, BadHandlesAndFailedCreation) {
    for (int handle : {-1, 99}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(LockIndexBuffer(handle, 0, 0, 0), nullptr);
        EXPECT_EQ(UnlockIndexBuffer(handle), D3DERR_INVALIDCALL);
    }
    // Taken before the scripted failure, which must not leave a slot behind.
    int slots = IndexBufferTable().SlotCount();
    fake_.Script().bufferResults = {D3DERR_OUTOFVIDEOMEMORY};
    EXPECT_EQ(CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED), INVALID_HANDLE);
    EXPECT_EQ(IndexBufferTable().SlotCount(), slots);
    // A lock outside the buffer fails, and so does an unlock without a lock.
    int handle = CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    // 4 + 8 reaches past the 8 bytes, while 4 + 4 below ends exactly at the end and is allowed.
    EXPECT_EQ(LockIndexBuffer(handle, 0, 4, 8), nullptr);
    EXPECT_EQ(UnlockIndexBuffer(handle), D3DERR_INVALIDCALL);
    EXPECT_NE(LockIndexBuffer(handle, 0, 4, 4), nullptr);
    EXPECT_EQ(UnlockIndexBuffer(handle), D3D_OK);
}

TEST_F(IndexBufferTest, VertexBuffersFollowTheSameLossRules) {
    auto managed = std::make_unique<VertexBuffer>();
    auto fresh = std::make_unique<VertexBuffer>();
    ASSERT_EQ(managed->Create(4, 28, 0, 0x144, D3DPOOL_MANAGED), D3D_OK);
    ASSERT_EQ(fresh->Create(4, 28, 0, 0x144, D3DPOOL_DEFAULT), D3D_OK);
    EXPECT_EQ(fresh->Create(0, 28, 0, 0x144, D3DPOOL_DEFAULT), D3DERR_INVALIDCALL);
    // 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(fresh->Create(0x10000, 0x10000, 0, 0x144, D3DPOOL_DEFAULT), D3DERR_INVALIDCALL);
    // The table takes ownership, so from here the buffers are reached by handle and not through
    // the moved-from pointers.
    VertexBufferTable().Add(std::move(managed));
    int freshHandle = VertexBufferTable().Add(std::move(fresh));
    LoseAllVertexBuffers();
    EXPECT_EQ(GetVertexBuffer(freshHandle)->Buffer(), nullptr);
    EXPECT_EQ(fake_.Log().liveVertexBuffers, 1);
    ResetAllVertexBuffers();
    ASSERT_NE(GetVertexBuffer(freshHandle)->Buffer(), nullptr);
    // 4 vertices of 28 bytes, so the size survived the loss.
    EXPECT_EQ(GetVertexBuffer(freshHandle)->Buffer()->Length(), 112u);
    EXPECT_EQ(fake_.Log().Count("CreateVertexBuffer 112 0"), 2);
    ReleaseGraphicsDevice();
    EXPECT_EQ(VertexBufferTable().SlotCount(), 0);
    EXPECT_EQ(fake_.Log().liveVertexBuffers, 0);
}

}  // namespace
