/*
 * Tests that bounding volumes, bounding-box trees and the renderer above them draw just what the
 * clip planes let through. The first test calls the two IsVisible methods directly. The tree tests
 * draw the small tree from BuildTree on a FakeDevice and compare the DrawIndexedPrimitive lines in
 * its log, while a LoggedObject in the shared object table records the calls it gets and its own
 * deletion. The last two tests cover that table when it dies before a model and when it is asked
 * for unknown handles.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Device.h"
#include "platform/Math.h"
#include "scene3d/BTreeModel.h"
#include "scene3d/BoundingBox.h"
#include "scene3d/ModelRenderer.h"
#include "scene3d/Scene3D.h"
#include "support/FakeDevice.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "graphics/GraphicsState.h"
#include "scene3d/Scene3DState.h"

namespace {

// Plane 0 keeps x >= 0; the other five are far away.
const float kPlanes[24] = {1, 0, 0, 0, 0, 1, 0, 100, 0, -1, 0, 100, 0, 0, 1, 100, 0, 0, -1, 100, -1, 0, 0, 100};

D3DMATRIX Identity() { return platform::MatrixIdentity(); }

// A volume is hidden when it lies entirely on the negative side of one plane; with the other
// planes 100 units off, x alone decides here. The turned box also pins the matrix order: a is
// applied before b.
TEST(Culling, VolumesAreOutsideOnlyWhollyBehindOnePlane) {
    const D3DMATRIX quarterTurn = platform::MatrixRotationZ(1.5707964f);
    struct Case {
        const char* name;
        bool sphere;
        D3DVECTOR center;
        D3DVECTOR edges[3];  // the box's; for a sphere, edges[0] is the offset to the surface
        D3DMATRIX a, b;
        int visible;
    };
    // A sphere is hidden once its centre is further behind than its radius: -0.5 + 1 is visible,
    // -1.5 + 1 is not. Scaling y by 2 doubles the fourth sphere's radius, and -1.5 + 2 reaches in.
    // A box extends half of edges[1] to either side: -0.9 + 1 is 0.1, but -1.1 + 1 is -0.1. The
    // quarter turn swings the edge of length 2 onto y and one of length 1 onto x, so -0.9 + 0.5
    // stays behind.
    const std::vector<Case> cases = {
        {"sphere 0.5 behind", true, {-0.5f, 0, 0}, {{0, 1, 0}}, Identity(), Identity(), 1},
        {"sphere 1.5 behind", true, {-1.5f, 0, 0}, {{0, 1, 0}}, Identity(), Identity(), 0},
        {"sphere moved behind by a", true, {0, 0, 0}, {{0, 0, 1}}, platform::MatrixTranslation(-1.5f, 0, 0),
         Identity(), 0},
        {"sphere scaled by b reaches in", true, {-1.5f, 0, 0}, {{0, 1, 0}}, Identity(),
         platform::MatrixScaling(1, 2, 1), 1},
        {"box straddling across e1", false, {-0.4f, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Identity(), Identity(),
         1},
        {"box wholly behind", false, {-2, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Identity(), Identity(), 0},
        {"box reaching in along e2", false, {-0.9f, 0, 0}, {{0, 1, 0}, {2, 0, 0}, {0, 0, 1}}, Identity(), Identity(),
         1},
        {"box short of the plane along e2", false, {-1.1f, 0, 0}, {{0, 1, 0}, {2, 0, 0}, {0, 0, 1}}, Identity(),
         Identity(), 0},
        {"box along x reaches in", false, {0, 0, 0}, {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Identity(),
         platform::MatrixTranslation(-0.9f, 0, 0), 1},
        {"same box turned a quarter is behind", false, {0, 0, 0}, {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, quarterTurn,
         platform::MatrixTranslation(-0.9f, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sphere) {
            BoundingSphere s;
            s.center = c.center;
            s.surfacePoint = {c.center.x + c.edges[0].x, c.center.y + c.edges[0].y, c.center.z + c.edges[0].z};
            EXPECT_EQ(s.IsVisible(c.a, c.b, kPlanes), c.visible);
        } else {
            BoundingBox box;
            box.center = c.center;
            for (int i = 0; i < 3; ++i) box.edges[i] = c.edges[i];
            EXPECT_EQ(box.IsVisible(c.a, c.b, kPlanes), c.visible);
        }
    }
}

// A 3D object that says what it was asked to do.
class LoggedObject final : public Object3D {
public:
    // A model skips an object whose drawable flag is 0, so it is set here. The log is borrowed and
    // must outlive the object, whose destructor still writes to it.
    explicit LoggedObject(std::vector<std::string>* log) : log_(log) { drawable = 1; }
    ~LoggedObject() override { log_->push_back("Deleted"); }
    void Draw() override { log_->push_back("Draw"); }
    void Setup() override { log_->push_back("Setup"); }
    void SetupSkin() override { log_->push_back("SetupSkin"); }
    DWORD GetFVF() override { return 0; }
    int SetupBones() override { return 0; }

private:
    std::vector<std::string>* log_;
};

class TreeModelTest : public ::testing::Test {
protected:
    TreeModelTest() {
        EXPECT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    }
    ~TreeModelTest() override {
        // Objects left in the global table go while the device still exists. A test's local log is
        // already gone by now, so objects that write to one must be deleted within the test body.
        Object3DTable().Clear();
        ReleaseGraphicsDevice();
    }

    std::vector<std::string> Draws() {
        std::vector<std::string> out;
        for (const std::string& call : fake_.Log().calls)
            if (call.rfind("DrawIndexedPrimitive ", 0) == 0) out.push_back(call);
        return out;
    }

    // root: a leaf of two triangles, and an inner node holding a leaf behind plane 0 and an
    // empty leaf.
    static void BuildTree(BTreeNode& root) {
        root.box.center = {5, 0, 0};
        root.box.edges[0] = {20, 0, 0};
        root.children[0] = std::make_unique<BTreeNode>();
        BTreeNode& leaf = *root.children[0];
        leaf.box.center = {1, 0, 0};
        leaf.box.edges[0] = {1, 0, 0};
        leaf.startIndex = 6;
        leaf.primitiveCount = 2;
        leaf.minVertexIndex = 3;
        leaf.vertexCount = 4;
        root.children[1] = std::make_unique<BTreeNode>();
        BTreeNode& inner = *root.children[1];
        inner.box = root.box;
        inner.children[0] = std::make_unique<BTreeNode>();
        // This leaf is behind plane 0 and also far outside the 640-wide view of the renderer test;
        // its 9 triangles would show as a second draw call.
        inner.children[0]->box.center = {-1000, 0, 0};
        inner.children[0]->primitiveCount = 9;
        inner.children[1] = std::make_unique<BTreeNode>();
        inner.children[1]->box = root.box;  // visible, but no triangles and no children
    }

    FakeDevice fake_;
};

TEST_F(TreeModelTest, DrawsTheVisibleLeavesOnly) {
    BTreeNode root;
    BuildTree(root);
    root.Draw(Identity(), Identity(), kPlanes);
    // The logged numbers are D3DPT_TRIANGLELIST (4), minVertexIndex 3, vertexCount 4, startIndex 6
    // and primitiveCount 2. A single line means that neither the culled leaf nor the empty one
    // made a call.
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive 4 3 4 6 2"});
    // The whole tree behind the plane draws nothing.
    root.Draw(platform::MatrixTranslation(-100, 0, 0), Identity(), kPlanes);
    EXPECT_EQ(Draws().size(), 1u);
    root.DeleteChildren();
    EXPECT_EQ(root.children[0], nullptr);
}

TEST_F(TreeModelTest, ModelsDrawOnlyADrawableObjectAndDeleteIt) {
    std::vector<std::string> log;
    {
        BTreeModel model;
        BuildTree(model.root);
        model.Draw(Identity(), Identity(), kPlanes);  // handle -1
        EXPECT_TRUE(Draws().empty());
        model.handle = Object3DTable().Add(std::make_unique<LoggedObject>(&log));
        Object3DTable().Get(model.handle)->drawable = 0;
        model.Draw(Identity(), Identity(), kPlanes);
        EXPECT_TRUE(Draws().empty());
        Object3DTable().Get(model.handle)->drawable = 1;
        model.Draw(Identity(), Identity(), kPlanes);
        EXPECT_EQ(Draws().size(), 1u);
    }
    // The model's destructor deleted its object. Nothing else is logged, so the model drew from
    // its tree and called neither Setup nor Draw on the object.
    EXPECT_EQ(log, std::vector<std::string>{"Deleted"});
    EXPECT_EQ(Object3DTable().Get(0), nullptr);
}

// Both models get the same tree and a drawable object, so a renderer that went past model 0 would
// log a second Setup and a second draw call.
TEST_F(TreeModelTest, RendererDrawsModelZeroWhileEnabled) {
    std::vector<std::string> log;
    ModelRenderer renderer;
    renderer.WorldTransform().Reset();
    renderer.WorldTransform().BuildWorld();
    for (int i = 0; i < 2; ++i) {
        BTreeModel& model = renderer.Model(i);
        BuildTree(model.root);
        model.handle = Object3DTable().Add(std::make_unique<LoggedObject>(&log));
    }
    const float* planes = GetClipPlanes();
    ASSERT_NE(planes, nullptr);
    renderer.Draw();  // not enabled
    EXPECT_TRUE(log.empty());
    // Draw from the device's view volume: the plain 2D set-up sees the leaf at the origin.
    SetOrtho2D(640, 480, 1, 2);
    D3DMATRIX view = Identity();
    view._43 = 1.5f;
    SetViewMatrix(&view);
    renderer.SetEnabled(1);
    renderer.Draw();
    EXPECT_EQ(log, std::vector<std::string>{"Setup"});
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitive 4 3 4 6 2"});
    renderer.Release();
    // One Setup from the draw plus a Deleted from each of the two objects: Release also empties
    // the model that is not drawn.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(renderer.Model(0).handle, -1);
    EXPECT_EQ(renderer.Model(1).handle, -1);
}

// A model made before the engine outlives it at exit: its release must find no table rather
// than a dead one. Run in a fresh process, with an engine of its own made after the model.
TEST(Object3DTableDeathTest, ModelDestroyedAfterTheTableDoesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using States = EngineStates<CoreState, ArchiveState, GraphicsState, Scene3DState>;
    // std::exit destroys function statics in reverse order of construction: states first, then the
    // model, and the log last, so a LoggedObject deleted on the way out still finds it. Exit code
    // 0 needs both handle 0, the first in an empty table, and a shutdown that does not crash.
    EXPECT_EXIT(
        {
            static std::vector<std::string> log;
            static BTreeModel model;
            static States states;
            model.handle = Object3DTable().Add(std::make_unique<LoggedObject>(&log));
            std::exit(model.handle == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Object3DTableTest, BadHandlesDoNothing) {
    EXPECT_EQ(DeleteObject3D(-1), 0);
    EXPECT_EQ(IsObject3DDrawable(-1), 0);
    EXPECT_EQ(GetObject3DFVF(5), 0u);
}

}  // namespace
