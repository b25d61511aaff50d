/*
 * Tests BoneAnimation's BeginSkinnedDraw and EndSkinnedDraw against a FakeDevice. Begin picks a
 * bone shader from the vertex format and the toon flag, sets the blend states and loads the
 * constants, with the skin matrices from c9 on; End turns blending off and puts back what Begin
 * saved. Start has to come first in each test, since it makes the device, the shaders and the
 * posed animation. The last test sends a skinned model through DrawMgr and the shared model slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Device.h"
#include "graphics/DrawItem.h"
#include "graphics/Draw3DServices.h"
#include "graphics/DrawMgr.h"
#include "graphics/VertexShader.h"
#include "platform/Math.h"
#include "scene3d/BoneAnimation.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Scene3D.h"
#include "support/BoneFileMatrix.h"
#include "support/FakeDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

// Two skin matrices: root (matrix 0) -> child (matrix 1).
std::vector<uint8_t> TwoMatrixFile() {
    writers::BoneFile f;
    f.frames = 1;
    f.bones = 2;
    f.matrices = 2;
    f.bind = {FileMatrix(platform::MatrixTranslation(1, 0, 0)), FileMatrix(platform::MatrixTranslation(0, 2, 0))};
    f.nodes = {writers::BoneFileNode{0, 0, 1, "root"}, writers::BoneFileNode{1, 1, 0, "child"}};
    f.keys = {writers::KeyAt(0, 0, 5), writers::KeyAt(3, 0, 0)};
    return f.Bytes();
}

// A device with the eight bone shaders made from a minimal function, and a posed animation.
class SkinnedDrawTest : public ::testing::Test {
protected:
    // The order matters: the fake has to be in place before the device is created, the device
    // before its shaders, and the frame set before the local matrices are built. Version 1.1 gives
    // hardware shaders, 0 gives software processing.
    void Start(DWORD vertexShaderVersion) {
        FakeDeviceScript script;
        script.vertexShaderVersion = vertexShaderVersion;
        fake_ = std::make_unique<FakeDevice>(script);
        ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
        const DWORD function[] = {D3DVS_VERSION(1, 1), D3DVS_END_TOKEN};
        for (int i = 0; i < kBoneShaderCount; ++i)
            BoneShaderHandles()[i] = CreateVertexShaderFromMemory(function, sizeof function, kBoneShaderDeclarations[i]);
        dir_.Write("two.anm", TwoMatrixFile());
        ASSERT_EQ(anim_.LoadFromFile("two.anm"), 1);
        anim_.SetFrame(0);
        anim_.BuildLocalMatrices();
    }
    void TearDown() override {
        Object3DTable().Clear();
        // The handle array is global; -1 keeps the next test from using shader handles that belong
        // to this device.
        for (int i = 0; i < kBoneShaderCount; ++i) BoneShaderHandles()[i] = -1;
        fake_.reset();
    }
    DWORD DeviceShader(int index) { return VertexShaderTable().Get(BoneShaderHandles()[index])->DeviceHandle(); }
    // Four floats make one register, so C(9) starts at float 36.
    const float* C(int reg) { return &fake_->Log().constants[static_cast<size_t>(reg) * 4]; }
    void Begin(DWORD fvf, float k, int toon, bool expectOk = true) {
        EXPECT_EQ(anim_.BeginSkinnedDraw(fvf, &projection_, kDown, k, kAmbient, kDiffuse, toon), expectOk);
    }

    static constexpr float kDown[3] = {0, -1, 0};
    static constexpr float kAmbient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    static constexpr float kDiffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    TempDir dir_;
    ScopedProgramFolder folder_{dir_};
    std::unique_ptr<FakeDevice> fake_;
    BoneAnimation anim_;
    D3DMATRIX projection_ = platform::MatrixOrthoLH(640, 480, 1, 2);
};

TEST_F(SkinnedDrawTest, TwoBonesLoadsTheShaderStatesAndConstants) {
    Start(D3DVS_VERSION(1, 1));
    Begin(0x1118, 0.25f, 0);
    FakeDeviceLog& log = fake_->Log();
    EXPECT_EQ(log.vertexShader, DeviceShader(1));
    EXPECT_EQ(log.renderStates[D3DRS_VERTEXBLEND], D3DVBF_1WEIGHTS);
    EXPECT_EQ(log.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE], 1u);
    // Index bytes reach the shader as byte / 255, and c0.w turns them back into register offsets
    // at three registers a matrix: byte 1 gives 765.01 / 255, just over 3, which leads from c9 to
    // c12. The 0.01 above 3 * 255 keeps rounding from dropping the offset to 2.
    const float c0[4] = {1, 0.25f, 0, 765.01f};
    const float s = 1 / std::sqrt(2.0f);
    // The values equal (0, 1, 0, 1), the reversed light direction with a w of 1, scaled to length
    // 1.
    const float c1[4] = {0, s, 0, s};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(C(0)[i], c0[i]);
        EXPECT_FLOAT_EQ(C(1)[i], c1[i]);
        EXPECT_FLOAT_EQ(C(7)[i], kAmbient[i]);
        EXPECT_FLOAT_EQ(C(8)[i], kDiffuse[i]);
        // The registers hold the columns of the row-vector matrix, so a shader gets each part of
        // the result with one dot product; hence the swapped indices.
        for (int row = 0; row < 4; ++row) EXPECT_FLOAT_EQ(C(2 + row)[i], projection_.m[i][row]);
    }
    // Three registers per skin matrix: its transposed rows, c9-c14 for two matrices.
    for (int m = 0; m < 2; ++m)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(C(9 + 3 * m + row)[col], anim_.SkinMatrices()[m].m[col][row]);
    EXPECT_EQ(log.Count("SetVertexShaderConstant 9 3"), 1);
    EXPECT_EQ(log.Count("SetVertexShaderConstant 12 3"), 1);
    EXPECT_EQ(log.Count("SetVertexShaderConstant 15"), 0);
    EXPECT_EQ(log.Count("SetVertexShaderConstant 6"), 0);
    // Hardware shaders: the software-processing state is neither read nor changed.
    EXPECT_EQ(log.renderStates.count(D3DRS_SOFTWAREVERTEXPROCESSING), 0u);
    anim_.EndSkinnedDraw();
    EXPECT_EQ(log.renderStates.count(D3DRS_SOFTWAREVERTEXPROCESSING), 0u);
    EXPECT_EQ(log.renderStates[D3DRS_VERTEXBLEND], D3DVBF_DISABLE);
    EXPECT_EQ(log.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE], 0u);

    // The toon flag picks the toon variant; c0 keeps its other parts and takes the new k.
    Begin(0x1118, 2.0f, 1);
    // The toon variants sit four places after the plain shaders: 1 + 4 is 5.
    EXPECT_EQ(log.vertexShader, DeviceShader(5));
    EXPECT_FLOAT_EQ(C(0)[1], 2.0f);
    EXPECT_FLOAT_EQ(C(0)[3], 765.01f);
    anim_.EndSkinnedDraw();
    const struct {
        DWORD fvf;
        int shader;
        DWORD blend;
    } formats[] = {{0x1116, 0, D3DVBF_DISABLE}, {0x111A, 2, D3DVBF_2WEIGHTS}, {0x111C, 3, D3DVBF_3WEIGHTS}};
    // The position bits of the format give the number of stored weights, from none at 0x1116 to
    // three at 0x111C. The last bone takes the remaining weight, so shader n blends n + 1 bones
    // and 0x1116 needs no blending.
    for (const auto& f : formats) {
        Begin(f.fvf, 1, 0);
        EXPECT_EQ(log.vertexShader, DeviceShader(f.shader));
        EXPECT_EQ(log.renderStates[D3DRS_VERTEXBLEND], f.blend);
        anim_.EndSkinnedDraw();
    }
}

TEST_F(SkinnedDrawTest, SoftwareProcessingIsSavedAndRestored) {
    Start(0);
    // 7 is neither 0 nor 1, so the check after EndSkinnedDraw can tell a restored value from one
    // that End sets itself.
    GetDevice3D()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 7);
    Begin(0x1116, 1, 0);
    FakeDeviceLog& log = fake_->Log();
    EXPECT_EQ(log.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING], 1u);
    anim_.EndSkinnedDraw();
    EXPECT_EQ(log.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING], 7u);
}

TEST_F(SkinnedDrawTest, OtherVertexFormatsSetNothing) {
    Start(0);
    GetDevice3D()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 7);
    FakeDeviceLog& log = fake_->Log();
    const DWORD shaderBefore = log.vertexShader;
    // Each format misses part of the pattern: 0x112 and 0x2118 lack the 0x1000 bit for packed
    // index bytes, 0x1114 has transformed positions, and 0x111E has one blend value more than
    // 0x111C.
    for (DWORD fvf : {0u, 0x112u, 0x1114u, 0x111Eu, 0x2118u}) {
        SCOPED_TRACE(fvf);
        Begin(fvf, 1, 0, false);
        EXPECT_EQ(log.Count("SetVertexShaderConstant"), 0);
        EXPECT_EQ(log.renderStates.count(D3DRS_VERTEXBLEND), 0u);
        EXPECT_EQ(log.vertexShader, shaderBefore);
    }
    // A begin that changed nothing leaves nothing to restore.
    GetDevice3D()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 3);
    // Had a refused Begin saved the 7, this End would write it over the 3.
    anim_.EndSkinnedDraw();
    EXPECT_EQ(log.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING], 3u);
    // A cleared animation loads no skin matrices.
    anim_.Clear();
    // Begin still succeeds without skin matrices. No earlier Begin in this test got as far as
    // loading constants, so the count stays 0.
    Begin(0x1118, 1, 0);
    EXPECT_EQ(log.Count("SetVertexShaderConstant 9"), 0);
}

// A 3D object that logs what the draw manager asks of it.
class SkinnedObject final : public Object3D {
public:
    // No destructor writes to the borrowed log, because TearDown empties the object table after
    // the test's own log has gone.
    explicit SkinnedObject(std::vector<std::string>* log) : log_(log) {}
    void Draw() override { log_->push_back("Draw"); }
    void Setup() override { log_->push_back("Setup"); }
    void SetupSkin() override { log_->push_back("SetupSkin"); }
    DWORD GetFVF() override { return 0x1118; }
    int SetupBones() override { return 0; }

private:
    std::vector<std::string>* log_;
};

TEST_F(SkinnedDrawTest, SkinModelItemDrawsThroughTheModelSlot) {
    Start(D3DVS_VERSION(1, 1));
    // The 3D side behind the draw manager for this test only.
    struct Installed {
        // The model slot and the services are global. Undoing the changes in a destructor covers
        // the early return of a failed ASSERT, and it runs before TearDown takes the fake device
        // away.
        Installed() { InstallDraw3DServices(); }
        ~Installed() {
            GetModelSlot3D().Animation().Clear();
            GetModelSlot3D().Sphere() = BoundingSphere();
            SetDraw3DServices(nullptr);
        }
    } installed;
    ASSERT_EQ(GetModelSlot3D().Animation().LoadFromFile("two.anm"), 1);
    std::vector<std::string> objectLog;
    ASSERT_EQ(Object3DTable().Add(std::make_unique<SkinnedObject>(&objectLog)), 0);
    SetOrtho2D(640, 480, 1, 2);
    D3DMATRIX view = platform::MatrixIdentity();
    view._43 = 1.5f;
    SetViewMatrix(&view);
    auto mgr = std::make_unique<DrawMgr>(GetGraphicsDevice());
    mgr->SetModelHandle(0);
    SkinModelItem* item = mgr->SkinModel(0);
    item->sheet = -1;
    item->light = -1;
    item->animation = 0;
    item->frameA = 0;
    item->frameB = 0;
    item->weight = 0;
    item->worldMode = SkinModelItem::kWorldOrdinary;
    item->SetPosition(0, 0, 0);
    item->SetRotation(0, 0, 0);
    item->SetScale(1, 1, 1);
    struct Case {
        const char* name;
        D3DVECTOR center;  // the sphere's; its radius is 1
        std::vector<std::string> want;
    };
    // The view is 640 wide and reaches 320 to either side, so a sphere of radius 1 at x -1000 is
    // far outside. A culled item must neither call the object nor load matrices.
    const Case cases[] = {
        {"visible", {0, 0, 0}, {"SetupSkin", "Draw"}},
        {"culled", {-1000, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objectLog.clear();
        fake_->Log().calls.clear();
        GetModelSlot3D().Sphere().center = c.center;
        GetModelSlot3D().Sphere().surfacePoint = {c.center.x, c.center.y + 1, c.center.z};
        mgr->InsertItem(DRAWLIST_OPAQUE, ITEM_SKIN_MODEL, 0, 0.5f);
        mgr->Draw();
        EXPECT_EQ(objectLog, c.want);
        EXPECT_EQ(fake_->Log().Count("SetVertexShaderConstant 12 3"), c.want.empty() ? 0 : 1);
    }
    EXPECT_EQ(fake_->Log().renderStates[D3DRS_VERTEXBLEND], D3DVBF_DISABLE);
}

}  // namespace
