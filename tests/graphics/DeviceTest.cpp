/*
 * Checks the life of the graphics device: creation with its fallback, frames with loss and reset,
 * display modes, matrices and state tables, and release. Most tests run on a FakeDevice, whose
 * script chooses the results of device calls and whose log keeps the calls in order; it is built
 * before the device, so creation is logged too. The last two tests use the OpenGL device with a
 * hidden window. A counting resource in the registry shows how often the loss, reset and other
 * broadcasts went out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppServices.h"
#include "graphics/Device.h"
#include "graphics/GraphicsState.h"
#include "graphics/IndexBuffer.h"
#include "graphics/RenderStates.h"
#include "platform/Window.h"
#include "support/FakeDevice.h"
#include "support/HiddenWindow.h"
#include "platform/DeviceTesting.h"

namespace {

// The format asked for, R5G6B5, differs from the fake desktop's X8R8G8B8, so a test can tell which
// of the two ended up in the back buffer.
int CreateDefault(unsigned mode = DISPLAY_WINDOW, D3DFORMAT depth = D3DFMT_D16) {
    return CreateGraphicsDevice(nullptr, mode, 640, 480, D3DFMT_R5G6B5, depth);
}

std::string ResText(int id) { return LoadResText(id); }

// Counts the broadcasts the device makes to the members of its resource registry.
struct CountingResource final : DeviceResource {
    int probe = 0, lose = 0, reset = 0, release = 0;
    void OnDeviceCreated() override { ++probe; }
    void OnLost() override { ++lose; }
    void OnReset() override { ++reset; }
    void OnDeviceReleased() override { ++release; }
};
CountingResource g_hooks;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This assigns the whole object, its base part included, so it is done before the object
        // joins the registry.
        g_hooks = CountingResource();
        Graphics().resources.Join(g_hooks);
    }
    // A FakeDevice local to a test is destroyed before this runs, so the hooks are still joined
    // while the fake goes away.
    void TearDown() override { Graphics().resources.Leave(g_hooks); }
};

TEST_F(DeviceTest, CreationFailures) {
    struct Case {
        const char* name;
        FakeDeviceScript script;
        unsigned mode;
        int want;
        int errorEntry;  // string-table entry of the error text; 0: not checked
        const char* calls;
    };
    FakeDeviceScript noAdapter, deep, halFails, bothFail;
    noAdapter.adapterFails = true;
    deep.desktopFormat = D3DFMT_R8G8B8;
    halFails.halResult = D3DERR_NOTAVAILABLE;
    bothFail.halResult = D3DERR_NOTAVAILABLE;
    bothFail.refResult = D3DERR_OUTOFVIDEOMEMORY;
    // An empty call list means that creation gave up before trying any device type. When both
    // types fail, the result is that of the second try: D3DERR_OUTOFVIDEOMEMORY from the reference
    // type, not D3DERR_NOTAVAILABLE from the hardware type.
    const Case cases[] = {
        {"no adapter", noAdapter, DISPLAY_WINDOW, kDeviceCreateFailed, 1, ""},
        {"24-bit desktop, window", deep, DISPLAY_WINDOW, kDeviceCreateFailed, 2, ""},
        {"24-bit desktop, full screen", deep, DISPLAY_FULLSCREEN_NOVSYNC, kDeviceCreateFailed, 2, ""},
        {"hardware type fails, reference made", halFails, DISPLAY_WINDOW, 0, 0, "CreateDevice HAL 44|CreateDevice REF 44"},
        {"both types fail", bothFail, DISPLAY_WINDOW, D3DERR_OUTOFVIDEOMEMORY, 3,
         "CreateDevice HAL 44|CreateDevice REF 44"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice fake(c.script);
        EXPECT_EQ(CreateGraphicsDevice(nullptr, c.mode, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), c.want);
        if (c.errorEntry) {
            EXPECT_EQ(std::string(GetGraphicsErrorText()), ResText(c.errorEntry));
        }
        EXPECT_EQ(GetDevice3D() != nullptr, c.want == 0);
        std::string calls;
        // A successful creation also logs other calls, such as the one for the quad index buffer,
        // so just the entries that begin with CreateDevice are joined with "|".
        for (const std::string& call : fake.Log().calls)
            if (call.rfind("CreateDevice", 0) == 0) calls += (calls.empty() ? "" : "|") + call;
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(DeviceTest, CreationFailuresSayOnStderrWhichStepFailed) {
    struct Case {
        const char* name;
        FakeDeviceScript script;
        const char* line;
    };
    FakeDeviceScript noAdapter, deep, bothFail;
    noAdapter.adapterFails = true;
    deep.desktopFormat = D3DFMT_R8G8B8;
    bothFail.halResult = D3DERR_NOTAVAILABLE;
    bothFail.refResult = D3DERR_OUTOFVIDEOMEMORY;
    // The code in the last line is D3DERR_OUTOFVIDEOMEMORY, the result of the reference type,
    // printed in hexadecimal.
    const Case cases[] = {
        {"no adapter", noAdapter, "tsuzuri: graphics device: no Direct3D interface\n"},
        {"24-bit desktop", deep, "tsuzuri: graphics device: the desktop is in 24-bit colour, which is not supported\n"},
        {"both types fail", bothFail,
         "tsuzuri: graphics device: creating the 640x480 device failed (result 0x8876017c)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice fake(c.script);
        testing::internal::CaptureStderr();
        CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16);
        // The whole captured text is compared, so a second message or a missing line end would
        // fail the case as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST_F(DeviceTest, VertexProcessingFollowsTheShaderVersion) {
    FakeDeviceScript old;
    old.vertexShaderVersion = D3DVS_VERSION(1, 0);
    FakeDevice fake(old);
    ASSERT_EQ(CreateDefault(), 0);
    // The first logged call is the hardware attempt, and it succeeds. Its flags read 24 here,
    // against 44 with the fake's default shader version.
    EXPECT_EQ(fake.Log().calls.front(), "CreateDevice HAL 24");
    EXPECT_EQ(HasHardwareVertexShader(), 0);
}

TEST_F(DeviceTest, CreationSetsUpTheWindowModeAndTheQuadIndexBuffer) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    const D3DPRESENT_PARAMETERS& p = fake.Log().presentParams.at(0);
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.Windowed, 1);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's, not the one asked for
    EXPECT_EQ(p.EnableAutoDepthStencil, 1);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    // The requested format is not lost: it is kept as the probe format while the back buffer
    // follows the desktop.
    EXPECT_EQ(GetProbeAdapterFormat(), D3DFMT_R5G6B5);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_EQ(HasHardwareVertexShader(), 1);
    EXPECT_EQ(GetClearFlags(), 3u);
    EXPECT_EQ(g_hooks.probe, 1);
    // Six 16-bit indices take 6 * 2 = 12 bytes.
    EXPECT_EQ(fake.Log().Count("CreateIndexBuffer 12 1"), 1);  // managed
    const uint8_t* bytes = static_cast<const uint8_t*>(LockIndexBuffer(GetQuadIndexBuffer(), 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    uint16_t indices[6];
    // The indices are copied out while the buffer is locked, because the pointer must not be used
    // after the unlock.
    std::memcpy(indices, bytes, sizeof indices);
    UnlockIndexBuffer(GetQuadIndexBuffer());
    // Two triangles, 0-1-2 and 2-1-3, share the edge between vertices 1 and 2, so four vertices
    // make one quad.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(DeviceTest, ClearFlagsByDepthFormat) {
    struct Case {
        D3DFORMAT depth;
        DWORD flags;
    };
    // Colour is 1, depth 2 and stencil 4. The formats with stencil bits (S8, S1, S4) give 1 + 2 +
    // 4 = 7, and the others give 3; asking to clear a stencil that does not exist would make the
    // clear fail.
    for (Case c : {Case{D3DFMT_D16, 3}, Case{D3DFMT_D24S8, 7}, Case{D3DFMT_D15S1, 7}, Case{D3DFMT_D24X4S4, 7},
                   Case{D3DFMT_D32, 3}}) {
        SCOPED_TRACE(c.depth);
        FakeDevice fake;
        ASSERT_EQ(CreateDefault(DISPLAY_WINDOW, c.depth), 0);
        EXPECT_EQ(GetClearFlags(), c.flags);
        // Blue 0x1FF is cut to 0xFF. If bit 8 stayed in, it would fall into the green byte, which
        // must remain 02.
        BeginFrame(1, 2, 0x1FF);  // low bytes only
        EXPECT_EQ(fake.Log().Count("Clear " + std::to_string(c.flags) + " ff0102ff"), 1);
    }
}

TEST_F(DeviceTest, LostFramesAreSkippedAndTheNotResetFrameResetsThenDraws) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    SetOrtho2D(640, 480, 1, 2);
    int defaultBuffer = CreateIndexBuffer(24, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ASSERT_NE(defaultBuffer, INVALID_HANDLE);
    // Each BeginFrame below takes the next of these levels: two frames are lost, and the third
    // finds the device ready for a reset.
    fake.Script().cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    // Dropping the calls made during creation leaves the log with just what the frames do.
    fake.Log().calls.clear();

    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_DEVICELOST);
    EXPECT_TRUE(fake.Log().calls.empty());
    EXPECT_EQ(BeginFrame(0, 0, 0), 0);
    // The order matters: default-pool buffers can be made again only after the reset, and the
    // projection is sent again because a reset loses the transforms. The 12-byte quad buffer is
    // not in the list, since managed buffers survive a reset.
    EXPECT_EQ(fake.Log().calls, (std::vector<std::string>{"Reset", "CreateIndexBuffer 24 0", "SetTransform 3",
                                                           "Clear 3 ff000000", "BeginScene"}));
    EXPECT_EQ(g_hooks.lose, 1);
    EXPECT_EQ(g_hooks.reset, 1);
    EXPECT_EQ(fake.Log().transforms[D3DTS_PROJECTION].m[0][0], 1.0f / 320);
    // The handle from before the loss is still good; the new buffer took the place of the old one
    // behind it.
    EXPECT_NE(LockIndexBuffer(defaultBuffer, 0, 0, 0), nullptr);
    EXPECT_EQ(UnlockIndexBuffer(defaultBuffer), D3D_OK);
    fake.Log().calls.clear();
    EXPECT_EQ(EndFrame(), 0);
    EXPECT_EQ(fake.Log().calls, (std::vector<std::string>{"EndScene", "Present"}));
}

TEST_F(DeviceTest, AFailedResetReleasesOnceAndRetriesNextFrame) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    int defaultBuffer = CreateIndexBuffer(24, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    int managedBuffer = GetQuadIndexBuffer();
    fake.Script().cooperativeLevels = {D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET};
    // The first two resets fail, and the third frame finds the list used up and succeeds.
    fake.Script().resetResults = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL};

    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_INVALIDCALL);
    // Default-pool buffers must be released before the reset is tried, so the count has dropped
    // from 2 to 1 even though the reset failed.
    EXPECT_EQ(fake.Log().liveIndexBuffers, 1);  // the managed one stays
    // The handle stays in the table without a buffer: locking gives null and unlocking reports an
    // error, so callers have to check the lock.
    EXPECT_EQ(LockIndexBuffer(defaultBuffer, 0, 0, 0), nullptr);
    EXPECT_EQ(UnlockIndexBuffer(defaultBuffer), D3DERR_INVALIDCALL);
    EXPECT_NE(LockIndexBuffer(managedBuffer, 0, 0, 0), nullptr);
    UnlockIndexBuffer(managedBuffer);
    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(g_hooks.lose, 1);  // not released a second time

    // The third try resets; this time the buffer cannot be made again.
    fake.Script().bufferResults = {D3DERR_OUTOFVIDEOMEMORY};
    // A buffer that cannot be made again does not stop the frame. BeginFrame still returns 0 and
    // the reset broadcast still goes out, but the handle stays without a buffer.
    EXPECT_EQ(BeginFrame(0, 0, 0), 0);
    EXPECT_EQ(g_hooks.reset, 1);
    EXPECT_EQ(LockIndexBuffer(defaultBuffer, 0, 0, 0), nullptr);
    EXPECT_EQ(UnlockIndexBuffer(defaultBuffer), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, OtherCooperativeFailuresAndClearFailuresSkipTheFrame) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    // One level is scripted; after it the fake reports a working device, so the second frame gets
    // as far as the clear.
    fake.Script().cooperativeLevels = {D3DERR_DRIVERINTERNALERROR};
    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_DRIVERINTERNALERROR);
    fake.Script().clearResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_INVALIDCALL);
    // The first frame stops at the level check and the second at the failed clear, so neither
    // opens a scene. An error other than "not reset" must not start a reset.
    EXPECT_EQ(fake.Log().Count("BeginScene"), 0);
    EXPECT_EQ(fake.Log().Count("Reset"), 0);
}

TEST_F(DeviceTest, DisplayModeRoundTripRestoresTheWindow) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    // This is the window's place before it leaves window mode, and the one that has to come back
    // at the end.
    fake.Log().windowRect = {200, 100, 640, 480};
    ASSERT_EQ(ChangeDisplayMode(DISPLAY_FULLSCREEN_NOVSYNC), 0);
    const D3DPRESENT_PARAMETERS full = fake.Log().presentParams.back();
    EXPECT_EQ(full.Windowed, 0);
    EXPECT_EQ(full.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's format, kept from the window
    EXPECT_EQ(full.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(IsFullScreen(), 1);
    EXPECT_TRUE(fake.Log().windowRectsSet.empty());

    // Changing between two full-screen modes must not save the rectangle again. If it did, the
    // return to window mode would place the window at 0, 0 with 1920 x 1080.
    fake.Log().windowRect = {0, 0, 1920, 1080};  // the window while full screen
    ASSERT_EQ(ChangeDisplayMode(DISPLAY_FULLSCREEN_COPY), 0);
    EXPECT_EQ(fake.Log().presentParams.back().SwapEffect, D3DSWAPEFFECT_COPY);
    ASSERT_EQ(ChangeDisplayMode(DISPLAY_WINDOW), 0);
    EXPECT_EQ(fake.Log().presentParams.back().Windowed, 1);
    ASSERT_EQ(fake.Log().windowRectsSet.size(), 1u);
    EXPECT_EQ(fake.Log().windowRectsSet[0].x, 200);
    EXPECT_EQ(fake.Log().windowRectsSet[0].y, 100);
    EXPECT_EQ(fake.Log().windowRectsSet[0].width, 640);
    EXPECT_EQ(IsFullScreen(), 0);

    // A mode outside 0-3 resets with the parameters as they were.
    const D3DPRESENT_PARAMETERS before = fake.Log().presentParams.back();
    ASSERT_EQ(ChangeDisplayMode(7), 0);
    EXPECT_EQ(std::memcmp(&fake.Log().presentParams.back(), &before, sizeof before), 0);
    EXPECT_EQ(GetDisplayMode(), 7u);
    // Full screen, copy, window and mode 7 make one reset each, so the unknown mode also resets
    // the device.
    EXPECT_EQ(fake.Log().Count("Reset"), 4);
}

TEST_F(DeviceTest, AFailedModeChangeKeepsTheNewParametersForTheNextReset) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    fake.Script().resetResults = {D3DERR_INVALIDCALL};
    EXPECT_EQ(ChangeDisplayMode(DISPLAY_FULLSCREEN), D3DERR_INVALIDCALL);
    // The resources were let go before the reset failed. The loss count must still be 1 after the
    // next frame, or they would have been released twice.
    EXPECT_EQ(g_hooks.lose, 1);
    EXPECT_EQ(g_hooks.reset, 0);
    // The device now waits for a reset, which the next frame makes in the new mode.
    EXPECT_EQ(BeginFrame(0, 0, 0), 0);
    EXPECT_EQ(fake.Log().presentParams.back().Windowed, 0);
    EXPECT_EQ(g_hooks.lose, 1);
    EXPECT_EQ(g_hooks.reset, 1);
}

TEST_F(DeviceTest, MatricesAndClipPlanes) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    SetOrtho2D(640, 480, 1, 2);
    const D3DMATRIX* p = GetProjectionMatrix();
    // The scales are 2 / 640 = 1/320 and 2 / 480 = 1/240. With near 1 and far 2, depth is scaled
    // by 1 / (2 - 1) = 1 and moved by -1, which maps near to 0 and far to 1.
    const float want[16] = {1.0f / 320, 0, 0, 0, 0, 1.0f / 240, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p->m[i / 4][i % 4], want[i]) << i;
    // Six planes of four factors a, b, c, d each. For example, 1, 0, 0, 320 is zero at x = -320,
    // the left edge of a view 640 wide, and 0, -1, 0, 240 is zero at y = 240.
    const float planes[24] = {0, 0, 1, 1, 0, 0, -1, 2, 1, 0, 0, 320, -1, 0, 0, 320, 0, -1, 0, 240, 0, 1, 0, 240};
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(GetClipPlanes()[i], planes[i]) << i;

    D3DMATRIX view{};
    // The view is the identity plus a move in its fourth row, so its inverse is the same matrix
    // with the move negated.
    view._11 = view._22 = view._33 = view._44 = 1;
    view._41 = 5, view._42 = -6, view._43 = 7;
    SetViewMatrix(&view);
    EXPECT_FLOAT_EQ(GetInverseViewMatrix()->_41, -5);
    EXPECT_FLOAT_EQ(GetInverseViewMatrix()->_42, 6);
    EXPECT_FLOAT_EQ(GetInverseViewMatrix()->_43, -7);
    EXPECT_FLOAT_EQ(fake.Log().transforms[D3DTS_VIEW]._41, 5);
    // A singular view has the identity as its inverse.
    D3DMATRIX zero{};
    SetViewMatrix(&zero);
    EXPECT_FLOAT_EQ(GetInverseViewMatrix()->_11, 1);
    EXPECT_FLOAT_EQ(GetInverseViewMatrix()->_41, 0);
}

TEST_F(DeviceTest, StateTablesApplyInOrderAndACountOfZeroSetsNothing) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    SetRenderStates(AlphaBlendStates, 0);
    SetRenderStates(AlphaBlendStates, -1);
    EXPECT_EQ(fake.Log().setRenderStateCalls, 0);
    // Both tables are sent in full, 8 states together. The alpha table goes second, so its
    // destination blend is the one left on the device.
    SetRenderStates(AddBlendStates, TableCount(AddBlendStates));
    SetRenderStates(AlphaBlendStates, TableCount(AlphaBlendStates));
    EXPECT_EQ(fake.Log().setRenderStateCalls, 8);
    EXPECT_EQ(fake.Log().renderStates[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(fake.Log().renderStates[D3DRS_CULLMODE], D3DCULL_NONE);
    SetTextureStageStates(0, PointModulateStage, TableCount(PointModulateStage));
    EXPECT_EQ((fake.Log().stageStates[{0, D3DTSS_ALPHAOP}]), D3DTOP_MODULATE);
    EXPECT_EQ((fake.Log().stageStates[{0, D3DTSS_MINFILTER}]), D3DTEXF_POINT);
}

int g_shutdownCalls = 0;
// The callback takes no arguments, so it reports through these globals; -1 means that no buffer
// count was taken.
int g_liveBuffersAtShutdown = -1;
FakeDeviceLog* g_log = nullptr;
void CountShutdown() {
    ++g_shutdownCalls;
    if (g_log) g_liveBuffersAtShutdown = g_log->liveIndexBuffers;
}

TEST_F(DeviceTest, ReleaseRunsTheCallbacksBeforeEmptyingTheTables) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    g_shutdownCalls = 0;
    g_log = &fake.Log();
    AddShutdownCallback(CountShutdown);
    // Together with the quad index buffer this makes two live buffers, the count the callback must
    // still see.
    CreateIndexBuffer(24, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ReleaseGraphicsDevice();
    // The log belongs to the local fake, so the pointer is cleared before a later callback could
    // follow it.
    g_log = nullptr;
    EXPECT_EQ(g_shutdownCalls, 1);
    EXPECT_EQ(g_liveBuffersAtShutdown, 2);
    EXPECT_EQ(fake.Log().liveIndexBuffers, 0);
    // The table itself is emptied, not just the buffers behind its slots, so old handles do not
    // carry over to the next device.
    EXPECT_EQ(IndexBufferTable().SlotCount(), 0);
    EXPECT_EQ(g_hooks.release, 1);
    EXPECT_EQ(fake.Log().calls.back(), "DeviceReleased");
    EXPECT_EQ(GetDevice3D(), nullptr);
    // The callbacks were used up: a second device starts with none.
    ASSERT_EQ(CreateDefault(), 0);
    ReleaseGraphicsDevice();
    EXPECT_EQ(g_shutdownCalls, 1);
}

TEST_F(DeviceTest, ReleasingAfterAFailedCreationDoesNothing) {
    FakeDeviceScript bothFail;
    bothFail.halResult = bothFail.refResult = D3DERR_NOTAVAILABLE;
    FakeDevice fake(bothFail);
    g_shutdownCalls = 0;
    // The callback is added before a creation that fails. As there is no device to release,
    // neither release call may run it.
    AddShutdownCallback(CountShutdown);
    EXPECT_LT(CreateDefault(), 0);
    ReleaseGraphicsDevice();
    ReleaseGraphicsDevice();
    EXPECT_EQ(g_shutdownCalls, 0);
    EXPECT_EQ(g_hooks.release, 0);
    // Without a device BeginFrame reports an error, so the frame is skipped, while EndFrame does
    // nothing and returns 0.
    EXPECT_EQ(BeginFrame(0, 0, 0) < 0, true);
    EXPECT_EQ(EndFrame(), 0);
}

TEST_F(DeviceTest, ForgettingATextureUnbindsItEverywhere) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    // These pointers lead to no texture. That works as long as binding and forgetting just store
    // and compare them.
    auto* a = reinterpret_cast<platform::GpuTexture*>(0x1000);
    auto* b = reinterpret_cast<platform::GpuTexture*>(0x2000);
    SetDeviceTexture(0, a);
    SetDeviceTexture(1, b);
    // The same texture sits in stages 0 and 3, so forgetting it must go through the stages and not
    // stop at the first match.
    SetDeviceTexture(3, a);
    ForgetDeviceTexture(a);
    EXPECT_EQ(GetDevice3D()->GetTexture(0), nullptr);
    EXPECT_EQ(GetDevice3D()->GetTexture(1), b);
    EXPECT_EQ(GetDevice3D()->GetTexture(3), nullptr);
}

TEST_F(DeviceTest, MaxTextureSizeHook) {
    FakeDevice fake;
    ASSERT_EQ(CreateDefault(), 0);
    EXPECT_EQ(GetDeviceCaps().MaxTextureWidth, 2048u);
    // The set size replaces the reported width and height; 0 takes it away again, and the device's
    // own 2048 returns.
    SetMaxTextureSize(256);
    EXPECT_EQ(GetDeviceCaps().MaxTextureWidth, 256u);
    EXPECT_EQ(GetDeviceCaps().MaxTextureHeight, 256u);
    SetMaxTextureSize(0);
    EXPECT_EQ(GetDeviceCaps().MaxTextureWidth, 2048u);
}

// The same life on the OpenGL device: a simulated loss, the reset through the resource
// tables (the device refuses a reset while default-pool buffers live), and the clear.
TEST_F(DeviceTest, OpenGlDeviceSurvivesASimulatedLoss) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("device test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    int defaultBuffer = CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ASSERT_NE(defaultBuffer, INVALID_HANDLE);
    ASSERT_EQ(BeginFrame(0, 0, 0), 0);
    EndFrame();

    // The cast to a reference throws if the device cannot simulate a loss, which fails the test.
    // With a count of 1, one frame is lost and the next one resets.
    dynamic_cast<platform::DeviceLossSimulation&>(*GetDevice3D()).SimulateLoss(1);
    EXPECT_EQ(BeginFrame(0, 0, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(BeginFrame(40, 80, 120), 0);
    EXPECT_EQ(g_hooks.lose, 1);
    EXPECT_EQ(g_hooks.reset, 1);
    EXPECT_NE(LockIndexBuffer(defaultBuffer, 0, 0, 0), nullptr);
    UnlockIndexBuffer(defaultBuffer);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // The pixels are read before EndFrame, while the cleared picture is still in the back buffer.
    ASSERT_EQ(ReadBackBuffer(&pixels, &w, &h), 0);
    // Row 240, column 320 is the middle of the picture. The clear colour 40, 80, 120 is 28, 50, 78
    // in hexadecimal, with full alpha in front.
    EXPECT_EQ(pixels[240 * 640 + 320], 0xFF285078u);
    EndFrame();
    // The device is released here because the window it draws to is destroyed when the test
    // returns.
    ReleaseGraphicsDevice();
}

TEST_F(DeviceTest, OpenGlWindowKeepsItsSizeAcrossAFullScreenRoundTrip) {
    std::unique_ptr<platform::Window> window = MakeHiddenWindow("device test");
    ASSERT_TRUE(window);
    ASSERT_EQ(CreateGraphicsDevice(window.get(), DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    int w = 0, h = 0;
    // The size is measured and not taken as 640 x 480, since the drawable area may differ from the
    // size asked for.
    window->GetDrawableSize(w, h);
    ASSERT_EQ(ChangeDisplayMode(DISPLAY_FULLSCREEN_NOVSYNC), 0);
    EXPECT_EQ(IsFullScreen(), 1);
    ASSERT_EQ(BeginFrame(0, 0, 0), 0);
    EndFrame();
    ASSERT_EQ(ChangeDisplayMode(DISPLAY_WINDOW), 0);
    int w2 = 0, h2 = 0;
    window->GetDrawableSize(w2, h2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    // The back buffer stays 640 x 480 whatever the window.
    ASSERT_EQ(BeginFrame(0, 0, 0), 0);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(ReadBackBuffer(&pixels, &w2, &h2), 0);
    EXPECT_EQ(w2, 640);
    EXPECT_EQ(h2, 480);
    EndFrame();
    ReleaseGraphicsDevice();
}

}  // namespace
