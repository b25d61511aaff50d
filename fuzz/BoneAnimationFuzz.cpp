// Bone animation files loaded, then every frame posed, blended and its skin matrices built.
#include <cstring>

#include "scene3d/BoneAnimation.h"
#include "FuzzSupport.h"

namespace {

// Walks the tree; fails on a node whose indexes are outside the animation or a tree that
// is not the file's bone count.
int CheckTree(BoneNode& node, const BoneAnimation& anim, int depth) {
    if (depth > 4096) fuzz::Fail("a bone tree deeper than any file can hold");
    if (node.KeyIndex() < 0 || node.KeyIndex() >= anim.BoneCount()) fuzz::Fail("a key index outside the bones");
    if (node.MatrixIndex() < -1 || node.MatrixIndex() >= anim.MatrixCount()) fuzz::Fail("a matrix index outside the matrices");
    int n = 1;
    for (int i = 0; i < node.ChildCount(); ++i) {
        BoneNode* child = node.Child(i);
        if (!child) fuzz::Fail("a missing child");
        n += CheckTree(*child, anim, depth + 1);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("a.anm", data, size);
    BoneAnimation anim;
    if (anim.LoadFromFile("a.anm") != 1) {
        if (anim.FrameCount() != 0 || anim.BoneCount() != 0 || anim.Root().ChildCount() != 0)
            fuzz::Fail("a failed load left an animation behind");
        return 0;
    }
    if (anim.MatrixCount() > kMaxSkinMatrices) fuzz::Fail("more skin matrices than a draw can load");
    if (anim.BoneCount() > 0 && CheckTree(anim.Root(), anim, 0) != anim.BoneCount())
        fuzz::Fail("a tree that is not the file's bone count");
    const int frames = anim.FrameCount();
    for (int f = -1; f <= frames && f < 64; ++f) {
        anim.SetFrame(f);
        anim.BuildLocalMatrices();
        anim.ComputeSkinMatrices();
        anim.BlendFrames(f, f + 1, 0.5f);
        anim.BuildLocalMatrices();
        anim.ComputeSkinMatrices();
    }
    anim.Root().FindByIndex(anim.BoneCount() - 1);
    anim.Root().FindByName("bone");
    anim.Clear();
    return 0;
}
