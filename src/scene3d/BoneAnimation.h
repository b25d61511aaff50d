#pragma once

// Skeletal animation: a tree of bones, one key per bone per frame, and the bind matrices
// that turn a pose into skin matrices for the bone vertex shaders.
//
// Bone animation file, little-endian: the 16-byte magic "QUORVEL_3D_ANIME", frame count F,
// bone count B, matrix count C, a reserved word (unsigned 32-bit each), C bind matrices of
// 64 bytes, the bone tree (exactly B nodes, depth first, root first), then F x B keys of 40
// bytes, frame by frame. A node: key index, matrix index (-1: none), child count, name length
// n (signed 32-bit each), n name bytes, a 64-byte fixed matrix when the matrix index is -1,
// then its children.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"
#include "platform/Math.h"

// One key of one bone, as in the file.
struct BoneKey {
    platform::Quaternion rotation;
    D3DVECTOR scale;
    D3DVECTOR translation;
};
static_assert(sizeof(BoneKey) == 40);

// The most skin matrices one draw can load: three registers each from c9 up to c95.
constexpr int kMaxSkinMatrices = 29;

class BoneReader;

class BoneNode {
public:
    BoneNode() = default;
    BoneNode(const BoneNode&) = delete;
    BoneNode& operator=(const BoneNode&) = delete;
    virtual ~BoneNode() = default;

    // Deletes the children; child count 0, key index 0.
    virtual void ReleaseChildren();
    // This node when its name matches (same length, same bytes), else the first match among
    // the children in order, each searched depth first; null when none.
    virtual BoneNode* FindByName(const std::string& name);
    // The same search by key index.
    virtual BoneNode* FindByIndex(int keyIndex);

    // Reads this node and its descendants; `counter` goes down by one per node. False for a
    // node the file cannot hold (see BoneAnimation::LoadFromFile).
    bool Load(BoneReader& reader, int& counter, int depth);
    // combined = local[key] x parent; skin[m] = bind[m] x combined for a node with a matrix
    // index m; then the children with this node's combined matrix.
    void Combine(D3DMATRIX* skin, const D3DMATRIX* local, const D3DMATRIX* bind, const D3DMATRIX& parent);

    const std::string& Name() const { return name_; }
    int KeyIndex() const { return keyIndex_; }
    int MatrixIndex() const { return matrixIndex_; }
    const D3DMATRIX& FixedMatrix() const { return fixedMatrix_; }
    const D3DMATRIX& CombinedMatrix() const { return combined_; }
    int ChildCount() const { return childCount_; }
    BoneNode* Child(int i) { return i >= 0 && i < childCount_ ? &children_[static_cast<size_t>(i)] : nullptr; }
    int Depth() const { return depth_; }

private:
    std::string name_;
    int keyIndex_ = -1;
    int matrixIndex_ = -1;
    D3DMATRIX fixedMatrix_{};
    D3DMATRIX combined_{};
    std::vector<BoneNode> children_;
    int childCount_ = 0;
    int depth_ = 0;
};

class BoneAnimation {
public:
    BoneAnimation() = default;
    BoneAnimation(const BoneAnimation&) = delete;
    BoneAnimation& operator=(const BoneAnimation&) = delete;
    virtual ~BoneAnimation();

    // Frees the keys and matrices, sets the frame, bone and matrix counts to 0 and releases
    // the tree.
    virtual void Clear();
    // 1 when the file loaded. A missing file or a wrong magic gives 0 and leaves the
    // animation as it was; any later fault (sizes the file does not hold, a tree that is not
    // exactly B nodes, indexes outside the bones or matrices, names over 255 bytes, more
    // than 29 matrices, a tree deeper than the cap) gives 0 and leaves it cleared.
    virtual int LoadFromFile(const char* fileName);
    // The current keys become those of the frame; a frame outside the animation does nothing.
    virtual void SetFrame(int frame);
    // Per bone: rotation slerped, scale and translation lerped from frame a (t = 0) to b (t = 1).
    virtual void BlendFrames(int a, int b, float t);
    // local[i] = scaling x rotation x translation of the current keys; then the skin matrices.
    virtual void BuildLocalMatrices();
    // The tree combined from the root with skin world x skin view as its parent.
    virtual void ComputeSkinMatrices();

    // Blend states, the bone shader for the vertex format and the constants: c0 (1, k, 0,
    // 765.01), c1 the light, c2-c5 the transposed projection, c7 ambient, c8 diffuse, three
    // rows per skin matrix from c9. A vertex format the shaders do not take sets nothing and
    // returns false.
    bool BeginSkinnedDraw(DWORD fvf, const D3DMATRIX* projection, const float (&direction)[3], float k,
                          const float (&ambient)[4], const float (&diffuse)[4], int toon);
    // Undoes the blend states, and the vertex-processing state that the begin saved.
    void EndSkinnedDraw();

    int FrameCount() const { return frameCount_; }
    int BoneCount() const { return boneCount_; }
    int MatrixCount() const { return matrixCount_; }
    uint32_t Reserved() const { return reserved_; }
    BoneNode& Root() { return root_; }
    const BoneKey* CurrentKeys() const { return current_.data(); }
    const D3DMATRIX* LocalMatrices() const { return local_.data(); }
    const D3DMATRIX* BindMatrices() const { return bind_.data(); }
    const D3DMATRIX* SkinMatrices() const { return skin_.data(); }

private:
    std::vector<BoneKey> keys_;
    std::vector<BoneKey> current_;
    std::vector<D3DMATRIX> bind_;
    std::vector<D3DMATRIX> skin_;
    std::vector<D3DMATRIX> local_;
    int frameCount_ = 0;
    int boneCount_ = 0;
    uint32_t reserved_ = 0;
    int matrixCount_ = 0;
    BoneNode root_;
    DWORD savedVertexProcessing_ = 0;
    bool vertexProcessingSaved_ = false;
};

// What the bone shaders share across every animation: the skin world and view matrices and
// the constant c0, whose y takes each draw's constant.
class SkinSpace {
public:
    void SetWorld(const D3DMATRIX& matrix) { world_ = matrix; }
    void SetView(const D3DMATRIX& matrix) { view_ = matrix; }
    const D3DMATRIX& World() const { return world_; }
    const D3DMATRIX& View() const { return view_; }
    float (&Constant0())[4] { return constant0_; }

private:
    D3DMATRIX world_ = platform::MatrixIdentity();
    D3DMATRIX view_ = platform::MatrixIdentity();
    float constant0_[4] = {1.0f, 0.0f, 0.0f, 765.01f};
};

// The running engine's skin space.
SkinSpace& GetSkinSpace();

// The skin world and view matrices shared by every animation.
void SetSkinWorldMatrix(const D3DMATRIX* matrix);
void SetSkinViewMatrix(const D3DMATRIX* matrix);
const D3DMATRIX& GetSkinWorldMatrix();
const D3DMATRIX& GetSkinViewMatrix();

// Bones per vertex of a skinned vertex format (0x1116, 0x1118, 0x111A, 0x111C: 1 to 4);
// 0 for any other format.
int SkinnedBoneCount(DWORD fvf);
