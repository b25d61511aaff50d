/*
 * Writes small bone animation files, loads them and checks the tree, the keys and the skin
 * matrices that result. To pose, a frame is chosen or two are blended into the current keys, then
 * matrices are built along the tree and joined with the bind, world and view matrices. Failed
 * loads have two outcomes: a missing file or a wrong magic leaves the earlier animation in place,
 * while a fault found after that leaves an empty one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "scene3d/BoneAnimation.h"
#include "support/BoneFileMatrix.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

using platform::MatrixMultiply;
using writers::BoneFile;
using writers::BoneFileKey;
using writers::BoneFileNode;
using writers::KeyAt;

void ExpectMatrixNear(const D3DMATRIX& a, const D3DMATRIX& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << "row " << r << " col " << c;
}

// The expected local matrix of one key, computed apart from the animation. Vectors are rows here,
// so the product reads left to right: scale, then rotate, then translate, and the translation is
// neither scaled nor turned.
D3DMATRIX LocalOf(const BoneFileKey& k) {
    const platform::Quaternion rotation = {k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]};
    return MatrixMultiply(MatrixMultiply(platform::MatrixScaling(k.scale[0], k.scale[1], k.scale[2]),
                                         platform::MatrixRotationQuaternion(rotation)),
                          platform::MatrixTranslation(k.translation[0], k.translation[1], k.translation[2]));
}

// root (key 0, matrix 0) -> arm (key 1, fixed matrix) -> hand (key 2, matrix 1); two frames.
BoneFile ThreeNodeSkin() {
    // Nodes are listed depth first and the tree follows from the child counts alone: 1, 1, 0 makes
    // a chain. Keys are stored frame by frame, so bone b of frame n is at n * 3 + b, and keys[5]
    // is the hand in frame 1.
    BoneFile f;
    f.frames = 2;
    f.bones = 3;
    f.matrices = 2;
    f.reserved = 77;
    f.bind = {FileMatrix(platform::MatrixTranslation(1, 2, 3)), FileMatrix(platform::MatrixScaling(2, 1, 1))};
    BoneFileNode root{0, 0, 1, "root"};
    BoneFileNode arm{1, -1, 1, "arm"};
    arm.fixedMatrix = FileMatrix(platform::MatrixTranslation(9, 9, 9));
    BoneFileNode hand{2, 1, 0, "hand"};
    f.nodes = {root, arm, hand};
    for (int frame = 0; frame < 2; ++frame)
        for (int bone = 0; bone < 3; ++bone) f.keys.push_back(KeyAt(frame * 10.0f + bone, bone * 1.0f, 0));
    // A quaternion holds half the angle, so this turns the arm by 0.5 radians about z.
    f.keys[4].rotation = {0, 0, std::sin(0.25f), std::cos(0.25f)};  // frame 1, the arm turns
    f.keys[5].scale = {3, 3, 3};
    return f;
}

class BoneAnimationTest : public ::testing::Test {
protected:
    BoneAnimationTest() : folder_(dir_) {
        // The world and view matrices are set through free functions, not on anim_, so each test
        // starts by putting them to identity.
        SetSkinWorldMatrix(&identity_);
        SetSkinViewMatrix(&identity_);
    }
    ~BoneAnimationTest() override {
        SetSkinWorldMatrix(&identity_);
        SetSkinViewMatrix(&identity_);
    }
    // Overwrites the same file each time and loads it into the same anim_, so a second call shows
    // what a load does to an animation already there. Gives the loader's result, 1 or 0.
    int Load(const std::vector<uint8_t>& bytes) {
        dir_.Write("anim.bin", bytes);
        return anim_.LoadFromFile("anim.bin");
    }
    // The state after a refused file: all counts are zero and the matrices are null, but Root()
    // can still be called and has no children.
    void ExpectEmpty() {
        EXPECT_EQ(anim_.FrameCount(), 0);
        EXPECT_EQ(anim_.BoneCount(), 0);
        EXPECT_EQ(anim_.MatrixCount(), 0);
        EXPECT_EQ(anim_.SkinMatrices(), nullptr);
        EXPECT_EQ(anim_.Root().ChildCount(), 0);
        // Posing an empty animation reads nothing.
        anim_.SetFrame(0);
        anim_.BlendFrames(0, 1, 0.5f);
        anim_.BuildLocalMatrices();
    }

    TempDir dir_;
    // Declared after dir_ because it is constructed from it, and members are initialised in the
    // order of declaration.
    ScopedProgramFolder folder_;
    BoneAnimation anim_;
    D3DMATRIX identity_ = platform::MatrixIdentity();
};

TEST_F(BoneAnimationTest, ThreeNodeSkinPosesThroughTheTree) {
    BoneFile f = ThreeNodeSkin();
    ASSERT_EQ(Load(f.Bytes()), 1);
    EXPECT_EQ(anim_.FrameCount(), 2);
    EXPECT_EQ(anim_.BoneCount(), 3);
    EXPECT_EQ(anim_.MatrixCount(), 2);
    EXPECT_EQ(anim_.Reserved(), 77u);
    // The node after the fixed matrix is read from the right place.
    BoneNode* arm = anim_.Root().FindByName("arm");
    BoneNode* hand = anim_.Root().FindByName("hand");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(arm->MatrixIndex(), -1);
    ExpectMatrixNear(arm->FixedMatrix(), platform::MatrixTranslation(9, 9, 9));
    EXPECT_EQ(hand->KeyIndex(), 2);
    EXPECT_EQ(hand->MatrixIndex(), 1);
    EXPECT_EQ(hand->Depth(), 2);
    EXPECT_EQ(anim_.Root().FindByIndex(2), hand);
    EXPECT_EQ(anim_.Root().FindByIndex(5), nullptr);

    const D3DMATRIX world = platform::MatrixTranslation(100, 0, 0);
    const D3DMATRIX view = platform::MatrixScaling(2, 2, 2);
    SetSkinWorldMatrix(&world);
    SetSkinViewMatrix(&view);
    // SetFrame picks the keys and BuildLocalMatrices works from them, so the order matters; world
    // and view are set before both because the skin matrices include them.
    anim_.SetFrame(1);
    anim_.BuildLocalMatrices();
    const D3DMATRIX wv = MatrixMultiply(world, view);
    // Frame 1 starts at key 3, so keys 3, 4 and 5 are root, arm and hand.
    const D3DMATRIX lRoot = LocalOf(f.keys[3]), lArm = LocalOf(f.keys[4]), lHand = LocalOf(f.keys[5]);
    const D3DMATRIX bind0 = EngineMatrix(f.bind[0]), bind1 = EngineMatrix(f.bind[1]);
    ExpectMatrixNear(anim_.SkinMatrices()[0], MatrixMultiply(MatrixMultiply(bind0, lRoot), wv));
    // The product climbs from the hand to the root. The arm has no skin matrix of its own but its
    // key still moves the hand, while its fixed matrix (9, 9, 9) takes no part.
    ExpectMatrixNear(anim_.SkinMatrices()[1],
                     MatrixMultiply(MatrixMultiply(MatrixMultiply(MatrixMultiply(bind1, lHand), lArm), lRoot), wv));
    // A frame past the end keeps the pose.
    anim_.SetFrame(2);
    // Frames are 0 and 1; the root's x is still 10, its value in frame 1.
    EXPECT_FLOAT_EQ(anim_.CurrentKeys()[0].translation.x, 10.0f);
}

// The file writer and the loader agree on every float: the bind matrices and each key of
// each frame come back exactly as written.
TEST_F(BoneAnimationTest, WrittenMatricesAndKeysLoadBackExactly) {
    const BoneFile f = ThreeNodeSkin();
    ASSERT_EQ(Load(f.Bytes()), 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const D3DMATRIX want = EngineMatrix(f.bind[static_cast<size_t>(i)]);
        // Compared without a tolerance, since loading should only move the floats and not compute
        // with them.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(anim_.BindMatrices()[i].m[r][c], want.m[r][c]);
    }
    for (int frame = 0; frame < 2; ++frame) {
        anim_.SetFrame(frame);
        for (int bone = 0; bone < 3; ++bone) {
            SCOPED_TRACE(std::to_string(frame) + "/" + std::to_string(bone));
            const BoneKey& k = anim_.CurrentKeys()[bone];
            const BoneFileKey& want = f.keys[static_cast<size_t>(frame * 3 + bone)];
            EXPECT_EQ(std::vector<float>({k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w}),
                      std::vector<float>(want.rotation.begin(), want.rotation.end()));
            EXPECT_EQ(std::vector<float>({k.scale.x, k.scale.y, k.scale.z}),
                      std::vector<float>(want.scale.begin(), want.scale.end()));
            EXPECT_EQ(std::vector<float>({k.translation.x, k.translation.y, k.translation.z}),
                      std::vector<float>(want.translation.begin(), want.translation.end()));
        }
    }
}

TEST_F(BoneAnimationTest, BlendHalfWaySlerpsTheRotationAndAveragesTheRest) {
    BoneFile f;
    f.frames = 2;
    f.bones = 1;
    f.matrices = 1;
    f.bind = {writers::kBoneFileIdentity};
    f.nodes = {BoneFileNode{0, 0, 0, "only"}};
    f.keys = {KeyAt(0, 0, 0), KeyAt(4, 8, -2)};
    // The sine and cosine take 45 degrees, half of the turn.
    f.keys[1].rotation = {0, 0, std::sin(0.7853982f), std::cos(0.7853982f)};  // 90 degrees about z
    f.keys[1].scale = {3, 1, 5};
    ASSERT_EQ(Load(f.Bytes()), 1);
    anim_.BlendFrames(0, 1, 0.5f);
    const BoneKey& k = anim_.CurrentKeys()[0];
    // Half way is a turn of 45 degrees, so z is sin(22.5 degrees), about 0.383. Averaging the
    // components without normalising would give about 0.354.
    EXPECT_NEAR(k.rotation.z, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(k.rotation.w, std::cos(0.3926991f), 1e-5f);
    EXPECT_NEAR(k.rotation.x, 0, 1e-6f);
    // Scale and translation are plain averages: x (1 + 3) / 2 = 2, z (1 + 5) / 2 = 3, and for the
    // translation y (0 + 8) / 2 = 4.
    EXPECT_FLOAT_EQ(k.scale.x, 2);
    EXPECT_FLOAT_EQ(k.scale.z, 3);
    EXPECT_FLOAT_EQ(k.translation.y, 4);
    EXPECT_FLOAT_EQ(k.translation.z, -1);
    anim_.BlendFrames(0, 1, 1.0f);
    EXPECT_FLOAT_EQ(anim_.CurrentKeys()[0].translation.x, 4);
}

TEST_F(BoneAnimationTest, FindByNameIsDepthFirstSelfFirst) {
    // root -> a ("x") -> a1 ("dup"); root -> b ("dup"). Names end at a zero byte.
    BoneFile f;
    f.bones = 4;
    f.nodes = {BoneFileNode{0, -1, 2, "dup"}, BoneFileNode{1, -1, 1, "x"},
               BoneFileNode{2, -1, 0, std::string("dup\0zz", 6)}, BoneFileNode{3, -1, 0, "dup"}};
    ASSERT_EQ(Load(f.Bytes()), 1);
    EXPECT_EQ(anim_.Root().FindByName("dup"), &anim_.Root());
    BoneNode* a = anim_.Root().Child(0);
    ASSERT_NE(a, nullptr);
    // The search starts at a, whose own name does not match, and finds its child, not the root or
    // b.
    EXPECT_EQ(a->FindByName("dup"), a->Child(0));
    EXPECT_EQ(a->Child(0)->Name(), "dup");
    // The whole name has to match; a prefix is not enough.
    EXPECT_EQ(anim_.Root().FindByName("du"), nullptr);
    EXPECT_EQ(anim_.Root().FindByIndex(3), anim_.Root().Child(1));
}

TEST_F(BoneAnimationTest, MissingFileOrWrongMagicLeavesTheAnimation) {
    ASSERT_EQ(Load(ThreeNodeSkin().Bytes()), 1);
    EXPECT_EQ(anim_.LoadFromFile("missing.bin"), 0);
    std::vector<uint8_t> bytes = ThreeNodeSkin().Bytes();
    // Changes one byte of the magic; the rest of the file stays valid.
    bytes[3] = 'X';
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_EQ(Load({'Q', 'U'}), 0);
    EXPECT_EQ(anim_.BoneCount(), 3);
    EXPECT_NE(anim_.Root().FindByName("hand"), nullptr);
}

TEST_F(BoneAnimationTest, BadFilesGiveZeroAndAnEmptyAnimation) {
    struct Case {
        const char* name;
        // Changes a good file in place before it is written out.
        std::function<void(BoneFile&)> spoil;
    };
    // Some cases adjust a second part to keep the rest consistent: with 4 bones there are 2 * 4 =
    // 8 keys, and with 30 matrices all 30 are in the file, so only the node count or the limit of
    // 29 is wrong. For huge frames and bones, 0x80000000 * 0x80000000 is 0 in 32 bits, so a
    // wrapped product would ask for no keys at all.
    const std::vector<Case> cases = {
        {"one node too many", [](BoneFile& f) { f.bones = 2; }},
        {"one node too few", [](BoneFile& f) { f.bones = 4; f.keys.resize(8); }},
        {"no bones", [](BoneFile& f) { f.bones = 0; f.keys.clear(); }},
        {"huge frames", [](BoneFile& f) { f.frames = 0xFFFFFFFFu; }},
        {"huge bones", [](BoneFile& f) { f.bones = 0x7FFFFFFFu; }},
        {"huge frames and bones", [](BoneFile& f) { f.frames = 0x80000000u; f.bones = 0x80000000u; }},
        {"huge matrices", [](BoneFile& f) { f.matrices = 0xFFFFFFFFu; }},
        {"more than 29 matrices", [](BoneFile& f) { f.matrices = 30; f.bind.resize(30); }},
        {"key index past the bones", [](BoneFile& f) { f.nodes[2].keyIndex = 3; }},
        {"negative key index", [](BoneFile& f) { f.nodes[1].keyIndex = -1; }},
        {"matrix index past the matrices", [](BoneFile& f) { f.nodes[2].matrixIndex = 2; }},
        {"matrix index below -1", [](BoneFile& f) { f.nodes[0].matrixIndex = -2; }},
        {"name of 256 bytes", [](BoneFile& f) { f.nodes[1].name = std::string(256, 'n'); }},
        {"negative name length", [](BoneFile& f) { f.nodes[1].nameLength = -1; }},
        {"more children than counted", [](BoneFile& f) { f.nodes[2].childCount = 5; }},
        {"huge child count", [](BoneFile& f) { f.nodes[0].childCount = 0x7FFFFFFF; }},
        {"keys cut short", [](BoneFile& f) { f.keys.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good load comes first, so the empty state checked below must come from the refused
        // file and not from a fresh object.
        ASSERT_EQ(Load(ThreeNodeSkin().Bytes()), 1);
        BoneFile f = ThreeNodeSkin();
        c.spoil(f);
        EXPECT_EQ(Load(f.Bytes()), 0);
        ExpectEmpty();
    }
}

TEST_F(BoneAnimationTest, TruncatedAtEveryOffsetGivesZero) {
    const std::vector<uint8_t> whole = ThreeNodeSkin().Bytes();
    // Starts at 16 and not 0, because a file as short as two bytes leaves the earlier animation in
    // place and ExpectEmpty would fail. The full size is left out, as that file loads.
    for (size_t size = 16; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Load(whole), 1);
        EXPECT_EQ(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size))), 0);
        ExpectEmpty();
    }
}

TEST_F(BoneAnimationTest, DeepTreesAreRefused) {
    BoneFile f;
    f.bones = 1000;
    // A chain in which each node but the last has one child, so the depth grows with the node
    // count.
    for (int i = 0; i < 1000; ++i) f.nodes.push_back(BoneFileNode{i, -1, i + 1 < 1000 ? 1 : 0, ""});
    EXPECT_EQ(Load(f.Bytes()), 0);
    ExpectEmpty();
    f.bones = 200;
    f.nodes.resize(200);
    // After the resize the last node still counts a child that is gone, so its count is set to 0
    // to end the chain.
    f.nodes.back().childCount = 0;
    EXPECT_EQ(Load(f.Bytes()), 1);
    // The root has depth 0, so the last of 200 nodes is at 199. The depth limit lies above this
    // and below the 1000 levels refused before.
    EXPECT_EQ(anim_.Root().FindByIndex(199)->Depth(), 199);
}

}  // namespace
